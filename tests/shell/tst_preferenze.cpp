/*
 * Checks how CPreferenze loads its settings from a Registry store and writes them back. Most tests
 * put raw values in a fresh store, call Carica, compare the fields, then call Salva or
 * SalvaContatori and look at what the store holds. Packed flag words, limits on texts and numbers,
 * and values that are read but not written are covered this way. A RecordingPrompter takes the
 * place of the message boxes, so a test can count them and compare their texts.
 */
#include "common/RecordingPrompter.h"
#include "common/TestEnvironment.h"
#include "records/Registry.h"
#include "shell/CPreferenze.h"

#include <QTemporaryDir>

namespace {
// Taken from the class, so the values prepared by the tests lie under the same key that the
// program uses.
const QByteArray kKey = CPreferenze::kChiave;
}

// The tests share one temporary folder and a counter, but no stored values: each call of store()
// opens a different file.
class TestPreferenze : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Goes up before use, so the files are r1.ini, r2.ini and so on. It is not reset between data
    // rows, so a row does not see what the row before it saved.
    int m_n = 0;
    // A fresh store for every case.
    std::unique_ptr<Registry> store()
    {
        return std::make_unique<Registry>(m_dir.filePath(QStringLiteral("r%1.ini").arg(++m_n)));
    }

private Q_SLOTS:
    void startValues();
    void firstRun();
    void opzioni_data();
    void opzioni();
    void stripOpz_data();
    void stripOpz();
    void texts_data();
    void texts();
    void salvaWritesTypedValuesAndKeepsEnhancedSend();
    void partBoundOnlyRead_data();
    void partBoundOnlyRead();
    void roundTripOfEveryField();
    void failureBoxes();
};

void TestPreferenze::startValues()
{
    const CPreferenze p;
    // 0x501C has bits 2, 3, 4, 12 and 14 set: in the order used by opzioni() these are
    // SpezzaSuSpazi, ColoriDiversi, EliminaSpaziIniziali, ConfermaEliminazione and IconaTrayBar.
    QCOMPARE(p.opzioni(), 0x501Cu);
    QCOMPARE(p.stripOpz(), 0x15u);
    QCOMPARE(p.timeout, 600u);
    QCOMPARE(p.hm, 0u);
    QCOMPARE(p.modello.provider, QByteArray("Blu"));
    QCOMPARE(p.modello.caratteriMax, 160);
    // These two agree with bits 2 and 4 of the start value, so the template matches the flags even
    // before anything is loaded.
    QVERIFY(p.modello.spezzaSuSpazi && p.modello.eliminaSpaziIniziali);
    QVERIFY(p.modello.argomento.isEmpty() && p.modello.destinatario.nome.isEmpty());
}

void TestPreferenze::firstRun()
{
    auto r = store();
    RecordingPrompter prompter;
    CPreferenze p;
    // A missing key is not a failure: Carica creates it, leaves it without values and keeps the
    // start values, all without a box.
    QVERIFY(p.Carica(kKey, *r, prompter));
    QVERIFY(prompter.boxes().isEmpty());
    QVERIFY(r->keyExists(kKey));
    QVERIFY(r->valueNames(kKey).isEmpty());
    QCOMPARE(p.opzioni(), 0x501Cu);
    QCOMPARE(p.modello.provider, QByteArray("Blu"));

    p.hm = 7;
    p.CurVer = "01.04.00";
    QVERIFY(p.SalvaContatori(kKey, *r));
    // The counters save writes these two values and nothing else, so the other settings remain
    // absent and go on taking their start values.
    QCOMPARE(r->valueNames(kKey), (QByteArrayList{"CurVer", "hm"}));
    QCOMPARE(r->readDword(kKey, "hm"), std::optional<quint32>(7));
}

void TestPreferenze::opzioni_data()
{
    QTest::addColumn<quint32>("stored");
    QTest::addColumn<QList<int>>("flags"); // the fifteen fields after reading, bit order
    QTest::addColumn<quint32>("written");
    // Bits 13 and 14 are the two icons. With both clear the program would have no icon at all, so
    // reading sets bit 14, and the next save turns 0 into 0x4000.
    QTest::newRow("zero: only the version check, tray forced")
        << 0u << QList<int>{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1} << 0x4000u;
    QTest::newRow("both icons") << 0x6000u << QList<int>{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1}
                                << 0x6000u;
    // The stored word is 0xFFFFD01C. Only the low 15 bits are read, and the save writes 0x501C, so
    // the upper bits are dropped from the store as well.
    QTest::newRow("bits above 14 ignored")
        << (0xFFFF8000u | 0x501Cu) << QList<int>{0, 0, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1} << 0x501Cu;
    // The tray rule applies here too: 0x0800 has neither icon bit, so 0x4000 is added and 0x4800
    // is written.
    QTest::newRow("bit 11 set means no version check")
        << 0x0800u << QList<int>{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 1} << 0x4800u;
    // 0x77FF sets bits 0 to 10 and 12 to 14; bit 11 is the one left clear, hence the single 0 in
    // the list.
    QTest::newRow("every flag") << 0x77FFu << QList<int>{1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 1, 1, 1}
                                << 0x77FFu;
    // One icon is enough: bit 13 alone keeps the tray bit from being forced.
    QTest::newRow("taskbar only stays so")
        << 0x2000u << QList<int>{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0} << 0x2000u;
}

