#include "providers/CHttpProvider.h"

#include "providers/GsmCounter.h"
#include "providers/PartLoop.h"
#include "providers/RenderTemplate.h"
#include "providers/SubjectOverhead.h"
#include "providers/TemplateShape.h"
#include "records/CSMS.h"
#include "records/Codec.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include <climits>
#include <optional>

namespace {

int countWithOverhead(const CSMS& message, int h, const PartLimit* rule)
{
    return countPartsWith(message,
                          [&](int& start, int& end, int) { return message.NextPart(start, end, h, rule); });
}

} // namespace

int CHttpProvider::CountParts(const CSMS& message) const
{
    std::optional<GsmCounter> gsm;
    if (counterGsm)
        gsm.emplace(message);
    const PartLimit* rule = gsm ? &*gsm : nullptr;
    // Delivery sends part k as "k of n" with the text keywords empty. A subject without numbers
    // takes the same room in every part, and one pass with that room is what delivery cuts.
    const TemplateShape shape(message.argomento);
    const SubjectMeasure delivered(shape, message, 0);
    if (!shape.uses(TemplateShape::SubSms) && !shape.uses(TemplateShape::NofSms))
        return countWithOverhead(message, delivered(0, 0), rule);

    // The first count measures the subject with no number at all and the second, only when that
    // changes its length, with the count just found.
    const int h0 = SubjectOverheadLength(shape, message, 0, 0, 0);
    const int first = countWithOverhead(message, h0, rule);
    const int h1 = SubjectOverheadLength(shape, message, message.testo.size(), first, 0);
    const int counted = h1 == h0 ? first : countWithOverhead(message, h1, rule);
    // Those passes measure every part as part 0 (and the text keywords as the whole text). Where
    // each part still gets the room it was counted with, the count is what delivery cuts; otherwise
    // the count delivery agrees with is searched from there.
    if (delivered(counted, 1) == h1 && delivered(counted, qMax(counted, 1)) == h1)
        return counted;
    return settledPartCount(message, counted, delivered, rule);
}

int CHttpProvider::GetPart(int& start, int& end, const CSMS& message, int k) const
{
    // The room delivery leaves in part k, so the parts shown are the parts sent.
    const int h = SubjectOverheadLength(message, 0, CountParts(message), k);
    if (!counterGsm)
        return message.NextPart(start, end, h);
    const GsmCounter gsm(message);
    return message.NextPart(start, end, h, &gsm);
}

std::vector<PartRange> CHttpProvider::AllParts(const CSMS& message) const
{
    // GetPart recounts the whole text for every part; the count does not change between parts, so
    // one count and one walk give the same ranges.
    const SubjectMeasure overhead(TemplateShape(message.argomento), message, 0);
    const int n = CountParts(message);
    std::optional<GsmCounter> gsm;
    if (counterGsm)
        gsm.emplace(message);
    const PartLimit* rule = gsm ? &*gsm : nullptr;
    return partRangesWith(message, [&](int& start, int& end, int k) {
        return message.NextPart(start, end, overhead(n, k), rule);
    });
}

std::unique_ptr<CProvider> CHttpProvider::Clone() const
{
    return std::make_unique<CHttpProvider>(*this);
}

namespace {

// The fields appended in one buffer: this runs for every part sent, and a temporary per field and
// per separator is most of its cost.
void appendFields(QByteArray& out, const QList<CFormField>& fields)
{
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (i > 0)
            out += '&';
        out += fields[i].name;
        out += '=';
        out += fields[i].value;
    }
}

qsizetype fieldsSize(const QList<CFormField>& fields)
{
    qsizetype n = fields.size();
    for (const CFormField& f : fields)
        n += f.name.size() + f.value.size();
    return n;
}

} // namespace

QByteArray CHttpProvider::fieldString() const
{
    QByteArray f;
    f.reserve(fieldsSize(fields));
    appendFields(f, fields);
    return f;
}

QByteArray CHttpProvider::requestTemplate() const
{
    if (mode != 1)
        return fieldString();
    QByteArray url;
    url.reserve(16 + address.size() + page.size() + fieldsSize(fields));
    url += tls ? "https://" : "http://";
    url += address;
    if (port != defaultPort()) {
        url += ':';
        url += QByteArray::number(port);
    }
    url += '/';
    url += page;
    url += '?';
    appendFields(url, fields);
    return url;
}

