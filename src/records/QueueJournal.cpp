#include "records/QueueJournal.h"

#include "records/Archive.h"
#include "records/CheckedFile.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

constexpr QByteArrayView kMagia1 = "BMJ1";
constexpr QByteArrayView kMagia2 = "BMJ2";
// How much of a journal is read at a time.
constexpr qint64 kPezzo = 1024 * 1024;
// The files' size a journal's first record may claim when setting its reader's limit: a bigger
// claim is damage (eight million messages), and must not make the reader take gigabytes.
constexpr qint64 kFileMassimi = qint64(1) << 30;

// Eight tables, so that eight bytes take one step: the files of a large queue are checked at every
// start, and a byte at a time costs more than reading them.
constexpr std::array<std::array<quint32, 256>, 8> tabelleCrc()
{
    std::array<std::array<quint32, 256>, 8> t{};
    for (quint32 i = 0; i < 256; ++i) {
        quint32 c = i;
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        t[0][i] = c;
    }
    for (quint32 i = 0; i < 256; ++i)
        for (size_t k = 1; k < 8; ++k)
            t[k][i] = (t[k - 1][i] >> 8) ^ t[0][t[k - 1][i] & 0xFF];
    return t;
}
constexpr auto kTabelle = tabelleCrc();

void scriviImpronta(ArchiveWriter& w, const QueueJournal::Impronta& i)
{
    w.writeU32(i.crc);
    w.writeU32(quint32(quint64(i.size) & 0xFFFFFFFFu));
    w.writeU32(quint32(quint64(i.size) >> 32));
}

void scriviId(ArchiveWriter& w, quint64 id)
{
    w.writeU32(quint32(id & 0xFFFFFFFFu));
    w.writeU32(quint32(id >> 32));
}

// Reads the fields of one payload; the first failure sticks, so a payload is checked once, at the end.
class Campi
{
public:
    explicit Campi(QByteArrayView payload)
        : m_bytes(payload.toByteArray()), m_buffer(&m_bytes),
          m_reader((m_buffer.open(QIODevice::ReadOnly), m_buffer))
    {
    }
    bool ok() const { return m_ok; }
    ArchiveReader& reader() { return m_reader; }
    void fallito() { m_ok = false; }

    quint8 u8() { return prendi(m_reader.readU8()); }
    quint32 u32() { return prendi(m_reader.readU32()); }
    quint64 u64()
    {
        const quint64 lo = u32();
        return lo | (quint64(u32()) << 32);
    }
    QByteArray stringa() { return prendi(m_reader.readString()); }
    QueueJournal::Impronta impronta()
    {
        QueueJournal::Impronta i;
        i.crc = u32();
        i.size = qint64(u64());
        return i;
    }
    // A count of elements of elemento bytes each: one larger than what is left is damage, and must
    // not make the reader reserve gigabytes.
    quint32 conteggio(qint64 elemento)
    {
        const quint32 n = u32();
        if (qint64(n) * elemento > m_bytes.size())
            m_ok = false;
        return m_ok ? n : 0;
    }
    bool fine()
    {
        const auto e = m_reader.atEnd();
        return m_ok && e && *e;
    }

private:
    template <typename T>
    T prendi(const ArchiveResult<T>& r)
    {
        if (!r) {
            m_ok = false;
            return T{};
        }
        return *r;
    }

    QByteArray m_bytes;
    QBuffer m_buffer;
    ArchiveReader m_reader;
    bool m_ok = true;
};