// Takes a stored word through Carica into separate fields and back through Salva into a word. The
// word written can differ from the one stored, because unknown bits are dropped and a missing icon
// is put right on reading.
void TestPreferenze::opzioni()
{
    QFETCH(quint32, stored);
    QFETCH(QList<int>, flags);
    QFETCH(quint32, written);
    auto r = store();
    QVERIFY(r->setDword(kKey, "opzioni", stored));
    RecordingPrompter prompter;
    CPreferenze p;
    QVERIFY(p.Carica(kKey, *r, prompter));
    // The position in this list is the bit number, so the order must stay that of the stored word:
    // InviaCopiaMittente is bit 0 and IconaTrayBar is bit 14.
    const QList<int> got{p.InviaCopiaMittente,    p.EliminaTestoAccodato, p.SpezzaSuSpazi,
                         p.ColoriDiversi,         p.EliminaSpaziIniziali, p.DisconnettiAuto,
                         p.SpedisciSecondoOrario, p.NoFinestreErrore,     p.ModalitaDebug,
                         p.InviaAppenaConnesso,   p.ChiudiDopoInvio,      p.NoControlloVersioni,
                         p.ConfermaEliminazione,  p.IconaTaskBar,         p.IconaTrayBar};
    QCOMPARE(got, flags);
    // The template's cutting rules follow their two flags.
    QCOMPARE(p.modello.spezzaSuSpazi, flags[2] == 1);
    QCOMPARE(p.modello.eliminaSpaziIniziali, flags[4] == 1);
    QVERIFY(p.Salva(kKey, *r, prompter));
    QCOMPARE(r->readDword(kKey, "opzioni"), std::optional<quint32>(written));
}

// The third member takes bits 0 and 1, the first bit 2, the second bit 3 and the fourth bit 4. So
// 0x13, binary 10011, gives 3 in the low two bits, 0 and 0 for bits 2 and 3, and 1 for bit 4: {0,
// 0, 3, 1}.
void TestPreferenze::stripOpz_data()
{
    QTest::addColumn<quint32>("stored");
    QTest::addColumn<CStripOpz>("expected");
    QTest::addColumn<quint32>("written");
    QTest::newRow("bottom, hidden, no auto-hide, on top") << 0x13u << CStripOpz{0, 0, 3, 1} << 0x13u;
    QTest::newRow("start values") << 0x15u << CStripOpz{1, 0, 1, 1} << 0x15u;
    // The low five bits of 0xE9 are 01001: the low pair is 1, bit 2 is 0, bit 3 is 1 and bit 4 is
    // 0. The save writes only these five bits, 0x09.
    QTest::newRow("bits above 4 ignored") << 0xFFFFFFE9u << CStripOpz{0, 1, 1, 0} << 0x09u;
}

void TestPreferenze::stripOpz()
{
    QFETCH(quint32, stored);
    QFETCH(CStripOpz, expected);
    QFETCH(quint32, written);
    auto r = store();
    QVERIFY(r->setDword(kKey, "StripOpz", stored));
    RecordingPrompter prompter;
    CPreferenze p;
    QVERIFY(p.Carica(kKey, *r, prompter));
    QCOMPARE(p.StripOpz, expected);
    QVERIFY(p.Salva(kKey, *r, prompter));
    QCOMPARE(r->readDword(kKey, "StripOpz"), std::optional<quint32>(written));
}

void TestPreferenze::texts_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QByteArray>("provider");
    // A text that is too long is left out whole, not cut: the provider keeps its start value, and
    // the load as a whole still succeeds.
    QTest::newRow("300 characters are not read")
        << QByteArray("provider") << QByteArray(300, 'p') << QByteArray("Blu");
    QTest::newRow("255 characters are")
        << QByteArray("provider") << QByteArray(255, 'p') << QByteArray(255, 'p');
    // An empty text is a value like others and replaces "Blu"; only an absent or overlong one
    // leaves the start value.
    QTest::newRow("empty text is taken") << QByteArray("provider") << QByteArray() << QByteArray();
    QTest::newRow("name letter case ignored")
        << QByteArray("PROVIDER") << QByteArray("Rosso") << QByteArray("Rosso");
}

