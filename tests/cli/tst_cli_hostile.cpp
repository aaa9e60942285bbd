/*
 * Runs the real command-line tool as a child process on folders prepared to make it fail, and
 * checks its exit code, its message and the files left behind. A test builds its files with
 * queueOf(), bookOf() and settings(), takes a snapshot(), runs cli() and takes a second snapshot
 * to compare. row() adds the outcome to m_table before the checks, so a failing case still has its
 * line, and the table is printed after the last test. Cases that need a small disk or another user
 * are skipped where the machine cannot provide them.
 */
#include "common/SmallDisk.h"
#include "common/TestEnvironment.h"
#include "records/CListaSMS.h"
#include "records/QueueWriter.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

// The command-line tool on data folders that work against it: a full disk, files it may not read,
// links, FIFOs and devices where its files should be, a lock file that is not what it should be.
// Every case must end by itself with a non-zero exit and a message, and leave the old files
// byte-identical (or, where a command may go on, a complete new one). Each case prints one line of
// the table of what was tried.
class TestCliHostile : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls a slot once for each row that its _data partner adds; initTestCase runs before
    // them and cleanupTestCase after the last one, which is why the table is printed there.
    void initTestCase();
    void cleanupTestCase();
    void fullDisk_data();
    void fullDisk();
    void unreadableQueue_data();
    void unreadableQueue();
    void notARegularFile_data();
    void notARegularFile();
    void linkedFilesAreWrittenAtTheirTarget();
    void damagedQueueIsNotChanged();
    void lockFile_data();
    void lockFile();

private:
    struct Run
    {
        // Stays -1 when the tool did not start, crashed or had to be killed. The tests expect 0 or
        // 1, so none of these can pass for an orderly exit.
        int code = -1;
        QString err;
        qint64 ms = 0;
    };
    // The tool on dir with the environment of this test plus env; as asUser when given.
    Run cli(const QString& dir, const QStringList& args, const QStringList& env = {},
            const QByteArray& input = {}, const QString& asUser = {});
    // Adds a line to the table only; it checks nothing, so the caller still has to verify the same
    // values.
    void row(const char* group, const Run& r, bool filesKept);

    QStringList m_table;
};

