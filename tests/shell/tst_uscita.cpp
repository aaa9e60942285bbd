#include "common/RecordingPrompter.h"
#include "common/SmallDisk.h"
#include "common/TestEnvironment.h"
#include "records/ExitSignals.h"
#include "records/QueueStore.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QProcess>
#include <QSignalSpy>
#include <QThread>

#include <csignal>
#include <memory>

// The three ways a session ends a program from outside all arrive as the request to exit.
class TestUscita : public QObject
{
    Q_OBJECT

    // Made once the test runner has set up its own crash handlers, which it would put over ours.
    std::unique_ptr<ExitSignals> m_segnali;

private Q_SLOTS:
    void initTestCase() { m_segnali = std::make_unique<ExitSignals>(); }
    void signalsBecomeAnExitRequest_data()
    {
        QTest::addColumn<int>("sig");
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGINT") << int(SIGINT);
        QTest::newRow("SIGHUP") << int(SIGHUP);
    }
    void signalsBecomeAnExitRequest()
    {
        QFETCH(int, sig);
        QSignalSpy spy(m_segnali.get(), &ExitSignals::uscitaRichiesta);
        QCOMPARE(::raise(sig), 0); // the process survives it
        QTRY_COMPARE(spy.count(), 1);
        QCOMPARE(spy.first().first().toInt(), sig);
        QCOMPARE(m_segnali->ultimo(), sig);
    }

#ifdef BREVO_PROGRAM
    // The program asked to end by one signal while its disk is full: the files cannot be written on
    // the way out, and no box may wait for somebody who is not there (each further signal used to
    // close one box and let the next one open). It ends at once, says what failed on stderr, and
    // its exit is not 0.
    void oneSignalEndsTheProgramOnAFullDisk()
    {
        SmallDisk disk(1024);
        if (!disk.available())
            QSKIP(qPrintable(disk.reason()));
        const QString dir = disk.path();
        testenv::writeFile(dir + QStringLiteral("/settings.cfg"),
                           "1.4\n[Blu]\n#mode=HTTPGET\n#address=127.0.0.1\n#port=9\n#page=send\n"
                           "#okstring=OK\nto=<natpref><numero>\ntext=<testo>\n");
        testenv::writeFile(dir + QStringLiteral("/Rubrica.dat"), QByteArray(2, '\0')); // empty, no box
        {
            RecordingPrompter prompter;
            QueueStore store(dir);
            CSMS m;
            m.orario = 2'100'000'000; // planned far ahead: nothing is sent
            m.provider = "Blu";
            m.destinatario.prefissoOp = "347";
            m.destinatario.numero = "1234567";
            m.testo = "più tardi";
            store.AggiungiMessaggio(m);
            QVERIFY(store.SalvaCode(prompter));
        }

        QProcess p;
        p.setWorkingDirectory(dir);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(BREVO_PROGRAM), {});
        QVERIFY(p.waitForStarted());
        QDeadlineTimer deadline(20'000);
        while (!QFile::exists(dir + QStringLiteral("/.brevomatrix.lock")) && !deadline.hasExpired() &&
               p.state() == QProcess::Running)
            QThread::msleep(20);
        QThread::msleep(1000); // the window up and the start-up done
        QCOMPARE(p.state(), QProcess::Running);
        QVERIFY(disk.fill());

        QElapsedTimer t;
        t.start();
        ::kill(pid_t(p.processId()), SIGTERM);
        const bool ended = p.waitForFinished(10'000);
        if (!ended) {
            p.kill();
            p.waitForFinished(5000);
        }
        disk.drain();
        const QByteArray err = p.readAllStandardError();
        QVERIFY2(ended, "one signal did not end the program: a box waits");
        qInfo("ended %lld ms after the signal, exit %d; stderr:\n%s", t.elapsed(), p.exitCode(),
              err.constData());
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QVERIFY2(p.exitCode() != 0, err.constData());
        // The system's reason, in the interface's language: Qt's own texts are Italian here.
        QVERIFY2(err.contains("Spazio esaurito sul dispositivo") || err.contains("No space left on device"),
                 err.constData());
        QVERIFY(!QFile::exists(dir + QStringLiteral("/.brevomatrix.lock")));
    }
#endif
};

BREVO_TEST_MAIN(TestUscita)
#include "tst_uscita.moc"
