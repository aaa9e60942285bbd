// The real `brevomatrix-cli send` killed with SIGKILL at random moments while it delivers a queue of
// three-part messages to the local Kannel, again and again on the same folder, then one run to the
// end. Counted at the gateway: parts never delivered (lost), parts delivered more than once, and
// messages delivered whole more than once. The promise: nothing lost, nothing repeated but the part
// in flight when a kill came.
// Usage: bench_killsoak [KILLS] [MESSAGES] [SEED]     (defaults 40, 6000 (at most 99,999), time: enough
// messages that the queue outlasts every kill, so that each one comes while a send is delivering)
#include "Peers.h"
#include "common/RecordingPrompter.h"
#include "records/QueueStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QHash>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <csignal>
#include <cstdio>

namespace {

int cli(const QString& dir, const QStringList& args, const QByteArray& input = {}, int killAfterMs = -1)
{
    QProcess p;
    p.start(QStringLiteral(BREVO_CLI), QStringList{QStringLiteral("--dir"), dir} + args);
    if (!p.waitForStarted())
        return -1;
    p.write(input);
    p.closeWriteChannel();
    if (killAfterMs >= 0) {
        p.waitForFinished(killAfterMs);
        if (p.state() != QProcess::NotRunning)
            ::kill(pid_t(p.processId()), SIGKILL);
    }
    if (!p.waitForFinished(300'000))
        p.kill();
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir home;
    qputenv("HOME", home.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/config")).toLocal8Bit());
    qputenv("XDG_DATA_HOME", (home.path() + QStringLiteral("/data")).toLocal8Bit());
    for (const char* v : {"http_proxy", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
        qunsetenv(v);
    const QStringList a = app.arguments();
    const int kills = a.size() > 1 ? a[1].toInt() : 40;
    // Five digits a message, in parts of six characters.
    const int messages = std::clamp(a.size() > 2 ? a[2].toInt() : 6000, 1, 99'999);
    const quint32 seed = a.size() > 3 ? a[3].toUInt() : quint32(QDateTime::currentMSecsSinceEpoch());
    QRandomGenerator random(seed);

    QTemporaryDir peersDir;
    peers::Kannel kannel;
    if (!kannel.start(peersDir.path())) {
        std::fprintf(stderr, "bench_killsoak: Kannel did not come up\n");
        return 2;
    }
    const QString dir = peersDir.filePath(QStringLiteral("data"));
    QDir().mkpath(dir);
    QFile cfg(dir + QStringLiteral("/settings.cfg"));
    cfg.open(QIODevice::WriteOnly);
    cfg.write(peers::Kannel::settingsCfg(kannel.sendsmsPort(), "#chars=6\n"));
    cfg.close();
    cli(dir,
        {QStringLiteral("credentials"), QStringLiteral("set"), QStringLiteral("Kannel"),
         QStringLiteral("--login"), QString::fromLatin1(peers::Kannel::kUser),
         QStringLiteral("--password-stdin")},
        QByteArray(peers::Kannel::kPassword) + '\n');
    {
        RecordingPrompter prompter;
        QueueStore store(dir);
        for (int i = 0; i < messages; ++i) {
            const QByteArray n = QByteArray::number(i).rightJustified(5, '0');
            CSMS m = peers::Kannel::messaggio('a' + n + " b" + n + " c" + n); // three parts of one word each
            m.caratteriMax = 6;
            store.AggiungiMessaggio(m);
        }
        store.SalvaCode(prompter);
    }

    QElapsedTimer total;
    total.start();
    int killed = 0;
    for (int k = 0; k < kills; ++k) {
        const int after = 30 + int(random.bounded(400));
        if (cli(dir, {QStringLiteral("send")}, {}, after) == -1)
            ++killed;
        if (total.elapsed() > 600'000)
            break;
    }
    const int last = cli(dir, {QStringLiteral("send")});
    QThread::msleep(1000);

    QHash<QString, int> parts;
    static const QRegularExpression part(QStringLiteral("\\b([abc]\\d{5})\\b"));
    for (const QString& line : kannel.received())
        if (const auto m = part.match(line); m.hasMatch())
            parts[m.captured(1)] += 1;
    int lost = 0, repeated = 0, wholeTwice = 0;
    for (int i = 0; i < messages; ++i) {
        const QString n = QString::number(i).rightJustified(5, u'0');
        int twice = 0;
        for (const char* p : {"a", "b", "c"}) {
            const int got = parts.value(QString::fromLatin1(p) + n);
            lost += got == 0;
            repeated += std::max(0, got - 1);
            twice += got > 1;
        }
        wholeTwice += twice == 3;
    }
    std::printf("seed %u: %d sends killed of %d, last send exit %d; %d messages of 3 parts: lost %d parts, "
                "%d parts repeated, %d messages repeated whole\n",
                seed, killed, kills, last, messages, lost, repeated, wholeTwice);
    kannel.stop();
    return lost == 0 && wholeTwice == 0 && last == 0 ? 0 : 1;
}
