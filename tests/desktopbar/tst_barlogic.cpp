// The docking logic on a fake 1024 x 768 desktop with a controlled clock.
#include "common/RecordingPrompter.h"
#include "common/TestEnvironment.h"
#include "desktopbar/BarLogic.h"

#include <QtTest>

#include <array>
#include <memory>

namespace {

// What every bar of the fake desktop shares: the edges other programs reserve and the auto-hide slots.
struct Scrivania
{
    // Indexed by side, 0 left, 1 top, 2 right, 3 bottom, the order interrogaPosizione reads. Each
    // value is a depth in pixels measured inward from that screen edge.
    std::array<int, 4> riservatoDaAltri{0, 0, 0, 0};
    // One slot per side, same order: the address of the bar that holds it, or null when free. The
    // addresses are only compared, never followed.
    std::array<const void*, 4> autoHide{};
    // Expected positions come from these numbers: the 1-pixel borders give the tucked 766 (768 -
    // 2), the 4s the 8-pixel nearness in autoHideSiMostraENasconde, the 16s the margin where a
    // floating bar docks. The flag is trascinaFinestraPiena: true slides a bar in frames, false
    // moves it in one jump.
    BarService::Metriche metriche{1024, 768, 1, 1, 4, 4, 16, 16, true, {0, 0, 1024, 768}};
};

// Plays both the system that grants edges and the window that gets moved, so a test can compare
// what was reserved with where the window went. The fields are public: tests set the inputs
// (pointer, ctrl, taskbar) and read the results directly.
class BarraFinta : public BarService, public BarWindow
{
public:
    // Keeps a reference, so the Scrivania must outlive the bar; the tests declare it first for
    // that reason.
    explicit BarraFinta(Scrivania& s) : m_s(s) {}

    // BarService
    void nuova() override { registrata = true; }
    // Drops the reservation but leaves the auto-hide slots alone. A slot is freed only by
    // impostaAutoHide(s, false), which is what lets autoHideLiberataAllaFine check that the logic
    // gives it back itself.
    void rimuovi() override
    {
        registrata = false;
        riservato = {};
        latoRiservato = -1;
    }
    // Pulls in only the edge on side s and never widens the rectangle. With 24 pixels taken at the
    // bottom, a rectangle ending at 768 comes back ending at 744 with its top untouched, so
    // restoring the thickness is up to the caller.
    void interrogaPosizione(int s, BarRect& r) override
    {
        const auto& a = m_s.riservatoDaAltri;
        if (s == 0)
            r.left = std::max(r.left, a[0]);
        if (s == 1)
            r.top = std::max(r.top, a[1]);
        if (s == 2)
            r.right = std::min(r.right, 1024 - a[2]);
        if (s == 3)
            r.bottom = std::min(r.bottom, 768 - a[3]);
    }
    // An empty rectangle withdraws the reservation. The counter goes up before that branch, so
    // withdrawals count as requests too.
    void impostaPosizione(int s, BarRect& r) override
    {
        ++richiestePosizione;
        if (r.vuoto()) {
            riservato = {};
            latoRiservato = -1;
            return;
        }
        riservato = r;
        latoRiservato = s;
    }
    // Fails only when another bar holds the edge; claiming one's own slot again succeeds. A
    // release clears the slot only for its owner and reports true either way. s must be a real
    // edge, 0 to 3, since it indexes the array.
    bool impostaAutoHide(int s, bool on) override
    {
        auto& slot = m_s.autoHide[size_t(s)];
        if (!on) {
            if (slot == this)
                slot = nullptr;
            return true;
        }
        if (slot && slot != this)
            return false;
        slot = this;
        return true;
    }
    // True only for this bar's own slot. An edge held by another bar reads false, just like a free
    // one; only a claim through impostaAutoHide tells them apart.
    bool autoHideDi(int s) const override { return m_s.autoHide[size_t(s)] == this; }
    void attivata() override {}
    void posizioneFinestraCambiata() override {}
    int statoTaskbar() const override { return taskbar; }
    Metriche metriche() const override { return m_s.metriche; }

