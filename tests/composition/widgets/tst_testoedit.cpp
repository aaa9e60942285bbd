#include "common/CliRunner.h"
#include "common/GuiTestMain.h"
#include "common/RecordingPrompter.h"
#include "composition/widgets/CTestoEdit.h"
#include "providers/CHttpProvider.h"
#include "providers/LoadProviders.h"
#include "records/Codec.h"
#include "shell/widgets/interfaces/CommandHandler.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QImage>
#include <QMimeData>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextDocument>

// The box answers the main window's menu numbers; a renumbered menu must not silently miss it.
static_assert(CTestoEdit::Taglia == command::Taglia && CTestoEdit::Copia == command::Copia &&
              CTestoEdit::Incolla == command::Incolla && CTestoEdit::SvuotaTesto == command::SvuotaTesto &&
              CTestoEdit::EliminaSelezione == command::EliminaSelezione);

namespace {

const QByteArray kSettings = "1.4\r\n"
                             "[Rosso]\r\n"
                             "#mode=HTTPGET\r\n"
                             "#address=gw.example\r\n"
                             "#page=send.php\r\n"
                             "#okstring=OK\r\n"
                             "#chars=160\r\n"
                             "testo=<testo>\r\n";

const QString kEmoji = QString::fromUtf8("\xF0\x9F\x98\x80"); // U+1F600, a surrogate pair

QString u8(const char* s)
{
    return QString::fromUtf8(s);
}

using Intervalli = QList<QPair<int, int>>;

CSMS modello(int max, bool spezza = false, bool elimina = false)
{
    CSMS m;
    m.caratteriMax = max;
    m.spezzaSuSpazi = spezza;
    m.eliminaSpaziIniziali = elimina;
    return m;
}

// The colour a character is painted in: the red of an extra selection, or the palette's text.
QColor coloreA(const CTestoEdit& e, int posizione)
{
    for (const QTextEdit::ExtraSelection& s : e.extraSelections()) {
        if (s.cursor.selectionStart() <= posizione && posizione < s.cursor.selectionEnd())
            return s.format.foreground().color();
    }
    return e.palette().color(QPalette::Text);
}

// Key by key, as a keyboard with these letters would type them (QTest's own knows only ASCII).
void scrivi(QWidget& w, const QString& testo)
{
    for (const QChar ch : testo) {
        QKeyEvent premuto(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(&w, &premuto);
    }
}

void incolla(CTestoEdit& e, const QString& testo)
{
    QApplication::clipboard()->setText(testo);
    QVERIFY(e.gestisciComando(CTestoEdit::Incolla));
}

} // namespace

class TestTestoEdit : public QObject
{
    Q_OBJECT

