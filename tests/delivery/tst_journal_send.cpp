#include "Peers.h"
#include "common/CliRunner.h"
#include "common/RecordingPrompter.h"
#include "common/TestEnvironment.h"
#include "records/QueueJournal.h"
#include "records/QueueStore.h"
#include "records/QueueWriter.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <QtEndian>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// brevomatrix-cli send on a folder whose program was killed after delivering six of twelve
// messages, the journal then damaged in the ways a disk, a user or a backup can: counted at the
// gateway, a delivered message never goes out again, and whatever cannot be settled is held and said.
class TestJournalSend : public QObject
{
    Q_OBJECT

    QTemporaryDir m_peers;
    peers::Kannel m_kannel;
    static constexpr int kMessages = 12;
    static constexpr int kDelivered = 6;

    void settings(const QString& dir) const
    {
        testenv::writeFile(dir + QStringLiteral("/settings.cfg"),
                           peers::Kannel::settingsCfg(m_kannel.sendsmsPort()));
    }
    // Twelve messages queued, the first six delivered and recorded in the journal only.
    void killedMidRun(const QString& dir, const QByteArray& tag) const
    {
        settings(dir);
        RecordingPrompter prompter;
        QueueStore store(dir);
        for (int i = 0; i < kMessages; ++i) {
            CSMS m = peers::Kannel::messaggio(tag + '-' + QByteArray::number(i));
            store.AggiungiMessaggio(m);
        }
        QVERIFY(store.SalvaCode(prompter));
        store.attivaSalvataggioContinuo(&prompter);
        for (int i = 0; i < kDelivered; ++i)
            store.SpostaInSpediti(store.listaInAttesa.begin(), prompter);
    }
    // The numbers of the messages of tag the gateway got since before.
    QList<int> got(const QByteArray& tag, qsizetype before) const
    {
        QList<int> out;
        const QRegularExpression number(QString::fromLatin1("\\b" + tag + "-(\\d+)\\b"));
        const QStringList all = m_kannel.received();
        for (qsizetype i = before; i < all.size(); ++i) {
            if (const auto m = number.match(all[i]); m.hasMatch())
                out << m.captured(1).toInt();
        }
        std::sort(out.begin(), out.end());
        return out;
    }
    static QList<int> range(int from, int to)
    {
        QList<int> r;
        for (int i = from; i < to; ++i)
            r << i;
        return r;
    }

private Q_SLOTS:
    void initTestCase()
    {
        testenv::withoutProxy();
        QVERIFY2(m_kannel.start(m_peers.path()), "Kannel did not come up");
        QCOMPARE(peers::storeKannelCredentials(m_peers.path(), QStringLiteral("Kannel")), 0);
    }
    void cleanupTestCase() { m_kannel.stop(); }

