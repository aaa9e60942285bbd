#include "common/TestEnvironment.h"
#include "records/QueueJournal.h"

#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtEndian>

#include <fcntl.h>
#include <unistd.h>

// The journal's records: what is written reads back the same; a journal cut anywhere gives exactly
// the records before the cut; one changed byte anywhere costs at most the record it is in, which is
// still named; and a journal far beyond its limit is read only up to it.
class TestDiario : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void everyKindReadsBack();
    void cutAnywhere();
    void oneChangedByteCostsOneRecordAtMost();
    void bothHeadersLostCostsThatRecordOnly();
    void outOfOrderRecordsAreNotTaken();
    void theFirstVersionIsStillRead();
    void aHugeJournalIsReadUpToItsLimit();
};

namespace {

std::vector<QueueJournal::Voce> sample()
{
    std::vector<QueueJournal::Voce> v(9);
    v[0].tipo = QueueJournal::Inizio;
    v[0].identita.percorso = "/home/utente/.local/share/brevomatrix";
    v[0].identita.dispositivo = 2049;
    v[0].identita.inode = 1234567;
    v[0].idPending = {QueueJournal::Intervallo{0, 3}};
    v[0].idSent = {QueueJournal::Intervallo{3, 70000}, QueueJournal::Intervallo{90000, 2}};
    v[0].prossimoId = 90002;
    v[0].pending = QueueJournal::impronta("abc");
    v[0].sent = QueueJournal::impronta({}, false);
    v[1].tipo = QueueJournal::Aggiunta;
    v[1].id = 0x1'0000'0002ull;
    v[1].prima = QueueJournal::kNessuno;
    v[1].messaggio.testo = "ciao \xE8";
    v[1].messaggio.orario = 12345;
    v[2].tipo = QueueJournal::Spedizione;
    v[2].id = 2;
    v[2].messaggio.stato = CSMS::Spedito;
    v[3].tipo = QueueJournal::Sostituzione;
    v[3].id = 1;
    v[3].messaggio.stato = CSMS::Fallito;
    v[4].tipo = QueueJournal::Parte;
    v[4].id = 1;
    v[4].k = 2;
    v[4].n = 3;
    v[5].tipo = QueueJournal::Rimozione;
    v[5].id = 7;
    v[6].tipo = QueueJournal::Rimozioni;
    v[6].ids = {8, 9, 0x2'0000'0000ull};
    v[7].tipo = QueueJournal::Stati;
    v[7].stati = {{10, CSMS::Disabilitato}, {11, CSMS::InAttesa}};
    v[8].tipo = QueueJournal::Checkpoint;
    v[8].punto = 6;
    v[8].pending = QueueJournal::impronta("x");
    v[8].sent = QueueJournal::impronta("yz");
    for (size_t i = 0; i < v.size(); ++i)
        v[i].seq = quint32(i);
    return v;
}

bool same(const QueueJournal::Voce& a, const QueueJournal::Voce& b)
{
    return a.tipo == b.tipo && a.id == b.id && a.seq == b.seq && !a.danneggiata &&
           QueueJournal::codifica(a) == QueueJournal::codifica(b);
}

struct Journal
{
    QByteArray bytes;
    std::vector<qsizetype> ends; // where each record ends
    explicit Journal(const std::vector<QueueJournal::Voce>& voci)
    {
        for (const auto& v : voci) {
            bytes += QueueJournal::codifica(v);
            ends.push_back(bytes.size());
        }
    }
    // The record byte i belongs to.
    size_t recordOf(qsizetype i) const
    {
        return size_t(std::upper_bound(ends.begin(), ends.end(), i) - ends.begin());
    }
};

} // namespace

