/*
 * Runs the command-line tool as a separate process on a settings.cfg in a temporary directory and
 * checks what comes back: exit code, standard output, standard error and the JSON it prints. Qt
 * Test calls init() before each test function and each data row, so a test starts from a fresh
 * copy of the sample settings and may rewrite or remove it. Tests usually reach the tool through
 * cli(), which hands that directory to runCli(). The random test starts its own processes in
 * batches instead, and the comparison with recorded output makes one directory per recorded row.
 * The exit codes expected here are 0 for success, 1 when the settings, provider or subject cannot
 * be used, and 2 for refused arguments.
 */
#include "common/CliRunner.h"
#include "common/TestEnvironment.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace {

using Run = CliRun;

// Order matters: the "fields" of a provider are compared as an array of two-element arrays, name
// first and template second, so swapped arguments would make the comparison fail.
QJsonArray pair(const QString& a, const QString& b)
{
    return QJsonArray{a, b};
}

} // namespace

// The one piece of state is m_dir, replaced before each test, so the tests do not depend on their
// order. A helper without parameters must stay out of the slots section, or Qt Test would run it
// as a test.
class TestCliProviders : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void providersJson();
    // Qt Test pairs this slot with unreadableFile() by its name: it fills the table first, then
    // the test runs once per row, with init() called again before each.
    void unreadableFile_data();
    void unreadableFile();
    void subjects();
    void partsOfHttpProvider();
    void partsOfMailProvider();
    void passwordFromStdin();
    void subjectThatDoesNotFit();
    void oneCharacterIsCountedNotColoured();
    void numberedSubjectsCountWhatIsListed();
    void existingFilesSendAsBefore();
    void partsShowEncodingAndUnits();

private:
    Run cli(const QStringList& args, const QByteArray& input = {});
    // Held by pointer so that init() can replace it: assigning the new directory destroys the old
    // one, which removes it from disk with whatever the last test left in it.
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestCliProviders::init()
{
    // The directory has to exist before the copy. QFile::copy does not overwrite an existing file,
    // so the copy also relies on the directory being new.
    m_dir = std::make_unique<QTemporaryDir>();
    QFile::copy(testenv::sourcePath(QStringLiteral("tests/providers/data/cli.cfg")),
                QDir(m_dir->path()).filePath(QStringLiteral("settings.cfg")));
}

// The same directory is passed on each call, so several calls in one test see the same
// settings.cfg, including one the test has rewritten in between.
Run TestCliProviders::cli(const QStringList& args, const QByteArray& input)
{
    return runCli(m_dir->path(), args, input);
}

