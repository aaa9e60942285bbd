/*
 * Feeds the provider configuration reader with fixture files, small inline texts, a missing path
 * and an in-memory device, and checks the providers, subjects, readable flag and message boxes
 * that come back. Each test hands the reader its own RecordingPrompter, then compares the recorded
 * boxes with the exact texts expected. Small helpers turn the result into a list of names or pick
 * one provider by position and kind. The names are compared before a provider is picked, because
 * picking checks no bounds.
 */
#include "common/RecordingPrompter.h"
#include "common/TestEnvironment.h"
#include "providers/CHttpProvider.h"
#include "providers/CMailProvider.h"
#include "providers/LoadProviders.h"

#include <QBuffer>
#include <QDir>

#include <climits>

namespace {

// The number is the physical line in the file, counted from 1. The whole text is compared, line
// break included, so it must match the reader's wording to the letter.
QString incoherent(int line)
{
    return QStringLiteral(
               "File di configurazione incoerente nella riga %1.\nCorreggere l'errore o eliminare il file")
        .arg(line);
}

// In the rows below this box comes with readable false, while an incoherent line leaves readable
// true.
const QString kIncompatible = QStringLiteral("Versione file di configurazione incompatibile");

LoadedProviders loadFixture(const char* name, RecordingPrompter& prompter)
{
    QFile f(testenv::sourcePath(QStringLiteral("tests/providers/data/") + QLatin1String(name)));
    // A missing fixture aborts the run, so it can't pass for a file without providers.
    if (!f.open(QIODevice::ReadOnly))
        qFatal("fixture %s missing", name);
    return LoadProviders(f, prompter);
}

// Keeps the order of the list and shows an unnamed provider as an empty string, so one comparison
// settles count, order and names.
QByteArrayList names(const LoadedProviders& r)
{
    QByteArrayList out;
    for (const CProviderRef& p : r.providers)
        out << p->name;
    return out;
}

// The index must be below the number of providers, since stepping past the end is undefined. A
// failed QCOMPARE on the names leaves the test before it gets here.
const CProvider& at(const LoadedProviders& r, int i)
{
    return *std::next(r.providers.begin(), i)->get();
}

const CHttpProvider& http(const LoadedProviders& r, int i)
{
    const auto* p = dynamic_cast<const CHttpProvider*>(&at(r, i));
    // The QVERIFY macros leave by a bare return, which a function returning a reference can't use,
    // hence qFatal.
    if (!p)
        qFatal("provider %d is not an HTTP provider", i);
    return *p;
}

const CMailProvider& mail(const LoadedProviders& r, int i)
{
    const auto* p = dynamic_cast<const CMailProvider*>(&at(r, i));
    if (!p)
        qFatal("provider %d is not a mail provider", i);
    return *p;
}

// Every box of the reader is a warning titled "Errore".
void checkBoxes(const RecordingPrompter& prompter, const QStringList& texts)
{
    // An empty list demands that no box was shown. A mismatch returns from this helper only: the
    // calling test counts as failed but runs on.
    QCOMPARE(prompter.texts(), texts);
    for (const RecordingPrompter::Box& b : prompter.boxes()) {
        QCOMPARE(b.caption, QStringLiteral("Errore"));
        QCOMPARE(b.icon, Prompter::Icon::Warning);
        QCOMPARE(b.buttons, Prompter::Buttons::Ok);
    }
}

} // namespace

// Qt Test runs the private slots as test functions and pairs smallFiles with smallFiles_data by
// name, so the two must be renamed together.
class TestLoadProviders : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void commentsAndLineEnds();
    void sectionsAndSubjects();
    void httpDirectives();
    void mailDirectives();
    void errorStopsButKeepsEarlierProviders();
    void smallFiles_data();
    void smallFiles();
    void missingFile();
    void readsFromAnyDevice();
};

void TestLoadProviders::commentsAndLineEnds()
{
    RecordingPrompter prompter;
    const LoadedProviders r = loadFixture("comments.cfg", prompter);
    checkBoxes(prompter, {});
    QVERIFY(r.readable);
    QCOMPARE(names(r), (QByteArrayList{"Uno", "Due"}));
    const CHttpProvider& uno = http(r, 0);
    QCOMPARE(uno.GetMode(), 1);
    // Comment markers inside a value are plain text. A line consisting of the opening marker does
    // start a block, as the last row of smallFiles_data shows.
    QCOMPARE(uno.address, QByteArray("a /* not a comment */"));
    QCOMPARE(uno.chars, 120);                     // both "#chars" lines sit in comments
    QCOMPARE(uno.okString, QByteArray("ok\rok")); // a lone CR is part of the line
    QCOMPARE(uno.page, QByteArray("p"));          // CR LF line end removed
    const CMailProvider& due = mail(r, 1);
    QCOMPARE(due.address, QByteArray("<numero>@mail.example"));
    QCOMPARE(due.chars, 90); // last line without a line end
    QVERIFY(r.subjects.isEmpty());
}

