#include "providers/CMailProvider.h"

#include "providers/PartLoop.h"
#include "providers/RenderTemplate.h"
#include "providers/SubjectOverhead.h"
#include "providers/TemplateShape.h"
#include "records/CSMS.h"

#include <climits>

int CMailProvider::CountParts(const CSMS& message) const
{
    if (!countSubjectLength)
        return countPartsWith(message,
                              [&](int& start, int& end, int) { return message.NextPart(start, end, 0); });
    // Every mail carries its subject rendered as "k of n", with the login and the password. Without
    // numbers it takes the same room in every mail, and one pass with that room is the count.
    const TemplateShape shape(message.argomento);
    const SubjectMeasure delivered(shape, message, 0);
    if (!shape.uses(TemplateShape::SubSms) && !shape.uses(TemplateShape::NofSms)) {
        const int room = delivered(0, 0);
        return countPartsWith(message,
                              [&](int& start, int& end, int) { return message.NextPart(start, end, room); });
    }

    const int room0 = SubjectOverheadLength(shape, message, 0, 0, 1);
    const int first = countPartsWith(
        message, [&](int& start, int& end, int) { return message.NextPart(start, end, room0); });
    int counted = first;
    if (SubjectOverheadLength(shape, message, 0, first, 1) == room0) {
        // Every mail's subject as long as the one counted with: what delivery cuts.
        if (delivered(first, 1) == room0 && delivered(first, qMax(first, 1)) == room0)
            return first;
    } else {
        // Second pass: every part measured as the last of its own count, and without the login and
        // the password.
        const SubjectMeasure blank(shape, message, 0, true);
        counted = countPartsWith(
            message, [&](int& start, int& end, int k) { return message.NextPart(start, end, blank(k, k)); });
    }
    // Delivery writes the same n in every mail: the count it agrees with is searched from there.
    return settledPartCount(message, counted, delivered);
}

int CMailProvider::GetPart(int& start, int& end, const CSMS& message, int k) const
{
    // The room delivery leaves in mail k, so the parts shown are the mails sent.
    int room = 0;
    if (countSubjectLength)
        room = SubjectOverheadLength(message, 0, CountParts(message), k);
    return message.NextPart(start, end, room);
}

std::vector<PartRange> CMailProvider::AllParts(const CSMS& message) const
{
    if (!countSubjectLength)
        return partRangesWith(message,
                              [&](int& start, int& end, int) { return message.NextPart(start, end, 0); });
    const SubjectMeasure overhead(TemplateShape(message.argomento), message, 0);
    const int n = CountParts(message);
    return partRangesWith(
        message, [&](int& start, int& end, int k) { return message.NextPart(start, end, overhead(n, k)); });
}

std::unique_ptr<CProvider> CMailProvider::Clone() const
{
    return std::make_unique<CMailProvider>(*this);
}

QByteArray CMailProvider::recipientAddress(const CSMS& message) const
{
    return RenderTemplate(address, message.destinatario, QByteArray(), 1, 0, message.nomeMittente,
                          message.password, message.login);
}

std::vector<CMailProvider::DeliveryPart> CMailProvider::DeliveryParts(const CSMS& message) const
{
    std::vector<DeliveryPart> out;
    const QByteArray to = recipientAddress(message);
    const int n = CountParts(message);
    const int len = int(message.testo.size());
    int start = 0;
    int end = -1;
    for (int i = 1; start < len; ++i) {
        QByteArray subject = RenderTemplate(message.argomento, message.destinatario, QByteArray(), n, i,
                                            message.nomeMittente, message.password, message.login);
        const int room = countSubjectLength ? int(qMin<qsizetype>(subject.size(), INT_MAX)) : 0;
        const int got = message.NextPart(start, end, room);
        if (got <= 0)
            break; // only characters that are never sent were left
        out.push_back({{start, end}, std::move(subject), message.testo.mid(start, got), to});
        start = end + 1;
    }
    return out;
}