void TestCliProviders::providersJson()
{
    // The sample settings contain a line the tool complains about, yet the exit code stays 0: the
    // complaint is reported and the providers that could be read are still listed.
    const Run r = cli({QStringLiteral("providers"), QStringLiteral("--json")});
    QCOMPARE(r.code, 0);
    const QString box = QStringLiteral(
        "File di configurazione incoerente nella riga 14.\nCorreggere l'errore o eliminare il file");
    // The message has to arrive twice, as readable text on standard error and as an entry of
    // "messages" in the JSON, so that a person and a calling program both learn of it.
    QVERIFY(r.errText().contains(box));
    const QJsonObject o = r.json();
    QCOMPARE(o.value(QStringLiteral("messages")).toArray(),
             (QJsonArray{QJsonObject{{QStringLiteral("text"), box},
                                     {QStringLiteral("caption"), QStringLiteral("Errore")}}}));
    QCOMPARE(o.value(QStringLiteral("subjects")).toArray(),
             (QJsonArray{QStringLiteral("Ciao"), QStringLiteral("Auguri è")}));
    const QJsonArray providers = o.value(QStringLiteral("providers")).toArray();
    QCOMPARE(providers.size(), 2);
    // Comparing whole objects is strict both ways: a missing key fails, and so does an additional
    // one. A key newly printed for this provider therefore has to be added here too. Key order
    // does not matter, but the order of the pairs inside "fields" does.
    QCOMPARE(providers[0].toObject(),
             (QJsonObject{{QStringLiteral("name"), QStringLiteral("Rosso")},
                          {QStringLiteral("mode"), 1},
                          {QStringLiteral("chars"), 160},
                          {QStringLiteral("charsMode"), 2},
                          {QStringLiteral("needsLogin"), true},
                          {QStringLiteral("address"), QStringLiteral("gw.example")},
                          {QStringLiteral("port"), 8080},
                          {QStringLiteral("page"), QStringLiteral("send.php")},
                          {QStringLiteral("reference"), QString()},
                          {QStringLiteral("okString"), QStringLiteral("OK")},
                          {QStringLiteral("delay"), 10},
                          {QStringLiteral("fields"),
                           QJsonArray{pair(QStringLiteral("num"), QStringLiteral("<natpref><numero>")),
                                      pair(QStringLiteral("testo"), QStringLiteral("<testo>")),
                                      pair(QStringLiteral("pw"), QStringLiteral("<password>"))}}}));
    // A mail provider has its own set of keys: "subject" and "countSubjectLength" appear, while
    // "port", "page", "okString", "delay" and "fields" must be absent, since the whole object is
    // compared.
    QCOMPARE(providers[1].toObject(),
             (QJsonObject{{QStringLiteral("name"), QStringLiteral("Posta")},
                          {QStringLiteral("mode"), 2},
                          {QStringLiteral("chars"), 20},
                          {QStringLiteral("charsMode"), 1},
                          {QStringLiteral("needsLogin"), false},
                          {QStringLiteral("address"), QStringLiteral("<numero>@sms.example")},
                          {QStringLiteral("subject"), QStringLiteral("Da <mittente>")},
                          {QStringLiteral("countSubjectLength"), true}}));

    const Run plain = cli({QStringLiteral("providers")});
    QCOMPARE(plain.code, 0);
    // Two providers give two line ends. The complaint about the settings must therefore stay off
    // standard output, or a script reading one provider per line would take it for a provider.
    QCOMPARE(plain.out.count('\n'), 2);
    QVERIFY(plain.out.startsWith("Rosso\t"));
}

void TestCliProviders::unreadableFile_data()
{
    QTest::addColumn<QByteArray>("file"); // empty: no file at all
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("caption");
    QTest::newRow("missing") << QByteArray() << QStringLiteral("settings.cfg non trovato.")
                             << QStringLiteral("Brevomatrix");
    // The first line of the file is its version. 1.5 is refused here, while the files written with
    // 1.4 elsewhere in these tests are accepted. The rest of the row is a plausible provider, so
    // the version is what decides.
    QTest::newRow("newer version") << QByteArray("1.5\n[A]\n#mode=MAIL\n")
                                   << QStringLiteral("Versione file di configurazione incompatibile")
                                   << QStringLiteral("Errore");
}

void TestCliProviders::unreadableFile()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, text);
    QFETCH(QString, caption);
    const QString path = QDir(m_dir->path()).filePath(QStringLiteral("settings.cfg"));
    // init() has already put a good copy here, so it has to go first; for the "missing" row
    // nothing replaces it.
    QFile::remove(path);
    if (!file.isEmpty())
        testenv::writeFile(path, file);
    const Run r = cli({QStringLiteral("providers"), QStringLiteral("--json")});
    // Even on failure the tool prints JSON: the exit code is 1, but "messages" still carries the
    // text and caption, so a caller can parse the output whatever the code. The "providers" check
    // accepts an empty list as well as an absent key, because toArray() gives an empty array for
    // both.
    QCOMPARE(r.code, 1);
    QVERIFY(r.errText().contains(text));
    QCOMPARE(r.json().value(QStringLiteral("messages")).toArray(),
             (QJsonArray{QJsonObject{{QStringLiteral("text"), text}, {QStringLiteral("caption"), caption}}}));
    QCOMPARE(r.json().value(QStringLiteral("providers")).toArray(), QJsonArray());
    // The failure belongs to reading the settings and not to one command, so "subjects" has to end
    // with 1 as well.
    QCOMPARE(cli({QStringLiteral("subjects")}).code, 1);
}

void TestCliProviders::subjects()
{
    const Run r = cli({QStringLiteral("subjects")});
    QCOMPARE(r.code, 0);
    // The output is decoded as UTF-8 before comparing, so an "è" printed in another encoding would
    // fail here. The final line end is part of the expected text.
    QCOMPARE(QString::fromUtf8(r.out), QStringLiteral("Ciao\nAuguri è\n"));
}

