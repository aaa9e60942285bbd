#include "providers/SubjectOverhead.h"

#include "providers/TemplateShape.h"
#include "records/CSMS.h"

#include <climits>

int SubjectOverhead(const CSMS& message, const QByteArray& text, int nParts, int partNo)
{
    return SubjectOverheadLength(message, text.size(), nParts, partNo);
}

int SubjectOverheadLength(const CSMS& message, qint64 textLength, int nParts, int partNo)
{
    return SubjectOverheadLength(TemplateShape(message.argomento), message, textLength, nParts, partNo);
}

int SubjectOverheadLength(const TemplateShape& shape, const CSMS& message, qint64 textLength, int nParts,
                          int partNo, bool blankCredentials)
{
    const qint64 len = shape.renderedLength(
        message.destinatario, textLength, nParts, partNo, message.nomeMittente.size(),
        blankCredentials ? 0 : message.password.size(), blankCredentials ? 0 : message.login.size());
    // Anything above INT_MAX leaves no room in any SMS, exactly as the real length would.
    return len > INT_MAX ? INT_MAX : int(len);
}

SubjectMeasure::SubjectMeasure(const TemplateShape& shape, const CSMS& message, qint64 textLength,
                               bool blankCredentials)
    : m_subCount(shape.occurrences(TemplateShape::SubSms)),
      m_nofCount(shape.occurrences(TemplateShape::NofSms))
{
    // The length at n = k = 0 holds one digit for every number keyword; take those out.
    m_fixed = shape.renderedLength(message.destinatario, textLength, 0, 0, message.nomeMittente.size(),
                                   blankCredentials ? 0 : message.password.size(),
                                   blankCredentials ? 0 : message.login.size()) -
              m_subCount - m_nofCount;
}
