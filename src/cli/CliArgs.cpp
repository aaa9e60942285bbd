/*
 * Turns the words after a command into options and positionals, and answers usage errors and help.
 * The constructor does the parsing: it sorts the words, hands them to QCommandLineParser and keeps
 * the first error in m_error. ended() is to be asked first, since it gives the exit code when
 * there is an error or a help request; otherwise has(), value(), values() and inOrder() read the
 * result. m_options drives the sorting, the lookups and the help text alike.
 */
#include "cli/CliArgs.h"

#include "cli/CliContext.h"

#include <QCoreApplication>

#include <algorithm>

namespace {
// This file's texts, one context of the translations.
struct Testi
{
    Q_DECLARE_TR_FUNCTIONS(CliArgs)
};
} // namespace

namespace {

QString bare(const QString& name)
{
    return name.startsWith(QLatin1String("--")) ? name.mid(2) : name;
}

} // namespace

CliArgs::CliArgs(const QString& command, const QList<CliOption>& options, const QStringList& args,
                 const QString& synopsis, const QString& description)
    : m_command(command), m_synopsis(synopsis), m_description(description), m_options(options),
      m_parser(std::make_unique<QCommandLineParser>())
{
    const auto find = [this](const QString& name) -> const CliOption* {
        const auto it = std::find_if(m_options.cbegin(), m_options.cend(),
                                     [&](const CliOption& o) { return o.name == name; });
        return it == m_options.cend() ? nullptr : &*it;
    };
    for (const CliOption& o : m_options) {
        QCommandLineOption option(o.name, o.description);
        option.setValueName(o.valueName);
        m_parser->addOption(option);
    }
    // Not in m_options, so find() and has() do not know it and helpText() adds its row by hand.
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    m_parser->addOption(help);

    // QCommandLineParser would read "-5" or "-ciao" as short options: the options go to it first,
    // every other word after a "--", in the order given.
    QStringList opts{QStringLiteral("brevomatrix-cli")};
    QStringList positionals;
    bool optionsLeft = true;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        if (!optionsLeft) {
            positionals << a;
        } else if (a == QLatin1String("--")) {
            optionsLeft = false;
        } else if (a.startsWith(QLatin1String("--"))) {
            const qsizetype eq = a.indexOf(u'=');
            // For "--dir=x" eq is 5 and mid(2, 3) gives "dir"; without "=" the length -1 takes the
            // rest.
            const QString name = a.mid(2, eq < 0 ? -1 : eq - 2);
            const CliOption* o = find(name);
            if (o && o->valueName.isEmpty() && eq >= 0) {
                m_error = Testi::tr("l'opzione --%1 non vuole un valore").arg(name);
                return;
            }
            // A name not in m_options goes through too, so that parse() can report it as unknown.
            opts << a;
            if (o && !o->valueName.isEmpty() && eq < 0) {
                if (i + 1 >= args.size()) {
                    m_error = Testi::tr("l'opzione --%1 vuole un valore").arg(name);
                    return;
                }
                // The next word is the value whatever it looks like, even "--" or another option;
                // taking it here keeps it out of the positionals.
                opts << args[++i];
                m_given.append({QStringLiteral("--") + name, args[i]});
            } else if (o && !o->valueName.isEmpty()) {
                m_given.append({QStringLiteral("--") + name, a.mid(eq + 1)});
            }
        } else if (a == QLatin1String("-h")) {
            opts << a;
        } else {
            positionals << a;
        }
    }
    // With a valued option "to", the words "-5 --to x ciao" become "--to x -- -5 ciao", so the
    // parser sees no option in -5.
    opts << QStringLiteral("--") << positionals;
    if (!m_parser->parse(opts)) {
        const QStringList unknown = m_parser->unknownOptionNames();
        // No unknown name means another error, such as a value given to --help, for which the
        // parser has its own text.
        m_error = unknown.isEmpty()
                      ? m_parser->errorText()
                      : Testi::tr("opzione sconosciuta: %1%2")
                            .arg(unknown.first().size() == 1 ? QStringLiteral("-") : QStringLiteral("--"),
                                 unknown.first());
        return;
    }
    m_help = m_parser->isSet(help);
    m_positionals = m_parser->positionalArguments();
    for (const CliOption& o : m_options) {
        if (!o.repeatable && !o.valueName.isEmpty() && m_parser->values(o.name).size() > 1) {
            m_error = Testi::tr("l'opzione --%1 va indicata una volta sola").arg(o.name);
            return;
        }
    }
}

bool CliArgs::has(const QString& name) const
{
    // A name this command does not take is not set (the parser would warn about it on stderr).
    const QString n = bare(name);
    // ok() comes first because the constructor can return before parse(), and isSet() on an
    // unparsed parser warns.
    return ok() &&
           std::any_of(m_options.cbegin(), m_options.cend(),
                       [&](const CliOption& o) { return o.name == n; }) &&
           m_parser->isSet(n);
}

QString CliArgs::value(const QString& name, const QString& fallback) const
{
    // A repeatable option gives its last value; "--x=" gives an empty string, not the fallback.
    return has(name) ? m_parser->value(bare(name)) : fallback;
}

QStringList CliArgs::values(const QString& name) const
{
    return has(name) ? m_parser->values(bare(name)) : QStringList();
}

// Keeps the order across different options, which values() loses: --a 1 --b 2 --a 3 stays 1, 2, 3.
// Names must carry the "--", since m_given stores them so.
QList<std::pair<QString, QString>> CliArgs::inOrder(const QStringList& names) const
{
    QList<std::pair<QString, QString>> out;
    if (!ok())
        return out;
    for (const auto& given : m_given) {
        if (names.contains(given.first))
            out.append(given);
    }
    return out;
}

QString CliArgs::helpText() const
{
    QString out = Testi::tr("Uso: brevomatrix-cli [--dir DIR] %1 [opzioni]").arg(m_command);
    if (!m_synopsis.isEmpty())
        out += u' ' + m_synopsis;
    out += u'\n';
    if (!m_description.isEmpty())
        out += u'\n' + m_description + u'\n';
    QList<std::pair<QString, QString>> rows;
    for (const CliOption& o : m_options) {
        QString left = QStringLiteral("--") + o.name;
        if (!o.valueName.isEmpty())
            left += u' ' + o.valueName;
        if (o.repeatable)
            left += QStringLiteral(" ...");
        rows.append({left, o.description});
    }
    rows.append({QStringLiteral("-h, --help"), Testi::tr("mostra questo aiuto")});
    qsizetype width = 0;
    for (const auto& r : rows)
        width = std::max(width, r.first.size());
    out += Testi::tr("\nOpzioni:\n");
    // Two spaces go before the left column and two after its widest entry: with width 10
    // descriptions start after 14 characters, and their further lines are indented by as many.
    const QString indent(width + 4, u' ');
    for (const auto& [left, description] : rows) {
        QString d = description;
        d.replace(u'\n', u'\n' + indent);
        out += QStringLiteral("  ") + left.leftJustified(width + 2) + d + u'\n';
    }
    return out;
}

std::optional<int> CliArgs::ended(CliContext& ctx) const
{
    // An error wins over help: "--help" beside an unknown option still returns ExitUsage.
    if (!ok()) {
        ctx.err(m_command + QStringLiteral(": ") + m_error);
        ctx.err(Testi::tr("vedi brevomatrix-cli %1 --help").arg(m_command));
        return ExitUsage;
    }
    if (m_help) {
        ctx.outBytes(helpText().toUtf8());
        return ExitOk;
    }
    return std::nullopt;
}
