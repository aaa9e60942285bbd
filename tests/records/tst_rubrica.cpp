/*
 * Checks the phone book CRubrica: the exact bytes it saves in versions 1 and 2, how it loads,
 * imports and exports, which changes it signals, and what it tells the user when a file fails.
 * Most tests build a book with AggiungiContatto, save it into a fresh temporary folder, then load
 * it into another book or compare the raw bytes. A RecordingPrompter takes the place of message
 * boxes and file dialogs, and a ScriptedEditor that of the contact dialog, so no test waits for a
 * user. The version used for writing contacts is state shared by the whole process, so whoever
 * changes it has to put it back.
 */
#include "common/RecordingPrompter.h"
#include "common/TestEnvironment.h"
#include "records/CRubrica.h"
#include "records/CSMS.h"
#include "records/ContactEditor.h"

#include <QBuffer>
#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>

namespace {

// Arguments follow the order in which a version 2 record stores the fields: name, description,
// country prefix, operator prefix, number.
Cellulare contact(const char* nome, const char* desc, const char* ip, const char* op, const char* num)
{
    Cellulare c;
    c.nome = nome;
    c.descrizione = desc;
    c.prefissoInt = ip;
    c.prefissoOp = op;
    c.numero = num;
    return c;
}

const Cellulare kAnna = contact("Anna", "", "39", "347", "1234567");

QList<Cellulare> contents(const CRubrica& r)
{
    return QList<Cellulare>(r.begin(), r.end());
}

// Plays the user of the contact dialog. It logs the caption and the contact it was shown before
// looking at the answer, so cancelled calls are logged too.
class ScriptedEditor : public ContactEditor
{
public:
    std::optional<Cellulare> answer; // nullopt: the user cancels
    QStringList captions;
    QList<Cellulare> shown;
    bool edit(Cellulare& c, const QString& caption) override
    {
        captions << caption;
        shown << c;
        if (!answer)
            return false;
        // The whole contact is replaced, not merged field by field, so a scripted answer has to be
        // complete.
        c = *answer;
        return true;
    }
};

} // namespace

class TestRubrica : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void savedBytes_data();
    void savedBytes();
    void formatTags_data();
    void formatTags();
    void versionOneDropsDescriptionsOnly();
    void queueRecordsKeepVersionTwoContacts();
    void mixedVersionsLoad();
    void textExport();
    void importAppendsLoadReplaces();
    void addGoesToHeadAndFirstInFile();
    void uguale_data();
    void uguale();
    void editorOverloads();
    void everyChangeNotifiesSynchronously();
    void unreadableFileKeepsContacts();
    void damagedFileKeepsPrefix_data();
    void damagedFileKeepsPrefix();
    void fileDialogs();
    void failedExportLineIsReportedAndSkipped();

private:
    QString path(const QString& name) const { return QDir(m_dir->path()).filePath(name); }
    // Held by pointer so that init can swap in a new folder; the old one is deleted with its
    // files.
    std::unique_ptr<QTemporaryDir> m_dir;
    RecordingPrompter m_prompter;
};

// Qt Test runs this before each test function and each data row, so file names can be reused and
// the message boxes counted from zero.
void TestRubrica::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_prompter.clear();
}

void TestRubrica::savedBytes_data()
{
    QTest::addColumn<QList<Cellulare>>("contacts");
    QTest::addColumn<QString>("tag");
    QTest::addColumn<QByteArray>("bytes");
    // An empty book is just its two-byte count. The version belongs to the contact records, so
    // both formats give the same file.
    QTest::newRow("empty v2") << QList<Cellulare>{} << "sm2" << QByteArray::fromHex("0000");
    QTest::newRow("empty v1") << QList<Cellulare>{} << "sms" << QByteArray::fromHex("0000");
    // Low byte first: count 0100 = 1, then version 02000000 = 2. Each string has a length byte in
    // front: 04 Anna, 00 for the empty description, 02 39, 03 347, 07 1234567. Version 1 differs
    // in the version number and in having no description at all, not even the 00. fromHex skips
    // the spaces.
    QTest::newRow("Anna v2") << QList<Cellulare>{kAnna} << "sm2"
                             << QByteArray::fromHex(
                                    "0100 02000000 04416E6E61 00 023339 03333437 0731323334353637");
    QTest::newRow("Anna v1") << QList<Cellulare>{kAnna} << "sms"
                             << QByteArray::fromHex(
                                    "0100 01000000 04416E6E61 023339 03333437 0731323334353637");
}

