/*
 * Checks the tool's phone book, queue and preference commands from outside, by exit code, output
 * and the exact bytes of the files. Each test, and each row of a table, starts in a new temporary
 * folder that holds just a copy of the test settings. Commands go through cli(), which runs the
 * tool on that folder and decodes its output. Preferences are the exception: they outlast the
 * folder, so rows of the preference test build on earlier ones and the quiet hours must be
 * switched off again. Code 0 means done, 1 refused or damaged, 2 a wrong command line.
 */
#include "common/CliRunner.h"
#include "common/TestEnvironment.h"
#include "records/FolderLock.h"

#include <QDateTime>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <ctime>

namespace {

// The outcome of one run with both streams as text. The code stays -1, which no test expects,
// until a run fills it.
struct Run
{
    int code = -1;
    QString out;
    QString err;
};

} // namespace

class TestCliRecords : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void phonebookAddListAndJson();
    void phonebookFormats();
    void damagedPhonebookIsListedButNotRewritten();
    void usageErrors_data();
    void usageErrors();
    void queueAddListExport();
    void queueAddFromStdinAndContact();
    void loadCheckReportsDamageWithoutWriting();
    void changesWaitForTheFolder();
    void refusedMessages_data();
    void refusedMessages();
    void acceptedMessages_data();
    void acceptedMessages();
    void localTimes_data();
    void localTimes();
    void storedTextsShownEscaped_data();
    void storedTextsShownEscaped();
    void prefsSet_data();
    void prefsSet();
    void queueListShowsWhenAHeldMessageGoes();

private:
    Run cli(const QStringList& args, const QByteArray& input = {});
    // Names a file in the current test's folder; it does not check that the file exists.
    QString path(const QString& name) const { return QDir(m_dir->path()).filePath(name); }
    // Replaced by init() before each test and each data row. Giving up the old object removes the
    // old folder with its files, so paths kept from an earlier row are of no use.
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestCliRecords::init()
{
    // The new folder is made before the old one is deleted. The settings must be in place before
    // the first command, since queue add looks providers up there and refuses a name it does not
    // find.
    m_dir = std::make_unique<QTemporaryDir>();
    QFile::copy(testenv::sourcePath(QStringLiteral("tests/cli/data/settings.cfg")),
                path(QStringLiteral("settings.cfg")));
}

Run TestCliRecords::cli(const QStringList& args, const QByteArray& input)
{
    const CliRun r = runCli(m_dir->path(), args, input);
    return {r.code, r.outText(), r.errText()};
}

void TestCliRecords::phonebookAddListAndJson()
{
    QCOMPARE(cli({QStringLiteral("phonebook"), QStringLiteral("list")}).code, 0); // no file: empty book
    // Gives back the exit code alone, so the calls below can be compared directly. The name is
    // read as UTF-8 because one of them has an accented letter.
    const auto add = [&](const char* name, const char* number) {
        return cli({QStringLiteral("phonebook"), QStringLiteral("add"), QStringLiteral("--name"),
                    QString::fromUtf8(name), QStringLiteral("--description"), QStringLiteral("amica"),
                    QStringLiteral("--intpref"), QStringLiteral("39"), QStringLiteral("--oppref"),
                    QStringLiteral("347"), QStringLiteral("--number"), QString::fromLatin1(number)})
            .code;
    };
    QCOMPARE(add("Anna", "111"), 0);
    QCOMPARE(add("Nicolò", "222"), 0);

    const Run plain = cli({QStringLiteral("phonebook"), QStringLiteral("list")});
    QCOMPARE(plain.code, 0);
    // Nicolò was added last and is listed first: a new entry goes to the front, and the list is
    // not sorted by name.
    QCOMPARE(plain.out, QStringLiteral("Nicolò\tamica\t39\t347\t222\nAnna\tamica\t39\t347\t111\n"));
    // stored as Windows-1252 bytes
    QVERIFY(testenv::readFile(path(QStringLiteral("Rubrica.dat"))).contains("Nicol\xF2"));

    const Run json = cli({QStringLiteral("phonebook"), QStringLiteral("list"), QStringLiteral("--json")});
    // Text that is not valid JSON gives an empty array here, so the size check fails before an
    // element is read. The object is then compared whole: an extra or a missing key fails as well.
    const QJsonArray a = QJsonDocument::fromJson(json.out.toUtf8()).array();
    QCOMPARE(a.size(), 2);
    QCOMPARE(a[0].toObject(), (QJsonObject{{QStringLiteral("name"), QStringLiteral("Nicolò")},
                                           {QStringLiteral("description"), QStringLiteral("amica")},
                                           {QStringLiteral("intpref"), QStringLiteral("39")},
                                           {QStringLiteral("oppref"), QStringLiteral("347")},
                                           {QStringLiteral("number"), QStringLiteral("222")}}));
}

