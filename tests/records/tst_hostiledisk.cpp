/*
 * Drives the checked file layer, the queue store, the phonebook and the registry against awkward
 * paths and full or read-only disks. Most tests put an obstacle under a fixed file name, call the
 * real load or save, then compare the returned status, the recorded prompts and the bytes left on
 * disk. Qt Test runs init() before every test row, so each starts with an empty temporary folder
 * and no recorded prompts. The full and read-only cases use a SmallDisk instead, and skip when one
 * is not available. Expected bytes are written and read back through the testenv helpers, not
 * through the code under test.
 */
#include "common/RecordingPrompter.h"
#include "common/SmallDisk.h"
#include "common/TestEnvironment.h"
#include "records/CRubrica.h"
#include "records/CheckedFile.h"
#include "records/QueueStore.h"
#include "records/QueueWriter.h"
#include "records/Registry.h"

#include <QDir>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

// The data files on a disk that works against the program: full, read-only, or holding links,
// FIFOs, devices and folders where files should be. Nothing may block, nothing readable may be
// taken for empty, and no failed write may leave a file shorter than it was.
class TestHostileDisk : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    // Qt Test pairs a test with its table by name: opening_data() runs once and builds the rows,
    // then opening() runs for each of them. Rename the two together, or the QFETCH calls find no
    // data.
    void opening_data();
    void opening();
    void writing_data();
    void writing();
    void fullDiskKeepsTheOldFile_data();
    void fullDiskKeepsTheOldFile();
    void leftoversOfAKilledWriter();
    void damagedCopyIsKeptOnce();
    void queueFilesThatCannotBeRewritten_data();
    void queueFilesThatCannotBeRewritten();
    void recordsBeyondTheCountAreDamage();
    void unreadablePhonebookIsNeverSavedOver();
    void registryOnAFullDisk();
    void readOnlyRegistryStillLoads();

private:
    // Resolves against the current row's folder, so it can be called only after init() has created
    // m_dir.
    QString path(const QString& name) const { return QDir(m_dir->path()).filePath(name); }
    // Puts at path what a row names; target is where a link points, when it is one.
    void make(const QString& what, const QString& path);

    // Held by pointer because every row replaces the folder; assigning the new one destroys the
    // old QTemporaryDir, which removes its files.
    std::unique_ptr<QTemporaryDir> m_dir;
    // Shared by all rows. Many checks look at the first recorded text, so anything left from an
    // earlier step would be taken for the answer to the current one.
    RecordingPrompter m_prompter;
};

namespace {

const QByteArray kOld = "old contents\n";

// Only the fields the tests need are set. The state is the pending one even where the result goes
// into sentSMS.dat; loading that file does not count it as damage.
CSMS message(const char* testo)
{
    CSMS m;
    m.testo = testo;
    m.provider = "Blu";
    m.stato = CSMS::InAttesa;
    return m;
}

// Builds the bytes of a valid queue file in memory. The number in each text makes the records
// differ, and n sets the size: 100 records take about four pages, 400 well over eight.
QByteArray queueFile(int n)
{
    CListaSMS l;
    for (int i = 0; i < n; ++i)
        l.push_back(message(QByteArray("messaggio numero ").append(QByteArray::number(i)).constData()));
    return queueWriter::serializza(l);
}

// Root passes the permission checks, so a file without read permission would still open. The rows
// built on that are left out for root, judged by the effective user, which is the one file access
// is checked against.
bool isRoot()
{
    return ::geteuid() == 0;
}

} // namespace

void TestHostileDisk::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_prompter.clear();
}

