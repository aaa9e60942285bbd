#pragma once

#include "providers/CFormField.h"
#include "providers/CProvider.h"

#include <QList>
#include <QString>

#include <utility>

// A web form gateway: every part of a message is one GET (fields in the query) or one POST
// (fields as a form-encoded body), judged by okString in the reply.
class CHttpProvider : public CProvider
{
public:
    QByteArray okString;
    int delay = 0; // milliseconds after each part of a message of more than one part
    QByteArray reference;
    int port = 80;
    int mode = 3; // 1 GET, 3 POST
    QByteArray page;
    QByteArray address;
    QList<CFormField> fields; // file order, duplicates kept
    bool tls = false;         // https: the same request over TLS, default port 443

    // What gateways of today ask for; every default is the plain web form above.
    bool utf8 = false;                   // #charset=utf-8: text and values go out as UTF-8
    bool jsonBody = false;               // #body=json (POST): the fields as one JSON object
    QList<QByteArray> headers;           // #header=Name: value, templates with the keywords
    bool basicAuth = false;              // #auth=basic: HTTP Basic from login and password
    QList<std::pair<int, int>> okStatus; // #okstatus=200-299,201: success by status
    QByteArray okJsonPath, okJsonValue;  // #okjson=data.status=queued: success by a member
    QByteArray caFile;                   // #cafile=PATH: the gateway's own authority
    bool counterGsm = false;             // #counter=gsm: parts as the network counts them

    // One header of a request; a secret one (it carries the login or the password) is never shown.
    struct Header
    {
        QByteArray line;
        bool secret = false;
    };

    int GetPart(int& start, int& end, const CSMS& message, int k) const override;
    int CountParts(const CSMS& message) const override;
    int Send(CSMS& message, bool silent, bool debug) override;
    int Disconnect() override;
    int Connect() override;
    std::unique_ptr<CProvider> Clone() const override;
    int GetMode() const override { return mode; }
    std::vector<PartRange> AllParts(const CSMS& message) const override;

    // The port this provider's scheme uses when none is written: 80, or 443 with TLS.
    int defaultPort() const { return tls ? 443 : 80; }
    // "name=value&name=value..." of the field lines, templates untouched.
    QByteArray fieldString() const;
    // GET: the URL template (scheme, address, port unless the default, "/", page, "?", fields);
    // POST: the body template (the fields alone).
    QByteArray requestTemplate() const;
    // The subject of part k of n as delivery renders it (text keywords empty).
    static QByteArray subjectOfPart(const CSMS& message, int n, int k);
    // The request string of part k of n: the full URL for GET, the body for POST. The text value is
    // the subject followed by the part, form-encoded with this provider's charsMode; the other values
    // go in with their blanks, but with "&", "=", "+", "%", "#", "?" and controls escaped.
    // coding: the value of <coding> with #counter=gsm (0 GSM-7, 2 UCS-2); characters: the part's
    // characters when the message holds more than Windows-1252 can.
    QByteArray requestOfPart(const CSMS& message, int n, int k, const QByteArray& subject,
                             const QByteArray& part, int coding = 0, const QString& characters = {}) const;
    // The headers of part k of n: the #header lines rendered, then Basic authentication.
    QList<Header> headersOfPart(const CSMS& message, int n, int k) const;
    // Whether a reply proves delivery by the directives given: the status (never 400 or more), the
    // success text (found in some line), the JSON member.
    bool statusAccepted(int status) const;
    bool jsonAccepted(const QByteArray& reply) const;

    // Whether part k of n (the characters of range) and its subject are GSM-7 or UCS-2, and what
    // they cost, as #counter=gsm counts them.
    struct NetworkCost
    {
        bool gsm7 = true;
        int units = 0;
        int capacity = 160; // what one SMS of that encoding holds
        QString forcing;
    };
    NetworkCost networkCostOfPart(const CSMS& message, const PartRange& range, int n, int k) const;

    struct DeliveryPart
    {
        PartRange range;
        QByteArray subject;
        QByteArray text; // the part's characters
        QByteArray request;
        QString characters; // the part as the gateway gets it (every character of a Unicode text)
        bool gsm7 = true;   // subject and part fit the GSM 03.38 alphabet
        int units = 0;      // septets of a GSM-7 part, UTF-16 units of a UCS-2 one
        QString forcing;    // the characters that made it UCS-2
        QList<Header> headers;
    };
    // The parts as delivery cuts and renders them, in order: n = CountParts, then for k = 1, 2, ...
    // the subject of part k is the overhead of the cut.
    std::vector<DeliveryPart> DeliveryParts(const CSMS& message) const;
};

// A JSON string of UTF-8 bytes, quotes included: quotes, backslashes and control characters escaped.
QByteArray jsonString(const QByteArray& utf8);
