/*
 * Drives the command-line tool through its options and checks exit codes, messages and what ends
 * up in the queue. Each test calls cli(), which runs the tool on the temporary directory that
 * init() has filled with two providers and three contacts, and then pending(), which asks the tool
 * itself for the queue as JSON. Exit code 2 stands for a wrong command line, 1 for a request that
 * cannot be carried out, and 0 for success. Preferences and stored logins are not renewed by
 * init(), so the tests that set them also undo them.
 */
#include "common/CliRunner.h"
#include "common/TestEnvironment.h"
#include "records/Registry.h"
#include "shell/CPreferenze.h"

#include "common/RecordingPrompter.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <initializer_list>

// The tool's options as a script meets them: a help per command, unknown and repeated options,
// several recipients and E.164 numbers, unsendable characters, and the stored login.
class TestCliOptions : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void helpOfEachCommand_data();
    void helpOfEachCommand();
    void optionErrorsAreNamed_data();
    void optionErrorsAreNamed();
    void bothProgramsShowOneVersion();
    void recipientsInTheOrderGiven();
    void senderCopyOnce();
    void e164Numbers_data();
    void e164Numbers();
    void unsendableCharacters_data();
    void unsendableCharacters();
    void storedLogin();

private:
    // The input is what the tool reads from standard input; it matters only for a text given as
    // "-" and for --password-stdin.
    CliRun cli(const QStringList& args, const QByteArray& input = {})
    {
        return runCli(m_dir->path(), args, input);
    }
    // Reads the queue back through a new process, so the tests see what was really saved and not
    // something held in memory. Entries come in queue order, and each call runs the tool again.
    QJsonArray pending()
    {
        return cli({QStringLiteral("queue"), QStringLiteral("list"), QStringLiteral("--json")}).jsonArray();
    }
    QString path(const QString& name) const { return QDir(m_dir->path()).filePath(name); }
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestCliOptions::init()
{
    // The settings written next hold two providers that differ in one respect: the request of
    // Chiuso contains <login> and <password>, that of Blu does not. Tests that are not about
    // credentials use Blu, which needs none; storedLogin() uses Chiuso.
    m_dir = std::make_unique<QTemporaryDir>();
    // Port 9 of the loopback: nothing there, so nothing leaves the machine.
    testenv::writeFile(path(QStringLiteral("settings.cfg")),
                       "1.4\n[Blu]\n#mode=HTTPGET\n#address=127.0.0.1\n#port=9\n#page=send\n#okstring=OK\n"
                       "#chars=160\nto=<natpref><numero>\ntext=<testo>\n"
                       "[Chiuso]\n#mode=HTTPGET\n#address=127.0.0.1\n#port=9\n#page=send\n#okstring=OK\n"
                       "#chars=160\nuser=<login>\npass=<password>\nto=<natpref><numero>\ntext=<testo>\n");
    // The number is the length of the name followed by six zeros, so it has seven digits: Anna
    // gets 4000000, and Bruno and Carla both get 5000000. Tests therefore tell contacts apart by
    // name, not by number. A failed check here makes Qt Test skip the test function.
    for (const char* name : {"Anna", "Bruno", "Carla"}) {
        QCOMPARE(cli({QStringLiteral("phonebook"), QStringLiteral("add"), QStringLiteral("--name"),
                      QString::fromLatin1(name), QStringLiteral("--intpref"), QStringLiteral("39"),
                      QStringLiteral("--oppref"), QStringLiteral("347"), QStringLiteral("--number"),
                      QString::number(qstrlen(name)) + QStringLiteral("000000")})
                     .code,
                 0);
    }
}

