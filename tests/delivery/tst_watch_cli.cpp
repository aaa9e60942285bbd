#include "Peers.h"
#include "common/CliRunner.h"
#include "common/RecordingPrompter.h"
#include "common/TestEnvironment.h"
#include "records/FolderLock.h"
#include "records/QueueStore.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QUrlQuery>

#include <csignal>
#include <functional>
#include <memory>

// brevomatrix-cli send --watch as a user service runs it: real gateways on 127.0.0.1 (Kannel, the
// form server's faults), the queue changed from outside while it sleeps, signals and kills.
class TestWatchCli : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    peers::Kannel m_kannel;
    peers::FormServer m_form;
    int m_n = 0;

    QString folder(const QByteArray& settings)
    {
        const QString dir = m_dir.filePath(QStringLiteral("data%1").arg(++m_n));
        QDir().mkpath(dir);
        testenv::writeFile(dir + QStringLiteral("/settings.cfg"), settings);
        return dir;
    }
    // A GET provider "Prova" of 10 characters a part on the form server's page.
    QByteArray formCfg(const QByteArray& page, int retry) const
    {
        return "1.4\n[Prova]\n#mode=HTTPGET\n#address=127.0.0.1\n#port=" + QByteArray::number(m_form.port()) +
               "\n#page=" + page + "\n#okstring=ok-sent\n#chars=10\n#retry=" + QByteArray::number(retry) +
               "\nnum=<natpref><numero>\ntesto=<testo>\n";
    }
    static CliRun queueAdd(const QString& dir, const QString& provider, const QString& text, qint64 at = 0)
    {
        QStringList args{QStringLiteral("queue"),      QStringLiteral("add"),
                         QStringLiteral("--provider"), provider,
                         QStringLiteral("--to"),       QStringLiteral("Anna,39,347,1234567")};
        if (at)
            args << QStringLiteral("--at")
                 << QDateTime::fromSecsSinceEpoch(at).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        return runCli(dir, args << text);
    }
    static std::unique_ptr<QProcess> watch(const QString& dir)
    {
        auto p = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("BREVOMATRIX_RETRY_PAUSE"), QStringLiteral("1"));
        p->setProcessEnvironment(env);
        p->start(QStringLiteral(BREVO_CLI),
                 {QStringLiteral("--dir"), dir, QStringLiteral("send"), QStringLiteral("--watch")});
        return p;
    }
    static bool stop(QProcess& p, int sig = SIGTERM)
    {
        ::kill(pid_t(p.processId()), sig);
        return p.waitForFinished(10'000);
    }
    static bool poll(const std::function<bool()>& done, int ms = 15'000)
    {
        QDeadlineTimer deadline(ms);
        while (!deadline.hasExpired()) {
            if (done())
                return true;
            QThread::msleep(20);
        }
        return done();
    }
    static int sent(const QString& dir)
    {
        int n = 0;
        peers::pendingStates(dir, &n);
        return n;
    }
    // The texts the form server was sent on a page, in order.
    QStringList texts(const QString& page) const
    {
        QStringList out;
        for (const QJsonObject& r : m_form.requests()) {
            const QString path = r.value(QLatin1String("path")).toString();
            if (path.startsWith(QLatin1Char('/') + page + QLatin1Char('?')))
                out << QUrlQuery(path.section(u'?', 1))
                           .queryItemValue(QStringLiteral("testo"), QUrl::FullyDecoded)
                           .replace(u'+', u' ');
        }
        return out;
    }

private Q_SLOTS:
    void initTestCase()
    {
        for (const char* v : {"http_proxy", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
            qunsetenv(v);
        QVERIFY(m_form.start(m_dir.path()));
        QVERIFY2(m_kannel.start(m_dir.filePath(QStringLiteral("kannel"))), "Kannel did not come up");
        const CliRun r =
            runCli(m_dir.path(),
                   {QStringLiteral("credentials"), QStringLiteral("set"), QStringLiteral("Kannel"),
                    QStringLiteral("--login"), QString::fromLatin1(peers::Kannel::kUser),
                    QStringLiteral("--password-stdin")},
                   QByteArray(peers::Kannel::kPassword) + '\n');
        QCOMPARE(r.code, 0);
    }
    void cleanupTestCase() { m_kannel.stop(); }

    // Due in a few seconds: out at its time, not before; one queued while it sleeps goes at once,
    // not at the end of a long sleep; SIGTERM while it waits ends it with 0 and loses nothing.
    void deliversOnTimeAndWakesForAnAddition()
    {
        const QString dir = folder(peers::Kannel::settingsCfg(m_kannel.sendsmsPort()));
        const qint64 due = QDateTime::currentSecsSinceEpoch() + 3;
        QCOMPARE(queueAdd(dir, QStringLiteral("Kannel"), QStringLiteral("primo"), due).code, 0);
        const qsizetype before = m_kannel.received().size();
        auto p = watch(dir);
        QVERIFY(p->waitForStarted());
        QVERIFY(poll([&] { return m_kannel.received().size() > before; }));
        QVERIFY(QDateTime::currentSecsSinceEpoch() >= due);
        QVERIFY(m_kannel.received().last().contains(QLatin1String("primo")));
        QVERIFY(poll([&] { return sent(dir) == 1; }));

        QThread::msleep(300); // asleep now, until a change
        QCOMPARE(queueAdd(dir, QStringLiteral("Kannel"), QStringLiteral("secondo")).code, 0);
        QVERIFY2(poll([&] { return m_kannel.received().size() > before + 1; }, 5000),
                 "the addition waited for the end of the sleep");
        QVERIFY(poll([&] { return sent(dir) == 2; }));

        QThread::msleep(300);
        QVERIFY(stop(*p));
        QCOMPARE(p->exitStatus(), QProcess::NormalExit);
        QCOMPARE(p->exitCode(), 0);
        QCOMPARE(m_kannel.received().size(), before + 2);
        QCOMPARE(peers::pendingStates(dir), QList<int>{});
        QVERIFY(!QFile::exists(dir + QStringLiteral("/") + FolderLock::kNomeFile) ||
                FolderLock(dir).acquisisci());
    }

    // Reset twice in the middle of a message of three parts, then through: delivered once, the
    // first part never sent again, the back-off told on the output.
    void resetTwiceThenThrough()
    {
        const QString dir = folder(formCfg("flaky-2-3", 3));
        QCOMPARE(queueAdd(dir, QStringLiteral("Prova"), QStringLiteral("uno-aaaaa due-bbbbb tre-ccccc")).code,
                 0);
        auto p = watch(dir);
        QVERIFY(p->waitForStarted());
        QVERIFY(poll([&] { return sent(dir) == 1; }));
        QVERIFY(stop(*p));
        QCOMPARE(texts(QStringLiteral("flaky-2-3")).join(u'|'),
                 QStringLiteral("uno-aaaaa|due-bbbbb|due-bbbbb|due-bbbbb|tre-ccccc"));
        const QString out = QString::fromUtf8(p->readAllStandardOutput());
        QVERIFY2(out.count(QStringLiteral("\trinviato\t")) == 2, qPrintable(out));
        QVERIFY2(out.contains(QStringLiteral("nuovo tentativo (2 di 3)")), qPrintable(out));
        QCOMPARE(out.count(QStringLiteral("\tspedito")), 1);
    }

    // kill -9 in the pause after a transport failure: the next watch waits out the same pause and
    // goes on counting, so the gateway sees 1 + 2 tries and no more, and the message ends failed.
    void killInTheBackOffKeepsTheCount()
    {
        const QString dir = folder(formCfg("reset", 2));
        QCOMPARE(queueAdd(dir, QStringLiteral("Prova"), QStringLiteral("sempre")).code, 0);
        auto p = watch(dir);
        QVERIFY(p->waitForStarted());
        QVERIFY(poll([&] {
            return testenv::readFile(dir + QStringLiteral("/statoInvii.json")).contains("\"falliti\":1");
        }));
        QVERIFY(stop(*p, SIGKILL));
        const qsizetype tries = texts(QStringLiteral("reset")).size();
        QCOMPARE(tries, 1);
        auto q = watch(dir);
        QVERIFY(q->waitForStarted());
        const bool failed =
            poll([&] { return peers::pendingStates(dir) == QList<int>{CSMS::Fallito}; }, 30'000);
        QVERIFY2(failed, qPrintable(QStringLiteral("states %1 tries %2, %3")
                                        .arg(peers::pendingStates(dir).value(0))
                                        .arg(texts(QStringLiteral("reset")).size())
                                        .arg(QString::fromUtf8(q->readAllStandardError() +
                                                               q->readAllStandardOutput()))));
        QVERIFY(stop(*q));
        QCOMPARE(texts(QStringLiteral("reset")).size(), 3);
        QCOMPARE(sent(dir), 0);
    }

    // While the program holds the folder the watch delivers nothing; once it lets go, the watch
    // takes what is left, and nothing goes twice.
    void waitsWhileTheProgramHoldsTheFolder()
    {
        const QString dir = folder(formCfg("ok", 0));
        QCOMPARE(queueAdd(dir, QStringLiteral("Prova"), QStringLiteral("attesa")).code, 0);
        auto lock = std::make_unique<FolderLock>(dir);
        QVERIFY(lock->acquisisci());
        auto p = watch(dir);
        QVERIFY(p->waitForStarted());
        QThread::msleep(1500);
        QVERIFY(texts(QStringLiteral("ok")).isEmpty());
        lock.reset();
        QVERIFY(poll([&] { return sent(dir) == 1; }));
        // The folder is free again between runs: the program (or any command) can take it.
        QVERIFY(poll([&] { return FolderLock(dir).acquisisci(); }, 5000));
        QVERIFY(stop(*p));
        QCOMPARE(p->exitCode(), 0);
        QCOMPARE(texts(QStringLiteral("ok")).join(u'|'), QStringLiteral("attesa"));
    }
};

BREVO_TEST_MAIN(TestWatchCli)
#include "tst_watch_cli.moc"
