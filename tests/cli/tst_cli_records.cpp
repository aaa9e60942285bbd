#include "common/CliRunner.h"
#include "common/TestEnvironment.h"
#include "records/BloccoCartella.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

namespace {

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

private:
    Run cli(const QStringList& args, const QByteArray& input = {});
    QString path(const QString& name) const { return QDir(m_dir->path()).filePath(name); }
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestCliRecords::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
}

Run TestCliRecords::cli(const QStringList& args, const QByteArray& input)
{
    const CliRun r = runCli(m_dir->path(), args, input);
    return {r.code, r.outText(), r.errText()};
}

void TestCliRecords::phonebookAddListAndJson()
{
    QCOMPARE(cli({QStringLiteral("phonebook"), QStringLiteral("list")}).code, 0); // no file: empty book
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
    QCOMPARE(plain.out, QStringLiteral("Nicolò\tamica\t39\t347\t222\nAnna\tamica\t39\t347\t111\n"));
    // stored as Windows-1252 bytes
    QVERIFY(testenv::readFile(path(QStringLiteral("Rubrica.dat"))).contains("Nicol\xF2"));

    const Run json = cli({QStringLiteral("phonebook"), QStringLiteral("list"), QStringLiteral("--json")});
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
    testenv::writeFile(path(QStringLiteral("Rubrica.dat")),
                       QByteArray::fromHex("0100 02000000 04416E6E61 0178 023339 03333437 0731323334353637"));
    QCOMPARE(cli({QStringLiteral("phonebook"), QStringLiteral("save"), QStringLiteral("v1.sms")}).code, 0);
    QCOMPARE(testenv::readFile(path(QStringLiteral("v1.sms"))),
             QByteArray::fromHex("0100 01000000 04416E6E61 023339 03333437 0731323334353637"));
    QCOMPARE(cli({QStringLiteral("phonebook"), QStringLiteral("export-text"), QStringLiteral("r.txt")}).code,
             0);
    QCOMPARE(testenv::readFile(path(QStringLiteral("r.txt"))), QByteArray("Anna\t39\t347\t1234567\n"));

    QCOMPARE(cli({QStringLiteral("phonebook"), QStringLiteral("import"), QStringLiteral("v1.sms")}).code, 0);
    QCOMPARE(cli({QStringLiteral("phonebook"), QStringLiteral("list")}).out.count(u'\n'), 2);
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
    const QByteArray bytes = QByteArray::fromHex("0200 02000000 0141 00 023339 03333437 0131") +
                             QByteArray::fromHex("02000000 0542");
    testenv::writeFile(path(QStringLiteral("Rubrica.dat")), bytes);
    const Run list = cli({QStringLiteral("phonebook"), QStringLiteral("list")});
    QCOMPARE(list.code, 1);
    QCOMPARE(list.out, QStringLiteral("A\t\t39\t347\t1\n"));
    QVERIFY(list.err.contains(QStringLiteral("Rubrica.dat")));
    const Run add =
        cli({QStringLiteral("phonebook"), QStringLiteral("add"), QStringLiteral("--name=B"),
             QStringLiteral("--intpref=1"), QStringLiteral("--oppref=2"), QStringLiteral("--number=3")});
    QCOMPARE(add.code, 1);
    QCOMPARE(testenv::readFile(path(QStringLiteral("Rubrica.dat"))), bytes);
}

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
    QTest::newRow("bad contact") << QStringList{QStringLiteral("queue"), QStringLiteral("add"),
                                                QStringLiteral("--provider=P"), QStringLiteral("--to=A,1,2"),
                                                QStringLiteral("x")};
    QTest::newRow("export needs a list")
        << QStringList{QStringLiteral("queue"), QStringLiteral("export"), QStringLiteral("out.txt")};
}

void TestCliRecords::usageErrors()
{
    QFETCH(QStringList, args);
    const Run r = cli(args);
    QCOMPARE(r.code, 2);
    QVERIFY(!r.err.isEmpty());
    QVERIFY(!QFile::exists(path(QStringLiteral("codaSMS.dat"))));
}