void TestCliProviders::partsOfHttpProvider()
{
    // The provider is called Rosso in the settings; asking for ROSSO checks that the name is
    // matched without regard to case. With a maximum of 12, the four characters of "1/3 " leave 8
    // for text in each part.
    const Run r = cli({QStringLiteral("parts"), QStringLiteral("--provider"), QStringLiteral("ROSSO"),
                       QStringLiteral("--max"), QStringLiteral("12"), QStringLiteral("--subject"),
                       QStringLiteral("<subsms>/<nofsms> "), QStringLiteral("--to"),
                       QStringLiteral("Anna,39,347,1234567"), QStringLiteral("--json"),
                       QStringLiteral("ciao è tardi\na tutti")});
    QCOMPARE(r.code, 0);
    const QJsonObject o = r.json();
    QCOMPARE(o.value(QStringLiteral("count")).toInt(), 3);
    // The line break is CR LF: two characters, two "+" in the request.
    QCOMPARE(o.value(QStringLiteral("ranges")).toArray(),
             (QJsonArray{QJsonArray{0, 5}, QJsonArray{7, 14}, QJsonArray{16, 20}}));
    // The number is built from the third and fourth fields of --to, 347 and 1234567; the country
    // prefix 39 is not sent. No password was given, so "pw=" stays empty at the end. %1 is the
    // place where each part puts its encoded text.
    const QString url = QStringLiteral("http://gw.example:8080/send.php?num=3471234567&testo=%1&pw=");
    // Ranges are inclusive positions in the text after its line break has become two characters.
    // Eight characters from position 0 would cut into "tardi", so the first part ends at 5 and the
    // blank at 6 is dropped; 7 to 14 is exactly eight characters; the blank at 15 is dropped as
    // well. The "text" member keeps "è" while the request carries a plain "e".
    QCOMPARE(o.value(QStringLiteral("parts")).toArray(),
             (QJsonArray{QJsonObject{{QStringLiteral("subject"), QStringLiteral("1/3 ")},
                                     {QStringLiteral("text"), QStringLiteral("ciao è")},
                                     {QStringLiteral("request"), url.arg(QStringLiteral("1%2F3+ciao+e"))}},
                         QJsonObject{{QStringLiteral("subject"), QStringLiteral("2/3 ")},
                                     {QStringLiteral("text"), QStringLiteral("tardi\r\na")},
                                     {QStringLiteral("request"), url.arg(QStringLiteral("2%2F3+tardi++a"))}},
                         QJsonObject{{QStringLiteral("subject"), QStringLiteral("3/3 ")},
                                     {QStringLiteral("text"), QStringLiteral("tutti")},
                                     {QStringLiteral("request"), url.arg(QStringLiteral("3%2F3+tutti"))}}}));

    // Both options are needed to see this result: without the first the cut could move to a blank,
    // and without the second the blank that opens the next part could be dropped.
    const Run plain = cli({QStringLiteral("parts"), QStringLiteral("--provider"), QStringLiteral("Rosso"),
                           QStringLiteral("--no-space-break"), QStringLiteral("--keep-leading-spaces"),
                           QStringLiteral("--max"), QStringLiteral("5"), QStringLiteral("ab cd e")});
    QCOMPARE(plain.code, 0);
    QVERIFY(plain.out.contains("intervallo 0-4\nintervallo 5-6\n")); // "ab cd" / " e": hard cut, blank kept
}

