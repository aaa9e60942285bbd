#include "records/ExitSignals.h"

#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int g_pipe[2] = {-1, -1};
std::atomic<int> g_ricevuto{0};
static_assert(std::atomic<int>::is_always_lock_free, "the handler may only touch lock-free atomics");

constexpr int kSegnali[] = {SIGTERM, SIGINT, SIGHUP};

// Only async-signal-safe work here: the number is noted and goes down the socket, the rest happens
// in Qt.
void onSignal(int sig)
{
    const int saved = errno;
    g_ricevuto.store(sig);
    if (g_pipe[1] >= 0) {
        const unsigned char b = static_cast<unsigned char>(sig);
        [[maybe_unused]] const ssize_t n = ::write(g_pipe[1], &b, 1);
    }
    errno = saved;
}

void disposizione(void (*handler)(int))
{
    struct sigaction sa
    {
    };
    sa.sa_handler = handler;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = handler == SIG_DFL ? 0 : SA_RESTART;
    for (int sig : kSegnali)
        ::sigaction(sig, &sa, nullptr);
}

} // namespace

void ExitSignals::installa()
{
    if (g_pipe[0] < 0) {
        int p[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, p) == 0) {
            ::fcntl(p[1], F_SETFL, O_NONBLOCK);
            g_pipe[0] = p[0];
            g_pipe[1] = p[1];
        }
    }
    // Even without the socket the signal is noted, and the program still stops in order.
    disposizione(onSignal);
    // A mask inherited from whoever started the process would keep them from the handlers just set.
    sigset_t held;
    sigemptyset(&held);
    for (int sig : kSegnali)
        sigaddset(&held, sig);
    ::sigprocmask(SIG_UNBLOCK, &held, nullptr);
}

void ExitSignals::ripristina()
{
    disposizione(SIG_DFL);
}

int ExitSignals::ricevuto()
{
    return g_ricevuto.load();
}

ExitSignals::ExitSignals(QObject* parent) : QObject(parent)
{
    installa();
    if (g_pipe[0] < 0)
        return;
    m_notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &ExitSignals::leggi);
    // A signal that came before this object existed is passed on as soon as the loop runs.
}

ExitSignals::~ExitSignals() = default;

void ExitSignals::leggi()
{
    unsigned char b = 0;
    if (::read(g_pipe[0], &b, 1) == 1) {
        m_ultimo = b;
        Q_EMIT uscitaRichiesta(b);
    }
}
