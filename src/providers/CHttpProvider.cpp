#include "providers/CHttpProvider.h"

#include "providers/PartLoop.h"
#include "providers/RenderTemplate.h"
#include "providers/SubjectOverhead.h"
#include "providers/TemplateShape.h"
#include "records/CSMS.h"

#include <climits>

namespace {

int countWithOverhead(const CSMS& message, int h)
{
    return countPartsWith(message,
                          [&](int& start, int& end, int) { return message.NextPart(start, end, h); });
}

} // namespace

int CHttpProvider::CountParts(const CSMS& message) const
{
    // Delivery sends part k as "k of n" with the text keywords empty. A subject without numbers
    // takes the same room in every part, and one pass with that room is what delivery cuts.
    const TemplateShape shape(message.argomento);
    const SubjectMeasure delivered(shape, message, 0);
    if (!shape.uses(TemplateShape::SubSms) && !shape.uses(TemplateShape::NofSms))
        return countWithOverhead(message, delivered(0, 0));

    // The first count measures the subject with no number at all and the second, only when that
    // changes its length, with the count just found.
    const int h0 = SubjectOverheadLength(shape, message, 0, 0, 0);
    const int first = countWithOverhead(message, h0);
    const int h1 = SubjectOverheadLength(shape, message, message.testo.size(), first, 0);
    const int counted = h1 == h0 ? first : countWithOverhead(message, h1);
    // Those passes measure every part as part 0 (and the text keywords as the whole text). Where
    // each part still gets the room it was counted with, the count is what delivery cuts; otherwise
    // the count delivery agrees with is searched from there.
    if (delivered(counted, 1) == h1 && delivered(counted, qMax(counted, 1)) == h1)
        return counted;
    return settledPartCount(message, counted, delivered);
}

int CHttpProvider::GetPart(int& start, int& end, const CSMS& message, int k) const
{
    // The room delivery leaves in part k, so the parts shown are the parts sent.
    const int h = SubjectOverheadLength(message, 0, CountParts(message), k);
    return message.NextPart(start, end, h);
}

std::vector<PartRange> CHttpProvider::AllParts(const CSMS& message) const
{
    // GetPart recounts the whole text for every part; the count does not change between parts, so
    // one count and one walk give the same ranges.
    const SubjectMeasure overhead(TemplateShape(message.argomento), message, 0);
    const int n = CountParts(message);
    return partRangesWith(
        message, [&](int& start, int& end, int k) { return message.NextPart(start, end, overhead(n, k)); });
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

QByteArray CHttpProvider::requestOfPart(const CSMS& message, int n, int k, const QByteArray& subject,
                                        const QByteArray& part) const
{
    return RenderRequestTemplate(requestTemplate(), message.destinatario, EncodeText(*this, subject + part),
                                 n, k, message.nomeMittente, message.password, message.login);
}

std::vector<CHttpProvider::DeliveryPart> CHttpProvider::DeliveryParts(const CSMS& message) const
{
    std::vector<DeliveryPart> out;
    const int n = CountParts(message);
    const int last = int(message.testo.size()) - 1;
    int start = 0;
    int end = -1;
    for (int k = 1; end != last; ++k) {
        QByteArray subject = subjectOfPart(message, n, k);
        const int len = message.NextPart(start, end, int(qMin<qsizetype>(subject.size(), INT_MAX)));
        if (len <= 0)
            break;
        const QByteArray part = message.testo.mid(start, len);
        QByteArray request = requestOfPart(message, n, k, subject, part);
        out.push_back({{start, end}, std::move(subject), part, std::move(request)});
        start = end + 1;
    }
    return out;
}
