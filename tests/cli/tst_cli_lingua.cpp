/*
 * Runs the command-line tool as a child process under chosen language variables and checks what it
 * says. A Lingua lists variables with their values; cli() puts them into a cleaned environment,
 * starts the tool on a temporary directory and hands back its exit code and both outputs as a Run.
 * Only choice() stays in this process and asks the language functions directly. Qt Test calls
 * init() before each test and each data row, so rows share no files. The other tests look for
 * translated texts, or compare machine-readable output between English and Italian.
 */
#include "common/CliRunner.h"
#include "common/TestEnvironment.h"
#include "shell/Language.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

namespace {

// The session's language variables, as a desktop or a terminal sets them. No locale needs to be
// generated on the machine: Qt reads the names itself.
using Lingua = QList<std::pair<QString, QString>>;

// LANG has the lowest rank of the variables cli() clears, so it decides alone in these two
// sessions.
const Lingua kInglese{{QStringLiteral("LANG"), QStringLiteral("en_US.UTF-8")}};
const Lingua kItaliano{{QStringLiteral("LANG"), QStringLiteral("it_IT.UTF-8")}};

// What one run of the tool gave back. The code stays -1 when the tool did not start, did not end
// in time or crashed, which no row can mistake for the 0, 1 or 2 it expects.
struct Run
{
    int code = -1;
    QByteArray out;
    QByteArray err;
};

} // namespace

// Lets a Lingua travel through a QVariant, as addColumn and QFETCH need. The macro specializes a
// Qt template, so it has to stand outside the anonymous namespace.
Q_DECLARE_METATYPE(Lingua)

class TestCliLingua : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void choice_data();
    void choice();
    void texts_data();
    void texts();
    void parseableOutputsAreTheSame_data();
    void parseableOutputsAreTheSame();

private:
    Run cli(const Lingua& lingua, const QStringList& args);
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestCliLingua::init()
{
    // Replacing the pointer destroys the previous QTemporaryDir, which removes its directory with
    // all that the last row left there.
    m_dir = std::make_unique<QTemporaryDir>();
    QFile::copy(testenv::sourcePath(QStringLiteral("tests/cli/data/settings.cfg")),
                QDir(m_dir->path()).filePath(QStringLiteral("settings.cfg")));
}

// Runs the tool once to its end and collects the result. It checks nothing itself: a run that
// fails comes back as code -1, and the caller's comparison reports it.
Run TestCliLingua::cli(const Lingua& lingua, const QStringList& args)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The machine's own settings go first. An LC_ALL left over from the developer's session would
    // otherwise outrank the LANG that a row sets, and the result would depend on where the test
    // runs.
    for (const char* v : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"})
        env.remove(QString::fromLatin1(v));
    for (const auto& [name, value] : lingua)
        env.insert(name, value);
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(BREVO_CLI), QStringList{QStringLiteral("--dir"), m_dir->path()} + args);
    Run r;
    // A child that hangs gets 20 seconds. The second wait after kill() lets it end before the
    // QProcess is destroyed, and the default Run goes back with empty outputs.
    if (!p.waitForStarted() || !p.waitForFinished(20'000)) {
        p.kill();
        p.waitForFinished();
        return r;
    }
    // exitCode() means nothing after a crash, so a crash is turned into -1 as well.
    r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    return r;
}

// The session's languages against the one the program speaks: English where it has the
// translation, Italian for Italian, for a language it has no translation for and for the C locale.
void TestCliLingua::choice_data()
{
    QTest::addColumn<QString>("sistema");
    QTest::addColumn<QString>("lingua");
    QTest::newRow("English") << QStringLiteral("en_US") << QStringLiteral("en_US");
    // The available translation is plain "en", yet the chosen locale stays en_GB instead of
    // becoming en_US.
    QTest::newRow("British English keeps its country") << QStringLiteral("en_GB") << QStringLiteral("en_GB");
    QTest::newRow("Italian") << QStringLiteral("it_IT") << QStringLiteral("it_IT");
    // Italian goes the other way from English: it_CH is brought back to it_IT and loses its
    // country.
    QTest::newRow("Swiss Italian is Italian") << QStringLiteral("it_CH") << QStringLiteral("it_IT");
    QTest::newRow("no translation") << QStringLiteral("de_DE") << QStringLiteral("it_IT");
    QTest::newRow("C") << QStringLiteral("C") << QStringLiteral("it_IT");
}