void TestRubrica::savedBytes()
{
    QFETCH(QList<Cellulare>, contacts);
    QFETCH(QString, tag);
    QFETCH(QByteArray, bytes);
    CRubrica r;
    // AggiungiContatto inserts at the head, so adding from last to first leaves the book in the
    // order of the list.
    for (auto it = contacts.rbegin(); it != contacts.rend(); ++it)
        r.AggiungiContatto(*it);
    QVERIFY(r.SalvaRubrica(path(QStringLiteral("out")), tag, m_prompter));
    QCOMPARE(testenv::readFile(path(QStringLiteral("out"))).toHex(' '), bytes.toHex(' '));
    // Saving as sms writes version 1. Afterwards the shared write version must be back at 2, or
    // later writes of contacts would lose their descriptions.
    QCOMPARE(Cellulare::VersioneScrittura(), 2u);
    QVERIFY(m_prompter.boxes().isEmpty());
}

void TestRubrica::formatTags_data()
{
    QTest::addColumn<QString>("tag");
    QTest::addColumn<quint8>("version");
    for (const char* t : {"sm2", "SM2", "Sm2"})
        QTest::newRow(t) << QString::fromLatin1(t) << quint8(2);
    // Whatever is not sm2, in upper or lower case, falls back to version 1, the missing tag
    // included. A data row needs a visible name, hence the word empty.
    for (const char* t : {"sms", "dat", "txt", ""})
        QTest::newRow(*t ? t : "empty") << QString::fromLatin1(t) << quint8(1);
}

void TestRubrica::formatTags()
{
    QFETCH(QString, tag);
    QFETCH(quint8, version);
    CRubrica r;
    r.AggiungiContatto(kAnna);
    QVERIFY(r.SalvaRubrica(path(QStringLiteral("f")), tag, m_prompter));
    // Byte 2 is the low byte of the first record's version, right after the two-byte count. It
    // exists only because the book holds a contact.
    QCOMPARE(quint8(testenv::readFile(path(QStringLiteral("f"))).at(2)), version);
}

void TestRubrica::versionOneDropsDescriptionsOnly()
{
    CRubrica r;
    r.AggiungiContatto(contact("Mario", "amico", "39", "347", "7654321"));
    r.AggiungiContatto(contact("Anna", "collega", "41", "79", "1234567"));
    QVERIFY(r.SalvaRubrica(path(QStringLiteral("v1.sms")), QStringLiteral("sms"), m_prompter));
    CRubrica back;
    QVERIFY(back.CaricaRubrica(path(QStringLiteral("v1.sms")), QStringLiteral("sms"), m_prompter));
    // The expected list starts from the book itself with only the descriptions emptied, so any
    // other field lost on the way, or a changed order, fails the comparison.
    QList<Cellulare> expected = contents(r);
    for (Cellulare& c : expected)
        c.descrizione.clear();
    QCOMPARE(contents(back), expected);
}

void TestRubrica::queueRecordsKeepVersionTwoContacts()
{
    // Even while a phone-book save writes version 1, a message record carries a version 2 contact.
    const quint32 previous = Cellulare::ImpostaVersioneScrittura(1);
    CSMS m;
    m.destinatario = contact("Mario", "amico", "39", "347", "1234567");
    QBuffer b;
    b.open(QIODevice::WriteOnly);
    {
        // The writer goes out of scope before the bytes are looked at, so its work on the buffer
        // is over by then.
        ArchiveWriter w(b);
        m.Serialize(w);
    }
    // Put back before the checks, because a failing QCOMPARE returns at once and would leave
    // version 1 set for the tests that follow.
    Cellulare::ImpostaVersioneScrittura(previous);
    // The contact starts at byte 4 of the message record: four bytes of version, then the name at
    // 8 with its length byte, then the description at 8 + 6 = 14.
    QCOMPARE(b.data().mid(4, 4).toHex(), QByteArray("02000000"));
    QCOMPARE(b.data().mid(8, 6), QByteArray("\x05Mario"));
    // The literal is split after the length byte because the a of amico is a hex digit and would
    // be read as part of the escape.
    QCOMPARE(b.data().mid(14, 6), QByteArray("\x05"
                                             "amico"));
}

