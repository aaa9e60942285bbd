/*
 * Tests how QueueStore loads, changes and saves its two lists: pending messages in codaSMS.dat and
 * sent ones in sentSMS.dat. Input files are built with message() and fileOf(), placed in a
 * temporary folder, read by CaricaCode and checked through the lists, the load counters and the
 * recorded message boxes. init() gives every run an empty folder and a cleared prompter, so files
 * and boxes do not leak between tests. Some tests fill listaInAttesa or listaSpediti directly,
 * which skips the ordering and signals of the store's own methods.
 */
#include "common/RecordingPrompter.h"
#include "common/TestEnvironment.h"
#include "records/Clock.h"
#include "records/QueueStore.h"

#include <QBuffer>
#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>

namespace {

CSMS message(qint32 orario, const char* testo, quint8 stato = CSMS::InAttesa)
{
    CSMS m;
    m.orario = orario;
    m.testo = testo;
    m.stato = stato;
    m.provider = "Blu";
    return m;
}

// Builds a queue file: the count first, then each record in list order. The inner block ends the
// writer's life before the buffer is read, so the result holds everything the writer puts out,
// even on destruction.
QByteArray fileOf(const QList<CSMS>& messages)
{
    QBuffer b;
    b.open(QIODevice::WriteOnly);
    {
        ArchiveWriter w(b);
        w.writeCount(quint32(messages.size()));
        for (const CSMS& m : messages)
            m.Serialize(w);
    }
    return b.data();
}

QByteArrayList texts(const CListaSMS& l)
{
    QByteArrayList out;
    for (const CSMS& m : l)
        out << m.testo;
    return out;
}

// Box text expected once for each sent record whose state had to be repaired on load.
const QString kMastrussa = QStringLiteral("?!?!?! Qualcuno mastrussa gli archivi!!!!");

} // namespace

// Qt Test runs the private slots as tests. init() is special and runs before each test function
// and each data row; a slot ending in _data fills the rows for the function of the same name.
class TestCoda : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void noFilesStartEmptyAndSaveTwoBytes();
    void loadAppliesConsistencyRules();
    void loadKeepsFileOrder();
    void insertionOrder_data();
    void insertionOrder();
    void additionNotifiesTreeThenDispatcher();
    void deliveredMessageGoesToTailStamped();
    void removalSparesMessageInDelivery();
    void roundTripOfBothFiles();
    void damagedFileIsKeptBesideAndReported_data();
    void damagedFileIsKeptBesideAndReported();
    void saveFailuresNameTheFile();

private:
    QString path(const QString& name) const { return QDir(m_dir->path()).filePath(name); }
    // Held by pointer so that init() can replace it; destroying the old QTemporaryDir deletes its
    // folder and content.
    std::unique_ptr<QTemporaryDir> m_dir;
    RecordingPrompter m_prompter;
};

void TestCoda::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_prompter.clear();
}

// Missing files mean empty lists, not damage, so no box appears. Saving still writes both files: a
// zero count takes two bytes, hence 0000 in each.
void TestCoda::noFilesStartEmptyAndSaveTwoBytes()
{
    QueueStore store(m_dir->path());
    const auto r = store.CaricaCode(m_prompter);
    QVERIFY(!r.damaged());
    QVERIFY(store.listaInAttesa.empty());
    QVERIFY(store.listaSpediti.empty());
    QVERIFY(m_prompter.boxes().isEmpty());
    QSignalSpy saved(&store, &QueueStore::codeSalvate);
    QVERIFY(store.SalvaCode(m_prompter));
    QCOMPARE(saved.count(), 1);
    QCOMPARE(testenv::readFile(path(QStringLiteral("codaSMS.dat"))), QByteArray::fromHex("0000"));
    QCOMPARE(testenv::readFile(path(QStringLiteral("sentSMS.dat"))), QByteArray::fromHex("0000"));
}

