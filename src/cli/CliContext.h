#pragma once

#include "records/Prompter.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QJsonValue>
#include <QString>
#include <QStringList>

#include <expected>
#include <functional>
#include <memory>
#include <optional>

class Cellulare;
class Credentials;
class Keyring;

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
    // Hands the session's keyring to the credential store (none without a session bus, as under
    // cron); a keyring that does not answer is said once on stderr.
    void usaPortachiavi(Credentials& credenziali);

    std::shared_ptr<Keyring> portachiavi;
};

enum ExitCode
{
    ExitOk = 0,
    ExitFailed = 1,
    ExitUsage = 2
};

class FolderLock;
// Takes the data folder for a command that changes its files; nothing (and the reason told on
// stderr) when the program or another command holds it.
std::unique_ptr<FolderLock> lockDataFolder(CliContext& ctx);
// For a command that only reads the files: while another process holds the folder, the program or
// a command sending, what it has in memory may be newer than the files; said on stderr.
void noticeNewerData(CliContext& ctx);

// TEXT arguments: "-" reads all of stdin, less one line break at its end (the one echo and a
// here-document add); both arrive as UTF-8 and leave as Windows-1252. A line break (U+2028 and
// U+2029 too) reaches a message as CR LF, as typed text would. A character Windows-1252 cannot
// hold becomes "?", as the composition page makes it; unsendable, when given, gets one line per
// such character naming it and its position (1 for the first character of the text).
// full, when given, receives the text with every character (line breaks as in the result).
QByteArray textArgument(const QString& arg, bool crlf, QStringList* unsendable = nullptr,
                        QString* full = nullptr);
// Reads the first line of stdin (for --password-stdin).
QByteArray passwordFromStdin();
// "NAME,INTPREF,OPPREF,NUMBER"
std::optional<Cellulare> contactArgument(const QString& arg);
// A --to: "NAME,INTPREF,OPPREF,NUMBER" as it is, or an E.164 number "[NAME=]+CCNNN..." (or
// "00CCNNN...", blanks and hyphens ignored) split by splitE164; otherwise the reason.
std::expected<Cellulare, QString> recipientArgument(const QString& arg);
// The record's fields as the page and the contact editor take them: international prefix and
// operator prefix up to 3 characters, number up to 7.
inline constexpr int kMaxPrefix = 3;
inline constexpr int kMaxNumber = 7;
// The digits after "+" (or "00"): the country code is the ITU-T E.164 one, found by the zone
// structure (1 and 7 alone; the two-digit codes in a table of our own; every other one three
// digits). For Italy (39) a mobile number (3...) gives its first three digits as the operator
// prefix and the rest as the number; everywhere else the operator prefix stays empty and the
// rest is the number. A number longer than its field is refused, never cut.
std::expected<Cellulare, QString> splitE164(const QString& digits);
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
    bool subcommands;  // "queue add", "queue list" ...: each has its own options and help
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

// The senders' sessions for one command that delivers: curl and sendmail, each part bound to
// partTimeoutMs. The process-wide slots are emptied again on the way out.
struct SenderServices
{
    explicit SenderServices(int partTimeoutMs);
    ~SenderServices();
    SenderServices(const SenderServices&) = delete;
    SenderServices& operator=(const SenderServices&) = delete;
};