    // BarWindow
    BarRect rettangolo() const override { return finestra; }
    bool visibile() const override { return mostrata; }
    // Stamps the move with the clock as it stands, before the next pausaFotogramma advances it, so
    // the first frame of a slide carries its starting time.
    void sposta(const BarRect& r) override
    {
        finestra = r;
        mosse.append({orologio, r});
    }
    void impostaStrato(Strato s) override { strato = s; }
    bool attiva() const override { return attivaOra; }
    QPoint cursore() const override { return puntatore; }
    bool ctrlPremuto() const override { return ctrl; }
    qint64 tick() const override { return orologio; }
    // Advances the fake clock instead of sleeping: a slide timed by tick() runs through at once,
    // and its frames fall at exact, repeatable times.
    void pausaFotogramma() override { orologio += passo; }

    struct Mossa
    {
        qint64 quando;
        BarRect dove;
    };

    Scrivania& m_s;
    bool registrata = false;
    BarRect riservato;
    // -1 stands for no side, since 0 is already the left edge.
    int latoRiservato = -1;
    int richiestePosizione = 0;
    int taskbar = 0;
    BarRect finestra{0, 0, 300, 33};
    // Cleared by the tests that need docking to place the window without spending frames on a
    // slide.
    bool mostrata = true;
    QList<Mossa> mosse;
    Strato strato = Strato::Normale;
    bool attivaOra = false;
    // Far from both the top and the bottom edge, so by default the pointer does not keep an
    // auto-hide bar out.
    QPoint puntatore{500, 300};
    bool ctrl = false;
    // Starts at 1000, which scorrimento subtracts to get times relative to the start of the slide.
    qint64 orologio = 1000;
    qint64 passo = 100;
};

// A bar as the desktop bar sets itself up: top and bottom only, 33 pixels thick.
struct Barra
{
    // The order matters: options first, then the connections, because setting a state may already
    // call the service and the window, and creata last. The bar starts undocked, so it holds no
    // edge until a test calls docca.
    Barra(Scrivania& s, int opzioni = opzioniBarra::LatiOrizzontali) : finta(s)
    {
        logica.impostaOpzioni(opzioni);
        logica.collega(&finta, &finta, &prompter);
        StatoBarra st;
        st.side = lato::Nessuno;
        st.alwaysOnTop = 1;
        st.dockedSizes = {33, 33, 33, 33};
        // Right and bottom lie just outside the rectangle, so this is 300 x 40, the size
        // trascinamentoFlottante expects back.
        st.floatRect = {100, 100, 400, 140};
        logica.ImpostaStato(st);
        logica.creata();
    }
    // Starts from the current state and changes three fields, so thicknesses and the float
    // rectangle learned earlier in a test carry over to the next docking.
    void docca(int s, bool autoHide, bool primoPiano = true)
    {
        StatoBarra st = logica.stato();
        st.side = s;
        st.autoHide = autoHide;
        st.alwaysOnTop = primoPiano;
        logica.ImpostaStato(st);
    }
    // Declared before logica and so destroyed after it: the pointers given to collega stay valid
    // for as long as the logic exists.
    BarraFinta finta;
    RecordingPrompter prompter;
    BarLogic logica;
};

} // namespace

// Lets the data tables hold BarRect in their columns. It has to stand outside the namespace and
// ahead of the first addColumn<BarRect>.
Q_DECLARE_METATYPE(BarRect)

class TestLogicaBarra : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void latoDaPunto_data();
    void latoDaPunto();
    void latoPropostoConCtrl();
    void posizioni_data();
    void posizioni();
    void scorrimento();
    void scorrimentoSenzaContenuto();
    void autoHideSiMostraENasconde();
    void secondaAutoHideRifiutata();
    void autoHideLiberataAllaFine();
    void trascinamento();
    void trascinamentoFlottante();
    void schermoIntero();
    void altraBarraCompare();
    void segueTaskbar_data();
    void segueTaskbar();
    void hitTest_data();
    void hitTest();
    void statoCorto();
    void adattaDimensioni();
};

