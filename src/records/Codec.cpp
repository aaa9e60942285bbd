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
            decode[b] = ch.size() == 1 ? ch.at(0).unicode() : char16_t(b);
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
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
    }
    if (lossy)
        *lossy = lost;
    return out;
}

} // namespace codec
