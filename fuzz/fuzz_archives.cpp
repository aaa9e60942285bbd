// The queue files and the phone books come back from a disk that may have cut or garbled them.
// Whatever they hold, reading must end without a crash, never report more records than the count
// announces, not depend on how the device hands out its bytes, and what it read must survive a
// write and a second read unchanged (less the password, which no file keeps).
//
// The first byte picks the file: even a queue file (codaSMS.dat, sentSMS.dat), odd a phone book in
// either record version; its bits 1-4 the size of the pieces a second, trickling device reads in.
// One target for both: they share every primitive and the contact record, so what the fuzzer learns
// on one format serves the other.
#include "records/CListaSMS.h"
#include "records/CRubrica.h"
#include "records/Clock.h"
#include "records/QueueWriter.h"

#include <QBuffer>
#include <QtEndian>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>

namespace {

// Hands out at most `piece` bytes per read, as a slow or networked file system may: the reader must
// stitch values across its refills.
class TricklingDevice : public QIODevice
{
public:
    TricklingDevice(const QByteArray& data, qint64 piece) : m_data(data), m_piece(piece)
    {
        open(ReadOnly | Unbuffered);
    }
    qint64 size() const override { return m_data.size(); }

protected:
    qint64 readData(char* out, qint64 max) override
    {
        const qint64 n = qMin(qMin(max, m_piece), qint64(m_data.size()) - pos());
        if (n <= 0)
            return 0;
        std::memcpy(out, m_data.constData() + pos(), size_t(n));
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    const QByteArray& m_data;
    qint64 m_piece;
};

[[noreturn]] void fault()
{
    std::abort();
}

void require(bool ok)
{
    if (!ok)
        fault();
}

// The element count the file announces, when it has one.
std::optional<quint32> announced(const QByteArray& bytes)
{
    if (bytes.size() < 2)
        return std::nullopt;
    const auto n = qFromLittleEndian<quint16>(bytes.constData());
    if (n != 0xFFFF)
        return n;
    if (bytes.size() < 6)
        return std::nullopt;
    return qFromLittleEndian<quint32>(bytes.constData() + 2);
}

template <typename List>
ArchiveResult<void> readInto(QIODevice& device, List& list)
{
    ArchiveReader in(device);
    return list.Serialize(in);
}

// From memory with pooled strings; also checks that it sees the end of the records where a
// reader through a device does.
template <typename List>
ArchiveResult<void> readPooled(const QByteArray& bytes, List& list)
{
    ArchiveReader in{QByteArrayView(bytes)};
    in.poolStrings();
    const auto r = list.Serialize(in);
    if (r) {
        QBuffer device;
        device.setData(bytes);
        device.open(QIODevice::ReadOnly);
        ArchiveReader through(device);
        List other;
        require(other.Serialize(through).has_value());
        const auto a = in.atEnd();
        const auto b = through.atEnd();
        require(a.has_value() && b.has_value() && *a == *b);
    }
    return r;
}

template <typename Record>
QByteArray written(const Record& what)
{
    QBuffer b;
    b.open(QIODevice::WriteOnly);
    {
        ArchiveWriter out(b);
        what.Serialize(out);
        require(out.flush().has_value());
    }
    return b.data();
}

// A read that failed keeps its records to the damage, no more than were announced; one that
// succeeded has exactly the announced number.
void checkCount(const ArchiveResult<void>& r, size_t got, const std::optional<quint32>& n)
{
    if (!n) {
        require(!r && r.error() == ArchiveError::EndOfFile && got == 0);
        return;
    }
    require(r ? got == *n : got < *n);
}

void queueFile(const QByteArray& bytes, qint64 piece)
{
    const auto n = announced(bytes);
    QBuffer whole;
    whole.setData(bytes);
    whole.open(QIODevice::ReadOnly);
    CListaSMS lista;
    const auto r = readInto(whole, lista);
    checkCount(r, lista.size(), n);

    TricklingDevice slow(bytes, piece);
    CListaSMS again;
    const auto r2 = readInto(slow, again);
    require(r.has_value() == r2.has_value() && (r || r.error() == r2.error()) && again == lista);

    // Read as a whole file is loaded: from memory, its strings pooled. Same records, same error,
    // the same answer about bytes beyond them, and every string a terminated array of its own.
    CListaSMS pooled;
    const auto r3 = readPooled(bytes, pooled);
    require(r.has_value() == r3.has_value() && (r || r.error() == r3.error()) && pooled == lista);
    for (const CSMS& m : pooled)
        for (const QByteArray* f : {&m.testo, &m.provider, &m.argomento, &m.login, &m.destinatario.numero})
            require(f->constData()[f->size()] == '\0');

    // One record into a record that already holds something: a failed read leaves it as it was.
    if (n) {
        QBuffer one;
        one.setData(bytes);
        one.open(QIODevice::ReadOnly);
        ArchiveReader in(one);
        (void)in.readCount();
        CSMS target;
        target.testo = "prima";
        target.password = "pw";
        const CSMS before = target;
        const auto single = target.Serialize(in);
        if (!single)
            require(target == before);
        else if (!lista.empty())
            require(target == lista.front());
    }

    // Written back, the records read again are those read, with the password left out; both ways
    // the program writes a queue give the same bytes.
    const QByteArray out = written(lista);
    require(queueWriter::serializza(lista) == out);
    QByteArray records;
    for (const CSMS& m : lista)
        queueWriter::accodaRecord(records, m);
    require(queueWriter::conConteggio(quint32(lista.size()), records) == out);

    QBuffer back;
    back.setData(out);
    back.open(QIODevice::ReadOnly);
    CListaSMS reread;
    require(readInto(back, reread).has_value() && reread.size() == lista.size());
    auto it = lista.begin();
    for (const CSMS& m : reread) {
        CSMS expected = *it++;
        expected.password.clear();
        require(m == expected);
    }
    require(written(reread) == out);

    // The readable form of what was read: any time and any state must render.
    if (!lista.empty())
        require(lista.back().testoLeggibile().startsWith("Messaggio "));
}

void phoneBook(const QByteArray& bytes, qint64 piece)
{
    const auto n = announced(bytes);
    QBuffer whole;
    whole.setData(bytes);
    whole.open(QIODevice::ReadOnly);
    CRubrica rubrica;
    const auto r = readInto(whole, rubrica);
    checkCount(r, size_t(rubrica.count()), n);

    TricklingDevice slow(bytes, piece);
    CRubrica again;
    const auto r2 = readInto(slow, again);
    require(r.has_value() == r2.has_value() && (r || r.error() == r2.error()));
    require(std::equal(rubrica.begin(), rubrica.end(), again.begin(), again.end()));

    CRubrica pooled;
    const auto r3 = readPooled(bytes, pooled);
    require(r.has_value() == r3.has_value() && (r || r.error() == r3.error()));
    require(std::equal(rubrica.begin(), rubrica.end(), pooled.begin(), pooled.end()));

    if (n) {
        QBuffer one;
        one.setData(bytes);
        one.open(QIODevice::ReadOnly);
        ArchiveReader in(one);
        (void)in.readCount();
        Cellulare target;
        target.nome = "prima";
        target.descrizione = "resta";
        const Cellulare before = target;
        const auto single = target.Serialize(in);
        if (!single)
            require(target == before);
        else if (!rubrica.isEmpty())
            require(target == *rubrica.begin());
    }

    // Saved in either version and read again: version 2 keeps every field, version 1 every field
    // but the description.
    for (const quint32 version : {2u, 1u}) {
        const quint32 previous = Cellulare::ImpostaVersioneScrittura(version);
        const QByteArray out = written(rubrica);
        Cellulare::ImpostaVersioneScrittura(previous);

        QBuffer back;
        back.setData(out);
        back.open(QIODevice::ReadOnly);
        CRubrica reread;
        require(readInto(back, reread).has_value() && reread.count() == rubrica.count());
        auto it = rubrica.begin();
        for (const Cellulare& c : reread) {
            Cellulare expected = *it++;
            if (version == 1)
                expected.descrizione.clear();
            require(c == expected);
        }
        const quint32 saved = Cellulare::ImpostaVersioneScrittura(version);
        require(written(reread) == out);
        Cellulare::ImpostaVersioneScrittura(saved);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    // Records of the old versions take their time from the clock: a still one keeps runs repeatable.
    static const FixedClock clock(946684800);
    static const ScopedClock installed(clock);
    const QByteArray bytes(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    const qint64 piece = 1 + ((data[0] >> 1) & 15);
    if (data[0] & 1)
        phoneBook(bytes, piece);
    else
        queueFile(bytes, piece);
    return 0;
}