namespace {

// Serializes n messages with the program's own writer. Their texts are numbered, "in attesa 0",
// "in attesa 1" and so on, so that no two records are alike.
QByteArray queueOf(int n, const char* what)
{
    CListaSMS l;
    for (int i = 0; i < n; ++i) {
        CSMS m;
        m.testo = QByteArray(what) + ' ' + QByteArray::number(i);
        m.provider = "Kannel";
        m.destinatario.nome = "Anna";
        m.destinatario.prefissoInt = "39";
        m.destinatario.prefissoOp = "347";
        m.destinatario.numero = "1234567";
        // Only the exact word "inviato" gives sent messages; with other texts, file names
        // included, they are waiting ones.
        m.stato = QByteArray(what) == "inviato" ? CSMS::Spedito : CSMS::InAttesa;
        l.push_back(m);
    }
    return queueWriter::serializza(l);
}

// A phone book of n contacts in the version 2 form.
QByteArray bookOf(int n)
{
    QByteArray b;
    // The count takes two bytes, low byte first: 300 contacts are 0x012C, written as 2C 01. It
    // holds for n up to 65535.
    b.append(char(n & 0xFF)).append(char(n >> 8));
    for (int i = 0; i < n; ++i) {
        const QByteArray name = "Contatto " + QByteArray::number(i);
        b.append(QByteArray::fromHex("02000000"));
        // Each string is one length byte followed by its characters, so "39" becomes 02 33 39. A
        // string must stay within 255 bytes; the longest here, "Contatto 299", has 12.
        for (const QByteArray& s : {name, QByteArray("amico"), QByteArray("39"), QByteArray("347"),
                                    QByteArray::number(1000000 + i)})
            b.append(char(s.size())).append(s);
    }
    return b;
}

const QStringList kQueueAdd{QStringLiteral("queue"),      QStringLiteral("add"),
                            QStringLiteral("--provider"), QStringLiteral("Kannel"),
                            QStringLiteral("--to"),       QStringLiteral("Bruno,39,333,7654321"),
                            QStringLiteral("nuovo")};
const QStringList kPhonebookAdd{
    QStringLiteral("phonebook"), QStringLiteral("add"), QStringLiteral("--name"),   QStringLiteral("Nuovo"),
    QStringLiteral("--intpref"), QStringLiteral("39"),  QStringLiteral("--oppref"), QStringLiteral("347"),
    QStringLiteral("--number"),  QStringLiteral("1")};

QString settings()
{
    // The provider points at the local machine, so even a message that did get sent would not
    // leave it.
    return QStringLiteral("1.4\n[Kannel]\n#mode=HTTPGET\n#address=127.0.0.1\n#port=9\n#page=x\n#okstring=ok\n"
                          "to=<numero>\ntext=<testo>\n");
}

// Maps each file name to its contents, so comparing two snapshots also finds files that were
// added, such as a temporary or backup copy left behind, and files that vanished. Subfolders are
// not listed.
QMap<QString, QByteArray> snapshot(const QString& dir)
{
    QMap<QString, QByteArray> files;
    // System adds the entries that are neither plain files nor folders, such as FIFOs and broken
    // links, which would otherwise be missing from the comparison.
    for (const QFileInfo& f : QDir(dir).entryInfoList(QDir::Files | QDir::Hidden | QDir::System)) {
        // The lock file is left out because a run may create or rewrite it without touching any
        // data.
        if (f.fileName() != QLatin1String(".filler") && f.fileName() != QLatin1String(".brevomatrix.lock"))
            files.insert(f.fileName(),
                         f.isFile() ? testenv::readFile(f.filePath()) : QByteArray("<special>"));
    }
    return files;
}

} // namespace

void TestCliHostile::initTestCase()
{
    testenv::withoutProxy();
}

void TestCliHostile::cleanupTestCase()
{
    // Without noquote() the string would be printed in quotes with its line breaks escaped, and
    // the table would be a single line.
    qInfo().noquote() << QStringLiteral("\ncase | exit | ms | old files identical | message\n") +
                             m_table.join(u'\n');
}

