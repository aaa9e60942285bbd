/*
 * Turns termination signals into a Qt signal. The handler writes the signal number as one byte
 * into a socket pair, whose other end wakes a notifier in the event loop. leggi() then reads the
 * byte, stores it and emits uscitaRichiesta.
 */
#include "records/SegnaliUscita.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// -1 until the first object makes the pair, which later objects reuse.
int g_pipe[2] = {-1, -1};

// Only async-signal-safe work here: the number goes down the socket, the rest happens in Qt.
void onSignal(int sig)
{
    // The handler may interrupt code that is about to read errno.
    const int saved = errno;
    const unsigned char b = static_cast<unsigned char>(sig);
    [[maybe_unused]] const ssize_t n = ::write(g_pipe[1], &b, 1);
    errno = saved;
}

} // namespace

SegnaliUscita::SegnaliUscita(QObject* parent) : QObject(parent)
{
    if (g_pipe[0] < 0) {
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_pipe) != 0)
            return;
        ::fcntl(g_pipe[1], F_SETFL, O_NONBLOCK);
    }
    m_notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &SegnaliUscita::leggi);

    // Installed last, so the handler finds the pair open.
    struct sigaction sa
    {
    };
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    for (int sig : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(sig, &sa, nullptr);
}

SegnaliUscita::~SegnaliUscita()
{
    struct sigaction sa
    {
    };
    // From here on these signals take their default action, ending the process.
    sa.sa_handler = SIG_DFL;
    sigemptyset(&sa.sa_mask);
    for (int sig : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(sig, &sa, nullptr);
}

void SegnaliUscita::leggi()
{
    unsigned char b = 0;
    // One byte per activation; the notifier fires again while more are waiting.
    if (::read(g_pipe[0], &b, 1) == 1) {
        m_ultimo = b;
        Q_EMIT uscitaRichiesta(b);
    }
}
