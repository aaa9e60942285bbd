#pragma once

#include <QCommandLineParser>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <utility>

struct CliContext;

// One option of a command, as its --help shows it.
struct CliOption
{
    QString name;      // the long name, without the dashes
    QString valueName; // empty for a flag
    QString description;
    bool repeatable = false; // every value is kept; otherwise a second one is a usage error
};

// The options of one command on QCommandLineParser: "--name value", "--name=value" and flags,
// -h/--help for the command's own help; everything else is a positional argument ("--" ends the
// options). A word with a single dash ("-", "-5", "-ciao") is a positional argument too, as it
// always was: texts may start with a dash. Unknown options are a usage error that names them.
class CliArgs
{
public:
    // command: the words that name it ("queue add"); synopsis: what follows its options in the
    // usage line; description: the paragraph its help shows under that line.
    CliArgs(const QString& command, const QList<CliOption>& options, const QStringList& args,
            const QString& synopsis = QString(), const QString& description = QString());

    bool ok() const { return m_error.isEmpty(); }
    QString error() const { return m_error; }
    bool helpRequested() const { return m_help; }
    QString helpText() const;
    // The exit code the command ends with now: its help shown (0) or a usage error told (2).
    std::optional<int> ended(CliContext& ctx) const;

    // Names as the user types them: "--provider".
    bool has(const QString& name) const;
    QString value(const QString& name, const QString& fallback = QString()) const;
    QStringList values(const QString& name) const;
    QStringList positionals() const { return m_positionals; }
    // The values of these options in the order they were given across them all, each with its name
    // ("--to", "--contact"): what QCommandLineParser keeps only option by option.
    QList<std::pair<QString, QString>> inOrder(const QStringList& names) const;

private:
    QString m_command, m_synopsis, m_description;
    QList<CliOption> m_options;
    std::unique_ptr<QCommandLineParser> m_parser;
    QStringList m_positionals;
    QList<std::pair<QString, QString>> m_given; // valued options as given: name, value
    QString m_error;
    bool m_help = false;
};