void TestCliOptions::helpOfEachCommand_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("expected"); // in stdout
    // Builds the argument list from plain words, so that a case reads like a command line.
    const auto row = [](const char* name, std::initializer_list<const char*> words, const char* expected) {
        QStringList args;
        for (const char* w : words)
            args << QString::fromUtf8(w);
        QTest::newRow(name) << args << QString::fromUtf8(expected);
    };
    // The expected pieces are chosen to tell the helps apart: a heading, an option or a subcommand
    // that belongs to the help asked for.
    row("queue add --help", {"queue", "add", "--help"}, "queue add [opzioni] TESTO");
    row("queue add -h", {"queue", "add", "-h"}, "--contact NOME ...");
    row("help queue add", {"help", "queue", "add"}, "--strict");
    row("queue --help", {"queue", "--help"}, "queue export");
    // "help queue" must give the help of the whole group, as "queue --help" does, so a line about
    // one of its subcommands is expected.
    row("help queue", {"help", "queue"}, "queue add --provider");
    row("send --help", {"send", "--help"}, "--part-timeout S");
    row("help send", {"help", "send"}, "send [opzioni]");
    row("deliver -h", {"deliver", "-h"}, "--silent");
    row("parts --help", {"parts", "--help"}, "--json");
    row("providers --help", {"providers", "--help"}, "providers [opzioni]");
    row("subjects --help", {"subjects", "--help"}, "subjects [opzioni]");
    row("credentials set --help", {"credentials", "set", "--help"}, "--password-stdin");
    row("phonebook add --help", {"phonebook", "add", "--help"}, "--intpref I");
    row("prefs show --help", {"prefs", "show", "--help"}, "prefs show [opzioni]");
    row("help", {"help"}, "Comandi:");
    row("-h", {"-h"}, "Comandi:");
}

void TestCliOptions::helpOfEachCommand()
{
    QFETCH(QStringList, args);
    QFETCH(QString, expected);
    // Taken before the run because init() has already used the phonebook. The queue needs no such
    // copy: nothing has been queued yet, so its file simply must not exist.
    const QByteArray before = testenv::readFile(path(QStringLiteral("Rubrica.dat")));
    const CliRun r = cli(args);
    QCOMPARE(r.code, 0);
    QVERIFY2(r.outText().contains(expected), qPrintable(r.outText()));
    // Help that was asked for goes to standard output alone; a script that reads standard error
    // must find nothing.
    QVERIFY2(r.err.isEmpty(), r.err.constData());
    // A help is only a help: nothing is queued, locked or written.
    QVERIFY(!QFile::exists(path(QStringLiteral("codaSMS.dat"))));
    QCOMPARE(testenv::readFile(path(QStringLiteral("Rubrica.dat"))), before);
}

void TestCliOptions::optionErrorsAreNamed_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("expected"); // in stderr; the exit is 2
    const auto row = [](const char* name, std::initializer_list<const char*> words, const char* expected) {
        QStringList args;
        for (const char* w : words)
            args << QString::fromUtf8(w);
        QTest::newRow(name) << args << QString::fromUtf8(expected);
    };
    row("unknown", {"send", "--bogus"}, "send: opzione sconosciuta: --bogus");
    row("unknown short", {"send", "-x"}, "argomenti in più"); // a word with one dash is an argument
    // --provider is a real option, but of "queue add". Each subcommand must accept only its own,
    // and the message names both the subcommand and the option.
    row("another subcommand's option", {"queue", "list", "--provider", "Blu"},
        "queue list: opzione sconosciuta: --provider");
    // --to comes last, so there is no word left that could be its value.
    row("value missing", {"queue", "add", "--provider", "Blu", "testo", "--to"},
        "l'opzione --to vuole un valore");
    row("flag with a value", {"send", "--json=1"}, "l'opzione --json non vuole un valore");
    // The two values differ, so taking the first or the last in silence would send through a
    // provider the caller may not have meant.
    row("single option twice",
        {"queue", "add", "--provider", "Blu", "--provider", "Chiuso", "--contact", "Anna", "x"},
        "l'opzione --provider va indicata una volta sola");
    // "queue add" accepts --to several times, as recipientsInTheOrderGiven() shows; parts does
    // not, so the limit depends on the command.
    row("parts takes one recipient",
        {"parts", "--provider", "Blu", "--to", "+393471111111", "--to", "+393472222222", "x"},
        "l'opzione --to va indicata una volta sola");
}

