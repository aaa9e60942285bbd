/*
 * Converts between Windows-1252 bytes and Unicode through two tables, built together on first use
 * and only read afterwards. Decoding indexes an array by byte value, so every byte has a result.
 * Encoding copies ASCII directly and looks up the rest in a hash, where a miss means the character
 * is lost.
 */
#include "records/Codec.h"

#include <QHash>
#include <QStringDecoder>

#include <array>

namespace {

// The tables are taken once from the ICU codec, which maps all 256 bytes both ways (glibc's iconv
// refuses the five unassigned ones, which old files may still hold).
struct Tables
{
    std::array<char16_t, 256> decode{};
    QHash<char16_t, char> encode;

    Tables()
    {
        QStringDecoder decoder("windows-1252");
        for (int b = 0; b < 256; ++b) {
            const char byte = static_cast<char>(b);
            const QString ch = decoder.decode(QByteArrayView(&byte, 1));
            // A byte that does not decode to exactly one UTF-16 unit keeps its own number as the
            // code point.
            decode[b] = ch.size() == 1 ? ch.at(0).unicode() : char16_t(b);
            // ASCII stays out of the hash because toWin1252 copies it before any lookup.
            if (b >= 0x80)
                encode.insert(decode[b], byte);
        }
    }
};

const Tables& tables()
{
    static const Tables t;
    return t;
}

} // namespace

namespace codec {

QString fromWin1252(QByteArrayView bytes)
{
    const auto& t = tables();
    QString out(bytes.size(), Qt::Uninitialized);
    QChar* dst = out.data();
    for (qsizetype i = 0; i < bytes.size(); ++i)
        dst[i] = QChar(t.decode[static_cast<uchar>(bytes[i])]);
    return out;
}

void appendUtf8(QByteArray& out, QByteArrayView win1252)
{
    const auto& t = tables();
    const qsizetype start = out.size();
    // The worst case is reserved first and the unused tail cut off at the end. For example, 0x80
    // is U+20AC and becomes E2 82 AC, while 0xE8 is U+00E8 and becomes C3 A8.
    out.resize(start + 3 * win1252.size()); // a Windows-1252 character takes at most 3 bytes in UTF-8
    char* d = out.data() + start;
    for (const char byte : win1252) {
        const char16_t c = t.decode[static_cast<uchar>(byte)];
        if (c < 0x80) {
            *d++ = char(c);
        } else if (c < 0x800) {
            *d++ = char(0xC0 | (c >> 6));
            *d++ = char(0x80 | (c & 0x3F));
        } else {
            *d++ = char(0xE0 | (c >> 12));
            *d++ = char(0x80 | ((c >> 6) & 0x3F));
            *d++ = char(0x80 | (c & 0x3F));
        }
    }
    out.resize(d - out.constData());
}

QByteArray toWin1252(QStringView text, bool* lossy)
{
    const auto& t = tables();
    QByteArray out;
    out.reserve(text.size());
    bool lost = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c < 0x80) {
            out.append(static_cast<char>(c));
            continue;
        }
        const auto it = t.encode.constFind(c);
        if (it != t.encode.constEnd()) {
            out.append(*it);
            continue;
        }
        lost = true;
        out.append('?');
        // Steps over the low half of a pair, which would otherwise add a second question mark; an
        // unpaired surrogate still gets one.
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
    }
    // Written on success as well, so the caller need not initialise it.
    if (lossy)
        *lossy = lost;
    return out;
}

} // namespace codec
