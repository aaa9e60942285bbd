/*
 * Runs the local servers that delivery tests talk to, and lets tests observe what those servers
 * received. A start method writes whatever config files or scripts are needed, launches child
 * processes through Peer with their output sent to files, and then waits for a sign of readiness:
 * a port file, a listening socket or a status page. The Python servers report their own port
 * through a ready file, while the gateway's ports are chosen beforehand with freePort and written
 * into its config. Results come back by re-reading the log and output files, so queries need a
 * successful start first. Other helpers build awkward conditions, such as an unanswered connect or
 * a mail program that hangs, and inspect the outcome through /proc or the queue files.
 */
#include "Peers.h"

#include "common/RecordingPrompter.h"
#include "records/QueueStore.h"

#include "common/TestEnvironment.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QThread>

#include <curl/curl.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace peers {

namespace {

const QString kPython = QStringLiteral("/usr/bin/python3");

// Binds to port 0 on loopback, so the kernel picks the port, and reads the choice back with
// getsockname. A negative backlog skips listen and leaves the socket merely bound. On failure it
// returns -1 and leaves *port untouched; otherwise the caller owns the descriptor.
int boundSocket(int backlog, int* port)
{
    // SOCK_CLOEXEC keeps the descriptor out of the child processes; an inherited copy would hold
    // the port after this process closes its own.
    const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (s < 0 || ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        (backlog >= 0 && ::listen(s, backlog) != 0) ||
        ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
        if (s >= 0)
            ::close(s);
        return -1;
    }
    *port = ntohs(a.sin_port);
    return s;
}

// libcurl write callback. It must return the full byte count, because any smaller number makes
// libcurl abort the transfer.
size_t collect(char* data, size_t size, size_t n, void* user)
{
    static_cast<QByteArray*>(user)->append(data, qsizetype(size * n));
    return size * n;
}

// A plain request for the harness's own checks, independent of the code under test.
QByteArray rawGet(const QByteArray& url)
{
    QByteArray out;
    CURL* h = curl_easy_init();
    curl_easy_setopt(h, CURLOPT_URL, url.constData());
    curl_easy_setopt(h, CURLOPT_PROXY, "");
    // Without a limit a server that accepts but never answers would block the caller, and the
    // deadline in the polling loop would not be checked.
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, 2000L);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &collect);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &out);
    // The result code is not passed on: after a failure out holds whatever had arrived, so callers
    // judge by the content.
    curl_easy_perform(h);
    curl_easy_cleanup(h);
    return out;
}

// Parses one JSON object per line. The final newline yields an empty last piece, which is skipped;
// a line that does not parse still adds an empty object, so the count follows the non-empty lines.
QList<QJsonObject> jsonLines(const QString& path)
{
    QList<QJsonObject> out;
    for (const QByteArray& line : testenv::readFile(path).split('\n')) {
        if (!line.isEmpty())
            out.append(QJsonDocument::fromJson(line).object());
    }
    return out;
}

} // namespace

// The socket is closed before returning, so another process can take the port before the caller
// uses it. Returns 0 if no socket could be bound.
int freePort()
{
    int port = 0;
    const int s = boundSocket(-1, &port);
    if (s >= 0)
        ::close(s);
    return port;
}

bool listening(int port)
{
    // /proc/net/tcp: "sl local_address rem_address st ..." with the address as hex, state 0A = LISTEN.
    const QByteArray want =
        QByteArray("0100007F:") + QByteArray::number(port, 16).toUpper().rightJustified(4, '0');
    for (const QByteArray& line : testenv::readFile(QStringLiteral("/proc/net/tcp")).split('\n')) {
        // The columns are padded with varying spaces, so simplified() must collapse them before
        // the split gives stable indexes. The size check also covers the empty piece after the
        // last newline.
        const QList<QByteArray> f = line.simplified().split(' ');
        if (f.size() > 3 && f[1] == want && f[3] == "0A")
            return true;
    }
    return false;
}

BlackHole::BlackHole()
{
    // A listener with a backlog of 0 that never accepts: once its queue is full, the kernel drops
    // further SYNs, so a client's connect neither succeeds nor is refused.
    m_listener = boundSocket(0, &m_port);
    // Linux still queues one completed connection with a backlog of 0, so three attempts are more
    // than enough to fill it. They are non-blocking because an unanswered connect would otherwise
    // hang this constructor too.
    for (int i = 0; i < 3; ++i) {
        const int c = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(quint16(m_port));
        ::connect(c, reinterpret_cast<sockaddr*>(&a), sizeof a);
        m_fillers.append(c);
    }
    // Gives the handshakes time to settle, so that the queue is already full when the first client
    // connects.
    QThread::msleep(100);
}

