#include "records/Archive.h"

#include "records/Codec.h"

#include <QCoreApplication>
#include <QtEndian>

#include <cstring>

namespace {
// This file's texts, one context of the translations.
struct Testi
{
    Q_DECLARE_TR_FUNCTIONS(Archive)
};
} // namespace

namespace {
constexpr qsizetype kReadChunk = 64 * 1024;
}

QString archiveErrorText(ArchiveError error, const QString& fileName)
{
    switch (error) {
    case ArchiveError::EndOfFile:
        return Testi::tr("Il file %1 è danneggiato: finisce prima del previsto.").arg(fileName);
    case ArchiveError::BadFormat:
        return Testi::tr("Il file %1 è danneggiato o ha un formato sconosciuto.").arg(fileName);
    case ArchiveError::ReadFailed:
        return Testi::tr("Errore durante la lettura del file %1.").arg(fileName);
    case ArchiveError::WriteFailed:
        return Testi::tr("Errore durante la scrittura del file %1.").arg(fileName);
    case ArchiveError::TrailingData:
        return Testi::tr("Il file %1 è danneggiato: contiene dati oltre l'ultimo record che dichiara.")
            .arg(fileName);
    }
    return {};
}

// ---- writer ----

ArchiveWriter::ArchiveWriter(QIODevice& out)
    : m_out(out), m_buffer(kChunk, Qt::Uninitialized), m_raw(m_buffer.data())
{
}

ArchiveWriter::~ArchiveWriter()
{
    // A writer dropped without flush() still hands its bytes over; callers that care about the
    // outcome call flush() themselves.
    (void)flush();
}

void ArchiveWriter::putSlow(const char* data, qsizetype n)
{
    if (m_failed)
        return;
    (void)flush();
    if (n > kChunk) {
        if (!m_failed && m_out.write(data, n) != n)
            m_failed = true;
        return;
    }
    std::memcpy(m_raw, data, size_t(n));
    m_used = n;
}

ArchiveResult<void> ArchiveWriter::flush()
{
    if (!m_failed && m_used > 0) {
        if (m_out.write(m_buffer.constData(), m_used) != m_used)
            m_failed = true;
        m_used = 0;
    }
    if (m_failed)
        return std::unexpected(ArchiveError::WriteFailed);
    return {};
}

void ArchiveWriter::writeU8(quint8 v)
{
    const char c = static_cast<char>(v);
    put(&c, 1);
}

void ArchiveWriter::writeU16(quint16 v)
{
    char b[2];
    qToLittleEndian(v, b);
    put(b, 2);
}

void ArchiveWriter::writeU32(quint32 v)
{
    char b[4];
    qToLittleEndian(v, b);
    put(b, 4);
}

void ArchiveWriter::writeString(QByteArrayView s)
{
    const auto n = static_cast<quint64>(s.size());
    if (n < 255) {
        writeU8(static_cast<quint8>(n));
    } else if (n < 0xFFFE) {
        writeU8(0xFF);
        writeU16(static_cast<quint16>(n));
    } else {
        // 0xFFFE would announce 16-bit characters, so the 16-bit form stops at 65533.
        writeU8(0xFF);
        writeU16(0xFFFF);
        writeU32(static_cast<quint32>(n));
    }
    if (!s.isEmpty()) // an empty view may carry no pointer at all
        put(s.data(), s.size());
}

void ArchiveWriter::writeCount(quint32 n)
{
    if (n < 0xFFFF) {
        writeU16(static_cast<quint16>(n));
    } else {
        writeU16(0xFFFF);
        writeU32(n);
    }
}

void ArchiveWriter::writeRaw(QByteArrayView bytes)
{
    if (!bytes.isEmpty())
        put(bytes.data(), bytes.size());
}

// ---- string pool ----

