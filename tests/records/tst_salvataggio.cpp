#include "common/RecordingPrompter.h"
#include "common/TestEnvironment.h"
#include "records/CCodaStore.h"
#include "records/Clock.h"

#include <QDir>
#include <QTemporaryDir>

namespace {

CSMS message(qint32 orario, const char* testo)
{
    CSMS m;
    m.orario = orario;
    m.testo = testo;
    m.provider = "Blu";
    return m;
}

QByteArrayList texts(const CListaSMS& l)
{
    QByteArrayList out;
    for (const CSMS& m : l)
        out << m.testo;
    return out;
}

// What a start of the program would find in the folder right now.
struct OnDisk
{
    CListaSMS pending, sent;
    explicit OnDisk(const QString& dir)
    {
        CCodaStore::leggiFile(QDir(dir).filePath(CCodaStore::kFilePending), pending);
        CCodaStore::leggiFile(QDir(dir).filePath(CCodaStore::kFileSent), sent);
    }
};

} // namespace

// The queue saved while the program runs: after every change, a delivery at once.
class TestSalvataggio : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void offByDefault();
    void changesReachTheFilesAtTheNextTurn();
    void aDeliveryIsOnDiskBeforeTheCallReturns();
    void aKillBetweenTheTwoWritesKeepsTheMessageOnce_data();
    void aKillBetweenTheTwoWritesKeepsTheMessageOnce();
    void stateChangesAndRemovals();
    void aFailingWriteIsToldOnce();
};

void TestSalvataggio::offByDefault()
{
    QTemporaryDir dir;
    RecordingPrompter prompter;
    CCodaStore store(dir.path());
    CSMS m = message(1, "a");
    store.AggiungiMessaggio(m);
    QCoreApplication::processEvents();
    QVERIFY(!QFile::exists(store.pendingPath()));
    QVERIFY(!store.salvataggioInSospeso());
}

void TestSalvataggio::changesReachTheFilesAtTheNextTurn()
{
    QTemporaryDir dir;
    RecordingPrompter prompter;
    CCodaStore store(dir.path());
    store.attivaSalvataggioContinuo(&prompter);
    // Queued for many contacts in one go: one write at the end of the turn.
    for (int i = 0; i < 200; ++i) {
        CSMS m = message(i, QByteArray::number(i).constData());
        store.AggiungiMessaggio(m);
    }
    QVERIFY(store.salvataggioInSospeso());
    QVERIFY(!QFile::exists(store.pendingPath()));
    QCoreApplication::processEvents();
    QVERIFY(!store.salvataggioInSospeso());
    QCOMPARE(OnDisk(dir.path()).pending.size(), size_t(200));
    QVERIFY(prompter.boxes().isEmpty());
}

void TestSalvataggio::aDeliveryIsOnDiskBeforeTheCallReturns()
{
    QTemporaryDir dir;
    RecordingPrompter prompter;
    FixedClock clock(5000);
    ScopedClock scoped(clock);
    CCodaStore store(dir.path());
    store.attivaSalvataggioContinuo(&prompter);
    for (const char* t : {"a", "b"}) {
        CSMS m = message(1, t);
        store.AggiungiMessaggio(m);
    }
    QCoreApplication::processEvents();
    store.SpostaInSpediti(store.listaInAttesa.begin(), prompter);
    {
        // No turn of the event loop: already there.
        const OnDisk disk(dir.path());
        QCOMPARE(texts(disk.sent), QByteArrayList{"a"});
        QCOMPARE(disk.sent.back().orario, 5000);
    }
    // A start now finds it once, as delivered.
    CCodaStore reloaded(dir.path());
    const auto loaded = reloaded.CaricaCode(prompter);
    QVERIFY(!loaded.damaged());
    QCOMPARE(texts(reloaded.listaInAttesa), QByteArrayList{"b"});
    QCOMPARE(texts(reloaded.listaSpediti), QByteArrayList{"a"});
    QVERIFY(prompter.boxes().isEmpty());

    // The orderly exit writes both files plainly.
    QVERIFY(store.SalvaCode(prompter));
    QCOMPARE(texts(OnDisk(dir.path()).pending), QByteArrayList{"b"});
}

void TestSalvataggio::aKillBetweenTheTwoWritesKeepsTheMessageOnce_data()
{
    QTest::addColumn<bool>("sentWritten");
    QTest::newRow("killed before the sent file") << false;
    QTest::newRow("killed after the sent file") << true;
}