void TestPreferenze::texts()
{
    QFETCH(QByteArray, name);
    QFETCH(QByteArray, stored);
    QFETCH(QByteArray, provider);
    auto r = store();
    QVERIFY(r->setString(kKey, name, stored));
    RecordingPrompter prompter;
    CPreferenze p;
    QVERIFY(p.Carica(kKey, *r, prompter));
    QCOMPARE(p.modello.provider, provider);
}

void TestPreferenze::salvaWritesTypedValuesAndKeepsEnhancedSend()
{
    auto r = store();
    QVERIFY(r->setDword(kKey, "EnhancedSend", 1));
    RecordingPrompter prompter;
    // Three rounds of load and save, because a wrong write in one round would show up as a 0 read
    // at the start of the next.
    for (int i = 0; i < 3; ++i) {
        CPreferenze p;
        QVERIFY(p.Carica(kKey, *r, prompter));
        QCOMPARE(p.EnhancedSend, 1);
        p.EnhancedSend = 0; // never written, whatever the field holds
        QVERIFY(p.Salva(kKey, *r, prompter));
        QVERIFY(p.SalvaContatori(kKey, *r));
    }
    QCOMPARE(r->readDword(kKey, "EnhancedSend"), std::optional<quint32>(1));

    // The types are part of the stored format: numbers must be Dword and texts Sz. CurVer is here
    // thanks to SalvaContatori, since Salva alone does not write it.
    const QList<std::pair<QByteArray, Registry::Type>> kinds{{"opzioni", Registry::Type::Dword},
                                                             {"StripOpz", Registry::Type::Dword},
                                                             {"provider", Registry::Type::Sz},
                                                             {"nome", Registry::Type::Sz},
                                                             {"mittente_nome", Registry::Type::Sz},
                                                             {"mittente_intpref", Registry::Type::Sz},
                                                             {"mittente_oppref", Registry::Type::Sz},
                                                             {"mittente_numero", Registry::Type::Sz},
                                                             {"argomento", Registry::Type::Sz},
                                                             {"timeout", Registry::Type::Dword},
                                                             {"hm", Registry::Type::Dword},
                                                             {"CurVer", Registry::Type::Sz},
                                                             {"OreSilenzioAttive", Registry::Type::Dword},
                                                             {"OreSilenzioDa", Registry::Type::Dword},
                                                             {"OreSilenzioA", Registry::Type::Dword}};
    for (const auto& [name, type] : kinds) {
        const auto v = r->queryValue(kKey, name, 256);
        QVERIFY2(v, name.constData());
        QCOMPARE(v->type, type);
    }
    // The one extra value is EnhancedSend, put there by the test. An exact count also catches a
    // value that a save writes without being listed above.
    QCOMPARE(r->valueNames(kKey).size(), kinds.size() + 1);
}

void TestPreferenze::partBoundOnlyRead_data()
{
    QTest::addColumn<int>("stored"); // -1: no value
    QTest::addColumn<quint32>("seconds");
    QTest::newRow("absent") << -1 << 180u;
    QTest::newRow("30 s") << 30 << 30u;
    QTest::newRow("an hour") << 3600 << 3600u;
    // Values from 1 to 3600 count as valid. One outside is replaced by 180 and not moved to the
    // nearest limit: 3601 gives 180, not 3600.
    QTest::newRow("0 would mean no bound") << 0 << 180u;
    QTest::newRow("beyond an hour") << 3601 << 180u;
}

// The bound on one part is read like EnhancedSend: the user may set it, the program never writes it.
void TestPreferenze::partBoundOnlyRead()
{
    QFETCH(int, stored);
    QFETCH(quint32, seconds);
    auto r = store();
    // With -1 the store is left without the value, which is a different case from a stored 0.
    if (stored >= 0)
        QVERIFY(r->setDword(kKey, "tempoMassimoParte", quint32(stored)));
    RecordingPrompter prompter;
    CPreferenze p;
    QVERIFY(p.Carica(kKey, *r, prompter));
    QCOMPARE(p.tempoMassimoParte, seconds);
    // The static reader needs no loaded object and has to apply the same limits as Carica.
    QCOMPARE(CPreferenze::LeggiTempoMassimoParte(kKey, *r), seconds);
    // 77 is neither stored nor expected in any row, so a save that wrote the field would be seen
    // in the comparison below.
    p.tempoMassimoParte = 77;
    QVERIFY(p.Salva(kKey, *r, prompter));
    // The store must be as the test left it: even a value out of range, such as 3601, is not
    // corrected, and an absent one stays absent.
    QCOMPARE(r->readDword(kKey, "tempoMassimoParte"),
             stored >= 0 ? std::optional<quint32>(quint32(stored)) : std::nullopt);
}