// Runs the tool to its end, or kills it after 30 seconds, and returns what it did. It makes no
// checks of its own, so the caller can record the run first.
TestCliHostile::Run TestCliHostile::cli(const QString& dir, const QStringList& args, const QStringList& env,
                                        const QByteArray& input, const QString& asUser)
{
    QProcess p;
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    // Split at the first "=" only, so a value may contain more of them: "A=b=c" sets A to "b=c". A
    // variable that already exists is replaced.
    for (const QString& kv : env)
        e.insert(kv.section(u'=', 0, 0), kv.section(u'=', 1));
    p.setProcessEnvironment(e);
    QStringList all{QStringLiteral("--dir"), dir};
    all += args;
    QElapsedTimer t;
    t.start();
    if (asUser.isEmpty()) {
        p.start(QStringLiteral(BREVO_CLI), all);
    } else {
        // Changing the user needs root, so a caller passes asUser only when the test runs as root.
        // The extra groups are dropped too, since one of them could still give access to a file.
        p.start(QStringLiteral("setpriv"),
                QStringList{QStringLiteral("--reuid=") + asUser, QStringLiteral("--regid=") + asUser,
                            QStringLiteral("--clear-groups"), QStringLiteral(BREVO_CLI)} +
                    all);
    }
    Run r;
    if (!p.waitForStarted())
        return r;
    p.write(input);
    // The tool sees the end of its input here. Without it a command that reads standard input to
    // the end would wait until the time limit.
    p.closeWriteChannel();
    // A killed process counts as crashed, so the exit status below turns a run that hung into code
    // -1.
    if (!p.waitForFinished(30'000)) {
        p.kill();
        p.waitForFinished();
    }
    r.ms = t.elapsed();
    r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

void TestCliHostile::row(const char* group, const Run& r, bool filesKept)
{
    // The message goes in last because arg() would take a "%" and digit inside it for a place
    // still to be filled. Only its first line is used, cut to 110 characters, to keep one case on
    // one line. A test without data rows has no tag, and its line then shows the group alone.
    m_table << QStringLiteral("%1/%2 | %3 | %4 | %5 | %6")
                   .arg(QLatin1String(group), QLatin1String(QTest::currentDataTag()))
                   .arg(r.code)
                   .arg(r.ms)
                   .arg(filesKept ? QStringLiteral("yes") : QStringLiteral("NO"))
                   .arg(r.err.section(u'\n', 0, 0).left(110));
}

void TestCliHostile::fullDisk_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("told");
    QTest::addColumn<int>("freePages");
    // With no free page nothing can be written at all. With one, a new file can be started but not
    // finished, which is the case where a half-written file could take the place of the old one.
    for (int pages : {0, 1}) {
        const QByteArray suffix = pages ? " (one page free)" : " (no page free)";
        // The expected text names the file as well as the system's reason, so a failure while
        // writing some other file does not pass.
        QTest::newRow("queue add" + suffix) << kQueueAdd << QStringLiteral("codaSMS.dat: No space") << pages;
        QTest::newRow("phonebook add" + suffix)
            << kPhonebookAdd << QStringLiteral("Rubrica.dat: No space") << pages;
        QTest::newRow("phonebook save" + suffix)
            << QStringList{QStringLiteral("phonebook"), QStringLiteral("save"), QStringLiteral("copia.sm2")}
            << QStringLiteral("copia.sm2: No space") << pages;
        QTest::newRow("phonebook export-text" + suffix)
            << QStringList{QStringLiteral("phonebook"), QStringLiteral("export-text"),
                           QStringLiteral("rubrica.txt")}
            << QStringLiteral("rubrica.txt: No space") << pages;
        QTest::newRow("queue export" + suffix)
            << QStringList{QStringLiteral("queue"), QStringLiteral("export"), QStringLiteral("--sent"),
                           QStringLiteral("inviati.txt")}
            << QStringLiteral("inviati.txt: No space") << pages;
        QTest::newRow("credentials set" + suffix)
            << QStringList{QStringLiteral("credentials"), QStringLiteral("set"),
                           QStringLiteral("Nuovo"),       QStringLiteral("--login"),
                           QStringLiteral("mario"),       QStringLiteral("--password-stdin")}
            << QStringLiteral("registry.ini: No space") << pages;
    }
}

void TestCliHostile::fullDisk()
{
    QFETCH(QStringList, args);
    QFETCH(QString, told);
    QFETCH(int, freePages);
    SmallDisk disk(1024);
    if (!disk.available())
        QSKIP(qPrintable(disk.reason()));
    // A subfolder, so that the registry and its key can lie on the same full disk without being in
    // the data folder. They are therefore not part of the snapshot, and the registry is compared
    // separately.
    const QString dir = disk.path() + QStringLiteral("/dati");
    QDir().mkpath(dir);
    // The registry and the key on the same disk, with 20 stored passwords.
    const QStringList env{QStringLiteral("XDG_CONFIG_HOME=") + disk.path() + QStringLiteral("/config"),
                          QStringLiteral("XDG_DATA_HOME=") + disk.path() + QStringLiteral("/data")};
    testenv::writeFile(dir + QStringLiteral("/settings.cfg"), settings().toUtf8());
    testenv::writeFile(dir + QStringLiteral("/codaSMS.dat"), queueOf(60, "in attesa"));
    testenv::writeFile(dir + QStringLiteral("/sentSMS.dat"), queueOf(60, "inviato"));
    testenv::writeFile(dir + QStringLiteral("/Rubrica.dat"), bookOf(300));
    // The files to be saved or exported exist already, with 20,000 bytes each: a command that
    // empties its target before writing would lose them and be found out.
    for (const char* f : {"copia.sm2", "rubrica.txt", "inviati.txt"})
        testenv::writeFile(dir + u'/' + QLatin1String(f), QByteArray(20'000, 'v'));
    // Each password has 208 characters, which makes the registry too large to be rewritten in the
    // one free page. The size check below confirms that, asking for more than two pages of 4096
    // bytes.
    for (int i = 0; i < 20; ++i) {
        const Run set = cli(dir,
                            {QStringLiteral("credentials"), QStringLiteral("set"),
                             QStringLiteral("P%1").arg(i), QStringLiteral("--login"),
                             QStringLiteral("utente%1").arg(i), QStringLiteral("--password-stdin")},
                            env, "segreta-" + QByteArray(200, 'x') + '\n');
        QCOMPARE(set.code, 0);
    }
    const QString ini = disk.path() + QStringLiteral("/config/Brevomatrix/registry.ini");
    const QByteArray registry = testenv::readFile(ini);
    QVERIFY(registry.size() > 8192);
    // Taken while there is still room; from the next step on the disk is full, and the tool has to
    // work on it in that state.
    const auto before = snapshot(dir);
    QVERIFY(disk.fill(freePages));

    // The input line is the new password for the credentials command; the commands that do not
    // read it are not disturbed.
    const Run r = cli(dir, args, env, "nuova\n");
    const bool kept = snapshot(dir) == before && testenv::readFile(ini) == registry;
    row("full disk", r, kept);
    QCOMPARE(r.code, 1);
    QVERIFY2(r.err.contains(told), qPrintable(r.err));
    QVERIFY(kept);
    // The disk is still full here: the registry must not only be unchanged but also still open for
    // reading.
    const Run list = cli(dir, {QStringLiteral("credentials"), QStringLiteral("list")}, env);
    QCOMPARE(list.code, 0);
}

// Reading commands belong here too: a queue that cannot be read must be an error and not be shown
// as an empty one.
void TestCliHostile::unreadableQueue_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::newRow("queue add") << kQueueAdd;
    QTest::newRow("send") << QStringList{QStringLiteral("send")};
    QTest::newRow("queue list") << QStringList{QStringLiteral("queue"), QStringLiteral("list")};
}

void TestCliHostile::unreadableQueue()
{
    QFETCH(QStringList, args);
    // Root reads files whatever their mode: run the tool as another user where this test can.
    QString user;
    if (::geteuid() == 0) {
        user = QStringLiteral("65534");
        QProcess probe;
        // A trial run, as the other user may be unable to reach the tool's own folder, or setpriv
        // may be absent. That would fail for a reason that has nothing to do with the queue, so
        // the test is skipped.
        probe.start(QStringLiteral("setpriv"),
                    {QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                     QStringLiteral("--clear-groups"), QStringLiteral(BREVO_CLI), QStringLiteral("--help")});
        if (!probe.waitForFinished(20'000) || probe.exitStatus() != QProcess::NormalExit ||
            probe.exitCode() != 0)
            QSKIP("the tool cannot be run as another user from this folder");
    }
    QTemporaryDir base;
    // A temporary folder is open to its owner only, and the other user could not even enter it.
    // Each hexadecimal digit stands for one class of users, and 7 gives it reading, writing and
    // entering.
    QVERIFY(QFile::setPermissions(base.path(), QFileDevice::Permissions(0x7777)));
    const QString dir = base.filePath(QStringLiteral("dati"));
    const QString home = base.filePath(QStringLiteral("home"));
    QDir().mkpath(dir);
    QDir().mkpath(home);
    // Set explicitly because the mode of a new folder is reduced by the umask.
    for (const QString& d : {dir, home})
        QVERIFY(::chmod(QFile::encodeName(d).constData(), 0777) == 0);
    testenv::writeFile(dir + QStringLiteral("/settings.cfg"), settings().toUtf8());
    ::chmod(QFile::encodeName(dir + QStringLiteral("/settings.cfg")).constData(), 0644);
    for (const char* f : {"codaSMS.dat", "sentSMS.dat"}) {
        const QString p = dir + u'/' + QLatin1String(f);
        testenv::writeFile(p, queueOf(2, f));
        QVERIFY(::chmod(QFile::encodeName(p).constData(), 0222) == 0); // written by its owner, read by nobody
        // The files belong to the user that the tool runs as, so what stops it is the missing read
        // permission and not the ownership.
        if (::geteuid() == 0)
            QVERIFY(::chown(QFile::encodeName(p).constData(), 65534, 65534) == 0);
    }
    const auto before = snapshot(dir);
    // The home and the XDG folders are moved as well, since the ones inherited from root's
    // environment would be closed to the other user and could cause a different error.
    const Run r = cli(dir, args,
                      {QStringLiteral("HOME=") + home, QStringLiteral("XDG_CONFIG_HOME=") + home,
                       QStringLiteral("XDG_DATA_HOME=") + home},
                      {}, user);
    const bool kept = snapshot(dir) == before;
    row("unreadable", r, kept);
    QCOMPARE(r.code, 1);
    QVERIFY2(r.err.contains(QStringLiteral("Impossibile leggere il file codaSMS.dat")), qPrintable(r.err));
    QVERIFY(kept);
}

void TestCliHostile::notARegularFile_data()
{
    // Each row puts something of the given kind in place of one file, runs a command that needs
    // this file, and names a word that the message must contain.
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("told");
    const QStringList send{QStringLiteral("send")};
    const QStringList providers{QStringLiteral("providers")};
    QTest::newRow("queue add, FIFO queue") << "codaSMS.dat"
                                           << "fifo" << kQueueAdd << "FIFO";
    QTest::newRow("send, FIFO sent list") << "sentSMS.dat"
                                          << "fifo" << send << "FIFO";
    QTest::newRow("phonebook add, FIFO book") << "Rubrica.dat"
                                              << "fifo" << kPhonebookAdd << "FIFO";
    QTest::newRow("providers, FIFO settings") << "settings.cfg"
                                              << "fifo" << providers << "FIFO";
    QTest::newRow("phonebook add, book -> device") << "Rubrica.dat"
                                                   << "device" << kPhonebookAdd << "dispositivo";
    QTest::newRow("queue add, queue -> device") << "codaSMS.dat"
                                                << "device" << kQueueAdd << "dispositivo";
    QTest::newRow("queue add, folder as queue") << "codaSMS.dat"
                                                << "folder" << kQueueAdd << "cartella";
    QTest::newRow("queue add, broken link") << "codaSMS.dat"
                                            << "broken" << kQueueAdd << "non esiste";
}

void TestCliHostile::notARegularFile()
{
    QFETCH(QString, file);
    QFETCH(QString, kind);
    QFETCH(QStringList, args);
    QFETCH(QString, told);
    QTemporaryDir dir;
    testenv::writeFile(dir.filePath(QStringLiteral("settings.cfg")), settings().toUtf8());
    testenv::writeFile(dir.filePath(QStringLiteral("codaSMS.dat")), queueOf(2, "in attesa"));
    // Makes room for the special entry. A file that was never written, like the phone book, is
    // simply not there and the call has no effect.
    QFile::remove(dir.filePath(file));
    const QByteArray p = QFile::encodeName(dir.filePath(file));
    // The four kinds fail in different ways: a FIFO blocks whoever opens it for reading, the
    // device can be read without end, a folder cannot be opened as a file, and the broken link
    // points into a folder that does not exist, so its target cannot be created either.
    if (kind == u"fifo")
        QCOMPARE(::mkfifo(p.constData(), 0644), 0);
    else if (kind == u"device")
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), dir.filePath(file)));
    else if (kind == u"folder")
        QVERIFY(QDir().mkpath(dir.filePath(file)));
    else
        QVERIFY(QFile::link(dir.filePath(QStringLiteral("altrove/nulla")), dir.filePath(file)));
    struct stat before
    {
    };
    // lstat looks at the link itself. With stat the broken link would be an error, and the device
    // row would describe the device instead.
    QCOMPARE(::lstat(p.constData(), &before), 0);
    const auto files = snapshot(dir.path());

    const Run r = cli(dir.path(), args); // a FIFO opened for reading would wait for ever
    struct stat after
    {
    };
    // Mode and inode together show that the entry is still the same one. A tool that writes a
    // temporary file and renames it over the path would leave a regular file with another inode.
    const bool kept = ::lstat(p.constData(), &after) == 0 && after.st_mode == before.st_mode &&
                      after.st_ino == before.st_ino && snapshot(dir.path()) == files;
    row("not a file", r, kept);
    // Listing the providers may go on without its settings, so 0 is accepted for that row alone;
    // the message is required all the same.
    QVERIFY2(r.code == 1 || (kind == u"fifo" && file == u"settings.cfg" && r.code == 0), qPrintable(r.err));
    QVERIFY2(r.err.contains(told), qPrintable(r.err));
    QVERIFY(kept);
    // Well under the 30 seconds after which cli() kills the tool, so a run that waited and then
    // gave up by itself is also caught.
    QVERIFY2(r.ms < 10'000, "the tool waited on something");
}

void TestCliHostile::linkedFilesAreWrittenAtTheirTarget()
{
    QTemporaryDir dir;
    testenv::writeFile(dir.filePath(QStringLiteral("settings.cfg")), settings().toUtf8());
    QDir().mkpath(dir.filePath(QStringLiteral("sincronizzata")));
    const QString target = dir.filePath(QStringLiteral("sincronizzata/coda.dat"));
    testenv::writeFile(target, queueOf(2, "in attesa"));
    QVERIFY(QFile::link(target, dir.filePath(QStringLiteral("codaSMS.dat"))));
    const QString bookTarget = dir.filePath(QStringLiteral("sincronizzata/rubrica.dat"));
    testenv::writeFile(bookTarget, bookOf(2));
    QVERIFY(QFile::link(bookTarget, dir.filePath(QStringLiteral("Rubrica.dat"))));

    Run r = cli(dir.path(), kQueueAdd);
    row("link", r, true);
    QCOMPARE(r.code, 0);
    r = cli(dir.path(), kPhonebookAdd);
    QCOMPARE(r.code, 0);
    // Renaming a new file over the link would replace it with a regular file and leave the target
    // old, so both the links and their targets are checked.
    QVERIFY(QFileInfo(dir.filePath(QStringLiteral("codaSMS.dat"))).isSymLink());
    QVERIFY(QFileInfo(dir.filePath(QStringLiteral("Rubrica.dat"))).isSymLink());
    // The first two bytes are the count, low byte first: two messages plus the added one give 03
    // 00.
    QCOMPARE(testenv::readFile(target).left(2), QByteArray::fromHex("0300")); // three messages now
    QCOMPARE(testenv::readFile(bookTarget).left(2), QByteArray::fromHex("0300"));
    // Just the two targets: no temporary file may stay beside them.
    QCOMPARE(QDir(dir.filePath(QStringLiteral("sincronizzata"))).entryList(QDir::Files).size(), 2);
}

void TestCliHostile::damagedQueueIsNotChanged()
{
    QTemporaryDir dir;
    testenv::writeFile(dir.filePath(QStringLiteral("settings.cfg")), settings().toUtf8());
    QByteArray bytes = queueOf(3, "in attesa");
    bytes[0] = 2; // a count lower than the records: the third would be lost
    testenv::writeFile(dir.filePath(QStringLiteral("codaSMS.dat")), bytes);
    // Run twice because the refusal sets a copy of the damaged file aside. The second run must
    // refuse again without adding another copy, so exactly one name is expected at the end.
    for (int i = 0; i < 2; ++i) {
        const Run r = cli(dir.path(), kQueueAdd);
        if (i == 0)
            row("damaged", r, testenv::readFile(dir.filePath(QStringLiteral("codaSMS.dat"))) == bytes);
        QCOMPARE(r.code, 1);
        QVERIFY2(r.err.contains(QStringLiteral("oltre l'ultimo record")), qPrintable(r.err));
    }
    QCOMPARE(testenv::readFile(dir.filePath(QStringLiteral("codaSMS.dat"))), bytes);
    QCOMPARE(QDir(dir.path()).entryList({QStringLiteral("codaSMS.dat.damaged*")}),
             QStringList{QStringLiteral("codaSMS.dat.damaged")});
}

void TestCliHostile::lockFile_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("told");
    // A lock file that nobody holds must not keep the tool out, whatever it contains, so the first
    // three rows expect the message to be queued. In the others no lock can be taken and nothing
    // may change.
    QTest::newRow("empty lock left behind") << "empty" << 0 << "";
    QTest::newRow("garbage lock left behind") << "garbage" << 0 << "";
    QTest::newRow("lock of a dead process") << "dead" << 0 << "";
    QTest::newRow("lock is a symlink") << "symlink" << 1 << "collegamento simbolico";
    QTest::newRow("lock is a folder") << "folder" << 1 << "Impossibile riservare";
    QTest::newRow("read-only folder") << "read-only" << 1 << "Read-only file system";
}