// A pending record left at InInvio goes back to InAttesa and counts in riattivati, while
// Disabilitato and Fallito stay as they are. In the sent file any state but Spedito becomes
// Spedito and counts in riparati: here "a" and "c", so 2.
void TestCoda::loadAppliesConsistencyRules()
{
    testenv::writeFile(path(QStringLiteral("codaSMS.dat")), fileOf({message(1, "in invio", CSMS::InInvio),
                                                                    message(2, "spento", CSMS::Disabilitato),
                                                                    message(3, "fallito", CSMS::Fallito)}));
    testenv::writeFile(path(QStringLiteral("sentSMS.dat")),
                       fileOf({message(1, "a", CSMS::InAttesa), message(2, "b", CSMS::Spedito),
                               message(3, "c", CSMS::InAttesa)}));
    QueueStore store(m_dir->path());
    const auto r = store.CaricaCode(m_prompter);
    QCOMPARE(r.riattivati, 1);
    QCOMPARE(r.riparati, 2);
    QList<quint8> pending;
    for (const CSMS& m : store.listaInAttesa)
        pending << m.stato;
    QCOMPARE(pending, (QList<quint8>{CSMS::InAttesa, CSMS::Disabilitato, CSMS::Fallito}));
    for (const CSMS& m : store.listaSpediti)
        QCOMPARE(m.stato, quint8(CSMS::Spedito));
    // One box per repaired sent record, so two equal texts; the reactivated pending record adds
    // none.
    QCOMPARE(m_prompter.texts(), QStringList(2, kMastrussa));
    QCOMPARE(m_prompter.boxes().first().caption, kAppTitle);
}

// Loading does not sort by time: 30, 10, 20 must come back in that order, unlike additions through
// AggiungiMessaggio.
void TestCoda::loadKeepsFileOrder()
{
    testenv::writeFile(path(QStringLiteral("codaSMS.dat")),
                       fileOf({message(30, "tardi"), message(10, "presto"), message(20, "medio")}));
    QueueStore store(m_dir->path());
    store.CaricaCode(m_prompter);
    QCOMPARE(texts(store.listaInAttesa), (QByteArrayList{"tardi", "presto", "medio"}));
}

void TestCoda::insertionOrder_data()
{
    QTest::addColumn<qint32>("orario");
    QTest::addColumn<QByteArrayList>("order");
    // Typed qint32 so that products such as 10 * h match the column type, which Qt Test checks for
    // each value streamed into a row.
    const qint32 h = 3600;
    QTest::newRow("equal time goes after its equals") << 10 * h << QByteArrayList{"9", "10", "new", "11"};
    QTest::newRow("earliest goes to the head") << 8 * h << QByteArrayList{"new", "9", "10", "11"};
    QTest::newRow("latest goes to the tail") << 12 * h << QByteArrayList{"9", "10", "11", "new"};
}

// The queue holds 9, 10 and 11 o'clock as seconds (32400, 36000, 39600). A new message goes before
// the first one with a later time, so 36000 lands after "10" and before "11".
void TestCoda::insertionOrder()
{
    QFETCH(qint32, orario);
    QFETCH(QByteArrayList, order);
    QueueStore store(m_dir->path());
    for (int hour : {9, 10, 11}) {
        CSMS m = message(hour * 3600, QByteArray::number(hour).constData());
        store.AggiungiMessaggio(m);
    }
    // Starts as Fallito so that the reset to InAttesa made by the addition is visible.
    CSMS m = message(orario, "new", CSMS::Fallito);
    QVERIFY(store.AggiungiMessaggio(m));
    QCOMPARE(m.stato, quint8(CSMS::InAttesa)); // the caller's record is set to InAttesa too
    QCOMPARE(texts(store.listaInAttesa), order);
}