BlackHole::~BlackHole()
{
    for (int c : m_fillers)
        ::close(c);
    if (m_listener >= 0)
        ::close(m_listener);
}

// Stops an earlier child first, so one Peer can be started repeatedly. True means only that the
// program was launched, not that it is ready to serve; callers wait for that themselves.
bool Peer::start(const QString& program, const QStringList& args, const QString& dir, const QString& outFile)
{
    stop();
    m_process = std::make_unique<QProcess>();
    m_process->setWorkingDirectory(dir);
    m_process->setProcessChannelMode(QProcess::MergedChannels);
    // Writing straight to a file means nobody has to drain a pipe, which could fill up and block
    // the child. The merged channel mode sends stderr to the same file.
    m_process->setStandardOutputFile(outFile);
    m_process->setStandardInputFile(QProcess::nullDevice());
    // A test that dies (an assertion, a sanitizer) must not leave its servers running: the kernel
    // kills the peer when the test process goes.
    m_process->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
    // Linux ties the parent-death signal to the thread that creates the child, so call this from a
    // thread that outlives the peer.
    m_process->start(program, args);
    return m_process->waitForStarted(5000);
}

bool Peer::running() const
{
    return m_process && m_process->state() != QProcess::NotRunning;
}

// Returns 0 when nothing runs, a value that processAlive reports as not alive.
qint64 Peer::pid() const
{
    return running() ? m_process->processId() : 0;
}

// Does nothing without a process, so repeated calls and the destructor are fine. It can block for
// about ten seconds: five for SIGTERM to work, then five more after SIGKILL.
void Peer::stop()
{
    if (!m_process)
        return;
    if (m_process->state() != QProcess::NotRunning) {
        ::kill(pid_t(m_process->processId()), SIGTERM);
        if (!m_process->waitForFinished(5000)) {
            ::kill(pid_t(m_process->processId()), SIGKILL);
            m_process->waitForFinished(5000);
        }
    }
    m_process.reset();
}

// Loads the folder through a fresh QueueStore, so the result reflects what is on disk. When the
// files are damaged, *sent is not written and keeps the caller's value.
QList<int> pendingStates(const QString& dir, int* sent)
{
    RecordingPrompter prompter;
    QueueStore store(dir);
    if (store.CaricaCode(prompter, false).damaged())
        return {-1};
    QList<int> out;
    for (const CSMS& m : store.listaInAttesa)
        out << m.stato;
    if (sent)
        *sent = int(store.listaSpediti.size());
    return out;
}

// Returns the first non-empty read, so the writer has to put the whole content there in one step.
// On timeout the result is empty, which the start methods turn into port 0 and report as failure.
QByteArray waitForFile(const QString& path, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        const QByteArray content = testenv::readFile(path);
        if (!content.isEmpty())
            return content;
        QThread::msleep(20);
    }
    return {};
}

bool processAlive(qint64 pid)
{
    if (pid <= 0)
        return false;
    // "pid (comm) S ...": the state follows the last ")".
    const QByteArray stat = testenv::readFile(QStringLiteral("/proc/%1/stat").arg(pid));
    // The command name may itself contain ")", hence the search from the end. In "42 (sh) S 1" the
    // bracket is at index 6 and the state at index 8. An empty read gives -1 and so false.
    const qsizetype close = stat.lastIndexOf(')');
    return close > 0 && close + 2 < stat.size() && stat[close + 2] != 'Z' && stat[close + 2] != 'X';
}