std::optional<QueueJournal::Voce> decodifica(QByteArrayView payload, int versione)
{
    Campi c(payload);
    QueueJournal::Voce v;
    v.tipo = QueueJournal::Tipo(c.u8());
    const auto intervalli = [&](std::vector<QueueJournal::Intervallo>& out) {
        const quint32 n = c.conteggio(16);
        out.reserve(n);
        for (quint32 i = 0; i < n && c.ok(); ++i) {
            QueueJournal::Intervallo r;
            r.primo = c.u64();
            r.quanti = c.u64();
            out.push_back(r);
        }
    };
    switch (v.tipo) {
    case QueueJournal::Inizio: {
        QByteArray magia(4, '\0');
        for (char& ch : magia)
            ch = char(c.u8());
        if (magia != (versione == 1 ? kMagia1 : kMagia2))
            c.fallito();
        if (versione == 1) {
            const quint32 p = c.u32();
            const quint32 s = c.u32();
            v.idPending = {QueueJournal::Intervallo{0, p}};
            v.idSent = {QueueJournal::Intervallo{p, s}};
            v.prossimoId = quint64(p) + s;
        } else {
            v.identita.percorso = c.stringa();
            v.identita.dispositivo = c.u64();
            v.identita.inode = c.u64();
            intervalli(v.idPending);
            intervalli(v.idSent);
            v.prossimoId = c.u64();
        }
        v.pending = c.impronta();
        v.sent = c.impronta();
        break;
    }
    case QueueJournal::Aggiunta:
        v.id = c.u64();
        v.prima = c.u64();
        if (c.ok() && !v.messaggio.leggiNuovo(c.reader()))
            c.fallito();
        break;
    case QueueJournal::Rimozione:
        v.id = c.u64();
        break;
    case QueueJournal::Spedizione:
    case QueueJournal::Sostituzione:
        v.id = c.u64();
        if (c.ok() && !v.messaggio.leggiNuovo(c.reader()))
            c.fallito();
        break;
    case QueueJournal::Parte:
        v.id = c.u64();
        v.k = c.u32();
        v.n = c.u32();
        break;
    case QueueJournal::Checkpoint:
        if (versione > 1)
            v.punto = c.u32();
        v.pending = c.impronta();
        v.sent = c.impronta();
        break;
    case QueueJournal::Rimozioni: {
        const quint32 n = c.conteggio(8);
        v.ids.reserve(n);
        for (quint32 i = 0; i < n && c.ok(); ++i)
            v.ids.push_back(c.u64());
        break;
    }
    case QueueJournal::Stati: {
        const quint32 n = c.conteggio(9);
        v.stati.reserve(n);
        for (quint32 i = 0; i < n && c.ok(); ++i) {
            const quint64 id = c.u64();
            v.stati.emplace_back(id, c.u8());
        }
        break;
    }
    default:
        c.fallito();
    }
    if (versione == 1 && v.tipo > QueueJournal::Checkpoint)
        return std::nullopt;
    // A record that holds more than its type says was not written by this program.
    if (!c.fine())
        return std::nullopt;
    return v;
}

QByteArray payloadDi(const QueueJournal::Voce& v)
{
    QByteArray out;
    QBuffer b(&out);
    b.open(QIODevice::WriteOnly);
    ArchiveWriter w(b);
    w.writeU8(v.tipo);
    const auto intervalli = [&](const std::vector<QueueJournal::Intervallo>& in) {
        w.writeU32(quint32(in.size()));
        for (const auto& r : in) {
            scriviId(w, r.primo);
            scriviId(w, r.quanti);
        }
    };
    switch (v.tipo) {
    case QueueJournal::Inizio:
        w.writeRaw(kMagia2);
        w.writeString(v.identita.percorso);
        scriviId(w, v.identita.dispositivo);
        scriviId(w, v.identita.inode);
        intervalli(v.idPending);
        intervalli(v.idSent);
        scriviId(w, v.prossimoId);
        scriviImpronta(w, v.pending);
        scriviImpronta(w, v.sent);
        break;
    case QueueJournal::Aggiunta:
        scriviId(w, v.id);
        scriviId(w, v.prima);
        v.messaggio.Serialize(w);
        break;
    case QueueJournal::Rimozione:
        scriviId(w, v.id);
        break;
    case QueueJournal::Spedizione:
    case QueueJournal::Sostituzione:
        scriviId(w, v.id);
        v.messaggio.Serialize(w);
        break;
    case QueueJournal::Parte:
        scriviId(w, v.id);
        w.writeU32(v.k);
        w.writeU32(v.n);
        break;
    case QueueJournal::Checkpoint:
        w.writeU32(v.punto);
        scriviImpronta(w, v.pending);
        scriviImpronta(w, v.sent);
        break;
    case QueueJournal::Rimozioni:
        w.writeU32(quint32(v.ids.size()));
        for (quint64 id : v.ids)
            scriviId(w, id);
        break;
    case QueueJournal::Stati:
        w.writeU32(quint32(v.stati.size()));
        for (const auto& [id, stato] : v.stati) {
            scriviId(w, id);
            w.writeU8(stato);
        }
        break;
    }
    (void)w.flush();
    return out;
}