void TestCliLingua::choice()
{
    QFETCH(QString, sistema);
    QFETCH(QString, lingua);
    // The list of translations is passed in by hand, so the rule is tested apart from what was
    // built. The check after it ties the two together: "en" must really be among the built-in
    // translations.
    QCOMPARE(language::scegli(QLocale(sistema), {QStringLiteral("en")}).name(), lingua);
    // The translation is built into the library both programs link.
    QVERIFY(language::tradotte().contains(QStringLiteral("en")));
}

// A few texts of each command, as the tool says them in each language. LANGUAGE comes before LANG
// (Qt reads it as gettext does), but not under LC_ALL=C, where scripts expect the default texts.
void TestCliLingua::texts_data()
{
    QTest::addColumn<Lingua>("lingua");
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("code");
    QTest::addColumn<bool>("onStdout");
    QTest::addColumn<QString>("text");
    // The two variables disagree on purpose: LANG alone would give Italian, so an English answer
    // proves that LANGUAGE was read. Its value is a colon-separated list in order of preference.
    const Lingua languageFirst{{QStringLiteral("LANG"), QStringLiteral("it_IT.UTF-8")},
                               {QStringLiteral("LANGUAGE"), QStringLiteral("en_GB:en")}};
    // LANGUAGE asks for English here and must be ignored, because LC_ALL=C switches it off.
    const Lingua cLocale{{QStringLiteral("LC_ALL"), QStringLiteral("C")},
                         {QStringLiteral("LANGUAGE"), QStringLiteral("en")}};
    // LC_MESSAGES must outrank LANG, so this session expects English although LANG is Italian.
    const Lingua messages{{QStringLiteral("LANG"), QStringLiteral("it_IT.UTF-8")},
                          {QStringLiteral("LC_MESSAGES"), QStringLiteral("en_US.UTF-8")}};
    // Keeps each case to one statement. The values must be streamed in the order of the addColumn
    // calls above, since Qt Test matches them by position and type.
    const auto row = [](const char* name, const Lingua& l, const QStringList& args, int code, bool onStdout,
                        const QString& text) {
        QTest::newRow(name) << l << args << code << onStdout << text;
    };
    const QStringList unknown{QStringLiteral("bogus")};
    // The text only has to occur in the output. Ending it with a line break also pins the end of
    // the message, so nothing may follow it on that line.
    row("unknown command, en", kInglese, unknown, 2, false,
        QStringLiteral("unknown command: bogus (see --help)\n"));
    row("unknown command, it", kItaliano, unknown, 2, false,
        QStringLiteral("comando sconosciuto: bogus (vedi --help)\n"));
    row("LANGUAGE before LANG", languageFirst, unknown, 2, false, QStringLiteral("unknown command: bogus"));
    row("LC_MESSAGES", messages, unknown, 2, false, QStringLiteral("unknown command: bogus"));
    row("C locale stays Italian", cLocale, unknown, 2, false, QStringLiteral("comando sconosciuto: bogus"));
    const QStringList help{QStringLiteral("--help")};
    row("--help, en", kInglese, help, 0, true,
        QStringLiteral("Usage: brevomatrix-cli [--dir DIR | --user-dir] COMMAND"));
    row("--help, it", kItaliano, help, 0, true,
        QStringLiteral("Uso: brevomatrix-cli [--dir DIR | --user-dir] COMANDO"));
    const QStringList addHelp{QStringLiteral("queue"), QStringLiteral("add"), QStringLiteral("--help")};
    // The option name is the same in both languages and only the placeholder changes, PROVIDER
    // against GESTORE. That is why the whole piece is compared and not just "--provider".
    row("queue add --help, en", kInglese, addHelp, 0, true, QStringLiteral("  --provider PROVIDER"));
    row("queue add --help, it", kItaliano, addHelp, 0, true, QStringLiteral("  --provider GESTORE"));
    row("option descriptions, en", kInglese, addHelp, 0, true, QStringLiteral("show this help"));
    const QStringList noProvider{QStringLiteral("queue"), QStringLiteral("add"), QStringLiteral("--to"),
                                 QStringLiteral("+393471234567"), QStringLiteral("ciao")};
    row("usage error, en", kInglese, noProvider, 2, false,
        QStringLiteral("queue add: --provider is missing\n"));
    row("usage error, it", kItaliano, noProvider, 2, false, QStringLiteral("queue add: manca --provider\n"));
    const QStringList badNumber{QStringLiteral("parts"), QStringLiteral("--provider"),
                                QStringLiteral("Blu"),   QStringLiteral("--to"),
                                QStringLiteral("+0123"), QStringLiteral("ciao")};
    row("E.164 refusal, en", kInglese, badNumber, 2, false,
        QStringLiteral("+0123: no country code starts with 0"));
    row("E.164 refusal, it", kItaliano, badNumber, 2, false,
        QStringLiteral("+0123: nessun prefisso internazionale comincia con 0"));
    // The directory is fresh and nothing was queued, so the count is 0. English uses the plural
    // for zero, "0 messages", which a simple test for more than one would get wrong.
    const QStringList check{QStringLiteral("queue"), QStringLiteral("load-check")};
    row("load-check, plural, en", kInglese, check, 0, true, QStringLiteral("codaSMS.dat: 0 messages\n"));
    row("load-check, it", kItaliano, check, 0, true, QStringLiteral("codaSMS.dat: 0 messaggi\n"));
    // The command is well formed but finds nothing to delete, so it exits with 1; the mistakes in
    // the command line itself exit with 2.
    const QStringList noCredentials{QStringLiteral("credentials"), QStringLiteral("delete"),
                                    QStringLiteral("Nessuno")};
    row("credentials, en", kInglese, noCredentials, 1, false,
        QStringLiteral("credentials delete: no credentials for Nessuno"));
    const QStringList unknownPref{QStringLiteral("prefs"), QStringLiteral("get"), QStringLiteral("Nulla")};
    row("prefs, en", kInglese, unknownPref, 2, false, QStringLiteral("prefs get: unknown preference: Nulla"));
    row("prefs, it", kItaliano, unknownPref, 2, false,
        QStringLiteral("prefs get: preferenza sconosciuta: Nulla"));
}

