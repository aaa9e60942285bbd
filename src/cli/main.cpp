/*
 * Reads the options that stand before the command name, then looks the command up in a table of
 * groups and hands the remaining words to that group's handler, whose result becomes the exit
 * status. The same table supplies the help texts, so a row added to it is both dispatched and
 * documented. The handlers receive a context that carries the working folder and the way to report
 * errors. Signals are dealt with before Qt starts, and their handling is then kept or undone once
 * the command is known.
 */
#include "cli/CliArgs.h"
#include "cli/CliContext.h"
#include "records/ExitSignals.h"
#include "records/NoCoreDumps.h"
#include "shell/DataFolder.h"
#include "shell/Language.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <csignal>
#include <cstdio>

namespace {
// This file's texts, one context of the translations.
struct Testi
{
    // Declares a static tr() bound to the context CliMain. The table marks its usage strings with
    // that same context, and a lookup under another one would not find their translations.
    Q_DECLARE_TR_FUNCTIONS(CliMain)
};
} // namespace

namespace {

// One line per command group; each group parses the rest of the command line itself.
const CommandGroup kGroups[] = {
    {"phonebook", true,
     QT_TRANSLATE_NOOP(
         "CliMain",
         "phonebook list [--file F] [--json]\n"
         "  phonebook add --name N [--description D] --intpref I --oppref O --number X [--file F]\n"
         "  phonebook import SRC [--file F] | phonebook load SRC [--file F]\n"
         "  phonebook save DEST [--file F] | phonebook export-text DEST [--file F]"),
     runPhonebook},
    {"queue", true,
     QT_TRANSLATE_NOOP(
         "CliMain",
         "queue list [--sent] [--json]\n"
         "  queue add --provider P (--to DEST ... | --contact NAME ...) [--subject S]\n"
         "            [--at \"YYYY-MM-DD HH:MM[:SS]\"] [--max N] [--no-space-break] [--keep-leading-spaces]\n"
         "            [--sender NAME] [--login L] [--sender-copy | --no-sender-copy] [--strict] TEXT\n"
         "            DEST: NAME,INTPREF,OPPREF,NUMBER oppure [NAME=]+NUMERO (E.164, anche 00NUMERO)\n"
         "  queue remove ID ... | queue retry ID ... | queue enable ID ... | queue disable ID ...\n"
         "  queue export (--pending | --sent) DEST\n"
         "  queue load-check"),
     runQueue},
    {"providers", false, QT_TRANSLATE_NOOP("CliMain", "providers [--json]"), runProviders},
    {"subjects", false, QT_TRANSLATE_NOOP("CliMain", "subjects"), runSubjects},
    {"parts", false,
     QT_TRANSLATE_NOOP("CliMain", "parts --provider P [--max N] [--subject S] [--to DEST] [--sender NAME]\n"
                                  "        [--login L] [--password-stdin] [--no-space-break] "
                                  "[--keep-leading-spaces] [--strict] [--json] "
                                  "TEXT"),
     runParts},
    {"deliver", false,
     QT_TRANSLATE_NOOP(
         "CliMain",
         "deliver --provider P [--max N] [--subject S] [--to DEST ...] [--sender NAME]\n"
         "          [--login L] [--password-stdin] [--no-space-break] [--keep-leading-spaces] [--silent]\n"
         "          [--debug] [--part-timeout S] [--strict] TEXT"),
     runDeliver},
    {"send", false, QT_TRANSLATE_NOOP("CliMain", "send [--part-timeout S] [--json] [--watch]"), runSend},
    {"credentials", true,
     QT_TRANSLATE_NOOP("CliMain",
                       "credentials set PROVIDER --login L [--password-stdin] | credentials list [--json]\n"
                       "  credentials delete PROVIDER"),
     runCredentials},
    {"prefs", true,
     QT_TRANSLATE_NOOP("CliMain", "prefs show [--json] | prefs get NOME | prefs set NOME VALORE"), runPrefs},
};

// Help that was asked for goes to stdout; help shown because the command is missing goes to
// stderr, so the caller picks the stream.
void printHelp(std::FILE* to)
{
    QByteArray help =
        Testi::tr(
            "Uso: brevomatrix-cli [--dir DIR | --user-dir] COMANDO ...\n\n"
            "Lavora sui file della cartella DIR (la cartella corrente se non indicata; con --user-dir\n"
            "quella del programma, $XDG_DATA_HOME/brevomatrix), gli stessi del programma. Testi in UTF-8; "
            "\"-\" "
            "come TESTO legge lo standard input (senza l'ultimo a\n"
            "capo). Un carattere che il gestore non può portare diventa \"?\", detto su stderr\n"
            "(con --strict è un errore). Senza --login, un gestore che vuole login e password usa\n"
            "quelli memorizzati con credentials set.\n"
            "Esce con 0 se il comando riesce, 1 se fallisce, 2 per un errore d'uso.\n"
            "brevomatrix-cli COMANDO --help (o help COMANDO) mostra le opzioni di un comando.\n"
            "--part-timeout S: secondi al massimo per lo scambio di una parte con il gestore (anche\n"
            "BREVOMATRIX_PART_TIMEOUT; altrimenti la preferenza tempoMassimoParte, 180). send si ferma in\n"
            "ordine con SIGTERM, SIGINT e SIGHUP: il messaggio in corso resta in coda, e se restano\n"
            "messaggi da spedire esce con 1.\n\nComandi:\n")
            .toUtf8();
    // The table holds the usage strings untranslated, since it is built before any translator
    // exists. The lookup happens here, at run time.
    for (const CommandGroup& g : kGroups)
        help += "  " + Testi::tr(g.usage).toUtf8() + '\n';
    std::fputs(help.constData(), to);
}

} // namespace

