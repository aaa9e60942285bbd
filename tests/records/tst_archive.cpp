#include "common/TestEnvironment.h"
#include "records/Archive.h"
#include "records/Codec.h"

#include <QBuffer>

#include <algorithm>
#include <optional>

namespace {

// QByteArray::fromHex skips characters that are not hex digits, so the literals can use spaces to
// separate fields.
QByteArray hex(const char* h)
{
    return QByteArray::fromHex(h);
}

// Returns the bytes `fn` produces. The writer lives in an inner block, so it is flushed and
// destroyed before the buffer is read.
template <typename Fn>
QByteArray written(Fn fn)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        ArchiveWriter out(buffer);
        fn(out);
        // A failing QVERIFY executes a plain `return;`, which would not compile in a function
        // returning QByteArray. The lambda gives it a void function to leave; the failure is still
        // recorded.
        [&] { QVERIFY(out.flush().has_value()); }();
    }
    return buffer.data();
}

// A device that accepts a few bytes and then refuses, as a full disk would.
class FullDisk : public QIODevice
{
public:
    explicit FullDisk(qint64 room) : m_room(room) { open(WriteOnly); }
    QByteArray data;

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* d, qint64 n) override
    {
        // A write is taken whole or not at all: with 10 bytes of room, one of 11 stores nothing
        // and leaves the room unchanged.
        if (n > m_room)
            return -1;
        m_room -= n;
        data.append(d, n);
        return n;
    }

private:
    qint64 m_room;
};

// Every way a file is read: through a device, straight from memory, and from memory with the
// strings pooled as whole files are loaded. Each must give the same values and the same errors.
enum class Lettore
{
    Device,
    Memoria,
    Pool
};

// Calls `fn` with a new reader of each kind over the same bytes. The bytes are only viewed, so
// they must last for the whole call.
template <typename Fn>
void withEachReader(const QByteArray& bytes, Fn fn)
{
    for (const Lettore kind : {Lettore::Device, Lettore::Memoria, Lettore::Pool}) {
        // Declared before the reader, so it is destroyed after it.
        QBuffer device;
        device.setData(bytes);
        device.open(QIODevice::ReadOnly);
        std::optional<ArchiveReader> r;
        if (kind == Lettore::Device)
            r.emplace(device);
        else
            r.emplace(QByteArrayView(bytes));
        // Pooling is switched on before the first string is read.
        if (kind == Lettore::Pool)
            r->poolStrings();
        fn(*r, kind);
        // A failed check inside `fn` returns from `fn` alone, so the loop has to look for it and
        // stop. Callers with a loop of their own must do the same.
        if (QTest::currentTestFailed()) {
            qWarning("reader %d", int(kind));
            return;
        }
    }
}

} // namespace

// Qt Test runs a slot once for each row that its `_data` namesake adds.
class TestArchive : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void stringPrefixes_data();
    void stringPrefixes();
    void counts_data();
    void counts();
    void integersAndTime();
    void wideStrings_data();
    void wideStrings();
    void truncatedAtEveryCut();
    void absurdLengthIsNotAllocated();
    void pooledStringsShareAndStayApart();
    void writeFailureIsSticky();
    void codecRoundTripAndLoss();
};

// Lengths up to 254 take one byte, up to 65533 FF and 16 bits, beyond that FF FFFF and 32 bits,
// all little-endian. So 300 (0x012C) gives FF 2C 01. 65534 already needs the long form because FF
// FE FF marks a wide string.
void TestArchive::stringPrefixes_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<QByteArray>("prefix");
    QTest::newRow("empty") << 0 << hex("00");
    QTest::newRow("2") << 2 << hex("02");
    QTest::newRow("254") << 254 << hex("FE");
    QTest::newRow("255") << 255 << hex("FFFF00");
    QTest::newRow("300") << 300 << hex("FF2C01");
    QTest::newRow("65533") << 65533 << hex("FFFDFF");
    QTest::newRow("65534") << 65534 << hex("FFFFFFFEFF0000");
    QTest::newRow("65535") << 65535 << hex("FFFFFFFFFF0000");
    QTest::newRow("70000") << 70000 << hex("FFFFFF70110100");
}

void TestArchive::stringPrefixes()
{
    QFETCH(int, length);
    QFETCH(QByteArray, prefix);
    QByteArray text(length, 'x');
    for (int i = 0; i < length; ++i)
        text[i] = char('a' + i % 26);
    const QByteArray bytes = written([&](ArchiveWriter& w) { w.writeString(text); });
    QCOMPARE(bytes.left(prefix.size()).toHex(' '), prefix.toHex(' '));
    QCOMPARE(bytes.size(), prefix.size() + length);
    QCOMPARE(bytes.mid(prefix.size()), text);

    withEachReader(bytes, [&](ArchiveReader& r, Lettore) {
        const QByteArray got = r.readString().value();
        QCOMPARE(got, text);
        // QByteArray's comparison treats null and empty as equal, so nullness needs its own check:
        // an empty string must come back null.
        QCOMPARE(got.isNull(), length == 0);
        // Code that passes constData() on as a C string relies on this terminator, which lies
        // outside size().
        QCOMPARE(got.constData()[got.size()], '\0');
        QCOMPARE(r.readU8().error(), ArchiveError::EndOfFile);
        QCOMPARE(r.atEnd().value(), true);
    });
}