void TestSalvataggio::aKillBetweenTheTwoWritesKeepsTheMessageOnce()
{
    QFETCH(bool, sentWritten);
    QTemporaryDir dir;
    RecordingPrompter prompter;
    // The files as the delivery's first write leaves them: the message still pending, marked
    // delivered, and (or not yet) in the sent file.
    CListaSMS pending, sent;
    pending.push_back(message(1, "later"));
    CSMS delivered = message(1, "out");
    delivered.stato = CSMS::Spedito;
    delivered.orario = 777;
    pending.push_back(delivered);
    sent.push_back([] {
        CSMS m = message(1, "old");
        m.stato = CSMS::Spedito;
        return m;
    }());
    if (sentWritten)
        sent.push_back(delivered);
    const auto write = [](const QString& path, const CListaSMS& l) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        ArchiveWriter w(f);
        l.Serialize(w);
    };
    write(QDir(dir.path()).filePath(CCodaStore::kFilePending), pending);
    write(QDir(dir.path()).filePath(CCodaStore::kFileSent), sent);

    CCodaStore store(dir.path());
    const auto loaded = store.CaricaCode(prompter);
    QCOMPARE(texts(store.listaInAttesa), QByteArrayList{"later"});
    QCOMPARE(texts(store.listaSpediti), (QByteArrayList{"old", "out"}));
    QCOMPARE(store.listaSpediti.back().orario, 777);
    QCOMPARE(loaded.spostatiInSpediti, 1);
    QVERIFY(prompter.boxes().isEmpty());
}

void TestSalvataggio::stateChangesAndRemovals()
{
    QTemporaryDir dir;
    RecordingPrompter prompter;
    CCodaStore store(dir.path());
    store.attivaSalvataggioContinuo(&prompter);
    for (const char* t : {"a", "b"}) {
        CSMS m = message(1, t);
        store.AggiungiMessaggio(m);
    }
    QCoreApplication::processEvents();
    {
        std::lock_guard lock(store.mutexCoda());
        store.listaInAttesa.front().stato = CSMS::Fallito;
        store.Modificato(CCodaStore::Urgenza::Immediata);
    }
    QCOMPARE(OnDisk(dir.path()).pending.front().stato, quint8(CSMS::Fallito));

    QVERIFY(store.Rimuovi(store.listaInAttesa, std::next(store.listaInAttesa.begin())));
    QCOMPARE(OnDisk(dir.path()).pending.size(), size_t(2)); // at the next turn
    QCoreApplication::processEvents();
    QCOMPARE(texts(OnDisk(dir.path()).pending), QByteArrayList{"a"});
}

void TestSalvataggio::aFailingWriteIsToldOnce()
{
    QTemporaryDir dir;
    RecordingPrompter prompter;
    CCodaStore store(dir.path());
    store.attivaSalvataggioContinuo(&prompter);
    // A folder where the file should be: no rename can replace it, not even for root.
    QVERIFY(QDir().mkpath(store.pendingPath() + QStringLiteral("/blocker")));
    for (const char* t : {"a", "b", "c"}) {
        CSMS m = message(1, t);
        store.AggiungiMessaggio(m);
        QCoreApplication::processEvents();
    }
    QCOMPARE(prompter.boxes().size(), 1);
    QVERIFY(
        prompter.boxes().first().text.startsWith(QStringLiteral("Impossibile salvare i messaggi in attesa")));
    QCOMPARE(prompter.boxes().first().caption, QStringLiteral("Errore"));
    QVERIFY(store.salvataggioInSospeso());

    QVERIFY(QDir(store.pendingPath()).removeRecursively());
    QVERIFY(store.scriviOra());
    QCOMPARE(OnDisk(dir.path()).pending.size(), size_t(3));
    // A new failure after a success is told again.
    QVERIFY(QFile::remove(store.pendingPath()));
    QVERIFY(QDir().mkpath(store.pendingPath() + QStringLiteral("/blocker")));
    CSMS m = message(1, "d");
    store.AggiungiMessaggio(m);
    QCoreApplication::processEvents();
    QCOMPARE(prompter.boxes().size(), 2);
}

BREVO_TEST_MAIN(TestSalvataggio)
#include "tst_salvataggio.moc"