void TestRubrica::mixedVersionsLoad()
{
    // The count is 2. The first record says version 1 and goes from the name straight to the
    // prefix; the second says version 2 and has the description d. The reader must go by the
    // version of each record, not by one for the file.
    const QByteArray file = QByteArray::fromHex("0200") +
                            QByteArray::fromHex("01000000 0141 023339 03333437 0131") +
                            QByteArray::fromHex("02000000 0142 0164 023431 023739 0132");
    testenv::writeFile(path(QStringLiteral("mixed.dat")), file);
    CRubrica r;
    QVERIFY(r.CaricaRubrica(path(QStringLiteral("mixed.dat")), QStringLiteral("dat"), m_prompter));
    QCOMPARE(contents(r),
             (QList<Cellulare>{contact("A", "", "39", "347", "1"), contact("B", "d", "41", "79", "2")}));
}

void TestRubrica::textExport()
{
    CRubrica r;
    // The description must not appear in the exported line, which holds name, both prefixes and
    // number, split by tabs and ended by a single line feed.
    r.AggiungiContatto(contact("Anna", "non esportata", "39", "347", "1234567"));
    r.AggiungiContatto(contact("Bo", "", "1", "2", "3"));
    QVERIFY(r.EsportaTesto(path(QStringLiteral("r.txt")), m_prompter));
    QCOMPARE(testenv::readFile(path(QStringLiteral("r.txt"))),
             QByteArray("Bo\t1\t2\t3\n") + QByteArray::fromHex("416E6E61093339093334370931323334353637 0A"));

    // The folder does not exist and the export does not create it: it fails and tells the user.
    QVERIFY(!r.EsportaTesto(path(QStringLiteral("no/such/dir/r.txt")), m_prompter));
    QCOMPARE(m_prompter.boxes().last().text, QStringLiteral("Impossibile creare il file di testo"));
    QCOMPARE(m_prompter.boxes().last().caption, QStringLiteral("Errore"));
}

void TestRubrica::importAppendsLoadReplaces()
{
    CRubrica src;
    src.AggiungiContatto(contact("B", "", "1", "2", "3"));
    src.AggiungiContatto(contact("A", "", "1", "2", "3"));
    QVERIFY(src.SalvaRubrica(path(QStringLiteral("ab.sm2")), QStringLiteral("sm2"), m_prompter));
    const QList<Cellulare> ab = contents(src);

    CRubrica r;
    QVERIFY(r.ImportaRubrica(path(QStringLiteral("ab.sm2")), QStringLiteral("sm2"), m_prompter));
    QVERIFY(r.ImportaRubrica(path(QStringLiteral("ab.sm2")), QStringLiteral("sm2"), m_prompter));
    // Importing the same file twice gives A, B, A, B: new contacts go after the present ones in
    // file order, and duplicates are kept.
    QCOMPARE(contents(r), ab + ab);
    // The first load drops the four imported contacts, the second the two just loaded, so the book
    // ends with one copy of the file.
    QVERIFY(r.CaricaRubrica(path(QStringLiteral("ab.sm2")), QStringLiteral("sm2"), m_prompter));
    QVERIFY(r.CaricaRubrica(path(QStringLiteral("ab.sm2")), QStringLiteral("sm2"), m_prompter));
    QCOMPARE(contents(r), ab);
}

void TestRubrica::addGoesToHeadAndFirstInFile()
{
    CRubrica r;
    r.AggiungiContatto(contact("Old", "", "1", "2", "3"));
    const auto pos = r.AggiungiContatto(contact("New", "", "1", "2", "4"));
    QCOMPARE(pos, r.begin());
    QVERIFY(r.SalvaRubrica(path(QStringLiteral("x")), QStringLiteral("sm2"), m_prompter));
    // The first record starts after the count (2 bytes) and its version (4 bytes), so the name is
    // at 6: its length 3, then New.
    QCOMPARE(testenv::readFile(path(QStringLiteral("x"))).mid(6, 4), QByteArray("\x03New"));
}