void TestCliRecords::phonebookFormats()
{
    // One record with the version field at 2 and each string behind its length byte: 04416E6E61 is
    // "Anna", and 0178 is the description "x".
    testenv::writeFile(path(QStringLiteral("Rubrica.dat")),
                       QByteArray::fromHex("0100 02000000 04416E6E61 0178 023339 03333437 0731323334353637"));
    // Saving under a name ending in .sms writes the older record: the version field is 1 and the
    // description is missing, while the other strings keep their bytes.
    QCOMPARE(cli({QStringLiteral("phonebook"), QStringLiteral("save"), QStringLiteral("v1.sms")}).code, 0);
    QCOMPARE(testenv::readFile(path(QStringLiteral("v1.sms"))),
             QByteArray::fromHex("0100 01000000 04416E6E61 023339 03333437 0731323334353637"));
    QCOMPARE(cli({QStringLiteral("phonebook"), QStringLiteral("export-text"), QStringLiteral("r.txt")}).code,
             0);
    QCOMPARE(testenv::readFile(path(QStringLiteral("r.txt"))), QByteArray("Anna\t39\t347\t1234567\n"));

    // An import adds to the book and does not look for duplicates: the same Anna comes back from
    // v1.sms, so one line becomes two.
    QCOMPARE(cli({QStringLiteral("phonebook"), QStringLiteral("import"), QStringLiteral("v1.sms")}).code, 0);
    QCOMPARE(cli({QStringLiteral("phonebook"), QStringLiteral("list")}).out.count(u'\n'), 2);
    // Here --file names the book to work on in place of Rubrica.dat, so load fills other.sm2. The
    // empty second column in the listing shows that the description was lost on the way through
    // v1.sms.
    QCOMPARE(cli({QStringLiteral("phonebook"), QStringLiteral("load"), QStringLiteral("v1.sms"),
                  QStringLiteral("--file"), QStringLiteral("other.sm2")})
                 .code,
             0);
    QCOMPARE(cli({QStringLiteral("phonebook"), QStringLiteral("list"), QStringLiteral("--file"),
                  QStringLiteral("other.sm2")})
                 .out,
             QStringLiteral("Anna\t\t39\t347\t1234567\n"));
    const Run missing =
        cli({QStringLiteral("phonebook"), QStringLiteral("import"), QStringLiteral("nope.sm2")});
    QCOMPARE(missing.code, 1);
    QVERIFY(missing.err.contains(QStringLiteral("Impossibile caricare il file di rubrica")));
}

void TestCliRecords::damagedPhonebookIsListedButNotRewritten()
{
    // The count says two records. The first is whole; the second breaks off inside its name, where
    // the length byte announces five bytes and one follows.
    const QByteArray bytes = QByteArray::fromHex("0200 02000000 0141 00 023339 03333437 0131") +
                             QByteArray::fromHex("02000000 0542");
    testenv::writeFile(path(QStringLiteral("Rubrica.dat")), bytes);
    const Run list = cli({QStringLiteral("phonebook"), QStringLiteral("list")});
    // Damage gives code 1, yet the record that could be read is still printed and the file is
    // named on stderr.
    QCOMPARE(list.code, 1);
    QCOMPARE(list.out, QStringLiteral("A\t\t39\t347\t1\n"));
    QVERIFY(list.err.contains(QStringLiteral("Rubrica.dat")));
    const Run add =
        cli({QStringLiteral("phonebook"), QStringLiteral("add"), QStringLiteral("--name=B"),
             QStringLiteral("--intpref=1"), QStringLiteral("--oppref=2"), QStringLiteral("--number=3")});
    QCOMPARE(add.code, 1);
    // The file must stay byte for byte as it was. Rewriting it from the one readable record would
    // destroy what is left of the second.
    QCOMPARE(testenv::readFile(path(QStringLiteral("Rubrica.dat"))), bytes);
}

// Each row breaks one rule of the command line, and the test expects the same code 2 for them all.
void TestCliRecords::usageErrors_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::newRow("no command") << QStringList{};
    QTest::newRow("unknown command") << QStringList{QStringLiteral("frobnicate")};
    QTest::newRow("unknown option") << QStringList{QStringLiteral("phonebook"), QStringLiteral("list"),
                                                   QStringLiteral("--colour")};
    QTest::newRow("missing value") << QStringList{QStringLiteral("phonebook"), QStringLiteral("list"),
                                                  QStringLiteral("--file")};
    QTest::newRow("add without number")
        << QStringList{QStringLiteral("phonebook"), QStringLiteral("add"), QStringLiteral("--name=A"),
                       QStringLiteral("--intpref=1"), QStringLiteral("--oppref=2")};
    QTest::newRow("bad time") << QStringList{QStringLiteral("queue"),        QStringLiteral("add"),
                                             QStringLiteral("--provider=P"), QStringLiteral("--to=A,1,2,3"),
                                             QStringLiteral("--at=domani"),  QStringLiteral("x")};
    // --to takes four fields separated by commas: name, international prefix, operator prefix and
    // number. This one has three.
    QTest::newRow("bad contact") << QStringList{QStringLiteral("queue"), QStringLiteral("add"),
                                                QStringLiteral("--provider=P"), QStringLiteral("--to=A,1,2"),
                                                QStringLiteral("x")};
    // Neither --pending nor --sent is given, so the tool cannot know which list to write.
    QTest::newRow("export needs a list")
        << QStringList{QStringLiteral("queue"), QStringLiteral("export"), QStringLiteral("out.txt")};
}

void TestCliRecords::usageErrors()
{
    QFETCH(QStringList, args);
    const Run r = cli(args);
    QCOMPARE(r.code, 2);
    QVERIFY(!r.err.isEmpty());
    // A wrong command line must be found before the queue is touched, so not even an empty queue
    // file may appear.
    QVERIFY(!QFile::exists(path(QStringLiteral("codaSMS.dat"))));
}