void TestCliLingua::texts()
{
    QFETCH(Lingua, lingua);
    QFETCH(QStringList, args);
    QFETCH(QString, text);
    QFETCH(bool, onStdout);
    const Run r = cli(lingua, args);
    const QString said = QString::fromUtf8(onStdout ? r.out : r.err);
    // The text is checked before the code, so that a failure prints what the tool really said.
    QVERIFY2(said.contains(text), qPrintable(said));
    // QTEST compares with the "code" column directly, which is why no QFETCH reads it above.
    QTEST(r.code, "code");
}

// What scripts parse (JSON, the tab-separated lists) is the same in every language.
void TestCliLingua::parseableOutputsAreTheSame_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::newRow("providers --json") << QStringList{QStringLiteral("providers"), QStringLiteral("--json")};
    QTest::newRow("prefs show") << QStringList{QStringLiteral("prefs"), QStringLiteral("show")};
    QTest::newRow("prefs show --json")
        << QStringList{QStringLiteral("prefs"), QStringLiteral("show"), QStringLiteral("--json")};
    QTest::newRow("queue list") << QStringList{QStringLiteral("queue"), QStringLiteral("list")};
    QTest::newRow("queue list --json")
        << QStringList{QStringLiteral("queue"), QStringLiteral("list"), QStringLiteral("--json")};
    QTest::newRow("credentials list --json")
        << QStringList{QStringLiteral("credentials"), QStringLiteral("list"), QStringLiteral("--json")};
}

void TestCliLingua::parseableOutputsAreTheSame()
{
    QFETCH(QStringList, args);
    // A message in the queue, so that the lists have a line to compare.
    const QStringList add{QStringLiteral("queue"),      QStringLiteral("add"),
                          QStringLiteral("--provider"), QStringLiteral("Blu"),
                          QStringLiteral("--to"),       QStringLiteral("Anna=+393471234567"),
                          QStringLiteral("--at"),       QStringLiteral("2030-01-02 03:04:05"),
                          QStringLiteral("ciao")};
    // The message is queued once, in Italian, and both runs below read that same entry. Queuing it
    // once per language would give two entries, and the lists could differ for reasons other than
    // language.
    const Run added = cli(kItaliano, add);
    QVERIFY2(added.code == 0, added.err.constData());
    const Run en = cli(kInglese, args);
    const Run it = cli(kItaliano, args);
    QCOMPARE(en.code, 0);
    QCOMPARE(it.code, 0);
    // Two empty outputs would be equal and prove nothing, so the output must hold something first.
    QVERIFY(!it.out.isEmpty());
    // The raw bytes are compared, without decoding, so a difference in encoding or line ends fails
    // too.
    QCOMPARE(en.out, it.out);
}

// The class is declared in a .cpp file, so its moc output has to be included at the end, after the
// class is complete.
BREVO_TEST_MAIN(TestCliLingua)
#include "tst_cli_lingua.moc"
