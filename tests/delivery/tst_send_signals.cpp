#include "Peers.h"
#include "common/RecordingPrompter.h"
#include "common/TestEnvironment.h"
#include "records/FolderLock.h"
#include "records/QueueStore.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>

// brevomatrix-cli send asked to stop: by a signal while a gateway keeps it waiting, by its bound on
// one part, or by a signal in its very first moments. It must stop in order every time: the
// message in flight pending again, the files whole, the folder released, an exit code of its own.
class TestSendSignals : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    peers::FormServer m_form;
    int m_n = 0;

    struct Folder
    {
        QString dir;
        QString pidFile; // the hanging sendmail's child
        QString sendmail;
    };

    // A data folder whose settings.cfg has a silent gateway, a dripping one and a mail provider,
    // with one due message for the given provider.
    Folder folder(const QByteArray& provider)
    {
        Folder f;
        f.dir = m_dir.filePath(QStringLiteral("data%1").arg(++m_n));
        QDir().mkpath(f.dir);
        f.pidFile = f.dir + QStringLiteral("/sendmail-child.pid");
        f.sendmail = peers::hangingSendmail(f.dir, f.pidFile);
        const QByteArray http =
            "#mode=HTTPGET\n#address=127.0.0.1\n#port=" + QByteArray::number(m_form.port()) +
            "\n#okstring=ok-sent\nnum=<natpref><numero>\ntesto=<testo>\n";
        testenv::writeFile(f.dir + QStringLiteral("/settings.cfg"),
                           "1.4\n[Muto]\n" + http + "#page=silent\n[Goccia]\n" + http +
                               "#page=drip\n[Posta]\n#mode=MAIL\n#address=<natpref><numero>@sms.example\n");
        RecordingPrompter prompter;
        QueueStore store(f.dir);
        CSMS m;
        m.orario = 1;
        m.provider = provider;
        m.destinatario.prefissoOp = "347";
        m.destinatario.numero = "1234567";
        m.testo = "attesa";
        store.AggiungiMessaggio(m);
        [&] { QVERIFY(store.SalvaCode(prompter)); }();
        return f;
    }

    QProcess* start(const Folder& f, const QStringList& extra = {}) const
    {
        auto* p = new QProcess;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("BREVOMATRIX_SENDMAIL"), f.sendmail);
        p->setProcessEnvironment(env);
        p->start(QStringLiteral(BREVO_CLI),
                 QStringList{QStringLiteral("--dir"), f.dir, QStringLiteral("send")} + extra);
        return p;
    }

    // Whether the process holds sig back or catches it (the tool's own handler, set before it opens
    // any file): from then on the signal can no longer end it outright.
    static bool heldOrCaught(qint64 pid, int sig)
    {
        quint64 mask = 0;
        for (const QByteArray& line :
             testenv::readFile(QStringLiteral("/proc/%1/status").arg(pid)).split('\n')) {
            if (line.startsWith("SigBlk:") || line.startsWith("SigCgt:"))
                mask |= line.mid(7).trimmed().toULongLong(nullptr, 16);
        }
        return (mask >> (sig - 1)) & 1u;
    }

    // Waits until the message is out: the gateway has the request, or the mail program runs.
    bool waitForFlight(const Folder& f, const QByteArray& provider, qsizetype requestsBefore) const
    {
        QDeadlineTimer deadline(15'000);
        while (!deadline.hasExpired()) {
            if (provider == "Posta" ? !testenv::readFile(f.pidFile).isEmpty()
                                    : m_form.requests().size() > requestsBefore)
                return true;
            QThread::msleep(10);
        }
        return false;
    }

private Q_SLOTS:
    void initTestCase()
    {
        testenv::withoutProxy();
        qunsetenv("BREVOMATRIX_PART_TIMEOUT");
        QVERIFY(m_form.start(m_dir.path()));
    }

    // A signal while the gateway (or the mail program) keeps the message waiting: the run gives
    // it up at once, the message stays pending as after a kill, and the exit says so.
    void signalWhileInFlight_data()
    {
        QTest::addColumn<QByteArray>("provider");
        QTest::addColumn<int>("sig");
        for (const char* provider : {"Muto", "Goccia", "Posta"}) {
            for (const auto& [name, sig] :
                 {std::pair{"SIGTERM", SIGTERM}, {"SIGINT", SIGINT}, {"SIGHUP", SIGHUP}})
                QTest::addRow("%s, %s", provider, name) << QByteArray(provider) << sig;
        }
    }
    void signalWhileInFlight()
    {
        QFETCH(QByteArray, provider);
        QFETCH(int, sig);
        const Folder f = folder(provider);
        const qsizetype before = m_form.requests().size();
        std::unique_ptr<QProcess> p(start(f));
        QVERIFY(p->waitForStarted());
        QVERIFY2(waitForFlight(f, provider, before), "the message never went out");
        QThread::msleep(300); // well into the wait

        QElapsedTimer t;
        t.start();
        ::kill(pid_t(p->processId()), sig);
        QVERIFY(p->waitForFinished(10'000));
        const qint64 ms = t.elapsed();
        qInfo("exited %lld ms after the signal, code %d", ms, p->exitCode());
        QCOMPARE(p->exitStatus(), QProcess::NormalExit);
        QCOMPARE(p->exitCode(), 1);
        QVERIFY2(ms < 2000, qPrintable(QString::number(ms)));
        const QByteArray out = p->readAllStandardOutput(), err = p->readAllStandardError();
        QVERIFY2(out.contains("\t" + provider + "\tinterrotto"), out.constData());
        QVERIFY2(err.contains("interrotto dal segnale") &&
                     err.contains("1 messaggi da spedire restano in coda"),
                 err.constData());
        int sent = -1;
        QCOMPARE(peers::pendingStates(f.dir, &sent), QList<int>{CSMS::InAttesa});
        QCOMPARE(sent, 0);
        QVERIFY(!QFile::exists(f.dir + u'/' + FolderLock::kNomeFile));
        if (provider == "Posta") {
            const qint64 child = testenv::readFile(f.pidFile).trimmed().toLongLong();
            const auto cleanup = qScopeGuard([child] {
                if (peers::processAlive(child))
                    ::kill(pid_t(child), SIGKILL);
            });
            QTRY_VERIFY_WITH_TIMEOUT(!peers::processAlive(child), 1000);
        }
    }

    // No signal: the bound on one part ends what would otherwise never end; the message failed,
    // with the reason.
    void partBound_data()
    {
        QTest::addColumn<QByteArray>("provider");
        QTest::addColumn<bool>("fromEnvironment");
        QTest::addColumn<QByteArray>("reason");
        QTest::newRow("dripping gateway, --part-timeout")
            << QByteArray("Goccia") << false << QByteArray("timed out");
        QTest::newRow("hanging sendmail, environment")
            << QByteArray("Posta") << true << QByteArray("non ha finito entro 1.5 secondi");
    }
    void partBound()
    {
        QFETCH(QByteArray, provider);
        QFETCH(bool, fromEnvironment);
        QFETCH(QByteArray, reason);
        const Folder f = folder(provider);
        if (fromEnvironment)
            qputenv("BREVOMATRIX_PART_TIMEOUT", "1.5");
        const auto unset = qScopeGuard([] { qunsetenv("BREVOMATRIX_PART_TIMEOUT"); });
        QElapsedTimer t;
        t.start();
        std::unique_ptr<QProcess> p(
            start(f, fromEnvironment ? QStringList()
                                     : QStringList{QStringLiteral("--part-timeout"), QStringLiteral("1.5")}));
        QVERIFY(p->waitForFinished(20'000));
        const qint64 ms = t.elapsed();
        qInfo("send ended after %lld ms (bound 1.5 s)", ms);
        QCOMPARE(p->exitStatus(), QProcess::NormalExit);
        QCOMPARE(p->exitCode(), 1);
        QVERIFY2(ms >= 1500 && ms < 6000, qPrintable(QString::number(ms)));
        const QByteArray out = p->readAllStandardOutput();
        QVERIFY2(out.contains("\t" + provider + "\tfallito\t") && out.contains(reason), out.constData());
        QCOMPARE(peers::pendingStates(f.dir), QList<int>{CSMS::Fallito});
    }

    // A bound that is not a number of seconds is a usage error, before anything is sent.
    void badBound()
    {
        const Folder f = folder("Muto");
        const qsizetype before = m_form.requests().size();
        std::unique_ptr<QProcess> p(start(f, {QStringLiteral("--part-timeout"), QStringLiteral("mai")}));
        QVERIFY(p->waitForFinished(20'000));
        QCOMPARE(p->exitCode(), 2);
        QVERIFY(p->readAllStandardError().contains("--part-timeout"));
        QCOMPARE(m_form.requests().size(), before);
        QCOMPARE(peers::pendingStates(f.dir), QList<int>{CSMS::InAttesa});
    }

    // Signals in the first moments, from the instant the tool catches them (the first thing its main
    // does; before that it has opened nothing, and a signal ends it as any program): never death by
    // the signal, never a lock file left, the message never lost nor marked.
    void signalsInTheFirstMoments()
    {
        const Folder f = folder("Muto");
        QRandomGenerator random(QRandomGenerator::global()->generate());
        const int kinds[] = {SIGTERM, SIGINT, SIGHUP};
        qint64 longestToHeld = 0, longestToExit = 0;
        for (int i = 0; i < 20; ++i) {
            std::unique_ptr<QProcess> p(start(f));
            QVERIFY(p->waitForStarted());
            const qint64 pid = p->processId();
            QElapsedTimer t;
            t.start();
            while (!heldOrCaught(pid, SIGTERM) && t.elapsed() < 5000 && p->state() == QProcess::Running)
                QThread::usleep(100);
            longestToHeld = qMax(longestToHeld, t.nsecsElapsed() / 1000);
            QVERIFY2(heldOrCaught(pid, SIGTERM), "the signals were never caught");
            QThread::msleep(random.bounded(51));
            const int sig = kinds[random.bounded(3)];
            t.restart();
            ::kill(pid_t(pid), sig);
            QVERIFY(p->waitForFinished(10'000));
            longestToExit = qMax(longestToExit, t.elapsed());
            QCOMPARE(p->exitStatus(), QProcess::NormalExit);
            QCOMPARE(p->exitCode(), 1);
            QVERIFY(!QFile::exists(f.dir + u'/' + FolderLock::kNomeFile));
            QCOMPARE(peers::pendingStates(f.dir), QList<int>{CSMS::InAttesa});
        }
        qInfo("signals caught at most %lld us after the start; exit at most %lld ms after the signal",
              longestToHeld, longestToExit);
    }
};

BREVO_TEST_MAIN(TestSendSignals)
#include "tst_send_signals.moc"