void TestCliRecords::queueAddListExport()
{
    // A date in the past is accepted, and the message simply stays in the queue, since nothing
    // here starts a delivery. The fixed date lets the time and the exported text be compared
    // exactly.
    const Run add =
        cli({QStringLiteral("queue"), QStringLiteral("add"), QStringLiteral("--provider"),
             QStringLiteral("Blu"), QStringLiteral("--to"), QStringLiteral("Mario,39,347,1234567"),
             QStringLiteral("--subject"), QStringLiteral("Ciao"), QStringLiteral("--at"),
             QStringLiteral("2000-03-05 14:30"), QStringLiteral("--max"), QStringLiteral("120"),
             QStringLiteral("--no-space-break"), QStringLiteral("--sender"), QStringLiteral("Io"),
             QStringLiteral("--login"), QStringLiteral("me"), QStringLiteral("A domani è tardi")});
    QCOMPARE(add.code, 0);
    QCOMPARE(add.err, QString());
    // Adding to the queue also creates the list of sent messages: two zero bytes, a count of no
    // records.
    QCOMPARE(testenv::readFile(path(QStringLiteral("sentSMS.dat"))), QByteArray::fromHex("0000"));

    const Run list = cli({QStringLiteral("queue"), QStringLiteral("list"), QStringLiteral("--json")});
    QCOMPARE(list.code, 0);
    const QJsonArray a = QJsonDocument::fromJson(list.out.toUtf8()).array();
    QCOMPARE(a.size(), 1);
    const QJsonObject m = a[0].toObject();
    QCOMPARE(m[QStringLiteral("orario")].toInteger(), 952263000); // 14:30 in Rome, 13:30 UTC
    QCOMPARE(m[QStringLiteral("stato")].toInt(), 1);
    QCOMPARE(m[QStringLiteral("destinatario")].toObject()[QStringLiteral("number")].toString(),
             QStringLiteral("1234567"));
    QCOMPARE(m[QStringLiteral("testo")].toString(), QStringLiteral("A domani è tardi"));
    QCOMPARE(m[QStringLiteral("caratteriMax")].toInt(), 120);
    // False comes from --no-space-break. The next field was given no option, so it shows the
    // default.
    QCOMPARE(m[QStringLiteral("spezzaSuSpazi")].toBool(), false);
    QCOMPARE(m[QStringLiteral("eliminaSpaziIniziali")].toBool(), true);
    QCOMPARE(m[QStringLiteral("nomeMittente")].toString(), QStringLiteral("Io"));
    QCOMPARE(m[QStringLiteral("login")].toString(), QStringLiteral("me"));
    // The JSON says only whether a password is stored. None was given here, although a login was.
    QCOMPARE(m[QStringLiteral("hasPassword")].toBool(), false);

    QCOMPARE(cli({QStringLiteral("queue"), QStringLiteral("export"), QStringLiteral("--pending"),
                  QStringLiteral("p.txt")})
                 .code,
             0);
    // A line of 52 stars stands before and after the message, the last one without a line end. The
    // accented letter is a single byte, as in the data files, and the year has two digits.
    const QByteArray stars(52, '*');
    QCOMPARE(testenv::readFile(path(QStringLiteral("p.txt"))),
             stars +
                 "\nMessaggio non ancora spedito: data/ora prevista: 05/03/00 alle 14:30:00\n"
                 "Destinatario: Mario al numero +39-347-1234567\nProvider da utilizzare: Blu\n"
                 "Argomento del messaggio: Ciao\nTesto del messaggio:\nA domani \xE8 tardi\n\n" +
                 stars);
    QCOMPARE(cli({QStringLiteral("queue"), QStringLiteral("export"), QStringLiteral("--sent"),
                  QStringLiteral("s.txt")})
                 .code,
             0);
    // With no messages the file is not empty: it holds the line of stars once.
    QCOMPARE(testenv::readFile(path(QStringLiteral("s.txt"))), stars);
}

void TestCliRecords::queueAddFromStdinAndContact()
{
    QCOMPARE(
        cli({QStringLiteral("phonebook"), QStringLiteral("add"), QStringLiteral("--name=Anna"),
             QStringLiteral("--intpref=39"), QStringLiteral("--oppref=333"), QStringLiteral("--number=9")})
            .code,
        0);
    // The contact is found although the case differs, ANNA for Anna. The lone dash as text means
    // that the message is read from standard input.
    const Run add = cli({QStringLiteral("queue"), QStringLiteral("add"), QStringLiteral("--provider=Blu"),
                         QStringLiteral("--contact=ANNA"), QStringLiteral("-")},
                        "riga uno\nriga due");
    QCOMPARE(add.code, 0);
    const QJsonObject m =
        QJsonDocument::fromJson(
            cli({QStringLiteral("queue"), QStringLiteral("list"), QStringLiteral("--json")}).out.toUtf8())
            .array()[0]
            .toObject();
    // Line ends are stored as carriage return and line feed, although the input had line feeds
    // alone.
    QCOMPARE(m[QStringLiteral("testo")].toString(), QStringLiteral("riga uno\r\nriga due"));
    QCOMPARE(m[QStringLiteral("destinatario")].toObject()[QStringLiteral("oppref")].toString(),
             QStringLiteral("333"));
    // The maximum used when --max is absent and the provider is Blu. It depends on the provider:
    // Corto gives 30 in the table of accepted messages.
    QCOMPARE(m[QStringLiteral("caratteriMax")].toInt(), 160);

    const Run nobody = cli({QStringLiteral("queue"), QStringLiteral("add"), QStringLiteral("--provider=Blu"),
                            QStringLiteral("--contact=Zoe"), QStringLiteral("x")});
    // The command line is well formed and only the name is not in the book, hence 1 and not 2.
    QCOMPARE(nobody.code, 1);
}