void TestLogicaBarra::latoDaPunto_data()
{
    QTest::addColumn<int>("opzioni");
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("y");
    QTest::addColumn<int>("atteso");
    const int tutti = opzioniBarra::LatiVerticali | opzioniBarra::LatiOrizzontali;
    // With both pairs allowed the nearest edge is expected: here 100 pixels to the left against
    // 368 to the bottom, 400 to the top and 924 to the right.
    QTest::newRow("both pairs, left") << tutti << 100 << 400 << lato::Sinistra;
    QTest::newRow("both pairs, top") << tutti << 512 << 10 << lato::Alto;
    QTest::newRow("both pairs, right") << tutti << 1000 << 700 << lato::Destra;
    QTest::newRow("both pairs, bottom") << tutti << 512 << 760 << lato::Basso;
    QTest::newRow("top/bottom only, lower half")
        << opzioniBarra::LatiOrizzontali << 100 << 400 << lato::Basso;
    QTest::newRow("top/bottom only, upper half") << opzioniBarra::LatiOrizzontali << 100 << 300 << lato::Alto;
    // Five pixels from the top, but that edge is not allowed; 600 lies past the middle, 512, so
    // the right edge is expected.
    QTest::newRow("left/right only") << opzioniBarra::LatiVerticali << 600 << 5 << lato::Destra;
    // Floating: inside the work area less a scroll bar's width at each side floats.
    QTest::newRow("floating, middle") << (tutti | opzioniBarra::Flottante) << 500 << 400 << lato::Flottante;
    QTest::newRow("floating, at the edge") << (tutti | opzioniBarra::Flottante) << 500 << 5 << lato::Alto;
    QTest::newRow("floating, last pixel outside")
        << (tutti | opzioniBarra::Flottante) << 1024 - 16 << 400 << lato::Destra;
    QTest::newRow("floating, first pixel inside")
        << (tutti | opzioniBarra::Flottante) << 1024 - 16 - 1 << 400 << lato::Flottante;
    // No edge is allowed at all, so even a point inside the margin floats.
    QTest::newRow("floating only, at the edge") << opzioniBarra::Flottante << 5 << 5 << lato::Flottante;
}

void TestLogicaBarra::latoDaPunto()
{
    QFETCH(int, opzioni);
    QFETCH(int, x);
    QFETCH(int, y);
    QFETCH(int, atteso);
    Scrivania s;
    Barra b(s);
    // The options passed here decide, not the bar's own: this bar allows only top and bottom, yet
    // some rows expect left or right.
    QCOMPARE(b.logica.LatoDaPunto(opzioni, x, y), atteso);
}

// Ctrl asks for floating but cannot grant it: the same point, 10 pixels from the top, docks when
// the floating option is missing.
void TestLogicaBarra::latoPropostoConCtrl()
{
    Scrivania s;
    Barra senza(s);
    senza.finta.ctrl = true;
    QCOMPARE(senza.logica.LatoProposto({100, 10}), lato::Alto); // floating not allowed
    Barra con(s, opzioniBarra::LatiOrizzontali | opzioniBarra::Flottante);
    con.finta.ctrl = true;
    QCOMPARE(con.logica.LatoProposto({100, 10}), lato::Flottante);
}

// In each shown row the reserved rectangle equals the window's. A tucked bar keeps its full
// thickness and is pushed off screen: at the bottom it runs from 768 - 2 = 766 to 766 + 33 = 799,
// at the top from 2 - 33 = -31 to 2.
void TestLogicaBarra::posizioni_data()
{
    QTest::addColumn<int>("side");
    QTest::addColumn<bool>("autoHide");
    QTest::addColumn<BarRect>("atteso");
    QTest::addColumn<BarRect>("riservato");
    QTest::newRow("bottom") << lato::Basso << false << BarRect{0, 735, 1024, 768}
                            << BarRect{0, 735, 1024, 768};
    QTest::newRow("top") << lato::Alto << false << BarRect{0, 0, 1024, 33} << BarRect{0, 0, 1024, 33};
    QTest::newRow("left") << lato::Sinistra << false << BarRect{0, 0, 33, 768} << BarRect{0, 0, 33, 768};
    QTest::newRow("right") << lato::Destra << false << BarRect{991, 0, 1024, 768}
                           << BarRect{991, 0, 1024, 768};
    // Tucked away a bar keeps two borders (1 pixel each) on screen, and reserves nothing.
    QTest::newRow("bottom, tucked") << lato::Basso << true << BarRect{0, 766, 1024, 799} << BarRect{};
    QTest::newRow("top, tucked") << lato::Alto << true << BarRect{0, -31, 1024, 2} << BarRect{};
    QTest::newRow("left, tucked") << lato::Sinistra << true << BarRect{-31, 0, 2, 768} << BarRect{};
    QTest::newRow("right, tucked") << lato::Destra << true << BarRect{1022, 0, 1055, 768} << BarRect{};
}