void TestCliOptions::optionErrorsAreNamed()
{
    QFETCH(QStringList, args);
    QFETCH(QString, expected);
    const CliRun r = cli(args);
    QCOMPARE(r.code, 2);
    QVERIFY2(r.errText().contains(expected), qPrintable(r.errText()));
    // Wrong options are found before the queue is touched, so not even an empty queue file is
    // left.
    QVERIFY(!QFile::exists(path(QStringLiteral("codaSMS.dat"))));
}

void TestCliOptions::bothProgramsShowOneVersion()
{
    // The tool and the desktop program are both compared with BREVO_VERSION, so they cannot drift
    // apart.
    const CliRun tool = cli({QStringLiteral("--version")});
    QCOMPARE(tool.code, 0);
    QCOMPARE(tool.outText(), QStringLiteral("brevomatrix-cli %1\n").arg(QLatin1String(BREVO_VERSION)));
    // Without any display: the program answers before it needs one.
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* v : {"DISPLAY", "WAYLAND_DISPLAY"})
        env.remove(QString::fromLatin1(v));
    // Set by force because the tests may run with a platform that needs no display. With xcb and
    // no display, a program that created its GUI application first would fail to start, and the
    // exit code below would show it.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(m_dir->path());
    // One QProcess serves both runs. Each has finished and its output has been read before the
    // next start, so the second answer is not mixed with the first.
    for (const char* option : {"--version", "--help"}) {
        p.start(QStringLiteral(BREVO_APP), {QString::fromLatin1(option)});
        QVERIFY(p.waitForFinished(20'000));
        QCOMPARE(p.exitCode(), 0);
        const QByteArray out = p.readAllStandardOutput();
        // The version line is compared whole. Only the start of the help is checked, so its
        // contents can change freely.
        if (qstrcmp(option, "--version") == 0)
            QCOMPARE(out, QByteArray("brevomatrix " BREVO_VERSION "\n"));
        else
            QVERIFY(out.startsWith("Uso: brevomatrix"));
    }
    // Pins the number itself, since the checks above would accept any value that both programs
    // share. It has to be changed together with the version.
    QCOMPARE(QByteArray(BREVO_VERSION), QByteArray("1.4"));
}

void TestCliOptions::recipientsInTheOrderGiven()
{
    // Carla, Anna, Bruno is neither the alphabetical order nor the order in which init() added
    // them, so a sorted result would fail. "anna" in lower case must find the contact, and the
    // queue then shows the name as stored, "Anna".
    const CliRun r = cli({QStringLiteral("queue"), QStringLiteral("add"), QStringLiteral("--provider"),
                          QStringLiteral("Blu"), QStringLiteral("--contact"), QStringLiteral("Carla"),
                          QStringLiteral("--contact"), QStringLiteral("anna"), QStringLiteral("--contact"),
                          QStringLiteral("Bruno"), QStringLiteral("gruppo")});
    QCOMPARE(r.code, 0);
    QStringList names;
    for (const auto& v : pending())
        names << v[u"destinatario"][u"name"].toString() + u' ' + v[u"testo"].toString();
    QCOMPARE(names, (QStringList{QStringLiteral("Carla gruppo"), QStringLiteral("Anna gruppo"),
                                 QStringLiteral("Bruno gruppo")}));

    // Two ways to write a recipient with a name: NAME=+NUMBER, and the four fields
    // NAME,INTPREF,OPPREF,NUMBER. They add two entries to the three above, which gives 5, with the
    // new ones at positions 3 and 4.
    const CliRun to =
        cli({QStringLiteral("queue"), QStringLiteral("add"), QStringLiteral("--provider"),
             QStringLiteral("Blu"), QStringLiteral("--to"), QStringLiteral("Zeno=+393330000001"),
             QStringLiteral("--to"), QStringLiteral("Ugo,39,328,2"), QStringLiteral("due")});
    QCOMPARE(to.code, 0);
    QCOMPARE(pending().size(), 5);
    QCOMPARE(pending()[3][u"destinatario"][u"name"].toString(), QStringLiteral("Zeno"));
    QCOMPARE(pending()[4][u"destinatario"][u"name"].toString(), QStringLiteral("Ugo"));

    // One unknown contact: none is queued.
    const CliRun unknown = cli({QStringLiteral("queue"), QStringLiteral("add"), QStringLiteral("--provider"),
                                QStringLiteral("Blu"), QStringLiteral("--contact"), QStringLiteral("Anna"),
                                QStringLiteral("--contact"), QStringLiteral("Nessuno"), QStringLiteral("x")});
    // Anna is valid and comes first, yet she must not be queued either. The command takes all
    // recipients or none, so the count stays at 5.
    QCOMPARE(unknown.code, 1);
    QCOMPARE(pending().size(), 5);
    // --to and --contact mixed: still the order given, across the two.
    const CliRun mixed = cli({QStringLiteral("queue"), QStringLiteral("add"), QStringLiteral("--provider"),
                              QStringLiteral("Blu"), QStringLiteral("--contact"), QStringLiteral("Bruno"),
                              QStringLiteral("--to=Turno=+393330000009"), QStringLiteral("--contact"),
                              QStringLiteral("Anna"), QStringLiteral("misti")});
    // In "--to=Turno=+393330000009" the first equals sign ends the option's name and the second
    // ends the recipient's.
    QCOMPARE(mixed.code, 0);
    names.clear();
    for (const auto& v : pending())
        names << v[u"destinatario"][u"name"].toString() + u' ' + v[u"testo"].toString();
    // mid(5) skips the five entries queued earlier and leaves the three of this command.
    QCOMPARE(names.mid(5), (QStringList{QStringLiteral("Bruno misti"), QStringLiteral("Turno misti"),
                                        QStringLiteral("Anna misti")}));
}

void TestCliOptions::senderCopyOnce()
{
    // Two recipients are needed here: with one, a single copy per command and a copy per recipient
    // would look the same.
    const QStringList add{QStringLiteral("queue"),      QStringLiteral("add"),
                          QStringLiteral("--provider"), QStringLiteral("Blu"),
                          QStringLiteral("--contact"),  QStringLiteral("Anna"),
                          QStringLiteral("--contact"),  QStringLiteral("Bruno")};
    // No number of one's own: refused, nothing queued.
    const CliRun none = cli(add + QStringList{QStringLiteral("--sender-copy"), QStringLiteral("x")});
    QCOMPARE(none.code, 1);
    QVERIFY2(none.errText().contains(QStringLiteral("mittente")), qPrintable(none.errText()));
    QCOMPARE(pending().size(), 0);

    // The preferences are written from this process and read by the tool in its own, so they reach
    // it through the Registry and not through an option.
    Registry registro;
    RecordingPrompter prompter;
    CPreferenze p;
    // Loaded before the changes, because Salva() writes the whole object: the fields not touched
    // here keep their values.
    p.Carica(CPreferenze::kChiave, registro, prompter);
    p.mittente.nome = "Io";
    p.mittente.prefissoInt = "39";
    p.mittente.prefissoOp = "340";
    p.mittente.numero = "9999999";
    // With this set the tool makes a copy without being asked, so the next command does without
    // --sender-copy.
    p.InviaCopiaMittente = 1;
    QVERIFY(p.Salva(CPreferenze::kChiave, registro, prompter));

    QCOMPARE(cli(add + QStringList{QStringLiteral("a due")}).code, 0);
    // The option must win over the stored preference, for this command only.
    QCOMPARE(cli(add + QStringList{QStringLiteral("--no-sender-copy"), QStringLiteral("senza")}).code, 0);
    QStringList names;
    for (const auto& v : pending())
        names << v[u"destinatario"][u"name"].toString() + u' ' + v[u"testo"].toString();
    // The first command gives three entries, two recipients and one copy, not four. The copy to
    // "Io" comes after the recipients. The second gives only its two recipients.
    QCOMPARE(names, (QStringList{QStringLiteral("Anna a due"), QStringLiteral("Bruno a due"),
                                 QStringLiteral("Io a due"), QStringLiteral("Anna senza"),
                                 QStringLiteral("Bruno senza")}));
    // The Registry is not tied to the temporary directory, so the preference would reach the tests
    // that follow and add an entry to each of their queues.
    p.InviaCopiaMittente = 0;
    QVERIFY(p.Salva(CPreferenze::kChiave, registro, prompter));
}

void TestCliOptions::e164Numbers_data()
{
    QTest::addColumn<QString>("to");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("split"); // name,intpref,oppref,number; or a piece of the reason
    // The recipient also serves as the name of the row, so each one should appear only once in the
    // table.
    const auto row = [](const char* to, int code, const char* split) {
        QTest::newRow(to) << QString::fromUtf8(to) << code << QString::fromUtf8(split);
    };
    // The digits split as 39, 320 and 1112222. No name was given, so the joined result starts with
    // a comma.
    row("+393201112222", 0, ",39,320,1112222");
    // Spaces and the hyphen are dropped before the split, so this gives the same parts as the row
    // above, plus the name.
    row("Mario=+39 320 111-2222", 0, "Mario,39,320,1112222");
    // A leading 00 counts as the plus sign.
    row("00393201112222", 0, ",39,320,1112222");
    row("Ufficio=+390612345", 0, "Ufficio,39,,0612345"); // an Italian fixed line: no operator prefix
    // Outside Italy no operator prefix is split off: all that follows the country code is the
    // number, and the third field stays empty. Country codes have one, two or three digits, so the
    // rows take one of each length.
    row("+15550123", 0, ",1,,5550123");
    row("+7123456", 0, ",7,,123456");
    row("+49301234", 0, ",49,,301234");
    row("+35321234", 0, ",353,,21234"); // three digits: 35 is no code of its own
    row("+2125221234", 0, ",212,,5221234");
    // The fields are already separate here, so they are stored as given.
    row("Vecchio,39,347,1234567", 0, "Vecchio,39,347,1234567");
    // After 39 and 320 the digits 11122223 remain, eight where seven fit. The number is refused,
    // since a shortened one could belong to somebody else.
    row("+3932011122223", 2, "restano 8 cifre"); // never cut to 7
    row("+4930123456789", 2, "non viene tagliato");
    // The number has 16 digits, one more than E.164 allows, and the message gives that reason and
    // not the count of digits left over.
    row("+3932011122223333", 2, "al massimo 15 cifre");
    // 39 and 320 use up all the digits, so nothing is left for the number itself.
    row("+39320", 2, "manca il numero");
    row("+0393201112222", 2, "comincia con 0");
    row("+39abc", 2, "solo cifre");
    // Without a plus sign or 00 the country is unknown, and the tool does not assume Italy.
    row("3201112222", 2, "E.164");
    // Three fields instead of four. The comma marks the form that was meant, so the message
    // explains that form and does not mention E.164.
    row("Anna,39,347", 2, "NOME,PREFINT,PREFOP,NUMERO");
}

void TestCliOptions::e164Numbers()
{
    QFETCH(QString, to);
    QFETCH(int, code);
    QFETCH(QString, split);
    const CliRun r = cli({QStringLiteral("queue"), QStringLiteral("add"), QStringLiteral("--provider"),
                          QStringLiteral("Blu"), QStringLiteral("--to"), to, QStringLiteral("ciao")});
    QCOMPARE(r.code, code);
    const QJsonArray q = pending();
    // For a refused number the split column holds a piece of the reason. The queue must still be
    // empty, and there are no fields to compare.
    if (code != 0) {
        QVERIFY2(r.errText().contains(split), qPrintable(r.errText()));
        QCOMPARE(q.size(), 0);
        return;
    }
    QCOMPARE(q.size(), 1);
    const QJsonObject d = q[0][u"destinatario"].toObject();
    // The four fields are joined with commas, so an empty one stays visible: the fixed line gives
    // "Ufficio,39,,0612345" and cannot pass for a number with an operator prefix.
    QCOMPARE(QStringList({d[u"name"].toString(), d[u"intpref"].toString(), d[u"oppref"].toString(),
                          d[u"number"].toString()})
                 .join(u','),
             split);
}

void TestCliOptions::unsendableCharacters_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QString>("stored");
    // Messages expected on standard error, one per character that cannot be sent. An empty list
    // also means that --strict must accept the text.
    QTest::addColumn<QStringList>("named");
    QTest::newRow("ł and emoji")
        << QStringLiteral("ł 😀") << QByteArray() << QStringLiteral("? ?")
        << QStringList{QStringLiteral("carattere non inviabile «ł» (U+0142) alla posizione 1"),
                       QStringLiteral("carattere non inviabile «😀» (U+1F600) alla posizione 3")};
    // The euro sign and the curly quotes are not in Latin-1 but are in Windows-1252, so they must
    // pass unchanged.
    QTest::newRow("Windows-1252 holds these")
        << QStringLiteral("è € “x”") << QByteArray() << QStringLiteral("è € “x”") << QStringList();
    // A question mark also replaces what cannot be sent, so one that was typed must not be
    // reported as a replacement.
    QTest::newRow("a question mark is a question mark")
        << QStringLiteral("?") << QByteArray() << QStringLiteral("?") << QStringList();
    // A text of "-" means that the message comes from standard input. The final line break that
    // echo adds is not part of it.
    QTest::newRow("stdin loses one line break")
        << QStringLiteral("-") << QByteArray("testo\n") << QStringLiteral("testo") << QStringList();
    QTest::newRow("stdin CR LF") << QStringLiteral("-") << QByteArray("testo\r\n") << QStringLiteral("testo")
                                 << QStringList();
    // Of the two line breaks only the last is dropped. The one that stays is stored as CR LF,
    // which turns "a\n\n" into "a\r\n".
    QTest::newRow("stdin only one") << QStringLiteral("-") << QByteArray("a\n\n") << QStringLiteral("a\r\n")
                                    << QStringList();
    // The bytes C5 82 are ł in UTF-8. "ok " takes positions 1 to 3, so it is reported at 4: the
    // count is in characters, after decoding.
    QTest::newRow("stdin unsendable")
        << QStringLiteral("-") << QByteArray("ok \xc5\x82\n") << QStringLiteral("ok ?")
        << QStringList{QStringLiteral("«ł» (U+0142) alla posizione 4")};
}