// A name with no branch, such as "missing", creates nothing, which is what that row wants. QVERIFY
// and QCOMPARE return only from this helper: a failed setup is recorded as a failure, but the
// calling test goes on.
void TestHostileDisk::make(const QString& what, const QString& p)
{
    const QByteArray native = QFile::encodeName(p);
    if (what == u"regular") {
        testenv::writeFile(p, kOld);
    } else if (what == u"link") {
        // The real file lives in a subfolder, so a test can tell a temporary file made beside the
        // target from one made beside the link.
        QDir().mkpath(path(QStringLiteral("elsewhere")));
        testenv::writeFile(path(QStringLiteral("elsewhere/real")), kOld);
        QVERIFY(QFile::link(path(QStringLiteral("elsewhere/real")), p));
    } else if (what == u"broken link") {
        // A symbolic link can be made without its target, and nothing in these tests creates
        // "nothing-here". The name p therefore exists while opening it finds no file.
        QVERIFY(QFile::link(path(QStringLiteral("nothing-here")), p));
    } else if (what == u"fifo") {
        QCOMPARE(::mkfifo(native.constData(), 0644), 0);
    } else if (what == u"folder") {
        QVERIFY(QDir().mkpath(p));
    } else if (what == u"device link") {
        // Reading /dev/zero never reaches an end, so code that followed this link and read
        // everything would not come back.
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), p));
    } else if (what == u"unreadable") {
        testenv::writeFile(p, kOld);
        // Write permission alone: the file can be seen and is a regular one, but opening it for
        // reading is denied.
        QVERIFY(QFile::setPermissions(p, QFile::WriteOwner));
    }
}

void TestHostileDisk::opening_data()
{
    QTest::addColumn<QString>("what");
    QTest::addColumn<int>("esito");
    QTest::addColumn<QString>("why");
    QTest::newRow("missing") << "missing" << int(checkedFile::Esito::Mancante) << "";
    QTest::newRow("regular") << "regular" << int(checkedFile::Esito::Aperto) << "";
    QTest::newRow("link to a file") << "link" << int(checkedFile::Esito::Aperto) << "";
    QTest::newRow("broken link") << "broken link" << int(checkedFile::Esito::Errore) << "non esiste";
    QTest::newRow("fifo") << "fifo" << int(checkedFile::Esito::Errore) << "FIFO";
    QTest::newRow("folder") << "folder" << int(checkedFile::Esito::Errore) << "cartella";
    QTest::newRow("link to a device") << "device link" << int(checkedFile::Esito::Errore) << "dispositivo";
    if (!isRoot()) // root reads whatever the mode says
        QTest::newRow("unreadable") << "unreadable" << int(checkedFile::Esito::Errore) << "denied";
}

void TestHostileDisk::opening()
{
    QFETCH(QString, what);
    QFETCH(int, esito);
    QFETCH(QString, why);
    const QString p = path(QStringLiteral("codaSMS.dat"));
    make(what, p);
    QFile file;
    const checkedFile::Apertura a = checkedFile::apriLettura(p, file); // a FIFO must not block here
    QCOMPARE(int(a.esito), esito);
    QVERIFY2(a.errore.contains(why), qPrintable(a.errore));
    // The QFile must be open exactly when the result says so; a refused path may not leave an open
    // handle behind.
    QCOMPARE(file.isOpen(), a.esito == checkedFile::Esito::Aperto);
    if (file.isOpen())
        QCOMPARE(file.readAll(), kOld);
    // Only a name that is not there at all counts as missing. A broken link or an unreadable file
    // must not, or a caller would start with an empty list and later save over what is there.
    QCOMPARE(checkedFile::mancante(p), what == u"missing");
}

void TestHostileDisk::writing_data()
{
    QTest::addColumn<QString>("what");
    QTest::addColumn<bool>("written");
    QTest::addColumn<QString>("why");
    QTest::newRow("missing") << "missing" << true << "";
    QTest::newRow("regular") << "regular" << true << "";
    QTest::newRow("link to a file") << "link" << true << "";
    QTest::newRow("broken link") << "broken link" << false << "non esiste";
    QTest::newRow("fifo") << "fifo" << false << "FIFO";
    QTest::newRow("folder") << "folder" << false << "cartella";
    QTest::newRow("link to a device") << "device link" << false << "dispositivo";
}

