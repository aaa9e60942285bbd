#include "desktopbar/widgets/CStripDlg.h"

#include "composition/widgets/CTestoEdit.h"
#include "desktopbar/widgets/RecipientModel.h"
#include "records/Codec.h"
#include "records/Prompter.h"
#include "records/Registry.h"
#include "shell/CPreferenze.h"
#include "shell/widgets/interfaces/CommandHandler.h"
#include "shell/widgets/interfaces/CompositionPage.h"
#include "shell/widgets/interfaces/MainWindow.h"
#include "shell/widgets/interfaces/QueuePage.h"

#include <QAction>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QLoggingCategory>
#include <QMenu>
#include <QPixmap>
#include <QPushButton>
#include <QScrollBar>
#include <QToolTip>

Q_LOGGING_CATEGORY(lcZelvabar, "brevomatrix.zelvabar", QtInfoMsg)

namespace {

// Where the ordinary window was left, for the next start.
const QByteArray kChiaveFinestra = QByteArrayLiteral("Software\\Brevomatrix\\Zelvabar\\");

// A function: the translator is installed after static initialisation.
QString kAttenzione()
{
    return CStripDlg::tr("Attenzione");
}

// The dialog frame and the border of the old desktop: the bar is two of each plus 25 pixels high.
constexpr int kCornice = 3;
constexpr int kBordo = 1;

struct VoceMenu
{
    int id; // 0: separator
    const char* testo;
};

} // namespace

CStripDlg::CStripDlg(MainWindow& main, std::unique_ptr<QtBarService> servizio)
    : CAppBarDlg(main.prompter(), nullptr, std::move(servizio)), m_main(main)
{
    setObjectName(QStringLiteral("zelvabar"));
    // No taskbar button and no title: the caption of a refused auto-hide box stays empty.
    setWindowFlag(Qt::Tool, true);
    setWindowTitle(QString());
    // The recipient's tip on hover, also while another program's window is the active one: the
    // bar is rarely the active window.
    setAttribute(Qt::WA_AlwaysShowToolTips);

    impostaOpzioni(opzioniBarra::LatiOrizzontali);
    StatoBarra s = stato();
    s.side = lato::Nessuno;
    s.autoHide = 0;
    s.alwaysOnTop = 1;
    s.dockedSizes = {0, 2 * (kCornice + kBordo) + 25, 0, 2 * (kCornice + kBordo) + 25};
    s.floatRect = {};
    ImpostaStato(s);
    impostaIncrementi(0, 0);

    m_logo = new QPushButton(this);
    m_logo->setObjectName(QStringLiteral("logo"));
    m_logo->setFlat(true);
    m_logo->setFocusPolicy(Qt::NoFocus);
    const QPixmap immagine(QStringLiteral(":/strip/logou.png"));
    m_logo->setIcon(immagine);
    m_logo->setIconSize(immagine.size());
    m_logo->setFixedSize(immagine.isNull() ? QSize(kLarghezzaLogo, kAltezzaLogo) : immagine.size());
    m_logo->setStyleSheet(QStringLiteral("QPushButton { border: none; padding: 0; }"));
    connect(m_logo, &QPushButton::clicked, this, [this] { m_main.comando(command::HomePage); });

    m_destinatari = new QComboBox(this);
    m_destinatari->setObjectName(QStringLiteral("destinatari"));
    m_destinatari->setEditable(false);
    m_modello = new RecipientModel(m_destinatari);
    m_destinatari->setModel(m_modello);
    // A drop-down list of a few rows that scrolls, as the old box had, rather than the style's
    // menu-like list, which measures every row before it opens (tens of thousands, here). Every
    // row is one line of text, so the view need not measure them either.
    m_destinatari->setStyleSheet(QStringLiteral("QComboBox { combobox-popup: 0; }"));
    m_destinatari->setMaxVisibleItems(10);
    if (auto* vista = qobject_cast<QListView*>(m_destinatari->view()))
        vista->setUniformItemSizes(true);
    m_destinatari->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_destinatari->setMinimumContentsLength(14);
    m_destinatari->installEventFilter(this);
    connect(m_destinatari, &QComboBox::currentIndexChanged, this, [this] { aggiornaRegole(); });

    m_testo = new CTestoEdit(this);
    m_testo->setObjectName(QStringLiteral("testo"));
    // One line that scrolls sideways, as the bar has room for no more.
    m_testo->setLineWrapMode(QTextEdit::NoWrap);
    m_testo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_testo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_testo->document()->setDocumentMargin(1);
    m_testo->setTabChangesFocus(true);
    m_testo->installEventFilter(this);
    // A right click on the text box, most of the bar, gives the bar's menu like anywhere else on it.
    connect(m_testo, &CTestoEdit::menuRichiesto, this, [this](const QPoint& p) { mostraMenu(p, true); });

    m_accoda = new QPushButton(tr("Accoda!"), this);
    m_accoda->setObjectName(QStringLiteral("accoda"));
    m_accoda->setFlat(true);
    m_accoda->setAutoDefault(false);
    connect(m_accoda, &QPushButton::clicked, this, &CStripDlg::Accoda);

    // A screen reader names a text box by nothing, and the bar, docked, has no title to be named
    // by. A combo box Qt names by its current item, leaving the name to the label pointing at it:
    // the bar has no room for one, so its label is there for screen readers only.
    setAccessibleName(QStringLiteral("Zelvabar"));
    auto* nomeDestinatari = new QLabel(tr("Destinatario"), this);
    nomeDestinatari->setBuddy(m_destinatari);
    nomeDestinatari->hide();
    m_destinatari->setAccessibleName(tr("Destinatario"));
    m_testo->setAccessibleName(tr("Testo del messaggio"));

    setTabOrder(m_destinatari, m_testo);
    setTabOrder(m_testo, m_accoda);
    resize(800, s.dockedSizes[1]);

    crea();
    if (!agganciaDavvero())
        setToolTip(tr("Zelvabar si aggancia al bordo dello schermo solo in una sessione X11, con un window "
                      "manager che riserva i bordi: qui è una finestra normale."));
    if (finestraNormale()) {
        // The bar's name, the same in every language, as on its logo.
        setWindowTitle(QStringLiteral("Zelvabar"));
        setMinimumSize(kLarghezzaLogo * 4, s.dockedSizes[1]);
        setMaximumHeight(s.dockedSizes[1]);
        ripristinaPosizione();
    }
    qCDebug(lcZelvabar) << (finestraNormale()   ? "finestra normale"
                            : agganciaDavvero() ? "agganciata"
                                                : "senza desktop");
}