void TestCliHostile::lockFile()
{
    QFETCH(QString, kind);
    QFETCH(int, code);
    QFETCH(QString, told);
    // Declared outside the branch because the disk must stay there until the last check; only the
    // read-only row creates one.
    std::unique_ptr<SmallDisk> disk;
    QTemporaryDir tmp;
    QString dir = tmp.path();
    if (kind == u"read-only") {
        disk = std::make_unique<SmallDisk>(256);
        if (!disk->available())
            QSKIP(qPrintable(disk->reason()));
        dir = disk->path();
    }
    // Written before the kinds are told apart, since the last of them makes the disk read-only and
    // no file could be added afterwards.
    testenv::writeFile(dir + QStringLiteral("/settings.cfg"), settings().toUtf8());
    testenv::writeFile(dir + QStringLiteral("/codaSMS.dat"), queueOf(1, "in attesa"));
    const QString lock = dir + QStringLiteral("/.brevomatrix.lock");
    if (kind == u"empty")
        testenv::writeFile(lock, {});
    else if (kind == u"garbage")
        testenv::writeFile(lock, QByteArray("\x01\x02 non un pid\n", 14) + QByteArray(5000, 'z'));
    else if (kind == u"dead")
        testenv::writeFile(lock, "999999\nhost\nbrevomatrix-cli\n");
    else if (kind == u"symlink")
        QVERIFY(QFile::link(tmp.filePath(QStringLiteral("altrove")), lock));
    else if (kind == u"folder")
        QVERIFY(QDir().mkpath(lock));
    else
        QVERIFY(disk->setReadOnly(true));
    const auto before = snapshot(dir);

    const Run r = cli(dir, kQueueAdd);
    // Where the tool is expected to succeed the queue has to change, so the files count as kept
    // without being compared.
    row("lock", r, code == 0 || snapshot(dir) == before);
    // Done before the checks, because a failing one returns at once and would leave the disk
    // read-only.
    if (disk)
        QVERIFY(disk->setReadOnly(false));
    QCOMPARE(r.code, code);
    QVERIFY2(r.err.contains(told), qPrintable(r.err));
    if (code != 0) {
        // A lock that cannot be created is a different trouble from a folder held by another
        // process, and the message must not send the user looking for one.
        QVERIFY2(!r.err.contains(QStringLiteral("già in uso")), qPrintable(r.err));
        QCOMPARE(snapshot(dir), before);
    } else {
        // One message before, one added: the count is 02 00.
        QCOMPARE(testenv::readFile(dir + QStringLiteral("/codaSMS.dat")).left(2),
                 QByteArray::fromHex("0200"));
    }
}

BREVO_TEST_MAIN(TestCliHostile)
#include "tst_cli_hostile.moc"