void TestLogicaBarra::posizioni()
{
    QFETCH(int, side);
    QFETCH(bool, autoHide);
    QFETCH(BarRect, atteso);
    QFETCH(BarRect, riservato);
    Scrivania s;
    Barra b(s, opzioniBarra::LatiOrizzontali | opzioniBarra::LatiVerticali);
    // Hidden while it docks, so the window goes to its final place without a slide.
    b.finta.mostrata = false;
    b.docca(side, autoHide);
    QCOMPARE(b.finta.finestra, atteso);
    QCOMPARE(b.finta.riservato, riservato);
    QCOMPARE(b.logica.lato(), side);
    QCOMPARE(b.finta.strato, BarWindow::Strato::SempreSopra);
}

void TestLogicaBarra::scorrimento()
{
    Scrivania s;
    Barra b(s);
    // Hidden for the docking, which must not use up frames: the first move of the slide is
    // expected at tick 1000, where the clock starts.
    b.finta.mostrata = false;
    b.docca(lato::Basso, true);
    QCOMPARE(b.finta.finestra.top, 766);
    b.finta.mostrata = true;
    // Forgets the moves made while docking, leaving only those of the slide.
    b.finta.mosse.clear();
    b.logica.mouseSuBordo();
    // Frames 100 ms apart: top = 766 - e * (766 - 735) / 400, truncated; then the target exactly.
    QList<int> cime;
    QList<qint64> tempi;
    for (const auto& m : b.finta.mosse) {
        cime.append(m.dove.top);
        tempi.append(m.quando - 1000);
        // The whole window travels; it does not grow out of the edge.
        QCOMPARE(m.dove.height(), 33);
        QCOMPARE(m.dove.left, 0);
    }
    // After 100 ms 31 * 100 / 400 is 7.75, cut to 7, giving 759; then 15.5 gives 751 and 23.25
    // gives 743. Each frame is worked out from the start position, so the cuts do not add up.
    QCOMPARE(cime, (QList<int>{766, 759, 751, 743, 735}));
    QCOMPARE(tempi, (QList<qint64>{0, 100, 200, 300, 400}));
    QVERIFY(b.logica.autoHideMostrata());
}

// With full-window dragging off, showing the bar takes one move straight to the target.
void TestLogicaBarra::scorrimentoSenzaContenuto()
{
    Scrivania s;
    s.metriche.trascinaFinestraPiena = false;
    Barra b(s);
    b.docca(lato::Basso, true);
    b.finta.mosse.clear();
    b.logica.mouseSuBordo();
    QCOMPARE(b.finta.mosse.size(), 1);
    QCOMPARE(b.finta.finestra, (BarRect{0, 735, 1024, 768}));
}

void TestLogicaBarra::autoHideSiMostraENasconde()
{
    Scrivania s;
    s.metriche.trascinaFinestraPiena = false;
    Barra b(s);
    b.docca(lato::Basso, true);
    b.logica.mouseSuBordo();
    QCOMPARE(b.finta.finestra.top, 735);
    // Near the bar (within twice the double-click size) or with the bar active it stays out.
    b.finta.puntatore = {500, 735 - 8};
    // The pointer is at 727, exactly 8 pixels above the bar's top edge, and that still counts as
    // near.
    b.logica.timer();
    QCOMPARE(b.finta.finestra.top, 735);
    b.finta.puntatore = {500, 300};
    b.finta.attivaOra = true;
    b.logica.timer();
    QCOMPARE(b.finta.finestra.top, 735);
    b.finta.attivaOra = false;
    // Pointer far away and bar inactive: only with both true does the timer tuck it away.
    b.logica.timer();
    QCOMPARE(b.finta.finestra.top, 766);
    QVERIFY(!b.logica.autoHideMostrata());
    // Losing activation when already tucked must leave the bar where it is.
    b.logica.attivazioneCambiata(false);
    QCOMPARE(b.finta.finestra.top, 766);
}

