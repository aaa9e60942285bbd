#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QString>

#include <cstring>
#include <expected>
#include <memory>
#include <vector>

// The little-endian field encoding of every binary file the program keeps: no header, no tags,
// records versioned by their own first field.
enum class ArchiveError
{
    EndOfFile,    // the file ends before a value is complete
    BadFormat,    // a record version nobody knows, or a length that cannot be
    ReadFailed,   // the device refused to read
    WriteFailed,  // the device refused to write (disk full, I/O error)
    TrailingData, // bytes after the last record the file's count announces
};

// The text told to the user, naming the file.
QString archiveErrorText(ArchiveError error, const QString& fileName);

template <typename T>
using ArchiveResult = std::expected<T, ArchiveError>;

class ArchiveWriter
{
public:
    explicit ArchiveWriter(QIODevice& out);
    ~ArchiveWriter();
    ArchiveWriter(const ArchiveWriter&) = delete;
    ArchiveWriter& operator=(const ArchiveWriter&) = delete;

    void writeU8(quint8 v);
    void writeU16(quint16 v);
    void writeU32(quint32 v);
    void writeI32(qint32 v) { writeU32(static_cast<quint32>(v)); }
    void writeTime(qint32 secondsSinceEpoch) { writeU32(static_cast<quint32>(secondsSinceEpoch)); }
    void writeString(QByteArrayView s);
    void writeCount(quint32 n);
    // Raw bytes, no prefix: the text exports.
    void writeRaw(QByteArrayView bytes);

    // Hands what is buffered to the device. A failed write is remembered: every later call is a
    // no-op and flush() keeps answering the error.
    ArchiveResult<void> flush();
    bool failed() const { return m_failed; }

private:
    static constexpr qsizetype kChunk = 64 * 1024;

    void put(const char* data, qsizetype n)
    {
        if (m_used + n <= kChunk && !m_failed) {
            std::memcpy(m_raw + m_used, data, size_t(n));
            m_used += n;
            return;
        }
        putSlow(data, n);
    }
    void putSlow(const char* data, qsizetype n);

    QIODevice& m_out;
    // A fixed block filled by hand: appending primitive by primitive to a growing array costs more
    // than the encoding itself on large files.
    QByteArray m_buffer;
    char* m_raw;
    qsizetype m_used = 0;
    bool m_failed = false;
};

// Strings read from one file, stored side by side in shared blocks instead of one allocation each,
// and equal values met again shortly (the provider, the subject, the login, a text queued for several
// recipients) handed out as one shared array: a file of many thousand records then costs in memory
// about what it costs on disk. Every array handed out is an ordinary QByteArray, terminated by a
// zero byte, that detaches on its first change; a block is freed with the last array that uses it.
class ArchiveStringPool
{
public:
    // expectedBytes: about how many bytes of strings are coming, to size the table of recent values.
    explicit ArchiveStringPool(qsizetype expectedBytes = 0);
    ~ArchiveStringPool();
    ArchiveStringPool(const ArchiveStringPool&) = delete;
    ArchiveStringPool& operator=(const ArchiveStringPool&) = delete;

    // A null array for no bytes, as a plain read gives.
    QByteArray get(QByteArrayView bytes);

private:
    // Every block and every array of its own made here, held until the pool goes (the table below
    // then needs no reference of its own), with references to it taken ahead in a batch: one atomic
    // add on a block's header per string is most of what handing the string out costs, the header
    // being cold by then for a value shared from an older block. The pool gives back what it did
    // not hand out when it goes.
    struct Held
    {
        QByteArray array;
        int credit = 0;
    };
    // Where a value lies: in m_held[held].
    struct Slice
    {
        quint32 held;
        char* ptr;
        qsizetype size;
    };
    Slice stored(QByteArrayView bytes);

    // Blocks small enough that an array which grows after detaching, keeping its offset in the
    // block as Qt does, wastes little; strings too large for a block get an array of their own.
    static constexpr qsizetype kBlock = 8 * 1024;
    static constexpr qsizetype kOwnArray = 512;
    static constexpr size_t kMaxSlots = 4096;
    static constexpr int kCredit = 1024;

    qsizetype m_used = kBlock; // of the last block in m_held; none yet
    quint32 m_block = 0;       // which of m_held that block is
    std::vector<Held> m_held;
    // Direct-mapped by a hash of the bytes: a bounded table, a value evicted by another is only
    // stored again, never confused with it (the bytes are compared).
    struct Recent
    {
        size_t hash;
        Slice at; // size 0: an empty slot
    };
    std::vector<Recent> m_recent;
    size_t m_mask = 0;
};

class ArchiveReader
{
public:
    explicit ArchiveReader(QIODevice& in);
    // Straight from bytes in memory, which must outlive the reader: no device, no copy of the file.
    explicit ArchiveReader(QByteArrayView bytes);
    ArchiveReader(const ArchiveReader&) = delete;
    ArchiveReader& operator=(const ArchiveReader&) = delete;

    // From here on strings come from a pool of this reader's (see ArchiveStringPool): for whole
    // files of records, not for a single record read into a caller's object.
    void poolStrings(qsizetype expectedBytes = 0);

    ArchiveResult<quint8> readU8();
    ArchiveResult<quint16> readU16();
    ArchiveResult<quint32> readU32();
    ArchiveResult<qint32> readI32();
    ArchiveResult<qint32> readTime();
    // All three length forms, and the 16-bit-character form that old writers produced, converted
    // to Windows-1252.
    ArchiveResult<QByteArray> readString();
    ArchiveResult<quint32> readCount();
    // Whether everything the device holds has been read.
    ArchiveResult<bool> atEnd();

private:
    // Makes n bytes available at m_pos, or tells why it cannot.
    ArchiveResult<void> need(qsizetype n)
    {
        if (m_len - m_pos >= n)
            return {};
        return refill(n);
    }
    ArchiveResult<void> refill(qsizetype n);
    ArchiveResult<quint32> readLength(quint8 first);

    // Null when reading from memory, which holds the whole file from the start.
    QIODevice* m_in;
    // A block reused for the whole file (grown only for a string larger than itself): m_len bytes
    // are valid, m_pos is the next to read. m_data is its start, or the bytes in memory.
    QByteArray m_buffer;
    const char* m_data = nullptr;
    qsizetype m_len = 0;
    qsizetype m_pos = 0;
    bool m_deviceError = false;
    // What a random-access device held when reading began (-1: sequential), and how much of it has
    // been fetched: a string longer than what is left is damage, and asking the device every time
    // would cost a system call per string.
    qint64 m_deviceLeft = -1;
    qint64 m_fetched = 0;
    std::unique_ptr<ArchiveStringPool> m_pool;
};