void TestCliRecords::loadCheckReportsDamageWithoutWriting()
{
    QCOMPARE(cli({QStringLiteral("queue"), QStringLiteral("add"), QStringLiteral("--provider=Blu"),
                  QStringLiteral("--to=A,1,2,3"), QStringLiteral("uno")})
                 .code,
             0);
    QCOMPARE(cli({QStringLiteral("queue"), QStringLiteral("load-check")}).code, 0);
    // The file starts with the number of records, low byte first. With one message that byte is 1,
    // and raising it makes the file promise more than it holds.
    QByteArray bytes = testenv::readFile(path(QStringLiteral("codaSMS.dat")));
    bytes[0] = 2; // announces a second record that is not there
    testenv::writeFile(path(QStringLiteral("codaSMS.dat")), bytes);
    const Run check = cli({QStringLiteral("queue"), QStringLiteral("load-check")});
    QCOMPARE(check.code, 1);
    // The record that is there still counts: one message read, and the file reported as damaged.
    QVERIFY(check.out.contains(QStringLiteral("codaSMS.dat: 1 messaggi, danneggiato")));
    QVERIFY(check.err.contains(QStringLiteral("codaSMS.dat")));
    QCOMPARE(testenv::readFile(path(QStringLiteral("codaSMS.dat"))), bytes);
    // Checking must only look. Neither the file may change nor a copy of it be set aside under the
    // .damaged name.
    QVERIFY(!QFile::exists(path(QStringLiteral("codaSMS.dat.damaged"))));
}

void TestCliRecords::changesWaitForTheFolder()
{
    FolderLock held(m_dir->path()); // as the running program holds it
    QVERIFY(held.acquisisci());
    // Saving a copy of the phone book is among the changes: it leaves Rubrica.dat alone but writes
    // a new file, and it needs the lock too.
    const QList<QStringList> changes = {
        {QStringLiteral("phonebook"), QStringLiteral("add"), QStringLiteral("--name=A"),
         QStringLiteral("--intpref=1"), QStringLiteral("--oppref=2"), QStringLiteral("--number=3")},
        {QStringLiteral("phonebook"), QStringLiteral("save"), QStringLiteral("copy.sm2")},
        {QStringLiteral("queue"), QStringLiteral("add"), QStringLiteral("--provider=Blu"),
         QStringLiteral("--to=A,1,2,3"), QStringLiteral("x")},
    };
    for (const QStringList& args : changes) {
        const Run r = cli(args);
        QCOMPARE(r.code, 1);
        QVERIFY2(r.err.contains(QStringLiteral("già in uso")), qPrintable(r.err));
    }
    // Nothing was left behind by the refused commands, neither a data file nor copy.sm2. Hidden
    // files are not listed, because QDir::Hidden is not asked for.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files), QStringList{QStringLiteral("settings.cfg")});
    // reading needs no lock
    QCOMPARE(cli({QStringLiteral("queue"), QStringLiteral("list")}).code, 0);
    QCOMPARE(cli({QStringLiteral("phonebook"), QStringLiteral("list")}).code, 0);
}

void TestCliRecords::refusedMessages_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message"); // on stderr

    // The maximum covers subject and text of each part together. In the numbered row below, with a
    // maximum of 5, "k/n" leaves two characters, so nine parts carry 18 of the 20. Ten are needed,
    // the subject grows to "1/10" and one character remains; at "10/10" there is none.
    const QString fit = QStringLiteral("Attenzione: Argomento troppo lungo o lunghezza massima del messaggio "
                                       "troppo piccola...\nFai tu... ");
    const QString empty = QStringLiteral("Attenzione: Testo vuoto");
    // Both commands must refuse the same messages with the same words, so the whole set of rows is
    // made once for each.
    for (const QString& command : {QStringLiteral("queue add"), QStringLiteral("deliver")}) {
        // "queue add" splits into two arguments and "deliver" stays one. The recipient is part of
        // the base, so no row can fail for lack of it.
        const QStringList base =
            command.split(u' ') + QStringList{QStringLiteral("--to=Anna,39,347,1234567")};
        // The command goes into the row's name, which keeps the two sets apart in the test's
        // output.
        const auto row = [&](const char* name, const QStringList& more, int code, const QString& message) {
            QTest::addRow("%s: %s", qPrintable(command), name) << base + more << code << message;
        };
        row("provider not in settings.cfg", {QStringLiteral("--provider=Verde"), QStringLiteral("x")}, 1,
            command + QStringLiteral(": nessun gestore di nome Verde"));
        row("subject longer than the maximum",
            {QStringLiteral("--provider=Corto"), QStringLiteral("--subject=") + QString(31, u's'),
             QStringLiteral("x")},
            1, fit);
        // It fits, but leaves the text no character.
        row("subject as long as the maximum",
            {QStringLiteral("--provider=Corto"), QStringLiteral("--subject=") + QString(30, u's'),
             QStringLiteral("testo")},
            1, fit);
        row("maximum read as 0", {QStringLiteral("--provider=Zero"), QStringLiteral("abc")}, 1, fit);
        // "k/n" takes 3 of 5 up to part nine, 4 or 5 from part ten on: the text never goes out whole.
        row("numbered subject leaves part ten no room",
            {QStringLiteral("--provider=Blu"), QStringLiteral("--max=5"),
             QStringLiteral("--subject=<subsms>/<nofsms>"), QString(20, u'x')},
            1, fit);
        row("empty text", {QStringLiteral("--provider=Blu"), QString()}, 1, empty);
        // After C++ escaping the text is two backslashes, a space and a backslash. It is not empty
        // as typed, but nothing remains to be sent once separators and blanks are taken away.
        row("only separators and blanks", {QStringLiteral("--provider=Blu"), QStringLiteral("\\\\ \\")}, 1,
            empty);
    }
    // The rows from here on concern queue add alone, so they start from their own list of
    // arguments. The recipient is in it except in the last row, where its absence is the point.
    const QStringList queue{QStringLiteral("queue"), QStringLiteral("add"),
                            QStringLiteral("--to=A,39,347,1")};
    QTest::newRow("queue add: mail subject counted as long as the maximum")
        << queue + QStringList{QStringLiteral("--provider=Posta"),
                               QStringLiteral("--subject=") + QString(20, u's'), QStringLiteral("x")}
        << 1 << fit;
    // The last moment is 2147483647 seconds after the start of 1970, the largest value of a signed
    // 32-bit number.
    const QString range = QStringLiteral("queue add: --at è fuori dall'intervallo di date che i file possono "
                                         "contenere (dal 1970-01-01 00:00:00 al 2038-01-19 03:14:07 UTC)");
    // 04:14:08 in Rome is one second past the last the files hold.
    QTest::newRow("queue add: --at after 2038")
        << queue + QStringList{QStringLiteral("--provider=Blu"), QStringLiteral("--at=2038-01-19 04:14:08"),
                               QStringLiteral("x")}
        << 2 << range;
    // Rome is an hour ahead of UTC in January, so 00:59:59 there is one second before zero.
    QTest::newRow("queue add: --at before 1970")
        << queue + QStringList{QStringLiteral("--provider=Blu"), QStringLiteral("--at=1970-01-01 00:59:59"),
                               QStringLiteral("x")}
        << 2 << range;
    // The form is right but February has no 30th day. The answer must be the one about the format,
    // not the one about the range, and the date must not roll over into March.
    QTest::newRow("queue add: --at not a date")
        << queue + QStringList{QStringLiteral("--provider=Blu"), QStringLiteral("--at=2038-02-30 10:00"),
                               QStringLiteral("x")}
        << 2 << QStringLiteral("queue add: --at vuole \"AAAA-MM-GG HH:MM[:SS]\"");
    QTest::newRow("queue add: no recipient")
        << QStringList{QStringLiteral("queue"), QStringLiteral("add"), QStringLiteral("--provider=Blu"),
                       QStringLiteral("x")}
        << 2 << QStringLiteral("queue add: indicare --to oppure --contact");
}

