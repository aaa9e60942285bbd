/*
 * Checks the byte form of a CSMS record, the text made from one message or a list, and the queue
 * writer's output against the record's own. serialized() writes a message into a memory buffer,
 * and parsed() reads bytes back or hands on the error. record() builds its input field by field
 * without CSMS, so the reader also meets bytes that CSMS did not write. Qt Test runs a slot ending
 * in _data first, then its namesake once per row. Tests whose result depends on the current time
 * put a fixed clock in place before they make or read a record.
 */
#include "common/TestEnvironment.h"
#include "records/CListaSMS.h"
#include "records/Clock.h"
#include "records/QueueWriter.h"

#include <QBuffer>
#include <QDateTime>

namespace {

QByteArray serialized(const CSMS& m)
{
    QBuffer b;
    b.open(QIODevice::WriteOnly);
    {
        // The writer lives in its own scope and is gone before the buffer is read; nothing here
        // calls flush().
        ArchiveWriter w(b);
        m.Serialize(w);
    }
    return b.data();
}

ArchiveResult<CSMS> parsed(const QByteArray& bytes)
{
    QBuffer b;
    b.setData(bytes);
    b.open(QIODevice::ReadOnly);
    ArchiveReader r(b);
    CSMS m;
    // The message is returned only after a full read. Bytes left over behind the record are not
    // looked at.
    if (auto e = m.Serialize(r); !e)
        return std::unexpected(e.error());
    return m;
}

// Records of every version built field by field, as older writers did.
QByteArray record(quint32 version, quint32 flags, const QByteArray& password = {}, qint32 orario = 0)
{
    QBuffer b;
    b.open(QIODevice::WriteOnly);
    {
        ArchiveWriter w(b);
        w.writeU32(version);
        Cellulare c;
        c.nome = "Mario";
        c.Serialize(w, 1);
        w.writeString("Blu");
        w.writeString("Ciao");
        w.writeString("testo");
        w.writeI32(120);
        w.writeU8(1);
        w.writeU32(flags);
        // A field is left out, not zeroed, when the version lacks it: version 1 ends at the flags,
        // version 2 at the login. Any number above 3 gets the version 3 layout, so only the number
        // itself is wrong in such a record.
        if (version >= 2) {
            w.writeString("Io");
            w.writeString(password);
            w.writeString("utente");
        }
        if (version >= 3)
            w.writeTime(orario);
    }
    return b.data();
}

// The wall-clock time is taken in the machine's own zone, so text printed in local time reads the
// same wherever the test runs.
qint32 local(int y, int mo, int d, int h, int mi)
{
    return qint32(QDateTime(QDate(y, mo, d), QTime(h, mi)).toSecsSinceEpoch());
}

} // namespace

class TestCSMS : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void emptyRecordBytes();
    void versions_data();
    void versions();
    void flags_data();
    void flags();
    void passwordNeverWritten();
    void unknownVersions_data();
    void unknownVersions();
    void truncatedRecordLeavesTargetUntouched();
    void readableText_data();
    void readableText();
    void framedExport();
    void queueWriterWritesTheRecordForm_data();
    void queueWriterWritesTheRecordForm();
};

void TestCSMS::emptyRecordBytes()
{
    FixedClock clock(946684800);
    ScopedClock scoped(clock);
    CSMS m;
    m.caratteriMax = 160;
    // Field by field: version 3; the recipient's own version 2 and five empty strings; provider,
    // subject and text, empty; 160 as A0000000; state 1; flags 3, so both are on by default;
    // sender, password and login, empty; the clock's time, 0x386D4380, low byte first. That is 4 +
    // 9 + 3 + 4 + 1 + 4 + 3 + 4 = 32 bytes.
    QCOMPARE(serialized(m).toHex(' '),
             QByteArray::fromHex("03000000 0200000000000000 00 000000 A0000000 01 03000000 000000 80436D38")
                 .toHex(' '));
    QCOMPARE(serialized(m).size(), 32);
}

