#pragma once

#include <QByteArray>

#include <array>

class Cellulare;

// What a template renders to, apart from its values: the bytes it keeps and how often each keyword
// occurs. Its rendered length then costs nothing to compute, whatever the values are, so measuring a
// subject that holds the whole text does not mean building it.
class TemplateShape
{
public:
    enum Keyword
    {
        Number,
        IntPref,
        OpPref,
        Login,
        Password,
        Name,
        Text,
        Sender,
        SubSms,
        NofSms,
        KeywordCount
    };

    explicit TemplateShape(const QByteArray& tmpl);

    qint64 literalLength() const { return m_literal; }
    int occurrences(Keyword k) const { return m_count[k]; }
    bool uses(Keyword k) const { return m_count[k] > 0; }

    // Length of the rendered template.
    qint64 renderedLength(const Cellulare& recipient, qint64 textLength, int nParts, int partNo,
                          qint64 senderLength, qint64 passwordLength, qint64 loginLength) const;

    // The keyword named by a candidate (the text between "<" and ">"), or KeywordCount.
    static Keyword keywordOf(const char* candidate, qsizetype length);

private:
    qint64 m_literal = 0;
    std::array<int, KeywordCount> m_count{};
};

// Decimal digits of n as the renderer writes it (a sign included).
inline int decimalLength(qint64 n)
{
    if (n >= 0 && n < 10)
        return 1;
    int digits = n < 0 ? 2 : 1;
    for (quint64 v = n < 0 ? quint64(0) - quint64(n) : quint64(n); v >= 10; v /= 10)
        ++digits;
    return digits;
}

// Walks a template once, left to right: literal(const char*, qsizetype) for bytes copied as they
// are, keyword(TemplateShape::Keyword) for each keyword found. A "<" that opens no keyword is copied
// alone and scanning goes on right after it, so "<a<text>" still finds the keyword. Linear: the
// position of the next ">" is remembered instead of searched again for every "<".
template <typename Literal, typename Kw>
void scanTemplate(const QByteArray& tmpl, Literal&& literal, Kw&& keyword)
{
    const char* t = tmpl.constData();
    const qsizetype n = tmpl.size();
    qsizetype runStart = 0;
    qsizetype nextGt = -1; // first '>' at or after the current position, n when none is left
    for (qsizetype i = 0; i < n; ++i) {
        if (t[i] != '<')
            continue;
        if (nextGt < i) {
            nextGt = i;
            while (nextGt < n && t[nextGt] != '>')
                ++nextGt;
        }
        if (nextGt >= n)
            break; // no ">" anywhere after: the rest is plain text
        const TemplateShape::Keyword k = TemplateShape::keywordOf(t + i + 1, nextGt - i - 1);
        if (k == TemplateShape::KeywordCount)
            continue;
        if (i > runStart)
            literal(t + runStart, i - runStart);
        keyword(k);
        i = nextGt;
        runStart = nextGt + 1;
    }
    if (n > runStart)
        literal(t + runStart, n - runStart);
}