namespace {

quint64 load8(const char* p)
{
    quint64 v;
    std::memcpy(&v, p, 8);
    return v;
}

quint64 mix(quint64 h, quint64 v)
{
    h ^= v;
    h *= 0x9E3779B97F4A7C15ull;
    return h ^ (h >> 32);
}

// Every bit of the input reaches the low bits that pick a slot (a product alone only carries
// upwards: "Mario 1" and "Mario 2" would share one).
quint64 finish(quint64 h)
{
    h ^= h >> 33;
    h *= 0xFF51AFD7ED558CCDull;
    h ^= h >> 33;
    h *= 0xC4CEB9FE1A85EC53ull;
    return h ^ (h >> 33);
}

// A few words of the bytes and their length: enough to tell apart the strings of a file most of the
// time, at a cost that does not grow with the string. A clash only loses a chance to share.
size_t sampleHash(QByteArrayView b)
{
    const char* p = b.data();
    const qsizetype n = b.size();
    quint64 h = mix(0xC2B2AE3D27D4EB4Full, quint64(n));
    if (n < 8) {
        // Whole loads of what is there rather than a copy into a word: no stall on the store.
        quint64 v;
        if (n >= 4) {
            quint32 a, b;
            std::memcpy(&a, p, 4);
            std::memcpy(&b, p + n - 4, 4);
            v = quint64(a) | (quint64(b) << 32);
        } else {
            v = quint64(uchar(p[0])) | (quint64(uchar(p[n / 2])) << 8) | (quint64(uchar(p[n - 1])) << 16);
        }
        return size_t(finish(mix(h, v)));
    }
    h = mix(h, load8(p));
    h = mix(h, load8(p + n - 8));
    if (n > 16) {
        h = mix(h, load8(p + n / 2 - 4));
        h = mix(h, load8(p + n / 4));
    }
    return size_t(finish(h));
}

} // namespace

ArchiveStringPool::ArchiveStringPool(qsizetype expectedBytes)
{
    size_t slots = 256;
    while (slots < kMaxSlots && qsizetype(slots) * 64 < expectedBytes)
        slots *= 2;
    m_recent.resize(slots, Recent{0, {0, nullptr, 0}});
    m_mask = slots - 1;
}

ArchiveStringPool::~ArchiveStringPool()
{
    // The pool's own reference in each array keeps the count above zero: arrays handed out and
    // released meanwhile on other threads cannot see it reach zero through this.
    for (Held& h : m_held) {
        if (h.credit > 0)
            h.array.data_ptr().d_ptr()->ref_.fetchAndSubOrdered(h.credit);
    }
}

QByteArray ArchiveStringPool::get(QByteArrayView bytes)
{
    if (bytes.isEmpty())
        return {};
    const size_t hash = sampleHash(bytes);
    Recent& recent = m_recent[hash & m_mask];
    // The hash first: the bytes of a value that only shares the slot are not worth a cache miss.
    if (!(recent.hash == hash && recent.at.size == bytes.size() &&
          std::memcmp(recent.at.ptr, bytes.data(), size_t(bytes.size())) == 0))
        recent = Recent{hash, stored(bytes)};
    Held& h = m_held[recent.at.held];
    QArrayData* d = h.array.data_ptr().d_ptr();
    if (h.credit == 0) {
        d->ref_.fetchAndAddRelaxed(kCredit);
        h.credit = kCredit;
    }
    --h.credit;
    // Adopts one of the references taken ahead.
    return QByteArray(
        QByteArray::DataPointer(static_cast<QTypedArrayData<char>*>(d), recent.at.ptr, recent.at.size));
}

ArchiveStringPool::Slice ArchiveStringPool::stored(QByteArrayView bytes)
{
    const qsizetype n = bytes.size();
    if (n >= kOwnArray) {
        m_held.push_back({bytes.toByteArray()});
        return {quint32(m_held.size() - 1), m_held.back().array.data_ptr().data(), n};
    }
    if (m_used + n + 1 > kBlock) {
        m_held.push_back({QByteArray(kBlock, Qt::Uninitialized)});
        m_block = quint32(m_held.size() - 1);
        m_used = 0;
    }
    // The block's members, not data(): that would copy a block that arrays already share.
    char* at = m_held[m_block].array.data_ptr().data() + m_used;
    std::memcpy(at, bytes.data(), size_t(n));
    at[n] = '\0';
    m_used += n + 1;
    return {m_block, at, n};
}

// ---- reader ----

ArchiveReader::ArchiveReader(QIODevice& in)
    : m_in(&in), m_buffer(kReadChunk, Qt::Uninitialized), m_data(m_buffer.constData())
{
    if (!in.isSequential())
        m_deviceLeft = in.bytesAvailable();
}

ArchiveReader::ArchiveReader(QByteArrayView bytes)
    : m_in(nullptr), m_data(bytes.data()), m_len(bytes.size()), m_deviceLeft(0)
{
}

void ArchiveReader::poolStrings(qsizetype expectedBytes)
{
    if (expectedBytes <= 0)
        expectedBytes = m_in ? qsizetype(qMax<qint64>(m_deviceLeft, 0)) : m_len - m_pos;
    m_pool = std::make_unique<ArchiveStringPool>(expectedBytes);
}

