#pragma once

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>

// The hand-off of mails to the system's mail program. The mail provider only knows this interface;
// the concrete one is installed by whoever builds the services (the program, the command line tool,
// a test). The originator is the transport's own (the program's contact address).
class MailTransport
{
public:
    struct Mail
    {
        QByteArray recipient; // one address, Windows-1252 bytes as rendered
        QByteArray subject;   // Windows-1252
        QByteArray body;      // Windows-1252, the part's text
    };

    // Nothing when the mail system accepted the mail; otherwise why it did not, for the user.
    using Result = std::optional<QString>;

    virtual ~MailTransport() = default;

    // Whether mails can be handed over at all (the mail program exists and can be run).
    virtual bool loaded() const = 0;
    // Why mails cannot be handed over; empty when they can.
    virtual QString unavailableReason() const = 0;
    virtual Result send(const Mail& mail) = 0;

    // From any thread: the hand-off in progress is stopped at once (the mail program and whatever
    // it started are ended), and every later one fails until riprendi().
    virtual void interrompi() = 0;
    virtual void riprendi() = 0;
    virtual bool interrotto() const = 0;
};

// The mail hand-off of the senders, process-wide by design as the HTTP session is (one shared by
// every mail gateway, kept until the program ends). The composition root installs it; empty until
// then.
void setMailTransport(std::shared_ptr<MailTransport> transport);
std::shared_ptr<MailTransport> mailTransport();