// The tree must hear of the new node before the replanning signal. The slots run directly inside
// AggiungiMessaggio, so events holds the true emission order, and the node passed along must
// already be readable.
void TestCoda::additionNotifiesTreeThenDispatcher()
{
    QueueStore store(m_dir->path());
    QStringList events;
    connect(&store, &QueueStore::messaggioAggiunto, this,
            [&](QueueStore::Nodo n) { events << QStringLiteral("tree:") + QString::fromLatin1(n->testo); });
    connect(&store, &QueueStore::ripianifica, this, [&] { events << QStringLiteral("replan"); });
    CSMS m = message(5, "x");
    store.AggiungiMessaggio(m);
    QCOMPARE(events, (QStringList{QStringLiteral("tree:x"), QStringLiteral("replan")}));
}

void TestCoda::deliveredMessageGoesToTailStamped()
{
    // Declared before the ScopedClock that refers to it, so it is destroyed after it.
    FixedClock clock(1'000'000);
    ScopedClock scoped(clock);
    QueueStore store(m_dir->path());
    CSMS old = message(1, "old", CSMS::Spedito);
    store.listaSpediti.push_back(old);
    // Ordered by time, "b" (2) comes before "a" (999999999), which makes "a" the last pending node
    // although it was added first.
    CSMS a = message(999'999'999, "a");
    store.AggiungiMessaggio(a);
    CSMS b = message(2, "b");
    store.AggiungiMessaggio(b);

    QSignalSpy removed(&store, &QueueStore::messaggioInRimozione);
    QSignalSpy moved(&store, &QueueStore::messaggioSpedito);
    store.SpostaInSpediti(std::prev(store.listaInAttesa.end()), m_prompter); // "a", planned far ahead
    QCOMPARE(texts(store.listaInAttesa), QByteArrayList{"b"});
    QCOMPARE(texts(store.listaSpediti), (QByteArrayList{"old", "a"}));
    // The planned time is replaced by the clock's time at delivery. The sent list is in order of
    // delivery, so the message joins the tail whatever its planned time was.
    QCOMPARE(store.listaSpediti.back().orario, 1'000'000);
    QCOMPARE(store.listaSpediti.back().stato, quint8(CSMS::Spedito));
    QCOMPARE(removed.count(), 1);
    QCOMPARE(moved.count(), 1);

    // With no node to move, the message has still gone out: the user gets a box saying that only
    // the display failed, and both signals and lists aside, the sent list stays at two.
    store.SpostaInSpediti(std::nullopt, m_prompter);
    QCOMPARE(m_prompter.texts(),
             QStringList{QStringLiteral("Messaggio inviato, ma errore nella visualizzazione del messaggio")});
    QCOMPARE(store.listaSpediti.size(), size_t(2));
}

// Rimuovi refuses a pending message while its state is InInvio and returns false, leaving it in
// the list. Once the state is Fallito the same node can go, and a sent message can be removed too.
void TestCoda::removalSparesMessageInDelivery()
{
    QueueStore store(m_dir->path());
    CSMS a = message(1, "a");
    store.AggiungiMessaggio(a);
    store.listaInAttesa.front().stato = CSMS::InInvio;
    QVERIFY(!store.Rimuovi(store.listaInAttesa, store.listaInAttesa.begin()));
    store.listaInAttesa.front().stato = CSMS::Fallito;
    QVERIFY(store.Rimuovi(store.listaInAttesa, store.listaInAttesa.begin()));
    QVERIFY(store.listaInAttesa.empty());
    store.listaSpediti.push_back(message(1, "s", CSMS::Spedito));
    QVERIFY(store.Rimuovi(store.listaSpediti, store.listaSpediti.begin()));
}