void TestCliProviders::partsOfMailProvider()
{
    // 20 characters, "Da Mario" counted: 12 of text per mail.
    const Run r =
        cli({QStringLiteral("parts"), QStringLiteral("--provider"), QStringLiteral("Posta"),
             QStringLiteral("--subject"), QStringLiteral("Da <mittente>"), QStringLiteral("--sender"),
             QStringLiteral("Mario"), QStringLiteral("--to"), QStringLiteral("Anna,39,347,1234567"),
             QStringLiteral("--json"), QStringLiteral("abcdefghijklmnopqrstu")});
    QCOMPARE(r.code, 0);
    const QJsonObject o = r.json();
    // The text has 21 letters. Twelve fit into the first mail, positions 0 to 11, and the
    // remaining nine, 12 to 20, go into the second.
    QCOMPARE(o.value(QStringLiteral("count")).toInt(), 2);
    QCOMPARE(o.value(QStringLiteral("ranges")).toArray(),
             (QJsonArray{QJsonArray{0, 11}, QJsonArray{12, 20}}));
    // Subject and recipient are the same for both mails, so the body alone varies. The address
    // template uses <numero>, which gives 1234567 without the 347 prefix, unlike the web provider,
    // whose template puts <natpref> in front.
    const auto mail = [](const char* body) {
        return QJsonObject{{QStringLiteral("subject"), QStringLiteral("Da Mario")},
                           {QStringLiteral("body"), QString::fromLatin1(body)},
                           {QStringLiteral("to"), QStringLiteral("1234567@sms.example")}};
    };
    QCOMPARE(o.value(QStringLiteral("parts")).toArray(),
             (QJsonArray{mail("abcdefghijkl"), mail("mnopqrstu")}));
}

void TestCliProviders::passwordFromStdin()
{
    const QStringList args{QStringLiteral("parts"), QStringLiteral("--provider"), QStringLiteral("Rosso"),
                           QStringLiteral("--password-stdin"), QStringLiteral("--json")};
    // Just the first line of standard input is the password: neither its line end nor the second
    // line may reach the request, which is why the check is on how the request ends.
    const Run r = cli(args + QStringList{QStringLiteral("ciao")}, "s3gr3to\nnot read\n");
    QCOMPARE(r.code, 0);
    const QJsonArray parts = r.json().value(QStringLiteral("parts")).toArray();
    QCOMPARE(parts.size(), 1);
    QVERIFY(parts[0]
                .toObject()
                .value(QStringLiteral("request"))
                .toString()
                .endsWith(QStringLiteral("&pw=s3gr3to")));

    // A text of "-" together with --password-stdin is refused with 2, and so is a password given
    // directly as an argument. These are errors of usage, distinct from the 1 given for settings
    // or data that cannot be used.
    QCOMPARE(cli(args + QStringList{QStringLiteral("-")}, "s3gr3to\ntext\n").code, 2);
    QCOMPARE(cli({QStringLiteral("parts"), QStringLiteral("--provider"), QStringLiteral("Rosso"),
                  QStringLiteral("--password"), QStringLiteral("x"), QStringLiteral("ciao")})
                 .code,
             2);
}

void TestCliProviders::subjectThatDoesNotFit()
{
    const Run r = cli({QStringLiteral("parts"), QStringLiteral("--provider"), QStringLiteral("Rosso"),
                       QStringLiteral("--max"), QStringLiteral("10"), QStringLiteral("--subject"),
                       QStringLiteral("undici car"), QStringLiteral("--sender"), QStringLiteral("x"),
                       QStringLiteral("--json"), QStringLiteral("testo")});
    QCOMPARE(r.code, 0); // ten characters of subject in ten: it fits, but leaves no part
    QCOMPARE(r.json().value(QStringLiteral("count")).toInt(), 0);

    // One character more than before: "undici char" has eleven characters against a maximum of
    // ten. Now the tool fails with 1 and leaves standard output empty, so a caller cannot mistake
    // a partial list for a result.
    const Run over = cli({QStringLiteral("parts"), QStringLiteral("--provider"), QStringLiteral("Rosso"),
                          QStringLiteral("--max"), QStringLiteral("10"), QStringLiteral("--subject"),
                          QStringLiteral("undici char"), QStringLiteral("testo")});
    QCOMPARE(over.code, 1);
    QVERIFY(over.out.isEmpty());
    QVERIFY(
        over.errText().contains(QStringLiteral("Attenzione: Argomento troppo lungo o lunghezza massima del "
                                               "messaggio troppo piccola...\nFai tu... ")));
    // An unknown provider name ends with 1, like unusable data, and not with the 2 of a usage
    // error.
    QCOMPARE(cli({QStringLiteral("parts"), QStringLiteral("--provider"), QStringLiteral("Verde"),
                  QStringLiteral("x")})
                 .code,
             1);
}