    std::unique_ptr<CHttpProvider> m_provider;

private Q_SLOTS:
    void initTestCase();
    void mappa_data();
    void mappa();
    void contatoriInByte();
    void nonInviabiliDiventanoPunti_data();
    void nonInviabiliDiventanoPunti();
    void incollaEAnnulla();
    void contiComeLaRigaDiComando();
    void unCarattereContatoNonColorato();
    void codificaDellaParte();
    void caratteriOltreWindows1252();
    void coloriAlterni_data();
    void coloriAlterni();
    void coloriDipinti();
    void coloriDopoScorrimento();
    void scrivereNonAggiungeAnnullamenti();
    void incollaAbilitato();
    void comandi_data();
    void comandi();
    void menuContestuale();
};

void TestTestoEdit::initTestCase()
{
    m_provider = std::make_unique<CHttpProvider>();
    m_provider->name = "Rosso";
    m_provider->mode = 1;
}

// Each row: the bytes loaded, the bytes the box then holds, and for every editor position the
// byte position it maps to.
void TestTestoEdit::mappa_data()
{
    QTest::addColumn<QByteArray>("caricato");
    QTest::addColumn<QByteArray>("testo");
    QTest::addColumn<QList<int>>("byteDi");

    QTest::newRow("empty") << QByteArray() << QByteArray() << QList<int>{0};
    QTest::newRow("one line") << QByteArray("abc") << QByteArray("abc") << QList<int>{0, 1, 2, 3};
    QTest::newRow("CR LF") << QByteArray("ab\r\ncd") << QByteArray("ab\r\ncd")
                           << QList<int>{0, 1, 2, 4, 5, 6};
    QTest::newRow("two breaks in a row")
        << QByteArray("a\r\n\r\nb") << QByteArray("a\r\n\r\nb") << QList<int>{0, 1, 3, 5, 6};
    QTest::newRow("break first and last")
        << QByteArray("\r\nx\r\n") << QByteArray("\r\nx\r\n") << QList<int>{0, 2, 3, 5};
    QTest::newRow("lone LF and lone CR become CR LF")
        << QByteArray("a\nb\rc") << QByteArray("a\r\nb\r\nc") << QList<int>{0, 1, 3, 4, 6, 7};
    QTest::newRow("Windows-1252 bytes stay single")
        << QByteArray("\xe8\x80\r\n\xa0") << QByteArray("\xe8\x80\r\n\xa0") << QList<int>{0, 1, 2, 4, 5};
}

void TestTestoEdit::mappa()
{
    QFETCH(QByteArray, caricato);
    QFETCH(QByteArray, testo);
    QFETCH(QList<int>, byteDi);

    CTestoEdit e;
    e.impostaTesto(caricato);
    QCOMPARE(e.testo(), testo);
    QCOMPARE(e.document()->characterCount() - 1, byteDi.size() - 1);
    for (int p = 0; p < byteDi.size(); ++p) {
        QCOMPARE(e.posizioneByte(p), byteDi[p]);
        QCOMPARE(e.posizioneEditor(byteDi[p]), p);
    }
    // Both bytes of a line break are the break's one position.
    for (int b = 0; b + 1 < testo.size(); ++b) {
        if (testo.mid(b, 2) == "\r\n")
            QCOMPARE(e.posizioneEditor(b + 1), e.posizioneEditor(b));
    }
    // Out of range clamps to the text.
    QCOMPARE(e.posizioneByte(-5), 0);
    QCOMPARE(e.posizioneByte(10000), int(testo.size()));
    QCOMPARE(e.posizioneEditor(10000), byteDi.size() - 1);
}

void TestTestoEdit::contatoriInByte()
{
    CTestoEdit e;
    e.impostaTesto("ab\r\ncd\r\nef");
    QSignalSpy selezione(&e, &CTestoEdit::selezioneModificata);
    QTextCursor c = e.textCursor();
    c.setPosition(4); // after "ab", the break, "c"
    e.setTextCursor(c);
    QCOMPARE(e.posizioneCursore(), 5);
    QCOMPARE(e.caratteriSelezionati(), 0);
    QCOMPARE(selezione.count(), 1);

    c.setPosition(1);
    c.setPosition(7, QTextCursor::KeepAnchor); // "b", break, "cd", break, "e": 8 bytes
    e.setTextCursor(c);
    QCOMPARE(e.posizioneCursore(), 0);
    QCOMPARE(e.caratteriSelezionati(), 8);
    QVERIFY(selezione.count() >= 2);
    QCOMPARE(e.caratteriImmessi(), 10);

    // Shift+Enter is a line break like Enter: two bytes, one position.
    e.impostaTesto("ab");
    e.moveCursor(QTextCursor::End);
    QTest::keyClick(&e, Qt::Key_Return, Qt::ShiftModifier);
    QTest::keyClicks(&e, u8("c"));
    QCOMPARE(e.testo(), QByteArray("ab\r\nc"));
    QCOMPARE(e.posizioneCursore(), 5);
    QCOMPARE(e.document()->blockCount(), 2);
}

// Every way a character gets into the box: whatever Windows-1252 lacks is "?" on screen and in the
// bytes, one per character (an emoji is one character, two UTF-16 units).
void TestTestoEdit::nonInviabiliDiventanoPunti_data()
{
    QTest::addColumn<QString>("via");
    QTest::addColumn<QString>("immesso");
    QTest::addColumn<QString>("mostrato");

    const QString cirillico = u8("Жд");
    QTest::newRow("typed Cyrillic") << u8("tasti") << cirillico << u8("??");
    QTest::newRow("typed emoji") << u8("tasto") << kEmoji << u8("?");
    QTest::newRow("pasted emoji") << u8("incolla") << u8("a") + kEmoji + u8("b") << u8("a?b");
    QTest::newRow("pasted mix") << u8("incolla") << u8("è€ ") + cirillico + u8("\n") + kEmoji + kEmoji
                                << u8("è€ ??\n??");
    QTest::newRow("loaded through the editor")
        << u8("setPlainText") << u8("x") + kEmoji + u8("\ny") + cirillico << u8("x?\ny??");
    QTest::newRow("question mark itself") << u8("incolla") << u8("?a?") << u8("?a?");
}

void TestTestoEdit::nonInviabiliDiventanoPunti()
{
    QFETCH(QString, via);
    QFETCH(QString, immesso);
    QFETCH(QString, mostrato);

    CTestoEdit e;
    e.impostaRegole(m_provider.get(), modello(3), true);
    QSignalSpy modificato(&e, &CTestoEdit::testoModificato);
    if (via == QLatin1String("tasti")) {
        scrivi(e, immesso);
    } else if (via == QLatin1String("tasto")) {
        QKeyEvent premuto(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, immesso);
        QApplication::sendEvent(&e, &premuto);
    } else if (via == QLatin1String("incolla")) {
        incolla(e, immesso);
    } else {
        e.setPlainText(immesso);
    }
    QCOMPARE(e.toPlainText(), mostrato);
    QByteArray atteso = codec::toWin1252(mostrato);
    atteso.replace("\n", "\r\n");
    QCOMPARE(e.testo(), atteso);
    QCOMPARE(e.caratteriImmessi(), atteso.size());
    // One report per user edit, never one for the replacement on top.
    QCOMPARE(modificato.count(), via == QLatin1String("tasti") ? int(immesso.size()) : 1);

    CSMS m = modello(3);
    m.testo = atteso;
    QCOMPARE(e.numMessaggi(), m_provider->CountParts(m));
    if (atteso.size() != 1)
        QCOMPARE(e.partiColorate(), m_provider->AllParts(m));
    if (via != QLatin1String("setPlainText")) // the caret stays after what came in
        QCOMPARE(e.textCursor().position(), e.document()->characterCount() - 1);
}

void TestTestoEdit::incollaEAnnulla()
{
    CTestoEdit e;
    e.impostaTesto("ciao ");
    e.moveCursor(QTextCursor::End);
    incolla(e, kEmoji + u8("!"));
    QCOMPARE(e.toPlainText(), QStringLiteral("ciao ?!"));
    // The paste and its replacement are one step: undo never brings the emoji back.
    e.undo();
    QCOMPARE(e.toPlainText(), QStringLiteral("ciao "));
    e.redo();
    QCOMPARE(e.toPlainText(), QStringLiteral("ciao ?!"));
    QCOMPARE(e.testo(), QByteArray("ciao ?!"));
}

// The widget and the command line count and cut the same bytes the same way.
void TestTestoEdit::contiComeLaRigaDiComando()
{
    QTemporaryDir dir;
    testenv::writeFile(dir.filePath(QStringLiteral("settings.cfg")), kSettings);
    RecordingPrompter prompter;
    const LoadedProviders caricati = LoadProviders(kSettings, prompter);
    QCOMPARE(caricati.providers.size(), size_t(1));
    const CProvider& rosso = *caricati.providers.front();

    CTestoEdit e;
    e.impostaRegole(&rosso, modello(12, true, true), true);
    scrivi(e, u8("ciao è tardi"));
    QTest::keyClick(&e, Qt::Key_Return);
    QTest::keyClicks(&e, QStringLiteral("a tutti "));
    incolla(e, kEmoji + u8(" \\ fine Ж"));
    QCOMPARE(e.toPlainText(), u8("ciao è tardi\na tutti ? \\ fine ?"));

    const CliRun r = runCli(dir.path(), {QStringLiteral("parts"), QStringLiteral("--provider"),
                                         QStringLiteral("Rosso"), QStringLiteral("--max"),
                                         QStringLiteral("12"), QStringLiteral("--json"), e.toPlainText()});
    QCOMPARE(r.code, 0);
    const QJsonObject o = r.json();
    QCOMPARE(o.value(QStringLiteral("count")).toInt(), e.numMessaggi());
    QJsonArray mie;
    for (const PartRange& p : e.partiColorate())
        mie.append(QJsonArray{p.start, p.end});
    QCOMPARE(o.value(QStringLiteral("ranges")).toArray(), mie);
    QVERIFY(e.numMessaggi() >= 4);
}

// With #counter=gsm the box tells, for the part under the mouse, GSM-7 or UCS-2, what it costs and
// which characters forced UCS-2; with colours off too, and with a line break counted as two.
void TestTestoEdit::codificaDellaParte()
{
    RecordingPrompter prompter;
    const LoadedProviders caricati =
        LoadProviders(QByteArray(kSettings).replace("#chars=160", "#chars=160\r\n#counter=gsm"), prompter);
    QCOMPARE(caricati.providers.size(), size_t(1));
    CTestoEdit e;
    e.impostaRegole(caricati.providers.front().get(), modello(160), false);
    e.impostaTesto(QByteArray(149, 'a') + "\r\n\x80" + QByteArray(10, 'b') + "\xC8\xC7\xC8");
    QCOMPARE(e.numMessaggi(), 2);
    QCOMPARE(e.descrizioneParte(0), u8("SMS 1 di 2: GSM-7, 160 di 160 caratteri"));
    QCOMPARE(e.descrizioneParte(160), u8("SMS 2 di 2: UCS-2, 6 di 70 caratteri\nUCS-2 per: È"));

    CTestoEdit semplice;
    semplice.impostaRegole(m_provider.get(), modello(160), true);
    semplice.impostaTesto("ciao");
    QVERIFY(semplice.descrizioneParte(0).isEmpty());
}

// A provider that carries UTF-8 keeps the characters of the basic plane in the box and in the
// message; emoji still become "?" (two positions of the box, one character of the text). Back to a
// Windows-1252 provider, the box turns what it cannot carry into "?".
void TestTestoEdit::caratteriOltreWindows1252()
{
    RecordingPrompter prompter;
    const LoadedProviders caricati = LoadProviders(
        QByteArray(kSettings).replace("#chars=160", "#chars=160\r\n#charset=utf-8\r\n#counter=gsm"),
        prompter);
    QCOMPARE(caricati.providers.size(), size_t(1));
    CTestoEdit e;
    e.impostaRegole(caricati.providers.front().get(), modello(160), true);
    scrivi(e, u8("Привет è"));
    QTest::keyClick(&e, Qt::Key_Return);
    incolla(e, kEmoji + u8("Ж"));
    QCOMPARE(e.toPlainText(), u8("Привет è\n?Ж"));
    QCOMPARE(e.testo(), QByteArray("?????? \xE8\r\n??"));
    QCOMPARE(e.testoEsteso(), u8("Привет è\r\n?Ж"));
    QCOMPARE(e.descrizioneParte(0), u8("SMS 1 di 1: UCS-2, 12 di 70 caratteri\nUCS-2 per: ПриветЖ"));

    e.impostaRegole(m_provider.get(), modello(160), true);
    QCOMPARE(e.toPlainText(), u8("?????? è\n??"));
    QVERIFY(e.testoEsteso().isEmpty());
}

void TestTestoEdit::unCarattereContatoNonColorato()
{
    CTestoEdit e;
    e.impostaRegole(m_provider.get(), modello(10), true);
    QTest::keyClicks(&e, QStringLiteral("a"));
    QCOMPARE(e.numMessaggi(), 1);
    QVERIFY(e.partiColorate().empty());
    QTest::keyClicks(&e, QStringLiteral("b"));
    QCOMPARE(e.partiColorate(), (std::vector<PartRange>{{0, 1}}));
    // Without a provider nothing is counted; with colours off nothing is coloured.
    e.impostaRegole(m_provider.get(), modello(1), false);
    QCOMPARE(e.numMessaggi(), 2);
    QVERIFY(e.extraSelections().isEmpty());
    e.impostaRegole(nullptr, modello(1), true);
    QCOMPARE(e.numMessaggi(), 0);
    QVERIFY(e.extraSelections().isEmpty());
}

// The red editor ranges [from, to) of the even parts.
void TestTestoEdit::coloriAlterni_data()
{
    QTest::addColumn<QByteArray>("testo");
    QTest::addColumn<int>("max");
    QTest::addColumn<Intervalli>("rossi");

    QTest::newRow("hard cuts") << QByteArray("ciao a tutti quanti voi") << 10 << Intervalli{{10, 20}};
    QTest::newRow("four parts") << QByteArray("aaaabbbbccccdd") << 4 << Intervalli{{4, 8}, {12, 14}};
    // "ab\r\n" / "cd": the second part begins after the break, one position earlier than its byte.
    QTest::newRow("cut after a line break") << QByteArray("ab\r\ncd") << 4 << Intervalli{{3, 5}};
    // "ab\r" / "\ncd": the break stays with the first part.
    QTest::newRow("cut inside a line break") << QByteArray("ab\r\ncd") << 3 << Intervalli{{3, 5}};
    // A separator keeps the colour it had: it belongs to no part.
    QTest::newRow("separator") << QByteArray("abc\\de\\fg") << 10 << Intervalli{{4, 6}};
}

void TestTestoEdit::coloriAlterni()
{
    QFETCH(QByteArray, testo);
    QFETCH(int, max);
    QFETCH(Intervalli, rossi);

    CTestoEdit e;
    e.impostaRegole(m_provider.get(), modello(max), true);
    e.impostaTesto(testo);
    CSMS m = modello(max);
    m.testo = testo;
    QCOMPARE(e.partiColorate(), m_provider->AllParts(m));
    const QColor testoPalette = e.palette().color(QPalette::Text);
    for (int p = 0; p < e.document()->characterCount() - 1; ++p) {
        const bool rosso = std::any_of(rossi.begin(), rossi.end(), [p](const QPair<int, int>& r) {
            return r.first <= p && p < r.second;
        });
        QCOMPARE(coloreA(e, p), rosso ? CTestoEdit::colorePari() : testoPalette);
    }
}

// What the screen shows: red pixels only once there is a second part, text pixels either way.
void TestTestoEdit::coloriDipinti()
{
    CTestoEdit e;
    e.resize(400, 200);
    e.impostaRegole(m_provider.get(), modello(20), true);
    e.show();
    QVERIFY(QTest::qWaitForWindowExposed(&e));
    const auto conta = [&e] {
        const QImage img = e.viewport()->grab().toImage();
        int rossi = 0;
        int scuri = 0;
        for (int y = 0; y < img.height(); ++y) {
            for (int x = 0; x < img.width(); ++x) {
                const QColor c = img.pixelColor(x, y);
                rossi += c.red() > 200 && c.green() < 80 && c.blue() < 80;
                scuri += c.red() < 80 && c.green() < 80 && c.blue() < 80;
            }
        }
        return std::pair{rossi, scuri};
    };
    e.impostaTesto(QByteArray(20, 'W'));
    const auto [rossiUno, scuriUno] = conta();
    QCOMPARE(rossiUno, 0);
    QVERIFY(scuriUno > 0);
    e.impostaTesto(QByteArray(40, 'W'));
    const auto [rossiDue, scuriDue] = conta();
    QVERIFY(rossiDue > 0);
    QVERIFY(scuriDue > scuriUno / 2);
}

// A long text is painted right wherever the user scrolls to or types, every position on screen in
// the colour of the part that holds it.
void TestTestoEdit::coloriDopoScorrimento()
{
    CTestoEdit e;
    e.resize(300, 150);
    e.impostaRegole(m_provider.get(), modello(7), true);
    QByteArray testo;
    for (int riga = 0; riga < 400; ++riga)
        testo += QByteArray("riga ") + QByteArray::number(riga) + " abcdefghijklmnopqrstuvwxyz\r\n";
    e.impostaTesto(testo);
    e.show();
    QVERIFY(QTest::qWaitForWindowExposed(&e));
    const auto controllaSchermo = [&e](const char* dove) {
        const int v0 = e.cursorForPosition(QPoint(0, 0)).position();
        const int v1 = e.cursorForPosition(QPoint(e.viewport()->width(), e.viewport()->height())).position();
        QVERIFY2(v1 - v0 > 50, dove);
        const std::vector<PartRange>& parti = e.partiColorate();
        for (int p = v0; p <= v1; ++p) {
            const int b = e.posizioneByte(p);
            const auto it = std::find_if(parti.begin(), parti.end(),
                                         [b](const PartRange& r) { return r.start <= b && b <= r.end; });
            const bool rosso = it != parti.end() && (it - parti.begin()) % 2 == 1 &&
                               !(b == it->start && e.testo().at(b) == '\n');
            if (coloreA(e, p) != (rosso ? CTestoEdit::colorePari() : e.palette().color(QPalette::Text)))
                QFAIL(qPrintable(QStringLiteral("%1: position %2").arg(QLatin1String(dove)).arg(p)));
        }
    };
    controllaSchermo("top");
    QTest::keyClicks(&e, u8("w"));
    controllaSchermo("top after typing");
    e.verticalScrollBar()->setValue(e.verticalScrollBar()->maximum() / 2);
    controllaSchermo("middle");
    e.moveCursor(QTextCursor::End);
    e.ensureCursorVisible();
    controllaSchermo("end");
    QTest::keyClicks(&e, u8("xy z"));
    controllaSchermo("end after typing");
    CSMS m = modello(7);
    m.testo = e.testo();
    QCOMPARE(e.partiColorate(), m_provider->AllParts(m));
}

void TestTestoEdit::scrivereNonAggiungeAnnullamenti()
{
    const QString lungo = QString(500, QLatin1Char('x'));
    CTestoEdit e;
    e.impostaRegole(m_provider.get(), modello(10), true);
    QTextEdit semplice;
    semplice.setAcceptRichText(false);
    e.setPlainText(lungo);
    semplice.setPlainText(lungo);
    QSignalSpy cambiato(&e, &QTextEdit::textChanged);
    QSignalSpy modificato(&e, &CTestoEdit::testoModificato);
    const auto scrivi = [](QTextEdit& w) {
        w.moveCursor(QTextCursor::Start);
        QTest::keyClicks(&w, QStringLiteral("abc de"));
        QTest::keyClick(&w, Qt::Key_Return);
        QTest::keyClick(&w, Qt::Key_Backspace);
    };
    scrivi(e);
    scrivi(semplice);
    QCOMPARE(e.toPlainText(), semplice.toPlainText());
    QCOMPARE(e.document()->availableUndoSteps(), semplice.document()->availableUndoSteps());
    QCOMPARE(cambiato.count(), 8); // one per key: colouring never re-enters the change
    QCOMPARE(modificato.count(), 8);
    QVERIFY(e.partiColorate().size() > 40);
    // Recolouring alone leaves the document as it is.
    const int passi = e.document()->availableUndoSteps();
    e.impostaRegole(m_provider.get(), modello(7), true);
    e.aggiornaParti();
    QCOMPARE(e.document()->availableUndoSteps(), passi);
    QCOMPARE(cambiato.count(), 8);
    QVERIFY(!e.document()->toHtml().contains(QLatin1String("#ff0000")));
}

void TestTestoEdit::incollaAbilitato()
{
    CTestoEdit e;
    QClipboard* appunti = QApplication::clipboard();
    appunti->clear();
    QVERIFY(!e.comandoAbilitato(CTestoEdit::Incolla));
    appunti->setText(QStringLiteral("testo"));
    QVERIFY(e.comandoAbilitato(CTestoEdit::Incolla));
    e.setReadOnly(true);
    QVERIFY(!e.comandoAbilitato(CTestoEdit::Incolla));
    e.setReadOnly(false);
    QImage img(4, 4, QImage::Format_RGB32);
    img.fill(Qt::blue);
    appunti->setImage(img); // an image is nothing a message can hold
    QVERIFY(!e.comandoAbilitato(CTestoEdit::Incolla));
    appunti->setText(QString());
    QVERIFY(!e.comandoAbilitato(CTestoEdit::Incolla));
    QVERIFY(e.comandoAbilitato(CTestoEdit::Taglia));
    QVERIFY(!e.comandoAbilitato(command::InviaOra));
}

void TestTestoEdit::comandi_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("dopo");
    QTest::addColumn<QString>("appunti"); // the clipboard afterwards