void TestHostileDisk::writing()
{
    QFETCH(QString, what);
    QFETCH(bool, written);
    QFETCH(QString, why);
    const QString p = path(QStringLiteral("Rubrica.dat"));
    make(what, p);
    // Owner-only access differs from what a new file gets under a usual umask, so a replacement
    // that forgot to copy the permissions would show in the mode comparison below.
    if (what == u"regular")
        QVERIFY(QFile::setPermissions(p, QFile::ReadOwner | QFile::WriteOwner));
    struct stat before
    {
    };
    // lstat looks at the name itself and does not follow links. With stat, a link replaced by a
    // plain file would go unnoticed, and a broken link would seem not to exist.
    const bool existed = ::lstat(QFile::encodeName(p).constData(), &before) == 0;

    checkedFile::ErroreScrittura e;
    QCOMPARE(checkedFile::scrivi(p, "new", checkedFile::Sincronizza::Si, &e), written);
    QVERIFY2(e.perche.contains(why), qPrintable(e.perche));
    struct stat after
    {
    };
    QCOMPARE(::lstat(QFile::encodeName(p).constData(), &after) == 0, existed || written);
    if (existed) // a link stays a link, a FIFO a FIFO, a file keeps its permissions
        QCOMPARE(after.st_mode, before.st_mode);
    if (written)
        QCOMPARE(testenv::readFile(p), QByteArray("new"));
    if (what == u"link") // written at its target, beside which the temporary file was made
        QCOMPARE(testenv::readFile(path(QStringLiteral("elsewhere/real"))), QByteArray("new"));
    // A refusal is decided from the kind of path, before any writing, and has its own phase, apart
    // from the creation and writing failures.
    if (!written)
        QCOMPARE(e.fase, checkedFile::ErroreScrittura::Rifiutato);
    // The System filter is needed to list FIFOs and broken links too. In rows without the
    // "elsewhere" folder the second listing is simply empty.
    for (const QString& dir : {m_dir->path(), path(QStringLiteral("elsewhere"))})
        QVERIFY(QDir(dir).entryList({QStringLiteral("*.tmp.*")}, QDir::AllEntries | QDir::System).isEmpty());

    // No folder at all: the plain sentence for a file that cannot be created.
    QVERIFY(
        !checkedFile::scrivi(path(QStringLiteral("no/such/dir/x")), "x", checkedFile::Sincronizza::No, &e));
    QCOMPARE(e.fase, checkedFile::ErroreScrittura::Creazione);
    QCOMPARE(e.testo(QStringLiteral("Impossibile salvare il file rubrica"), QStringLiteral("x")),
             QStringLiteral("Impossibile salvare il file rubrica"));
}

void TestHostileDisk::fullDiskKeepsTheOldFile_data()
{
    QTest::addColumn<int>("freePages");
    QTest::newRow("no page free") << 0;
    QTest::newRow("one page free") << 1; // the first block goes out, the rest does not
    QTest::newRow("three pages free") << 3;
}

// The new contents must fail to fit at different points of the write, and in each case the old
// file has to stay byte for byte. The same is then asked of the whole store, which must also tell
// the user.
void TestHostileDisk::fullDiskKeepsTheOldFile()
{
    QFETCH(int, freePages);
    SmallDisk disk(256);
    if (!disk.available())
        QSKIP(qPrintable(disk.reason()));
    const QString p = disk.path() + QStringLiteral("/codaSMS.dat");
    const QByteArray old = queueFile(100); // ~ 4 pages
    testenv::writeFile(p, old);
    QVERIFY(disk.fill(freePages));

    checkedFile::ErroreScrittura e;
    const QByteArray bigger = queueFile(400);
    // Guards the test itself: the new file is over 16384 bytes larger than the old one, while the
    // roomiest row leaves three pages, 12288 bytes at 4096 each. Without this margin the write
    // could succeed.
    QVERIFY(bigger.size() > old.size() + 4 * 4096);
    QVERIFY(!checkedFile::scrivi(p, bigger, checkedFile::Sincronizza::Si, &e));
    // Even with no page free the temporary file can be created, since an empty file needs no data
    // page; the failure has to come from writing into it.
    QCOMPARE(e.fase, checkedFile::ErroreScrittura::Scrittura);
    QVERIFY2(e.testo(QString(), QStringLiteral("codaSMS.dat")).contains(QStringLiteral("codaSMS.dat")),
             qPrintable(e.perche));
    QCOMPARE(testenv::readFile(p), old);
    QCOMPARE(QDir(disk.path()).entryList(QDir::Files).size(), 1); // no temporary file left

    // The store says so and keeps both files as they were.
    QueueStore store(disk.path());
    // The 100 messages on disk load without damage, and the 300 added next bring the list to 400,
    // again too many for the space left.
    QVERIFY(!store.CaricaCode(m_prompter).damaged());
    for (int i = 0; i < 300; ++i) {
        CSMS extra = message("in più");
        store.AggiungiMessaggio(extra);
    }
    QVERIFY(!store.SalvaCode(m_prompter));
    QVERIFY2(m_prompter.texts().first().startsWith(
                 QStringLiteral("Errore durante la scrittura del file codaSMS.dat")),
             qPrintable(m_prompter.texts().join(u'|')));
    QCOMPARE(testenv::readFile(p), old);
}