QByteArray CHttpProvider::subjectOfPart(const CSMS& message, int n, int k)
{
    return RenderTemplate(message.argomento, message.destinatario, QByteArray(), n, k, message.nomeMittente,
                          message.password, message.login);
}

namespace {

// "<coding>" is a keyword only where #counter=gsm asks for it: anywhere else a file that happens
// to hold it keeps sending it as written.
QByteArray withCoding(QByteArray tmpl, int coding)
{
    static const QByteArray keyword("<coding>");
    const QByteArray value = QByteArray::number(coding);
    for (qsizetype at = 0; (at = tmpl.indexOf('<', at)) >= 0;) {
        if (qstrnicmp(tmpl.constData() + at, keyword.constData(), keyword.size()) == 0 &&
            tmpl.size() - at >= keyword.size()) {
            tmpl.replace(at, keyword.size(), value);
            at += value.size();
        } else {
            ++at;
        }
    }
    return tmpl;
}

// The folding of charsMode 2 on characters: those it folds lie where Latin-1 and Windows-1252 agree.
QString folded(QString s)
{
    for (QChar& c : s) {
        if (c.unicode() >= 0xA0 && c.unicode() <= 0xFF)
            c = QChar(char16_t(FoldAccent(uchar(c.unicode()))));
    }
    return s;
}

} // namespace

QByteArray jsonString(const QByteArray& utf8)
{
    static const char hex[] = "0123456789abcdef";
    QByteArray out;
    out.reserve(utf8.size() + 2);
    out += '"';
    for (const char ch : utf8) {
        const auto b = uchar(ch);
        switch (ch) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (b < 0x20) {
                out += "\\u00";
                out += hex[b >> 4];
                out += hex[b & 0x0F];
            } else {
                out += ch;
            }
        }
    }
    out += '"';
    return out;
}

QByteArray CHttpProvider::requestOfPart(const CSMS& message, int n, int k, const QByteArray& subject,
                                        const QByteArray& part, int coding, const QString& characters) const
{
    const QByteArray tmpl = counterGsm ? withCoding(requestTemplate(), coding) : requestTemplate();
    if (jsonBody && mode == 3) {
        // Every member a JSON string of its own: no value can close the string, add a member or
        // break the document. JSON is UTF-8 whatever #charset says.
        QString text =
            codec::fromWin1252(subject) + (characters.isNull() ? codec::fromWin1252(part) : characters);
        if (charsMode == 2)
            text = folded(text);
        const QByteArray textUtf8 = text.toUtf8();
        // The values are taken as UTF-8 before rendering, so that the text and they agree.
        const auto u = [](const QByteArray& win1252) { return codec::fromWin1252(win1252).toUtf8(); };
        Cellulare to = message.destinatario;
        to.nome = u(to.nome);
        to.prefissoInt = u(to.prefissoInt);
        to.prefissoOp = u(to.prefissoOp);
        to.numero = u(to.numero);
        QByteArray body = "{";
        for (qsizetype i = 0; i < fields.size(); ++i) {
            const CFormField& f = fields[i];
            const QByteArray value =
                RenderTemplate(u(counterGsm ? withCoding(f.value, coding) : f.value), to, textUtf8, n, k,
                               u(message.nomeMittente), u(message.password), u(message.login));
            if (i > 0)
                body += ',';
            body += jsonString(u(f.name));
            body += ':';
            body += jsonString(value);
        }
        body += '}';
        return body;
    }
    if (!utf8) {
        return RenderRequestTemplate(tmpl, message.destinatario, EncodeText(*this, subject + part), n, k,
                                     message.nomeMittente, message.password, message.login);
    }
    // The same form, in UTF-8: the text escaped byte by byte as ever, every other value converted
    // once the request is rendered (the escaped text is plain ASCII and stays as it is).
    QString text =
        codec::fromWin1252(subject) + (characters.isNull() ? codec::fromWin1252(part) : characters);
    if (charsMode == 2)
        text = folded(text);
    const QByteArray rendered =
        RenderRequestTemplate(tmpl, message.destinatario, EncodeText(1, text.toUtf8()), n, k,
                              message.nomeMittente, message.password, message.login);
    return codec::fromWin1252(rendered).toUtf8();
}