    void damagedJournals_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<int>("firstCode");   // of the first send after the damage
        QTest::addColumn<QList<int>>("sent"); // what reaches the gateway over two sends
        QTest::addColumn<QByteArray>("told"); // on stderr of the first
        const QList<int> rest = range(kDelivered, kMessages);
        QTest::newRow("intact") << "none" << 0 << rest << QByteArray();
        QTest::newRow("unreadable") << "unreadable" << 1 << QList<int>{}
                                    << QByteArray("Impossibile leggere il file codaSMS.journal");
        // The byte the reader of the first version lost every later record to.
        QTest::newRow("flipped early") << "flip 50" << 0 << rest << QByteArray();
        QTest::newRow("flipped in a delivery")
            << "flip record 3" << 1 << rest << QByteArray("(+-347-1234567): @-2");
        // Restored without the last message queued: the six the journal says went out are held.
        QTest::newRow("older pending file restored")
            << "swap" << 1 << range(kDelivered, kMessages - 1) << QByteArray("a nessuno dei due file");
        QTest::newRow("huge") << "huge" << 1 << rest << QByteArray("più grande");
    }
    void damagedJournals()
    {
        QFETCH(QString, damage);
        QFETCH(int, firstCode);
        QFETCH(QList<int>, sent);
        QFETCH(QByteArray, told);
        QTemporaryDir dir;
        static int rows = 0;
        const QByteArray tag = "row" + QByteArray::number(++rows);
        told.replace('@', tag);
        killedMidRun(dir.path(), tag);
        const QString journal = dir.filePath(QueueJournal::kNomeFile);
        const QString pending = dir.filePath(QueueStore::kFilePending);
        if (damage == QLatin1String("unreadable")) {
            QVERIFY(QFile::rename(journal, journal + QStringLiteral(".x")));
            if (::geteuid() == 0) {
                QCOMPARE(::mkfifo(QFile::encodeName(journal).constData(), 0600), 0); // root reads any mode
            } else {
                QVERIFY(QFile::rename(journal + QStringLiteral(".x"), journal));
                QVERIFY(QFile::setPermissions(journal, {}));
            }
        } else if (damage.startsWith(QLatin1String("flip"))) {
            QByteArray bytes = testenv::readFile(journal);
            qsizetype at = 50;
            if (damage.endsWith(QLatin1String("record 3"))) {
                // The payload of the third delivery's record, whatever the format's layout: the
                // first place after its header where the message's text appears.
                at = bytes.indexOf(tag + "-2");
                QVERIFY(at > 0);
            }
            bytes[at] = char(bytes[at] ^ 0x04);
            testenv::writeFile(journal, bytes);
        } else if (damage == QLatin1String("swap")) {
            // The pending file of before the run, as a backup would bring it back, beside the
            // journal of the run: it still holds the six delivered.
            CListaSMS all;
            QueueStore::leggiFile(pending, all);
            QCOMPARE(int(all.size()), kMessages);
            all.pop_back(); // and is not quite the one the journal started from
            testenv::writeFile(pending, queueWriter::serializza(all));
        } else if (damage == QLatin1String("huge")) {
            const int fd = ::open(QFile::encodeName(journal).constData(), O_WRONLY);
            QVERIFY(fd >= 0);
            QCOMPARE(::ftruncate(fd, qint64(3) << 30), 0); // three gigabytes of nothing after it
            ::close(fd);
        }

        const qsizetype before = m_kannel.received().size();
        const CliRun first = runCli(dir.path(), {QStringLiteral("send")});
        QVERIFY2(first.code == firstCode, first.err.constData());
        QVERIFY2(first.err.contains(told), first.err.constData());
        if (damage == QLatin1String("unreadable")) {
            // Nothing written, nothing sent, the journal where it was: the same again.
            QThread::msleep(500);
            QCOMPARE(got(tag, before), QList<int>{});
            QVERIFY(QFileInfo::exists(journal));
            QCOMPARE(runCli(dir.path(), {QStringLiteral("send")}).code, 1);
        } else {
            const CliRun second = runCli(dir.path(), {QStringLiteral("send")});
            QVERIFY2(second.code == 0, second.err.constData());
        }
        if (!sent.isEmpty())
            m_kannel.waitForReceived(int(before + sent.size()));
        QThread::msleep(300);
        QCOMPARE(got(tag, before), sent);
        if (damage == QLatin1String("huge")) {
            // Kept beside as a second name, not as a three-gigabyte copy.
            struct stat a
            {
            }, b{};
            QCOMPARE(::stat(QFile::encodeName(journal + QStringLiteral(".damaged")).constData(), &a), 0);
            QVERIFY(::stat(QFile::encodeName(journal).constData(), &b) != 0 || a.st_ino != b.st_ino);
            QVERIFY(a.st_blocks < 1024);
        }
    }

    void aJournalOfAnotherFolder()
    {
        // Both folders' files empty: the same fingerprints. Its messages are not queued here.
        QTemporaryDir other, here;
        settings(here.path());
        {
            RecordingPrompter prompter;
            QueueStore store(other.path());
            store.attivaSalvataggioContinuo(&prompter);
            CSMS m = peers::Kannel::messaggio("foreign-0");
            store.AggiungiMessaggio(m);
            QueueStore empty(here.path());
            empty.attivaSalvataggioContinuo(&prompter);
            QVERIFY(empty.SalvaCode(prompter));
        }
        testenv::writeFile(here.filePath(QueueJournal::kNomeFile),
                           testenv::readFile(other.filePath(QueueJournal::kNomeFile)));
        const qsizetype before = m_kannel.received().size();
        const CliRun first = runCli(here.path(), {QStringLiteral("send")});
        QCOMPARE(first.code, 1);
        QVERIFY2(first.err.contains("appartiene a un'altra cartella"), first.err.constData());
        QCOMPARE(runCli(here.path(), {QStringLiteral("send")}).code, 0);
        QThread::msleep(500);
        QCOMPARE(got("foreign", before), QList<int>{});
    }
};

BREVO_TEST_MAIN(TestJournalSend)
#include "tst_journal_send.moc"