// Fills one object, saves it and loads a second one from the same store. Differences between the
// two are deliberate: they mark what is not stored or is changed on reading.
void TestPreferenze::roundTripOfEveryField()
{
    auto r = store();
    RecordingPrompter prompter;
    CPreferenze a;
    // The byte 0xE8 is outside ASCII and, alone, is not valid UTF-8, so the name survives only if
    // the store keeps raw bytes.
    a.mittente.nome = "Zelva \xe8";
    a.mittente.descrizione = "not stored";
    a.mittente.prefissoInt = "39";
    a.mittente.prefissoOp = "347";
    a.mittente.numero = "1234567";
    a.impostaOpzioni(0x1234);
    a.impostaStripOpz(0x1B);
    a.modello.provider = "Rosso";
    a.modello.argomento = "Saluti";
    a.modello.destinatario.nome = "Anna";
    a.modello.caratteriMax = 99; // lives in memory only
    a.timeout = 601;
    a.hm = 42;
    a.CurVer = "00.00.00";
    QVERIFY(a.Salva(kKey, *r, prompter));
    QVERIFY(!r->readString(kKey, "CurVer")); // only the counters save writes it

    CPreferenze b;
    QVERIFY(b.Carica(kKey, *r, prompter));
    QCOMPARE(b.mittente.nome, a.mittente.nome);
    // The sender's name is stored once and goes to two places on loading, the sender and the
    // message template.
    QCOMPARE(b.modello.nomeMittente, a.mittente.nome);
    QVERIFY(b.mittente.descrizione.isEmpty());
    QCOMPARE(b.mittente.prefissoInt, a.mittente.prefissoInt);
    QCOMPARE(b.mittente.prefissoOp, a.mittente.prefissoOp);
    QCOMPARE(b.mittente.numero, a.mittente.numero);
    QCOMPARE(b.opzioni(), 0x1234u | 0x4000u); // neither icon: the tray comes back
    QCOMPARE(b.stripOpz(), 0x1Bu);
    QCOMPARE(b.modello.provider, QByteArray("Rosso"));
    QCOMPARE(b.modello.argomento, QByteArray("Saluti"));
    QCOMPARE(b.modello.destinatario.nome, QByteArray("Anna"));
    QCOMPARE(b.modello.caratteriMax, 160);
    QCOMPARE(b.timeout, 601u);
    QCOMPARE(b.hm, 42u);
    QVERIFY(b.CurVer.isEmpty());
    QVERIFY(prompter.boxes().isEmpty());
}

void TestPreferenze::failureBoxes()
{
    // A plain file stands where a folder is needed, so the path of the store cannot be created and
    // the system answers ENOTDIR, for root as well.
    testenv::writeFile(m_dir.filePath(QStringLiteral("blocker")), "a file where the folder should be");
    Registry r(m_dir.filePath(QStringLiteral("blocker/Brevomatrix/registry.ini")));
    RecordingPrompter prompter;
    CPreferenze p;
    p.hm = 3;
    QVERIFY(!p.Carica(kKey, r, prompter));
    const auto boxes = prompter.boxes();
    QCOMPARE(boxes.size(), 2);
    // Taken from the system at run time, so the comparison holds whatever language the message
    // comes in.
    const QString sys = qt_error_string(ENOTDIR);
    // One failed load shows two boxes: the first adds the error number to the system's text, and
    // its caption begins with a line break; the second has the bare text.
    QCOMPARE(boxes[0].text, sys + QStringLiteral("\nErrore numero: %1").arg(ENOTDIR));
    QCOMPARE(boxes[0].caption, QStringLiteral("\nSegnala quest'errore all'autore del programma"));
    QCOMPARE(boxes[0].icon, Prompter::Icon::Warning);
    QCOMPARE(boxes[1].text, sys);
    QCOMPARE(boxes[1].caption, QStringLiteral("Segnala quest'errore all'autore del programma"));
    QCOMPARE(boxes[1].icon, Prompter::Icon::Warning);
    // A failed load leaves the object as it was: the start values are still there, and so is the 3
    // set before the call.
    QCOMPARE(p.opzioni(), 0x501Cu);
    QCOMPARE(p.hm, 3u);

    prompter.clear();
    // The counters save takes no prompter and reports a failure by its return value alone. The
    // boxes were cleared first, so the ones from Carica do not count here.
    QVERIFY(!p.SalvaContatori(kKey, r));
    QVERIFY(prompter.boxes().isEmpty());
}

BREVO_TEST_MAIN(TestPreferenze)
#include "tst_preferenze.moc"
