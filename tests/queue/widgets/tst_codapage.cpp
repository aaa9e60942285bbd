/*
 * Drives the queue page inside the program's main window, with mouse clicks and command numbers,
 * and checks the tree, the two message lists behind it and the boxes put to the user. The tests
 * open their window with apri(), which writes the messages to a new temporary folder and shows the
 * queue page; small helpers then find a row through the model and click where the tree draws it. A
 * run may change the lists from another thread, so tests hold mutexCoda() while they touch the
 * open window's messages directly. Prompts, menus and the time come from objects of the test
 * class, so no test waits for a person.
 */
#include "Peers.h"
#include "common/CliRunner.h"
#include "common/RecordingPrompter.h"
#include "common/TestEnvironment.h"
#include "composition/widgets/CComposizionePage.h"
#include "composition/widgets/CTestoEdit.h"
#include "delivery/CurlHttpClient.h"
#include "delivery/Dispatcher.h"
#include "delivery/OnlineCheck.h"
#include "providers/HttpClient.h"
#include "queue/widgets/CCodaPage.h"
#include "queue/widgets/CCodaTree.h"
#include "queue/widgets/CEliminaVecchiDlg.h"
#include "records/Clock.h"
#include "records/Codec.h"
#include "records/QueueStore.h"
#include "records/Registry.h"
#include "shell/widgets/CMainDlg.h"
#include "shell/widgets/FinestraTest.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QTimer>

#include <atomic>
#include <thread>

using Elemento = QueueModel::Elemento;

namespace {

// The fixed clock returns this moment, and the messages' times are offsets from it, so no result
// depends on the day the tests run. It lies two seconds past a full minute: kOra - 60 is shown as
// the minute before, kOra + 60 as the one after.
constexpr qint32 kOra = 1'700'000'042;

// Reports no connection whenever it is asked. The Kannel test below still expects its message to
// be delivered, so this answer must not stop a run started with the button.
class OnlineMai : public OnlineCheck
{
public:
    bool connesso() override { return false; }
};

// Texts are given as raw bytes in Windows-1252, not UTF-8, so an accented letter is written as in
// "\xe8". The state is left as CSMS sets it, and login and password stay unset; a test that needs
// them fills them in afterwards. The three number parts are shown joined, as +393471234567.
CSMS messaggio(const char* nome, qint32 orario, const char* argomento = "Saluti", const char* testo = "Ciao!")
{
    CSMS m;
    m.destinatario.nome = nome;
    m.destinatario.prefissoInt = "39";
    m.destinatario.prefissoOp = "347";
    m.destinatario.numero = "1234567";
    m.provider = "Verde";
    m.argomento = argomento;
    m.testo = testo;
    m.nomeMittente = "Io";
    m.orario = orario;
    return m;
}

// The section carries the provider name that messaggio() writes into its messages. The address is
// the local machine, so a run started by mistake would not send anything to the network.
const QByteArray kSettings =
    "1.4\r\n[Verde]\r\n#mode=HTTPGET\r\n#address=127.0.0.1\r\n#port=9\r\n#page=send\r\n"
    "#okstring=OK\r\n#chars=160\r\ntext=<testo>\r\n";

} // namespace

// Each test function works on one window at a time: apri() replaces the previous one, and
// cleanup() removes it after every test or data row. The helpers below reach the page through that
// window, so none of them may be called before apri().
class TestCodaPage : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    // Declared before m_main, like the prompter, the online check and the clock: the window is
    // given plain pointers to all four, and members are destroyed in reverse order, so the window
    // goes first.
    std::unique_ptr<Registry> m_registro;
    RecordingPrompter m_prompter;
    OnlineMai m_online;
    FixedClock m_clock{kOra};
    std::unique_ptr<CMainDlg> m_main;
    // The menus the page showed: its name and its entries (separators as "-").
    QList<QPair<QString, QStringList>> m_menu;

    // The program's window on a data folder holding these messages (sent ones as delivered).
    CMainDlg& apri(const std::vector<CSMS>& inAttesa = {}, const std::vector<CSMS>& spediti = {},
                   const QByteArray& settings = kSettings)
    {
        // The old window must go before its folder and registry are replaced: assigning a new
        // QTemporaryDir deletes the previous folder from the disk, and the old window still points
        // to the old registry.
        m_main.reset();
        m_dir = std::make_unique<QTemporaryDir>();
        testenv::writeFile(m_dir->filePath(QStringLiteral("settings.cfg")), settings);
        {
            // The store lives only in this block, so it is gone before the window opens its own
            // store on the same folder. Messages are appended with push_back rather than
            // AggiungiMessaggio(), which would put them in order of time; a test can thus write a
            // file that is out of order.
            QueueStore s(m_dir->path());
            for (CSMS m : inAttesa)
                s.listaInAttesa.push_back(m);
            // The loop works on copies, so the caller's messages keep their state; callers need
            // not mark sent messages themselves.
            for (CSMS m : spediti) {
                m.stato = CSMS::Spedito;
                s.listaSpediti.push_back(m);
            }
            [[maybe_unused]] const bool salvate = s.SalvaCode(m_prompter);
        }
        // The registry file is in the new folder too, so preferences changed by one test do not
        // reach the next.
        m_registro = std::make_unique<Registry>(m_dir->filePath(QStringLiteral("registry.ini")));
        m_prompter.clear();
        ServiziMain s;
        s.prompter = &m_prompter;
        s.registro = m_registro.get();
        s.online = &m_online;
        s.clock = &m_clock;
        s.trayDisponibile = [] { return true; };
        // The tests rely on the places of these two pages in the window: composition at index 0,
        // the queue at index 1. pagina() casts the widget at index 1 without a check.
        s.creaComposizione = [](MainWindow& m) -> QWidget* { return new CComposizionePage(m); };
        s.creaCoda = [](MainWindow& m) -> QWidget* { return new CCodaPage(m); };
        m_main = std::make_unique<CMainDlg>(std::move(s));
        m_main->cartellaDati = m_dir->path();
        m_main->inizializza();
        m_main->show();
        m_main->pagine()->setCurrentIndex(1);
        // Clicks are aimed at positions taken from the drawn tree, so the window has to be on the
        // screen with its layout done before a test goes on.
        [[maybe_unused]] const bool esposta = QTest::qWaitForWindowExposed(m_main.get());
        m_menu.clear();
        // Takes the place of showing the menu: its name and entries are noted and the call returns
        // at once. A real popup would wait for a choice that nobody makes.
        pagina().mostraMenu = [this](QMenu& menu, const QPoint&) {
            QStringList voci;
            for (QAction* a : menu.actions())
                voci << (a->isSeparator() ? QStringLiteral("-") : a->text());
            m_menu.append({menu.objectName(), voci});
        };
        // Both roots are opened because a row in a closed branch has an empty rectangle: centro()
        // would have no place to click.
        albero()->espandi(radice(0), true);
        albero()->espandi(radice(1), true);
        // Boxes recorded while the window was opening are dropped, so a test counts only what it
        // causes itself.
        m_prompter.clear();
        return *m_main;
    }
    CCodaPage& pagina() { return *qobject_cast<CCodaPage*>(m_main->pagine()->widget(1)); }
    CCodaTree* albero() { return pagina().albero(); }
    QueueModel* modello() { return pagina().modello(); }
    // An Elemento is a root number, a row and a detail index. Root 0 holds the messages to send
    // and root 1 the sent ones; a root has no row, and -1 means that no detail line is meant.
    static Elemento radice(int r) { return {r, nullptr, -1}; }
    // The row is looked up at the moment of the call, so msg(0, 0) means another message after a
    // deletion or an insertion. Ask again after each change instead of keeping the result; an
    // index past the end throws from at().
    Elemento msg(int r, int i) { return {r, modello()->righe(r).at(size_t(i)), -1}; }
    // k picks one of the five lines under a message: 0 the time, 1 the provider, 2 the number, 3
    // the subject, 4 the text.
    Elemento dettaglio(int r, int i, int k) { return {r, modello()->righe(r).at(size_t(i)), k}; }
    // Scrolls before measuring, because the rectangle of a row that is out of view lies outside
    // the viewport and a click there would miss. The point is in viewport coordinates, as clic()
    // needs.
    QPoint centro(const Elemento& e)
    {
        albero()->scrollTo(modello()->indice(e));
        return albero()->visualRect(modello()->indice(e)).center();
    }
    // The event goes to the viewport, not to the tree widget itself: in a Qt item view that is the
    // widget which receives the mouse.
    void clic(const Elemento& e, Qt::KeyboardModifiers mod = {}, Qt::MouseButton b = Qt::LeftButton)
    {
        QTest::mouseClick(albero()->viewport(), b, mod, centro(e));
    }
    // Gives the shown text of everything selected, so detail lines and roots count as well as
    // messages. A range over an open message yields its five lines too.
    QStringList nomiSelezionati()
    {
        QStringList out;
        for (const Elemento& e : albero()->selezionati())
            out << modello()->data(modello()->indice(e)).toString();
        return out;
    }
    // Reads the state stored in the pending message, under the lock, and not the picture. The two
    // are kept apart, so tests check both.
    quint8 stato(int i)
    {
        std::lock_guard lock(pagina().coda().mutexCoda());
        return msg(0, i).voce->nodo->stato;
    }
    // Counts the messages in the store's lists, not the rows of the tree; comparing it with
    // rowCount() shows whether the tree has followed a change.
    size_t quanti(int r)
    {
        std::lock_guard lock(pagina().coda().mutexCoda());
        return r == 0 ? pagina().coda().listaInAttesa.size() : pagina().coda().listaSpediti.size();
    }