ArchiveResult<void> ArchiveReader::refill(qsizetype n)
{
    // Bytes in memory are all there from the start: what is missing is missing from the file.
    if (!m_in)
        return std::unexpected(ArchiveError::EndOfFile);
    if (m_deviceError)
        return std::unexpected(ArchiveError::ReadFailed);
    const qsizetype rest = m_len - m_pos;
    if (m_pos > 0 && rest > 0)
        std::memmove(m_buffer.data(), m_buffer.constData() + m_pos, size_t(rest));
    m_len = rest;
    m_pos = 0;
    if (m_buffer.size() < n)
        m_buffer.resize(n);
    m_data = m_buffer.constData();
    while (m_len < n) {
        const qint64 got = m_in->read(m_buffer.data() + m_len, m_buffer.size() - m_len);
        if (got < 0) {
            m_deviceError = true;
            return std::unexpected(ArchiveError::ReadFailed);
        }
        if (got == 0)
            return std::unexpected(ArchiveError::EndOfFile);
        m_len += got;
        m_fetched += got;
    }
    return {};
}

ArchiveResult<bool> ArchiveReader::atEnd()
{
    if (m_pos < m_len)
        return false;
    if (auto r = refill(1); !r) {
        if (r.error() == ArchiveError::EndOfFile)
            return true;
        return std::unexpected(r.error());
    }
    return false;
}

ArchiveResult<quint8> ArchiveReader::readU8()
{
    if (auto r = need(1); !r)
        return std::unexpected(r.error());
    return static_cast<quint8>(m_data[m_pos++]);
}

ArchiveResult<quint16> ArchiveReader::readU16()
{
    if (auto r = need(2); !r)
        return std::unexpected(r.error());
    const auto v = qFromLittleEndian<quint16>(m_data + m_pos);
    m_pos += 2;
    return v;
}

ArchiveResult<quint32> ArchiveReader::readU32()
{
    if (auto r = need(4); !r)
        return std::unexpected(r.error());
    const auto v = qFromLittleEndian<quint32>(m_data + m_pos);
    m_pos += 4;
    return v;
}

ArchiveResult<qint32> ArchiveReader::readI32()
{
    const auto v = readU32();
    if (!v)
        return std::unexpected(v.error());
    return static_cast<qint32>(*v);
}

ArchiveResult<qint32> ArchiveReader::readTime()
{
    return readI32();
}

ArchiveResult<quint32> ArchiveReader::readCount()
{
    auto w = readU16();
    if (!w)
        return std::unexpected(w.error());
    if (*w != 0xFFFF)
        return quint32(*w);
    return readU32();
}

ArchiveResult<quint32> ArchiveReader::readLength(quint8 first)
{
    if (first < 0xFF)
        return quint32(first);
    auto w = readU16();
    if (!w)
        return std::unexpected(w.error());
    if (*w == 0xFFFF)
        return readU32();
    return quint32(*w);
}

ArchiveResult<QByteArray> ArchiveReader::readString()
{
    auto first = readU8();
    if (!first)
        return std::unexpected(first.error());
    bool wide = false;
    quint32 length = 0;
    if (*first == 0xFF) {
        auto w = readU16();
        if (!w)
            return std::unexpected(w.error());
        if (*w == 0xFFFE) {
            wide = true;
            auto b = readU8();
            if (!b)
                return std::unexpected(b.error());
            auto n = readLength(*b);
            if (!n)
                return std::unexpected(n.error());
            length = *n;
        } else if (*w == 0xFFFF) {
            auto n = readU32();
            if (!n)
                return std::unexpected(n.error());
            length = *n;
        } else {
            length = *w;
        }
    } else {
        length = *first;
    }

    const qint64 bytes = wide ? qint64(length) * 2 : qint64(length);
    // A length larger than what is left of a file is damage, not a reason to allocate gigabytes.
    if (m_deviceLeft >= 0 && bytes > (m_len - m_pos) + (m_deviceLeft - m_fetched))
        return std::unexpected(ArchiveError::EndOfFile);
    if (auto r = need(bytes); !r)
        return std::unexpected(r.error());
    const char* data = m_data + m_pos;
    m_pos += bytes;
    if (!wide) {
        if (m_pool)
            return m_pool->get(QByteArrayView(data, bytes));
        return bytes == 0 ? QByteArray() : QByteArray(data, bytes);
    }
    QString text(qsizetype(length), Qt::Uninitialized);
    for (quint32 i = 0; i < length; ++i)
        text[i] = QChar(qFromLittleEndian<quint16>(data + 2 * i));
    return codec::toWin1252(text);
}