// One copy of a record's header.
struct Testata
{
    quint32 seq = 0;
    quint32 len = 0;
    QueueJournal::Tipo tipo = QueueJournal::Inizio;
    quint64 id = QueueJournal::kNessuno;
    quint32 crcPayload = 0;
};

void scriviTestata(uchar* p, const Testata& t, quint8 copia)
{
    std::memcpy(p, kMagia2.data(), 4);
    qToLittleEndian(t.seq, p + 4);
    qToLittleEndian(t.len, p + 8);
    p[12] = t.tipo;
    p[13] = copia;
    p[14] = p[15] = 0;
    qToLittleEndian(t.id, p + 16);
    qToLittleEndian(t.crcPayload, p + 24);
    qToLittleEndian(QueueJournal::crc32(QByteArrayView(reinterpret_cast<const char*>(p), 28)), p + 28);
}

std::optional<Testata> leggiTestata(const uchar* p, quint8 copia)
{
    if (!p || std::memcmp(p, kMagia2.data(), 4) != 0 || p[13] != copia || p[14] || p[15])
        return std::nullopt;
    if (qFromLittleEndian<quint32>(p + 28) !=
        QueueJournal::crc32(QByteArrayView(reinterpret_cast<const char*>(p), 28)))
        return std::nullopt;
    Testata t;
    t.seq = qFromLittleEndian<quint32>(p + 4);
    t.len = qFromLittleEndian<quint32>(p + 8);
    t.tipo = QueueJournal::Tipo(p[12]);
    t.id = qFromLittleEndian<quint64>(p + 16);
    t.crcPayload = qFromLittleEndian<quint32>(p + 24);
    if (t.len > QueueJournal::kMassimoRecord)
        return std::nullopt;
    return t;
}

// A journal's bytes, a piece at a time: a huge file is never held whole.
class Finestra
{
public:
    explicit Finestra(QByteArrayView mem) : m_mem(mem), m_fine(mem.size()) {}
    Finestra(int fd, qint64 fine) : m_fd(fd), m_fine(fine) {}

    qint64 fine() const { return m_fine; }
    int errore() const { return m_errore; }

    // n bytes at off, valid until the next call; null past the end or when reading failed.
    const uchar* at(qint64 off, qint64 n)
    {
        if (off < 0 || n < 0 || off + n > m_fine || m_errore)
            return nullptr;
        if (m_fd < 0)
            return reinterpret_cast<const uchar*>(m_mem.data()) + off;
        if (off < m_base || off + n > m_base + m_buffer.size()) {
            const qint64 quanti = std::min(std::max(n, kPezzo), m_fine - off);
            m_buffer.resize(qsizetype(quanti));
            for (qint64 letti = 0; letti < quanti;) {
                const ssize_t r = ::pread(m_fd, m_buffer.data() + letti, size_t(quanti - letti), off + letti);
                if (r < 0 && errno == EINTR)
                    continue;
                if (r <= 0) {
                    m_errore = r < 0 ? errno : EIO; // the file shrank under us
                    return nullptr;
                }
                letti += r;
            }
            m_base = off;
        }
        return reinterpret_cast<const uchar*>(m_buffer.constData()) + (off - m_base);
    }

private:
    QByteArrayView m_mem;
    int m_fd = -1;
    qint64 m_fine = 0;
    QByteArray m_buffer;
    qint64 m_base = 0;
    int m_errore = 0;
};

// Where the next record with a readable header starts, at minimo or later, looking from da on.
std::optional<qint64> cerca(Finestra& f, qint64 da, qint64 minimo, qint64 fine)
{
    for (qint64 q = da; q + QueueJournal::kTestata <= fine;) {
        const qint64 n = std::min(kPezzo, fine - q);
        const uchar* w = f.at(q, n);
        if (!w)
            return std::nullopt;
        const void* hit = ::memmem(w, size_t(n), kMagia2.data(), 4);
        if (!hit) {
            q += n - 3; // a magic cut by the piece's end is found by the next one
            continue;
        }
        const qint64 h = q + (static_cast<const uchar*>(hit) - w);
        const uchar* p = f.at(h, QueueJournal::kTestata);
        if (leggiTestata(p, 0) && h >= minimo)
            return h;
        if (leggiTestata(p, 1) && h - QueueJournal::kTestata >= minimo)
            return h - QueueJournal::kTestata;
        q = h + 1;
    }
    return std::nullopt;
}

