// What `brevomatrix-cli` is: a small program, linked statically, that holds SIGTERM,
// SIGINT and SIGHUP back and becomes the tool itself (brevomatrix-cli-bin, beside it). The tool
// needs some fifty shared libraries, and while the system loads them (milliseconds) it can catch no
// signal: one arriving then would end it outright, half-started. Held back, a signal waits across
// the exec until the tool's handlers are in place, which then let it through.
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <unistd.h>

int main(int, char** argv)
{
    sigset_t held;
    sigemptyset(&held);
    sigaddset(&held, SIGTERM);
    sigaddset(&held, SIGINT);
    sigaddset(&held, SIGHUP);
    sigprocmask(SIG_BLOCK, &held, nullptr);

    static const char kTool[] = "brevomatrix-cli-bin";
    char path[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    char* slash = nullptr;
    if (n > 0) {
        path[n] = '\0';
        slash = std::strrchr(path, '/');
    }
    if (!slash || size_t(slash - path) + 1 + sizeof kTool > sizeof path) {
        std::fputs("brevomatrix-cli: impossibile trovare la propria cartella\n", stderr);
        return 127;
    }
    std::memcpy(slash + 1, kTool, sizeof kTool);
    ::execv(path, argv);
    std::fprintf(stderr, "brevomatrix-cli: impossibile avviare %s: %s\n", path, std::strerror(errno));
    return 127;
}
