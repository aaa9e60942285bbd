/*
 * Turns queue changes into framed, checksummed records, appends them to a file through a raw
 * descriptor, and reads such a file back. Writing goes through codifica into a single write;
 * reading goes through leggiBytes, which checks the frames, and decodifica, which parses one
 * payload. Reading stops at the first record that fails and reports the length before it, which
 * riapri can cut to. The field order in codifica and decodifica must change together. An append
 * needs a successful apri or riapri first.
 */
#include "records/DiarioCoda.h"

#include "records/Archive.h"
#include "records/FileSicuro.h"

#include <QBuffer>
#include <QFile>
#include <QtEndian>

#include <array>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr QByteArrayView kMagia = "BMJ1";
// A record larger than this is damage, not a message: a length read from a torn tail must not
// make the reader allocate gigabytes.
constexpr quint32 kMassimo = 16 * 1024 * 1024;

// Entry i is what eight shifts of the reflected CRC-32 make of the byte i, so crc32 can take a
// whole byte per step. Entry 128 shifts down to 1 in seven steps, and the eighth turns it into
// 0xEDB88320.
constexpr std::array<quint32, 256> tabellaCrc()
{
    std::array<quint32, 256> t{};
    for (quint32 i = 0; i < 256; ++i) {
        quint32 c = i;
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        t[i] = c;
    }
    return t;
}
constexpr auto kTabella = tabellaCrc();

void scriviImpronta(ArchiveWriter& w, const DiarioCoda::Impronta& i)
{
    w.writeU32(i.crc);
    // The size is split as unsigned 64 bits, so the -1 of a missing file becomes two words of
    // 0xFFFFFFFF and reads back as -1.
    w.writeU32(quint32(quint64(i.size) & 0xFFFFFFFFu));
    w.writeU32(quint32(quint64(i.size) >> 32));
}

ArchiveResult<DiarioCoda::Impronta> leggiImpronta(ArchiveReader& r)
{
    DiarioCoda::Impronta i;
    const auto crc = r.readU32();
    const auto lo = r.readU32();
    const auto hi = r.readU32();
    if (!crc || !lo || !hi)
        return std::unexpected(ArchiveError::EndOfFile);
    i.crc = *crc;
    i.size = qint64(quint64(*lo) | (quint64(*hi) << 32));
    return i;
}

void scriviId(ArchiveWriter& w, quint64 id)
{
    w.writeU32(quint32(id & 0xFFFFFFFFu));
    w.writeU32(quint32(id >> 32));
}

ArchiveResult<quint64> leggiId(ArchiveReader& r)
{
    const auto lo = r.readU32();
    const auto hi = r.readU32();
    if (!lo || !hi)
        return std::unexpected(ArchiveError::EndOfFile);
    return quint64(*lo) | (quint64(*hi) << 32);
}

std::optional<DiarioCoda::Voce> decodifica(QByteArray payload)
{
    QBuffer b(&payload);
    b.open(QIODevice::ReadOnly);
    ArchiveReader r(b);
    DiarioCoda::Voce v;
    const auto tipo = r.readU8();
    if (!tipo)
        return std::nullopt;
    v.tipo = DiarioCoda::Tipo(*tipo);
    bool ok = true;
    // A failed read yields 0 and clears ok, so the cases can read straight on; the half-filled
    // Voce is thrown away at the end.
    const auto id = [&]() -> quint64 {
        const auto x = leggiId(r);
        ok = ok && x.has_value();
        return x.value_or(0);
    };
    const auto messaggio = [&] { ok = ok && v.messaggio.leggiNuovo(r).has_value(); };
    const auto impronte = [&] {
        const auto ip = leggiImpronta(r);
        const auto is = leggiImpronta(r);
        ok = ok && ip && is;
        if (ok) {
            v.pending = *ip;
            v.sent = *is;
        }
    };
    switch (v.tipo) {
    case DiarioCoda::Inizio: {
        QByteArray magia(4, '\0');
        for (char& c : magia) {
            const auto x = r.readU8();
            ok = ok && x.has_value();
            c = char(x.value_or(0));
        }
        ok = ok && magia == kMagia;
        const auto p = r.readU32();
        const auto s = r.readU32();
        ok = ok && p && s;
        v.basePending = p.value_or(0);
        v.baseSent = s.value_or(0);
        impronte();
        break;
    }
    case DiarioCoda::Aggiunta:
        v.id = id();
        v.prima = id();
        messaggio();
        break;
    case DiarioCoda::Rimozione:
        v.id = id();
        break;
    case DiarioCoda::Spedizione:
    case DiarioCoda::Sostituzione:
        v.id = id();
        messaggio();
        break;
    case DiarioCoda::Parte: {
        v.id = id();
        const auto k = r.readU32();
        const auto n = r.readU32();
        ok = ok && k && n;
        v.k = k.value_or(0);
        v.n = n.value_or(0);
        break;
    }
    case DiarioCoda::Checkpoint: {
        impronte();
        break;
    }
    default:
        ok = false;
    }
    // A record that holds more than its type says was not written by this program.
    const auto fine = r.atEnd();
    if (!ok || !fine || !*fine)
        return std::nullopt;
    return v;
}

} // namespace