void TestCliProviders::oneCharacterIsCountedNotColoured()
{
    const Run r = cli({QStringLiteral("parts"), QStringLiteral("--provider"), QStringLiteral("Rosso"),
                       QStringLiteral("--json"), QStringLiteral("a")});
    QCOMPARE(r.code, 0);
    QCOMPARE(r.json().value(QStringLiteral("count")).toInt(), 1);
    // A lone character still makes one part, but no range is listed for it. The number of ranges
    // can therefore differ from "count", and code that pairs the two has to allow for that.
    QCOMPARE(r.json().value(QStringLiteral("ranges")).toArray(), QJsonArray());
    QCOMPARE(r.json().value(QStringLiteral("parts")).toArray().size(), 1);
}

void TestCliProviders::numberedSubjectsCountWhatIsListed()
{
    // 300 random messages whose subject numbers the parts, through the web gateway and the mail
    // gateway that counts the subject: the count is the number of parts listed, and every part's
    // subject says "k/n" (or "[k]") with k its place and n the count.
    struct Case
    {
        QStringList args;
        QString subject;
    };
    const QStringList subjects = {QStringLiteral("<subsms>/<nofsms> "), QStringLiteral("(<subsms>/<nofsms>)"),
                                  QStringLiteral("[<subsms>]"),
                                  QStringLiteral("<mittente> <subsms>/<nofsms>: ")};
    // Three of the twelve characters are blanks, so about a quarter of each text offers a place to
    // cut. There is no dash, so no text can begin like an option.
    const char alphabet[] = "abcdefgh   \\";
    // The fixed seed makes each run draw the same 300 cases, so a failing case number can be
    // reproduced. Adding, removing or reordering a draw changes the cases that follow, and with
    // them the totals checked at the end.
    QRandomGenerator rng(300);
    QList<Case> cases;
    for (int i = 0; i < 300; ++i) {
        QString text;
        const int len = 1 + int(rng.bounded(i % 10 == 0 ? 3000 : 700));
        // bounded() excludes its upper limit, and sizeof counts the terminating zero of the
        // literal, hence the minus one: indexes run from 0 to 11.
        for (int j = 0; j < len; ++j)
            text += QLatin1Char(alphabet[rng.bounded(int(sizeof alphabet - 1))]);
        // A third in small parts, where the part numbers soon take two or three of the characters;
        // the "Ada k/n: " subject only where even three digits leave room.
        const int max = i % 3 == 0   ? 12 + int(rng.bounded(8))
                        : i % 3 == 1 ? 20 + int(rng.bounded(30))
                                     : 16 + int(rng.bounded(145));
        const QString subject = subjects[int(rng.bounded(i % 3 == 0 ? 3 : int(subjects.size())))];
        cases.append({{QStringLiteral("parts"), QStringLiteral("--provider"),
                       i % 2 ? QStringLiteral("Posta") : QStringLiteral("Rosso"), QStringLiteral("--max"),
                       QString::number(max), QStringLiteral("--subject"), subject, QStringLiteral("--sender"),
                       QStringLiteral("Ada"), QStringLiteral("--json"), text},
                      subject});
    }

    // Eight tools at a time, each bounded like runCli.
    QList<CliRun> runs(cases.size());
    // All processes of a batch are started before the first is waited for, so they run side by
    // side. The next batch starts after the last of them is done, which limits how many exist at
    // once.
    for (qsizetype first = 0; first < cases.size(); first += 8) {
        std::vector<std::unique_ptr<QProcess>> batch;
        for (qsizetype i = first; i < qMin(first + 8, cases.size()); ++i) {
            auto p = std::make_unique<QProcess>();
            p->start(QStringLiteral(BREVO_CLI),
                     QStringList{QStringLiteral("--dir"), m_dir->path()} + cases[i].args);
            batch.push_back(std::move(p));
        }
        for (size_t j = 0; j < batch.size(); ++j) {
            QProcess& p = *batch[j];
            // The limit is 20 seconds per wait. After kill() a second wait is needed so that the
            // process has really ended before its status and output are read. A killed process
            // does not count as a normal exit, so its code becomes -1 and the later check for 0
            // fails.
            if (!p.waitForFinished(20000)) {
                p.kill();
                p.waitForFinished();
            }
            // The list was given its full size beforehand, so a result lands at the index of its
            // case: the third process of the batch starting at 16 fills runs[18].
            CliRun& r = runs[first + qsizetype(j)];
            r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
            r.out = p.readAllStandardOutput();
            r.err = p.readAllStandardError();
        }
    }

    // The first group is the place of the part and the second, if there is a slash, the total. The
    // pattern takes the first number in the subject, which works because neither the sender "Ada"
    // nor the templates contain digits of their own.
    const QRegularExpression numbers(QStringLiteral("(\\d+)(?:/(\\d+))?"));
    int twoDigits = 0;
    int threeDigits = 0;
    for (qsizetype i = 0; i < cases.size(); ++i) {
        // Shown when a check fails: the case number and the start of its arguments, cut to 120
        // characters because a text can be 3000 long.
        const QByteArray what =
            "case " + QByteArray::number(i) + ": " + cases[i].args.join(u' ').left(120).toUtf8();
        QVERIFY2(runs[i].code == 0, what + runs[i].err);
        const QJsonObject o = runs[i].json();
        const int count = o.value(QStringLiteral("count")).toInt();
        const QJsonArray parts = o.value(QStringLiteral("parts")).toArray();
        QVERIFY2(parts.size() == count, what);
        // Ranges are compared from two parts up, since a single part may come without one.
        if (parts.size() > 1)
            QVERIFY2(o.value(QStringLiteral("ranges")).toArray().size() == count, what);
        for (qsizetype k = 0; k < parts.size(); ++k) {
            const QRegularExpressionMatch m =
                numbers.match(parts[k].toObject().value(QStringLiteral("subject")).toString());
            // k counts from 0 and the subjects from 1. The total is checked separately below,
            // because "[<subsms>]" does not contain it and its second group stays empty.
            QVERIFY2(m.hasMatch() && m.captured(1).toInt() == k + 1, what);
            if (cases[i].subject.contains(QStringLiteral("<nofsms>")))
                QVERIFY2(m.captured(2).toInt() == count, what);
        }
        // A case with 100 parts or more counts in both totals. Without these totals the test could
        // pass on short messages alone and never try the case where a longer number shrinks the
        // room for text and so raises the count again.
        twoDigits += count >= 10;
        threeDigits += count >= 100;
    }
    // The draw reaches the counts where the numbers gain digits.
    QVERIFY2(twoDigits > 100, qPrintable(QString::number(twoDigits)));
    QVERIFY2(threeDigits > 10, qPrintable(QString::number(threeDigits)));
}