void TestRubrica::uguale_data()
{
    QTest::addColumn<Cellulare>("a");
    QTest::addColumn<Cellulare>("b");
    QTest::addColumn<bool>("equal");
    const Cellulare anna = contact("ANNA", "x", "39", "347", "123");
    // Two contacts count as the same when name, both prefixes and number agree. The case of the
    // name and the description do not matter; each later row changes one field that does.
    QTest::newRow("case and description") << anna << contact("anna", "y", "39", "347", "123") << true;
    QTest::newRow("number differs") << anna << contact("anna", "x", "39", "347", "124") << false;
    QTest::newRow("operator differs") << anna << contact("anna", "x", "39", "348", "123") << false;
    QTest::newRow("country differs") << anna << contact("anna", "x", "41", "347", "123") << false;
    QTest::newRow("name differs") << anna << contact("anne", "x", "39", "347", "123") << false;
}

void TestRubrica::uguale()
{
    QFETCH(Cellulare, a);
    QFETCH(Cellulare, b);
    QFETCH(bool, equal);
    QCOMPARE(a.Uguale(b), equal);
    // Checked both ways round, since the comparison has to be symmetric.
    QCOMPARE(b.Uguale(a), equal);
}

void TestRubrica::editorOverloads()
{
    CRubrica r;
    ScriptedEditor editor;
    // No answer is scripted yet, so this is a cancelled dialog: no position comes back and the
    // book stays empty.
    QVERIFY(!r.AggiungiContatto(editor).has_value());
    QVERIFY(r.isEmpty());
    editor.answer = kAnna;
    const auto pos = r.AggiungiContatto(editor);
    QVERIFY(pos.has_value());
    // The first star opens the optional, the second follows the position to the contact.
    QCOMPARE(**pos, kAnna);

    editor.answer = std::nullopt;
    QVERIFY(!r.ModificaContatto(*pos, editor));
    QCOMPARE(**pos, kAnna);
    editor.answer = contact("Anna", "nuova", "39", "347", "1");
    QVERIFY(r.ModificaContatto(*pos, editor));
    QCOMPARE(r.begin(), *pos); // the position still addresses the same contact
    QCOMPARE((*pos)->descrizione, QByteArray("nuova"));
    // Two additions and two changes, one of each cancelled. Adding passes no caption of its own;
    // changing passes its title.
    QCOMPARE(editor.captions, (QStringList{QString(), QString(), QStringLiteral("Modifica contatto"),
                                           QStringLiteral("Modifica contatto")}));
    QCOMPARE(editor.shown.last(), kAnna); // the editor opens pre-filled
}

void TestRubrica::everyChangeNotifiesSynchronously()
{
    CRubrica src;
    src.AggiungiContatto(kAnna);
    QVERIFY(src.SalvaRubrica(path(QStringLiteral("a.sm2")), QStringLiteral("sm2"), m_prompter));

    CRubrica r;
    int seen = 0;
    qsizetype countWhenNotified = -1;
    // The slot reads the count while the signal is being sent. A notice sent before the change
    // would show the old count and fail the step.
    connect(&r, &CRubrica::rubricaModificata, this, [&] {
        ++seen;
        countWhenNotified = r.count();
    });
    // Runs one change and wants exactly one notice by the time it returns. The event loop never
    // turns here, so a queued or delayed signal would not be counted.
    const auto step = [&](auto fn, qsizetype expectedCount) {
        const int before = seen;
        fn();
        QCOMPARE(seen, before + 1);
        QCOMPARE(countWhenNotified, expectedCount);
    };
    step([&] { r.CaricaRubrica(path(QStringLiteral("a.sm2")), QStringLiteral("sm2"), m_prompter); }, 1);
    step([&] { r.ImportaRubrica(path(QStringLiteral("a.sm2")), QStringLiteral("sm2"), m_prompter); }, 2);
    step([&] { r.AggiungiContatto(kAnna); }, 3);
    // A change in place leaves the count at 3 but still has to be announced, since views show the
    // contact's fields.
    step([&] { r.ModificaContatto(r.begin(), kAnna); }, 3);
    step([&] { r.RimuoviContatto(r.begin()); }, 2);
    step([&] { r.AggiungiContatto(kAnna); }, 3);
    // Two at once: one notice, after both are gone.
    step([&] { r.RimuoviContatti({r.begin(), std::next(r.begin(), 2)}); }, 1);
    step([&] { r.SvuotaRubrica(); }, 0);

    // Removing nothing, saving and exporting leave the contacts as they are, so none of them may
    // send a notice.
    const int before = seen;
    r.RimuoviContatti({});
    r.SalvaRubrica(path(QStringLiteral("b.sm2")), QStringLiteral("sm2"), m_prompter);
    r.EsportaTesto(path(QStringLiteral("b.txt")), m_prompter);
    QCOMPARE(seen, before);
}

