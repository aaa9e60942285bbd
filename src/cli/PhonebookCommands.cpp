#include "cli/CliArgs.h"
#include "cli/CliContext.h"
#include "records/CRubrica.h"
#include "records/CheckedFile.h"
#include "records/Codec.h"
#include "records/FolderLock.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QJsonArray>

#include <algorithm>
#include <memory>
#include <vector>

namespace {
// This file's texts, one context of the translations.
struct Testi
{
    Q_DECLARE_TR_FUNCTIONS(PhonebookCommands)
};
} // namespace

namespace {

// The contacts and the verdict on their reading travel together, so that a later save can still
// tell a short book from a damaged one.
struct Book
{
    CRubrica rubrica;
    bool loaded = true; // false: the file exists but could not be read completely
};

// A missing file is an empty phone book; a damaged one keeps what was read before the damage.
void load(CliContext& ctx, const QString& path, Book& book)
{
    // Returning here leaves loaded at true, so add and import can start a phone book that does not
    // exist yet.
    if (checkedFile::mancante(path))
        return;
    // The reader is told the format by the text after the last dot: "dat" for Rubrica.dat, "sm2"
    // for amici.sm2.
    book.loaded = book.rubrica.CaricaRubrica(path, QFileInfo(path).suffix(), ctx.prompter);
}

// Returns the exit code as well as telling the reason, so that a caller can refuse with a single
// return.
int usage(CliContext& ctx, const QString& why)
{
    ctx.err(why);
    ctx.err(Testi::tr("vedi brevomatrix-cli --help"));
    return ExitUsage;
}

int list(CliContext& ctx, const CliArgs& a, const QString& file)
{
    if (QFileInfo(file) == QFileInfo(ctx.path(QStringLiteral("Rubrica.dat"))))
        noticeNewerData(ctx); // the program's own book; it keeps it in memory
    // Left for the end of the process, as a queue command's lists are: nothing of it is needed
    // after the listing.
    static auto* const kept = new std::vector<std::unique_ptr<Book>>;
    Book& book = *kept->emplace_back(std::make_unique<Book>());
    load(ctx, file, book);
    if (a.has(QStringLiteral("--json"))) {
        QJsonArray out;
        for (const Cellulare& c : book.rubrica)
            out.append(contactJson(c));
        ctx.outJson(out);
    } else {
        // Straight from the code page to the output's bytes, in large writes: a QString per field
        // and a write per line cost more than loading the book. A field with a control character
        // (or a backslash) takes the long way, escaped, so that it cannot drive the terminal.
        const auto simple = [](QByteArrayView f) {
            return std::none_of(f.begin(), f.end(), [](char ch) {
                const auto b = uchar(ch);
                return b < 0x20 || b == 0x7F || b == '\\' || (b >= 0x80 && b <= 0x9F);
            });
        };
        QByteArray lines;
        lines.reserve(72 * 1024);
        for (const Cellulare& c : book.rubrica) {
            for (const QByteArray* f : {&c.nome, &c.descrizione, &c.prefissoInt, &c.prefissoOp, &c.numero}) {
                if (simple(*f))
                    codec::appendUtf8(lines, *f);
                else
                    lines += shown(*f).toUtf8();
                lines += f == &c.numero ? '\n' : '\t';
            }
            if (lines.size() > 64 * 1024) {
                ctx.outBytes(lines);
                lines.resize(0); // the capacity stays
            }
        }
        ctx.outBytes(lines);
    }
    return book.loaded ? ExitOk : ExitFailed;
}

// Changing a file that could not be read whole would drop its unread tail: refuse.
int saveChanged(CliContext& ctx, Book& book, const QString& file)
{
    if (!book.loaded) {
        ctx.err(Testi::tr("%1 non è stato letto per intero: non viene modificato").arg(file));
        return ExitFailed;
    }
    // The format is fixed here, whatever the suffix of the file, while the save command passes the
    // suffix of DEST.
    return book.rubrica.SalvaRubrica(file, QStringLiteral("sm2"), ctx.prompter) ? ExitOk : ExitFailed;
}

} // namespace