private Q_SLOTS:
    void initTestCase()
    {
        testenv::withoutProxy();
        // The Kannel test delivers over HTTP, so a working client is installed once for all tests;
        // cleanupTestCase() takes it out again.
        setHttpClient(std::make_shared<CurlHttpClient>());
    }
    void cleanupTestCase() { setHttpClient(nullptr); }
    // QtTest calls this after each test and data row, also when one has failed, so a window left
    // behind by a failed check does not last into the next test.
    void cleanup() { m_main.reset(); }

    void treeShowsBothListsInOrder();
    void doubleClickCycle_data();
    void doubleClickCycle();
    void ctrlClick();
    void shiftRangeTakesOpenDetailLinesAndDeleteIgnoresThem();
    void shiftAcrossRootsSelectsOnlyTheItem();
    void rightButtonMenus_data();
    void rightButtonMenus();
    void deleting_data();
    void deleting();
    void enableAndDisableAll();
    void exportMatchesTheCommandLine_data();
    void exportMatchesTheCommandLine();
    void exportThatCannotBeWrittenSaysSo();
    void resendIsPlannedForNow();
    void editHandsTheMessageBack_data();
    void editHandsTheMessageBack();
    void deleteOldSentMessages();
    void activationGreysTheOtherPagesMenus();
    void runAgainstKannelMovesTheMessageToSent();
    void treeFollowsChangesFromAnotherThread();
    void textLineTooltipHoldsTheWholeText();
    void heldMessageSaysWhenItGoes_data();
    void heldMessageSaysWhenItGoes();
};

