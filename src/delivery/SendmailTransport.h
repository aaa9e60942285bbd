#pragma once

#include "providers/MailTransport.h"

#include <QByteArray>
#include <QString>

#include <atomic>

// Mails go to the system's sendmail program ("sendmail -t -oi"), which every Unix mail system
// provides (msmtp, Postfix, Exim...). The recipient travels in the message's headers only, never on
// the command line, so no rendered text can become an option of the program.
class SendmailTransport : public MailTransport
{
public:
    static constexpr const char* kDefaultProgram = "/usr/sbin/sendmail";
    static constexpr const char* kEnvironment = "BREVOMATRIX_SENDMAIL";

    // The program is, in this order: the environment variable, the configured path, the default.
    explicit SendmailTransport(const QString& configuredProgram = QString());

    QString program() const { return m_program; }
    bool loaded() const override;
    QString unavailableReason() const override;
    Result send(const Mail& mail) override;
    void interrompi() override { m_interrotto = true; }
    void riprendi() override { m_interrotto = false; }
    bool interrotto() const override { return m_interrotto.load(); }

    // The longest one mail may take: a mail program that neither finishes nor fails is stopped
    // after this, with everything it started.
    void setTimeoutMs(int ms) { m_timeoutMs = ms; }
    int timeoutMs() const { return m_timeoutMs; }
    static constexpr int kDefaultTimeoutMs = 180'000;
    // How often a hand-off in progress looks for interrompi(), at the latest.
    static constexpr int kControlloInterruzioneMs = 100;

    // The meaning of a sendmail exit status (the sysexits codes every mail program uses); empty
    // for a code without one.
    static QString exitMeaning(int code);

    // The whole message as handed to sendmail (LF line ends, as sendmail expects on its input).
    // Empty when the recipient is not one plain mail address.
    static QByteArray buildMessage(const Mail& mail, const QByteArray& originatorAddress);
    // A header value of one line: CR and LF removed.
    static QByteArray oneLine(const QByteArray& value);
    // Plain ASCII subjects stay as they are; others become RFC 2047 words in windows-1252.
    static QByteArray encodeSubject(const QByteArray& subject);
    // Quoted-printable body: CR LF is a line break, every other byte that is not plain printable
    // ASCII is escaped, so the text arrives byte for byte.
    static QByteArray encodeBody(const QByteArray& body);
    // One address with nothing that a mail program would read as a second recipient or a comment.
    static bool isSingleAddress(const QByteArray& address);

private:
    QString m_program;
    int m_timeoutMs = kDefaultTimeoutMs;
    std::atomic<bool> m_interrotto{false};
};
