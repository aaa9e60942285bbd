#include "Peers.h"
#include "common/RecordingPrompter.h"
#include "common/SmallDisk.h"
#include "common/TestEnvironment.h"
#include "records/QueueStore.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

// brevomatrix-cli send against the local Kannel on a data folder whose disk fills up in the middle
// of the run: the message whose outcome cannot be written is the last one to go out, the run says
// why and fails, and the next run delivers the rest. At most that one message reaches the gateway
// twice.
class TestSendSaveFail : public QObject
{
    Q_OBJECT

    QTemporaryDir m_peers;
    peers::Kannel m_kannel;

    // Delivery to Kannel may take longer than the tool's usual limit.
    static CliRun cli(const QString& dir, const QStringList& args, const QByteArray& input = {})
    {
        return runCli(dir, args, input, 60'000);
    }
    // What the next start would find, marks of delivered messages resolved.
    static int recorded(const QString& dir, const QString& file)
    {
        RecordingPrompter prompter;
        QueueStore store(dir);
        store.CaricaCode(prompter, false);
        return int(file == QueueStore::kFileSent ? store.listaSpediti.size() : store.listaInAttesa.size());
    }

private Q_SLOTS:
    void initTestCase()
    {
        testenv::withoutProxy();
        QVERIFY2(m_kannel.start(m_peers.path()), "Kannel did not come up");
        QCOMPARE(peers::storeKannelCredentials(m_peers.path(), QStringLiteral("Kannel")), 0);
    }
    void cleanupTestCase() { m_kannel.stop(); }

    void aFailedSaveStopsTheRun()
    {
        SmallDisk disk(1024);
        if (!disk.available())
            QSKIP(qPrintable(disk.reason()));
        const QString dir = disk.path();
        // Two parts a message and a pause between them: time to fill the disk.
        testenv::writeFile(dir + QStringLiteral("/settings.cfg"),
                           peers::Kannel::settingsCfg(m_kannel.sendsmsPort(), "#chars=10\n#delay=20\n"));
        // More than a page of the journal's records: a full disk then refuses one of them.
        const int n = 150;
        {
            RecordingPrompter prompter;
            QueueStore store(dir);
            for (int i = 0; i < n; ++i) {
                CSMS m = peers::Kannel::messaggio("messaggio " + QByteArray::number(i) + " in due");
                m.caratteriMax = 10;
                store.AggiungiMessaggio(m);
            }
            QVERIFY(store.SalvaCode(prompter));
        }
        const qsizetype before = m_kannel.received().size();

        QProcess p;
        p.start(QStringLiteral(BREVO_CLI), {QStringLiteral("--dir"), dir, QStringLiteral("send")});
        QVERIFY(p.waitForStarted());
        QElapsedTimer t;
        t.start();
        while (recorded(dir, QueueStore::kFileSent) < 1 && t.elapsed() < 30'000)
            QThread::msleep(5);
        QVERIFY(disk.fill());
        QVERIFY(p.waitForFinished(60'000));
        const int onDisk = recorded(dir, QueueStore::kFileSent);
        disk.drain();
        const QByteArray err = p.readAllStandardError();
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), 1);
        QVERIFY2(err.contains("Invio interrotto"), err.constData());
        QVERIFY2(err.contains("No space left on device"), err.constData());

        // What the gateway got: the messages on disk as sent, and the one whose outcome was lost.
        const int sentOnDisk = onDisk;
        const qsizetype delivered =
            (m_kannel.waitForReceived(int(before) + 2 * (onDisk + 1)).size() - before) / 2;
        QThread::msleep(300);
        QCOMPARE((m_kannel.received().size() - before) / 2, qsizetype(onDisk + 1));
        QCOMPARE(recorded(dir, QueueStore::kFilePending), n - onDisk);
        qInfo("disk full during the run: %lld delivered in the run, %d on disk as sent", qlonglong(delivered),
              sentOnDisk);
        QVERIFY(sentOnDisk < n - 1);

        // The next run, with the folder writable again, delivers the rest: one message twice at most
        // (none when the record the disk refused came after its last part's).
        const CliRun again = cli(dir, {QStringLiteral("send")});
        QCOMPARE(again.code, 0);
        m_kannel.waitForReceived(int(before) + 2 * n);
        QThread::msleep(300);
        const qsizetype total = m_kannel.received().size() - before;
        QVERIFY2(total >= 2 * n && total <= 2 * (n + 1), qPrintable(QString::number(total)));
        QCOMPARE(recorded(dir, QueueStore::kFileSent), n);
        QCOMPARE(recorded(dir, QueueStore::kFilePending), 0);
    }
};

BREVO_TEST_MAIN(TestSendSaveFail)
#include "tst_send_savefail.moc"
