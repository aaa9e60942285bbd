// A web gateway that costs nothing: every request is answered at once with a fixed success text, over
// kept connections, on 127.0.0.1. The delivery benchmarks measure our own cost against it; a real
// gateway (Kannel here) accepts a fifth of what one client can ask, and would measure only itself.
//
//   bench_instant_server --ready FILE [--reply TEXT]
//
// The port the system chose is written to FILE once connections are accepted. GET /__stats answers
// "requests=N connections=M" (neither counting that request nor its connection) so that a benchmark can check
// that every request arrived and how many connections carried them. SIGTERM or SIGINT ends it.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <signal.h>
#include <sys/epoll.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <string_view>

namespace {

struct Connection
{
    std::string in, out;
    bool counted = false; // carried a request other than /__stats
};

long long g_requests = 0, g_connections = 0;

std::string answer(std::string_view body, const char* status = "202 Accepted")
{
    return std::string("HTTP/1.1 ") + status +
           "\r\nContent-Type: text/plain\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" +
           std::string(body);
}

// The value of a header, looked up without regard to case; -1 when absent.
long long contentLength(std::string_view head)
{
    static constexpr std::string_view kName = "\r\ncontent-length:";
    for (size_t i = 0; i + kName.size() <= head.size(); ++i) {
        size_t k = 0;
        while (k < kName.size() && std::tolower(static_cast<unsigned char>(head[i + k])) == kName[k])
            ++k;
        if (k == kName.size())
            return std::atoll(std::string(head.substr(i + k, 32)).c_str());
    }
    return -1;
}

// Answers every whole request in the buffer; false when the peer sent something we cannot read.
bool serve(Connection& c, const std::string& reply)
{
    size_t at = 0;
    for (;;) {
        const size_t end = c.in.find("\r\n\r\n", at);
        if (end == std::string::npos)
            break;
        const std::string_view head(c.in.data() + at, end - at);
        const long long length = contentLength(head);
        if (length < 0 && head.substr(0, 5) == "POST ")
            return false;
        const size_t next = end + 4 + size_t(length > 0 ? length : 0);
        if (next > c.in.size())
            break; // the body is still on its way
        if (head.substr(0, 13) == "GET /__stats ") {
            c.out += answer("requests=" + std::to_string(g_requests) +
                                " connections=" + std::to_string(g_connections),
                            "200 OK");
        } else {
            ++g_requests;
            if (!c.counted) {
                c.counted = true;
                ++g_connections;
            }
            c.out += reply;
        }
        at = next;
    }
    c.in.erase(0, at);
    return c.in.size() < (1u << 20);
}

bool flush(int fd, Connection& c)
{
    while (!c.out.empty()) {
        const ssize_t n = ::send(fd, c.out.data(), c.out.size(), MSG_NOSIGNAL);
        if (n < 0)
            return errno == EAGAIN || errno == EWOULDBLOCK;
        c.out.erase(0, size_t(n));
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    const char* ready = nullptr;
    std::string body = "0: Accepted for delivery";
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--ready") == 0)
            ready = argv[i + 1];
        else if (std::strcmp(argv[i], "--reply") == 0)
            body = argv[i + 1];
    }
    if (!ready) {
        std::fprintf(stderr, "usage: %s --ready FILE [--reply TEXT]\n", argv[0]);
        return 2;
    }
    const std::string reply = answer(body);

    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGTERM);
    sigaddset(&stop, SIGINT);
    sigprocmask(SIG_BLOCK, &stop, nullptr);
    const int sfd = ::signalfd(-1, &stop, SFD_CLOEXEC | SFD_NONBLOCK);

    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (sfd < 0 || listener < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        ::listen(listener, 128) != 0 || ::getsockname(listener, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
        std::perror("bench_instant_server");
        return 1;
    }
    const int ep = ::epoll_create1(EPOLL_CLOEXEC);
    epoll_event ev{};
    ev.events = EPOLLIN;
    ev.data.fd = listener;
    ::epoll_ctl(ep, EPOLL_CTL_ADD, listener, &ev);
    ev.data.fd = sfd;
    ::epoll_ctl(ep, EPOLL_CTL_ADD, sfd, &ev);

    // Written whole to a temporary name and renamed, so that a reader never sees half a number.
    const std::string tmp = std::string(ready) + ".tmp";
    if (FILE* f = std::fopen(tmp.c_str(), "w")) {
        std::fprintf(f, "%d\n", ntohs(a.sin_port));
        std::fclose(f);
        std::rename(tmp.c_str(), ready);
    }

    std::map<int, Connection> connections;
    const auto drop = [&](int fd) {
        ::epoll_ctl(ep, EPOLL_CTL_DEL, fd, nullptr);
        ::close(fd);
        connections.erase(fd);
    };
    epoll_event events[64];
    char buffer[65536];
    for (;;) {
        const int n = ::epoll_wait(ep, events, 64, -1);
        if (n < 0 && errno == EINTR)
            continue;
        for (int i = 0; i < n; ++i) {
            const int fd = events[i].data.fd;
            if (fd == sfd)
                return 0;
            if (fd == listener) {
                for (int c; (c = ::accept4(listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC)) >= 0;) {
                    const int one = 1;
                    ::setsockopt(c, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
                    epoll_event cev{};
                    cev.events = EPOLLIN | EPOLLRDHUP;
                    cev.data.fd = c;
                    ::epoll_ctl(ep, EPOLL_CTL_ADD, c, &cev);
                    connections[c];
                }
                continue;
            }
            Connection& c = connections[fd];
            bool alive = true;
            for (;;) {
                const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
                if (got > 0) {
                    c.in.append(buffer, size_t(got));
                    continue;
                }
                if (got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK))
                    alive = false;
                break;
            }
            if (!serve(c, reply) || !flush(fd, c)) {
                drop(fd);
                continue;
            }
            const bool pending = !c.out.empty();
            if (!alive && !pending) {
                drop(fd);
                continue;
            }
            epoll_event cev{};
            cev.events = (pending ? EPOLLOUT : 0u) | (alive ? EPOLLIN | EPOLLRDHUP : 0u);
            cev.data.fd = fd;
            ::epoll_ctl(ep, EPOLL_CTL_MOD, fd, &cev);
        }
    }
}