int main(int argc, char** argv)
{
    // No core file may carry a password or a text out of this process.
    disattivaCoreDump();
    // Before anything else, so that no signal can end a run half-way: send stops in order on
    // SIGTERM, SIGINT and SIGHUP (see runSend).
    ExitSignals::installa();
    // The application object has to exist before the translator is installed on it and before
    // arguments() can be read.
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("brevomatrix-cli"));
    QCoreApplication::setApplicationVersion(QStringLiteral(BREVO_VERSION));
    // Installed ahead of the option loop, so that errors about the options themselves already come
    // out translated.
    language::installa(app, language::TestiQt::No);

    QStringList args = app.arguments().mid(1);
    CliContext ctx;
    // The folder to work in unless an option replaces it. When --dir and --user-dir are both
    // given, the later one wins.
    ctx.dir = QDir::current();

    // Stops at the first word that is not an option. With "--dir X queue list --json" the loop
    // consumes --dir and X, stops at queue, and leaves --json to the group's handler.
    while (!args.isEmpty() &&
           (args.first().startsWith(QLatin1String("--")) || args.first() == QLatin1String("-h"))) {
        const QString a = args.takeFirst();
        if (a == QLatin1String("--help") || a == QLatin1String("-h")) {
            printHelp(stdout);
            return ExitOk;
        }
        if (a == QLatin1String("--version")) {
            std::printf("brevomatrix-cli %s\n", BREVO_VERSION);
            return ExitOk;
        }
        if (a == QLatin1String("--user-dir")) {
            // The program's own folder, as its menu entry chooses it: the user service runs here.
            const QString dir = dataFolder::predefinita();
            QString errore;
            // A folder that cannot be prepared is a failure of the run, not of the command line,
            // hence ExitFailed here and ExitUsage for a wrong --dir.
            if (!dataFolder::prepara(dir, &errore)) {
                ctx.err(Testi::tr("cartella %1: %2").arg(dir, errore));
                return ExitFailed;
            }
            ctx.dir = QDir(dir);
            continue;
        }
        // The folder is the following word: "--dir=X" does not match and ends as an unknown
        // option.
        if (a == QLatin1String("--dir") && !args.isEmpty()) {
            const QString dir = args.takeFirst();
            if (!QFileInfo(dir).isDir()) {
                ctx.err(Testi::tr("cartella inesistente: %1").arg(dir));
                return ExitUsage;
            }
            // Made absolute, so that the path no longer depends on the process's current folder.
            ctx.dir = QDir(QFileInfo(dir).absoluteFilePath());
            continue;
        }
        ctx.err(Testi::tr("opzione sconosciuta: %1 (vedi --help)").arg(a));
        return ExitUsage;
    }
    // A missing command is a usage error: stdout stays empty for whoever reads the output.
    if (args.isEmpty()) {
        printHelp(stderr);
        return ExitUsage;
    }
    QString command = args.takeFirst();
    // help COMMAND [SUBCOMMAND] is COMMAND [SUBCOMMAND] --help.
    if (command == QLatin1String("help")) {
        if (args.isEmpty()) {
            printHelp(stdout);
            return ExitOk;
        }
        command = args.takeFirst();
        // "help queue add" becomes queue with "add --help", and "help queue" becomes queue with
        // "--help". Words after the subcommand are dropped.
        args = args.mid(0, 1) << QStringLiteral("--help");
    }
    // The other commands are short and keep the default: a signal ends them where they are (their
    // files are replaced whole, never written in place). One that came meanwhile ends it now,
    // before any file is touched.
    if (command != QLatin1String("send")) {
        // The default action comes back before the check. In the opposite order, a signal landing
        // between the two calls would be recorded and then never acted on. Raised again under the
        // default action, it ends the process as that signal would have, and the parent sees it
        // so.
        ExitSignals::ripristina();
        if (const int sig = ExitSignals::ricevuto())
            ::raise(sig);
    }
    for (const CommandGroup& g : kGroups) {
        if (command != QLatin1String(g.name))
            continue;
        // A group's own help lists its subcommands; each of them has its own --help.
        if (g.subcommands && !args.isEmpty() &&
            (args.first() == QLatin1String("--help") || args.first() == QLatin1String("-h"))) {
            // Reached only by groups that have subcommands. For the others --help stays among the
            // arguments and their own handler answers it.
            const QByteArray help =
                Testi::tr("Uso: brevomatrix-cli [--dir DIR] ...\n  %1").arg(Testi::tr(g.usage)).toUtf8() +
                "\n\n" +
                Testi::tr("brevomatrix-cli %1 SOTTOCOMANDO --help mostra le opzioni "
                          "di un sottocomando.\n")
                    .arg(QLatin1String(g.name))
                    .toUtf8();
            std::fputs(help.constData(), stdout);
            return ExitOk;
        }
        // The group gets only what follows its name, already stripped of the options read above.
        return g.run(ctx, args);
    }
    // No row carries this name; the comparison is exact, so "Queue" ends here too.
    ctx.err(Testi::tr("comando sconosciuto: %1 (vedi --help)").arg(command));
    return ExitUsage;
}