// The bars meet only through the shared Scrivania: the first one's slot makes impostaAutoHide
// return false for the second, which must then tell the user and dock without auto-hide.
void TestLogicaBarra::secondaAutoHideRifiutata()
{
    Scrivania s;
    Barra prima(s);
    prima.docca(lato::Basso, true);
    QVERIFY(prima.prompter.boxes().isEmpty());
    Barra seconda(s);
    seconda.docca(lato::Basso, true);
    QCOMPARE(seconda.prompter.boxes().size(), 1);
    const auto box = seconda.prompter.boxes().first();
    QCOMPARE(box.text, QStringLiteral("There is already an auto hidden window on this edge.\n"
                                      "Only one auto hidden window is allowed on each edge."));
    QCOMPARE(box.caption, QString());
    QCOMPARE(box.icon, Prompter::Icon::Stop);
    // It docks normally on that edge.
    QVERIFY(!seconda.logica.autoHide());
    // The full strip is available although the first bar is on the same edge, because a tucked bar
    // reserves nothing.
    QCOMPARE(seconda.finta.riservato, (BarRect{0, 735, 1024, 768}));
    QCOMPARE(seconda.finta.finestra, (BarRect{0, 735, 1024, 768}));
    // The other edge is free.
    Barra terza(s);
    terza.docca(lato::Alto, true);
    QVERIFY(terza.prompter.boxes().isEmpty());
    QVERIFY(terza.logica.autoHide());
}

void TestLogicaBarra::autoHideLiberataAllaFine()
{
    Scrivania s;
    {
        Barra prima(s);
        prima.docca(lato::Basso, true);
        // Moving to the other edge gives back the first edge's slot.
        prima.docca(lato::Alto, true);
        // The slot is given back on the move itself, not only when the bar ends.
        QVERIFY(s.autoHide[lato::Basso] == nullptr);
        prima.logica.distrutta();
        QVERIFY(!prima.finta.registrata);
    }
    // The bar no longer exists here; a slot still set would hold the address of a destroyed object
    // and block that edge for other bars.
    QVERIFY(s.autoHide == (std::array<const void*, 4>{}));
}

void TestLogicaBarra::trascinamento()
{
    Scrivania s;
    Barra b(s);
    b.docca(lato::Basso, false);
    // Ending where it started keeps the thickness the window has now.
    b.finta.finestra = {0, 728, 1024, 768};
    b.logica.inizioTrascinamento();
    QCOMPARE(b.logica.latoProposto(), lato::Basso);
    b.logica.fineTrascinamento();
    QCOMPARE(b.logica.stato().dockedSizes[lato::Basso], 40);
    QCOMPARE(b.finta.finestra, (BarRect{0, 728, 1024, 768}));

    // Dragged into the upper half it snaps to the top and docks there; no size changes.
    b.logica.inizioTrascinamento();
    BarRect mobile{0, 300, 1024, 340};
    // The rectangle is rewritten in place. It goes in 40 thick and comes out 33, because the top
    // edge's own stored thickness applies, not the one just learned for the bottom.
    b.logica.trascinamento({200, 100}, mobile);
    QCOMPARE(b.logica.latoProposto(), lato::Alto);
    QCOMPARE(b.logica.latoEffettivo(), lato::Alto);
    QCOMPARE(mobile, (BarRect{0, 0, 1024, 33}));
    // Stands in for the window system, which would put the window where the drag rectangle says.
    b.finta.finestra = mobile;
    b.logica.fineTrascinamento();
    QCOMPARE(b.logica.lato(), lato::Alto);
    QCOMPARE(b.logica.latoProposto(), lato::Nessuno);
    // Order left, top, right, bottom: the 40 stays with the bottom edge, since a drag that ends on
    // another edge stores no thickness.
    QCOMPARE(b.logica.stato().dockedSizes, (std::array<qint32, 4>{33, 33, 33, 40}));
    QCOMPARE(b.finta.riservato, (BarRect{0, 0, 1024, 33}));
}

void TestLogicaBarra::trascinamentoFlottante()
{
    Scrivania s;
    Barra b(s, opzioniBarra::LatiOrizzontali | opzioniBarra::Flottante);
    b.docca(lato::Alto, false);
    b.logica.inizioTrascinamento();
    BarRect mobile{0, 300, 1024, 333};
    b.logica.trascinamento({500, 400}, mobile);
    // The float rectangle (300 x 40), the middle of its top edge at the cursor.
    QCOMPARE(mobile, (BarRect{350, 400, 650, 440}));
    // Deliberately not the proposed rectangle, so the check on floatRect shows that the window's
    // real position is what gets stored.
    b.finta.finestra = {360, 410, 660, 450};
    b.logica.fineTrascinamento();
    QCOMPARE(b.logica.lato(), lato::Flottante);
    QCOMPARE(b.logica.stato().floatRect, (BarRect{360, 410, 660, 450}));
    // The strip held at the top before the drag must have been given back.
    QCOMPARE(b.finta.riservato, BarRect{});
}