QList<CHttpProvider::Header> CHttpProvider::headersOfPart(const CSMS& message, int n, int k) const
{
    QList<Header> out;
    const auto clean = [](QByteArray line) {
        // A value must not end the header and start another one, whatever the contact is called.
        line.removeIf([](char c) { return c == '\r' || c == '\n' || c == '\0'; });
        return line;
    };
    const auto bytes = [&](const QByteArray& win1252) {
        return utf8 ? codec::fromWin1252(win1252).toUtf8() : win1252;
    };
    for (const QByteArray& h : headers) {
        const TemplateShape shape(h);
        // One that carries the credentials, or any authorization at all (a token may be written in
        // the file itself), is never shown.
        const QByteArray name = h.left(h.indexOf(':')).trimmed();
        const bool secret = shape.uses(TemplateShape::Login) || shape.uses(TemplateShape::Password) ||
                            qstricmp(name.constData(), "Authorization") == 0 ||
                            qstricmp(name.constData(), "Proxy-Authorization") == 0;
        const QByteArray rendered = RenderTemplate(h, message.destinatario, QByteArray(), n, k,
                                                   message.nomeMittente, message.password, message.login);
        out.append({clean(bytes(rendered)), secret});
    }
    if (basicAuth) {
        const QByteArray pair = bytes(message.login) + ':' + bytes(message.password);
        out.append({"Authorization: Basic " + pair.toBase64(), true});
    }
    return out;
}

bool CHttpProvider::statusAccepted(int status) const
{
    if (status >= 400)
        return false;
    if (okStatus.isEmpty())
        return true;
    for (const auto& [from, to] : okStatus) {
        if (status >= from && status <= to)
            return true;
    }
    return false;
}

bool CHttpProvider::jsonAccepted(const QByteArray& reply) const
{
    if (okJsonPath.isEmpty())
        return true;
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(reply, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return false;
    QJsonValue v = doc.object();
    for (const QByteArray& key : okJsonPath.split('.')) {
        if (!v.isObject())
            return false;
        v = v.toObject().value(QString::fromUtf8(key));
    }
    const QString want = codec::fromWin1252(okJsonValue);
    switch (v.type()) {
    case QJsonValue::String:
        return v.toString() == want;
    case QJsonValue::Double:
        return QString::number(v.toDouble(), 'g', 17) == want || QJsonValue(want.toDouble()) == v;
    case QJsonValue::Bool:
        return (v.toBool() ? QStringLiteral("true") : QStringLiteral("false")) == want;
    case QJsonValue::Null:
        return want == QStringLiteral("null");
    default:
        return false;
    }
}

CHttpProvider::NetworkCost CHttpProvider::networkCostOfPart(const CSMS& message, const PartRange& range,
                                                            int n, int k) const
{
    const GsmCounter::Cost c = GsmCounter(message).cost(subjectOfPart(message, n, k), range.start, range.end);
    return {c.gsm7, c.units, c.gsm7 ? GsmCounter::kSeptets : GsmCounter::kUnits, c.forcing};
}

std::vector<CHttpProvider::DeliveryPart> CHttpProvider::DeliveryParts(const CSMS& message) const
{
    std::vector<DeliveryPart> out;
    const int n = CountParts(message);
    // Also without #counter=gsm: what each part costs on the network is shown, not used.
    const GsmCounter gsm(message);
    const int last = int(message.testo.size()) - 1;
    int start = 0;
    int end = -1;
    for (int k = 1; end != last; ++k) {
        QByteArray subject = subjectOfPart(message, n, k);
        const int len = message.NextPart(start, end, int(qMin<qsizetype>(subject.size(), INT_MAX)),
                                         counterGsm ? &gsm : nullptr);
        if (len <= 0)
            break;
        const QByteArray part = message.testo.mid(start, len);
        const GsmCounter::Cost cost = gsm.cost(subject, start, end);
        const QString characters = GsmCounter::extendedTextHolds(message) ? gsm.text(start, end) : QString();
        QByteArray request = requestOfPart(message, n, k, subject, part, cost.coding(), characters);
        out.push_back({{start, end},
                       std::move(subject),
                       part,
                       std::move(request),
                       characters.isNull() ? codec::fromWin1252(part) : characters,
                       cost.gsm7,
                       cost.units,
                       cost.forcing,
                       headersOfPart(message, n, k)});
        start = end + 1;
    }
    return out;
}
