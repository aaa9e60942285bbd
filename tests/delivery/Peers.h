#pragma once

#include "common/CliRunner.h"
#include "providers/CHttpProvider.h"
#include "records/CSMS.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <memory>

// The real servers the delivery tests talk to. Each is started by the test on 127.0.0.1 with ports
// the system hands out, lives in a folder of the test, and is stopped by its own pid.
namespace peers {

// A port that was free a moment ago (the system's choice for a socket bound to port 0).
int freePort();
// Whether something listens on 127.0.0.1:port right now.
bool listening(int port);
// A port on which connections are neither accepted nor refused: the SYN goes unanswered.
class BlackHole
{
public:
    BlackHole();
    ~BlackHole();
    int port() const { return m_port; }

private:
    int m_listener = -1;
    QList<int> m_fillers;
    int m_port = 0;
};

// One child process, stopped by its pid (SIGTERM, then SIGKILL) when the owner goes.
class Peer
{
public:
    ~Peer() { stop(); }
    bool start(const QString& program, const QStringList& args, const QString& dir, const QString& outFile);
    void stop();
    bool running() const;
    qint64 pid() const;

private:
    std::unique_ptr<QProcess> m_process;
};

// Waits (bounded) until the file exists and is not empty; returns its content.
QByteArray waitForFile(const QString& path, int timeoutMs = 10'000);

// The pending list of a data folder as the next start reads it: the states of its messages ({-1}
// when the files are damaged); sent, when given, gets the length of the sent list.
QList<int> pendingStates(const QString& dir, int* sent = nullptr);

// Whether a process of that pid is still there and not merely a zombie waiting to be reaped.
bool processAlive(qint64 pid);

// A sendmail program that never finishes: it starts a long sleep of its own (its pid written to
// pidFile), then waits for it. What a stopped hand-off must leave behind: nothing.
QString hangingSendmail(const QString& dir, const QString& pidFile);

// Certificates made for one test by openssl: a CA and a server certificate for 127.0.0.1 it signed.
struct TestCa
{
    QString caFile, certFile, keyFile;
    bool make(const QString& dir);
};

// tests/delivery/peers/formserver.py: form handling and faults, chosen by the request path.
class FormServer
{
public:
    static constexpr const char* kSuccess = "ok-sent";
    bool start(const QString& dir, const TestCa* tls = nullptr);
    int port() const { return m_port; }
    QList<QJsonObject> requests() const;
    void stop() { m_peer.stop(); }

private:
    Peer m_peer;
    QString m_log;
    int m_port = 0;
};

// tests/delivery/peers/smtpsink.py on aiosmtpd, and msmtp set up as the sendmail program for it.
class SmtpSink
{
public:
    // reject: the mails (1-based) refused at DATA; refuseRecipients: addresses refused at RCPT.
    bool start(const QString& dir, const QList<int>& reject = {}, const QStringList& refuseRecipients = {});
    int port() const { return m_port; }
    // The sendmail program to use: a script that runs msmtp for this server.
    QString sendmail() const { return m_sendmail; }
    QList<QJsonObject> mails() const;

private:
    Peer m_peer;
    QString m_log, m_sendmail;
    int m_port = 0;
};

// Kannel: bearerbox with a fake SMS centre (fakesmsc) and smsbox taking sendsms requests.
class Kannel
{
public:
    static constexpr const char* kUser = "tester";
    static constexpr const char* kPassword = "segreta";
    ~Kannel() { stop(); }
    bool start(const QString& dir);
    void stop();
    int sendsmsPort() const { return m_sendsms; }
    // A GET provider for this gateway, as a settings.cfg section would describe it.
    CHttpProvider provider() const;
    // A data folder's settings.cfg holding that provider as "Kannel" at port (this gateway's, or a
    // stand-in's that answers as it does); direttive: more lines of its section ("#chars=10\n").
    static QByteArray settingsCfg(int port, QByteArrayView direttive = {});
    // A message for that provider to the test number, logged in as the gateway's user.
    static CSMS messaggio(const QByteArray& testo);
    // What the fake SMS centre received, one "<sender receiver text payload>" per SMS, in order.
    QStringList received() const;
    // Polls until at least n messages arrived (bounded), returns what arrived.
    QStringList waitForReceived(int n, int timeoutMs = 10'000) const;

private:
    bool tryStart(const QString& dir);
    Peer m_bearerbox, m_fakesmsc, m_smsbox;
    QString m_fakeOut;
    int m_admin = 0, m_sendsms = 0;
};

#ifdef BREVO_CLI
// Stores the Kannel user and password for provider in the data folder dir, as a user does with the
// tool; the tool's exit code.
inline int storeKannelCredentials(const QString& dir, const QString& provider)
{
    return runCli(dir,
                  {QStringLiteral("credentials"), QStringLiteral("set"), provider, QStringLiteral("--login"),
                   QString::fromLatin1(Kannel::kUser), QStringLiteral("--password-stdin")},
                  QByteArray(Kannel::kPassword) + '\n')
        .code;
}
#endif

} // namespace peers