// The text's detail line is cut to the tree's width; its tooltip holds the whole text, its line
// breaks kept, as text (no markup of the message's own).
void TestCodaPage::textLineTooltipHoldsTheWholeText()
{
    // The text holds what could go wrong in a rich-text tooltip: a tag, an ampersand and a line
    // break. It is then lengthened to at least 600 bytes so that it cannot fit on the tree's line.
    QByteArray lungo = "Prima riga <b>non grassetto</b> & altro\r\nseconda riga";
    while (lungo.size() < 600)
        lungo += " e ancora un po' di testo";
    apri({messaggio("Anna", kOra, "Saluti", lungo.constData())}, {});
    QueueModel* m = modello();
    const QString suggerimento = m->data(m->indice(dettaglio(0, 0, 4)), Qt::ToolTipRole).toString();
    // Reads the tooltip back as HTML. Had the message's own <b> not been escaped, it would be
    // taken as markup and vanish from the plain text, and the comparison would fail. The document
    // gives its line breaks as \n, hence the replacement in the expected text.
    QTextDocument doc;
    doc.setHtml(suggerimento);
    QCOMPARE(doc.toPlainText(),
             codec::fromWin1252(lungo).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    QVERIFY(Qt::mightBeRichText(suggerimento)); // so that the tooltip wraps
    // The other lines are short and whole: no tooltip.
    QVERIFY(m->data(m->indice(dettaglio(0, 0, 1)), Qt::ToolTipRole).isNull());
    QVERIFY(m->data(m->indice(msg(0, 0)), Qt::ToolTipRole).isNull());
}

// A message that quiet hours hold back shows on its time line and in its tooltip when it goes
// instead; the view follows a change of the preference without a run.
void TestCodaPage::heldMessageSaysWhenItGoes_data()
{
    QTest::addColumn<bool>("attive");
    // Both ends are minutes after midnight: 22 * 60 = 1320 is 22:00 and 7 * 60 = 420 is 07:00. A
    // start greater than the end means a span that runs over midnight.
    QTest::addColumn<int>("da");
    QTest::addColumn<int>("a");
    QTest::addColumn<QString>("riga");
    // kOra is 23:14 on 14 November 2023 in Rome; the message is due then.
    QTest::newRow("off") << false << 22 * 60 << 7 * 60 << QStringLiteral("23:14 14-11-2023");
    // Due at 23:14, the message falls between 22:00 and 07:00, so it leaves when the span ends,
    // which is already the next day: 07:00 on the 15th.
    QTest::newRow("inside, across midnight")
        << true << 22 * 60 << 7 * 60
        << QStringLiteral("23:14 14-11-2023, parte alle 07:00 15-11-2023 (ore di silenzio fino alle 07:00)");
    // From 01:00 to 07:00 does not cover 23:14, so the line shows the bare time although quiet
    // hours are on.
    QTest::newRow("outside") << true << 1 * 60 << 7 * 60 << QStringLiteral("23:14 14-11-2023");
}

void TestCodaPage::heldMessageSaysWhenItGoes()
{
    QFETCH(bool, attive);
    QFETCH(int, da);
    QFETCH(int, a);
    QFETCH(QString, riga);
    // The sent message's time is 500 seconds earlier, 23:05:42, so in the second row it lies
    // within the quiet hours as well; its line must stay bare all the same.
    apri({messaggio("Anna", kOra)}, {messaggio("Ugo", kOra - 500)});
    m_main->preferenze.OreSilenzioAttive = attive;
    m_main->preferenze.OreSilenzioDa = quint32(da);
    m_main->preferenze.OreSilenzioA = quint32(a);
    QueueModel* m = modello();
    QCOMPARE(m->data(m->indice(dettaglio(0, 0, 0))).toString(), riga);
    const QString suggerimento = m->data(m->indice(msg(0, 0)), Qt::ToolTipRole).toString();
    // Only the expected line of a held message has a comma, so the comma tells whether a tooltip
    // is due. The tooltip must then be the end of that same line, so the two cannot disagree.
    QCOMPARE(suggerimento.isEmpty(), !riga.contains(u','));
    if (!suggerimento.isEmpty())
        QVERIFY(riga.endsWith(suggerimento));
    // A sent message is never held.
    QCOMPARE(m->data(m->indice(dettaglio(1, 0, 0))).toString(), QStringLiteral("23:05 14-11-2023"));
    // A disabled one neither.
    pagina().AbilitaTutti(false);
    // Disabling takes the message out of any planned departure, so even in the row where it was
    // held the line goes back to the bare time.
    QCOMPARE(m->data(m->indice(dettaglio(0, 0, 0))).toString(), QStringLiteral("23:14 14-11-2023"));
}

void TestCodaPage::treeShowsBothListsInOrder()
{
    // The file holds them out of order; equal times keep their order in the file.
    apri({messaggio("Carla", kOra + 60), messaggio("Anna", kOra - 60, ""), messaggio("Bruno", kOra + 60)},
         {messaggio("Zeno", kOra - 10), messaggio("Ugo", kOra - 500)});
    QueueModel* m = modello();
    QCOMPARE(m->data(m->indice(radice(0))).toString(), QStringLiteral("Messaggi da spedire"));
    QCOMPARE(m->data(m->indice(radice(1))).toString(), QStringLiteral("Messaggi spediti"));
    QStringList nomi;
    for (int i = 0; i < 3; ++i)
        nomi << m->data(m->indice(msg(0, i))).toString();
    QCOMPARE(nomi, (QStringList{QStringLiteral("Anna"), QStringLiteral("Carla"), QStringLiteral("Bruno")}));
    // Zeno is later than Ugo and still comes first: unlike the pending messages, the sent ones are
    // shown in the order of the file, not by time.
    QCOMPARE(m->data(m->indice(msg(1, 0))).toString(), QStringLiteral("Zeno"));
    QCOMPARE(m->data(m->indice(msg(1, 1))).toString(), QStringLiteral("Ugo"));
    // The five detail lines of Anna, whose subject is empty: a fixed text in angle brackets stands
    // there instead of a blank line.
    QStringList righe;
    for (int k = 0; k < 5; ++k)
        righe << m->data(m->indice(dettaglio(0, 0, k))).toString();
    // 1'699'999'982 is 22:13 on 14 November 2023 in Rome.
    QCOMPARE(righe, (QStringList{QStringLiteral("23:13 14-11-2023"), QStringLiteral("Verde"),
                                 QStringLiteral("+393471234567"), QStringLiteral("<nessun argomento>"),
                                 QStringLiteral("Ciao!")}));
    // The picture is a number into immagini(): here 5 for a root, 1 for a pending message, 6 for a
    // sent one. Further down the tests use 2 for disabled, 3 for failed and 4 for in delivery.
    QCOMPARE(m->data(m->indice(radice(0)), QueueModel::RuoloImmagine).toInt(), 5);
    QCOMPARE(m->data(m->indice(msg(0, 0)), QueueModel::RuoloImmagine).toInt(), 1);
    QCOMPARE(m->data(m->indice(msg(1, 0)), QueueModel::RuoloImmagine).toInt(), 6);
    // The pictures are drawn, each its own, and each state shows its own.
    const QVector<QPixmap>& img = m->immagini();
    // The loops below start at 1, so entry 0 counts only towards the size. Each picture is
    // compared with all those before it, which covers every pair once.
    QCOMPARE(img.size(), 7);
    for (int i = 1; i < 7; ++i) {
        QCOMPARE(img[i].deviceIndependentSize().toSize(), QSize(16, 16));
        for (int j = 1; j < i; ++j)
            QVERIFY2(img[i].toImage() != img[j].toImage(),
                     qPrintable(QStringLiteral("%1 = %2").arg(i).arg(j)));
    }
    // Takes a point on the 16 by 16 grid and scales it to the picture's real pixels: with a device
    // pixel ratio of 2, point (7, 11) is read at (14, 22). Without this the colour checks would
    // depend on the screen.
    const auto colore = [&](int i, int x, int y) {
        return img[i].toImage().pixelColor(QPoint(x, y) * img[i].devicePixelRatio());
    };
    QVERIFY(colore(1, 7, 11).green() > 120 && colore(1, 7, 11).red() < 100); // the check mark
    QVERIFY(colore(3, 8, 8).red() > 180 && colore(3, 8, 8).green() < 80);    // the cross
    QCOMPARE(qvariant_cast<QPixmap>(m->data(m->indice(msg(1, 0)), Qt::DecorationRole)).toImage(),
             img[6].toImage());

    // An addition goes after the messages planned at or before it, and the tree follows.
    CSMS nuovo = messaggio("Dario", kOra + 60);
    // Dario has the same time as Carla and Bruno, so he belongs after both: row 3 of four.
    pagina().AggiungiMessaggio(nuovo);
    QCOMPARE(m->rowCount(m->indice(radice(0))), 4);
    QCOMPARE(m->data(m->indice(msg(0, 3))).toString(), QStringLiteral("Dario"));
}

// The lists hold the state and the picture expected after each double click in turn. A pending
// message goes to 0 (disabled, picture 2), then 1 (pending, picture 1), then 0 again.
void TestCodaPage::doubleClickCycle_data()
{
    QTest::addColumn<int>("iniziale");
    QTest::addColumn<QList<int>>("stati");
    QTest::addColumn<QList<int>>("immagini");
    QTest::newRow("pending") << int(CSMS::InAttesa) << QList<int>{0, 1, 0} << QList<int>{2, 1, 2};
    // The first double click on a failed message disables it; only the second makes it pending
    // again.
    QTest::newRow("failed") << int(CSMS::Fallito) << QList<int>{0, 1} << QList<int>{2, 1};
    QTest::newRow("disabled") << int(CSMS::Disabilitato) << QList<int>{1, 0} << QList<int>{1, 2};
    // A message that is out with a gateway keeps state 3 and picture 4 however often it is
    // clicked, since its run has still to report the outcome.
    QTest::newRow("in delivery") << int(CSMS::InInvio) << QList<int>{3, 3} << QList<int>{4, 4};
}

void TestCodaPage::doubleClickCycle()
{
    QFETCH(int, iniziale);
    QFETCH(QList<int>, stati);
    QFETCH(QList<int>, immagini);
    apri({messaggio("Anna", kOra)}, {messaggio("Zeno", kOra)});
    {
        // Writing the state straight into the message does not touch the picture, which the model
        // keeps separately; for the failed and in-delivery rows it is therefore set by hand below.
        std::lock_guard lock(pagina().coda().mutexCoda());
        msg(0, 0).voce->nodo->stato = quint8(iniziale);
    }
    if (iniziale == CSMS::Fallito)
        modello()->impostaImmagine(msg(0, 0).voce, 3); // as a run leaves it
    if (iniziale == CSMS::InInvio)
        modello()->impostaImmagine(msg(0, 0).voce, 4);
    for (int i = 0; i < stati.size(); ++i) {
        QTest::mouseDClick(albero()->viewport(), Qt::LeftButton, {}, centro(msg(0, 0)));
        QCOMPARE(int(stato(0)), stati[i]);
        QCOMPARE(modello()->immagine(msg(0, 0)), immagini[i]);
    }
    // Never opens a message; a sent one does not change; a root opens and closes.
    QVERIFY(!albero()->isExpanded(modello()->indice(msg(0, 0))));
    QTest::mouseDClick(albero()->viewport(), Qt::LeftButton, {}, centro(msg(1, 0)));
    QCOMPARE(modello()->immagine(msg(1, 0)), 6);
    // The first double click closes the root, which apri() had opened, and the second opens it
    // again.
    QTest::mouseDClick(albero()->viewport(), Qt::LeftButton, {}, centro(radice(1)));
    QVERIFY(!albero()->isExpanded(modello()->indice(radice(1))));
    QTest::mouseDClick(albero()->viewport(), Qt::LeftButton, {}, centro(radice(1)));
    QVERIFY(albero()->isExpanded(modello()->indice(radice(1))));
    // The change is in the journal at once: a killed program would find it.
    if (iniziale != CSMS::InInvio) {
        // A second store reads the folder while the window is still open, so it sees only what has
        // been written already. The in-delivery row is left out: its state was set in memory alone
        // and the clicks change nothing.
        QueueStore letto(m_dir->path());
        letto.CaricaCode(m_prompter, false);
        QCOMPARE(int(letto.listaInAttesa.front().stato), stati.last());
    }
}

void TestCodaPage::ctrlClick()
{
    apri({messaggio("Anna", kOra), messaggio("Bruno", kOra + 1), messaggio("Carla", kOra + 2)},
         {messaggio("Zeno", kOra)});
    // Builds the selection up from one plain click, then removes and adds messages with Ctrl.
    // Throughout, everything selected is under the same root.
    clic(msg(0, 0));
    clic(msg(0, 1), Qt::ControlModifier);
    clic(msg(0, 2), Qt::ControlModifier);
    QCOMPARE(nomiSelezionati(),
             (QStringList{QStringLiteral("Anna"), QStringLiteral("Bruno"), QStringLiteral("Carla")}));
    // A selected message, the focused one or another, goes off alone.
    clic(msg(0, 1), Qt::ControlModifier);
    QCOMPARE(nomiSelezionati(), (QStringList{QStringLiteral("Anna"), QStringLiteral("Carla")}));
    clic(msg(0, 2), Qt::ControlModifier);
    QCOMPARE(nomiSelezionati(), (QStringList{QStringLiteral("Anna")}));
    clic(msg(0, 2), Qt::ControlModifier);
    QCOMPARE(nomiSelezionati(), (QStringList{QStringLiteral("Anna"), QStringLiteral("Carla")}));
    // Under the other root the earlier selection goes first.
    clic(msg(1, 0), Qt::ControlModifier);
    QCOMPARE(nomiSelezionati(), (QStringList{QStringLiteral("Zeno")}));
    // A plain click leaves only the item.
    clic(msg(0, 0), Qt::ControlModifier);
    // Anna has just been selected with Ctrl, so this plain click has a selection to clear; it also
    // moves the focus to Bruno.
    clic(msg(0, 1));
    QCOMPARE(nomiSelezionati(), (QStringList{QStringLiteral("Bruno")}));
    QVERIFY(albero()->focus() == msg(0, 1));
}

void TestCodaPage::shiftRangeTakesOpenDetailLinesAndDeleteIgnoresThem()
{
    apri({messaggio("Anna", kOra), messaggio("Bruno", kOra + 1), messaggio("Carla", kOra + 2),
          messaggio("Dario", kOra + 3), messaggio("Elena", kOra + 4)});
    // With Bruno open, his five detail lines are visible rows between Anna and Dario, so a range
    // across them takes them in.
    albero()->espandi(msg(0, 1), true);
    clic(msg(0, 0));
    clic(msg(0, 3), Qt::ShiftModifier);
    const QList<Elemento> sel = albero()->selezionati();
    // Four messages, Anna to Dario, and Bruno's five lines. Moving the end back to Carla below
    // gives 3 + 5: the anchor stays on Anna, and Dario drops out.
    QCOMPARE(sel.size(), 4 + 5);
    for (int k = 0; k < 5; ++k)
        QVERIFY(sel.contains(dettaglio(0, 1, k)));
    QVERIFY(albero()->focus() == msg(0, 3));
    // The range can be moved from the same anchor.
    clic(msg(0, 2), Qt::ShiftModifier);
    QCOMPARE(nomiSelezionati().size(), 3 + 5);
    clic(msg(0, 3), Qt::ShiftModifier);

    m_prompter.queueAnswer(Prompter::Answer::Yes);
    // Nine items are selected but only the four messages are deleted, leaving Elena. Selection and
    // focus must be empty afterwards, as the rows they referred to are gone.
    pagina().EliminaSelezionati();
    QCOMPARE(m_prompter.texts(),
             QStringList{QStringLiteral("Sei sicuro di voler eliminare il/i messaggio/i selezionato/i?")});
    QCOMPARE(m_prompter.boxes().first().caption, QStringLiteral("Attenzione"));
    QCOMPARE(quanti(0), size_t(1));
    QCOMPARE(modello()->rowCount(modello()->indice(radice(0))), 1);
    QCOMPARE(modello()->data(modello()->indice(msg(0, 0))).toString(), QStringLiteral("Elena"));
    QVERIFY(albero()->selezionati().isEmpty());
    QVERIFY(!albero()->focus().valido());
}

void TestCodaPage::shiftAcrossRootsSelectsOnlyTheItem()
{
    apri({messaggio("Anna", kOra), messaggio("Bruno", kOra + 1)}, {messaggio("Zeno", kOra)});
    clic(msg(0, 0));
    // The anchor, Anna, is under the other root. No range can join the two lists, so the click
    // acts as a plain one.
    clic(msg(1, 0), Qt::ShiftModifier);
    QCOMPARE(nomiSelezionati(), (QStringList{QStringLiteral("Zeno")}));
    // Items inside a closed branch take no part.
    clic(msg(0, 0));
    clic(msg(0, 1), Qt::ControlModifier);
    albero()->espandi(radice(0), false);
    QVERIFY(!albero()->PrimoSelezionato().valido());
    // Called while the branch is closed, so it does not reach Anna and Bruno: they are found still
    // selected once the root is open again.
    albero()->DeselezionaTutti();
    albero()->espandi(radice(0), true);
    QCOMPARE(nomiSelezionati(), (QStringList{QStringLiteral("Anna"), QStringLiteral("Bruno")}));
}

void TestCodaPage::rightButtonMenus_data()
{
    QTest::addColumn<QString>("caso");
    QTest::addColumn<QString>("menu");
    QTest::addColumn<QStringList>("selezione");
    QTest::newRow("unselected pending")
        << QStringLiteral("pending") << QStringLiteral("menu147") << QStringList{QStringLiteral("Bruno")};
    // A right click on a message that is already selected keeps the whole selection, so that the
    // menu acts on all of it; on an unselected one, as in the row above, the selection is reduced
    // to that message.
    QTest::newRow("one of several sent") << QStringLiteral("sent") << QStringLiteral("menu149")
                                         << QStringList{QStringLiteral("Ugo"), QStringLiteral("Zeno")};
    QTest::newRow("pending root") << QStringLiteral("root0") << QStringLiteral("menu151")
                                  << QStringList{QStringLiteral("Messaggi da spedire")};
    QTest::newRow("sent root") << QStringLiteral("root1") << QStringLiteral("menu150")
                               << QStringList{QStringLiteral("Messaggi spediti")};
    // An empty menu name means that no menu may appear; the line is still selected and focused.
    QTest::newRow("detail line") << QStringLiteral("detail") << QStringLiteral("")
                                 << QStringList{QStringLiteral("Ciao!")};
}

void TestCodaPage::rightButtonMenus()
{
    QFETCH(QString, caso);
    QFETCH(QString, menu);
    QFETCH(QStringList, selezione);
    apri({messaggio("Anna", kOra), messaggio("Bruno", kOra + 1)},
         {messaggio("Ugo", kOra), messaggio("Zeno", kOra)});
    albero()->espandi(msg(0, 0), true);
    // Starts with Anna selected, so that the cases which click elsewhere show that her selection
    // is given up.
    clic(msg(0, 0));
    Elemento dove;
    if (caso == QLatin1String("pending")) {
        dove = msg(0, 1);
    } else if (caso == QLatin1String("sent")) {
        clic(msg(1, 0));
        // The Ctrl click leaves the focus on the second sent message; the right click then goes to
        // the first, so the focus check further down sees it move.
        clic(msg(1, 1), Qt::ControlModifier);
        dove = msg(1, 0);
    } else if (caso == QLatin1String("detail")) {
        dove = dettaglio(0, 0, 4);
    } else {
        dove = radice(caso == QLatin1String("root0") ? 0 : 1);
    }
    clic(dove, {}, Qt::RightButton);
    if (menu.isEmpty()) {
        QVERIFY(m_menu.isEmpty());
    } else {
        QCOMPARE(m_menu.size(), 1);
        QCOMPARE(m_menu.first().first, menu);
        QStringList attese;
        // The menu's number is read from its name: mid(4) of "menu147" is 147. The expected
        // entries come from the page's own table, where an id of 0 marks a separator, noted as "-"
        // by apri().
        for (const CCodaPage::VoceMenu& v : CCodaPage::vociMenu(CCodaPage::Menu(menu.mid(4).toInt())))
            attese << (v.id ? QString::fromUtf8(v.testo) : QStringLiteral("-"));
        QCOMPARE(m_menu.first().second, attese);
    }
    QVERIFY(albero()->focus() == dove);
    QCOMPARE(nomiSelezionati(), selezione);
}

void TestCodaPage::deleting_data()
{
    QTest::addColumn<int>("comando");
    QTest::addColumn<bool>("conferma");
    QTest::addColumn<QStringList>("domande");
    QTest::addColumn<int>("restanoInAttesa");
    QTest::addColumn<int>("restanoSpediti");
    const QString sel = QStringLiteral("Sei sicuro di voler eliminare il/i messaggio/i selezionato/i?");
    const QString tutti =
        QStringLiteral("Sei sicuro di voler eliminare tutti\ni messaggi in attesa di essere inviati?");
    const QString inviati = QStringLiteral("Sei sicuro di voler eliminare tutti\ni messaggi già inviati?");
    // The three pending messages are selected; the second is out with a gateway.
    QTest::newRow("selected, asking") << command::EliminaSelezionato << true << QStringList{sel} << 1 << 2;
    QTest::newRow("selected, not asking") << command::EliminaSelezionato << false << QStringList{} << 1 << 2;
    // This row and the next have the confirmation preference off and still expect a question: the
    // preference counts only for deleting the selected messages, not for emptying a whole list.
    QTest::newRow("all pending") << command::EliminaInAttesa << false << QStringList{tutti} << 1 << 2;
    QTest::newRow("all sent") << command::EliminaInviati << false << QStringList{inviati} << 3 << 0;
}

void TestCodaPage::deleting()
{
    QFETCH(int, comando);
    QFETCH(bool, conferma);
    QFETCH(QStringList, domande);
    QFETCH(int, restanoInAttesa);
    QFETCH(int, restanoSpediti);
    CMainDlg& m = apri({messaggio("Anna", kOra), messaggio("Bruno", kOra + 1), messaggio("Carla", kOra + 2)},
                       {messaggio("Ugo", kOra), messaggio("Zeno", kOra)});
    m.preferenze.ConfermaEliminazione = conferma ? 1 : 0;
    {
        std::lock_guard lock(pagina().coda().mutexCoda());
        // Bruno is marked as in delivery, so he must outlive the deletion although he is selected:
        // of the three pending messages, Anna and Carla go and one remains.
        msg(0, 1).voce->nodo->stato = CSMS::InInvio;
    }
    clic(msg(0, 0));
    clic(msg(0, 2), Qt::ShiftModifier);
    QCOMPARE(albero()->selezionati().size(), 3);
    // No answer is queued, and yet the messages are expected to go: the recording prompter's
    // answer when none is queued lets a deletion through. The refusal below therefore has to be
    // queued explicitly.
    m.comando(comando);
    QCOMPARE(m_prompter.texts(), domande);
    for (const RecordingPrompter::Box& b : m_prompter.boxes()) {
        QCOMPARE(b.caption, QStringLiteral("Attenzione"));
        QCOMPARE(b.icon, Prompter::Icon::Warning);
        QCOMPARE(b.buttons, Prompter::Buttons::YesNo);
    }
    QCOMPARE(int(quanti(0)), restanoInAttesa);
    QCOMPARE(int(quanti(1)), restanoSpediti);
    QCOMPARE(modello()->rowCount(modello()->indice(radice(0))), restanoInAttesa);
    QCOMPARE(modello()->rowCount(modello()->indice(radice(1))), restanoSpediti);
    if (restanoInAttesa == 1)
        QCOMPARE(modello()->data(modello()->indice(msg(0, 0))).toString(), QStringLiteral("Bruno"));

    // Answering No keeps everything.
    if (!domande.isEmpty()) {
        // A new window on one message per list. Its registry is new as well, so the preference set
        // above no longer holds and the starting one applies, under which deleting the selected
        // messages asks.
        apri({messaggio("Anna", kOra)}, {messaggio("Ugo", kOra)});
        clic(msg(0, 0));
        m_prompter.queueAnswer(Prompter::Answer::No);
        m_main->comando(comando);
        QCOMPARE(quanti(0) + quanti(1), size_t(2));
    }
}

void TestCodaPage::enableAndDisableAll()
{
    CMainDlg& m = apri({messaggio("Anna", kOra), messaggio("Bruno", kOra + 1), messaggio("Carla", kOra + 2)});
    {
        std::lock_guard lock(pagina().coda().mutexCoda());
        msg(0, 1).voce->nodo->stato = CSMS::Fallito;
        // One message in each situation: Anna pending, Bruno failed, Carla in delivery. Both
        // commands must leave Carla's state and picture alone.
        msg(0, 2).voce->nodo->stato = CSMS::InInvio;
    }
    modello()->impostaImmagine(msg(0, 2).voce, 4);
    m.comando(command::DisabilitaTutti);
    QCOMPARE(QList<int>({stato(0), stato(1), stato(2)}), (QList<int>{0, 0, 3}));
    QCOMPARE(modello()->immagine(msg(0, 0)), 2);
    QCOMPARE(modello()->immagine(msg(0, 2)), 4);
    // Bruno comes back as pending, not as failed: once disabled, a message no longer remembers its
    // failure.
    m.comando(command::AbilitaTutti);
    QCOMPARE(QList<int>({stato(0), stato(1), stato(2)}), (QList<int>{1, 1, 3}));
    QCOMPARE(modello()->immagine(msg(0, 1)), 1);
    QVERIFY(m_prompter.texts().isEmpty());
}

void TestCodaPage::exportMatchesTheCommandLine_data()
{
    QTest::addColumn<int>("comando");
    QTest::addColumn<QString>("cosa"); // what is selected
    // "none" stands for a command that does not apply to what is selected and must not even ask
    // for a file.
    QTest::addColumn<QString>("cli");  // the command line's list, or empty: 52 asterisks only
    // All three pending messages are selected, so the result has to be the same as the command
    // line's export of the whole pending list.
    QTest::newRow("three selected") << command::EsportaSelezionati << QStringLiteral("three")
                                    << QStringLiteral("--pending");
    QTest::newRow("pending root") << command::EsportaLista << QStringLiteral("root0")
                                  << QStringLiteral("--pending");
    QTest::newRow("sent root, empty")
        << command::EsportaLista << QStringLiteral("root1") << QStringLiteral("");
    // The two commands are not interchangeable: the export of selected messages does nothing when
    // a root is selected, and the export of a list does nothing when a message is.
    QTest::newRow("selected, root first: nothing")
        << command::EsportaSelezionati << QStringLiteral("root0") << QStringLiteral("none");
    QTest::newRow("list, message first: nothing")
        << command::EsportaLista << QStringLiteral("three") << QStringLiteral("none");
}

void TestCodaPage::exportMatchesTheCommandLine()
{
    QFETCH(int, comando);
    QFETCH(QString, cosa);
    QFETCH(QString, cli);
    // The messages hold what two separate ways of writing could treat differently: an accented
    // byte, a line break, an empty subject and a backslash.
    apri({messaggio("Anna", kOra, "Auguri", "Buon compleanno, \xe8 festa!\r\nA presto"),
          messaggio("Bruno", kOra + 3600, ""), messaggio("Carla", kOra + 7200, "Nota", "Tre\\parti")});
    albero()->espandi(msg(0, 1), true);
    if (cosa == QLatin1String("three")) {
        clic(msg(0, 0));
        clic(msg(0, 2), Qt::ShiftModifier); // the detail lines in between are skipped
    } else {
        clic(radice(cosa == QLatin1String("root0") ? 0 : 1));
    }
    const QString file = m_dir->filePath(QStringLiteral("esportati.txt"));
    // The number of file requests so far, so that the checks below see whether this command made
    // exactly one or none.
    const qsizetype richieste = m_prompter.fileRequests().size();
    if (cli == QLatin1String("none")) {
        m_main->comando(comando);
        QCOMPARE(m_prompter.fileRequests().size(), richieste);
        QVERIFY(!QFile::exists(file));
        return;
    }
    // The file must be queued before the command, which asks for it at once. The writing may go on
    // after the command has returned, hence the wait before the file is read.
    m_prompter.queueFile(file);
    m_main->comando(comando);
    QVERIFY(pagina().attendiEsportazioni());
    QCOMPARE(m_prompter.fileRequests().size(), richieste + 1);
    const Prompter::FileRequest r = m_prompter.fileRequests().last();
    QCOMPARE(r.kind, Prompter::FileRequest::Kind::Save);
    QCOMPARE(r.defaultSuffix, QStringLiteral("txt"));
    QCOMPARE(r.filter, QStringLiteral("File di testo (*.txt)|*.txt||"));
    QVERIFY(!r.confirmOverwrite);
    const QByteArray scritto = testenv::readFile(file);
    if (cli.isEmpty()) {
        // An empty list still gives one separator, with no line end after it.
        QCOMPARE(scritto, QByteArray(52, '*'));
        return;
    }
    const QString daCli = m_dir->filePath(QStringLiteral("cli.txt"));
    // The command line reads the same data folder while the window is open, and its file must
    // match the window's byte for byte.
    const CliRun run = runCli(m_dir->path(), {QStringLiteral("queue"), QStringLiteral("export"), cli, daCli});
    QCOMPARE(run.code, 0);
    QCOMPARE(scritto, testenv::readFile(daCli));
    // There is a separator before, between and after the messages, so three messages give four.
    // Overlapping matches count too, so a separator of 53 asterisks would count twice and be
    // noticed.
    QCOMPARE(scritto.count(QByteArray(52, '*')), 4);
}

void TestCodaPage::exportThatCannotBeWrittenSaysSo()
{
    apri({messaggio("Anna", kOra)});
    clic(msg(0, 0));
    // The folder "manca" does not exist, so the file cannot be created there.
    m_prompter.queueFile(m_dir->filePath(QStringLiteral("manca/esportati.txt")));
    m_main->comando(command::EsportaSelezionati);
    QVERIFY(pagina().attendiEsportazioni());
    // The error box may come only once the event loop runs, after the export itself has ended, so
    // the check is repeated until it is there.
    QTRY_COMPARE(m_prompter.boxes().size(), 1);
    QVERIFY(m_prompter.texts().first().startsWith(QStringLiteral("Impossibile creare il file di testo")));
    QCOMPARE(m_prompter.boxes().first().caption, QStringLiteral("Errore"));
    QCOMPARE(m_prompter.boxes().first().icon, Prompter::Icon::Stop);
    // Cancelled: nothing at all.
    m_prompter.clear();
    m_prompter.queueFile(std::nullopt);
    m_main->comando(command::EsportaSelezionati);
    QVERIFY(pagina().attendiEsportazioni());
    // Gives a box that might still be on its way the chance to appear before the test claims that
    // there is none.
    QCoreApplication::processEvents();
    QVERIFY(m_prompter.boxes().isEmpty());
}

void TestCodaPage::resendIsPlannedForNow()
{
    // Anna is planned for a day later, so messages resent for now have to be placed ahead of her.
    apri({messaggio("Anna", kOra + 86400)}, {messaggio("Ugo", kOra - 500), messaggio("Zeno", kOra - 100)});
    clic(msg(1, 0));
    clic(msg(1, 1), Qt::ControlModifier);
    m_main->comando(command::ReinviaMessaggi);
    // Resending makes copies: the pending list grows from one to three while both originals stay
    // among the sent.
    QCOMPARE(quanti(0), size_t(3));
    QCOMPARE(quanti(1), size_t(2));
    // Both planned for now, so before Anna, with the check mark.
    for (int i = 0; i < 2; ++i) {
        std::lock_guard lock(pagina().coda().mutexCoda());
        const CSMS& m = *msg(0, i).voce->nodo;
        QCOMPARE(m.orario, kOra);
        QCOMPARE(m.stato, quint8(CSMS::InAttesa));
        QCOMPARE(modello()->immagine(msg(0, i)), 1);
    }
    // Both copies have the same time and keep the order of the sent list: Ugo, Zeno, then Anna.
    QCOMPARE(modello()->data(modello()->indice(msg(0, 0))).toString(), QStringLiteral("Ugo"));
    QCOMPARE(modello()->data(modello()->indice(msg(0, 2))).toString(), QStringLiteral("Anna"));
    QVERIFY(!albero()->focus().valido());
}

void TestCodaPage::editHandsTheMessageBack_data()
{
    QTest::addColumn<int>("comando");
    QTest::addColumn<int>("radice");
    QTest::addColumn<bool>("inInvio");
    QTest::addColumn<bool>("caricato");
    QTest::addColumn<int>("restanoInAttesa");
    QTest::newRow("edit pending") << command::ModificaMessaggio << 0 << false << true << 1;
    QTest::newRow("edit and remove pending") << command::ModificaERimuovi << 0 << false << true << 0;
    // A sent message is loaded into the composition page but not removed, whatever the command is
    // called; the test expects one sent message in every row.
    QTest::newRow("edit and remove sent") << command::ModificaERimuovi << 1 << false << true << 1;
    // A message in delivery is neither loaded nor removed, since its run still needs it.
    QTest::newRow("in delivery") << command::ModificaERimuovi << 0 << true << false << 1;
}

void TestCodaPage::editHandsTheMessageBack()
{
    QFETCH(int, comando);
    // Inside this test the name hides the helper radice(); here it is the number of the list
    // clicked in.
    QFETCH(int, radice);
    QFETCH(bool, inInvio);
    QFETCH(bool, caricato);
    QFETCH(int, restanoInAttesa);
    apri({messaggio("Anna", kOra, "Auguri", "testo in attesa")},
         {messaggio("Ugo", kOra, "Nota", "testo spedito")});
    if (inInvio) {
        std::lock_guard lock(pagina().coda().mutexCoda());
        msg(0, 0).voce->nodo->stato = CSMS::InInvio;
    }
    clic(msg(radice, 0));
    m_main->comando(comando);
    auto* comp = qobject_cast<CComposizionePage*>(m_main->pagine()->widget(0));
    const QString atteso = radice == 0 ? QStringLiteral("testo in attesa") : QStringLiteral("testo spedito");
    // Works in both directions: when the message may not be handed back, the composition page must
    // not show its text either.
    QCOMPARE(comp->testo()->toPlainText() == atteso, caricato);
    QCOMPARE(int(quanti(0)), restanoInAttesa);
    QCOMPARE(quanti(1), size_t(1));
    if (caricato)
        QCOMPARE(m_main->pagine()->currentIndex(), 0);
}

void TestCodaPage::deleteOldSentMessages()
{
    apri({}, {messaggio("Vecchio", kOra - 31 * 86400), messaggio("Limite", kOra - 30 * 86400),
              messaggio("Recente", kOra - 86400)});
    // The dialog answered as a user would: 30 days, OK.
    QTimer::singleShot(0, this, [] {
        // The command stays inside the dialog until it is closed, so the answer is planned
        // beforehand: the timer fires in the dialog's own event loop, when the dialog is the
        // active modal window.
        auto* d = qobject_cast<CEliminaVecchiDlg*>(QApplication::activeModalWidget());
        QVERIFY(d);
        d->piuDi()->setChecked(true);
        d->campoGiorni()->setText(QStringLiteral("30"));
        d->ok()->click();
    });
    m_main->comando(command::EliminaPrecedenti);
    // The limit is kOra - 30 * 86400 and only earlier messages go. Vecchio is a day beyond it and
    // is removed; Limite is exactly on it and stays, as does Recente.
    QCOMPARE(quanti(1), size_t(2));
    QCOMPARE(modello()->data(modello()->indice(msg(1, 0))).toString(), QStringLiteral("Limite"));
    QVERIFY(m_prompter.texts().isEmpty());
    // Cancelled: nothing goes.
    QTimer::singleShot(0, this, [] {
        if (auto* d = qobject_cast<CEliminaVecchiDlg*>(QApplication::activeModalWidget()))
            d->annulla()->click();
    });
    m_main->comando(command::EliminaPrecedenti);
    QCOMPARE(quanti(1), size_t(2));
}

void TestCodaPage::activationGreysTheOtherPagesMenus()
{
    CMainDlg& m = apri();
    // With the queue page in front, menus 1 and 2 are off and menu 3 is on; the composition page
    // turns the first two on again.
    QVERIFY(!m.menuPrincipale(1)->menuAction()->isEnabled());
    QVERIFY(!m.menuPrincipale(2)->menuAction()->isEnabled());
    QVERIFY(m.menuPrincipale(3)->menuAction()->isEnabled());
    m.pagine()->setCurrentIndex(0);
    QVERIFY(m.menuPrincipale(1)->menuAction()->isEnabled());
    QVERIFY(m.menuPrincipale(2)->menuAction()->isEnabled());
    // The boxes follow the preferences when the page comes back.
    m.preferenze.NoFinestreErrore = 1;
    // The preference was changed while the other page was shown, so the box can be right only if
    // the page reads the preferences again on return. The click on the second box then tests the
    // opposite way, from box to preference.
    m.pagine()->setCurrentIndex(1);
    QVERIFY(pagina().boxNoErrori()->isChecked());
    pagina().boxDisconnetti()->click();
    QCOMPARE(m.preferenze.DisconnettiAuto, 1);
}

void TestCodaPage::runAgainstKannelMovesTheMessageToSent()
{
    // Declared before the Kannel so that it is destroyed after it: the programs have their files
    // in this folder.
    QTemporaryDir peerDir;
    peers::Kannel kannel;
    if (!kannel.start(peerDir.path()))
        QSKIP("Kannel did not come up (packages kannel, kannel-extras)");
    const QByteArray settings = peers::Kannel::settingsCfg(kannel.sendsmsPort(), "#chars=160\n");
    CSMS m = messaggio("Anna", kOra - 5, "", "consegna dalla coda");
    m.provider = "Kannel";
    apri({}, {}, settings);
    // Login and password belong to the message, not to the settings, so they are filled in before
    // it is added. Its time is five seconds before the clock's, so it is already due when the
    // button is pressed.
    m.login = peers::Kannel::kUser;
    m.password = peers::Kannel::kPassword;
    pagina().AggiungiMessaggio(m);
    QCOMPARE(modello()->rowCount(modello()->indice(radice(0))), 1);

    int giri = 0;
    QTimer battito;
    // Counts turns of the window's event loop. If the delivery took place inside the click, the
    // timer could not fire in the meantime and the count might still be 0 when the message is
    // found among the sent.
    connect(&battito, &QTimer::timeout, this, [&] { ++giri; });
    battito.start(5);
    QTest::mouseClick(pagina().pulsanteInviaOra(), Qt::LeftButton);
    // The click returns at once: the worker talks to the gateway, the window goes on.
    QVERIFY(!pagina().pulsanteInviaOra()->isEnabled());
    QTRY_COMPARE_WITH_TIMEOUT(modello()->rowCount(modello()->indice(radice(1))), 1, 15000);
    QCOMPARE(modello()->rowCount(modello()->indice(radice(0))), 0);
    QVERIFY(giri > 0);
    // The button is off for the whole run and may come back a little after the message has moved,
    // so this is waited for separately.
    QTRY_VERIFY(pagina().pulsanteInviaOra()->isEnabled());
    QCOMPARE(modello()->data(modello()->indice(msg(1, 0))).toString(), QStringLiteral("Anna"));
    QCOMPARE(modello()->immagine(msg(1, 0)), 6);
    QCOMPARE(m_main->preferenze.hm, 1u);
    // The gateway accepts a message before passing it on, so the SMS can reach the fake centre
    // after the tree already shows it as sent.
    const QStringList arrivati = kannel.waitForReceived(1);
    QCOMPARE(arrivati.size(), 1);
    QVERIFY(arrivati.first().contains(QStringLiteral("consegna dalla coda")));
}

void TestCodaPage::treeFollowsChangesFromAnotherThread()
{
    // A run's thread moves, adds and removes messages while this one paints and counts the rows:
    // at the end the tree shows exactly the two lists, in their order, and nothing read freed memory.
    std::vector<CSMS> iniziali;
    // Times one second apart, from kOra to kOra + 199, leave room for the other thread's messages
    // to land in the middle of the list.
    for (int i = 0; i < 200; ++i)
        iniziali.push_back(messaggio(QByteArray("M" + QByteArray::number(i)).constData(), kOra + i));
    apri(iniziali);
    QueueStore& coda = pagina().coda();
    std::atomic<bool> finito{false};
    // The thread uses this function's variables by reference, so it has to be joined before the
    // function ends.
    std::thread altro([&] {
        for (int i = 0; i < 600; ++i) {
            // The lock is taken anew for each step, which lets the window's thread in between two
            // changes; the store's methods are called with it held.
            std::lock_guard lock(coda.mutexCoda());
            switch (i % 3) {
            // Three steps make a round: the first pending message moves to the sent, a new one is
            // added, the sent one is removed. After each round there are again 200 pending and
            // none sent, so neither list runs dry before its step.
            case 0:
                if (!coda.listaInAttesa.empty())
                    coda.SpostaInSpediti(coda.listaInAttesa.begin(), m_prompter);
                break;
            case 1: {
                // The times jump about, so that new rows go in at different places and not only at
                // the end: i = 1 gives kOra + 37, i = 4 gives + 148, i = 10 gives 370 % 300 = 70.
                CSMS m = messaggio("Nuovo", kOra + (i * 37) % 300);
                coda.AggiungiMessaggio(m);
                break;
            }
            default:
                if (!coda.listaSpediti.empty())
                    coda.Rimuovi(coda.listaSpediti, coda.listaSpediti.begin());
            }
        }
        finito = true;
    });
    while (!finito) {
        // repaint() draws at once, where update() would merely ask for it, so painting really
        // overlaps with the other thread's changes.
        albero()->viewport()->repaint();
        QCoreApplication::processEvents();
    }
    altro.join();
    // Changes made after the loop's last turn may still be waiting for this thread; they are
    // handled before the tree is compared.
    QCoreApplication::processEvents();
    std::lock_guard lock(coda.mutexCoda());
    const CListaSMS* liste[2] = {&coda.listaInAttesa, &coda.listaSpediti};
    for (int r = 0; r < 2; ++r) {
        // Rows and messages are then compared by address, not by name: many messages are called
        // "Nuovo", and each row has to refer to the very message in the list, not to one that
        // looks the same.
        QCOMPARE(modello()->righe(r).size(), liste[r]->size());
        size_t i = 0;
        for (auto it = liste[r]->begin(); it != liste[r]->end(); ++it, ++i)
            QVERIFY(&*modello()->righe(r)[i]->nodo == &*it);
    }
}

// The .moc file is included below because the class with Q_OBJECT is defined in a .cpp file: its
// meta-object code has to be compiled together with the class.
BREVO_GUI_TEST_MAIN(TestCodaPage)
#include "tst_codapage.moc"