// The script first reads its input to the end, so the pid file appears only once the whole mail
// was handed over. The sleep is a separate process: killing just the shell would leave it running,
// which a test can detect with the recorded pid. pidFile must not contain a single quote, since
// the script quotes it that way.
QString hangingSendmail(const QString& dir, const QString& pidFile)
{
    const QString path = dir + QStringLiteral("/sendmail-hangs");
    testenv::writeFile(path, "#!/bin/sh\ncat >/dev/null\nsleep 300 &\necho $! > '" +
                                 QFile::encodeName(pidFile) + "'\nwait\n");
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

// Runs openssl three times, in an order that matters: a self-signed CA, then a server key with its
// signing request, then the certificate, which needs the files of both earlier steps. The path
// members are set before anything runs, so they are usable only after true is returned.
bool TestCa::make(const QString& dir)
{
    caFile = dir + QStringLiteral("/ca.pem");
    certFile = dir + QStringLiteral("/server.pem");
    keyFile = dir + QStringLiteral("/server.key");
    const QString caKey = dir + QStringLiteral("/ca.key"), csr = dir + QStringLiteral("/server.csr");
    const QString ext = dir + QStringLiteral("/server.ext");
    // Clients connecting by IP address check it against an IP entry in subjectAltName. The names
    // go in through a separate file, given to the signing step as -extfile.
    testenv::writeFile(ext, "subjectAltName=IP:127.0.0.1,DNS:localhost\nbasicConstraints=CA:FALSE\n");
    // -nodes leaves the private keys unencrypted; otherwise openssl would want a passphrase that
    // nobody is there to type.
    const QStringList ec{QStringLiteral("-newkey"), QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
                         QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes")};
    const QList<QStringList> steps{
        QStringList{QStringLiteral("req"), QStringLiteral("-x509")} + ec +
            QStringList{QStringLiteral("-keyout"), caKey, QStringLiteral("-out"), caFile,
                        QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"),
                        QStringLiteral("/CN=Brevomatrix test CA")},
        QStringList{QStringLiteral("req")} + ec +
            QStringList{QStringLiteral("-keyout"), keyFile, QStringLiteral("-out"), csr,
                        QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1")},
        QStringList{QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"), csr,
                    QStringLiteral("-CA"), caFile, QStringLiteral("-CAkey"), caKey,
                    QStringLiteral("-CAcreateserial"), QStringLiteral("-out"), certFile,
                    QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-extfile"), ext},
    };
    for (const QStringList& args : steps) {
        QProcess p;
        p.setWorkingDirectory(dir);
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(QStringLiteral("openssl"), args);
        // waitForFinished also returns false when openssl could not be started at all, so a
        // missing program ends here too.
        if (!p.waitForFinished(20'000) || p.exitCode() != 0) {
            qWarning().noquote() << "openssl failed:" << p.readAll();
            return false;
        }
    }
    return true;
}

bool FormServer::start(const QString& dir, const TestCa* tls)
{
    const QString ready = dir + QStringLiteral("/formserver.port");
    m_log = dir + QStringLiteral("/formserver.log");
    // A ready file left from an earlier start would satisfy waitForFile at once and yield the old
    // port, so it must go before the server is launched.
    QFile::remove(ready);
    QStringList args{testenv::sourcePath(QStringLiteral("tests/delivery/peers/formserver.py")),
                     QStringLiteral("--ready"), ready, QStringLiteral("--log"), m_log};
    // Without tls no certificate arguments are passed.
    if (tls)
        args << QStringLiteral("--cert") << tls->certFile << QStringLiteral("--key") << tls->keyFile;
    if (!m_peer.start(kPython, args, dir, dir + QStringLiteral("/formserver.out")))
        return false;
    m_port = waitForFile(ready).toInt();
    return m_port > 0;
}

QList<QJsonObject> FormServer::requests() const
{
    return jsonLines(m_log);
}

// The msmtp config and the sendmail wrapper contain the server's port, so they can be written only
// after the server has reported it. sendmail() is therefore valid only after a successful start.
bool SmtpSink::start(const QString& dir, const QList<int>& reject, const QStringList& refuseRecipients)
{
    const QString ready = dir + QStringLiteral("/smtpsink.port");
    m_log = dir + QStringLiteral("/smtpsink.log");
    QFile::remove(ready);
    QStringList args{testenv::sourcePath(QStringLiteral("tests/delivery/peers/smtpsink.py")),
                     QStringLiteral("--ready"), ready, QStringLiteral("--log"), m_log};
    for (int n : reject)
        args << QStringLiteral("--reject") << QString::number(n);
    for (const QString& a : refuseRecipients)
        args << QStringLiteral("--refuse-rcpt") << a;
    if (!m_peer.start(kPython, args, dir, dir + QStringLiteral("/smtpsink.out")))
        return false;
    m_port = waitForFile(ready).toInt();
    if (m_port <= 0)
        return false;
    const QString rc = dir + QStringLiteral("/msmtprc");
    testenv::writeFile(rc, "defaults\nauth off\ntls off\n\naccount default\nhost 127.0.0.1\nport " +
                               QByteArray::number(m_port) + "\nfrom brevomatrix@localhost\n");
    QFile::setPermissions(rc, QFile::ReadOwner | QFile::WriteOwner);
    m_sendmail = dir + QStringLiteral("/sendmail");
    // exec replaces the shell, so the pid and exit status the caller sees are those of msmtp
    // itself; "$@" hands over the arguments unchanged.
    testenv::writeFile(m_sendmail,
                       "#!/bin/sh\nexec /usr/bin/msmtp --file='" + QFile::encodeName(rc) + "' \"$@\"\n");
    QFile::setPermissions(m_sendmail, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return true;
}

QList<QJsonObject> SmtpSink::mails() const
{
    return jsonLines(m_log);
}

bool Kannel::start(const QString& dir)
{
    // Ports are picked free but may be taken by a parallel test before bearerbox binds them: retry.
    for (int attempt = 0; attempt < 3; ++attempt) {
        // Each attempt gets its own folder, so logs and config of a failed one stay apart from the
        // next.
        const QString run = dir + QStringLiteral("/kannel-%1").arg(attempt);
        QDir().mkpath(run);
        if (tryStart(run))
            return true;
        // A failed attempt may leave some of the three processes running; they are stopped before
        // new ports are chosen.
        stop();
    }
    return false;
}

// Start order follows the dependencies: bearerbox opens the ports, fakesmsc connects to the SMS
// centre port, and smsbox connects to the box port. Success is reported only once the status page
// confirms both links.
bool Kannel::tryStart(const QString& dir)
{
    m_admin = freePort();
    const int box = freePort(), smsc = freePort();
    m_sendsms = freePort();
    const QByteArray d = QFile::encodeName(dir);
    QByteArray conf;
    conf += "group = core\nadmin-port = " + QByteArray::number(m_admin) +
            "\nadmin-password = adm\nadmin-interface = 127.0.0.1\nadmin-allow-ip = 127.0.0.1\n"
            "smsbox-port = " +
            QByteArray::number(box) +
            "\nsmsbox-interface = 127.0.0.1\nbox-allow-ip = 127.0.0.1\n"
            "log-file = " +
            d + "/bearerbox.log\nlog-level = 1\nstore-type = file\nstore-location = " + d +
            "/kannel.store\n\n";
    conf += "group = smsc\nsmsc = fake\nsmsc-id = fake\nport = " + QByteArray::number(smsc) +
            "\nour-host = 127.0.0.1\nconnect-allow-ip = 127.0.0.1\n\n";
    // The box port here must equal smsbox-port in the core group, as this is how smsbox finds
    // bearerbox.
    conf += "group = smsbox\nbearerbox-host = 127.0.0.1\nbearerbox-port = " + QByteArray::number(box) +
            "\nsendsms-port = " + QByteArray::number(m_sendsms) +
            "\nsendsms-interface = 127.0.0.1\nglobal-sender = 12345\nlog-file = " + d +
            "/smsbox.log\nlog-level = 1\n\n";
    // The user and password are the constants that messaggio and storeKannelCredentials use.
    // Concatenation lets a long text go out as several linked SMS, up to ten.
    conf += QByteArray("group = sendsms-user\nusername = ") + kUser + "\npassword = " + kPassword +
            "\nmax-messages = 10\nconcatenation = true\n";
    const QString confFile = dir + QStringLiteral("/kannel.conf");
    testenv::writeFile(confFile, conf);
    // Messages stored by an earlier run in the same folder would otherwise be delivered again and
    // show up in received().
    QFile::remove(dir + QStringLiteral("/kannel.store"));

    if (!m_bearerbox.start(QStringLiteral("/usr/sbin/bearerbox"), {confFile}, dir,
                           dir + QStringLiteral("/bb.out")))
        return false;
    // fakesmsc does not retry: it must find the SMS centre port listening.
    QDeadlineTimer deadline(10'000);
    while (!listening(smsc) && m_bearerbox.running() && !deadline.hasExpired())
        QThread::msleep(20);
    // The loop can also end by timeout or process exit, so the port is checked once more. The same
    // ten-second deadline also covers the final wait, which gets only the time left over.
    if (!listening(smsc))
        return false;
    m_fakeOut = dir + QStringLiteral("/fakesmsc.out");
    if (!m_fakesmsc.start(QStringLiteral("/usr/lib/kannel/test/fakesmsc"),
                          {QStringLiteral("-H"), QStringLiteral("127.0.0.1"), QStringLiteral("-r"),
                           QString::number(smsc), QStringLiteral("-i"), QStringLiteral("0"),
                           QStringLiteral("-m"), QStringLiteral("0"), QStringLiteral("-v"),
                           QStringLiteral("0"), QStringLiteral("0 0 text unused")},
                          dir, m_fakeOut))
        return false;
    if (!m_smsbox.start(QStringLiteral("/usr/sbin/smsbox"), {confFile}, dir, dir + QStringLiteral("/sb.out")))
        return false;
    const QByteArray status =
        "http://127.0.0.1:" + QByteArray::number(m_admin) + "/cgi-bin/status.txt?password=adm";
    while (!deadline.hasExpired() && m_bearerbox.running() && m_smsbox.running() && m_fakesmsc.running()) {
        const QByteArray s = rawGet(status);
        // The status page writes a connected SMS centre as "(online" and a connected box as
        // "(on-line", so neither test can stand in for the other.
        if (s.contains("(online") && s.contains("(on-line") && listening(m_sendsms))
            return true;
        QThread::msleep(50);
    }
    return false;
}

void Kannel::stop()
{
    // smsbox first: when bearerbox goes first, smsbox restarts itself under a new pid.
    m_smsbox.stop();
    m_fakesmsc.stop();
    m_bearerbox.stop();
}

// Parses the output file of fakesmsc anew on each call. A line ending in "Got message 3: <a b text
// x>" yields "<a b text x>"; the greedy match up to the line end keeps any ">" inside the text.
// Other lines are ignored.
QStringList Kannel::received() const
{
    static const QRegularExpression got(QStringLiteral("Got message \\d+: (<.*>)$"));
    QStringList out;
    for (const QByteArray& line : testenv::readFile(m_fakeOut).split('\n')) {
        const auto m = got.match(QString::fromUtf8(line));
        if (m.hasMatch())
            out.append(m.captured(1));
    }
    return out;
}

// n counts all messages since the gateway started, not since the previous call. The first read
// happens before the deadline is consulted, so a zero timeout still checks once. The list may be
// longer than n, or shorter after a timeout.
QStringList Kannel::waitForReceived(int n, int timeoutMs) const
{
    QDeadlineTimer deadline(timeoutMs);
    QStringList got = received();
    while (got.size() < n && !deadline.hasExpired()) {
        QThread::msleep(20);
        got = received();
    }
    return got;
}

// Lines starting with "#" are directives and the rest are request fields. direttive is inserted
// between the two, so its last line needs a newline or it would run into the username field.
// Unlike provider(), this section has no from field.
QByteArray Kannel::settingsCfg(int port, QByteArrayView direttive)
{
    return "1.4\n[Kannel]\n#mode=HTTPGET\n#address=127.0.0.1\n#port=" + QByteArray::number(port) +
           "\n#page=cgi-bin/sendsms\n#okstring=Accepted for delivery\n" + direttive.toByteArray() +
           "username=<login>\npassword=<password>\nto=<natpref><numero>\ncharset=windows-1252\ntext=<testo>"
           "\n";
}

// The provider name must match the one in provider() and the section name in settingsCfg. The
// message carries the login but no password.
CSMS Kannel::messaggio(const QByteArray& testo)
{
    CSMS m;
    m.orario = 1;
    m.provider = "Kannel";
    m.login = kUser;
    m.destinatario.prefissoOp = "347";
    m.destinatario.numero = "1234567";
    m.testo = testo;
    return m;
}

// Uses the port picked by the latest start attempt, so call it after start has succeeded; before
// that the port is 0.
CHttpProvider Kannel::provider() const
{
    CHttpProvider p;
    p.name = "Kannel";
    p.mode = 1;
    p.address = "127.0.0.1";
    p.port = m_sendsms;
    p.page = "cgi-bin/sendsms";
    p.okString = "Accepted for delivery";
    p.fields = {{"username", "<login>"}, {"password", "<password>"},  {"to", "<natpref><numero>"},
                {"from", "<mittente>"},  {"charset", "windows-1252"}, {"text", "<testo>"}};
    return p;
}

} // namespace peers