void TestCliRecords::refusedMessages()
{
    QFETCH(QStringList, args);
    QFETCH(int, code);
    QFETCH(QString, message);
    const Run r = cli(args);
    QCOMPARE(r.code, code);
    QVERIFY2(r.err.contains(message), qPrintable(r.err));
    // A refusal speaks on stderr only, so whatever reads stdout gets nothing.
    QCOMPARE(r.out, QString());
    // Refused before anything was written or sent.
    QVERIFY(!QFile::exists(path(QStringLiteral("codaSMS.dat"))));
    // This matters for the deliver rows: a report of a message not delivered would mean that the
    // check came too late, after an attempt.
    QVERIFY(!r.err.contains(QStringLiteral("non consegnato")));
}

// The numbered row worked out, with a maximum of 10: "k/13 " takes five characters up to part nine
// and six after it. That leaves nine times 5 and four times 4, 61 in all, enough for the 60 of the
// text. Twelve parts would hold 57.
void TestCliRecords::acceptedMessages_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("provider"); // as settings.cfg writes it
    QTest::addColumn<int>("max");
    QTest::addColumn<qint64>("orario"); // -1: not checked

    QTest::newRow("the provider's limit")
        << QStringList{QStringLiteral("--provider=Corto"), QStringLiteral("x")} << QStringLiteral("Corto")
        << 30 << qint64(-1);
    // Two rules in one row: the provider is found whatever the case and stored as the settings
    // spell it, and a --max given by hand wins over the provider's 30, even when it is larger.
    QTest::newRow("--max over the provider's limit")
        << QStringList{QStringLiteral("--provider=corto"), QStringLiteral("--max=100"), QStringLiteral("x")}
        << QStringLiteral("Corto") << 100 << qint64(-1);
    // Sent as "k/13 ", thirteen parts of a numbered subject that still leaves every part room.
    QTest::newRow("numbered subject that fits")
        << QStringList{QStringLiteral("--provider=Blu"), QStringLiteral("--max=10"),
                       QStringLiteral("--subject=<subsms>/<nofsms> "), QString(60, u'x')}
        << QStringLiteral("Blu") << 10 << qint64(-1);
    QTest::newRow("the last second the files hold")
        << QStringList{QStringLiteral("--provider=Blu"), QStringLiteral("--at=2038-01-19 04:14:07"),
                       QStringLiteral("x")}
        << QStringLiteral("Blu") << 160 << qint64(2147483647);
    // The seconds may be left out and count as zero. The expected value 0 is a real time, which is
    // why -1 marks the rows without a check.
    QTest::newRow("the first second")
        << QStringList{QStringLiteral("--provider=Blu"), QStringLiteral("--at=1970-01-01 01:00"),
                       QStringLiteral("x")}
        << QStringLiteral("Blu") << 160 << qint64(0);
}

void TestCliRecords::acceptedMessages()
{
    QFETCH(QStringList, args);
    QFETCH(QString, provider);
    QFETCH(int, max);
    QFETCH(qint64, orario);
    const Run add =
        cli(QStringList{QStringLiteral("queue"), QStringLiteral("add"), QStringLiteral("--to=A,39,347,1")} +
            args);
    QCOMPARE(add.code, 0);
    QCOMPARE(add.err, QString());
    const QJsonArray list =
        QJsonDocument::fromJson(
            cli({QStringLiteral("queue"), QStringLiteral("list"), QStringLiteral("--json")}).out.toUtf8())
            .array();
    // Exactly one message, however many parts it will be sent in: the queue holds it whole.
    QCOMPARE(list.size(), 1);
    const QJsonObject m = list[0].toObject();
    QCOMPARE(m[QStringLiteral("provider")].toString(), provider);
    QCOMPARE(m[QStringLiteral("caratteriMax")].toInt(), max);
    // Zero must be compared too, so the test is for "not negative" and not for "not zero".
    if (orario >= 0)
        QCOMPARE(m[QStringLiteral("orario")].toInteger(), orario);
}