void TestDiario::everyKindReadsBack()
{
    const auto voci = sample();
    const Journal j(voci);
    const QueueJournal::Lettura l = QueueJournal::leggiBytes(j.bytes);
    QVERIFY(l.valido && !l.danneggiato());
    QCOMPARE(l.versione, 2);
    QCOMPARE(l.inizio.identita.percorso, voci[0].identita.percorso);
    QCOMPARE(l.inizio.identita.inode, 1234567u);
    QCOMPARE(l.inizio.idSent, voci[0].idSent);
    QCOMPARE(l.inizio.prossimoId, 90002u);
    QCOMPARE(l.inizio.sent.size, -1);
    QCOMPARE(l.voci.size(), voci.size() - 1);
    for (size_t i = 1; i < voci.size(); ++i)
        QVERIFY2(same(l.voci[i - 1], voci[i]), qPrintable(QString::number(i)));
    QCOMPARE(l.voci[0].messaggio.testo, QByteArray("ciao \xE8"));
    QCOMPARE(l.voci[5].ids, voci[6].ids);
    QCOMPARE(l.voci[6].stati, voci[7].stati);
    QCOMPARE(l.voci[7].punto, 6u);
    QCOMPARE(l.lunghezzaValida, j.bytes.size());
    QCOMPARE(QueueJournal::crc32("123456789"), 0xCBF43926u); // the check value of CRC-32
    // Every length and start around the steps of the folded form (64 bytes, then 16), and a
    // value carried over from earlier bytes, as a file read a piece at a time gives it.
    QByteArray random(4096 + 64, Qt::Uninitialized);
    QRandomGenerator gen(7);
    for (char& ch : random)
        ch = char(gen.generate());
    for (const qsizetype start : {0, 1, 7, 13}) {
        for (qsizetype n = 0; n <= 300; ++n) {
            const QByteArrayView b(random.constData() + start, n);
            QCOMPARE(QueueJournal::crc32(b), QueueJournal::crc32SoloTabelle(b));
            QCOMPARE(QueueJournal::crc32(b, 0x12345678u), QueueJournal::crc32SoloTabelle(b, 0x12345678u));
        }
    }
    QCOMPARE(QueueJournal::crc32(random), QueueJournal::crc32SoloTabelle(random));
    QVERIFY(!QueueJournal::leggiBytes({}).esiste); // an empty journal holds no change
}

void TestDiario::cutAnywhere()
{
    const auto voci = sample();
    const Journal j(voci);
    for (qsizetype cut = 1; cut < j.bytes.size(); ++cut) {
        const size_t whole = j.recordOf(cut); // records wholly before the cut
        const QueueJournal::Lettura l = QueueJournal::leggiBytes(j.bytes.left(cut));
        QCOMPARE(l.valido, whole > 0);
        const bool atEnd = whole > 0 && cut == j.ends[whole - 1];
        QCOMPARE(l.codaRovinata || l.danneggiate() > 0, !atEnd);
        QCOMPARE(l.perseIgnote, 0);
        std::vector<QueueJournal::Voce> whole_;
        for (const auto& v : l.voci)
            if (!v.danneggiata)
                whole_.push_back(v);
        QCOMPARE(whole_.size(), whole > 0 ? whole - 1 : 0);
        for (size_t i = 0; i < whole_.size(); ++i)
            QVERIFY(same(whole_[i], voci[i + 1]));
        // A torn record whose header made it is named, so its message can be held.
        for (const auto& v : l.voci)
            if (v.danneggiata)
                QCOMPARE(v.id,
                         QueueJournal::nominaUnMessaggio(v.tipo) ? voci[v.seq].id : QueueJournal::kNessuno);
    }
}

void TestDiario::oneChangedByteCostsOneRecordAtMost()
{
    const auto voci = sample();
    const Journal j(voci);
    for (qsizetype at = 0; at < j.bytes.size(); ++at) {
        for (const quint8 mask : {quint8(0x01), quint8(0xFF)}) {
            QByteArray b = j.bytes;
            b[at] = char(b[at] ^ mask);
            const size_t hit = j.recordOf(at);
            const QueueJournal::Lettura l = QueueJournal::leggiBytes(b);
            const QString where = QStringLiteral("byte %1 of record %2").arg(at).arg(hit);
            QVERIFY2(l.perseIgnote == 0 && !l.codaRovinata, qPrintable(where));
            QCOMPARE(l.valido, hit != 0 || at < 2 * QueueJournal::kTestata);
            // Every other record as written; the one hit either whole (a header copy was enough)
            // or named as damaged, never read as something else.
            const size_t first = hit == 0 && !l.valido ? 0 : 1;
            QCOMPARE(l.voci.size() + (l.valido ? 1 : 0), voci.size());
            for (size_t i = 0; i < l.voci.size(); ++i) {
                const QueueJournal::Voce& v = l.voci[i];
                const auto& want = voci[i + first];
                if (v.danneggiata) {
                    QVERIFY2(i + first == hit, qPrintable(where));
                    QCOMPARE(v.tipo, want.tipo);
                    QCOMPARE(v.seq, want.seq);
                    if (QueueJournal::nominaUnMessaggio(v.tipo))
                        QCOMPARE(v.id, want.id);
                } else {
                    QVERIFY2(same(v, want), qPrintable(where));
                }
            }
        }
    }
}

void TestDiario::bothHeadersLostCostsThatRecordOnly()
{
    const auto voci = sample();
    const Journal j(voci);
    for (size_t r = 1; r < voci.size(); ++r) {
        QByteArray b = j.bytes;
        const qsizetype start = j.ends[r - 1];
        // A length of zero in both copies, and the rest of both headers gone too.
        for (qsizetype i = start; i < start + 2 * QueueJournal::kTestata; ++i)
            b[i] = char(0);
        const QueueJournal::Lettura l = QueueJournal::leggiBytes(b);
        QVERIFY(l.valido);
        QCOMPARE(l.perseIgnote, r + 1 < voci.size() ? 1 : 0);
        QCOMPARE(l.codaRovinata, r + 1 == voci.size());
        QCOMPARE(l.voci.size(), voci.size() - 2);
        for (size_t i = 0, k = 1; i < l.voci.size(); ++i, ++k) {
            if (k == r)
                ++k;
            QVERIFY(same(l.voci[i], voci[k]));
        }
    }
}

