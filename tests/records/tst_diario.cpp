/*
 * Encodes one set of journal records with DiarioCoda::codifica and reads the bytes back with
 * leggiBytes, first whole, then with every possible cut and with each byte changed in turn.
 * sample() supplies the records and same() compares them. The opening record comes back in inizio
 * and the others in voci, so voci[i - 1] in the result matches record i of the sample.
 */
#include "common/TestEnvironment.h"
#include "records/DiarioCoda.h"

// The journal's records: what is written reads back the same, and a journal cut or changed
// anywhere gives exactly the records before the damage, never a wrong one.
class TestDiario : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void everyKindReadsBack();
    void cutOrChangedAnywhere();
};

namespace {

// The Inizio record has to stay first, since a journal without a readable one is not valid.
std::vector<DiarioCoda::Voce> sample()
{
    std::vector<DiarioCoda::Voce> v(7);
    v[0].tipo = DiarioCoda::Inizio;
    v[0].basePending = 3;
    v[0].baseSent = 70000;
    v[0].pending = DiarioCoda::impronta("abc");
    // Read back with size -1, as everyKindReadsBack() checks.
    v[0].sent = DiarioCoda::impronta({}, false);
    v[1].tipo = DiarioCoda::Aggiunta;
    // Larger than 32 bits: cut down to 32 it would become 2 and no longer match.
    v[1].id = 0x1'0000'0002ull;
    v[1].prima = DiarioCoda::kNessuno;
    // The byte E8 is not valid UTF-8 here, so the text must travel as raw bytes.
    v[1].messaggio.testo = "ciao \xE8";
    v[1].messaggio.orario = 12345;
    v[2].tipo = DiarioCoda::Spedizione;
    v[2].id = 2;
    v[2].messaggio.stato = CSMS::Spedito;
    v[3].tipo = DiarioCoda::Sostituzione;
    v[3].id = 1;
    v[3].messaggio.stato = CSMS::Fallito;
    v[4].tipo = DiarioCoda::Parte;
    v[4].id = 1;
    v[4].k = 2;
    v[4].n = 3;
    v[5].tipo = DiarioCoda::Rimozione;
    v[5].id = 7;
    v[6].tipo = DiarioCoda::Checkpoint;
    v[6].pending = DiarioCoda::impronta("x");
    v[6].sent = DiarioCoda::impronta("yz");
    return v;
}

// Comparing the encoded bytes covers whatever codifica writes for that kind of record, without a
// list of fields here.
bool same(const DiarioCoda::Voce& a, const DiarioCoda::Voce& b)
{
    return a.tipo == b.tipo && a.id == b.id && DiarioCoda::codifica(a) == DiarioCoda::codifica(b);
}

} // namespace

void TestDiario::everyKindReadsBack()
{
    QByteArray bytes;
    const auto voci = sample();
    for (const auto& v : voci)
        bytes += DiarioCoda::codifica(v);
    const DiarioCoda::Lettura l = DiarioCoda::leggiBytes(bytes);
    QVERIFY(l.valido && !l.codaRovinata);
    QCOMPARE(l.inizio.basePending, 3u);
    QCOMPARE(l.inizio.baseSent, 70000u);
    QCOMPARE(l.inizio.sent.size, -1);
    QCOMPARE(l.voci.size(), voci.size() - 1);
    for (size_t i = 1; i < voci.size(); ++i)
        QVERIFY2(same(l.voci[i - 1], voci[i]), qPrintable(QString::number(i)));
    QCOMPARE(l.voci[0].messaggio.testo, QByteArray("ciao \xE8"));
    QCOMPARE(l.voci[0].prima, DiarioCoda::kNessuno);
    QCOMPARE(l.lunghezzaValida, bytes.size());
    QCOMPARE(DiarioCoda::crc32("123456789"), 0xCBF43926u); // the check value of CRC-32
}

void TestDiario::cutOrChangedAnywhere()
{
    QByteArray bytes;
    std::vector<qsizetype> ends;
    const auto voci = sample();
    for (const auto& v : voci) {
        bytes += DiarioCoda::codifica(v);
        ends.push_back(bytes.size());
    }
    for (qsizetype cut = 0; cut < bytes.size(); ++cut) {
        // Counts the records that end at or before cut. With ends at 40 and 90, cut 39 gives 0 and
        // cut 40 gives 1. The same count serves a changed byte, since byte 40 is the first of the
        // second record.
        const qsizetype whole = qsizetype(std::upper_bound(ends.begin(), ends.end(), cut) - ends.begin());
        for (bool flip : {false, true}) {
            QByteArray b = bytes.left(cut);
            if (flip) { // a changed byte, the rest intact
                b = bytes;
                // Flipping one bit guarantees that the byte differs from the original.
                b[cut] = char(b[cut] ^ 0x10);
            }
            const DiarioCoda::Lettura l = DiarioCoda::leggiBytes(b);
            QCOMPARE(l.valido, whole > 0);
            // A cut exactly at a record's end looks like a shorter, intact journal, and an empty
            // one is not damaged either. A changed byte always counts as damage, and the good
            // records after it are not returned.
            QCOMPARE(l.codaRovinata, !b.isEmpty() && (flip || cut != (whole ? ends[size_t(whole - 1)] : 0)));
            QCOMPARE(qsizetype(l.voci.size()), whole > 0 ? whole - 1 : 0);
            for (size_t i = 0; i < l.voci.size(); ++i)
                QVERIFY(same(l.voci[i], voci[i + 1]));
        }
    }
}

BREVO_TEST_MAIN(TestDiario)
#include "tst_diario.moc"