// The same five instants are shown in different zones. The rows prove that times are stored as
// instants and turned into local time, with the right summer time for the date, when they are
// shown.
void TestCliRecords::localTimes_data()
{
    QTest::addColumn<QByteArray>("tz"); // empty: TZ unset, the machine's own zone
    QTest::addColumn<QStringList>("times");

    // Queued in Rome: 15 January 2000 at noon, the last second of winter time on 26 March 2000 and
    // the first of summer time, 15 July 2000 at noon, the last second of 2037.
    QTest::newRow("Rome") << QByteArray("Europe/Rome")
                          << QStringList{
                                 QStringLiteral("2000-01-15 12:00:00"), QStringLiteral("2000-03-26 01:59:59"),
                                 QStringLiteral("2000-03-26 03:00:00"), QStringLiteral("2000-07-15 12:00:00"),
                                 QStringLiteral("2037-12-31 23:59:59")};
    // In 2000 New York went to summer time in April, a week after Rome. The second and third
    // instants are therefore one second apart here, where Rome shows a jump of an hour.
    QTest::newRow("New York") << QByteArray("America/New_York")
                              << QStringList{QStringLiteral("2000-01-15 06:00:00"),
                                             QStringLiteral("2000-03-25 19:59:59"),
                                             QStringLiteral("2000-03-25 20:00:00"),
                                             QStringLiteral("2000-07-15 06:00:00"),
                                             QStringLiteral("2037-12-31 17:59:59")};
    // A rule rather than a zone name, with today's American dates: summer time from 12 March 2000.
    QTest::newRow("rule") << QByteArray("EST5EDT,M3.2.0,M11.1.0")
                          << QStringList{
                                 QStringLiteral("2000-01-15 06:00:00"), QStringLiteral("2000-03-25 20:59:59"),
                                 QStringLiteral("2000-03-25 21:00:00"), QStringLiteral("2000-07-15 06:00:00"),
                                 QStringLiteral("2037-12-31 17:59:59")};
    // Without summer time the July noon of Rome becomes 10:00 and the January noon 11:00, so the
    // two offsets of Rome can be read off directly.
    QTest::newRow("UTC") << QByteArray("UTC")
                         << QStringList{
                                QStringLiteral("2000-01-15 11:00:00"), QStringLiteral("2000-03-26 00:59:59"),
                                QStringLiteral("2000-03-26 01:00:00"), QStringLiteral("2000-07-15 10:00:00"),
                                QStringLiteral("2037-12-31 22:59:59")};
    // The expected times are then the C library's, asked by this test in the same zone.
    QTest::newRow("unset") << QByteArray() << QStringList{};
    // What a system makes of an unknown name is not laid down here, so the list stays empty and
    // the test works out the times itself.
    QTest::newRow("zone the system does not know") << QByteArray("Nowhere/Else") << QStringList{};
}