std::optional<Testata> testataDi(Finestra& f, qint64 pos)
{
    if (auto t = leggiTestata(f.at(pos, QueueJournal::kTestata), 0))
        return t;
    return leggiTestata(f.at(pos + QueueJournal::kTestata, QueueJournal::kTestata), 1);
}

qint64 limiteDaInizio(const QueueJournal::Voce& inizio, qint64 limite)
{
    const qint64 file = std::clamp<qint64>(
        std::max<qint64>(inizio.pending.size, 0) + std::max<qint64>(inizio.sent.size, 0), 0, kFileMassimi);
    return std::max(limite, QueueJournal::limite(file));
}

void leggiV1(Finestra& f, qint64 limite, QueueJournal::Lettura& l)
{
    qint64 pos = 0;
    quint32 seq = 0;
    qint64 fine = std::min(f.fine(), limite);
    while (pos < fine) {
        const uchar* p = f.at(pos, 8);
        if (!p)
            break;
        const quint32 len = qFromLittleEndian<quint32>(p);
        const quint32 crc = qFromLittleEndian<quint32>(p + 4);
        if (len > QueueJournal::kMassimoRecord || qint64(len) > fine - pos - 8)
            break;
        const uchar* q = f.at(pos + 8, len);
        if (!q)
            break;
        const QByteArrayView payload(reinterpret_cast<const char*>(q), len);
        if (QueueJournal::crc32(payload) != crc)
            break;
        auto v = decodifica(payload, 1);
        if (!v || ((seq == 0) != (v->tipo == QueueJournal::Inizio)))
            break;
        v->seq = seq;
        if (v->tipo == QueueJournal::Checkpoint)
            v->punto = seq - 1; // the files it names hold every change before it
        if (seq == 0) {
            l.inizio = *v;
            fine = std::min(f.fine(), limiteDaInizio(l.inizio, limite));
        } else {
            l.voci.push_back(*v);
        }
        ++seq;
        pos += 8 + qint64(len);
    }
    l.valido = seq > 0;
    l.lunghezzaValida = pos;
    l.codaRovinata = pos < fine;
    l.troppoGrande = fine < f.fine();
}

void leggiV2(Finestra& f, qint64 limite, QueueJournal::Lettura& l)
{
    constexpr qint64 kCoppia = 2 * QueueJournal::kTestata;
    qint64 fine = std::min(f.fine(), limite);
    qint64 pos = 0;
    quint32 attesa = 0; // the sequence number the next record should carry
    bool primo = true;
    const auto danneggiata = [&](const Testata& t) {
        QueueJournal::Voce v;
        v.tipo = t.tipo;
        v.seq = t.seq;
        v.id = t.id;
        v.danneggiata = true;
        l.voci.push_back(std::move(v));
    };
    while (pos < fine) {
        std::optional<Testata> t = testataDi(f, pos);
        if (!t) {
            // Neither copy of the header: the next record that has one tells how many were lost.
            const auto dopo = cerca(f, pos + 1, pos, fine);
            if (!dopo) {
                // Only the first copy of a torn last record may have made it.
                if (auto a = leggiTestata(f.at(pos, QueueJournal::kTestata), 0); a && a->seq >= attesa)
                    danneggiata(*a);
                l.codaRovinata = true;
                break;
            }
            pos = *dopo;
            continue;
        }
        const qint64 fineRecord = pos + kCoppia + qint64(t->len);
        if (t->seq < attesa || (!primo && t->tipo == QueueJournal::Inizio)) {
            // Out of order: a piece of another journal, or of this one twice. Not a change to apply.
            ++l.perseIgnote;
            pos = std::min(fineRecord, fine);
            continue;
        }
        if (!primo)
            l.perseIgnote += int(std::min<quint32>(t->seq - attesa, 1u << 20));
        attesa = t->seq + 1;
        if (fineRecord > fine) {
            danneggiata(*t);
            l.codaRovinata = fineRecord > f.fine();
            break;
        }
        std::optional<QueueJournal::Voce> v;
        if (const uchar* p = f.at(pos + kCoppia, t->len)) {
            const QByteArrayView payload(reinterpret_cast<const char*>(p), t->len);
            if (QueueJournal::crc32(payload) == t->crcPayload)
                v = decodifica(payload, 2);
        }
        if (v && (v->tipo != t->tipo || (QueueJournal::nominaUnMessaggio(v->tipo) && v->id != t->id)))
            v.reset();
        if (!v) {
            danneggiata(*t); // a lost first record leaves the journal without its numbers: not valid
        } else {
            v->seq = t->seq;
            if (primo && v->tipo == QueueJournal::Inizio && t->seq == 0) {
                l.inizio = *v;
                l.valido = true;
                fine = std::min(f.fine(), limiteDaInizio(l.inizio, limite));
            } else {
                l.voci.push_back(std::move(*v));
            }
            l.lunghezzaValida = fineRecord;
        }
        primo = false;
        pos = fineRecord;
    }
    if (f.errore())
        return;
    l.troppoGrande = fine < f.fine();
}