void TestRubrica::unreadableFileKeepsContacts()
{
    CRubrica r;
    r.AggiungiContatto(kAnna);
    QSignalSpy spy(&r, &CRubrica::rubricaModificata);
    QVERIFY(!r.CaricaRubrica(path(QStringLiteral("missing.dat")), QStringLiteral("dat"), m_prompter));
    QVERIFY(!r.ImportaRubrica(path(QStringLiteral("missing.dat")), QStringLiteral("dat"), m_prompter));
    QCOMPARE(contents(r), QList<Cellulare>{kAnna});
    QCOMPARE(spy.count(), 0);
    // One box for the load and one for the import, with the same words.
    QCOMPARE(m_prompter.texts(), QStringList(2, QStringLiteral("Impossibile caricare il file di rubrica")));
    QCOMPARE(m_prompter.boxes().first().icon, Prompter::Icon::Stop);

    QVERIFY(!r.SalvaRubrica(path(QStringLiteral("no/dir/x.sm2")), QStringLiteral("sm2"), m_prompter));
    QCOMPARE(m_prompter.texts().last(), QStringLiteral("Impossibile salvare il file rubrica"));
}

void TestRubrica::damagedFileKeepsPrefix_data()
{
    QTest::addColumn<QByteArray>("tail");
    QTest::addColumn<QString>("why");
    // The name claims 4 bytes but only one, 42, follows before the file ends.
    QTest::newRow("cut in a string") << QByteArray::fromHex("02000000 0442")
                                     << QStringLiteral("finisce prima");
    // Version 3 is not one the reader knows. Without the layout it cannot tell where the record
    // ends, so reading stops there.
    QTest::newRow("unknown version") << QByteArray::fromHex("03000000 0142")
                                     << QStringLiteral("formato sconosciuto");
}

void TestRubrica::damagedFileKeepsPrefix()
{
    QFETCH(QByteArray, tail);
    QFETCH(QString, why);
    // The count promises three contacts, but only A is whole; the tail breaks off at the second.
    const QByteArray bytes =
        QByteArray::fromHex("0300") + QByteArray::fromHex("02000000 0141 00 023339 03333437 0131") + tail;
    testenv::writeFile(path(QStringLiteral("Rubrica.dat")), bytes);
    CRubrica r;
    QSignalSpy spy(&r, &CRubrica::rubricaModificata);
    QVERIFY(!r.CaricaRubrica(path(QStringLiteral("Rubrica.dat")), QStringLiteral("dat"), m_prompter, true));
    QCOMPARE(contents(r), QList<Cellulare>{contact("A", "", "39", "347", "1")});
    // The load returns false, yet the book did change to the readable contacts, so the notice is
    // still due.
    QCOMPARE(spy.count(), 1);
    QCOMPARE(m_prompter.boxes().size(), 1);
    QVERIFY2(m_prompter.texts().first().contains(why), qPrintable(m_prompter.texts().first()));
    QVERIFY(m_prompter.texts().first().contains(QStringLiteral("Rubrica.dat.damaged")));
    QCOMPARE(r.lastDamagedCopy(), path(QStringLiteral("Rubrica.dat.damaged")));
    QCOMPARE(testenv::readFile(r.lastDamagedCopy()), bytes);

    // the same damage loaded again keeps the one copy; other damaged bytes never overwrite it
    QVERIFY(!r.CaricaRubrica(path(QStringLiteral("Rubrica.dat")), QStringLiteral("dat"), m_prompter, true));
    // The copy already there has the same bytes, so its name is reported again and no .damaged.1
    // appears.
    QCOMPARE(r.lastDamagedCopy(), path(QStringLiteral("Rubrica.dat.damaged")));
    QVERIFY(!QFile::exists(path(QStringLiteral("Rubrica.dat.damaged.1"))));
    // One more byte makes this a different damaged file, which goes to the next free name and
    // leaves the first copy alone.
    testenv::writeFile(path(QStringLiteral("Rubrica.dat")), bytes + "x");
    QVERIFY(!r.CaricaRubrica(path(QStringLiteral("Rubrica.dat")), QStringLiteral("dat"), m_prompter, true));
    QCOMPARE(r.lastDamagedCopy(), path(QStringLiteral("Rubrica.dat.damaged.1")));
    QCOMPARE(testenv::readFile(path(QStringLiteral("Rubrica.dat.damaged"))), bytes);
}