void TestCoda::roundTripOfBothFiles()
{
    QueueStore store(m_dir->path());
    // A count kept in 16 bits would wrap to 70000 - 65536 = 4464 and lose the rest, so this size
    // forces the longer form of the count.
    for (int i = 0; i < 70000; ++i) { // past the 16-bit count
        CSMS m = message(i, "t");
        store.listaInAttesa.push_back(m);
    }
    store.listaSpediti.push_back(message(7, "sent", CSMS::Spedito));
    QVERIFY(store.SalvaCode(m_prompter));
    QueueStore back(m_dir->path());
    QVERIFY(!back.CaricaCode(m_prompter).damaged());
    // Whole records are compared. This works because message() sets no password, a field that is
    // not saved.
    QCOMPARE(back.listaInAttesa, store.listaInAttesa);
    QCOMPARE(back.listaSpediti, store.listaSpediti);
    QVERIFY(m_prompter.boxes().isEmpty());
}

void TestCoda::damagedFileIsKeptBesideAndReported_data()
{
    QTest::addColumn<QString>("file");
    QTest::newRow("pending") << QStringLiteral("codaSMS.dat");
    QTest::newRow("sent") << QStringLiteral("sentSMS.dat");
}

void TestCoda::damagedFileIsKeptBesideAndReported()
{
    QFETCH(QString, file);
    const bool sent = file == QLatin1String("sentSMS.dat");
    const quint8 st = sent ? CSMS::Spedito : CSMS::InAttesa;
    QByteArray bytes = fileOf({message(1, "uno", st), message(2, "due", st), message(3, "tre", st)});
    // Each record ends with four flag bytes, three empty strings of one byte each and a four-byte
    // time. Dropping 10 bytes therefore removes the time, the strings and three of the flag bytes.
    bytes.chop(10); // the third record is cut short
    testenv::writeFile(path(file), bytes);

    QueueStore store(m_dir->path());
    const auto r = store.CaricaCode(m_prompter);
    // Only the file under test exists; the other is missing, which is no damage, so exactly one
    // box is expected below.
    QCOMPARE(sent ? r.sentDamaged : r.pendingDamaged, true);
    QCOMPARE(texts(sent ? store.listaSpediti : store.listaInAttesa), (QByteArrayList{"uno", "due"}));
    QCOMPARE(m_prompter.boxes().size(), 1);
    const auto box = m_prompter.boxes().first();
    QVERIFY2(box.text.contains(file) && box.text.contains(file + QStringLiteral(".damaged")),
             qPrintable(box.text));
    QCOMPARE(box.caption, QStringLiteral("Errore"));

    // the save that follows writes the two readable records, the original bytes stay beside
    QVERIFY(store.SalvaCode(m_prompter));
    QCOMPARE(testenv::readFile(path(file + QStringLiteral(".damaged"))), bytes);
    // The file saved after the damage has a count that matches its two records, so it loads
    // without a report.
    QueueStore again(m_dir->path());
    QVERIFY(!again.CaricaCode(m_prompter).damaged());

    // a check that only reads leaves no copy behind
    testenv::writeFile(path(file), bytes);
    // Removes the copy made by the first load, otherwise the last check would find that one.
    QFile::remove(path(file + QStringLiteral(".damaged")));
    QueueStore check(m_dir->path());
    // With false as second argument the damage is still reported in the result, but no copy is
    // made.
    QVERIFY(check.CaricaCode(m_prompter, false).damaged());
    QVERIFY(!QFile::exists(path(file + QStringLiteral(".damaged"))));
}

// SalvaCode does not create a missing folder. It tries the sent list even after the pending one
// has failed, so both errors are shown, in that order, and the result is false.
void TestCoda::saveFailuresNameTheFile()
{
    QueueStore store(path(QStringLiteral("missing-folder")));
    QVERIFY(!store.SalvaCode(m_prompter));
    QCOMPARE(m_prompter.texts(), (QStringList{QStringLiteral("Impossibile salvare i messaggi in attesa"),
                                              QStringLiteral("Impossibile salvare i messaggi già inviati")}));
    QCOMPARE(m_prompter.boxes().first().icon, Prompter::Icon::Stop);
}

BREVO_TEST_MAIN(TestCoda)
#include "tst_coda.moc"