void TestLoadProviders::sectionsAndSubjects()
{
    RecordingPrompter prompter;
    const LoadedProviders r = loadFixture("sections.cfg", prompter);
    checkBoxes(prompter, {});
    // The subject section inside "Aperto" does not close it; "Aperto2" is replaced by "Secondo"
    // before any mode line; "[subject] " with its blank names a provider; "[]" an unnamed one.
    QCOMPARE(names(r), (QByteArrayList{"Aperto", "Secondo", "subject", ""}));
    QCOMPARE(http(r, 0).address, QByteArray("first.example"));
    // 120 is also what the provider "Defaults" has in httpDirectives: the "#chars=10" among the
    // subjects below did not reach this provider.
    QCOMPARE(http(r, 0).chars, 120);
    QCOMPARE(http(r, 0).GetMode(), 3);
    QCOMPARE(http(r, 1).GetMode(), 1);
    QCOMPARE(mail(r, 2).address, QByteArray("x@y"));
    QCOMPARE(http(r, 3).GetMode(), 3);
    // Inside a subject section a line with a hash is a subject like the others, and a leading
    // blank is kept.
    QCOMPARE(r.subjects, (QList<QByteArray>{"Prima riga", "#chars=10", " Ciao a tutti"}));
}

void TestLoadProviders::httpDirectives()
{
    RecordingPrompter prompter;
    const LoadedProviders r = loadFixture("http.cfg", prompter);
    // Unknown "#" keys are reported and skipped; "#chars = 5" has the key "#chars ".
    checkBoxes(prompter, {incoherent(12), incoherent(18)});
    QCOMPARE(names(r), (QByteArrayList{"Http", "Login", "Defaults", "Numbers", "Pw"}));

    const CHttpProvider& h = http(r, 0);
    // Web providers report mode 1 or 3, mail providers 2. Encryption is a separate flag: mode 1
    // has it off here and on in "Numbers" below.
    QCOMPARE(h.GetMode(), 1);
    QCOMPARE(h.chars, 42);
    QCOMPARE(h.address, QByteArray("gw.example"));
    QCOMPARE(h.page, QByteArray("cgi/send")); // the later line wins
    QCOMPARE(h.reference, QByteArray("http://gw.example/form"));
    QCOMPARE(h.okString, QByteArray("Messaggio inviato"));
    QCOMPARE(h.port, 8080);
    QCOMPARE(h.delay, -250);
    QCOMPARE(h.charsMode, 2);
    QVERIFY(!h.tls);
    // Fields keep their order and their duplicates ("num" comes twice), and the placeholders are
    // stored unrendered.
    QCOMPARE(h.fields, (QList<CFormField>{{"num", "<natpref><numero>"},
                                          {"testo", "<testo>"},
                                          {"num", "again"},
                                          {"pwd", "<Password>"},
                                          {"from", "<mittente>"},
                                          {"", "empty name"}}));
    QVERIFY(!h.needsLogin); // "<Password>" does not count: that test is case-sensitive

    QVERIFY(http(r, 1).needsLogin); // "xlogin"
    QVERIFY(http(r, 4).needsLogin); // "<password>"

    const CHttpProvider& d = http(r, 2);
    QCOMPARE(d.GetMode(), 3);
    QVERIFY(d.tls);
    QCOMPARE(d.port, 443);
    QCOMPARE(d.chars, 120);
    QCOMPARE(d.charsMode, 1);
    QCOMPARE(d.delay, 0);
    QVERIFY(d.address.isEmpty() && d.page.isEmpty() && d.okString.isEmpty() && d.reference.isEmpty());
    QVERIFY(d.fields.isEmpty());
    QVERIFY(!d.needsLogin);

    const CHttpProvider& n = http(r, 3);
    QCOMPARE(n.GetMode(), 1);
    QVERIFY(n.tls);
    // Numbers are stored without a range check: a port of INT_MAX and a negative charsMode stay as
    // they are. A maximum of 0 matters later, since such a message is cut into no parts.
    QCOMPARE(n.chars, 0);
    QCOMPARE(n.port, INT_MAX);
    QCOMPARE(n.delay, 7);
    QCOMPARE(n.charsMode, -3);
}

