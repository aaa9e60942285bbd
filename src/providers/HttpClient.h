#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class Prompter;

// What a gateway of today adds to a request: headers ("Name: value", never CR, LF or NUL), its
// own certificate authority, still verified (empty: the session's), and the type of a POST body.
struct HttpExtras
{
    QList<QByteArray> headers;
    QByteArray caFile;
    QByteArray contentType = "application/x-www-form-urlencoded";
};

// The HTTP session the gateway senders talk through. One process-wide session is installed by
// whoever builds the concrete services (the program, the command line tool, a test); the senders
// only know this interface, so the providers never depend on the transport library.
class HttpClient
{
public:
    // A failed request: the transport's own numeric code, whether it is the "could not reach the
    // server at all" class (the one the POST report words differently) and a readable sentence.
    struct Error
    {
        int code = 0;
        bool cannotConnect = false;
        QString text;
        bool interrupted = false; // stopped by interrompi(): nobody is to be told in a box
    };

    using Extras = HttpExtras;

    struct PostRequest
    {
        QByteArray host;
        int port = 80;
        QByteArray path;     // a missing leading "/" is added by the transport
        QByteArray referrer; // empty: no Referer header at all
        QByteArray body;     // sent exactly as given, with the type the extras give
        bool tls = false;
    };

    // Receives the reply one line at a time, without its line feed (a CR before it stays). Returning
    // false stops reading: the rest of the reply is never fetched, and that is not an error.
    using LineSink = std::function<bool(const QByteArray& line)>;
    using Result = std::optional<Error>; // nothing = the request was sent and its reply read

    virtual ~HttpClient() = default;

    // Opens the session if it is not open; true when it is open afterwards.
    virtual bool open() = 0;
    virtual bool isOpen() const = 0;
    virtual void close() = 0;
    // Why the last open() failed, for the user (a transport library that is not installed); empty
    // when it did not fail or there is nothing more to say than that it failed.
    virtual QString unavailableReason() const { return {}; }

    // GET of a URL exactly as rendered; the transport escapes only what cannot stand in a URL.
    virtual Result get(const QByteArray& url, const LineSink& sink, const Extras& extras = {}) = 0;
    virtual Result post(const PostRequest& request, const LineSink& sink, const Extras& extras = {}) = 0;
    // The HTTP status of the last reply that came (0 when none did).
    virtual int lastStatus() const = 0;

    // From any thread: the request in progress ends at once with an interrupted error, and so does
    // every later one until riprendi(). A program asked to quit must not wait for a gateway.
    virtual void interrompi() = 0;
    virtual void riprendi() = 0;
    virtual bool interrotto() const = 0;
};

// The session of the senders, process-wide by design: every HTTP gateway shares one session,
// opened at the first delivery and kept until the program ends, and only the one delivery run of
// the process uses it. The composition root installs it; empty until then.
void setHttpClient(std::shared_ptr<HttpClient> client);
std::shared_ptr<HttpClient> httpClient();
