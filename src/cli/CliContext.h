#pragma once

#include "records/Prompter.h"

#include <QByteArray>
#include <QDir>
#include <QJsonValue>
#include <QString>

#include <expected>
#include <functional>
#include <memory>
#include <optional>

class Cellulare;

// Boxes of the logic become lines on stderr: "caption: text". Questions get the answer the
// command chose beforehand (No unless told).
class StderrPrompter : public Prompter
{
public:
    Answer ask(const QString& text, const QString& caption, Icon icon, Buttons buttons) override;
    std::optional<QString> chooseFile(const FileRequest&) override { return std::nullopt; }
    void setQuestionAnswer(Answer a) { m_answer = a; }
    int count() const { return m_count; }

private:
    Answer m_answer = Answer::No;
    int m_count = 0;
};

// What every command gets: the data folder it works in, the prompter and the output streams.
struct CliContext
{
    QDir dir;
    StderrPrompter prompter;

    QString path(const QString& file) const { return dir.absoluteFilePath(file); }
    void out(const QString& line) const;      // UTF-8 line on stdout
    void outBytes(QByteArrayView utf8) const; // as they are, line ends included
    void err(const QString& line) const;      // UTF-8 line on stderr
    void outJson(const QJsonValue& value) const;
};

enum ExitCode
{
    ExitOk = 0,
    ExitFailed = 1,
    ExitUsage = 2
};

class BloccoCartella;
// Takes the data folder for a command that changes its files; nothing (and the reason told on
// stderr) when the program or another command holds it.
std::unique_ptr<BloccoCartella> lockDataFolder(CliContext& ctx);

// TEXT arguments: "-" reads all of stdin; both arrive as UTF-8 and leave as Windows-1252. A line
// break reaches a message as CR LF, as typed text would.
QByteArray textArgument(const QString& arg, bool crlf);
// Reads the first line of stdin (for --password-stdin).
QByteArray passwordFromStdin();
// "NAME,INTPREF,OPPREF,NUMBER"
std::optional<Cellulare> contactArgument(const QString& arg);
QJsonValue contactJson(const Cellulare& c);
QString text(const QByteArray& win1252);
// A stored text as the human output shows it (never --json, whose strings escape on their own):
// control characters, C0, DEL and C1, as \t, \n, \r, \xHH or \u00HH, and the backslash doubled, so
// that a name or a text from a file can neither drive the terminal (escape sequences, a cleared
// screen, a changed title) nor split a line or a column, and every such text reads back exactly.
QString shown(const QString& s);
QString shown(const QByteArray& win1252);
// "YYYY-MM-DD HH:MM[:SS]" in local time, as the files keep it: seconds since 1970 in 32 bits, so
// from 1970-01-01 00:00:00 to 2038-01-19 03:14:07 UTC.
enum class TimeArgumentError
{
    Format,
    OutOfRange
};
std::expected<qint32, TimeArgumentError> timeArgument(const QString& arg);

// The longest one part may take with its gateway or mail program, in milliseconds: the value of
// --part-timeout when given (optionValue not null), else BREVOMATRIX_PART_TIMEOUT, else the
// preference (seconds). Nothing, the reason told, for a value that is not a number of seconds from
// 0.1 to 3600.
std::optional<int> partTimeoutMs(CliContext& ctx, const QString* optionValue, quint32 preferenceSeconds);
inline constexpr const char* kPartTimeoutEnvironment = "BREVOMATRIX_PART_TIMEOUT";

using CommandFn = std::function<int(CliContext&, const QStringList&)>;
struct CommandGroup
{
    const char* name;
    const char* usage; // shown by --help
    CommandFn run;
};

int runPhonebook(CliContext& ctx, const QStringList& args);
int runQueue(CliContext& ctx, const QStringList& args);
int runProviders(CliContext& ctx, const QStringList& args);
int runSubjects(CliContext& ctx, const QStringList& args);
int runParts(CliContext& ctx, const QStringList& args);
int runDeliver(CliContext& ctx, const QStringList& args);
int runSend(CliContext& ctx, const QStringList& args);
int runCredentials(CliContext& ctx, const QStringList& args);
int runPrefs(CliContext& ctx, const QStringList& args);

// The senders' services for one command that delivers: curl and sendmail, each part bound to
// partTimeoutMs, the senders' boxes through prompter. The process-wide slots are emptied again on
// the way out, so nothing outlives the prompter they point at.
struct SenderServices
{
    SenderServices(Prompter& prompter, int partTimeoutMs);
    ~SenderServices();
    SenderServices(const SenderServices&) = delete;
    SenderServices& operator=(const SenderServices&) = delete;
};
