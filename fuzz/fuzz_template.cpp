// Templates come from settings.cfg and from the subject the user types. Rendering must agree with the
// length counted without rendering, and the form encoding must only ever give letters, digits, "+"
// and %XX escapes.
#include "providers/RenderTemplate.h"
#include "providers/TemplateShape.h"
#include "records/Cellulare.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 3)
        return 0;
    const int n = int(int8_t(data[0])) * 37;
    const int k = int(data[1]) * 1000;
    const int charsMode = data[2] & 3;
    const QByteArray input(reinterpret_cast<const char*>(data + 3), qsizetype(size - 3));
    // The template, then after the first NUL the text value.
    const qsizetype cut = input.indexOf('\0');
    const QByteArray tmpl = cut < 0 ? input : input.left(cut);
    const QByteArray text = cut < 0 ? QByteArray("t") : input.mid(cut + 1);

    Cellulare who;
    who.nome = "Anna";
    who.prefissoInt = "39";
    who.prefissoOp = "347";
    who.numero = "1234567";
    const QByteArray rendered = RenderTemplate(tmpl, who, text, n, k, "Mario", "pw", "login");
    const qint64 measured = TemplateShape(tmpl).renderedLength(who, text.size(), n, k, 5, 2, 5);
    if (measured != rendered.size())
        std::abort();

    const QByteArray encoded = EncodeText(charsMode, text);
    qsizetype escapes = 0;
    for (qsizetype i = 0; i < encoded.size(); ++i) {
        const char c = encoded[i];
        const bool plain =
            (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '+';
        if (c == '%') {
            const auto hex = [&](qsizetype at) {
                return at < encoded.size() && ((encoded[at] >= '0' && encoded[at] <= '9') ||
                                               (encoded[at] >= 'A' && encoded[at] <= 'F'));
            };
            if (!hex(i + 1) || !hex(i + 2))
                std::abort();
            i += 2;
            ++escapes;
        } else if (!plain) {
            std::abort();
        }
    }
    if (encoded.size() != text.size() + 2 * escapes)
        std::abort();
    return 0;
}
