#include "common/TestEnvironment.h"
#include "records/SegnaliUscita.h"

#include <QSignalSpy>

#include <csignal>
#include <memory>

// The three ways a session ends a program from outside all arrive as the request to exit.
class TestUscita : public QObject
{
    Q_OBJECT

    // Made once the test runner has set up its own crash handlers, which it would put over ours.
    std::unique_ptr<SegnaliUscita> m_segnali;

private Q_SLOTS:
    void initTestCase() { m_segnali = std::make_unique<SegnaliUscita>(); }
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
        QSignalSpy spy(m_segnali.get(), &SegnaliUscita::uscitaRichiesta);
        QCOMPARE(::raise(sig), 0); // the process survives it
        QTRY_COMPARE(spy.count(), 1);
        QCOMPARE(spy.first().first().toInt(), sig);
        QCOMPARE(m_segnali->ultimo(), sig);
    }
};

BREVO_TEST_MAIN(TestUscita)
#include "tst_uscita.moc"
