#pragma once

#include <QByteArray>

#include <climits>

#include "providers/TemplateShape.h"

class CSMS;

// The length of the message's subject rendered with its recipient, sender, login and password, the
// given text for the text keywords, n parts and part number k. Saturates at INT_MAX.
int SubjectOverhead(const CSMS& message, const QByteArray& text, int nParts, int partNo);
// The same, knowing only how long the text is.
int SubjectOverheadLength(const CSMS& message, qint64 textLength, int nParts, int partNo);
// With a shape computed once for the message's subject; blankCredentials measures it with empty
// login and password.
int SubjectOverheadLength(const TemplateShape& shape, const CSMS& message, qint64 textLength, int nParts,
                          int partNo, bool blankCredentials = false);

// The overhead of one message's subject for any number of parts and part number, measured once:
// everything but the two numbers is the same for every part.
class SubjectMeasure
{
public:
    SubjectMeasure(const TemplateShape& shape, const CSMS& message, qint64 textLength,
                   bool blankCredentials = false);
    int operator()(int nParts, int partNo) const
    {
        const qint64 len =
            m_fixed + qint64(m_subCount) * decimalLength(partNo) + qint64(m_nofCount) * decimalLength(nParts);
        return len > INT_MAX ? INT_MAX : int(len);
    }

private:
    qint64 m_fixed;
    int m_subCount;
    int m_nofCount;
};