void TestCliOptions::unsendableCharacters()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, input);
    QFETCH(QString, stored);
    QFETCH(QStringList, named);
    const QStringList add{QStringLiteral("queue"), QStringLiteral("add"),       QStringLiteral("--provider"),
                          QStringLiteral("Blu"),   QStringLiteral("--contact"), QStringLiteral("Anna")};
    // The strict refusals come first, while the queue is empty. The normal run further down then
    // has to leave exactly one entry, which also shows that these attempts left none.
    if (!named.isEmpty()) {
        const CliRun strict = cli(add + QStringList{QStringLiteral("--strict"), text}, input);
        QCOMPARE(strict.code, 1);
        QVERIFY2(strict.errText().contains(QStringLiteral("nulla è stato accodato")),
                 qPrintable(strict.errText()));
        QCOMPARE(pending().size(), 0);
        // The same rule for immediate delivery: the text is refused before anything is sent, and
        // the message speaks of sending instead of queuing.
        const CliRun deliver =
            cli({QStringLiteral("deliver"), QStringLiteral("--provider"), QStringLiteral("Blu"),
                 QStringLiteral("--to"), QStringLiteral("+393471234567"), QStringLiteral("--strict"), text},
                input);
        QCOMPARE(deliver.code, 1);
        QVERIFY2(deliver.errText().contains(QStringLiteral("nulla è stato spedito")),
                 qPrintable(deliver.errText()));
    }
    // mid() keeps or drops the only element of its list: mid(0) leaves --strict, mid(1) gives an
    // empty list. A sendable text is thus run with --strict and must pass, while an unsendable one
    // is run without it and must be queued with replacements. The text is appended last because +
    // binds tighter than <<.
    const CliRun r =
        cli(add + QStringList{QStringLiteral("--strict")}.mid(named.isEmpty() ? 0 : 1) << text, input);
    QCOMPARE(r.code, 0);
    for (const QString& n : named)
        QVERIFY2(r.errText().contains(n), qPrintable(r.errText()));
    // When every character can be sent, the tool must not warn at all.
    if (named.isEmpty())
        QVERIFY2(r.err.isEmpty(), r.err.constData());
    QCOMPARE(pending().size(), 1);
    QCOMPARE(pending()[0][u"testo"].toString(), stored);
}