    // The text is "uno\ndue tre" with "due" selected; the clipboard holds "X".
    QTest::newRow("cut") << int(CTestoEdit::Taglia) << u8("uno\n tre") << u8("due");
    QTest::newRow("copy") << int(CTestoEdit::Copia) << u8("uno\ndue tre") << u8("due");
    QTest::newRow("paste") << int(CTestoEdit::Incolla) << u8("uno\nX tre") << u8("X");
    QTest::newRow("delete selection") << int(CTestoEdit::EliminaSelezione) << u8("uno\n tre") << u8("X");
    QTest::newRow("empty the text") << int(CTestoEdit::SvuotaTesto) << QString() << u8("X");
}

void TestTestoEdit::comandi()
{
    QFETCH(int, id);
    QFETCH(QString, dopo);
    QFETCH(QString, appunti);

    CTestoEdit e;
    e.impostaRegole(m_provider.get(), modello(5), true);
    e.impostaTesto("uno\r\ndue tre");
    QApplication::clipboard()->setText(QStringLiteral("X"));
    QTextCursor c = e.textCursor();
    c.setPosition(4);
    c.setPosition(7, QTextCursor::KeepAnchor);
    e.setTextCursor(c);
    QSignalSpy modificato(&e, &CTestoEdit::testoModificato);

    QVERIFY(e.gestisciComando(id));
    QCOMPARE(e.toPlainText(), dopo);
    QCOMPARE(QApplication::clipboard()->text(), appunti);
    QCOMPARE(modificato.count(), id == CTestoEdit::Copia ? 0 : 1);
    CSMS m = modello(5);
    m.testo = e.testo();
    QCOMPARE(e.numMessaggi(), m_provider->CountParts(m));
    QCOMPARE(e.caratteriImmessi(), int(m.testo.size()));
    if (id == CTestoEdit::SvuotaTesto) {
        QCOMPARE(e.numMessaggi(), 0);
        QCOMPARE(e.posizioneCursore(), 0);
        QCOMPARE(e.caratteriSelezionati(), 0);
        e.undo(); // emptying is an edit like any other
        QCOMPARE(e.testo(), QByteArray("uno\r\ndue tre"));
    }
    QVERIFY(!e.gestisciComando(command::InviaOra));
}

void TestTestoEdit::menuContestuale()
{
    CTestoEdit e;
    QSignalSpy menu(&e, &CTestoEdit::menuRichiesto);
    QContextMenuEvent ev(QContextMenuEvent::Mouse, QPoint(5, 6), QPoint(105, 206));
    QApplication::sendEvent(e.viewport(), &ev);
    QCOMPARE(menu.count(), 1);
    QCOMPARE(menu.first().first().toPoint(), QPoint(105, 206));
}

BREVO_GUI_TEST_MAIN(TestTestoEdit)
#include "tst_testoedit.moc"
