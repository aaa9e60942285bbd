#include "Peers.h"
#include "common/RecordingPrompter.h"
#include "common/TestEnvironment.h"
#include "providers/CredentialSeal.h"
#include "providers/Credentials.h"
#include "records/QueueStore.h"
#include "records/Registry.h"

#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>

// A process that queues and delivers is killed without warning at random moments, again and again,
// on the same data folder. After every kill the files must be readable and hold every message the
// process had acknowledged; a delivered message may be delivered again only if it was the one in
// flight when the kill came. BREVO_CRASH_TRIALS sets the number of kills (a few by default; the
// soak script asks for more), BREVO_CRASH_SEED the random moments.
class TestCrash : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    peers::Kannel m_kannel;
    QString m_data;

    QHash<QString, int> arrivals() const
    {
        QHash<QString, int> n;
        for (const QString& line : m_kannel.received())
            n[line.section(u' ', 3).chopped(1)] += 1; // "<sender receiver text PAYLOAD>"
        return n;
    }
    static QStringList texts(const CListaSMS& l)
    {
        QStringList out;
        for (const CSMS& m : l)
            out << QString::fromLatin1(m.testo);
        return out;
    }
    // Starts the child; SIGKILL after killAfterMs, or waits for its end when negative.
    static QStringList child(const QString& data, const QString& prefix, int count, int killAfterMs,
                             int* code)
    {
        QProcess p;
        p.start(QStringLiteral(BREVO_CRASH_CHILD), {data, prefix, QString::number(count)});
        if (!p.waitForStarted())
            return {};
        if (killAfterMs >= 0) {
            p.waitForFinished(killAfterMs);
            if (p.state() != QProcess::NotRunning)
                ::kill(pid_t(p.processId()), SIGKILL);
        }
        p.waitForFinished(120'000);
        *code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        QStringList acked;
        for (const QByteArray& line : p.readAllStandardOutput().split('\n')) {
            if (line.startsWith("queued "))
                acked << QString::fromLatin1(line.mid(7));
        }
        return acked;
    }

private Q_SLOTS:
    void initTestCase()
    {
        testenv::withoutProxy();
        QVERIFY2(m_kannel.start(m_dir.path()), "Kannel did not come up");
        m_data = m_dir.filePath(QStringLiteral("data"));
        QVERIFY(QDir().mkpath(m_data));
        testenv::writeFile(m_data + QStringLiteral("/settings.cfg"),
                           "1.4\n[Kannel]\n#mode=HTTPGET\n#address=127.0.0.1\n#port=" +
                               QByteArray::number(m_kannel.sendsmsPort()) +
                               "\n#page=cgi-bin/sendsms\n#okstring=Accepted for delivery\n#chars=14\n"
                               "username=<login>\npassword=<password>\nto=<natpref><numero>\ntext=<testo>\n");
        Registry registry;
        CredentialSeal protection;
        QVERIFY(Credentials(registry, protection)
                    .memorizza("Kannel", peers::Kannel::kUser, peers::Kannel::kPassword) == std::nullopt);
    }
    void cleanupTestCase() { m_kannel.stop(); }

    void killedAtRandomMoments()
    {
        const int trials = qEnvironmentVariableIsSet("BREVO_CRASH_TRIALS")
                               ? qEnvironmentVariableIntValue("BREVO_CRASH_TRIALS")
                               : 4;
        const quint32 seed = qEnvironmentVariableIsSet("BREVO_CRASH_SEED")
                                 ? quint32(qEnvironmentVariableIntValue("BREVO_CRASH_SEED"))
                                 : QRandomGenerator::global()->generate();
        qInfo("seed %u, %d trials", seed, trials);
        QRandomGenerator random(seed);

        QSet<QString> acked;
        int kills = 0;
        const auto check = [&](bool final) {
            // Loaded as the next start loads them, without keeping copies.
            RecordingPrompter prompter;
            QueueStore store(m_data);
            QVERIFY(!store.CaricaCode(prompter, false).damaged());
            QVERIFY2(prompter.boxes().isEmpty(), qPrintable(prompter.texts().join(u'\n')));
            const QStringList p = texts(store.listaInAttesa), s = texts(store.listaSpediti);
            const QSet<QString> ps(p.begin(), p.end()), ss(s.begin(), s.end());
            QCOMPARE(ps.size(), p.size());
            QCOMPARE(ss.size(), s.size());
            QVERIFY(!ps.intersects(ss));
            for (const QString& a : acked) {
                if (!ps.contains(a) && !ss.contains(a))
                    QFAIL(qPrintable(
                        QStringLiteral("lost: %1 (arrived %2 times)").arg(a).arg(arrivals().value(a))));
            }
            if (final)
                QVERIFY(p.isEmpty());
            // What the gateway got is in its log a moment later.
            m_kannel.waitForReceived(2 * int(s.size()), 5000);
            QThread::msleep(100);
            const QHash<QString, int> arrived = arrivals();
            // A message "T bis-T" arrives as the two SMS "T" and "bis-T".
            const auto partsOf = [](const QString& x) {
                return QStringList{x.section(u' ', 0, 0), x.section(u' ', 1)};
            };
            int inFlight = 0;
            for (const QString& x : s) {
                for (const QString& part : partsOf(x))
                    QVERIFY2(arrived.value(part) >= 1,
                             qPrintable(QStringLiteral("marked sent, never arrived: ") + part));
            }
            for (const QString& x : p) {
                const QStringList parts = partsOf(x);
                inFlight += arrived.value(parts[0]) + arrived.value(parts[1]) > 0 ? 1 : 0;
            }
            QVERIFY2(inFlight <= 1, "more than the message in flight was delivered without being marked");
            // Each kill may cost one repeated part: the one it caught in flight, whose success was
            // not yet recorded (which may be the same part again when the next process is killed
            // while it resends it). A message is never sent again whole.
            int repeatedParts = 0, repeatedMessages = 0;
            for (auto it = arrived.begin(); it != arrived.end(); ++it)
                repeatedParts += it.value() - 1;
            for (const QString& x : s) {
                const QStringList parts = partsOf(x);
                repeatedMessages += arrived.value(parts[0]) > 1 && arrived.value(parts[1]) > 1 ? 1 : 0;
            }
            QVERIFY2(
                repeatedParts <= kills,
                qPrintable(QStringLiteral("%1 repeated parts after %2 kills").arg(repeatedParts).arg(kills)));
            if (final)
                qInfo(
                    "%d kills, %lld messages acknowledged, %lld delivered (two parts each), %d parts and %d "
                    "whole messages delivered again, none lost",
                    kills, qint64(acked.size()), qint64(s.size()), repeatedParts, repeatedMessages);
        };

        for (int trial = 0; trial < trials; ++trial) {
            int code = 0;
            const QStringList got =
                child(m_data, QStringLiteral("k%1-").arg(trial), 80, int(random.bounded(10, 200)), &code);
            acked.unite(QSet<QString>(got.begin(), got.end()));
            if (code == -1)
                ++kills;
            else
                QCOMPARE(code, 0);
            check(false);
            if (QTest::currentTestFailed())
                return;
        }
        int code = 0;
        child(m_data, QStringLiteral("final-"), 0, -1, &code);
        QCOMPARE(code, 0);
        check(true);
    }
};

BREVO_TEST_MAIN(TestCrash)
#include "tst_crash.moc"