// The notification carries 1 when a full-screen program appears and 0 when it goes. Only a bar
// kept on top steps down to the bottom layer and comes back; an ordinary one stays in the normal
// layer.
void TestLogicaBarra::schermoIntero()
{
    Scrivania s;
    Barra b(s);
    b.docca(lato::Alto, false, true);
    QCOMPARE(b.finta.strato, BarWindow::Strato::SempreSopra);
    b.logica.notifica(BarService::AppSchermoIntero, 1);
    QCOMPARE(b.finta.strato, BarWindow::Strato::Fondo);
    b.logica.notifica(BarService::AppSchermoIntero, 0);
    QCOMPARE(b.finta.strato, BarWindow::Strato::SempreSopra);
    b.docca(lato::Alto, false, false);
    b.logica.notifica(BarService::AppSchermoIntero, 1);
    QCOMPARE(b.finta.strato, BarWindow::Strato::Normale);
}

void TestLogicaBarra::altraBarraCompare()
{
    Scrivania s;
    Barra b(s);
    b.docca(lato::Basso, false);
    // Changed after docking, so the bar learns of it only through the notification. Its bottom
    // moves to 768 - 24 = 744 and its top to 744 - 33 = 711.
    s.riservatoDaAltri[lato::Basso] = 24;
    b.logica.notifica(BarService::PosizioneCambiata, 0);
    QCOMPARE(b.finta.finestra, (BarRect{0, 711, 1024, 744}));
    // A tucked bar reserves nothing and does not move.
    Barra nascosta(s);
    nascosta.docca(lato::Alto, true);
    // Docking may already have made requests, so the count is compared with its value here rather
    // than with zero.
    const int prima = nascosta.finta.richiestePosizione;
    nascosta.logica.notifica(BarService::PosizioneCambiata, 0);
    QCOMPARE(nascosta.finta.richiestePosizione, prima);
}

// State 3 has both auto-hide and on-top set; the options decide which of the two the bar takes
// over.
void TestLogicaBarra::segueTaskbar_data()
{
    QTest::addColumn<int>("opzioni");
    QTest::addColumn<int>("nuovoStato");
    QTest::addColumn<bool>("autoHide");
    QTest::addColumn<bool>("primoPiano");
    const int base = opzioniBarra::LatiOrizzontali;
    QTest::newRow("follows nothing") << base << 3 << false << false;
    QTest::newRow("follows auto-hide") << (base | opzioniBarra::SegueAutoHide) << 3 << true << false;
    QTest::newRow("follows on-top") << (base | opzioniBarra::SeguePrimoPiano) << 3 << false << true;
    QTest::newRow("follows both") << (base | 0x30) << 3 << true << true;
    QTest::newRow("follows both, state 0") << (base | 0x30) << 0 << false << false;
}

void TestLogicaBarra::segueTaskbar()
{
    QFETCH(int, opzioni);
    QFETCH(int, nuovoStato);
    QFETCH(bool, autoHide);
    QFETCH(bool, primoPiano);
    Scrivania s;
    Barra b(s, opzioni);
    // Both settings start off, so a true one afterwards can only have come from the taskbar's
    // state.
    b.docca(lato::Basso, false, false);
    b.finta.taskbar = nuovoStato;
    b.logica.notifica(BarService::StatoCambiato, 0);
    QCOMPARE(b.logica.autoHide(), autoHide);
    QCOMPARE(b.logica.sempreInPrimoPiano(), primoPiano);
    QCOMPARE(b.finta.strato, primoPiano ? BarWindow::Strato::SempreSopra : BarWindow::Strato::Normale);
    QCOMPARE(b.finta.finestra.top, autoHide ? 766 : 735);
}

