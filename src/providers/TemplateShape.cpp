/*
 * Measures a template in two steps: the constructor scans it once, letting the table of names
 * decide what is keyword and what is plain text, and renderedLength then multiplies the counts by
 * the lengths of the given values.
 */
#include "providers/TemplateShape.h"

#include "records/Cellulare.h"

#include <QtGlobal>

namespace {

struct KeywordName
{
    const char* text;
    TemplateShape::Keyword keyword;
};

constexpr KeywordName kNames[] = {
    {"number", TemplateShape::Number},     {"numero", TemplateShape::Number},
    {"intpref", TemplateShape::IntPref},   {"natpref", TemplateShape::OpPref},
    {"oppref", TemplateShape::OpPref},     {"login", TemplateShape::Login},
    {"password", TemplateShape::Password}, {"name", TemplateShape::Name},
    {"nome", TemplateShape::Name},         {"destinatario", TemplateShape::Name},
    {"text", TemplateShape::Text},         {"testo", TemplateShape::Text},
    {"sender", TemplateShape::Sender},     {"mittente", TemplateShape::Sender},
    {"subsms", TemplateShape::SubSms},     {"nofsms", TemplateShape::NofSms},
};

} // namespace

TemplateShape::Keyword TemplateShape::keywordOf(const char* candidate, qsizetype length)
{
    // The shortest names have 4 letters (name) and the longest 12 (destinatario); a name outside
    // these bounds would never match.
    if (length < 4 || length > 12)
        return KeywordCount;
    for (const KeywordName& n : kNames) {
        // Lengths must agree first, or "numb" would pass for "number".
        if (qsizetype(qstrlen(n.text)) == length && qstrnicmp(candidate, n.text, length) == 0)
            return n.keyword;
    }
    return KeywordCount;
}

TemplateShape::TemplateShape(const QByteArray& tmpl)
{
    scanTemplate(
        tmpl, [this](const char*, qsizetype len) { m_literal += len; }, [this](Keyword k) { ++m_count[k]; });
}

qint64 TemplateShape::renderedLength(const Cellulare& recipient, qint64 textLength, int nParts, int partNo,
                                     qint64 senderLength, qint64 passwordLength, qint64 loginLength) const
{
    // In the order of Keyword, which indexes it below.
    const qint64 value[KeywordCount] = {
        recipient.numero.size(),
        recipient.prefissoInt.size(),
        recipient.prefissoOp.size(),
        loginLength,
        passwordLength,
        recipient.nome.size(),
        textLength,
        senderLength,
        decimalLength(partNo),
        decimalLength(nParts),
    };
    // With 5 plain bytes, one name of 4 and two texts of 10, the length is 5 + 4 + 20 = 29.
    qint64 len = m_literal;
    for (int k = 0; k < KeywordCount; ++k)
        len += qint64(m_count[k]) * value[k];
    return len;
}