// A temporary name is the data file's name plus a random six-character ending, with or without
// ".tmp". The kept names are near misses: "backup" also has six letters, "damaged" has seven,
// "abc" three, and the last belongs to another file. A folder with a matching name stays as well.
void TestHostileDisk::leftoversOfAKilledWriter()
{
    const QString p = path(QStringLiteral("codaSMS.dat"));
    testenv::writeFile(p, queueFile(1));
    const QStringList removed{QStringLiteral("codaSMS.dat.tmp.Ab3dE9"), QStringLiteral("codaSMS.dat.Xy12Zq")};
    const QStringList kept{QStringLiteral("codaSMS.dat.backup"), QStringLiteral("codaSMS.dat.damaged"),
                           QStringLiteral("codaSMS.dat.tmp.abc"), QStringLiteral("Rubrica.dat.Xy12Zq")};
    for (const QString& name : removed + kept)
        testenv::writeFile(path(name), "x");
    QDir().mkpath(path(QStringLiteral("codaSMS.dat.Dir9zZ")));

    QueueStore check(m_dir->path());
    // False means this load does not own the folder. A leftover could then be the file another
    // running program is just writing, so nothing may be removed.
    check.CaricaCode(m_prompter, false); // a reader that does not hold the folder leaves them
    for (const QString& name : removed)
        QVERIFY(QFile::exists(path(name)));

    QueueStore store(m_dir->path());
    store.CaricaCode(m_prompter);
    for (const QString& name : removed)
        QVERIFY2(!QFile::exists(path(name)), qPrintable(name));
    for (const QString& name : kept)
        QVERIFY2(QFile::exists(path(name)), qPrintable(name));
    QVERIFY(QFileInfo(path(QStringLiteral("codaSMS.dat.Dir9zZ"))).isDir());
    // The cleaning must leave the queue file itself alone: its one message is still loaded.
    QCOMPARE(store.listaInAttesa.size(), size_t(1));
}

void TestHostileDisk::damagedCopyIsKeptOnce()
{
    const QString p = path(QStringLiteral("sentSMS.dat"));
    const QByteArray cut = queueFile(3).chopped(5);
    testenv::writeFile(p, cut);
    // Nothing is saved between the runs, so each load meets the same damaged bytes. It has to
    // report the copy already there instead of adding a numbered one at every start.
    for (int run = 0; run < 3; ++run) {
        QueueStore store(m_dir->path());
        const auto r = store.CaricaCode(m_prompter);
        QVERIFY(r.sentDamaged);
        QCOMPARE(r.copiaSent, p + QStringLiteral(".damaged"));
    }
    QCOMPARE(QDir(m_dir->path()).entryList({QStringLiteral("sentSMS.dat.damaged*")}).size(), 1);
    QCOMPARE(testenv::readFile(p + QStringLiteral(".damaged")), cut);

    // On a full disk the copy is a second name for the same bytes.
    SmallDisk disk(128);
    if (!disk.available())
        QSKIP(qPrintable(disk.reason()));
    const QString q = disk.path() + QStringLiteral("/codaSMS.dat");
    testenv::writeFile(q, queueFile(60).chopped(3));
    // With the disk full there is no room for a second set of data, yet the copy must still be
    // made and read back the same.
    QVERIFY(disk.fill());
    const QString copy = checkedFile::conservaCopiaDanneggiata(q);
    QCOMPARE(copy, q + QStringLiteral(".damaged"));
    QCOMPARE(testenv::readFile(copy), testenv::readFile(q));
}