void TestDiario::outOfOrderRecordsAreNotTaken()
{
    // A record of this journal twice, or a piece of another journal spliced in: not applied again.
    const auto voci = sample();
    const Journal j(voci);
    const QByteArray again = j.bytes.mid(j.ends[1], j.ends[2] - j.ends[1]);
    const QueueJournal::Lettura l = QueueJournal::leggiBytes(j.bytes + again);
    QCOMPARE(l.voci.size(), voci.size() - 1);
    QCOMPARE(l.perseIgnote, 1);
    const QueueJournal::Lettura twoStarts = QueueJournal::leggiBytes(j.bytes + j.bytes.left(j.ends[0]));
    QCOMPARE(twoStarts.voci.size(), voci.size() - 1);
    QCOMPARE(twoStarts.perseIgnote, 1);
}

void TestDiario::theFirstVersionIsStillRead()
{
    // A killed earlier version's journal: a length, a CRC and the payload; its first record holds
    // the counts, its checkpoints no point.
    const auto record = [](const QByteArray& payload) {
        QByteArray head(8, '\0');
        qToLittleEndian(quint32(payload.size()), head.data());
        qToLittleEndian(QueueJournal::crc32(payload), head.data() + 4);
        return head + payload;
    };
    const auto le32 = [](quint32 v) {
        QByteArray b(4, '\0');
        qToLittleEndian(v, b.data());
        return b;
    };
    const auto voci = sample();
    const auto impronta = [&](const QueueJournal::Impronta& i) {
        return le32(i.crc) + le32(quint32(i.size)) + le32(quint32(quint64(i.size) >> 32));
    };
    QByteArray bytes = record(QByteArray(1, char(QueueJournal::Inizio)) + "BMJ1" + le32(3) + le32(5) +
                              impronta(voci[0].pending) + impronta(voci[0].sent));
    for (size_t i = 1; i <= 5; ++i) // the kinds the first version had, their payloads unchanged
        bytes += record(QueueJournal::codifica(voci[i]).mid(2 * QueueJournal::kTestata));
    bytes += record(QByteArray(1, char(QueueJournal::Checkpoint)) + impronta(voci[8].pending) +
                    impronta(voci[8].sent));
    const QueueJournal::Lettura l = QueueJournal::leggiBytes(bytes);
    QVERIFY(l.valido && !l.danneggiato());
    QCOMPARE(l.versione, 1);
    QVERIFY(l.inizio.identita.percorso.isEmpty()); // it does not say which folder
    using Intervalli = std::vector<QueueJournal::Intervallo>;
    QCOMPARE(l.inizio.idPending, (Intervalli{QueueJournal::Intervallo{0, 3}}));
    QCOMPARE(l.inizio.idSent, (Intervalli{QueueJournal::Intervallo{3, 5}}));
    QCOMPARE(l.voci.size(), size_t(6));
    for (size_t i = 1; i <= 5; ++i)
        QVERIFY(same(l.voci[i - 1], voci[i]));
    QCOMPARE(l.voci[5].tipo, QueueJournal::Checkpoint);
    QCOMPARE(l.voci[5].punto, 5u); // every change before it
    QCOMPARE(l.voci[5].sent, voci[8].sent);
    QVERIFY(QueueJournal::leggiBytes(bytes.chopped(1)).codaRovinata);
}

void TestDiario::aHugeJournalIsReadUpToItsLimit()
{
    // Gigabytes of nothing after its records, as a sparse file: read a piece at a time, only up to
    // what the files it belongs to could have needed.
    QTemporaryDir dir;
    const QString path = dir.filePath(QueueJournal::kNomeFile);
    const auto voci = sample();
    const Journal j(voci);
    testenv::writeFile(path, j.bytes);
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY);
    QVERIFY(fd >= 0);
    QCOMPARE(::ftruncate(fd, qint64(4) << 30), 0);
    ::close(fd);
    const qint64 limit = QueueJournal::limite(1000);
    const QueueJournal::Lettura l = QueueJournal::leggi(path, limit);
    QVERIFY(l.valido);
    QVERIFY(l.troppoGrande);
    QCOMPARE(l.voci.size(), voci.size() - 1);
    QCOMPARE(l.lunghezzaValida, j.bytes.size());
    QVERIFY(limit < qint64(100) << 20);
}

BREVO_TEST_MAIN(TestDiario)
#include "tst_queuejournal.moc"
