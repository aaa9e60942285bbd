#include "common/RecordingPrompter.h"
#include "common/TestEnvironment.h"
#include "records/Clock.h"
#include "records/QueueJournal.h"
#include "records/QueueStore.h"
#include "records/QueueWriter.h"

#include <QDir>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QtEndian>

#include <sys/stat.h>
#include <unistd.h>

namespace {

CSMS message(qint32 orario, const char* testo)
{
    // With the same time and text, two messages from here are equal in every field, which the test
    // of identical messages relies on.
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

// What a start of the program would find in the folder right now, journal folded.
struct OnDisk
{
    // Both lists are copies, so they outlive the store that read them and show the state at the
    // moment of construction.
    CListaSMS pending, sent;
    QStringList boxes;
    explicit OnDisk(const QString& dir)
    {
        RecordingPrompter prompter;
        QueueStore store(dir);
        // The false makes this a look without side effects: the files are not rewritten and the
        // journal stays, so a test can go on with the same folder or look again.
        store.CaricaCode(prompter, false);
        pending = store.listaInAttesa;
        sent = store.listaSpediti;
        boxes = prompter.texts();
    }
};

// The files alone, without the journal.
struct Files
{
    CListaSMS pending, sent;
    explicit Files(const QString& dir)
    {
        // Reads through the store's own file reader but never opens the journal, which shows
        // whether a change has reached the file itself.
        QueueStore::leggiFile(QDir(dir).filePath(QueueStore::kFilePending), pending);
        QueueStore::leggiFile(QDir(dir).filePath(QueueStore::kFileSent), sent);
    }
};

QByteArray journalOf(const QString& dir)
{
    return testenv::readFile(QDir(dir).filePath(QueueJournal::kNomeFile));
}

// A folder whose program was killed after queuing five messages and delivering the first three:
// the files hold the five, the journal the rest.
void killedAfterThreeDeliveries(const QString& dir)
{
    // Declared before the store, which is given its address, so it is still alive when the store
    // is destroyed.
    RecordingPrompter prompter;
    QueueStore store(dir);
    // Queued before continuous saving is on, so none of the five gets a journal record; they reach
    // the disk when the files are first written.
    for (const char* t : {"m0", "m1", "m2", "m3", "m4"}) {
        CSMS m = message(1, t);
        store.AggiungiMessaggio(m);
    }
    store.attivaSalvataggioContinuo(&prompter);
    // The head is delivered each time, so m0, m1 and m2 go in turn. The store then ends without
    // SalvaCode, so these three deliveries exist only in the journal.
    for (int i = 0; i < 3; ++i)
        store.SpostaInSpediti(store.listaInAttesa.begin(), prompter);
}

// Where each record of a journal starts.
std::vector<qsizetype> recordStarts(const QByteArray& journal)
{
    // A record is two copies of its header, kTestata bytes each, then the payload, whose length is
    // a 32-bit number, low byte first, at byte 8 of the header. Only the first copy is read, so
    // this is for undamaged journals.
    std::vector<qsizetype> starts;
    // Stops when no room is left for two headers. Each step moves on by at least that much, so the
    // loop ends even with empty payloads.
    for (qsizetype pos = 0; pos + 2 * QueueJournal::kTestata <= journal.size();) {
        starts.push_back(pos);
        pos += 2 * QueueJournal::kTestata + qFromLittleEndian<quint32>(journal.constData() + pos + 8);
    }
    return starts;
}

// Texts of the messages still due to be sent; those held back after damage have the state
// Disabilitato and are left out.
QByteArrayList enabled(const CListaSMS& l)
{
    QByteArrayList out;
    for (const CSMS& m : l)
        if (m.stato == CSMS::InAttesa)
            out << m.testo;
    return out;
}

// Holds the writer's thread at some points of a rewrite until released; says when it got there.
struct Sosta
{
    QList<QueueStore::Sosta> dove;
    QSemaphore arrivata, via, finita;
    Sosta(QueueStore& store, QList<QueueStore::Sosta> d) : dove(std::move(d))
    {
        store.impostaSosta([this](QueueStore::Sosta s) {
            if (s == QueueStore::Sosta::Finita)
                finita.release();
            if (!dove.contains(s))
                return;
            arrivata.release();
            (void)via.tryAcquire(1, 10'000);
        });
    }
};

} // namespace

// The queue saved while the program runs: every change in the journal at once, the files rewritten
// now and then, and what a start finds after a kill at any moment.
class TestSalvataggio : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void offByDefault();
    void everyChangeIsOnDiskAtOnce();
    void aDeliveryCostsAFewHundredBytes();
    void identicalMessagesDeliveredTogetherStayTwo();
    void aKillDuringARewrite_data();
    void aKillDuringARewrite();
    void aTornTailIsIgnoredAndSaid();
    void aJournalForOtherFilesIsNotApplied();
    void markedFilesOfEarlierVersions_data();
    void markedFilesOfEarlierVersions();
    void theJournalDoesNotGrowForEver();
    void quietMomentsRewriteTheFiles();
    void theExitLeavesNoJournal();
    void aFailingWriteIsToldOnce();
    void deliveredPartsSurviveAKill();
    void anUnreadableJournalKeepsEverything_data();
    void anUnreadableJournalKeepsEverything();
    void aDamagedRecordCostsThatRecordOnly_data();
    void aDamagedRecordCostsThatRecordOnly();
    void bothFilesOrNeither();
    void aJournalOfAnotherFolderIsNotApplied();
    void bulkChangesAreOneRecord();
    void privateFilesStayPrivate();
    void aLinkedJournalStaysALink();
    void aCleanStartRewritesNothing();
    void changesDuringARewriteAreKept_data();
    void changesDuringARewriteAreKept();
    void theExitDuringARewriteComesAfterIt();
};

void TestSalvataggio::offByDefault()
{
    QTemporaryDir dir;
    QueueStore store(dir.path());
    CSMS m = message(1, "a");
    store.AggiungiMessaggio(m);
    // Gives a delayed write the chance to run, so the missing files prove that none was scheduled.
    QCoreApplication::processEvents();
    QVERIFY(!QFile::exists(store.pendingPath()));
    QVERIFY(!QFile::exists(store.diarioPath()));
    QVERIFY(!store.salvataggioInSospeso());
}

void TestSalvataggio::everyChangeIsOnDiskAtOnce()
{
    QTemporaryDir dir;
    RecordingPrompter prompter;
    FixedClock clock(5000);
    ScopedClock scoped(clock);
    QueueStore store(dir.path());
    store.attivaSalvataggioContinuo(&prompter);
    QCOMPARE(Files(dir.path()).pending.size(), size_t(0)); // written empty when switched on

    // Queued for many contacts in one go, in time order with ties kept: no turn of the event loop.
    for (int i = 0; i < 200; ++i) {
        // Times fall by one every two messages: 0 and 1 get 200, 198 and 199 get 101. Each pair
        // goes ahead of the earlier ones and its two members stay in order, so the journal has to
        // record positions and not just additions.
        CSMS m = message(200 - i / 2, QByteArray::number(i).constData());
        store.AggiungiMessaggio(m);
    }
    QVERIFY(!store.salvataggioInSospeso());
    // Compares order as well as content: replaying the journal has to put each message back where
    // memory has it.
    QCOMPARE(OnDisk(dir.path()).pending, store.listaInAttesa);

    store.SpostaInSpediti(store.listaInAttesa.begin(), prompter);
    auto second = store.listaInAttesa.begin();
    second->stato = CSMS::Fallito;
    // The state was changed directly in the node, which the store cannot notice. Without this call
    // the change would not reach the journal.
    store.ModificatoMessaggio(second);
    QVERIFY(store.Rimuovi(store.listaInAttesa, std::next(second)));
    QVERIFY(store.Rimuovi(store.listaSpediti, store.listaSpediti.begin()));
    // Time 150 falls between the 200 and 101 of the others, so this one goes into the middle of
    // the list.
    CSMS late = message(150, "late");
    store.AggiungiMessaggio(late);

    const OnDisk disk(dir.path());
    QCOMPARE(disk.pending, store.listaInAttesa);
    QCOMPARE(disk.sent, store.listaSpediti);
    QVERIFY(disk.boxes.isEmpty());
    // The files themselves were not rewritten for any of it.
    QCOMPARE(Files(dir.path()).pending.size(), size_t(0));
    QVERIFY(prompter.boxes().isEmpty());

    // A start now (the holder's load) folds the journal into the files and removes it.
    QueueStore reloaded(dir.path());
    // This load, unlike the one in OnDisk, may write: it folds the journal into the files.
    const auto loaded = reloaded.CaricaCode(prompter);
    QVERIFY(!loaded.damaged());
    // 200 additions, one delivery, one change of state, two removals and the late message make 205
    // changes.
    QVERIFY(loaded.modificheRiprese > 200);
    QCOMPARE(reloaded.listaInAttesa, store.listaInAttesa);
    QCOMPARE(Files(dir.path()).pending, store.listaInAttesa);
    QVERIFY(!QFile::exists(store.diarioPath()));
    QVERIFY(prompter.boxes().isEmpty());
}

void TestSalvataggio::aDeliveryCostsAFewHundredBytes()
{
    QTemporaryDir dir;
    RecordingPrompter prompter;
    QueueStore store(dir.path());
    for (int i = 0; i < 5000; ++i) {
        // The text alone is 53 bytes, so 5000 messages take 265,000, and the other fields bring
        // the file above the 300,000 checked below.
        CSMS m = message(1, "un messaggio di una certa lunghezza, come tanti altri");
        store.AggiungiMessaggio(m);
    }
    // Switched on after the queue is filled, so the messages are in the file and the journal
    // measured next holds no additions.
    store.attivaSalvataggioContinuo(&prompter);
    const qint64 files = QFileInfo(store.pendingPath()).size();
    QVERIFY(files > 300'000);
    const qint64 before = journalOf(dir.path()).size();
    for (int i = 0; i < 10; ++i)
        store.SpostaInSpediti(store.listaInAttesa.begin(), prompter);
    // An average over ten deliveries. Rewriting the pending file for each would cost over 300,000
    // bytes instead of fewer than 400.
    const qint64 perDelivery = (journalOf(dir.path()).size() - before) / 10;
    QVERIFY2(perDelivery < 400, qPrintable(QString::number(perDelivery)));
    // The ten delivered messages are still in the pending file; only the journal says they went
    // out.
    QCOMPARE(QFileInfo(store.pendingPath()).size(), files);
    QCOMPARE(OnDisk(dir.path()).sent.size(), size_t(10));
}

void TestSalvataggio::identicalMessagesDeliveredTogetherStayTwo()
{
    // A copy to the sender who is also a recipient: two messages equal in every field, delivered
    // in the same second. The journal names them by number, so neither is taken for the other.
    QTemporaryDir dir;
    RecordingPrompter prompter;
    // The clock stands still, so both deliveries get the same time and the two sent copies cannot
    // be told apart by it.
    FixedClock clock(9000);
    ScopedClock scoped(clock);
    {
        QueueStore store(dir.path());
        store.attivaSalvataggioContinuo(&prompter);
        for (int i = 0; i < 3; ++i) {
            CSMS m = message(1, "uguale");
            store.AggiungiMessaggio(m);
        }
        store.SpostaInSpediti(store.listaInAttesa.begin(), prompter);
        store.SpostaInSpediti(store.listaInAttesa.begin(), prompter);
        // killed here: no exit write
    }
    const OnDisk disk(dir.path());
    // Matching by content could take the second delivery for a repeat of the first and lose it, or
    // drop both copies from pending.
    QCOMPARE(texts(disk.sent), (QByteArrayList{"uguale", "uguale"}));
    QCOMPARE(texts(disk.pending), QByteArrayList{"uguale"});
}

void TestSalvataggio::aKillDuringARewrite_data()
{
    QTest::addColumn<bool>("pendingWritten");
    QTest::addColumn<bool>("sentWritten");
    // The pending file is written before the sent one, so the fourth combination does not arise.
    QTest::newRow("killed before either file") << false << false;
    QTest::newRow("killed between the two files") << true << false;
    QTest::newRow("killed before the journal started again") << true << true;
}

void TestSalvataggio::aKillDuringARewrite()
{
    QFETCH(bool, pendingWritten);
    QFETCH(bool, sentWritten);
    QTemporaryDir dir;
    RecordingPrompter prompter;
    QueueStore store(dir.path());
    store.attivaSalvataggioContinuo(&prompter);
    for (const char* t : {"a", "b", "c", "d"}) {
        CSMS m = message(1, t);
        store.AggiungiMessaggio(m);
    }
    store.SpostaInSpediti(store.listaInAttesa.begin(), prompter);
    // d is removed, which leaves b and c pending and a sent. Every row has to end there, whichever
    // files were already new.
    QVERIFY(store.Rimuovi(store.listaInAttesa, std::prev(store.listaInAttesa.end())));
    const auto path = [&](const QString& name) { return QDir(dir.path()).filePath(name); };
    // These files date from when saving was switched on and are empty; the five changes since then
    // are only in the journal.
    const QByteArray oldPending = testenv::readFile(store.pendingPath());
    const QByteArray oldSent = testenv::readFile(store.sentPath());
    const QByteArray oldJournal = journalOf(dir.path());

    // What a rewrite leaves at each moment: the journal names the new files first.
    const QByteArray newPending = queueWriter::serializza(store.listaInAttesa);
    const QByteArray newSent = queueWriter::serializza(store.listaSpediti);
    QueueJournal::Voce checkpoint;
    checkpoint.tipo = QueueJournal::Checkpoint;
    // The checkpoint takes the next number after the last change, and punto names that change as
    // the last one the new files contain.
    checkpoint.seq = QueueJournal::leggiBytes(oldJournal).voci.back().seq + 1;
    checkpoint.punto = checkpoint.seq - 1;
    // The fingerprints let a load tell whether each file is already the new one or still the old
    // one, and so whether it needs the earlier changes.
    checkpoint.pending = QueueJournal::impronta(newPending);
    checkpoint.sent = QueueJournal::impronta(newSent);
    testenv::writeFile(store.pendingPath(), pendingWritten ? newPending : oldPending);
    testenv::writeFile(store.sentPath(), sentWritten ? newSent : oldSent);
    // Appended after the old records, not in place of them: a file not yet rewritten still needs
    // them. In the middle row pending is complete as it is, while sent gets a from the journal.
    testenv::writeFile(path(QueueJournal::kNomeFile), oldJournal + QueueJournal::codifica(checkpoint));

    const OnDisk disk(dir.path());
    QCOMPARE(texts(disk.pending), (QByteArrayList{"b", "c"}));
    QCOMPARE(texts(disk.sent), QByteArrayList{"a"});
    QVERIFY2(disk.boxes.isEmpty(), qPrintable(disk.boxes.join(u'|')));
}

void TestSalvataggio::aTornTailIsIgnoredAndSaid()
{
    QTemporaryDir dir;
    RecordingPrompter prompter;
    {
        QueueStore store(dir.path());
        store.attivaSalvataggioContinuo(&prompter);
        for (const char* t : {"a", "b", "c"}) {
            CSMS m = message(1, t);
            store.AggiungiMessaggio(m);
        }
    }
    const QString journal = QDir(dir.path()).filePath(QueueJournal::kNomeFile);
    QByteArray bytes = testenv::readFile(journal);
    // Two kinds of torn end: the last 3 bytes missing, and the same with 40 bytes of rubbish after
    // it. Both hit the record that added c, so only c may be lost.
    for (const QByteArray& damaged : {bytes.chopped(3), bytes.chopped(3) + QByteArray(40, 'x')}) {
        QByteArray flipped = bytes;
        // Here the length is right but one bit in the last record is wrong, so the record must be
        // refused by its checksum and not by its size.
        flipped[flipped.size() - 5] = char(flipped[flipped.size() - 5] ^ 0x40);
        for (const QByteArray& b : {damaged, flipped}) {
            testenv::writeFile(journal, b);
            const OnDisk disk(dir.path());
            QCOMPARE(texts(disk.pending), (QByteArrayList{"a", "b"})); // never misapplied
        }
    }
    // The looks above left the journal in place. This load may write: it keeps the messages it
    // could read, tells the user once, copies the journal to .damaged and removes the original.
    QueueStore store(dir.path());
    store.CaricaCode(prompter);
    QCOMPARE(texts(store.listaInAttesa), (QByteArrayList{"a", "b"}));
    QCOMPARE(prompter.boxes().size(), 1);
    QVERIFY2(prompter.texts().first().contains(QStringLiteral("incompleta")),
             qPrintable(prompter.texts().first()));
    QVERIFY(QFile::exists(journal + QStringLiteral(".damaged")));
    QVERIFY(!QFile::exists(journal));
}

void TestSalvataggio::aJournalForOtherFilesIsNotApplied()
{
    QTemporaryDir dir;
    RecordingPrompter prompter;
    {
        QueueStore store(dir.path());
        store.attivaSalvataggioContinuo(&prompter);
        CSMS m = message(1, "dal registro");
        store.AggiungiMessaggio(m);
    }
    // Someone put other files in place (a backup, another copy of the program).
    CListaSMS other;
    // The journal was started for an empty pending file. This one has another fingerprint, so its
    // changes must not be applied.
    other.push_back(message(1, "altro"));
    testenv::writeFile(QDir(dir.path()).filePath(QueueStore::kFilePending), queueWriter::serializza(other));
    QueueStore store(dir.path());
    store.CaricaCode(prompter);
    // The message from the journal is not mixed in. It is not lost without trace either: the
    // journal is kept as .damaged.
    QCOMPARE(texts(store.listaInAttesa), QByteArrayList{"altro"});
    QCOMPARE(prompter.boxes().size(), 1);
    QVERIFY(prompter.texts().first().contains(QStringLiteral("non corrisponde")));
    QVERIFY(QFile::exists(store.diarioPath() + QStringLiteral(".damaged")));
}

void TestSalvataggio::markedFilesOfEarlierVersions_data()
{
    QTest::addColumn<bool>("sentWritten");
    QTest::newRow("killed before the sent file") << false;
    QTest::newRow("killed after the sent file") << true;
}

void TestSalvataggio::markedFilesOfEarlierVersions()
{
    // Earlier versions kept a delivered message in the pending file, marked delivered, until the sent
    // file had it. Such files still load with the message once, as delivered.
    QFETCH(bool, sentWritten);
    QTemporaryDir dir;
    RecordingPrompter prompter;
    CListaSMS pending, sent;
    pending.push_back(message(1, "later"));
    CSMS delivered = message(1, "out");
    delivered.stato = CSMS::Spedito;
    delivered.orario = 777;
    pending.push_back(delivered);
    CSMS old = message(1, "old");
    old.stato = CSMS::Spedito;
    sent.push_back(old);
    // Now the same message is in both files, and the load has to recognise it instead of listing
    // it twice.
    if (sentWritten)
        sent.push_back(delivered);
    testenv::writeFile(QDir(dir.path()).filePath(QueueStore::kFilePending), queueWriter::serializza(pending));
    testenv::writeFile(QDir(dir.path()).filePath(QueueStore::kFileSent), queueWriter::serializza(sent));

    QueueStore store(dir.path());
    const auto loaded = store.CaricaCode(prompter);
    QCOMPARE(texts(store.listaInAttesa), QByteArrayList{"later"});
    QCOMPARE(texts(store.listaSpediti), (QByteArrayList{"old", "out"}));
    // Moving it over keeps the delivery time 777 from the file; it is not stamped again.
    QCOMPARE(store.listaSpediti.back().orario, 777);
    // Counts the messages taken out of pending, so it is 1 even when the sent file already had the
    // message.
    QCOMPARE(loaded.spostatiInSpediti, 1);
    QVERIFY(prompter.boxes().isEmpty());
}

void TestSalvataggio::theJournalDoesNotGrowForEver()
{
    QTemporaryDir dir;
    RecordingPrompter prompter;
    QueueStore store(dir.path());
    store.attivaSalvataggioContinuo(&prompter);
    // Well past the journal's bound: the files take the changes and the journal starts again.
    for (int i = 0; i < 60'000; ++i) {
        CSMS m = message(1, "un messaggio di una certa lunghezza, come tanti altri");
        store.AggiungiMessaggio(m);
    }
    // Less than 5 MiB after 60,000 additions shows that the journal was started again on the way.
    // The texts alone are 3,180,000 bytes, before the other fields and the two headers of each
    // record.
    QVERIFY(journalOf(dir.path()).size() < 5 * 1024 * 1024);
    // The files need not hold the whole queue, only what was there at the last rewrite. The next
    // check adds the journal and must find all 60,000.
    QVERIFY(Files(dir.path()).pending.size() > 10'000);
    QCOMPARE(OnDisk(dir.path()).pending.size(), size_t(60'000));
}

void TestSalvataggio::quietMomentsRewriteTheFiles()
{
    QTemporaryDir dir;
    RecordingPrompter prompter;
    QueueStore store(dir.path());
    store.attivaSalvataggioContinuo(&prompter);
    CSMS m = message(1, "a");
    store.AggiungiMessaggio(m);
    // Right after the change it is only in the journal; the file is still the empty one from
    // switching on.
    QCOMPARE(Files(dir.path()).pending.size(), size_t(0));
    // The macro runs the event loop while it waits, which the delayed rewrite needs, and gives it
    // up to 8 seconds.
    QTRY_COMPARE_WITH_TIMEOUT(Files(dir.path()).pending.size(), size_t(1), 8000);
    // Still one message, not two: after the rewrite the journal must no longer add what the file
    // already has.
    QCOMPARE(OnDisk(dir.path()).pending.size(), size_t(1));
}

void TestSalvataggio::theExitLeavesNoJournal()
{
    QTemporaryDir dir;
    RecordingPrompter prompter;
    QueueStore store(dir.path());
    store.attivaSalvataggioContinuo(&prompter);
    CSMS m = message(1, "a");
    store.AggiungiMessaggio(m);
    QVERIFY(QFile::exists(store.diarioPath()));
    // An orderly exit writes both files and then has no use for the journal, since there are no
    // partly delivered messages to remember.
    QVERIFY(store.SalvaCode(prompter));
    QVERIFY(!QFile::exists(store.diarioPath()));
    QCOMPARE(texts(Files(dir.path()).pending), QByteArrayList{"a"});
}

void TestSalvataggio::aFailingWriteIsToldOnce()
{
    QTemporaryDir dir;
    RecordingPrompter prompter;
    QueueStore store(dir.path());
    // A folder where the file should be: no rename can replace it, not even for root.
    QVERIFY(QDir().mkpath(store.pendingPath() + QStringLiteral("/blocker")));
    // Switching on writes the files at once, so the first failure and its box come here, before
    // any message is queued.
    store.attivaSalvataggioContinuo(&prompter);
    QVERIFY(store.salvataggioFallito());
    for (const char* t : {"a", "b", "c"}) {
        CSMS m = message(1, t);
        store.AggiungiMessaggio(m);
        // Gives the store a chance to try again after each message. The single box checked below
        // shows that repeated failures stay quiet.
        QCoreApplication::processEvents();
    }
    QCOMPARE(prompter.boxes().size(), 1);
    QVERIFY(
        prompter.boxes().first().text.startsWith(QStringLiteral("Impossibile salvare i messaggi in attesa")));
    QCOMPARE(prompter.boxes().first().caption, QStringLiteral("Errore"));
    QVERIFY(store.salvataggioInSospeso());

    QVERIFY(QDir(store.pendingPath()).removeRecursively());
    // With the folder out of the way the write succeeds, clears the failure and brings all three
    // messages to the file, since memory kept them.
    QVERIFY(store.scriviOra());
    QVERIFY(!store.salvataggioFallito());
    QCOMPARE(Files(dir.path()).pending.size(), size_t(3));
    // A new failure after a success is told again.
    QVERIFY(QFile::remove(store.pendingPath()));
    QVERIFY(QDir().mkpath(store.pendingPath() + QStringLiteral("/blocker")));
    // Asks for a write at once, without a new message, so the second box comes from the new
    // failure.
    store.Modificato(QueueStore::Urgenza::Immediata);
    QCOMPARE(prompter.boxes().size(), 2);
}

void TestSalvataggio::deliveredPartsSurviveAKill()
{
    QTemporaryDir dir;
    RecordingPrompter prompter;
    const auto parts = [&] {
        QueueStore s(dir.path());
        s.CaricaCode(prompter); // the holder's load: folds, rewrites, keeps the parts in a journal
        // An empty list gives no parts, so a load that lost the message shows up as a mismatch
        // instead of reading past the end.
        return s.listaInAttesa.empty() ? std::nullopt : s.partiConsegnate(s.listaInAttesa.begin());
    };
    {
        QueueStore store(dir.path());
        store.attivaSalvataggioContinuo(&prompter);
        for (const char* t : {"a", "b"}) {
            CSMS m = message(1, t);
            store.AggiungiMessaggio(m);
        }
        store.ParteConsegnata(store.listaInAttesa.begin(), 1, 3);
        store.ParteConsegnata(store.listaInAttesa.begin(), 2, 3);
        // The pair is the last part delivered and the number of parts: after part 2 of 3 it is 2
        // and 3, and sending can go on from part 3.
        QCOMPARE(store.partiConsegnate(store.listaInAttesa.begin()), std::optional(std::pair(2, 3)));
        // killed here
    }
    QCOMPARE(parts(), std::optional(std::pair(2, 3)));
    // The first call folded the journal into the files, which have no place for parts. The second
    // finds them only if that load started a new journal for them.
    QCOMPARE(parts(), std::optional(std::pair(2, 3))); // still there after a load that rewrote the files
    {
        // An orderly exit keeps them too: no file could.
        QueueStore store(dir.path());
        store.CaricaCode(prompter);
        store.attivaSalvataggioContinuo(&prompter);
        // The one case here where an exit has to leave a journal behind.
        QVERIFY(store.SalvaCode(prompter));
    }
    QCOMPARE(parts(), std::optional(std::pair(2, 3)));
    {
        // A failure means a resend from the first part.
        QueueStore store(dir.path());
        store.CaricaCode(prompter);
        store.attivaSalvataggioContinuo(&prompter);
        store.listaInAttesa.front().stato = CSMS::Fallito;
        store.ModificatoMessaggio(store.listaInAttesa.begin());
        // Forgotten as soon as the failure is noted, and the load after the kill must agree, or a
        // resend would skip parts.
        QCOMPARE(store.partiConsegnate(store.listaInAttesa.begin()), std::nullopt);
    }
    QCOMPARE(parts(), std::nullopt);
    QVERIFY(prompter.boxes().isEmpty());
}

void TestSalvataggio::anUnreadableJournalKeepsEverything_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("no read permission") << "mode 000";
    QTest::newRow("a FIFO") << "fifo";
    QTest::newRow("a broken link") << "broken link";
    QTest::newRow("a folder") << "folder";
}

void TestSalvataggio::anUnreadableJournalKeepsEverything()
{
    QFETCH(QString, kind);
    // Root may open the file despite mode 000, so the condition the test needs would not exist.
    if (kind == QLatin1String("mode 000") && ::geteuid() == 0)
        QSKIP("root reads a file whatever its mode");
    QTemporaryDir dir;
    killedAfterThreeDeliveries(dir.path());
    const QString journal = QDir(dir.path()).filePath(QueueJournal::kNomeFile);
    // The files still list all five messages as pending. Only the journal knows that three went
    // out, so going on without it would send them again.
    const QByteArray pending = testenv::readFile(QDir(dir.path()).filePath(QueueStore::kFilePending));
    const QByteArray sent = testenv::readFile(QDir(dir.path()).filePath(QueueStore::kFileSent));
    if (kind == QLatin1String("mode 000")) {
        QVERIFY(QFile::setPermissions(journal, {}));
    } else {
        QVERIFY(QFile::remove(journal));
        // Opening a FIFO for reading waits until someone writes to it, so a load that simply
        // opened the path would hang here.
        if (kind == QLatin1String("fifo"))
            QCOMPARE(::mkfifo(QFile::encodeName(journal).constData(), 0600), 0);
        else if (kind == QLatin1String("broken link"))
            QVERIFY(QFile::link(dir.filePath(QStringLiteral("nowhere")), journal));
        else
            QVERIFY(QDir().mkdir(journal));
    }
    struct stat before
    {
    };
    // lstat looks at the entry itself. stat would follow the broken link and fail.
    QCOMPARE(::lstat(QFile::encodeName(journal).constData(), &before), 0);

    RecordingPrompter prompter;
    {
        QueueStore store(dir.path());
        const auto loaded = store.CaricaCode(prompter);
        QVERIFY(loaded.diarioIlleggibile && loaded.damaged());
        // Both files are closed to writing, because a rewrite would put the state without the
        // three deliveries on disk for good.
        QVERIFY(loaded.pendingBloccato && loaded.sentBloccato);
        store.attivaSalvataggioContinuo(&prompter);
        QVERIFY(store.salvataggioFallito()); // a run delivers nothing
        CSMS m = message(2, "nuovo");
        store.AggiungiMessaggio(m);
        QCoreApplication::processEvents();
        // The new message is in memory only. The exit has to say that it could not save rather
        // than overwrite the files.
        QVERIFY(!store.SalvaCode(prompter));
    }
    QVERIFY2(
        prompter.texts().first().startsWith(QStringLiteral("Impossibile leggere il file codaSMS.journal")),
        qPrintable(prompter.texts().first()));
    // Both files and the journal exactly as they were.
    QCOMPARE(testenv::readFile(QDir(dir.path()).filePath(QueueStore::kFilePending)), pending);
    QCOMPARE(testenv::readFile(QDir(dir.path()).filePath(QueueStore::kFileSent)), sent);
    struct stat after
    {
    };
    QCOMPARE(::lstat(QFile::encodeName(journal).constData(), &after), 0);
    // The same inode and mode mean the entry was neither replaced, removed and made again, nor
    // given other permissions.
    QCOMPARE(after.st_ino, before.st_ino);
    QCOMPARE(after.st_mode, before.st_mode);
}

void TestSalvataggio::aDamagedRecordCostsThatRecordOnly_data()
{
    QTest::addColumn<int>("record"); // 1..3: the deliveries of m0, m1, m2
    QTest::addColumn<int>("offset"); // in that record; -1 both headers, -2 its length in both
    QTest::addColumn<QByteArrayList>("sent");
    QTest::addColumn<QByteArrayList>("held");
    const QByteArrayList all{"m0", "m1", "m2"};
    // Each header is stored twice, so damage to either copy alone costs nothing: all three
    // deliveries are read and no message is held.
    QTest::newRow("first header copy") << 1 << 9 << all << QByteArrayList{};
    QTest::newRow("second header copy") << 2 << 40 << all << QByteArrayList{};
    // The payload is lost but the header still says which message it was about, so only m0 is
    // held, and the two later deliveries count.
    QTest::newRow("payload of the first") << 1 << 80 << QByteArrayList{"m1", "m2"} << QByteArrayList{"m0"};
    QTest::newRow("payload of the last") << 3 << 80 << QByteArrayList{"m0", "m1"} << QByteArrayList{"m2"};
    // Where the name of the message is lost with the record, every pending message is held.
    QTest::newRow("both headers") << 2 << -1 << QByteArrayList{"m0", "m2"}
                                  << QByteArrayList{"m1", "m3", "m4"};
    // A wrong length in both copies hides where the next record starts as well. The reader has to
    // find it again, since m1 and m2 still count as sent.
    QTest::newRow("both lengths") << 1 << -2 << QByteArrayList{"m1", "m2"}
                                  << QByteArrayList{"m0", "m3", "m4"};
}

void TestSalvataggio::aDamagedRecordCostsThatRecordOnly()
{
    QFETCH(int, record);
    QFETCH(int, offset);
    QFETCH(QByteArrayList, sent);
    QFETCH(QByteArrayList, held);
    QTemporaryDir dir;
    killedAfterThreeDeliveries(dir.path());
    const QString journal = QDir(dir.path()).filePath(QueueJournal::kNomeFile);
    QByteArray bytes = testenv::readFile(journal);
    const auto starts = recordStarts(bytes);
    // One record from the start of the journal and three deliveries, so index 1 is m0, 2 is m1 and
    // 3 is m2.
    QCOMPARE(starts.size(), size_t(4));
    const qsizetype at = starts[size_t(record)];
    if (offset == -1) {
        for (qsizetype i = at; i < at + 2 * QueueJournal::kTestata; ++i)
            bytes[i] = '\0';
    } else if (offset == -2) {
        // Byte 10 is the third byte of the length at 8, so 7F there adds 0x7F0000, over 8 million
        // bytes.
        for (qsizetype copy : {0, 1})
            bytes[at + copy * QueueJournal::kTestata + 10] = char(0x7F); // far past the end of the file
    } else {
        // Flipping a bit changes the byte whatever its value was.
        bytes[at + offset] = char(bytes[at + offset] ^ 0x20);
    }
    testenv::writeFile(journal, bytes);

    RecordingPrompter prompter;
    QueueStore store(dir.path());
    const auto loaded = store.CaricaCode(prompter);
    QCOMPARE(texts(store.listaSpediti), sent);
    QByteArrayList disabled;
    for (const CSMS& m : store.listaInAttesa)
        if (m.stato == CSMS::Disabilitato)
            disabled << m.testo;
    QCOMPARE(disabled, held);
    QCOMPARE(loaded.trattenuti, int(held.size()));
    QCOMPARE(loaded.damaged(), !held.isEmpty());
    // One good header copy is enough, so the user is not bothered. Only the rows that cost
    // something go on.
    if (held.isEmpty()) {
        QVERIFY2(prompter.boxes().isEmpty(), qPrintable(prompter.texts().join(u'|')));
        return;
    }
    // Told, with the messages named, and the journal kept for whoever wants to look.
    QCOMPARE(prompter.boxes().size(), 1);
    // The box must name each held message by its text, so the user can find out which ones really
    // went out.
    const QString box = prompter.texts().first();
    for (const QByteArray& t : held)
        QVERIFY2(box.contains(QStringLiteral("): ") + QString::fromLatin1(t)), qPrintable(box));
    QVERIFY(box.contains(QStringLiteral("codaSMS.journal.damaged")));
    QCOMPARE(testenv::readFile(journal + QStringLiteral(".damaged")), bytes);
    // And it stays so: the next load finds the held messages switched off, and no damage.
    RecordingPrompter again;
    QueueStore next(dir.path());
    QVERIFY(!next.CaricaCode(again).damaged());
    // The messages not enabled are exactly the held ones: the state was written to the file and
    // did not depend on the damaged journal.
    QCOMPARE(enabled(next.listaInAttesa).size() + held.size(), next.listaInAttesa.size());
    QVERIFY(again.boxes().isEmpty());
}

void TestSalvataggio::bothFilesOrNeither()
{
    // An older pending file restored beside a newer journal: applied to the sent file alone, the
    // messages delivered since would be in both lists.
    QTemporaryDir dir;
    killedAfterThreeDeliveries(dir.path());
    const QString pendingPath = QDir(dir.path()).filePath(QueueStore::kFilePending);
    CListaSMS older;
    // The queue as it was before m4. This pending file does not match the journal, while the sent
    // file, still empty, does.
    for (const char* t : {"m0", "m1", "m2", "m3"})
        older.push_back(message(1, t));
    testenv::writeFile(pendingPath, queueWriter::serializza(older));

    RecordingPrompter prompter;
    QueueStore store(dir.path());
    const auto loaded = store.CaricaCode(prompter);
    QVERIFY(loaded.damaged());
    // The sent file alone would fit, but taking m0 to m2 into it while they also stay in pending
    // would list them twice.
    QVERIFY(store.listaSpediti.empty());
    QCOMPARE(texts(store.listaInAttesa), (QByteArrayList{"m0", "m1", "m2", "m3"}));
    // What the journal says went out is held, not sent again.
    QCOMPARE(enabled(store.listaInAttesa), QByteArrayList{"m3"});
    QCOMPARE(prompter.boxes().size(), 1);
    QVERIFY(prompter.texts().first().contains(QStringLiteral("a nessuno dei due file")));
}

void TestSalvataggio::aJournalOfAnotherFolderIsNotApplied()
{
    // Two folders whose files are both empty have the same files' fingerprints: the journal says
    // which folder it is for.
    QTemporaryDir other, here;
    RecordingPrompter prompter;
    {
        QueueStore store(other.path());
        store.attivaSalvataggioContinuo(&prompter);
        CSMS m = message(1, "dell'altra cartella");
        store.AggiungiMessaggio(m);
    }
    {
        // Saving an empty queue in an orderly way leaves this folder with two empty files and no
        // journal, ready for the one from the other folder.
        QueueStore store(here.path());
        store.attivaSalvataggioContinuo(&prompter);
        QVERIFY(store.SalvaCode(prompter));
    }
    for (const QString& name : {QueueStore::kFilePending, QueueStore::kFileSent})
        QCOMPARE(testenv::readFile(QDir(here.path()).filePath(name)),
                 testenv::readFile(QDir(other.path()).filePath(name)));
    // The fingerprints fit, as both folders have the same files, so only the folder recorded in
    // the journal can give it away.
    testenv::writeFile(QDir(here.path()).filePath(QueueJournal::kNomeFile), journalOf(other.path()));

    QueueStore store(here.path());
    QVERIFY(store.CaricaCode(prompter).damaged());
    QVERIFY(store.listaInAttesa.empty());
    QCOMPARE(prompter.boxes().size(), 1);
    QVERIFY2(prompter.texts().first().contains(QStringLiteral("appartiene a un'altra cartella")),
             qPrintable(prompter.texts().first()));

    // The folder moved elsewhere keeps its journal: same inode.
    QTemporaryDir parent;
    const QString moved = parent.filePath(QStringLiteral("spostata"));
    // Renaming keeps the inode of the folder, so the journal still recognises it under another
    // path and must be applied.
    QVERIFY(QDir().rename(other.path(), moved));
    RecordingPrompter quiet;
    QueueStore there(moved);
    QVERIFY(!there.CaricaCode(quiet).damaged());
    QCOMPARE(texts(there.listaInAttesa), QByteArrayList{"dell'altra cartella"});
    // Moved back so that each temporary folder cleans up its own path.
    QVERIFY(QDir().rename(moved, other.path()));
}

void TestSalvataggio::bulkChangesAreOneRecord()
{
    QTemporaryDir dir;
    RecordingPrompter prompter;
    QueueStore store(dir.path());
    for (int i = 0; i < 1000; ++i) {
        CSMS m = message(1, QByteArray::number(i).constData());
        store.AggiungiMessaggio(m);
    }
    store.attivaSalvataggioContinuo(&prompter);
    const qsizetype start = journalOf(dir.path()).size();
    std::vector<QueueStore::Nodo> off, gone;
    int i = 0;
    for (auto n = store.listaInAttesa.begin(); n != store.listaInAttesa.end(); ++n, ++i) {
        // The 500 odd messages are switched off and the even ones below 200, 100 in all, are
        // removed; 400 stay as they were.
        if (i % 2) {
            n->stato = CSMS::Disabilitato;
            off.push_back(n);
        } else if (i < 200) {
            // Only collected here and removed after the loop, because removing a node now would
            // invalidate the iterator the loop stands on.
            gone.push_back(n);
        }
    }
    store.ModificatiStati(off);
    QCOMPARE(store.RimuoviMolti(store.listaInAttesa, gone), 100);
    QVERIFY(!store.salvataggioInSospeso()); // no rewrite of the files for either
    const QByteArray journal = journalOf(dir.path());
    // The record the journal starts with, one for all the states and one for all the removals.
    QCOMPARE(recordStarts(journal).size(), size_t(3));
    // At most 4500 bytes for the states, 800 for the removals and 300 for headers, 5600 in all.
    // Records with whole messages would not fit.
    QVERIFY(journal.size() - start < 500 * 9 + 100 * 8 + 300);
    const OnDisk disk(dir.path());
    QCOMPARE(disk.pending, store.listaInAttesa);
    QCOMPARE(disk.pending.size(), size_t(900));
}

void TestSalvataggio::privateFilesStayPrivate()
{
    // The journal and every copy of a damaged file hold texts, numbers and logins: no more readable
    // than the files they come from, whatever the umask.
    QTemporaryDir dir;
    // With this mask a new file would normally be readable by everyone, so a copy made without
    // care for its mode shows up. The mask belongs to the process and is put back at the end.
    const mode_t oldMask = ::umask(022);
    killedAfterThreeDeliveries(dir.path());
    const QString journal = QDir(dir.path()).filePath(QueueJournal::kNomeFile);
    const QString pending = QDir(dir.path()).filePath(QueueStore::kFilePending);
    // The existing journal was made before this change. The load below folds it away, so the
    // journal checked afterwards is a new one that has to follow the mode of the pending file.
    QCOMPARE(::chmod(QFile::encodeName(pending).constData(), 0600), 0);
    const auto mode = [](const QString& path) {
        struct stat st
        {
        };
        // A missing file gives -1, so a copy that was never made fails the check too.
        return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
    };
    {
        RecordingPrompter prompter;
        QueueStore store(dir.path());
        store.CaricaCode(prompter);
        store.attivaSalvataggioContinuo(&prompter);
        CSMS m = message(1, "x");
        store.AggiungiMessaggio(m);
        QCOMPARE(mode(journal), 0600);
        QCOMPARE(mode(pending), 0600);
    }
    // A damaged pending file, and a damaged journal: both copies as private.
    QByteArray bytes = testenv::readFile(journal);
    bytes[recordStarts(bytes).back() + 70] ^= 1;
    testenv::writeFile(journal, bytes);
    // Set again after the test wrote the file itself, so the mode of the copy is compared with a
    // private source.
    QCOMPARE(::chmod(QFile::encodeName(journal).constData(), 0600), 0);
    RecordingPrompter prompter;
    {
        QueueStore store(dir.path());
        store.CaricaCode(prompter);
    }
    QCOMPARE(mode(journal + QStringLiteral(".damaged")), 0600);
    // Three bytes too many after the last message are enough for the pending file to count as
    // damaged.
    testenv::writeFile(pending, testenv::readFile(pending) + "xyz");
    QCOMPARE(::chmod(QFile::encodeName(pending).constData(), 0600), 0);
    {
        QueueStore store(dir.path());
        store.CaricaCode(prompter);
    }
    QCOMPARE(mode(pending + QStringLiteral(".damaged")), 0600);
    ::umask(oldMask);
}

void TestSalvataggio::aLinkedJournalStaysALink()
{
    // Kept elsewhere through a link, as a data file may be: written there, never replaced here.
    QTemporaryDir dir, elsewhere;
    const QString journal = QDir(dir.path()).filePath(QueueJournal::kNomeFile);
    const QString target = elsewhere.filePath(QStringLiteral("registro"));
    // The target exists but is empty. Loading it counts as no journal rather than a damaged one,
    // as the check for no boxes at the end shows.
    testenv::writeFile(target, {});
    QVERIFY(QFile::link(target, journal));
    RecordingPrompter prompter;
    {
        QueueStore store(dir.path());
        store.CaricaCode(prompter);
        store.attivaSalvataggioContinuo(&prompter);
        CSMS m = message(1, "via link");
        store.AggiungiMessaggio(m);
        QVERIFY(QFileInfo(journal).isSymLink());
        QVERIFY(testenv::readFile(target).size() > 0);
    }
    // The load follows the link as well, so changes written to the other folder are found from
    // here.
    QCOMPARE(texts(OnDisk(dir.path()).pending), QByteArrayList{"via link"});
    {
        QueueStore store(dir.path());
        store.CaricaCode(prompter);
        store.attivaSalvataggioContinuo(&prompter);
        QVERIFY(store.SalvaCode(prompter));
    }
    QVERIFY(QFileInfo(journal).isSymLink());
    // The exit empties the target instead of removing the journal: deleting the entry here would
    // take away the link, and the next run would write a plain file in its place.
    QCOMPARE(testenv::readFile(target), QByteArray());
    QVERIFY(prompter.boxes().isEmpty());
}

void TestSalvataggio::aCleanStartRewritesNothing()
{
    // Files read whole and needing nothing: saving while running starts from them as they are (at a
    // large queue their rewrite would be most of the start-up), and a kill after it loses nothing.
    QTemporaryDir dir;
    RecordingPrompter prompter;
    {
        QueueStore store(dir.path());
        for (const char* t : {"a", "b"}) {
            CSMS m = message(1, t);
            store.AggiungiMessaggio(m);
        }
        QVERIFY(store.SalvaCode(prompter));
    }
    const auto inode = [](const QString& path) {
        struct stat st
        {
        };
        return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : ino_t(0);
    };
    QueueStore store(dir.path());
    store.CaricaCode(prompter);
    // Taken after the load, so the comparison covers just the switching on. A rewrite puts a new
    // file in place by renaming, which would show as another inode.
    const ino_t pending = inode(store.pendingPath()), sent = inode(store.sentPath());
    store.attivaSalvataggioContinuo(&prompter);
    QCOMPARE(inode(store.pendingPath()), pending);
    QCOMPARE(inode(store.sentPath()), sent);
    // The journal must have started from the files as they were; otherwise this delivery would not
    // match them at the next load.
    store.SpostaInSpediti(store.listaInAttesa.begin(), prompter);
    const OnDisk disk(dir.path()); // killed here
    QCOMPARE(texts(disk.pending), QByteArrayList{"b"});
    QCOMPARE(texts(disk.sent), QByteArrayList{"a"});
    QVERIFY(prompter.boxes().isEmpty());
}

void TestSalvataggio::changesDuringARewriteAreKept_data()
{
    // The changes are made at the first stop, so that their records come before the rewrite's
    // own record in the journal, or after it; a kill is looked at in every stop.
    using S = QueueStore::Sosta;
    QTest::addColumn<QList<S>>("fermate");
    QTest::newRow("made before the rewrite names its files")
        << QList<S>{S::Presa, S::PrimaDeiFile, S::TraIFile, S::DopoIFile};
    QTest::newRow("made before the files are written") << QList<S>{S::PrimaDeiFile, S::TraIFile};
    QTest::newRow("made after the files are written") << QList<S>{S::DopoIFile};
}

void TestSalvataggio::changesDuringARewriteAreKept()
{
    QFETCH(QList<QueueStore::Sosta>, fermate);
    QTemporaryDir dir;
    RecordingPrompter prompter;
    QueueStore store(dir.path());
    store.attivaSalvataggioContinuo(&prompter);
    for (const char* t : {"a", "b", "c", "d"}) {
        CSMS m = message(1, t);
        store.AggiungiMessaggio(m);
    }
    store.SpostaInSpediti(store.listaInAttesa.begin(), prompter); // "a"
    Sosta sosta(store, fermate);
    store.Modificato(); // a rewrite of both files, on the writer's thread
    const auto dopoUnaMorte = [&] {
        const OnDisk disk(dir.path());
        QCOMPARE(texts(disk.pending), (QByteArrayList{"d", "e"}));
        QCOMPARE(enabled(disk.pending), QByteArrayList{"e"});
        QCOMPARE(texts(disk.sent), (QByteArrayList{"a", "b"}));
        QVERIFY2(disk.boxes.isEmpty(), qPrintable(disk.boxes.join(u'|')));
    };
    for (qsizetype i = 0; i < fermate.size(); ++i) {
        QVERIFY(sosta.arrivata.tryAcquire(1, 10'000));
        if (i == 0) {
            {
                // The files are about to be written, or being written: the queue is not held.
                std::unique_lock lock(store.mutexCoda(), std::try_to_lock);
                QVERIFY(lock.owns_lock());
            }
            CSMS e = message(2, "e");
            store.AggiungiMessaggio(e);
            store.SpostaInSpediti(store.listaInAttesa.begin(), prompter);             // "b"
            QVERIFY(store.Rimuovi(store.listaInAttesa, store.listaInAttesa.begin())); // "c"
            store.listaInAttesa.front().stato = CSMS::Disabilitato;                   // "d"
            store.ModificatiStati({store.listaInAttesa.begin()});
        }
        // A kill now: whichever files are on disk, the journal holds every change.
        dopoUnaMorte();
        sosta.via.release();
    }
    QVERIFY(sosta.finita.tryAcquire(1, 10'000));
    // The files hold the lists as they were when the rewrite took them; the new journal that
    // starts from them, what came after.
    const Files files(dir.path());
    QCOMPARE(texts(files.pending), (QByteArrayList{"b", "c", "d"}));
    QCOMPARE(texts(files.sent), QByteArrayList{"a"});
    const QueueJournal::Lettura journal = QueueJournal::leggi(store.diarioPath());
    QVERIFY(journal.valido && !journal.danneggiato());
    QCOMPARE(journal.inizio.pending, QueueJournal::impronta(testenv::readFile(store.pendingPath())));
    QCOMPARE(journal.voci.size(), size_t(4));
    dopoUnaMorte();
    // And the journal goes on from there.
    store.SpostaInSpediti(std::prev(store.listaInAttesa.end()), prompter); // "e"
    QCOMPARE(texts(OnDisk(dir.path()).sent), (QByteArrayList{"a", "b", "e"}));
    QVERIFY2(prompter.texts().isEmpty(), qPrintable(prompter.texts().join(u'|')));
}

void TestSalvataggio::theExitDuringARewriteComesAfterIt()
{
    QTemporaryDir dir;
    RecordingPrompter prompter;
    auto store = std::make_unique<QueueStore>(dir.path());
    store->attivaSalvataggioContinuo(&prompter);
    for (const char* t : {"a", "b"}) {
        CSMS m = message(1, t);
        store->AggiungiMessaggio(m);
    }
    Sosta sosta(*store, {QueueStore::Sosta::DopoIFile});
    store->Modificato();
    QVERIFY(sosta.arrivata.tryAcquire(1, 10'000));
    CSMS c = message(2, "c");
    store->AggiungiMessaggio(c);
    // The exit writes everything; the rewrite it overtook must not start a journal over it.
    QVERIFY(store->SalvaCode(prompter));
    sosta.via.release();
    store.reset(); // the writer's thread ends, its rewrite done
    QVERIFY(!QFile::exists(QDir(dir.path()).filePath(QueueJournal::kNomeFile)));
    QCOMPARE(sosta.finita.available(), 0);
    QCOMPARE(texts(Files(dir.path()).pending), (QByteArrayList{"a", "b", "c"}));
}

BREVO_TEST_MAIN(TestSalvataggio)
#include "tst_salvataggio.moc"
