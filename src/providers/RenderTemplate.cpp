/*
 * Builds the strings sent for a message by replacing the keywords of a template with recipient,
 * sender, credentials, part numbers and text. Both public renderers share one routine and differ
 * only in whether the values pass through the escaping helper first. The message text takes a
 * separate path: for a form request it has to go through EncodeText before it is handed to the
 * renderer. No state is kept between calls.
 */
#include "providers/RenderTemplate.h"

#include "providers/CProvider.h"
#include "providers/TemplateShape.h"
#include "records/Cellulare.h"

namespace {

// A contact's name or a password holding "&", "=" or "+" must not add, split or change a field of the
// form it is put into: those bytes, "%", "#", "?" and control characters become %XX. Everything else,
// blanks included, goes in as it is.
QByteArray formSafe(const QByteArray& value)
{
    static const char hex[] = "0123456789ABCDEF";
    QByteArray out;
    for (const char ch : value) {
        // Where char is signed, a byte such as 0xE8 would be negative, pass the control character
        // test and index hex out of range.
        const auto b = uchar(ch);
        if (b < 0x20 || b == 0x7F || ch == '&' || ch == '=' || ch == '+' || ch == '%' || ch == '#' ||
            ch == '?') {
            out += '%';
            out += hex[b >> 4];
            out += hex[b & 0x0F];
        } else {
            out += ch;
        }
    }
    return out;
}

QByteArray render(const QByteArray& tmpl, const Cellulare& recipient, const QByteArray& text, int nParts,
                  int partNo, const QByteArray& sender, const QByteArray& password, const QByteArray& login,
                  bool safeValues)
{
    const auto value = [&](const QByteArray& v) { return safeValues ? formSafe(v) : v; };
    QByteArray out;
    out.reserve(tmpl.size());
    // Only the template is scanned, never the output: a contact's name that itself contains a
    // keyword in angle brackets is copied as written and not expanded.
    scanTemplate(
        tmpl, [&](const char* p, qsizetype len) { out.append(p, len); },
        [&](TemplateShape::Keyword k) {
            switch (k) {
            case TemplateShape::Number:
                out += value(recipient.numero);
                break;
            case TemplateShape::IntPref:
                out += value(recipient.prefissoInt);
                break;
            case TemplateShape::OpPref:
                out += value(recipient.prefissoOp);
                break;
            case TemplateShape::Login:
                out += value(login);
                break;
            case TemplateShape::Password:
                out += value(password);
                break;
            case TemplateShape::Name:
                out += value(recipient.nome);
                break;
            case TemplateShape::Text:
                // Bypasses value() because the text of a request is already encoded: a second pass
                // would turn "%26" into "%2526" and a "+" standing for a blank into "%2B".
                out += text;
                break;
            case TemplateShape::Sender:
                out += value(sender);
                break;
            case TemplateShape::SubSms:
                out += QByteArray::number(partNo);
                break;
            case TemplateShape::NofSms:
                out += QByteArray::number(nParts);
                break;
            case TemplateShape::KeywordCount:
                break;
            }
        });
    return out;
}

} // namespace

QByteArray RenderTemplate(const QByteArray& tmpl, const Cellulare& recipient, const QByteArray& text,
                          int nParts, int partNo, const QByteArray& sender, const QByteArray& password,
                          const QByteArray& login)
{
    return render(tmpl, recipient, text, nParts, partNo, sender, password, login, false);
}

QByteArray RenderRequestTemplate(const QByteArray& tmpl, const Cellulare& recipient, const QByteArray& text,
                                 int nParts, int partNo, const QByteArray& sender, const QByteArray& password,
                                 const QByteArray& login)
{
    return render(tmpl, recipient, text, nParts, partNo, sender, password, login, true);
}

uchar FoldAccent(uchar b)
{
    // Gateways that cannot carry accents get the plain vowel; capitals are left alone.
    switch (b) {
    case 0xE8:
    case 0xE9:
        return 'e';
    case 0xF2:
    case 0xB0:
        return 'o';
    case 0xE0:
        return 'a';
    case 0xEC:
        return 'i';
    case 0xF9:
        return 'u';
    case 0xE7:
        return 'c';
    default:
        return b;
    }
}

QByteArray EncodeText(const CProvider& provider, const QByteArray& text)
{
    return EncodeText(provider.charsMode, text);
}

QByteArray EncodeText(int charsMode, const QByteArray& text)
{
    static const char hex[] = "0123456789ABCDEF";
    QByteArray out;
    // Worst case, every byte becomes a three-character escape, so the loop never has to
    // reallocate.
    out.reserve(text.size() * 3);
    for (const char ch : text) {
        auto b = uchar(ch);
        // Folding comes before the tests below so that its result is classified as a letter: 0xE8
        // goes out as "e" with charsMode 2, as "%E8" otherwise.
        if (charsMode == 2)
            b = FoldAccent(b);
        // Each byte gives its own "+", so CR LF becomes "++". Zero is outside the range and ends
        // up as "%00"; a real plus sign becomes "%2B" and stays distinct from a blank.
        if (b >= 0x01 && b <= 0x20) {
            out += '+';
        } else if ((b >= '0' && b <= '9') || (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z')) {
            out += char(b);
        } else {
            out += '%';
            out += hex[b >> 4];
            out += hex[b & 0x0F];
        }
    }
    return out;
}