void TestCSMS::versions_data()
{
    QTest::addColumn<quint32>("version");
    QTest::addColumn<QByteArray>("sender");
    QTest::addColumn<QByteArray>("login");
    QTest::addColumn<bool>("timeIsNow");
    // What a version 1 record does not hold is filled in on reading: a set sender name, an empty
    // login and the clock's time. Version 2 lacks only the time.
    QTest::newRow("v1") << 1u << QByteArray("BREVOMATRIX") << QByteArray() << true;
    QTest::newRow("v2") << 2u << QByteArray("Io") << QByteArray("utente") << true;
    QTest::newRow("v3") << 3u << QByteArray("Io") << QByteArray("utente") << false;
}

void TestCSMS::versions()
{
    QFETCH(quint32, version);
    QFETCH(QByteArray, sender);
    QFETCH(QByteArray, login);
    QFETCH(bool, timeIsNow);
    FixedClock clock(1'500'000'000);
    ScopedClock scoped(clock);
    // The clock and the record carry different times, so the result tells which of the two was
    // used.
    const auto m = parsed(record(version, 3, "segreta", 1'000'000'000));
    QVERIFY(m.has_value());
    QCOMPARE(m->destinatario.nome, QByteArray("Mario"));
    QCOMPARE(m->provider, QByteArray("Blu"));
    QCOMPARE(m->argomento, QByteArray("Ciao"));
    QCOMPARE(m->testo, QByteArray("testo"));
    QCOMPARE(m->caratteriMax, 120);
    QCOMPARE(m->nomeMittente, sender);
    QCOMPARE(m->login, login);
    QCOMPARE(m->password, version >= 2 ? QByteArray("segreta") : QByteArray());
    QCOMPARE(m->orario, timeIsNow ? 1'500'000'000 : 1'000'000'000);

    // written again it is a version 3 record of the same values
    const QByteArray again = serialized(*m);
    QCOMPARE(again.left(4).toHex(), QByteArray("03000000"));
    auto back = parsed(again);
    QVERIFY(back.has_value());
    // The password is lost in writing, so it is put back by hand; the comparison then turns on the
    // other fields.
    back->password = m->password;
    QCOMPARE(*back, *m);
}

void TestCSMS::flags_data()
{
    QTest::addColumn<quint32>("word");
    QTest::addColumn<bool>("spezza");
    QTest::addColumn<bool>("elimina");
    QTest::addColumn<quint32>("written");
    QTest::newRow("0") << 0u << false << false << 0u;
    QTest::newRow("1") << 1u << true << false << 1u;
    QTest::newRow("2") << 2u << false << true << 2u;
    QTest::newRow("3") << 3u << true << true << 3u;
    // Only the two lowest bits have a meaning. The others are dropped on reading and do not come
    // back: 7 is written as 3, and 0xFFFFFFF4 as 0.
    QTest::newRow("7") << 7u << true << true << 3u;
    QTest::newRow("high bits") << 0xFFFFFFF4u << false << false << 0u;
}

void TestCSMS::flags()
{
    QFETCH(quint32, word);
    QFETCH(bool, spezza);
    QFETCH(bool, elimina);
    QFETCH(quint32, written);
    const auto m = parsed(record(3, word));
    QVERIFY(m.has_value());
    QCOMPARE(m->spezzaSuSpazi, spezza);
    QCOMPARE(m->eliminaSpaziIniziali, elimina);
    const QByteArray out = serialized(*m);
    // flags sit right after caratteriMax and stato
    const qsizetype at = 4 + (4 + 6 + 1 + 1 + 1 + 1) + 4 + 5 + 6 + 4 + 1;
    // The sum above gives offset 38. The word is stored low byte first, so 3 must appear there as
    // 03000000.
    QCOMPARE(out.mid(at, 4).toHex(), QByteArray::number(written, 16).rightJustified(2, '0') + "000000");
}

void TestCSMS::passwordNeverWritten()
{
    const auto m = parsed(record(3, 3, "segreta"));
    QVERIFY(m.has_value());
    QCOMPARE(m->password, QByteArray("segreta"));
    const QByteArray out = serialized(*m);
    QVERIFY(!out.contains("segreta"));
    // An empty string still stands in the password's place, so the fields after it are read from
    // the right position.
    QCOMPARE(parsed(out)->password, QByteArray());
}

void TestCSMS::unknownVersions_data()
{
    QTest::addColumn<quint32>("version");
    QTest::newRow("0") << 0u;
    QTest::newRow("4") << 4u;
    // The lowest byte is 3, so this row would pass for a current record if the version were not
    // compared as a whole.
    QTest::newRow("huge") << 0x01000003u;
}

void TestCSMS::unknownVersions()
{
    QFETCH(quint32, version);
    QCOMPARE(parsed(record(version, 3)).error(), ArchiveError::BadFormat);
}

void TestCSMS::truncatedRecordLeavesTargetUntouched()
{
    const QByteArray whole = record(3, 3, "pw", 12345);
    // The loop stops one byte short of the full length, because the whole record is valid.
    for (int cut = 0; cut < whole.size(); ++cut) {
        QBuffer b;
        b.setData(whole.left(cut));
        b.open(QIODevice::ReadOnly);
        ArchiveReader r(b);
        CSMS m;
        m.testo = "intatto";
        // The copy is taken after the text is set. Comparing whole messages shows that a failed
        // read stores none of the fields it had already got through.
        const CSMS before = m;
        const auto e = m.Serialize(r);
        QVERIFY(!e);
        QCOMPARE(e.error(), ArchiveError::EndOfFile);
        QCOMPARE(m, before);
    }
}

void TestCSMS::readableText_data()
{
    QTest::addColumn<quint8>("stato");
    QTest::addColumn<QByteArray>("descrizione");
    QTest::addColumn<QByteArray>("argomento");
    QTest::addColumn<QByteArray>("text");
    const QByteArray when = "05/03/00 alle 14:30:00\n";
    const QByteArray who = "Destinatario: Mario al numero +39-347-1234567\n";
    QTest::newRow("pending with subject")
        << quint8(1) << QByteArray() << QByteArray("Ciao")
        << "Messaggio non ancora spedito: data/ora prevista: " + when + who +
               "Provider da utilizzare: Blu\nArgomento del messaggio: Ciao\nTesto del messaggio:\nA domani\n";
    QTest::newRow("pending without subject")
        << quint8(1) << QByteArray() << QByteArray()
        << "Messaggio non ancora spedito: data/ora prevista: " + when + who +
               "Provider da utilizzare: Blu\nTesto del messaggio:\nA domani\n";
    QTest::newRow("sent never shows the subject")
        << quint8(4) << QByteArray("amico") << QByteArray("Ciao")
        << "Messaggio spedito il " + when +
               "Destinatario: Mario (amico) al numero +39-347-1234567\nProvider utilizzato: Blu\n"
               "Testo del messaggio:\nA domani\n";
    // These states share one heading, and the subject stays out of the text although it is set.
    for (quint8 s : {0, 2, 3})
        QTest::newRow(qPrintable(QStringLiteral("state %1").arg(s)))
            << s << QByteArray() << QByteArray("Ciao")
            << "Messaggio non spedito; data/ora impostata: " + when + who +
                   "Provider da utilizzare: Blu\nTesto del messaggio:\nA domani\n";
}

void TestCSMS::readableText()
{
    QFETCH(quint8, stato);
    QFETCH(QByteArray, descrizione);
    QFETCH(QByteArray, argomento);
    QFETCH(QByteArray, text);
    CSMS m;
    m.stato = stato;
    m.destinatario.nome = "Mario";
    m.destinatario.descrizione = descrizione;
    m.destinatario.prefissoInt = "39";
    m.destinatario.prefissoOp = "347";
    m.destinatario.numero = "1234567";
    m.provider = "Blu";
    m.argomento = argomento;
    m.testo = "A domani";
    m.orario = local(2000, 3, 5, 14, 30);
    QCOMPARE(m.testoLeggibile(), text);

    QBuffer b;
    b.open(QIODevice::WriteOnly);
    {
        ArchiveWriter w(b);
        QCOMPARE(m.ScriviTesto(w), 1);
    }
    QCOMPARE(b.data(), text);
    QBuffer in;
    in.open(QIODevice::ReadOnly);
    ArchiveReader r(in);
    // Text can only be written: given a reader, the call returns 0, where a writer gets 1.
    QCOMPARE(m.ScriviTesto(r), 0);
}

void TestCSMS::framedExport()
{
    const QByteArray stars(52, '*');
    // An empty list is a single row of stars without a line break. Each message adds its text and
    // one more row, so two messages stand between three rows.
    QCOMPARE(CListaSMS().testoEsportato(), stars);
    CListaSMS two;
    two.emplace_back();
    two.emplace_back();
    two.back().stato = CSMS::Spedito;
    QCOMPARE(two.testoEsportato(), stars + '\n' + two.front().testoLeggibile() + '\n' + stars + '\n' +
                                       two.back().testoLeggibile() + '\n' + stars);
}

void TestCSMS::queueWriterWritesTheRecordForm_data()
{
    // Each string length form (one byte, three, seven), every byte value, the numbers at their ends.
    QTest::addColumn<int>("lunghezza");
    QTest::addColumn<quint32>("quanti");
    QTest::newRow("empty fields") << 0 << 1u;
    // The message text is one byte longer than the other fields, so a row can cover two prefix
    // forms: here 254 takes one byte and 255 takes three. In the 65533 row the text reaches 65534
    // and the seven-byte form.
    QTest::newRow("254") << 254 << 2u;
    QTest::newRow("255") << 255 << 2u;
    QTest::newRow("65533") << 65533 << 1u;
    QTest::newRow("65534") << 65534 << 1u;
    QTest::newRow("a count in the long form") << 3 << 0xFFFFu + 2;
}

void TestCSMS::queueWriterWritesTheRecordForm()
{
    QFETCH(int, lunghezza);
    QFETCH(quint32, quanti);
    QByteArray ogniByte(lunghezza, Qt::Uninitialized);
    // 7 is odd, so 256 steps in a row give each byte value once; the rows of 65533 and more hold
    // them all.
    for (int i = 0; i < lunghezza; ++i)
        ogniByte[i] = char(i * 7 + 3);
    CListaSMS lista;
    for (quint32 i = 0; i < quanti; ++i) {
        CSMS& m = lista.emplace_back();
        m.destinatario = {ogniByte, "d", "39", "347", ogniByte.left(int(i % 5))};
        m.provider = "Blu";
        m.argomento = ogniByte;
        m.testo = ogniByte + "x";
        m.nomeMittente = "Mario";
        m.login = lunghezza ? ogniByte : QByteArray();
        m.password = "segreta"; // never written
        m.caratteriMax = i % 2 ? -1 : 0x7FFFFFFF;
        m.stato = quint8(i % 5);
        m.spezzaSuSpazi = i % 2;
        // Together with i % 2 above, records 0 to 3 give all four pairs of the two flags.
        m.eliminaSpaziIniziali = i % 3;
        m.orario = i % 2 ? -5 : qint32(1'900'000'000 + i);
    }
    QBuffer atteso;
    atteso.open(QIODevice::WriteOnly);
    {
        // The expected bytes are the count and then each record through its own Serialize.
        ArchiveWriter w(atteso);
        w.writeCount(quanti);
        for (const CSMS& m : lista)
            m.Serialize(w);
    }
    int visti = 0;
    // The callback must run once for each record of the list.
    QCOMPARE(queueWriter::serializza(lista, {}, [&](const CSMS&) { ++visti; }), atteso.data());
    QCOMPARE(visti, int(quanti));
    // The records after the list's own, and the count that names them all.
    const CSMS inPiu[] = {lista.front()};
    // One extra record with an empty list must equal a count of 1 and that record's bytes. They
    // are cut from the full output behind its count, which takes 2 bytes below 0xFFFF and 6 from
    // there on, as with 65537 records.
    QCOMPARE(queueWriter::serializza(CListaSMS{}, inPiu),
             queueWriter::conConteggio(1, queueWriter::serializza(lista).mid(
                                              quanti < 0xFFFF ? 2 : 6, serialized(lista.front()).size())));
}

BREVO_TEST_MAIN(TestCSMS)
#include "tst_csms.moc"
