#pragma once

#include "providers/CFormField.h"
#include "providers/CProvider.h"

#include <QList>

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
    QByteArray requestOfPart(const CSMS& message, int n, int k, const QByteArray& subject,
                             const QByteArray& part) const;

    struct DeliveryPart
    {
        PartRange range;
        QByteArray subject;
        QByteArray text; // the part's characters
        QByteArray request;
    };
    // The parts as delivery cuts and renders them, in order: n = CountParts, then for k = 1, 2, ...
    // the subject of part k is the overhead of the cut.
    std::vector<DeliveryPart> DeliveryParts(const CSMS& message) const;
};