void TestHostileDisk::queueFilesThatCannotBeRewritten_data()
{
    QTest::addColumn<QString>("what");
    QTest::addColumn<QString>("told");
    QTest::newRow("fifo") << "fifo"
                          << "FIFO";
    QTest::newRow("folder") << "folder"
                            << "cartella";
    QTest::newRow("broken link") << "broken link"
                                 << "non esiste";
    if (!isRoot())
        QTest::newRow("unreadable") << "unreadable"
                                    << "denied";
}

void TestHostileDisk::queueFilesThatCannotBeRewritten()
{
    QFETCH(QString, what);
    QFETCH(QString, told);
    const QString p = path(QStringLiteral("codaSMS.dat"));
    make(what, p);
    testenv::writeFile(path(QStringLiteral("sentSMS.dat")), queueFile(2));

    QueueStore store(m_dir->path());
    const auto r = store.CaricaCode(m_prompter);
    // A file that cannot be read is both damaged and blocked: its contents are unknown, so it may
    // not be replaced. The sent list is judged apart and still loads its two messages.
    QVERIFY(r.pendingDamaged && r.pendingBloccato && !r.sentDamaged);
    QVERIFY2(m_prompter.texts().first().contains(told), qPrintable(m_prompter.texts().first()));
    QVERIFY(m_prompter.texts().first().contains(QStringLiteral("non verrà riscritto")));
    QCOMPARE(store.listaSpediti.size(), size_t(2));

    // Drops the prompts of the load, so that the first text checked below comes from the save.
    m_prompter.clear();
    CSMS extra = message("nuovo");
    store.AggiungiMessaggio(extra);
    QVERIFY(!store.SalvaCode(m_prompter));
    QVERIFY2(m_prompter.texts().first().contains(QStringLiteral("non viene riscritto")),
             qPrintable(m_prompter.texts().join(u'|')));
    QFileInfo info(p);
    // The obstacle must still be what it was. isFile() follows links, hence the separate link
    // test; the unreadable file is a regular one, so its row passes here and is checked by its
    // contents below.
    QCOMPARE(info.isSymLink() || info.isDir() || !info.isFile() || what == u"unreadable", true);
    if (what == u"unreadable") {
        // Read permission is given back only so that the test can look inside.
        QVERIFY(QFile::setPermissions(p, QFile::ReadOwner | QFile::WriteOwner));
        QCOMPARE(testenv::readFile(p), kOld);
    }
}

void TestHostileDisk::recordsBeyondTheCountAreDamage()
{
    // Three records under a count of two: the third would be gone after the next write.
    QByteArray bytes = queueFile(3);
    // The file starts with its record count, lowest byte first, so this turns 3 into 2 and leaves
    // all three records in place.
    bytes[0] = 2;
    testenv::writeFile(path(QStringLiteral("codaSMS.dat")), bytes);
    QueueStore store(m_dir->path());
    const auto r = store.CaricaCode(m_prompter);
    // Damaged but not blocked, unlike a file that cannot be opened: the bytes were read and a
    // complete copy kept, third record included, so a later save may replace the original.
    QVERIFY(r.pendingDamaged && !r.pendingBloccato);
    QCOMPARE(store.listaInAttesa.size(), size_t(2));
    QVERIFY2(m_prompter.texts().first().contains(QStringLiteral("oltre l'ultimo record")),
             qPrintable(m_prompter.texts().first()));
    QCOMPARE(testenv::readFile(r.copiaPending), bytes);

    testenv::writeFile(path(QStringLiteral("Rubrica.dat")), QByteArray::fromHex("0000 02000000 0141"));
    CRubrica book;
    QVERIFY(
        !book.CaricaRubrica(path(QStringLiteral("Rubrica.dat")), QStringLiteral("dat"), m_prompter, true));
    QVERIFY(m_prompter.texts().last().contains(QStringLiteral("oltre l'ultimo record")));
    QVERIFY(QFile::exists(path(QStringLiteral("Rubrica.dat.damaged"))));
}

