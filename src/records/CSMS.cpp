/*
 * Stores one message, renders it as readable text and cuts its text into parts. The two file
 * directions must agree field by field: Serialize writes one fixed order and leggiNuovo reads it
 * back, also accepting the shorter records of versions 1 and 2. The reading Serialize goes through
 * a temporary, whereas a list calls leggiNuovo directly on a new node. NextPart finds one part per
 * call, from the start it is given.
 */
#include "records/CSMS.h"

#include "records/Codec.h"

#include "records/Clock.h"
#include "records/LocalTime.h"

#include <QDateTime>

#include <cstring>
#include <string.h> // memrchr

CSMS::CSMS() : orario(Clock::current().now()) {}

void CSMS::Serialize(ArchiveWriter& out) const
{
    out.writeU32(kVersione);
    // Queue files always carry version 2 contacts, whatever a phone-book save is doing.
    destinatario.Serialize(out, 2);
    out.writeString(provider);
    out.writeString(argomento);
    out.writeString(testo);
    out.writeI32(caratteriMax);
    out.writeU8(stato);
    out.writeU32((spezzaSuSpazi ? 1u : 0u) | (eliminaSpaziIniziali ? 2u : 0u));
    out.writeString(nomeMittente);
    out.writeString(QByteArray()); // the password stays out of the files
    out.writeString(login);
    out.writeTime(orario);
}

ArchiveResult<void> CSMS::Serialize(ArchiveReader& in)
{
    // Read aside, so that an error leaves this message as it was.
    CSMS m;
    auto r = m.leggiNuovo(in);
    if (r)
        *this = std::move(m);
    return r;
}

// Fills the object in place, so after an error the caller must drop it. It needs a freshly
// constructed message: fields that an older record lacks keep what they held.
ArchiveResult<void> CSMS::leggiNuovo(ArchiveReader& in)
{
    const auto version = in.readU32();
    if (!version)
        return std::unexpected(version.error());
    if (*version < 1 || *version > 3)
        return std::unexpected(ArchiveError::BadFormat);

    CSMS& m = *this;
    if (auto r = m.destinatario.leggiNuovo(in); !r)
        return r;
    for (QByteArray* field : {&m.provider, &m.argomento, &m.testo}) {
        auto s = in.readString();
        if (!s)
            return std::unexpected(s.error());
        *field = std::move(*s);
    }
    const auto max = in.readI32();
    if (!max)
        return std::unexpected(max.error());
    m.caratteriMax = *max;
    const auto st = in.readU8();
    if (!st)
        return std::unexpected(st.error());
    m.stato = *st;
    const auto flags = in.readU32();
    if (!flags)
        return std::unexpected(flags.error());
    m.spezzaSuSpazi = (*flags & 1u) != 0;
    m.eliminaSpaziIniziali = (*flags & 2u) != 0;

    if (*version == 1) {
        m.nomeMittente = QByteArrayLiteral("BREVOMATRIX");
    } else {
        for (QByteArray* field : {&m.nomeMittente, &m.password, &m.login}) {
            auto s = in.readString();
            if (!s)
                return std::unexpected(s.error());
            *field = std::move(*s);
        }
        // Records before version 3 carry no time, so orario keeps the moment of construction, that
        // is, of loading.
        if (*version == 3) {
            const auto t = in.readTime();
            if (!t)
                return std::unexpected(t.error());
            m.orario = *t;
        }
    }
    return {};
}

QByteArray CSMS::testoLeggibile() const
{
    return testoLeggibile(QDateTime::fromSecsSinceEpoch(orario));
}

QByteArray CSMS::testoLeggibile(const LocalTime& ora) const
{
    return testoLeggibile(ora.at(orario));
}

QByteArray CSMS::testoLeggibile(const QDateTime& orarioLocale) const
{
    const QByteArray when =
        orarioLocale.toString(QStringLiteral("dd/MM/yy 'alle' HH:mm:ss")).toLatin1() + '\n';

    QByteArray recipient = "Destinatario: " + destinatario.nome;
    if (!destinatario.descrizione.isEmpty())
        recipient += " (" + destinatario.descrizione + ')';
    recipient += " al numero +" + destinatario.prefissoInt + '-' + destinatario.prefissoOp + '-' +
                 destinatario.numero + '\n';

    QByteArray block;
    switch (stato) {
    case InAttesa:
        block = "Messaggio non ancora spedito: data/ora prevista: " + when + recipient +
                "Provider da utilizzare: " + provider + '\n';
        if (!argomento.isEmpty())
            block += "Argomento del messaggio: " + argomento + '\n';
        break;
    case Spedito:
        block = "Messaggio spedito il " + when + recipient + "Provider utilizzato: " + provider + '\n';
        break;
    // Any state besides InAttesa and Spedito, an unknown number from a file included, is shown as
    // not sent.
    default:
        block = "Messaggio non spedito; data/ora impostata: " + when + recipient +
                "Provider da utilizzare: " + provider + '\n';
        break;
    }
    block += "Testo del messaggio:\n" + testo + '\n';
    return block;
}

int CSMS::ScriviTesto(ArchiveWriter& out) const
{
    out.writeRaw(testoLeggibile());
    return 1;
}

// Moves start to the part's first character, sets end to its last and returns its length. With
// "Hello big world", caratteriMax 10, no overhead or rule and spezzaSuSpazi set, start 0 gives
// limit 10; the blank at 9 is found, so end is 8 and the answer 9.
int CSMS::NextPart(int& start, int& end, int overhead, const PartLimit* rule) const
{
    const qint64 len = testo.size();
    const char* t = testo.constData();
    qint64 s = qMax(start, 0);
    // A backslash separates parts; a run of them is skipped here so that it yields no empty part.
    while (s < len && t[s] == '\\')
        ++s;
    if (eliminaSpaziIniziali) {
        while (s < len && (t[s] == ' ' || t[s] == '\\'))
            ++s;
    }
    // 64 bits: a huge maximum or overhead must not wrap around.
    qint64 limit = qMin(s + qint64(caratteriMax) - qint64(overhead), len);
    // A rule can only shorten the part. An overhead as large as caratteriMax leaves limit at s, so
    // the answer is 0 with text remaining, and a caller's loop must stop on 0.
    if (rule && limit > s)
        limit = qMin(limit, rule->limit(s, limit, overhead));
    qint64 c = s;
    if (limit > s) {
        // memchr/memrchr: the page recounts on every keystroke, so this stays at memory speed.
        const void* sep = std::memchr(t + s, '\\', size_t(limit - s));
        c = sep ? static_cast<const char*>(sep) - t : limit;
    }
    if (c < len && spezzaSuSpazi && c - 1 > s) {
        // The character at c is the first that does not fit and is never looked at; neither is the
        // one at the start, so a break at a blank cannot leave an empty part.
        if (const void* blank = memrchr(t + s + 1, ' ', size_t(c - 1 - s)))
            c = static_cast<const char*>(blank) - t;
    }
    start = int(s);
    end = int(c - 1);
    return int(c - s);
}

bool CSMS::testoEstesoValido() const
{
    // testoEsteso counts only while it converts to exactly testo; once testo is changed alone, it
    // is no longer valid.
    return !testoEsteso.isEmpty() && codec::toWin1252(testoEsteso) == testo;
}