// The default code is what the window would answer by itself. On a docked bar only the border
// facing the desktop may resize, and only with an increment set; the other borders become a plain
// border. Pressing the button on the body turns it into a title, so the bar can be dragged by it.
void TestLogicaBarra::hitTest_data()
{
    QTest::addColumn<int>("side");
    QTest::addColumn<int>("incremento");
    QTest::addColumn<int>("predefinito");
    QTest::addColumn<bool>("tasto");
    QTest::addColumn<QPoint>("punto");
    QTest::addColumn<int>("atteso");
    using L = BarLogic;
    QTest::newRow("body, button up") << lato::Basso << 0 << int(L::HtCliente) << false << QPoint(5, 750)
                                     << int(L::HtCliente);
    QTest::newRow("body, button down")
        << lato::Basso << 0 << int(L::HtCliente) << true << QPoint(5, 750) << int(L::HtTitolo);
    QTest::newRow("no increment, no sizing")
        << lato::Basso << 0 << int(L::HtAlto) << false << QPoint(5, 736) << int(L::HtBordo);
    QTest::newRow("bottom, inner edge")
        << lato::Basso << 5 << int(L::HtAlto) << false << QPoint(5, 736) << int(L::HtAlto);
    QTest::newRow("bottom, outer edge")
        << lato::Basso << 5 << int(L::HtBasso) << false << QPoint(5, 767) << int(L::HtBordo);
    QTest::newRow("top, inner edge") << lato::Alto << 5 << int(L::HtBasso) << false << QPoint(5, 32)
                                     << int(L::HtBasso);
    QTest::newRow("not a border") << lato::Alto << 5 << int(L::HtTitolo) << false << QPoint(5, 10)
                                  << int(L::HtTitolo);
    // Without an edge the default code passes through, even with no increment.
    QTest::newRow("undocked") << lato::Nessuno << 0 << int(L::HtAlto) << false << QPoint(5, 10)
                              << int(L::HtAlto);
}

void TestLogicaBarra::hitTest()
{
    QFETCH(int, side);
    QFETCH(int, incremento);
    QFETCH(int, predefinito);
    QFETCH(bool, tasto);
    QFETCH(QPoint, punto);
    QFETCH(int, atteso);
    Scrivania s;
    Barra b(s);
    b.logica.impostaIncrementi(incremento, incremento);
    // With no side given, the bar stays undocked as Barra built it.
    if (side != lato::Nessuno)
        b.docca(side, false);
    // The client area lies 4 pixels inside the window.
    const BarRect w = b.finta.finestra;
    const BarRect cliente{w.left + 4, w.top + 4, w.right - 4, w.bottom - 4};
    QCOMPARE(b.logica.HitTest(predefinito, tasto, punto, cliente), atteso);
}

void TestLogicaBarra::statoCorto()
{
    Scrivania s;
    Barra b(s);
    b.docca(lato::Basso, false);
    StatoBarra corto;
    // The size tells how much of the structure is valid: fields past it must be ignored and keep
    // their current values.
    corto.size = 8; // only the size and the side
    corto.side = lato::Alto;
    corto.autoHide = 1;
    // Values unlike the stored 33, so any that slipped through would show in the checks below.
    corto.dockedSizes = {1, 2, 3, 4};
    b.logica.ImpostaStato(corto);
    // The stored state reports its full size again, not the 8 passed in.
    QCOMPARE(b.logica.stato().size, 48);
    QCOMPARE(b.logica.lato(), lato::Alto);
    QVERIFY(!b.logica.autoHide());
    QCOMPARE(b.logica.stato().dockedSizes[1], 33);
    QCOMPARE(b.finta.finestra, (BarRect{0, 0, 1024, 33}));
}

void TestLogicaBarra::adattaDimensioni()
{
    Scrivania s;
    Barra b(s);
    // Borders of 8 in each direction around a content of 24 x 35; only the content is rounded. No
    // increments are set yet, so the first call leaves it unchanged.
    BarRect r{100, 100, 100 + 8 + 24, 100 + 8 + 35};
    b.logica.AdattaDimensioni(BarLogic::HtBassoDestra, r, 8, 8);
    QCOMPARE(r, (BarRect{100, 100, 132, 143}));
    b.logica.impostaIncrementi(10, 10);
    // 24 -> 20, 35 (exactly half) -> 40; the dragged corner moves.
    b.logica.AdattaDimensioni(BarLogic::HtAltoSinistra, r, 8, 8);
    // The corner at 132, 143 stays fixed: the left edge becomes 132 - (20 + 8) = 104 and the top
    // 143 - (40 + 8) = 95.
    QCOMPARE(r, (BarRect{104, 95, 132, 143}));
}

BREVO_TEST_MAIN(TestLogicaBarra)
#include "tst_barlogic.moc"
