#include "providers/GsmCounter.h"

#include "providers/CHttpProvider.h"
#include "records/CSMS.h"
#include "records/Codec.h"

#include <algorithm>

namespace {

// The basic set of GSM 03.38 outside plain ASCII letters and digits (which all belong to it).
constexpr char16_t kBasic[] = u"@£$¥èéùìòÇ\nØø\rÅåΔ_ΦΓΛΩΠΨΣΘΞÆæßÉ !\"#¤%&'()*+,-./:;<=>?¡ÄÖÑÜ§¿äöñüà";
// The extension table: each is an escape and a second septet.
constexpr char16_t kExtension[] = u"\f^{}\\[~]|€";

bool in(const char16_t* table, char32_t c)
{
    for (const char16_t* p = table; *p; ++p) {
        if (char32_t(*p) == c)
            return true;
    }
    return false;
}

int utf16Units(char32_t c)
{
    return c > 0xFFFF ? 2 : 1;
}

std::vector<char32_t> codePoints(const QString& s)
{
    std::vector<char32_t> out;
    out.reserve(size_t(s.size()));
    for (const char32_t c : s.toUcs4())
        out.push_back(c);
    return out;
}

} // namespace

int GsmCounter::septets(char32_t c)
{
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
        return 1;
    if (in(kBasic, c))
        return 1;
    if (in(kExtension, c))
        return 2;
    return 0;
}

bool GsmCounter::extendedTextHolds(const CSMS& message)
{
    return message.testoEstesoValido();
}

GsmCounter::GsmCounter(const CSMS& message)
{
    if (extendedTextHolds(message))
        m_chars = codePoints(message.testoEsteso);
    if (m_chars.empty() && !message.testo.isEmpty())
        m_chars = codePoints(codec::fromWin1252(message.testo));
    // The subject's characters do not change from part to part, only its numbers (digits, one
    // septet each), so what it costs beyond its length is measured once.
    for (const char32_t c : codePoints(codec::fromWin1252(CHttpProvider::subjectOfPart(message, 0, 0)))) {
        const int w = septets(c);
        if (w == 0)
            m_subjectGsm = false;
        else
            m_subjectExtra += w - 1;
    }
}

qint64 GsmCounter::limit(qint64 start, qint64 charLimit, int overhead) const
{
    const qint64 end = std::min<qint64>(charLimit, qint64(m_chars.size()));
    // A separator ends the part anyway: what lies after it never shares this SMS.
    qint64 gsmEnd = start;
    if (m_subjectGsm) {
        qint64 budget = qint64(kSeptets) - overhead - m_subjectExtra;
        for (qint64 c = start; c < end && m_chars[size_t(c)] != '\\'; ++c) {
            const int w = septets(m_chars[size_t(c)]);
            if (w == 0 || w > budget)
                break;
            budget -= w;
            gsmEnd = c + 1;
        }
    }
    qint64 ucsEnd = start;
    qint64 budget = qint64(kUnits) - overhead;
    for (qint64 c = start; c < end && m_chars[size_t(c)] != '\\'; ++c) {
        const int w = utf16Units(m_chars[size_t(c)]);
        if (w > budget)
            break;
        budget -= w;
        ucsEnd = c + 1;
    }
    // Whichever encoding carries more of the text: a long plain text stays GSM-7 up to its first
    // foreign character rather than shrinking the whole SMS to 70.
    return std::max(gsmEnd, ucsEnd);
}

GsmCounter::Cost GsmCounter::cost(const QByteArray& subject, int start, int end) const
{
    Cost c;
    int septetCount = 0;
    int unitCount = 0;
    const auto add = [&](char32_t ch) {
        const int w = septets(ch);
        if (w == 0) {
            c.gsm7 = false;
            const QString s = QString::fromUcs4(&ch, 1);
            if (!c.forcing.contains(s))
                c.forcing += s;
        }
        septetCount += w;
        unitCount += utf16Units(ch);
    };
    for (const char32_t ch : codePoints(codec::fromWin1252(subject)))
        add(ch);
    for (int i = std::max(start, 0); i <= end && size_t(i) < m_chars.size(); ++i)
        add(m_chars[size_t(i)]);
    c.units = c.gsm7 ? septetCount : unitCount;
    return c;
}

QString GsmCounter::text(int start, int end) const
{
    QString out;
    for (int i = std::max(start, 0); i <= end && size_t(i) < m_chars.size(); ++i) {
        const char32_t ch = m_chars[size_t(i)];
        out += QString::fromUcs4(&ch, 1);
    }
    return out;
}
