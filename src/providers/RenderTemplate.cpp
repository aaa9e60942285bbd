#include "providers/RenderTemplate.h"

#include "providers/CProvider.h"
#include "providers/TemplateShape.h"
#include "records/Cellulare.h"

QByteArray RenderTemplate(const QByteArray& tmpl, const Cellulare& recipient, const QByteArray& text,
                          int nParts, int partNo, const QByteArray& sender, const QByteArray& password,
                          const QByteArray& login)
{
    QByteArray out;
    out.reserve(tmpl.size());
    scanTemplate(
        tmpl, [&](const char* p, qsizetype len) { out.append(p, len); },
        [&](TemplateShape::Keyword k) {
            switch (k) {
            case TemplateShape::Number:
                out += recipient.numero;
                break;
            case TemplateShape::IntPref:
                out += recipient.prefissoInt;
                break;
            case TemplateShape::OpPref:
                out += recipient.prefissoOp;
                break;
            case TemplateShape::Login:
                out += login;
                break;
            case TemplateShape::Password:
                out += password;
                break;
            case TemplateShape::Name:
                out += recipient.nome;
                break;
            case TemplateShape::Text:
                out += text;
                break;
            case TemplateShape::Sender:
                out += sender;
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

QByteArray EncodeText(const CProvider& provider, const QByteArray& text)
{
    return EncodeText(provider.charsMode, text);
}

QByteArray EncodeText(int charsMode, const QByteArray& text)
{
    static const char hex[] = "0123456789ABCDEF";
    QByteArray out;
    out.reserve(text.size() * 3);
    for (const char ch : text) {
        auto b = uchar(ch);
        if (charsMode == 2) {
            // Gateways that cannot carry accents get the plain vowel; capitals are left alone.
            switch (b) {
            case 0xE8:
            case 0xE9:
                b = 'e';
                break;
            case 0xF2:
            case 0xB0:
                b = 'o';
                break;
            case 0xE0:
                b = 'a';
                break;
            case 0xEC:
                b = 'i';
                break;
            case 0xF9:
                b = 'u';
                break;
            case 0xE7:
                b = 'c';
                break;
            default:
                break;
            }
        }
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