void TestCliRecords::localTimes()
{
    QFETCH(QByteArray, tz);
    QFETCH(QStringList, times);
    // The five --at values below as seconds since 1970, in the same order. The second and third
    // differ by 1, although the clock in Rome goes from 01:59:59 to 03:00:00.
    const QList<qint64> queued = {947934000, 954032399, 954032400, 963655200, 2145913199};
    // The messages must be queued before the zone is changed: --at is read as local time, and in
    // another zone the same text would be another instant.
    for (const char* at : {"2000-01-15 12:00", "2000-03-26 01:59:59", "2000-03-26 03:00", "2000-07-15 12:00",
                           "2037-12-31 23:59:59"})
        QCOMPARE(cli({QStringLiteral("queue"), QStringLiteral("add"), QStringLiteral("--provider=Blu"),
                      QStringLiteral("--to=A,39,347,1"), QStringLiteral("--at"), QString::fromLatin1(at),
                      QStringLiteral("x")})
                     .code,
                 0);

    // The tool's zone, set in its environment; this process goes back to Rome afterwards.
    const QByteArray rome = qgetenv("TZ");
    // Runs however the function ends. A failed QCOMPARE returns at once, and without the guard the
    // tests that follow would run in the wrong zone.
    const auto restore = qScopeGuard([&] {
        qputenv("TZ", rome);
        tzset();
    });
    // Unsetting is not the same as setting an empty value, which the C library would take as a
    // zone of its own instead of the machine's.
    if (tz.isEmpty())
        qunsetenv("TZ");
    else
        qputenv("TZ", tz);
    // Makes the C library of this process read TZ again, as the expected times may be worked out
    // here. The tool, a new process, reads it for itself.
    tzset();
    if (times.isEmpty()) {
        // Whatever the machine's zone is, the tool shows what the C library makes of it.
        for (const qint64 t : queued)
            times << QDateTime::fromSecsSinceEpoch(t).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    }
    const Run list = cli({QStringLiteral("queue"), QStringLiteral("list")});
    QCOMPARE(list.code, 0);
    QStringList shown;
    for (const QString& line : list.out.split(u'\n', Qt::SkipEmptyParts))
        shown << line.section(u'\t', 1, 1); // after the handle
    // Compared as a list, so the messages must also be shown in the order of their times.
    QCOMPARE(shown, times);

    QCOMPARE(cli({QStringLiteral("queue"), QStringLiteral("export"), QStringLiteral("--pending"),
                  QStringLiteral("p.txt")})
                 .code,
             0);
    // The exported file has several lines for each message; the one with the time is known by this
    // beginning, and the rest of it is the time.
    const QByteArray due = "Messaggio non ancora spedito: data/ora prevista: ";
    QStringList exported;
    for (const QByteArray& line : testenv::readFile(path(QStringLiteral("p.txt"))).split('\n')) {
        if (line.startsWith(due))
            exported << QString::fromLatin1(line.mid(due.size()));
    }
    QStringList expected;
    // The same local time in the form of the export: 2037-12-31 23:59:59 becomes "31/12/37 alle
    // 23:59:59". The quotes keep the letters of "alle" from being read as format codes, where a
    // stands for am or pm.
    for (const QString& t : times)
        expected << QDateTime::fromString(t, QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                        .toString(QStringLiteral("dd/MM/yy 'alle' HH:mm:ss"));
    QCOMPARE(exported, expected);
}

// Names and texts come from files anyone may have made: in the human output their control characters
// are shown escaped, so that none reaches the terminal (an escape sequence could change its title,
// clear it or forge a line) or splits a column; --json keeps them exact, escaped by JSON itself.
void TestCliRecords::storedTextsShownEscaped_data()
{
    QTest::addColumn<QStringList>("command");
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("jsonText"); // a text of the --json output, exact
    const QString rome = QStringLiteral("2000-03-05 14:30:00");
    // The doubled backslashes stand for one in the output, so \\x1b is four visible characters,
    // while a single \t is a real tab between columns. A backslash in the data is doubled too,
    // which keeps it distinct from an escape. U+0081 takes the form with four digits.
    QTest::newRow("phonebook list")
        << QStringList{QStringLiteral("phonebook"), QStringLiteral("list")}
        << QStringLiteral("\\x1b]0;titolo\\x07\\x1b[2JAnna\ta\\tb\\\\c\\x00\\x7f\\u0081\t39\t347\t111")
        << QStringLiteral("\x1b]0;titolo\x07\x1b[2JAnna");
    QTest::newRow("queue list") << QStringList{QStringLiteral("queue"), QStringLiteral("list")}
                                << rome + QStringLiteral("\tInAttesa\t\\x1b[31mMario\t+39-347-1234567\tBlu\t"
                                                         "riga uno\\r\\nriga \\x1b[2Kdue")
                                << QStringLiteral("riga uno\r\nriga \x1b[2Kdue");
}

void TestCliRecords::storedTextsShownEscaped()
{
    QFETCH(QStringList, command);
    QFETCH(QString, line);
    QFETCH(QString, jsonText);
    // The phone book as a file may hold any byte: version 2 records, one-byte string lengths.
    QByteArray book = QByteArray::fromHex("0100") + QByteArray::fromHex("02000000");
    // The file is written by hand because a command argument cannot carry a zero byte. The size 8
    // is needed for the same reason: without it the description would end at the zero. The length
    // goes into one byte, so a string here must not pass 255 bytes.
    for (const QByteArray& f :
         {QByteArray("\x1b]0;titolo\x07\x1b[2JAnna"), QByteArray("a\tb\\c\x00\x7f\x81", 8), QByteArray("39"),
          QByteArray("347"), QByteArray("111")})
        book.append(char(f.size())).append(f);
    testenv::writeFile(path(QStringLiteral("Rubrica.dat")), book);
    // The queue is filled through the tool itself, which accepts control characters in the name
    // and text and stores them. They are escaped when shown, not when queued.
    QCOMPARE(cli({QStringLiteral("queue"), QStringLiteral("add"), QStringLiteral("--provider"),
                  QStringLiteral("Blu"), QStringLiteral("--to"),
                  QStringLiteral("\x1b[31mMario,39,347,1234567"), QStringLiteral("--at"),
                  QStringLiteral("2000-03-05 14:30"), QStringLiteral("riga uno\nriga \x1b[2Kdue")})
                 .code,
             0);

    const Run plain = cli(command);
    QCOMPARE(plain.code, 0);
    // A queue's line starts with the message's handle, the one --json gives.
    const bool queue = command.first() == QLatin1String("queue");
    // The handle is not known beforehand, so it is read from a JSON listing and put in front with
    // its tab. For the phone book it stays empty and the line is compared as it is.
    const QString id =
        queue ? QJsonDocument::fromJson(cli(command + QStringList{QStringLiteral("--json")}).out.toUtf8())
                        .array()
                        .at(0)[u"id"]
                        .toString() +
                    u'\t'
              : QString();
    QCOMPARE(plain.out, id + line + u'\n');
    // A check that does not depend on the expected line. Below U+0020 only tab and line end may
    // appear, and U+007F to U+009F not at all: the upper range holds control characters that a
    // terminal may obey as well.
    for (const QChar c : plain.out)
        QVERIFY2(
            c.unicode() >= 0x20 ? c.unicode() != 0x7F && (c.unicode() < 0x80 || c.unicode() > 0x9F)
                                : c == u'\t' || c == u'\n',
            qPrintable(QStringLiteral("U+%1 reached the output").arg(uint(c.unicode()), 4, 16, QChar(u'0'))));

    const Run json = cli(command + QStringList{QStringLiteral("--json")});
    QCOMPARE(json.code, 0);
    const QJsonObject first = QJsonDocument::fromJson(json.out.toUtf8()).array().first().toObject();
    // A message has the key testo and a phone book entry has not, so this picks the text that
    // belongs to the command.
    const QString got = first.contains(QStringLiteral("testo")) ? first[QStringLiteral("testo")].toString()
                                                                : first[QStringLiteral("name")].toString();
    QCOMPARE(got, jsonText);
}

// The order of the rows matters. The preferences survive the change of folder, so a refused value
// is expected to leave what an earlier row stored: "timeout negative" finds 900 and "no such hour"
// finds 06:45. A row moved or run alone may find something else.
void TestCliRecords::prefsSet_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("after"); // prefs get NAME afterwards
    QTest::newRow("flag on") << "SpedisciSecondoOrario"
                             << "1" << 0 << "1";
    QTest::newRow("flag off") << "SpedisciSecondoOrario"
                              << "0" << 0 << "0";
    QTest::newRow("flag not 0 or 1") << "ConfermaEliminazione"
                                     << "si" << 2 << "1";
    QTest::newRow("timeout") << "timeout"
                             << "900" << 0 << "900";
    QTest::newRow("timeout negative") << "timeout"
                                      << "-5" << 2 << "900";
    QTest::newRow("timeout not a number") << "timeout"
                                          << "dieci" << 2 << "900";
    QTest::newRow("quiet hours from") << "OreSilenzioDa"
                                      << "21:30" << 0 << "21:30";
    // One digit is enough for the hour, but the stored value is filled up to two: 6:45 is read
    // back as 06:45.
    QTest::newRow("quiet hours to, one digit hour") << "OreSilenzioA"
                                                    << "6:45" << 0 << "06:45";
    QTest::newRow("no such hour") << "OreSilenzioA"
                                  << "24:00" << 2 << "06:45";
    // The minutes need both digits. 6:5 could mean 6:05 or 6:50, so it is refused and the old time
    // stays.
    QTest::newRow("minutes cut") << "OreSilenzioA"
                                 << "6:5" << 2 << "06:45";
    // An empty last column means that the value is not asked for afterwards, as this name and the
    // next cannot be set this way.
    QTest::newRow("not for scripts") << "hm"
                                     << "0" << 2 << "";
    QTest::newRow("no such preference") << "Colore"
                                        << "1" << 2 << "";
}