CStripDlg::~CStripDlg()
{
    if (finestraNormale())
        ricordaPosizione();
    // The text box must not colour with our provider copy while it goes.
    m_testo->impostaRegole(nullptr, m_main.preferences().modello, false);
}

void CStripDlg::ApplicaOpzioni(bool, bool autoHide, int bordo, bool primoPiano)
{
    StatoBarra s = stato();
    // An ordinary window has no edge to tuck itself into; the option is kept for a docking desktop.
    s.autoHide = autoHide && !finestraNormale() ? 1 : 0;
    s.side = bordo;
    s.alwaysOnTop = primoPiano ? 1 : 0;
    ImpostaStato(s);
}

void CStripDlg::DisponiControlli()
{
    BarRect d;
    RettangoloLato(lato::Alto, d);
    // The layout is reckoned on the screen and then made relative to the bar.
    const int origine = geometry().x();
    const int altezza = kAltezzaLogo;
    const int y = (height() - altezza) / 2;
    const int xLogo = kCornice + kBordo + 6;
    m_logo->move(xLogo, y);
    const int xDest = xLogo + m_logo->width() + 5;
    const int lDest = m_destinatari->sizeHint().width();
    m_destinatari->setGeometry(xDest, y, lDest, altezza);
    const int lAccoda = m_accoda->sizeHint().width();
    const int destra = finestraNormale() ? width() : d.right - origine;
    const int xAccoda = destra - 7 - lAccoda;
    m_accoda->setGeometry(xAccoda, y, lAccoda, altezza);
    const int xTesto = xDest + lDest + 7;
    m_testo->setGeometry(xTesto, y, std::max(xAccoda - 7 - xTesto, 0), altezza);
    update();
}

void CStripDlg::resizeEvent(QResizeEvent* e)
{
    CAppBarDlg::resizeEvent(e);
    // The user sizes an ordinary window; a docked bar is laid out when it docks.
    if (finestraNormale())
        DisponiControlli();
}

void CStripDlg::ripristinaPosizione()
{
    Registry* registro = m_main.registry();
    if (!registro)
        return;
    const auto x = registro->readDword(kChiaveFinestra, "X");
    const auto y = registro->readDword(kChiaveFinestra, "Y");
    const auto larghezza = registro->readDword(kChiaveFinestra, "Larghezza");
    if (larghezza && *larghezza <= 16384)
        resize(std::max(int(*larghezza), minimumWidth()), height());
    // A Wayland window is placed by the compositor, and a screen since unplugged is no place.
    if (x && y && QGuiApplication::platformName() == QLatin1String("xcb")) {
        const QPoint p{qint32(*x), qint32(*y)};
        if (QGuiApplication::screenAt(p))
            move(p);
    }
}