// Unlike string lengths, 65534 still fits the 16-bit form. Only FFFF is reserved, announcing 32
// bits, so 65535 itself must use the long form; 100000 (0x186A0) becomes FFFF A0860100.
void TestArchive::counts_data()
{
    QTest::addColumn<quint32>("count");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("0") << 0u << hex("0000");
    QTest::newRow("3") << 3u << hex("0300");
    QTest::newRow("65534") << 65534u << hex("FEFF");
    QTest::newRow("65535") << 65535u << hex("FFFFFFFF0000");
    QTest::newRow("100000") << 100000u << hex("FFFFA0860100");
}

void TestArchive::counts()
{
    QFETCH(quint32, count);
    QFETCH(QByteArray, bytes);
    QCOMPARE(written([&](ArchiveWriter& w) { w.writeCount(count); }).toHex(' '), bytes.toHex(' '));
    QBuffer in;
    in.setData(bytes);
    in.open(QIODevice::ReadOnly);
    ArchiveReader r(in);
    QCOMPARE(r.readCount().value(), count);
}

void TestArchive::integersAndTime()
{
    const QByteArray bytes = written([](ArchiveWriter& w) {
        w.writeU32(3);
        w.writeTime(946684800); // 2000-01-01 00:00:00 UTC
        w.writeI32(-2);
        w.writeU16(0x1234);
        w.writeU8(0xAB);
    });
    // Fields are little-endian and packed without padding, 4+4+4+2+1 = 15 bytes; -2 is stored in
    // two's complement.
    QCOMPARE(bytes.toHex(' '), hex("03000000 80436D38 FEFFFFFF 3412 AB").toHex(' '));
    QBuffer in;
    in.setData(bytes);
    in.open(QIODevice::ReadOnly);
    ArchiveReader r(in);
    QCOMPARE(r.readU32().value(), 3u);
    QCOMPARE(r.readTime().value(), 946684800);
    QCOMPARE(r.readI32().value(), -2);
    QCOMPARE(r.readU16().value(), quint16(0x1234));
    QCOMPARE(r.readU8().value(), quint8(0xAB));
}

// Wide strings start with FF FE FF, followed by a length in UTF-16 units and the little-endian
// units. The reader returns them as Windows-1252 bytes.
void TestArchive::wideStrings_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("AB") << hex("FFFEFF02 41004200") << QByteArray("AB");
    // è is U+00E8, € is U+20AC (0x80 in Windows-1252); a character the code page lacks becomes '?'
    QTest::newRow("accents") << hex("FFFEFF03 E800AC202621") << QByteArray("\xE8\x80?");
    // After the mark, FF announces a 16-bit length and 00 01 is 256.
    QByteArray longWide = hex("FFFEFF FF0001");
    for (int i = 0; i < 256; ++i)
        longWide += hex("5A00");
    QTest::newRow("16-bit length") << longWide << QByteArray(256, 'Z');
}

void TestArchive::wideStrings()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, text);
    withEachReader(bytes, [&](ArchiveReader& r, Lettore) { QCOMPARE(r.readString().value(), text); });
}

void TestArchive::truncatedAtEveryCut()
{
    // Every primitive and every string form, so that each cut lands inside something different.
    const QByteArray whole = written([](ArchiveWriter& w) {
        w.writeCount(70000);
        w.writeString("ab");
        w.writeString(QByteArray(300, 'q'));
        w.writeU32(7);
        w.writeU16(9);
        w.writeU8(1);
    });
    const auto readAll = [](ArchiveReader& r) -> ArchiveResult<void> {
        auto check = [](auto&& v, auto expected) -> ArchiveResult<void> {
            if (!v)
                return std::unexpected(v.error());
            // A complete but wrong value gets a different error from a short read, so it cannot
            // pass for the EndOfFile expected below.
            if (*v != expected)
                return std::unexpected(ArchiveError::BadFormat);
            return {};
        };
        if (auto e = check(r.readCount(), 70000u); !e)
            return e;
        if (auto e = check(r.readString(), QByteArray("ab")); !e)
            return e;
        if (auto e = check(r.readString(), QByteArray(300, 'q')); !e)
            return e;
        if (auto e = check(r.readU32(), 7u); !e)
            return e;
        if (auto e = check(r.readU16(), quint16(9)); !e)
            return e;
        return check(r.readU8(), quint8(1));
    };
    // The cut stays below the full size, so at least the last byte is missing each time.
    for (int cut = 0; cut < whole.size(); ++cut) {
        withEachReader(whole.left(cut), [&](ArchiveReader& r, Lettore) {
            const auto result = readAll(r);
            QVERIFY2(!result, qPrintable(QString::number(cut)));
            QCOMPARE(result.error(), ArchiveError::EndOfFile);
        });
        if (QTest::currentTestFailed())
            return;
    }
    withEachReader(whole + "z", [&](ArchiveReader& r, Lettore) {
        QVERIFY(readAll(r).has_value());
        QCOMPARE(r.atEnd().value(), false); // what a file holds beyond its records is seen
    });
}