void TestLoadProviders::mailDirectives()
{
    RecordingPrompter prompter;
    const LoadedProviders r = loadFixture("mail.cfg", prompter);
    // In a mail section "#chars = 5" is an unknown key and ends the file; "Vuoto" was open.
    checkBoxes(prompter, {incoherent(17)});
    QCOMPARE(names(r), (QByteArrayList{"Posta", "Zero", "Spazio"}));
    const CMailProvider& p = mail(r, 0);
    QCOMPARE(p.GetMode(), 2);
    QCOMPARE(p.address, QByteArray("<numero>@sms.example"));
    QCOMPARE(p.chars, 140);
    QCOMPARE(p.subject, QByteArray("Da <mittente>"));
    QVERIFY(p.countSubjectLength); // "00" is not "0"
    // "#charsmode" is refused in a mail section, as a row of smallFiles_data shows, so 1 is the
    // value a mail provider starts with.
    QCOMPARE(p.charsMode, 1);
    QVERIFY(!p.needsLogin);
    // The value behaves as text, not as a number: exactly "0" switches the counting off, while
    // "00" and " 0" leave it on.
    QVERIFY(!mail(r, 1).countSubjectLength);
    QVERIFY(mail(r, 2).countSubjectLength); // " 0"
}

void TestLoadProviders::errorStopsButKeepsEarlierProviders()
{
    RecordingPrompter prompter;
    const LoadedProviders r = loadFixture("third.cfg", prompter);
    checkBoxes(prompter, {incoherent(11)});
    // An incoherent line does not clear this flag, so a caller can't take it as a sign that the
    // whole file was read.
    QVERIFY(r.readable);
    QCOMPARE(names(r), (QByteArrayList{"A", "B"}));
    QCOMPARE(r.subjects, (QList<QByteArray>{"Argomento uno"}));
}

void TestLoadProviders::smallFiles_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QByteArrayList>("providers");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<bool>("readable");

    const QStringList none;
    // P has no line after its mode, so the end of the file must close it. Its name in the result
    // shows that the version line was accepted.
    const QByteArray p = "[P]\n#mode=HTTPGET\n";
    QTest::newRow("empty file") << QByteArray() << QByteArrayList{} << none << true;
    QTest::newRow("version only") << QByteArray("1.4\n") << QByteArrayList{} << none << true;
    // The version rows fit a byte-by-byte comparison that accepts whatever sorts no later than
    // "1.4". " 1.5" passes because a blank sorts before "1"; "1.40" and "1.4 " extend "1.4" and so
    // sort after it, as do "2.0", "Versione" and "[P]".
    QTest::newRow("header before version") << p << QByteArrayList{} << QStringList{kIncompatible} << false;
    QTest::newRow("1.4 and a blank") << "1.4 \n" + p << QByteArrayList{} << QStringList{kIncompatible}
                                     << false;
    QTest::newRow("blank and 1.5") << " 1.5\n" + p << QByteArrayList{"P"} << none << true;
    QTest::newRow("1.40") << "1.40\n" + p << QByteArrayList{} << QStringList{kIncompatible} << false;
    QTest::newRow("2.0") << "2.0\n" + p << QByteArrayList{} << QStringList{kIncompatible} << false;
    QTest::newRow("letters") << "Versione\n" + p << QByteArrayList{} << QStringList{kIncompatible} << false;
    QTest::newRow("1.3") << "1.3\n" + p << QByteArrayList{"P"} << none << true;
    QTest::newRow("1") << "1\n" + p << QByteArrayList{"P"} << none << true;
    QTest::newRow("0.9") << "0.9\n" + p << QByteArrayList{"P"} << none << true;
    // The mode's value is matched without regard to case, but its key is not: "#MODE" in the next
    // row is refused.
    QTest::newRow("lower-case modes")
        << QByteArray("1.4\n[A]\n#mode=mail\n[B]\n#mode=httpget\n[C]\n#mode=httppost\n[D]\n#mode=Httpsget\n")
        << QByteArrayList{"A", "B", "C", "D"} << none << true;
    QTest::newRow("capital prefix") << QByteArray("1.4\n[A]\n#MODE=HTTPGET\n") << QByteArrayList{}
                                    << QStringList{incoherent(3)} << true;
    QTest::newRow("unknown mode") << QByteArray("1.4\n[A]\n#mode=FTP\n") << QByteArrayList{}
                                  << QStringList{incoherent(3)} << true;
    // The value is not trimmed, so one trailing blank makes the mode unknown.
    QTest::newRow("mode line with a blank")
        << QByteArray("1.4\n[A]\n#mode=MAIL \n") << QByteArrayList{} << QStringList{incoherent(3)} << true;
    QTest::newRow("no mode after version")
        << QByteArray("1.4\nfoo=bar\n") << QByteArrayList{} << QStringList{incoherent(2)} << true;
    // The open provider goes with the faulty line.
    QTest::newRow("header without bracket")
        << QByteArray("1.4\n[A]\n#mode=MAIL\n[A2]\n#mode=MAIL\n[B\n[C]\n#mode=MAIL\n") << QByteArrayList{"A"}
        << QStringList{incoherent(6)} << true;
    // In a web section a line with neither a hash nor an equals sign ends the reading and drops
    // the open provider. An unknown "#" key there is only reported.
    QTest::newRow("line of blanks is not empty") << QByteArray("1.4\n[A]\n#mode=HTTPGET\n   \n")
                                                 << QByteArrayList{} << QStringList{incoherent(4)} << true;
    QTest::newRow("markers with blanks are text") << QByteArray("1.4\n[A]\n#mode=HTTPGET\n /*\n")
                                                  << QByteArrayList{} << QStringList{incoherent(4)} << true;
    QTest::newRow("mail key without hash") << QByteArray("1.4\n[A]\n#mode=MAIL\naddress=x\n")
                                           << QByteArrayList{} << QStringList{incoherent(4)} << true;
    QTest::newRow("charsmode is not a mail key") << QByteArray("1.4\n[A]\n#mode=MAIL\n#charsmode=2\n")
                                                 << QByteArrayList{} << QStringList{incoherent(4)} << true;
    QTest::newRow("every physical line counts")
        << QByteArray("\n; c\r\n1.4\n/*\n\n*/\n[A]\n#mode=MAIL\r\n#address=a\nbroken\n") << QByteArrayList{}
        << QStringList{incoherent(10)} << true;
    QTest::newRow("unknown directive goes on")
        << QByteArray("1.4\n[A]\n#mode=HTTPGET\n#foo=1\n[B]\n#mode=MAIL\n") << QByteArrayList{"A", "B"}
        << QStringList{incoherent(4)} << true;
    // Reaching the end of the file inside a block is no error. A was open when the block began and
    // is still delivered; B is never seen.
    QTest::newRow("unclosed comment hides the rest")
        << QByteArray("1.4\n[A]\n#mode=MAIL\n/*\n[B]\n#mode=MAIL\n") << QByteArrayList{"A"} << none << true;
}