void TestCliOptions::storedLogin()
{
    // The final "x" is the message. No other argument contains that letter, which the
    // replaceInStrings call below relies on: it replaces inside every string of the list, not only
    // whole ones.
    const QStringList add{QStringLiteral("queue"),  QStringLiteral("add"),       QStringLiteral("--provider"),
                          QStringLiteral("Chiuso"), QStringLiteral("--contact"), QStringLiteral("Anna"),
                          QStringLiteral("x")};
    // None stored: each command says how to store one; nothing is queued or sent.
    const CliRun none = cli(add);
    QCOMPARE(none.code, 1);
    QVERIFY2(none.errText().contains(QStringLiteral("credentials set \"Chiuso\" --login")),
             qPrintable(none.errText()));
    QCOMPARE(pending().size(), 0);
    const CliRun deliver =
        cli({QStringLiteral("deliver"), QStringLiteral("--provider"), QStringLiteral("Chiuso"),
             QStringLiteral("--to"), QStringLiteral("+393471234567"), QStringLiteral("x")});
    QCOMPARE(deliver.code, 1);
    QVERIFY2(deliver.errText().contains(QStringLiteral("credentials set")), qPrintable(deliver.errText()));
    QVERIFY(!deliver.errText().contains(QStringLiteral("non consegnato"))); // never tried

    // The provider is written in lower case here and must still match Chiuso. The password goes
    // through standard input, so it does not appear among the arguments.
    QCOMPARE(cli({QStringLiteral("credentials"), QStringLiteral("set"), QStringLiteral("chiuso"),
                  QStringLiteral("--login"), QStringLiteral("ugo"), QStringLiteral("--password-stdin")},
                 "sesamo\n")
                 .code,
             0);
    // The same command that failed above now succeeds, so the stored login is the only thing that
    // changed.
    QCOMPARE(cli(add).code, 0);
    const QJsonArray q = pending();
    QCOMPARE(q.size(), 1);
    QCOMPARE(q[0][u"login"].toString(), QStringLiteral("ugo"));
    // An own --login still wins.
    QCOMPARE(cli(QStringList(add).replaceInStrings(QStringLiteral("x"), QStringLiteral("y"))
                 << QStringLiteral("--login") << QStringLiteral("altro"))
                 .code,
             0);
    // The second entry carries the login from the command line, while the stored one remains for
    // commands that give none.
    QCOMPARE(pending()[1][u"login"].toString(), QStringLiteral("altro"));

    // parts renders the requests with the stored login, and never prints the password.
    const CliRun parts = cli({QStringLiteral("parts"), QStringLiteral("--provider"), QStringLiteral("Chiuso"),
                              QStringLiteral("--json"), QStringLiteral("x")});
    QCOMPARE(parts.code, 0);
    // The request is built from the provider's settings, where user=<login> becomes user=ugo. The
    // template also has a place for the password, so the whole output is searched for it, not just
    // this field.
    const QString request = parts.json()[u"parts"][0][u"request"].toString();
    QVERIFY2(request.contains(QStringLiteral("user=ugo")), qPrintable(request));
    QVERIFY2(!parts.outText().contains(QStringLiteral("sesamo")), qPrintable(parts.outText()));
    // Leaves Chiuso without a login again, as the first checks of this test need to find it.
    QCOMPARE(cli({QStringLiteral("credentials"), QStringLiteral("delete"), QStringLiteral("chiuso")}).code,
             0);
}

// The moc output is included last because the class with Q_OBJECT lives in this .cpp file and must
// be complete by then.
BREVO_TEST_MAIN(TestCliOptions)
#include "tst_cli_options.moc"