void TestArchive::absurdLengthIsNotAllocated()
{
    // The prefix escapes twice, FF then FFFF, and declares 4294967295 bytes, while only three
    // follow.
    withEachReader(hex("FFFFFFFFFFFFFF414243"), [](ArchiveReader& r, Lettore) {
        QCOMPARE(r.readString().error(), ArchiveError::EndOfFile);
    });
}

void TestArchive::pooledStringsShareAndStayApart()
{
    // Many records of the same few values, a long one, and values that differ only in their middle.
    QList<QByteArray> values;
    for (int i = 0; i < 3000; ++i) {
        values << "Blu" << QByteArray("Mario ") + QByteArray::number(i % 7) << QByteArray()
               << QByteArray(700, 'L');
        values << QByteArray(40, 'a') + QByteArray::number(i) + QByteArray(40, 'b');
    }
    const QByteArray bytes = written([&](ArchiveWriter& w) {
        for (const QByteArray& v : values)
            w.writeString(v);
    });
    QList<QByteArray> got;
    {
        ArchiveReader r{QByteArrayView(bytes)};
        r.poolStrings();
        for (qsizetype i = 0; i < values.size(); ++i)
            got << r.readString().value();
        QVERIFY(r.atEnd().value());
    }
    QCOMPARE(got, values);
    QVERIFY(got[0].isSharedWith(got[5]));  // "Blu" again: one array
    QVERIFY(got[1].isSharedWith(got[36])); // "Mario 0", seven records later
    QVERIFY(got[3].isSharedWith(got[8]));  // a value too long for a block is shared too
    QVERIFY(got[2].isNull());
    for (const QByteArray& v : got)
        QCOMPARE(v.constData()[v.size()], '\0');
    // With the pool gone, each block counts exactly the arrays that use it: references the pool
    // took ahead and did not hand out were given back (else a block is never freed, or freed
    // under an array). "Blu" alone outnumbers one batch of them.
    for (const int i : {0, 1, 3, 4, 9}) {
        const QArrayData* d = got[i].data_ptr().d_ptr();
        const auto holders =
            std::count_if(got.begin(), got.end(), [d](QByteArray& v) { return v.data_ptr().d_ptr() == d; });
        QCOMPARE(qsizetype(d->ref_.loadRelaxed()), qsizetype(holders));
    }

    // Arrays that live side by side in a block are independent values: changing one, in place or
    // growing it, leaves its neighbours and its equals as they were.
    QByteArray& first = got[0];
    first[0] = 'b';
    first.append(QByteArray(100, '!'));
    QCOMPARE(got[1], QByteArray("Mario 0"));
    QCOMPARE(got[5], QByteArray("Blu"));
    QByteArray& text = got[4];
    text.resize(20);
    text.append("fine");
    QCOMPARE(got[9], values[9]);
    QCOMPARE(text, values[4].left(20) + "fine");

    // One value that outlives all the others keeps its bytes (the sanitizers watch the block).
    QByteArray survivor = got[9];
    got.clear();
    QCOMPARE(survivor, values[9]);
    survivor.append('+');
    QCOMPARE(survivor, values[9] + '+');
}

void TestArchive::writeFailureIsSticky()
{
    FullDisk disk(10);
    ArchiveWriter w(disk);
    w.writeString(QByteArray(100, 'x'));
    QCOMPARE(w.flush().error(), ArchiveError::WriteFailed);
    // One byte would fit, as the refused write used up no room. It must fail all the same, because
    // the writer remembers the first error.
    w.writeU8(1);
    QVERIFY(w.failed());
    QCOMPARE(w.flush().error(), ArchiveError::WriteFailed);
    // Length byte and text must reach the device together: the prefix alone would have fitted and
    // been stored.
    QVERIFY(disk.data.isEmpty());
}

void TestArchive::codecRoundTripAndLoss()
{
    QByteArray all(256, '\0');
    for (int i = 0; i < 256; ++i)
        all[i] = char(i);
    // Starts as true so that the check below proves a lossless conversion clears it.
    bool lossy = true;
    QCOMPARE(codec::toWin1252(codec::fromWin1252(all), &lossy), all);
    QVERIFY(!lossy);
    QCOMPARE(codec::fromWin1252("\x80\xE8"), QStringLiteral("€è"));
    // one '?' per character, a surrogate pair is one character
    QCOMPARE(codec::toWin1252(QStringLiteral("a☺b😀c"), &lossy), QByteArray("a?b?c"));
    QVERIFY(lossy);

    // Straight to UTF-8, appended: the same bytes as through a QString, for every byte value.
    QByteArray out("x");
    codec::appendUtf8(out, all);
    codec::appendUtf8(out, QByteArrayView());
    QCOMPARE(out, "x" + codec::fromWin1252(all).toUtf8());
}

BREVO_TEST_MAIN(TestArchive)
#include "tst_archive.moc"