void TestLoadProviders::smallFiles()
{
    QFETCH(QByteArray, file);
    QFETCH(QByteArrayList, providers);
    QFETCH(QStringList, messages);
    QFETCH(bool, readable);
    RecordingPrompter prompter;
    const LoadedProviders r = LoadProviders(file, prompter);
    checkBoxes(prompter, messages);
    QCOMPARE(names(r), providers);
    QCOMPARE(r.readable, readable);
}

void TestLoadProviders::missingFile()
{
    RecordingPrompter prompter;
    const QString old = QDir::currentPath();
    // The bare name is resolved against the current directory, so the test moves to one that must
    // hold no settings.cfg.
    QVERIFY(QDir::setCurrent(testenv::home()));
    const LoadedProviders r = LoadProvidersFile(QStringLiteral("settings.cfg"), prompter);
    // Restored before the checks, because a failing one returns at once and would leave the later
    // tests in the wrong directory.
    QDir::setCurrent(old);
    QVERIFY(!r.readable);
    QVERIFY(r.providers.empty());
    QCOMPARE(prompter.texts(), QStringList{QStringLiteral("settings.cfg non trovato.")});
}

void TestLoadProviders::readsFromAnyDevice()
{
    // Lines that straddle the reader's chunks come out whole.
    QByteArray file = "1.4\n[subject]\n";
    QList<QByteArray> subjects;
    for (int i = 0; i < 20000; ++i) {
        subjects << "Argomento numero " + QByteArray::number(i);
        // Alternating line ends and growing numbers vary the line length, so chunk borders fall at
        // different places within a line. The file comes to about 459,000 bytes.
        file += subjects.last() + (i % 2 ? "\r\n" : "\n");
    }
    // QBuffer works on the array itself, not a copy, so the file must be complete by now and
    // outlive the buffer.
    QBuffer buffer(&file);
    QVERIFY(buffer.open(QIODevice::ReadOnly));
    RecordingPrompter prompter;
    const LoadedProviders r = LoadProviders(buffer, prompter);
    QCOMPARE(r.subjects, subjects);
    QVERIFY(prompter.texts().isEmpty());
}

// The test class is declared in this source file, so the moc output has to be included here for
// its slots to be found.
BREVO_TEST_MAIN(TestLoadProviders)
#include "tst_loadproviders.moc"