// Every settings.cfg the tests and the sample hold, with texts that reach every escape: the
// requests, subjects and cuts are byte for byte those the tool printed before the directives of
// today's gateways existed (recorded in tests/providers/data/requests-1.4.jsonl).
void TestCliProviders::existingFilesSendAsBefore()
{
    QFile f(testenv::sourcePath(QStringLiteral("tests/providers/data/requests-1.4.jsonl")));
    QVERIFY(f.open(QIODevice::ReadOnly));
    int rows = 0;
    while (!f.atEnd()) {
        const QJsonObject row = QJsonDocument::fromJson(f.readLine()).object();
        // A line that is not a JSON object parses to an empty one, so a damaged record fails here
        // instead of being compared as if it held nothing.
        QVERIFY(!row.isEmpty());
        QTemporaryDir dir;
        const QString cfg = QDir(dir.path()).filePath(QStringLiteral("settings.cfg"));
        // A row carries its settings inline or names a file to copy. Inline settings are written
        // as Latin-1, one byte per character, and the file object goes out of scope, and so is
        // flushed and closed, before the tool runs.
        if (row.contains(u"settings")) {
            QFile out(cfg);
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write(row[u"settings"].toString().toLatin1());
        } else {
            QVERIFY(QFile::copy(testenv::sourcePath(row[u"cfg"].toString()), cfg));
        }
        QStringList args;
        for (const QJsonValue& a : row[u"args"].toArray())
            args << a.toString();
        const Run r = runCli(dir.path(), args);
        QCOMPARE(r.code, 0);
        const QJsonObject before = row[u"output"].toObject();
        const QJsonObject now = r.json();
        const QString where = row[u"cfg"].toString() + u' ' + args.join(u' ');
        QVERIFY2(now[u"count"] == before[u"count"] && now[u"ranges"] == before[u"ranges"], qPrintable(where));
        const QJsonArray partsBefore = before[u"parts"].toArray();
        const QJsonArray partsNow = now[u"parts"].toArray();
        // Equal sizes have to be established first, because the loop below uses one index for both
        // lists.
        QCOMPARE(partsNow.size(), partsBefore.size());
        for (qsizetype i = 0; i < partsBefore.size(); ++i) {
            const QJsonObject b = partsBefore[i].toObject();
            const QJsonObject n = partsNow[i].toObject();
            // The loop walks the recorded keys, so each of them must be present with the same
            // value, while keys added to the output since then are tolerated.
            for (auto it = b.begin(); it != b.end(); ++it)
                QVERIFY2(n.value(it.key()) == it.value(), qPrintable(where + u' ' + it.key()));
        }
        ++rows;
    }
    // Guards against a recording that is empty or cut short, with which the loop would pass
    // without testing much.
    QVERIFY(rows > 50);
}