void CStripDlg::ricordaPosizione()
{
    Registry* registro = m_main.registry();
    if (!registro)
        return;
    // Written only when changed: every write rewrites the whole store.
    const auto scrivi = [registro](const char* nome, quint32 v) {
        if (registro->readDword(kChiaveFinestra, nome) != v)
            (void)registro->setDword(kChiaveFinestra, nome, v);
    };
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        scrivi("X", quint32(qint32(x())));
        scrivi("Y", quint32(qint32(y())));
    }
    scrivi("Larghezza", quint32(width()));
}

void CStripDlg::RicaricaDestinatari()
{
    const QString ricordato = m_destinatari->currentIndex() >= 0
                                  ? m_destinatari->currentText()
                                  : codec::fromWin1252(m_main.preferences().modello.destinatario.nome);
    {
        const QSignalBlocker blocco(m_destinatari);
        m_posizioni.clear();
        CRubrica& rubrica = m_main.phoneBook();
        m_posizioni.reserve(size_t(rubrica.count()));
        std::vector<RecipientModel::Voce> voci;
        voci.reserve(size_t(rubrica.count()));
        for (auto it = rubrica.begin(); it != rubrica.end(); ++it) {
            voci.push_back({codec::fromWin1252(it->nome), int(m_posizioni.size())});
            m_posizioni.push_back(it);
        }
        m_modello->imposta(std::move(voci));
        m_destinatari->setCurrentIndex(m_modello->primaCheIniziaCon(ricordato));
    }
    aggiornaRegole();
}

const Cellulare* CStripDlg::contattoScelto() const
{
    const int i = m_destinatari->currentIndex();
    if (i < 0)
        return nullptr;
    const int k = m_modello->voce(i).indice;
    return k >= 0 && size_t(k) < m_posizioni.size() ? &*m_posizioni[size_t(k)] : nullptr;
}

void CStripDlg::aggiornaRegole()
{
    const Cellulare* contatto = contattoScelto();
    const CompositionPage* pagina = m_main.paginaComposizione();
    const CProvider* provider = pagina ? pagina->currentProvider() : nullptr;
    // The old copy goes only after the box has let go of it.
    std::unique_ptr<CProvider> copia = provider ? provider->Clone() : nullptr;
    CSMS modello = m_main.preferences().modello;
    if (contatto)
        modello.destinatario = *contatto;
    const bool colora = m_main.preferences().ColoriDiversi != 0 && contatto;
    m_testo->impostaRegole(copia.get(), modello, colora);
    m_provider = std::move(copia);
}

void CStripDlg::Accoda()
{
    Prompter& prompter = m_main.prompter();
    const QByteArray testo = m_testo->testo();
    if (testo.isEmpty()) {
        prompter.ask(tr("Testo vuoto"), kAttenzione(), Prompter::Icon::None, Prompter::Buttons::Ok);
        return;
    }
    const Cellulare* contatto = contattoScelto();
    if (m_destinatari->currentText().isEmpty() || !contatto) {
        prompter.ask(tr("Nessun destinatario selezionato"), kAttenzione(), Prompter::Icon::None,
                     Prompter::Buttons::Ok);
        return;
    }
    const Cellulare copia = *contatto;
    if (!m_main.AccodaDaStrip(testo, copia))
        return; // the text stays for another try
    m_testo->selectAll();
    m_testo->textCursor().removeSelectedText();
    m_testo->clear();
    m_testo->setFocus();
}

QString CStripDlg::tipDestinatario() const
{
    const Cellulare* c = contattoScelto();
    if (m_destinatari->count() == 0 || !c)
        return {};
    QByteArray tip = c->nome;
    if (!c->descrizione.isEmpty())
        tip += " (" + c->descrizione + ")";
    tip += ", +" + c->prefissoInt + "-" + c->prefissoOp + "-" + c->numero;
    // The tip holds 79 bytes: a longer one keeps its end, where the number is.
    if (tip.size() > kLunghezzaTip)
        tip = tip.right(kLunghezzaTip);
    return codec::fromWin1252(tip);
}