void leggiDa(Finestra& f, qint64 limite, QueueJournal::Lettura& l)
{
    l.esiste = f.fine() > 0;
    if (!l.esiste)
        return;
    const uchar* p = f.at(0, 4);
    const bool v2 = p && std::memcmp(p, kMagia2.data(), 4) == 0;
    // The first version starts with a length: a journal whose first bytes are neither is read as
    // the second, whose reader looks for records past any damage.
    const uchar* q = f.at(0, 13);
    const bool v1 = !v2 && q && q[8] == QueueJournal::Inizio && std::memcmp(q + 9, kMagia1.data(), 4) == 0;
    l.versione = v1 ? 1 : 2;
    if (v1)
        leggiV1(f, limite, l);
    else
        leggiV2(f, limite, l);
    if (f.errore())
        l.errore = qt_error_string(f.errore());
}

} // namespace

qint64 QueueJournal::limite(qint64 bytesFile)
{
    // Folded once it passes the larger of the two; a record of any size may have crossed that line,
    // followed by a checkpoint that failed and the records that came while the disk was full.
    return 2 * (std::max(kMinimo, bytesFile) + kMassimoRecord);
}

#if defined(__x86_64__)
namespace {

__m128i carica(const uchar* q)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(q));
}

// x moved forward by the distance k stands for, added to the bytes there.
__attribute__((target("pclmul"))) __m128i piega(__m128i x, __m128i k, __m128i dati)
{
    return _mm_xor_si128(_mm_xor_si128(_mm_clmulepi64_si128(x, k, 0x00), _mm_clmulepi64_si128(x, k, 0x11)),
                         dati);
}

// The same CRC by carry-less multiplication, 64 bytes a step: four 128-bit lanes folded forward
// by x^(512±64) mod P, then into one, reduced to 32 bits by Barrett's method (the constants are
// the published ones for the reflected polynomial 0xEDB88320). Eight times the tables' speed;
// a window's start checks both queue files with it. c is the running value (inverted), n >= 64;
// the bytes past the last whole 16 are left to the caller.
__attribute__((target("pclmul,sse4.1"))) quint32 crcPiegato(quint32 c, const uchar*& p, qsizetype& n)
{
    __m128i x1 = _mm_xor_si128(carica(p), _mm_cvtsi32_si128(int(c)));
    __m128i x2 = carica(p + 16), x3 = carica(p + 32), x4 = carica(p + 48);
    p += 64;
    n -= 64;
    const __m128i k1k2 = _mm_set_epi64x(0x01c6e41596, 0x0154442bd4);
    while (n >= 64) {
        x1 = piega(x1, k1k2, carica(p));
        x2 = piega(x2, k1k2, carica(p + 16));
        x3 = piega(x3, k1k2, carica(p + 32));
        x4 = piega(x4, k1k2, carica(p + 48));
        p += 64;
        n -= 64;
    }
    const __m128i k3k4 = _mm_set_epi64x(0x00ccaa009e, 0x01751997d0);
    x1 = piega(x1, k3k4, x2);
    x1 = piega(x1, k3k4, x3);
    x1 = piega(x1, k3k4, x4);
    for (; n >= 16; p += 16, n -= 16)
        x1 = piega(x1, k3k4, carica(p));

    // 128 bits to 64, then Barrett.
    const __m128i basse = _mm_setr_epi32(-1, 0, -1, 0);
    __m128i x = _mm_xor_si128(_mm_srli_si128(x1, 8), _mm_clmulepi64_si128(x1, k3k4, 0x10));
    const __m128i k5 = _mm_set_epi64x(0, 0x0163cd6124);
    x = _mm_xor_si128(_mm_clmulepi64_si128(_mm_and_si128(x, basse), k5, 0x00), _mm_srli_si128(x, 4));
    const __m128i pu = _mm_set_epi64x(0x01f7011641, 0x01db710641);
    __m128i t = _mm_clmulepi64_si128(_mm_and_si128(x, basse), pu, 0x10);
    t = _mm_clmulepi64_si128(_mm_and_si128(t, basse), pu, 0x00);
    return quint32(_mm_extract_epi32(_mm_xor_si128(x, t), 1));
}