void TestRubrica::fileDialogs()
{
    CRubrica src;
    src.AggiungiContatto(kAnna);
    QVERIFY(src.SalvaRubrica(path(QStringLiteral("a.sm2")), QStringLiteral("sm2"), m_prompter));

    CRubrica r;
    m_prompter.queueFile(std::nullopt); // cancelled
    QVERIFY(!r.CaricaRubrica(m_prompter));
    m_prompter.queueFile(path(QStringLiteral("a.sm2")));
    QVERIFY(r.ImportaRubrica(m_prompter));
    QCOMPARE(r.count(), 1);
    // The suffix of the chosen name decides the format, whatever its case: DAT means version 1.
    m_prompter.queueFile(path(QStringLiteral("out.DAT"))); // the chosen extension picks version 1
    QVERIFY(r.SalvaRubrica(m_prompter));
    QCOMPARE(quint8(testenv::readFile(path(QStringLiteral("out.DAT"))).at(2)), quint8(1));
    m_prompter.queueFile(path(QStringLiteral("out.txt")));
    QVERIFY(r.EsportaTesto(m_prompter));

    const auto req = m_prompter.fileRequests();
    // The cancelled dialog is logged as well: load, import, save and export make four requests, in
    // that order.
    QCOMPARE(req.size(), 4);
    QCOMPARE(req[0].kind, Prompter::FileRequest::Kind::Open);
    QVERIFY(req[0].mustExist);
    QCOMPARE(req[0].defaultSuffix, QStringLiteral("sm2"));
    QCOMPARE(
        req[0].filter,
        QStringLiteral("File di rubrica ver 2 (*.sm2)|*.sm2|File di rubrica (*.sms; *.dat)|*.SMS; *.dat||"));
    QCOMPARE(req[2].kind, Prompter::FileRequest::Kind::Save);
    QVERIFY(!req[2].confirmOverwrite);
    QCOMPARE(req[2].filter,
             QStringLiteral(
                 "File di rubrica ver 2 (*.sm2)|*.sm2|File di rubrica ver 1 (*.sms; *.dat)|*.sms; *.dat||"));
    QCOMPARE(req[3].defaultSuffix, QStringLiteral("txt"));
    QCOMPARE(req[3].filter, QStringLiteral("File di testo (*.txt)|*.txt||"));
}

void TestRubrica::failedExportLineIsReportedAndSkipped()
{
    // A device that refuses its second write, as a disk filling up would.
    class FillingDisk : public QBuffer
    {
    protected:
        // Counts the writes and fails the second with an error text; the others go through to the
        // buffer. The test relies on each exported line being a single write: A is the first, B
        // the second, C the third.
        qint64 writeData(const char* d, qint64 n) override
        {
            if (++m_writes == 2) {
                setErrorString(QStringLiteral("disco pieno"));
                return -1;
            }
            return QBuffer::writeData(d, n);
        }
        int m_writes = 0;
    } disk;
    disk.open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    const Cellulare a = contact("A", "", "1", "2", "3"), b = contact("B", "", "1", "2", "3"),
                    c = contact("C", "", "1", "2", "3");
    QCOMPARE(a.ScriviRigaTesto(disk, m_prompter), 0);
    // The return value counts failures: 0 for a line written, 1 for one that was not.
    QCOMPARE(b.ScriviRigaTesto(disk, m_prompter), 1);
    QCOMPARE(c.ScriviRigaTesto(disk, m_prompter), 0);
    // B is missing as a whole and C follows A directly: one failure neither leaves half a line nor
    // stops the next one.
    QCOMPARE(disk.data(), QByteArray("A\t1\t2\t3\nC\t1\t2\t3\n"));
    QCOMPARE(
        m_prompter.texts(),
        QStringList{QStringLiteral("Non sono risucito a scrivere a causa del seguente errore: disco pieno")});
    QCOMPARE(m_prompter.boxes().first().caption, kAppTitle);
}

BREVO_TEST_MAIN(TestRubrica)
#include "tst_rubrica.moc"