void TestCliRecords::prefsSet()
{
    QFETCH(QString, name);
    QFETCH(QString, value);
    QFETCH(int, code);
    QFETCH(QString, after);
    const Run r = cli({QStringLiteral("prefs"), QStringLiteral("set"), name, value});
    QCOMPARE(r.code, code);
    // Holds in both directions: a success writes nothing to stderr, and a refusal must say
    // something there.
    QCOMPARE(r.err.isEmpty(), code == 0);
    if (!after.isEmpty())
        QCOMPARE(cli({QStringLiteral("prefs"), QStringLiteral("get"), name}).out.trimmed(), after);
}

void TestCliRecords::queueListShowsWhenAHeldMessageGoes()
{
    // Quiet hours all day long but the last minute: a message queued now waits for 23:59.
    QCOMPARE(cli({QStringLiteral("prefs"), QStringLiteral("set"), QStringLiteral("OreSilenzioDa"),
                  QStringLiteral("00:00")})
                 .code,
             0);
    QCOMPARE(cli({QStringLiteral("prefs"), QStringLiteral("set"), QStringLiteral("OreSilenzioA"),
                  QStringLiteral("23:59")})
                 .code,
             0);
    QCOMPARE(cli({QStringLiteral("prefs"), QStringLiteral("set"), QStringLiteral("OreSilenzioAttive"),
                  QStringLiteral("1")})
                 .code,
             0);
    // The preferences outlive this test's folder, so the quiet hours would go on holding messages
    // in later tests. The guard works after a failure or a skip as well. It switches the hours off
    // but leaves the two times as set.
    const auto off = qScopeGuard([this] {
        cli({QStringLiteral("prefs"), QStringLiteral("set"), QStringLiteral("OreSilenzioAttive"),
             QStringLiteral("0")});
    });
    QCOMPARE(cli({QStringLiteral("queue"), QStringLiteral("add"), QStringLiteral("--provider=Blu"),
                  QStringLiteral("--to=A,39,347,1234567"), QStringLiteral("ciao")})
                 .code,
             0);
    const QDateTime now = QDateTime::currentDateTime();
    // From 23:58 on, the minute could turn during the commands below, and the message would no
    // longer be held when it is listed. The guard above still runs on a skip.
    if (now.time() >= QTime(23, 58))
        QSKIP("too close to the end of the quiet hours");
    const QStringList columns =
        cli({QStringLiteral("queue"), QStringLiteral("list")}).out.trimmed().split(u'\t');
    // The usual seven columns are handle, time, state, name, number, provider and text. A message
    // that is held gets two more: the time it will go and the reason for the delay.
    QCOMPARE(columns.size(), 9);
    QCOMPARE(columns[7], now.date().toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 23:59:00"));
    QCOMPARE(columns[8], QStringLiteral("ore di silenzio fino alle 23:59"));
    const QJsonObject o =
        QJsonDocument::fromJson(
            cli({QStringLiteral("queue"), QStringLiteral("list"), QStringLiteral("--json")}).out.toUtf8())
            .array()
            .first()
            .toObject();
    // The JSON gives the same moment as seconds since 1970, worked out here from today's date at
    // 23:59 local time.
    QCOMPARE(o.value(QLatin1String("orarioEffettivo")).toInteger(),
             QDateTime(now.date(), QTime(23, 59)).toSecsSinceEpoch());
}

BREVO_TEST_MAIN(TestCliRecords)
#include "tst_cli_records.moc"