// Asked at the first checksum, not while the program's constructors run: the processor's
// features are known only once the detection has run, which a constructor cannot count on.
bool piegatoDisponibile()
{
    static const bool si = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
    }();
    return si;
}

} // namespace
#endif

namespace {

quint32 crcTabelle(quint32 c, const uchar* p, qsizetype n)
{
    for (; n >= 8; n -= 8, p += 8) {
        const quint32 a = c ^ qFromLittleEndian<quint32>(p);
        const quint32 b = qFromLittleEndian<quint32>(p + 4);
        c = kTabelle[7][a & 0xFF] ^ kTabelle[6][(a >> 8) & 0xFF] ^ kTabelle[5][(a >> 16) & 0xFF] ^
            kTabelle[4][a >> 24] ^ kTabelle[3][b & 0xFF] ^ kTabelle[2][(b >> 8) & 0xFF] ^
            kTabelle[1][(b >> 16) & 0xFF] ^ kTabelle[0][b >> 24];
    }
    for (; n > 0; --n, ++p)
        c = kTabelle[0][(c ^ *p) & 0xFF] ^ (c >> 8);
    return c;
}

} // namespace

quint32 QueueJournal::crc32(QByteArrayView bytes, quint32 crc)
{
    quint32 c = crc ^ 0xFFFFFFFFu;
    const auto* p = reinterpret_cast<const uchar*>(bytes.data());
    qsizetype n = bytes.size();
#if defined(__x86_64__)
    if (n >= 64 && piegatoDisponibile())
        c = crcPiegato(c, p, n);
#endif
    return crcTabelle(c, p, n) ^ 0xFFFFFFFFu;
}

quint32 QueueJournal::crc32SoloTabelle(QByteArrayView bytes, quint32 crc)
{
    return crcTabelle(crc ^ 0xFFFFFFFFu, reinterpret_cast<const uchar*>(bytes.data()), bytes.size()) ^
           0xFFFFFFFFu;
}

QueueJournal::Impronta QueueJournal::impronta(QByteArrayView bytes, bool exists)
{
    if (!exists)
        return {};
    return {crc32(bytes), bytes.size()};
}

QueueJournal::Identita QueueJournal::Identita::di(const QString& cartella)
{
    Identita i;
    const QFileInfo info(cartella);
    const QString canonico = info.canonicalFilePath();
    i.percorso = QFile::encodeName(canonico.isEmpty() ? info.absoluteFilePath() : canonico);
    struct stat st
    {
    };
    if (::stat(i.percorso.constData(), &st) == 0) {
        i.dispositivo = quint64(st.st_dev);
        i.inode = quint64(st.st_ino);
    }
    return i;
}

bool QueueJournal::Identita::stessa(const Identita& altra) const
{
    if (percorso.isEmpty() || altra.percorso.isEmpty())
        return true; // a journal of the first version does not say
    return percorso == altra.percorso ||
           (inode != 0 && dispositivo == altra.dispositivo && inode == altra.inode);
}

int QueueJournal::Lettura::danneggiate() const
{
    return int(std::count_if(voci.begin(), voci.end(), [](const Voce& v) { return v.danneggiata; }));
}

QByteArray QueueJournal::codifica(const Voce& v)
{
    const QByteArray payload = payloadDi(v);
    Testata t;
    t.seq = v.seq;
    t.len = quint32(payload.size());
    t.tipo = v.tipo;
    t.id = nominaUnMessaggio(v.tipo) ? v.id : kNessuno;
    t.crcPayload = crc32(payload);
    QByteArray out(2 * kTestata, Qt::Uninitialized);
    auto* p = reinterpret_cast<uchar*>(out.data());
    scriviTestata(p, t, 0);
    scriviTestata(p + kTestata, t, 1);
    return out + payload;
}