void TestCliRecords::queueAddListExport()
{
    const Run add =
        cli({QStringLiteral("queue"), QStringLiteral("add"), QStringLiteral("--provider"),
             QStringLiteral("Blu"), QStringLiteral("--to"), QStringLiteral("Mario,39,347,1234567"),
             QStringLiteral("--subject"), QStringLiteral("Ciao"), QStringLiteral("--at"),
             QStringLiteral("2000-03-05 14:30"), QStringLiteral("--max"), QStringLiteral("120"),
             QStringLiteral("--no-space-break"), QStringLiteral("--sender"), QStringLiteral("Io"),
             QStringLiteral("--login"), QStringLiteral("me"), QStringLiteral("A domani è tardi")});
    QCOMPARE(add.code, 0);
    QCOMPARE(add.err, QString());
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
    QCOMPARE(m[QStringLiteral("spezzaSuSpazi")].toBool(), false);
    QCOMPARE(m[QStringLiteral("eliminaSpaziIniziali")].toBool(), true);
    QCOMPARE(m[QStringLiteral("nomeMittente")].toString(), QStringLiteral("Io"));
    QCOMPARE(m[QStringLiteral("login")].toString(), QStringLiteral("me"));
    QCOMPARE(m[QStringLiteral("hasPassword")].toBool(), false);

    QCOMPARE(cli({QStringLiteral("queue"), QStringLiteral("export"), QStringLiteral("--pending"),
                  QStringLiteral("p.txt")})
                 .code,
             0);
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
    QCOMPARE(testenv::readFile(path(QStringLiteral("s.txt"))), stars);
}

void TestCliRecords::queueAddFromStdinAndContact()
{
    QCOMPARE(
        cli({QStringLiteral("phonebook"), QStringLiteral("add"), QStringLiteral("--name=Anna"),
             QStringLiteral("--intpref=39"), QStringLiteral("--oppref=333"), QStringLiteral("--number=9")})
            .code,
        0);
    const Run add = cli({QStringLiteral("queue"), QStringLiteral("add"), QStringLiteral("--provider=Blu"),
                         QStringLiteral("--contact=ANNA"), QStringLiteral("-")},
                        "riga uno\nriga due");
    QCOMPARE(add.code, 0);
    const QJsonObject m =
        QJsonDocument::fromJson(
            cli({QStringLiteral("queue"), QStringLiteral("list"), QStringLiteral("--json")}).out.toUtf8())
            .array()[0]
            .toObject();
    QCOMPARE(m[QStringLiteral("testo")].toString(), QStringLiteral("riga uno\r\nriga due"));
    QCOMPARE(m[QStringLiteral("destinatario")].toObject()[QStringLiteral("oppref")].toString(),
             QStringLiteral("333"));
    QCOMPARE(m[QStringLiteral("caratteriMax")].toInt(), 160);

    const Run nobody = cli({QStringLiteral("queue"), QStringLiteral("add"), QStringLiteral("--provider=Blu"),
                            QStringLiteral("--contact=Zoe"), QStringLiteral("x")});
    QCOMPARE(nobody.code, 1);
}

void TestCliRecords::loadCheckReportsDamageWithoutWriting()
{
    QCOMPARE(cli({QStringLiteral("queue"), QStringLiteral("add"), QStringLiteral("--provider=Blu"),
                  QStringLiteral("--to=A,1,2,3"), QStringLiteral("uno")})
                 .code,
             0);
    QCOMPARE(cli({QStringLiteral("queue"), QStringLiteral("load-check")}).code, 0);
    QByteArray bytes = testenv::readFile(path(QStringLiteral("codaSMS.dat")));
    bytes[0] = 2; // announces a second record that is not there
    testenv::writeFile(path(QStringLiteral("codaSMS.dat")), bytes);
    const Run check = cli({QStringLiteral("queue"), QStringLiteral("load-check")});
    QCOMPARE(check.code, 1);
    QVERIFY(check.out.contains(QStringLiteral("codaSMS.dat: 1 messaggi, danneggiato")));
    QVERIFY(check.err.contains(QStringLiteral("codaSMS.dat")));
    QCOMPARE(testenv::readFile(path(QStringLiteral("codaSMS.dat"))), bytes);
    QVERIFY(!QFile::exists(path(QStringLiteral("codaSMS.dat.damaged"))));
}

void TestCliRecords::changesWaitForTheFolder()
{
    BloccoCartella held(m_dir->path()); // as the running program holds it
    QVERIFY(held.acquisisci());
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
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files), QStringList{});
    // reading needs no lock
    QCOMPARE(cli({QStringLiteral("queue"), QStringLiteral("list")}).code, 0);
    QCOMPARE(cli({QStringLiteral("phonebook"), QStringLiteral("list")}).code, 0);
}

BREVO_TEST_MAIN(TestCliRecords)
#include "tst_cli_records.moc"