QMenu* CStripDlg::creaMenuContestuale(bool conModifica)
{
    static const VoceMenu voci[] = {
        {command::StripPrimoPiano, QT_TR_NOOP("Sempre in primo piano")},
        {command::StripNascondiAuto, QT_TR_NOOP("Nascondi automaticamente")},
        {0, nullptr},
        {command::Mostra, QT_TR_NOOP("Mostra Brevomatrix")},
        {command::Nascondi, QT_TR_NOOP("Nascondi Brevomatrix")},
        {0, nullptr},
        {command::StripInfo, QT_TR_NOOP("Info su Zelvabar")},
        {command::ChiudiConConferma, QT_TR_NOOP("Chiudi Brevomatrix")},
    };
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("StripMM"));
    const bool principaleVisibile = m_main.visibileDavvero();
    for (const VoceMenu& v : voci) {
        if (v.id == 0) {
            menu->addSeparator();
            continue;
        }
        if ((v.id == command::Mostra && principaleVisibile) ||
            (v.id == command::Nascondi && !principaleVisibile))
            continue;
        QAction* a = menu->addAction(tr(v.testo));
        a->setData(v.id);
        if (v.id == command::StripPrimoPiano || v.id == command::StripNascondiAuto) {
            a->setCheckable(true);
            a->setChecked(v.id == command::StripPrimoPiano ? sempreInPrimoPiano() : autoHide());
        }
        if (v.id == command::StripNascondiAuto && finestraNormale())
            a->setEnabled(false);
        const int id = v.id;
        // Queued: a command may destroy the bar (and this menu) under the menu's feet.
        connect(
            a, &QAction::triggered, m_main.widget(), [main = &m_main, id] { main->comando(id); },
            Qt::QueuedConnection);
    }
    if (conModifica) {
        // The text box's own commands stay at hand, below the bar's, in the program's words.
        static const VoceMenu modifica[] = {
            {CTestoEdit::Taglia, QT_TR_NOOP("&Taglia")},
            {CTestoEdit::Copia, QT_TR_NOOP("&Copia")},
            {CTestoEdit::Incolla, QT_TR_NOOP("&Incolla")},
            {CTestoEdit::EliminaSelezione, QT_TR_NOOP("Elimina &selezione")},
            {CTestoEdit::SvuotaTesto, QT_TR_NOOP("&Svuota testo")},
        };
        menu->addSeparator();
        QMenu* sotto = menu->addMenu(tr("&Modifica"));
        sotto->setObjectName(QStringLiteral("modifica"));
        for (const VoceMenu& v : modifica) {
            QAction* a = sotto->addAction(tr(v.testo));
            a->setData(v.id);
            a->setEnabled(m_testo->comandoAbilitato(v.id));
            const int id = v.id;
            connect(a, &QAction::triggered, m_testo, [testo = m_testo, id] { testo->gestisciComando(id); });
        }
    }
    return menu;
}

void CStripDlg::mostraMenu(const QPoint& puntoGlobale, bool conModifica)
{
    QMenu* menu = creaMenuContestuale(conModifica);
    menu->exec(puntoGlobale);
    delete menu;
}

void CStripDlg::contextMenuEvent(QContextMenuEvent* e)
{
    mostraMenu(e->globalPos(), false);
}

void CStripDlg::keyPressEvent(QKeyEvent* e)
{
    switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        Accoda();
        return;
    case Qt::Key_Escape:
        return;
    default:
        CAppBarDlg::keyPressEvent(e);
    }
}

bool CStripDlg::eventFilter(QObject* o, QEvent* e)
{
    if (o == m_testo) {
        if (e->type() == QEvent::KeyPress) {
            const auto* k = static_cast<QKeyEvent*>(e);
            if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
                Accoda();
                return true;
            }
            if (k->key() == Qt::Key_Escape)
                return true;
        } else if (e->type() == QEvent::FocusIn) {
            aggiornaRegole();
        }
    } else if (o == m_destinatari && e->type() == QEvent::KeyPress &&
               static_cast<QKeyEvent*>(e)->key() == Qt::Key_F10 &&
               static_cast<QKeyEvent*>(e)->modifiers() == Qt::ShiftModifier) {
        // The other keyboard way to the menu (Qt itself only knows the Menu key).
        mostraMenu(m_destinatari->mapToGlobal(m_destinatari->rect().bottomLeft()), false);
        return true;
    } else if (o == m_destinatari && e->type() == QEvent::ContextMenu) {
        // The box has no menu of its own and would swallow the bar's.
        mostraMenu(static_cast<QContextMenuEvent*>(e)->globalPos(), false);
        return true;
    } else if (o == m_destinatari && e->type() == QEvent::ToolTip) {
        const QString tip = tipDestinatario();
        if (tip.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(static_cast<QHelpEvent*>(e)->globalPos(), tip, m_destinatari);
        return true;
    }
    return CAppBarDlg::eventFilter(o, e);
}