// The inversion at both ends is part of the standard CRC-32. No bytes at all give 0, and
// "123456789" gives 0xCBF43926.
quint32 DiarioCoda::crc32(QByteArrayView bytes)
{
    quint32 c = 0xFFFFFFFFu;
    for (const char ch : bytes)
        c = kTabella[(c ^ quint8(ch)) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

DiarioCoda::Impronta DiarioCoda::impronta(QByteArrayView bytes, bool exists)
{
    // The default has crc 0 and size -1, while an empty file has crc 0 and size 0, so the two stay
    // different.
    if (!exists)
        return {};
    return {crc32(bytes), bytes.size()};
}

QByteArray DiarioCoda::codifica(const Voce& v)
{
    QByteArray out(8, '\0'); // length and CRC, filled in below
    {
        QBuffer b(&out);
        // Append keeps the eight placeholder bytes; otherwise the payload would start at offset 0
        // and the header would overwrite it.
        b.open(QIODevice::WriteOnly | QIODevice::Append);
        ArchiveWriter w(b);
        w.writeU8(v.tipo);
        switch (v.tipo) {
        case Inizio:
            w.writeRaw(kMagia);
            w.writeU32(v.basePending);
            w.writeU32(v.baseSent);
            scriviImpronta(w, v.pending);
            scriviImpronta(w, v.sent);
            break;
        case Aggiunta:
            scriviId(w, v.id);
            scriviId(w, v.prima);
            v.messaggio.Serialize(w);
            break;
        case Rimozione:
            scriviId(w, v.id);
            break;
        case Spedizione:
        case Sostituzione:
            scriviId(w, v.id);
            v.messaggio.Serialize(w);
            break;
        case Parte:
            scriviId(w, v.id);
            w.writeU32(v.k);
            w.writeU32(v.n);
            break;
        case Checkpoint:
            scriviImpronta(w, v.pending);
            scriviImpronta(w, v.sent);
            break;
        }
        (void)w.flush();
    }
    const QByteArrayView payload = QByteArrayView(out).sliced(8);
    auto* p = reinterpret_cast<uchar*>(out.data());
    qToLittleEndian(quint32(payload.size()), p);
    qToLittleEndian(crc32(payload), p + 4);
    return out;
}

DiarioCoda::Lettura DiarioCoda::leggi(const QString& path)
{
    Lettura l;
    QFile file;
    const fileSicuro::Apertura a = fileSicuro::apriLettura(path, file);
    if (a.esito == fileSicuro::Esito::Mancante)
        return l;
    // Set before the error check: a file that is there but cannot be opened has esiste true and a
    // reason in errore, while a missing one is no error.
    l.esiste = true;
    if (!a) {
        l.errore = a.errore;
        return l;
    }
    const QByteArray bytes = file.readAll();
    // Bytes from a read that broke off would look like a torn tail, and cutting there would lose
    // good records, so they are not parsed.
    if (file.error() != QFileDevice::NoError) {
        l.errore = file.errorString();
        return l;
    }
    return leggiBytes(bytes);
}

DiarioCoda::Lettura DiarioCoda::leggiBytes(const QByteArray& bytes)
{
    Lettura l;
    l.esiste = true;
    qsizetype pos = 0;
    bool primo = true;
    while (pos < bytes.size()) {
        if (bytes.size() - pos < 8)
            break;
        const auto* p = reinterpret_cast<const uchar*>(bytes.constData()) + pos;
        const quint32 len = qFromLittleEndian<quint32>(p);
        const quint32 crc = qFromLittleEndian<quint32>(p + 4);
        // The bytes left are found by subtraction, so a huge length cannot overflow a sum. With
        // 100 bytes and pos 40, 52 are left after the header, and a length of 53 ends the reading.
        if (len > kMassimo || qsizetype(len) > bytes.size() - pos - 8)
            break;
        const QByteArray payload = bytes.mid(pos + 8, len);
        if (crc32(payload) != crc)
            break;
        // Eight zero bytes pass the checksum test, as CRC 0 is right for an empty payload;
        // decodifica refuses them for want of a type byte.
        const auto v = decodifica(payload);
        // Inizio must be the first record and may not come again; either breach ends the reading
        // like damage.
        if (!v || (primo != (v->tipo == Inizio)))
            break;
        if (primo)
            l.inizio = *v;
        else
            l.voci.push_back(*v);
        primo = false;
        pos += 8 + qsizetype(len);
    }
    l.valido = !primo;
    l.codaRovinata = pos < bytes.size();
    l.lunghezzaValida = pos;
    return l;
}

DiarioCoda::~DiarioCoda()
{
    chiudi();
}

bool DiarioCoda::apri(const QString& path, const Voce& inizio, QString* errore)
{
    chiudi();
    const QByteArray bytes = codifica(inizio);
    fileSicuro::ErroreScrittura e;
    if (!fileSicuro::scrivi(path, bytes, fileSicuro::Sincronizza::No, &e)) {
        if (errore)
            *errore = e.perche;
        return false;
    }
    // O_APPEND puts each write at the current end of the file, also after a cut. O_NOFOLLOW
    // refuses a symbolic link as the last part of the path, and O_NONBLOCK keeps the open from
    // waiting on a FIFO.
    m_fd = ::open(QFile::encodeName(path).constData(),
                  O_WRONLY | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (m_fd < 0) {
        if (errore)
            *errore = qt_error_string(errno);
        return false;
    }
    m_dimensione = bytes.size();
    return true;
}

bool DiarioCoda::riapri(const QString& path, qint64 lunghezza, QString* errore)
{
    chiudi();
    m_fd = ::open(QFile::encodeName(path).constData(),
                  O_WRONLY | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    // lunghezza must not exceed the file's size, since ftruncate would fill the gap with zeros.
    // The reason is taken from errno before chiudi, whose close may change it.
    if (m_fd < 0 || ::ftruncate(m_fd, lunghezza) != 0) {
        if (errore)
            *errore = qt_error_string(errno);
        chiudi();
        return false;
    }
    m_dimensione = lunghezza;
    return true;
}

bool DiarioCoda::aggiungi(const Voce& v, QString* errore)
{
    if (m_fd < 0) {
        if (errore)
            *errore = qt_error_string(EBADF);
        return false;
    }
    const QByteArray bytes = codifica(v);
    // One write: a record is all there or, after a kill, not at all. A short write on a full disk
    // leaves a tail the next load recognises by its CRC.
    for (;;) {
        const ssize_t n = ::write(m_fd, bytes.constData(), size_t(bytes.size()));
        if (n < 0 && errno == EINTR)
            continue;
        if (n == bytes.size()) {
            // Moves only after a whole record, so it is the offset to cut back to: with 500 here
            // and 70 bytes of a 120-byte record written, the file goes from 570 to 500.
            m_dimensione += n;
            return true;
        }
        if (errore)
            *errore = qt_error_string(n < 0 ? errno : ENOSPC);
        // Cut back to the last whole record, so that what follows is not read as its tail.
        if (n > 0)
            (void)!::ftruncate(m_fd, m_dimensione);
        return false;
    }
}

void DiarioCoda::chiudi()
{
    if (m_fd >= 0)
        ::close(m_fd);
    // With -1 a second call closes nothing, not even a descriptor that has since been given the
    // same number.
    m_fd = -1;
    m_dimensione = 0;
}