QueueJournal::Lettura QueueJournal::leggi(const QString& path, qint64 limite)
{
    Lettura l;
    QFile file;
    const checkedFile::Apertura a = checkedFile::apriLettura(path, file);
    if (a.esito == checkedFile::Esito::Mancante)
        return l;
    if (!a) {
        l.esiste = true;
        l.errore = a.errore;
        return l;
    }
    Finestra f(file.handle(), file.size());
    leggiDa(f, limite, l);
    return l;
}

QueueJournal::Lettura QueueJournal::leggiBytes(QByteArrayView bytes, qint64 limite)
{
    Lettura l;
    Finestra f(bytes);
    leggiDa(f, limite, l);
    return l;
}

QueueJournal::~QueueJournal()
{
    chiudi();
}

namespace {

int apriInCoda(const QString& path, QString* errore)
{
    // Written where a link points, as the data files are: the link stays the user's.
    QString perche;
    const QString dove = checkedFile::destinazione(path, &perche);
    if (dove.isEmpty()) {
        if (errore)
            *errore = perche;
        return -1;
    }
    const int fd = ::open(QFile::encodeName(dove).constData(),
                          O_WRONLY | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0 && errore)
        *errore = qt_error_string(errno);
    return fd;
}

} // namespace

bool QueueJournal::apri(const QString& path, const Voce& inizio, std::optional<mode_t> modo, QString* errore,
                        std::span<const Voce> seguito)
{
    Voce primo = inizio;
    primo.seq = 0;
    QByteArray bytes = codifica(primo);
    bool troppo = bytes.size() - 2 * kTestata > qsizetype(kMassimoRecord);
    quint32 seq = 1;
    for (const Voce& v : seguito) {
        Voce numerata = v;
        numerata.seq = seq++;
        const QByteArray record = codifica(numerata);
        troppo = troppo || record.size() - 2 * kTestata > qsizetype(kMassimoRecord);
        bytes += record;
    }
    if (troppo) {
        if (errore)
            *errore = qt_error_string(EFBIG); // a reader would take it for damage
        return false;
    }
    checkedFile::ErroreScrittura e;
    if (!checkedFile::scrivi(path, bytes, checkedFile::Sincronizza::No, &e, modo)) {
        if (errore)
            *errore = e.perche;
        return false;
    }
    chiudi();
    m_fd = apriInCoda(path, errore);
    if (m_fd < 0)
        return false;
    m_dimensione = bytes.size();
    m_prossimaSeq = seq;
    return true;
}

bool QueueJournal::riapri(const QString& path, qint64 lunghezza, quint32 prossimaSeq, QString* errore)
{
    chiudi();
    m_fd = apriInCoda(path, errore);
    if (m_fd < 0)
        return false;
    if (::ftruncate(m_fd, lunghezza) != 0) {
        if (errore)
            *errore = qt_error_string(errno);
        chiudi();
        return false;
    }
    m_dimensione = lunghezza;
    m_prossimaSeq = prossimaSeq;
    return true;
}

bool QueueJournal::aggiungi(Voce v, QString* errore)
{
    if (m_fd < 0) {
        if (errore)
            *errore = qt_error_string(EBADF);
        return false;
    }
    v.seq = m_prossimaSeq;
    const QByteArray bytes = codifica(v);
    if (bytes.size() - 2 * kTestata > qsizetype(kMassimoRecord)) {
        if (errore)
            *errore = qt_error_string(EFBIG); // a reader would take it for damage
        return false;
    }
    // One write: a record is all there or, after a kill, not at all. A short write on a full disk
    // leaves a tail the next load recognises by its CRC.
    for (;;) {
        const ssize_t n = ::write(m_fd, bytes.constData(), size_t(bytes.size()));
        if (n < 0 && errno == EINTR)
            continue;
        if (n == bytes.size()) {
            m_dimensione += n;
            ++m_prossimaSeq;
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

void QueueJournal::chiudi()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_dimensione = 0;
}

bool QueueJournal::rimuovi(const QString& path)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat st
    {
    };
    if (::lstat(native.constData(), &st) != 0)
        return errno == ENOENT;
    if (S_ISLNK(st.st_mode))
        return checkedFile::scrivi(path, {}, checkedFile::Sincronizza::No); // an empty journal holds nothing
    return ::unlink(native.constData()) == 0 || errno == ENOENT;
}