// Goes through the subcommand names twice: first to choose the options and help texts that the
// parser needs, then, once the arguments are parsed, to do the work. A new subcommand needs a
// branch in both chains, and one in the first alone ends at the last usage error.
int runPhonebook(CliContext& ctx, const QStringList& args)
{
    // Must come before args.first(), which requires a list that is not empty.
    if (args.isEmpty())
        return usage(ctx, Testi::tr("phonebook: manca il sottocomando"));
    const QString sub = args.first();
    const CliOption fileOption{QStringLiteral("file"), QStringLiteral("F"),
                               Testi::tr("la rubrica su cui lavorare (altrimenti Rubrica.dat)")};
    QList<CliOption> options{fileOption};
    QString synopsis;
    QString description;
    if (sub == QLatin1String("list")) {
        options.append({QStringLiteral("json"), QString(), Testi::tr("l'elenco in JSON")});
        description = Testi::tr("Elenca i contatti della rubrica.");
    } else if (sub == QLatin1String("add")) {
        options.append(
            {{QStringLiteral("name"), QStringLiteral("N"), Testi::tr("il nome")},
             {QStringLiteral("description"), QStringLiteral("D"), Testi::tr("la descrizione")},
             {QStringLiteral("intpref"), QStringLiteral("I"), Testi::tr("il prefisso internazionale")},
             {QStringLiteral("oppref"), QStringLiteral("O"), Testi::tr("il prefisso operatore")},
             {QStringLiteral("number"), QStringLiteral("X"), Testi::tr("il numero")}});
        description = Testi::tr("Aggiunge un contatto alla rubrica.");
    } else if (sub == QLatin1String("import") || sub == QLatin1String("load")) {
        synopsis = QStringLiteral("SRC");
        description =
            sub == QLatin1String("import")
                ? Testi::tr("Aggiunge alla rubrica i contatti del file SRC.")
                : Testi::tr("Sostituisce la rubrica con i contatti del file SRC (.sm2, .sms, .dat).");
    } else if (sub == QLatin1String("save") || sub == QLatin1String("export-text")) {
        synopsis = QStringLiteral("DEST");
        description = sub == QLatin1String("save")
                          ? Testi::tr("Salva la rubrica nel file DEST.")
                          : Testi::tr("Esporta la rubrica come testo nel file DEST.");
    } else {
        return usage(ctx, Testi::tr("phonebook: sottocomando sconosciuto: %1").arg(sub));
    }
    // The subcommand itself is cut off with mid(1), or it would be taken for a positional
    // argument.
    const CliArgs a(QStringLiteral("phonebook ") + sub, options, args.mid(1), synopsis, description);
    if (const auto end = a.ended(ctx))
        return *end;
    const QString file = ctx.path(a.value(QStringLiteral("--file"), QStringLiteral("Rubrica.dat")));
    const QStringList pos = a.positionals();
    // Every command but list writes a file; the program rewrites the phone book at its exit.
    std::unique_ptr<FolderLock> lock;
    // The lock lives until the function returns, so reading, changing and saving happen under one
    // hold. Taken only around the save, it would let another writer change the file after the
    // reading and lose that change.
    if (sub != QLatin1String("list")) {
        lock = lockDataFolder(ctx);
        if (!lock)
            return ExitFailed;
    }

    if (sub == QLatin1String("list")) {
        if (!pos.isEmpty())
            return usage(ctx, Testi::tr("phonebook list: argomenti in più"));
        return list(ctx, a, file);
    }
    if (sub == QLatin1String("add")) {
        // The description is the one field that may be left out.
        for (const char* required : {"--name", "--intpref", "--oppref", "--number"})
            if (!a.has(QString::fromLatin1(required)))
                return usage(ctx, Testi::tr("phonebook add: manca %1").arg(QString::fromLatin1(required)));
        if (!pos.isEmpty())
            return usage(ctx, Testi::tr("phonebook add: argomenti in più"));
        Book book;
        load(ctx, file, book);
        Cellulare c;
        c.nome = codec::toWin1252(a.value(QStringLiteral("--name")));
        c.descrizione = codec::toWin1252(a.value(QStringLiteral("--description")));
        c.prefissoInt = codec::toWin1252(a.value(QStringLiteral("--intpref")));
        c.prefissoOp = codec::toWin1252(a.value(QStringLiteral("--oppref")));
        c.numero = codec::toWin1252(a.value(QStringLiteral("--number")));
        book.rubrica.AggiungiContatto(c);
        return saveChanged(ctx, book, file);
    }
    if (sub == QLatin1String("import") || sub == QLatin1String("load")) {
        if (pos.size() != 1)
            return usage(ctx, Testi::tr("phonebook %1: indicare un solo file").arg(sub));
        const QString src = ctx.path(pos.first());
        Book book;
        load(ctx, file, book);
        // Both start from the book already read: import adds the contacts of SRC to it, load puts
        // them in its place.
        const bool read = sub == QLatin1String("import")
                              ? book.rubrica.ImportaRubrica(src, QFileInfo(src).suffix(), ctx.prompter)
                              : book.rubrica.CaricaRubrica(src, QFileInfo(src).suffix(), ctx.prompter);
        // Leaving before the save keeps the phone book on disk as it was when SRC cannot be read.
        if (!read)
            return ExitFailed;
        // The loaded flag still speaks of the phone book, not of SRC, so a damaged one is refused
        // even when load would replace its contacts.
        return saveChanged(ctx, book, file);
    }
    if (sub == QLatin1String("save") || sub == QLatin1String("export-text")) {
        if (pos.size() != 1)
            return usage(ctx, Testi::tr("phonebook %1: indicare un solo file").arg(sub));
        const QString dest = ctx.path(pos.first());
        Book book;
        load(ctx, file, book);
        const bool ok = sub == QLatin1String("save")
                            ? book.rubrica.SalvaRubrica(dest, QFileInfo(dest).suffix(), ctx.prompter)
                            : book.rubrica.EsportaTesto(dest, ctx.prompter);
        // DEST is written even from a book read only in part; the exit code then reports failure
        // although the writing succeeded.
        return ok && book.loaded ? ExitOk : ExitFailed;
    }
    // Reached only by a name that the first chain accepts and no branch above handles.
    return usage(ctx, Testi::tr("phonebook: sottocomando sconosciuto: %1").arg(sub));
}