// With #counter=gsm each part says how the network carries it and what it costs; 160 euro signs
// (two septets each) are two full GSM-7 SMS, not one.
void TestCliProviders::partsShowEncodingAndUnits()
{
    QFile cfg(QDir(m_dir->path()).filePath(QStringLiteral("settings.cfg")));
    // Opening for writing empties the copy made by init(), so Rete is the one provider in the
    // file.
    QVERIFY(cfg.open(QIODevice::WriteOnly));
    cfg.write("1.4\n[Rete]\n#mode=HTTPGET\n#address=127.0.0.1\n#port=9\n#page=s\n#okstring=OK\n#chars=160\n"
              "#counter=gsm\n#charset=utf-8\ncoding=<coding>\ntext=<testo>\n");
    // Closing flushes the buffer; the tool is another process and would otherwise find an
    // incomplete file.
    cfg.close();
    const QString euro(160, QChar(0x20AC));
    // The last letter is not in the GSM-7 alphabet and so needs UCS-2. Being in a part of its own,
    // it leaves the two euro parts in the cheaper encoding.
    const Run r = cli({QStringLiteral("parts"), QStringLiteral("--provider"), QStringLiteral("Rete"),
                       QStringLiteral("--json"), euro + QStringLiteral("\\È")});
    QCOMPARE(r.code, 0);
    const QJsonArray parts = r.json()[u"parts"].toArray();
    QCOMPARE(parts.size(), 3);
    const QString enc[] = {QStringLiteral("GSM-7"), QStringLiteral("GSM-7"), QStringLiteral("UCS-2")};
    // Units are counted in the encoding of the part: 80 euro signs at two septets make 160, and
    // the single "È" in UCS-2 makes 1.
    const int units[] = {160, 160, 1};
    for (int i = 0; i < 3; ++i) {
        const QJsonObject p = parts[i].toObject();
        QCOMPARE(p[u"encoding"].toString(), enc[i]);
        QCOMPARE(p[u"units"].toInt(), units[i]);
    }
    QCOMPARE(parts[0].toObject()[u"text"].toString(), QString(80, QChar(0x20AC)));
    QVERIFY(parts[0].toObject()[u"request"].toString().contains(QStringLiteral("coding=0&text=%E2%82%AC")));
    // The request ends right after %C3%88, the UTF-8 form of "È", so the backslash typed before it
    // is not sent. <coding> gives 0 for a GSM-7 part and 2 for a UCS-2 part, and "forcing" names
    // the character that made UCS-2 necessary.
    QVERIFY(parts[2].toObject()[u"request"].toString().endsWith(QStringLiteral("coding=2&text=%C3%88")));
    QCOMPARE(parts[2].toObject()[u"forcing"].toString(), QStringLiteral("È"));

    const QJsonObject listed = cli({QStringLiteral("providers"), QStringLiteral("--json")})
                                   .json()[u"providers"]
                                   .toArray()
                                   .first()
                                   .toObject();
    QCOMPARE(listed[u"counter"].toString(), QStringLiteral("gsm"));
    QCOMPARE(listed[u"charset"].toString(), QStringLiteral("utf-8"));
    // A directive that is not set leaves its key out of the listing altogether, rather than giving
    // an empty value.
    QVERIFY(!listed.contains(u"body"));
}

// Q_OBJECT is used in a source file here, so the generated .moc has to be included, and after the
// class definition it refers to.
BREVO_TEST_MAIN(TestCliProviders)
#include "tst_cli_providers.moc"