void TestHostileDisk::unreadablePhonebookIsNeverSavedOver()
{
    const QString p = path(QStringLiteral("Rubrica.dat"));
    make(QStringLiteral("fifo"), p);
    CRubrica book;
    QVERIFY(!book.CaricaRubrica(p, QStringLiteral("dat"), m_prompter, true));
    QVERIFY(
        m_prompter.texts().last().startsWith(QStringLiteral("Impossibile caricare il file di rubrica\n")));
    // The failed load is remembered for this path. Without that, saving the empty book would
    // replace whatever is there.
    QVERIFY(!book.SalvaRubrica(p, QStringLiteral("dat"), m_prompter));
    QVERIFY(m_prompter.texts().last().contains(QStringLiteral("non viene riscritto")));
    // The refusal holds for the path, not for the book: saving under another name and format still
    // works.
    QVERIFY(book.SalvaRubrica(path(QStringLiteral("altrove.sm2")), QStringLiteral("sm2"), m_prompter));
}

void TestHostileDisk::registryOnAFullDisk()
{
    SmallDisk disk(128);
    if (!disk.available())
        QSKIP(qPrintable(disk.reason()));
    const QString ini = disk.path() + QStringLiteral("/registry.ini");
    const QByteArray key = "Software\\Brevomatrix\\Passwords\\";
    {
        Registry r(ini);
        for (int i = 0; i < 150; ++i)
            QVERIFY(r.setString(key + "Provider" + QByteArray::number(i), "Password",
                                QByteArray(80, char('a' + i % 26))));
    }
    const QByteArray before = testenv::readFile(ini);
    // The 150 values alone are 12000 bytes; key names bring the file over three pages, so
    // rewriting it cannot fit in the single page left free.
    QVERIFY(before.size() > 3 * 4096);
    QVERIFY(disk.fill(1));

    Registry r(ini);
    const auto w = r.setString(key + "Nuovo", "Password", "x");
    QVERIFY(!w);
    QCOMPARE(int(w.error().kind), int(Registry::Error::Io));
    QCOMPARE(testenv::readFile(ini), before);
    QVERIFY(!r.keyExists(key + "Nuovo")); // forgotten, not half-kept
    // An old value is still readable after the failed write: 59 % 26 is 7, so this one is eighty
    // times 'h'.
    QCOMPARE(r.readString(key + "Provider59", "Password"),
             std::optional(QByteArray(80, char('a' + 59 % 26))));
    QVERIFY(!QFile::exists(ini + QStringLiteral(".prima")));

    disk.drain();
    // The same object must recover once there is room. The value is then read through a new
    // Registry, which can know it only from the file.
    QVERIFY(r.setString(key + "Nuovo", "Password", "x"));
    QCOMPARE(Registry(ini).readString(key + "Nuovo", "Password"), std::optional(QByteArray("x")));
}

void TestHostileDisk::readOnlyRegistryStillLoads()
{
    SmallDisk disk(128);
    if (!disk.available())
        QSKIP(qPrintable(disk.reason()));
    const QString ini = disk.path() + QStringLiteral("/registry.ini");
    QVERIFY(Registry(ini).setDword("Software\\Brevomatrix\\Preferenze\\", "timeout", 77));
    // Only after the first value is on disk, since the file has to exist before the disk stops
    // taking writes.
    QVERIFY(disk.setReadOnly(true));
    Registry r(ini);
    QVERIFY(r.createKey("Software\\Brevomatrix\\Preferenze\\")); // opening an existing key writes nothing
    QCOMPARE(r.readDword("Software\\Brevomatrix\\Preferenze\\", "timeout"), std::optional(77u));
    QVERIFY(!r.setDword("Software\\Brevomatrix\\Preferenze\\", "timeout", 78));
    // Makes the disk writable again before SmallDisk is destroyed at the end of the test.
    QVERIFY(disk.setReadOnly(false));
}

BREVO_TEST_MAIN(TestHostileDisk)
#include "tst_hostiledisk.moc"
