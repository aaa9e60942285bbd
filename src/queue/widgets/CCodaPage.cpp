/*
 * Shows the waiting and the sent messages in one tree and turns clicks, menu commands and option
 * boxes into changes of the queue. The store owns the lists, the model mirrors them as rows for
 * the tree, and the dispatcher delivers and reports back through signals. Code here that reads or
 * changes messages through the rows holds the store's mutexCoda and follows a row's nodo only
 * while its viva is set. Context menu choices go out to the main window and come back through
 * gestisciComando. Closing has a fixed order: stop the run, finish the exports, save the lists.
 */
#include "queue/widgets/CCodaPage.h"

#include "delivery/Dispatcher.h"
#include "providers/HttpClient.h"
#include "queue/widgets/CCodaTree.h"
#include "queue/widgets/CEliminaVecchiDlg.h"
#include "queue/widgets/StateImages.h"
#include "records/CheckedFile.h"
#include "records/Clock.h"
#include "records/LocalTime.h"
#include "records/QueueStore.h"
#include "shell/CPreferenze.h"
#include "shell/widgets/interfaces/MainWindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

namespace {

// Functions: the translator is installed after static initialisation.
QString kAttenzione()
{
    return CCodaPage::tr("Attenzione");
}
QString kErrore()
{
    return CCodaPage::tr("Errore");
}
// Positions handed to menuPrincipale. While this page is shown the first two menus are greyed and
// the third is enabled.
constexpr int kMenuModifica = 1;
constexpr int kMenuRubrica = 2;
constexpr int kMenuCoda = 3;
// The line written before each exported message and once more at the end of the file.
const QByteArray kAsterischi(52, '*');

} // namespace

// An entry with id 0 is a separator. The texts are only marked for translation here; OnClicDestro
// passes them through tr when it builds the menu, so they must stay literals in the "CCodaPage"
// context.
QList<CCodaPage::VoceMenu> CCodaPage::vociMenu(Menu menu)
{
    switch (menu) {
    case MenuInAttesa:
        return {
            {command::ModificaMessaggio, QT_TRANSLATE_NOOP("CCodaPage", "&Modifica il messaggio")},
            {command::ModificaERimuovi,
             QT_TRANSLATE_NOOP("CCodaPage", "Modifica il messaggio e &rimuovi dalla lista")},
            {0, nullptr},
            {command::EliminaSelezionato, QT_TRANSLATE_NOOP("CCodaPage", "Elimina i messaggi &selezionati")},
            {command::EliminaInAttesa, QT_TRANSLATE_NOOP("CCodaPage", "Elimina tutti i messaggi in &attesa")},
            {0, nullptr},
            {command::AbilitaTutti, QT_TRANSLATE_NOOP("CCodaPage", "&Abilita tutti i messaggi in attesa")},
            {command::DisabilitaTutti,
             QT_TRANSLATE_NOOP("CCodaPage", "&Disabilita tutti i messaggi in attesa")},
            {0, nullptr},
            {command::EsportaSelezionati,
             QT_TRANSLATE_NOOP("CCodaPage", "&Esporta come testo i messaggi selezionati")}};
    case MenuSpediti:
        return {
            {command::ModificaMessaggio, QT_TRANSLATE_NOOP("CCodaPage", "Modifica il messaggio")},
            {command::ReinviaMessaggi, QT_TRANSLATE_NOOP("CCodaPage", "Invia di nuovo questi messaggi")},
            {0, nullptr},
            {command::EliminaSelezionato, QT_TRANSLATE_NOOP("CCodaPage", "Elimina i messaggi &selezionati")},
            {command::EliminaInviati, QT_TRANSLATE_NOOP("CCodaPage", "Elimina tutti i messaggi &inviati")},
            {0, nullptr},
            {command::EsportaSelezionati,
             QT_TRANSLATE_NOOP("CCodaPage", "&Esporta come testo i messaggi selezionati")}};
    case MenuRadiceInAttesa:
        return {
            {command::AbilitaTutti, QT_TRANSLATE_NOOP("CCodaPage", "&Abilita tutti i messaggi in attesa")},
            {command::DisabilitaTutti,
             QT_TRANSLATE_NOOP("CCodaPage", "&Disabilita tutti i messaggi in attesa")},
            {0, nullptr},
            {command::EliminaInAttesa, QT_TRANSLATE_NOOP("CCodaPage", "Elimina tutti i messaggi in &attesa")},
            {0, nullptr},
            {command::EsportaLista,
             QT_TRANSLATE_NOOP("CCodaPage", "&Esporta come testo i messaggi in attesa")}};
    case MenuRadiceSpediti:
        return {
            {command::EliminaInviati, QT_TRANSLATE_NOOP("CCodaPage", "Elimina tutti i messaggi &inviati")},
            {command::EliminaPrecedenti,
             QT_TRANSLATE_NOOP("CCodaPage", "Elimina i messaggi &precedenti a...")},
            {0, nullptr},
            {command::EsportaLista,
             QT_TRANSLATE_NOOP("CCodaPage", "&Esporta come testo i messaggi inviati")}};
    }
    return {};
}

// The order matters: the model needs the store, costruisci needs the model for the tree, and the
// dispatcher's signals are connected to widgets that costruisci has made. The lists are read
// before the model is reloaded from them.
CCodaPage::CCodaPage(MainWindow& main) : m_main(main)
{
    setObjectName(QStringLiteral("paginaCoda"));
    Prompter& prompter = main.prompter();
    // exec returns once the menu has closed. OnClicDestro builds its menu on the stack and relies
    // on this, so a function put here instead must be done with the menu when it returns.
    mostraMenu = [](QMenu& menu, const QPoint& punto) { menu.exec(punto); };
    m_scritture.setMaxThreadCount(1); // exports are written one after the other, in order

    m_coda = std::make_unique<QueueStore>(main.dataFolder());
    m_modello = std::make_unique<QueueModel>(*m_coda);
    costruisci();

    m_coda->CaricaCode(prompter);
    m_modello->ricarica();
    m_coda->attivaSalvataggioContinuo(&prompter);

    m_dispatcher = std::make_unique<Dispatcher>(*m_coda, prompter, main.clock());
    // Without a composition page the dispatcher is given no providers here.
    if (main.paginaComposizione())
        m_dispatcher->impostaProvider(main.paginaComposizione()->providers());
    m_dispatcher->impostaCredenziali(main.credentials());
    m_dispatcher->impostaLinea(main.dialUpLine());
    // Handed over as a function, so the options are read when the dispatcher asks and not frozen
    // at start-up. It refers to the main window, which must outlive the dispatcher.
    m_dispatcher->impostaOpzioni([&main] { return main.opzioniInvio(); });
    // All of these arrive on this thread: the dispatcher posts what its worker has to say.
    connect(m_dispatcher.get(), &Dispatcher::invioOraAbilitato, m_inviaOra, &QWidget::setEnabled);
    connect(m_dispatcher.get(), &Dispatcher::immagineMessaggio, m_modello.get(),
            &QueueModel::impostaImmagineNodo);
    connect(m_dispatcher.get(), &Dispatcher::consegnato, this, [&main] { ++main.preferences().hm; });
    connect(m_dispatcher.get(), &Dispatcher::beep, this, [] { QApplication::beep(); });
    connect(m_dispatcher.get(), &Dispatcher::ridisegna, m_albero->viewport(), qOverload<>(&QWidget::update));
    connect(m_dispatcher.get(), &Dispatcher::ChiudiDopoInvio, this, [&main] { main.exitProgram(); });

    // A held message shows when it goes instead. Quiet hours begin and end, limits lift, pauses
    // end with no event of ours: the view asks again every half minute, and after every run.
    m_modello->attesa = [d = m_dispatcher.get()](const CSMS& m) { return d->attesaSenzaAttendere(m); };
    connect(m_dispatcher.get(), &Dispatcher::cicloTerminato, m_albero->viewport(),
            qOverload<>(&QWidget::update));
    auto* orologio = new QTimer(this);
    orologio->setInterval(30'000);
    connect(orologio, &QTimer::timeout, this, [this] {
        // A hidden page has nothing to repaint; showing it paints it afresh.
        if (isVisible())
            m_albero->viewport()->update();
    });
    orologio->start();

    // The rule of "Spedisci secondo orario" as the box itself applies it, then once more.
    toControls();
    m_dispatcher->OnSpedisciSecondoOrario();
    // With the option on, a run is asked for as soon as the page is built, without a click on the
    // button.
    if (main.preferences().SpedisciSecondoOrario)
        m_dispatcher->AvviaInvio();
}

// chiudi returns at once if it has already run, so the destructor can call it whether or not the
// page was closed before.
CCodaPage::~CCodaPage()
{
    chiudi();
    // The run is over and the files are written; the tree goes before the rows it shows, and the
    // rows before the lists they mirror.
    m_modello->attesa = nullptr;
    // The model's attesa held a bare pointer to the dispatcher, which is why it is cleared before
    // the dispatcher goes.
    m_dispatcher.reset();
    // Deleted by hand although the page is its parent: left to ~QWidget, the tree would go after
    // the members and so outlive its model.
    delete m_albero;
    m_albero = nullptr;
    m_modello.reset();
}

// Runs before the dispatcher exists. The slots connected here may use it all the same, because
// they run on a user's action, after the constructor has finished.
void CCodaPage::costruisci()
{
    auto* layout = new QVBoxLayout(this);
    m_albero = new CCodaTree(this);
    m_albero->setModel(m_modello.get());
    m_albero->setAccessibleName(tr("Coda dei messaggi"));
    creaImmagini();
    layout->addWidget(m_albero, 1);

    m_inviaOra = new QPushButton(tr("Invia ora!"), this);
    m_inviaOra->setObjectName(QStringLiteral("inviaOra"));
    layout->addWidget(m_inviaOra);

    auto* opzioni = new QGridLayout;
    m_secondoOrario = new QCheckBox(tr("Spedisci secondo orario"), this);
    m_disconnetti = new QCheckBox(tr("Disconnetti automaticamente"), this);
    m_noErrori = new QCheckBox(tr("Non visualizzare finestre di errore"), this);
    m_appenaConnesso = new QCheckBox(tr("Invia appena connesso"), this);
    m_secondoOrario->setObjectName(QStringLiteral("spedisciSecondoOrario"));
    m_disconnetti->setObjectName(QStringLiteral("disconnettiAuto"));
    m_noErrori->setObjectName(QStringLiteral("noFinestreErrore"));
    m_appenaConnesso->setObjectName(QStringLiteral("inviaAppenaConnesso"));
    opzioni->addWidget(m_secondoOrario, 0, 0);
    opzioni->addWidget(m_disconnetti, 1, 0);
    opzioni->addWidget(m_noErrori, 0, 1);
    opzioni->addWidget(m_appenaConnesso, 1, 1);
    layout->addLayout(opzioni);
    // Tab reads the options row by row, as the eye does, not in the order they were made.
    setTabOrder(m_inviaOra, m_secondoOrario);
    setTabOrder(m_secondoOrario, m_noErrori);
    setTabOrder(m_noErrori, m_disconnetti);
    setTabOrder(m_disconnetti, m_appenaConnesso);

    connect(m_inviaOra, &QPushButton::clicked, this, &CCodaPage::InviaOra);
    // clicked, not toggled: setChecked does not emit it, so toControls can fill the boxes without
    // writing the preferences back. The preference is stored before the dispatcher is told, in
    // case it reads it.
    connect(m_secondoOrario, &QCheckBox::clicked, this, [this] {
        fromControls();
        m_dispatcher->OnSpedisciSecondoOrario();
    });
    for (QCheckBox* b : {m_disconnetti, m_noErrori, m_appenaConnesso})
        connect(b, &QCheckBox::clicked, this, &CCodaPage::fromControls);

    connect(m_albero, &CCodaTree::doppioClic, this, &CCodaPage::OnDoppioClic);
    connect(m_albero, &CCodaTree::clicDestro, this, &CCodaPage::OnClicDestro);
}

// Before the page has a native window the application's pixel ratio stands in for the screen's. If
// the application gives 2 and the window turns out to be on a screen with 1, showEvent has the
// pictures drawn again.
void CCodaPage::creaImmagini()
{
    const qreal rapporto =
        window()->windowHandle() ? window()->windowHandle()->devicePixelRatio() : qApp->devicePixelRatio();
    m_modello->impostaImmagini(immaginiStato(palette(), rapporto));
}

void CCodaPage::changeEvent(QEvent* e)
{
    QWidget::changeEvent(e);
    // The state pictures are drawn from the palette, so a new palette needs new ones. The model is
    // tested because it is missing early in the constructor and late in the destructor.
    if (e->type() == QEvent::PaletteChange && m_modello)
        creaImmagini();
}

// Any non-zero preference ticks its box. A stored 5 therefore becomes 1 the next time fromControls
// writes the boxes back.
void CCodaPage::toControls()
{
    const CPreferenze& p = m_main.preferences();
    m_secondoOrario->setChecked(p.SpedisciSecondoOrario != 0);
    m_disconnetti->setChecked(p.DisconnettiAuto != 0);
    m_noErrori->setChecked(p.NoFinestreErrore != 0);
    m_appenaConnesso->setChecked(p.InviaAppenaConnesso != 0);
}

// Writes the four preferences together, whichever box was clicked. The boxes must be up to date
// before that, or a click on one would put back old values of the others; showEvent and
// aggiornaControlli refresh them for this reason.
void CCodaPage::fromControls()
{
    CPreferenze& p = m_main.preferences();
    p.SpedisciSecondoOrario = m_secondoOrario->isChecked() ? 1 : 0;
    p.DisconnettiAuto = m_disconnetti->isChecked() ? 1 : 0;
    p.NoFinestreErrore = m_noErrori->isChecked() ? 1 : 0;
    p.InviaAppenaConnesso = m_appenaConnesso->isChecked() ? 1 : 0;
}

void CCodaPage::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    for (int i : {kMenuModifica, kMenuRubrica, kMenuCoda}) {
        // True for the queue menu alone, so the other two are greyed until hideEvent enables them
        // again.
        if (QMenu* m = m_main.menuPrincipale(i))
            m->menuAction()->setEnabled(i == kMenuCoda);
    }
    // The preferences sheet may have changed them meanwhile.
    toControls();
    // The pictures were drawn before the page had a window: now its screen is known.
    if (const QWindow* w = window()->windowHandle();
        w && !m_modello->immagini().isEmpty() &&
        w->devicePixelRatio() != m_modello->immagini().last().devicePixelRatio())
        creaImmagini();
}

void CCodaPage::hideEvent(QHideEvent* e)
{
    QWidget::hideEvent(e);
    // The other page's commands must not stay greyed once it is shown.
    for (int i : {kMenuModifica, kMenuRubrica}) {
        if (QMenu* m = m_main.menuPrincipale(i))
            m->menuAction()->setEnabled(true);
    }
}

void CCodaPage::AggiungiMessaggio(CSMS& messaggio)
{
    m_coda->AggiungiMessaggio(messaggio);
}

void CCodaPage::InviaOra()
{
    m_dispatcher->AvviaInvio();
}

void CCodaPage::aggiornaControlli()
{
    toControls();
}

// Closes the page for good and does its work once. Saving comes last because a run may still
// change the lists until it has ended.
void CCodaPage::chiudi()
{
    if (m_chiusa)
        return;
    m_chiusa = true;
    // A run still going stops after its message; its outcome reaches the lists before they are written.
    m_dispatcher->interrompi();
    // No overall limit: the wait is repeated until attendiFine reports the end, since going on
    // earlier would save lists that a delivery could still change.
    while (!m_dispatcher->attendiFine(60'000)) {
    }
    m_scritture.waitForDone(); // an export being written is finished first
    m_coda->SalvaCode(m_main.prompter());
}

// Returns false for an id that is not this page's, so the caller can tell. A known id gives true
// even when there was nothing to do, as with EliminaInviati on an empty list.
bool CCodaPage::gestisciComando(int id)
{
    switch (id) {
    case command::InviaOra:
        InviaOra();
        return true;
    case command::EliminaSelezionato:
        EliminaSelezionati();
        return true;
    case command::AbilitaTutti:
        AbilitaTutti(true);
        return true;
    case command::DisabilitaTutti:
        AbilitaTutti(false);
        return true;
    case command::EliminaInAttesa:
        EliminaTuttiInAttesa();
        return true;
    case command::EliminaInviati:
        EliminaTuttiInviati();
        return true;
    case command::EliminaPrecedenti:
        EliminaPrecedenti();
        return true;
    case command::ReinviaMessaggi:
        Reinvia();
        return true;
    case command::ModificaMessaggio:
        Modifica(false);
        return true;
    case command::ModificaERimuovi:
        Modifica(true);
        return true;
    case command::EsportaSelezionati:
        EsportaSelezionati();
        return true;
    case command::EsportaLista:
        EsportaLista();
        return true;
    default:
        return false;
    }
}

// A root opens or closes. A waiting message switches between enabled and disabled; sent messages
// and detail lines do nothing.
void CCodaPage::OnDoppioClic(const Elemento& e)
{
    if (e.eRadice()) {
        m_albero->espandi(e, !m_modello->espanso(e));
        return;
    }
    if (!e.eMessaggio() || e.radice != QueueModel::InAttesa)
        return;
    std::lock_guard lock(m_coda->mutexCoda());
    QueueModel::Voce* v = e.voce;
    // Tested under the lock and before nodo is followed, as everywhere in this page.
    if (!v->viva)
        return;
    CSMS& m = *v->nodo;
    // A message being delivered keeps its state, which the outcome will decide.
    if (m.stato == CSMS::InInvio)
        return;
    // Disabilitato becomes InAttesa with picture 1; any other state that gets here becomes
    // Disabilitato. State and picture change together, then the store is told which message
    // changed.
    const bool abilita = m.stato == CSMS::Disabilitato;
    m.stato = abilita ? CSMS::InAttesa : CSMS::Disabilitato;
    m_modello->impostaImmagine(v, abilita ? 1 : QueueModel::kImmagineDisabilitato);
    m_coda->ModificatoMessaggio(v->nodo, &m_main.prompter());
}

void CCodaPage::OnClicDestro(const Elemento& e, const QPoint& puntoSchermo)
{
    if (!e.valido())
        return;
    // A click outside the selection picks that row first, so the command acts on what was clicked.
    // A click inside it keeps the selection, so one command can serve several messages.
    if (!m_modello->selezionato(e))
        m_albero->scegli(e);
    // 0 means no menu, so no value of Menu may be 0.
    int quale = 0;
    if (e.eRadice())
        quale = e.radice == QueueModel::InAttesa ? MenuRadiceInAttesa : MenuRadiceSpediti;
    else if (e.eMessaggio())
        quale = e.radice == QueueModel::InAttesa ? MenuInAttesa : MenuSpediti;
    if (!quale)
        return; // a detail line has no menu
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("menu%1").arg(quale));
    menu.setTitle(tr("Menu Coda"));
    for (const VoceMenu& v : vociMenu(Menu(quale))) {
        if (!v.id) {
            menu.addSeparator();
            continue;
        }
        QAction* a = menu.addAction(tr(v.testo));
        a->setData(v.id);
        // Copied by value for the lambda, because v lasts only for this turn of the loop.
        const int id = v.id;
        // Sent to the main window, which routes it back to the active page.
        connect(a, &QAction::triggered, this, [this, id] { m_main.comando(id); });
    }
    mostraMenu(menu, puntoSchermo);
}

// Removes from one list the messages that pred accepts. The caller must hold mutexCoda, as the
// three callers here do, and inizioMassiva and fineMassiva must stay paired around the removal.
// The messages are collected first and removed afterwards, so the rows are not changed while they
// are being walked.
template <class Pred>
void CCodaPage::rimuoviDa(int radice, Pred pred)
{
    CListaSMS& lista = radice == QueueModel::InAttesa ? m_coda->listaInAttesa : m_coda->listaSpediti;
    m_modello->inizioMassiva();
    std::vector<QueueStore::Nodo> nodi;
    for (QueueModel::Voce* v : m_modello->righe(radice)) {
        if (v->viva && pred(*v->nodo))
            nodi.push_back(v->nodo);
    }
    m_coda->RimuoviMolti(lista, nodi); // one change on disk; keeps a message being delivered
    m_modello->fineMassiva();
}

void CCodaPage::EliminaSelezionati()
{
    std::lock_guard lock(m_coda->mutexCoda());
    if (m_coda->listaInAttesa.empty() && m_coda->listaSpediti.empty())
        return;
    m_albero->setUpdatesEnabled(false);
    m_modello->inizioMassiva();
    // The question comes at the first message met and is not repeated, so a selection of roots and
    // detail lines alone asks nothing.
    bool chiedi = m_main.preferences().ConfermaEliminazione != 0;
    std::vector<QueueStore::Nodo> nodi[2];
    for (const Elemento& e : m_albero->selezionati()) {
        if (!e.eMessaggio())
            continue; // roots and detail lines
        if (chiedi) {
            chiedi = false;
            // Anything but Yes leaves the loop before a message has been collected, so both
            // removals get an empty list. It must be break and not return: the lines after the
            // loop end the bulk change and turn the tree's updates on again.
            if (m_main.prompter().ask(tr("Sei sicuro di voler eliminare il/i messaggio/i selezionato/i?"),
                                      kAttenzione(), Prompter::Icon::Warning,
                                      Prompter::Buttons::YesNo) != Prompter::Answer::Yes)
                break;
        }
        if (!e.voce->viva)
            continue;
        // Index 0 gathers waiting messages and 1 sent ones, because each list is removed from
        // separately.
        nodi[e.radice == QueueModel::InAttesa ? 0 : 1].push_back(e.voce->nodo);
    }
    // One change on disk for each list; a message being delivered stays.
    m_coda->RimuoviMolti(m_coda->listaInAttesa, nodi[0]);
    m_coda->RimuoviMolti(m_coda->listaSpediti, nodi[1]);
    m_albero->DeselezionaTutti();
    m_modello->fineMassiva();
    m_albero->setUpdatesEnabled(true);
}

void CCodaPage::AbilitaTutti(bool abilita)
{
    std::lock_guard lock(m_coda->mutexCoda());
    m_albero->setUpdatesEnabled(false);
    const int immagine = abilita ? 1 : QueueModel::kImmagineDisabilitato;
    std::vector<QueueStore::Nodo> cambiati;
    for (QueueModel::Voce* v : m_modello->righe(QueueModel::InAttesa)) {
        if (!v->viva)
            continue;
        CSMS& m = *v->nodo;
        // A message out with a gateway right now stays as it is: switching it would let it be
        // deleted while it is delivered, and its outcome decides its state anyway.
        if (m.stato == CSMS::InInvio)
            continue;
        const quint8 nuovo = abilita ? CSMS::InAttesa : CSMS::Disabilitato;
        // Only real changes reach the store: with 10 waiting messages of which 7 are already in
        // the wanted state, 3 are passed on.
        if (m.stato != nuovo) {
            m.stato = nuovo;
            cambiati.push_back(v->nodo);
        }
        // Set even when the state was already right, so a row left with another picture gets the
        // one that fits. Written straight into the row, it shows with the single repaint at the
        // end.
        v->immagine = immagine;
    }
    m_coda->ModificatiStati(cambiati, &m_main.prompter()); // one change on disk, not a rewrite
    m_albero->setUpdatesEnabled(true);
    m_albero->viewport()->update();
}

void CCodaPage::EliminaTuttiInAttesa()
{
    // Held from the test for an empty list to the removal, the question included, so another
    // thread that takes the mutex cannot change the list in between.
    std::lock_guard lock(m_coda->mutexCoda());
    if (m_coda->listaInAttesa.empty())
        return;
    if (m_main.prompter().ask(
            tr("Sei sicuro di voler eliminare tutti\ni messaggi in attesa di essere inviati?"), kAttenzione(),
            Prompter::Icon::Warning, Prompter::Buttons::YesNo) != Prompter::Answer::Yes)
        return;
    m_albero->setUpdatesEnabled(false);
    rimuoviDa(QueueModel::InAttesa, [](const CSMS&) { return true; });
    m_albero->setUpdatesEnabled(true);
}

void CCodaPage::EliminaTuttiInviati()
{
    std::lock_guard lock(m_coda->mutexCoda());
    if (m_coda->listaSpediti.empty())
        return;
    if (m_main.prompter().ask(tr("Sei sicuro di voler eliminare tutti\ni messaggi già inviati?"),
                              kAttenzione(), Prompter::Icon::Warning,
                              Prompter::Buttons::YesNo) != Prompter::Answer::Yes)
        return;
    m_albero->setUpdatesEnabled(false);
    // Accepts each sent message; the filter on viva is in rimuoviDa.
    rimuoviDa(QueueModel::Spediti, [](const CSMS&) { return true; });
    m_albero->setUpdatesEnabled(true);
}

void CCodaPage::EliminaPrecedenti()
{
    {
        // Released before the dialog opens, so the queue is not held while the user chooses a
        // date. The removal takes the lock again and works on the list as it is by then.
        std::lock_guard lock(m_coda->mutexCoda());
        if (m_coda->listaSpediti.empty())
            return;
    }
    CEliminaVecchiDlg dlg(m_main.prompter(), m_main.clock(), this);
    if (dlg.exec() != QDialog::Accepted)
        return;
    const qint32 limite = dlg.dataLimite;
    std::lock_guard lock(m_coda->mutexCoda());
    m_albero->setUpdatesEnabled(false);
    // Strictly earlier: with a limit of 1000 a message of 999 goes and one of 1000 stays.
    rimuoviDa(QueueModel::Spediti, [limite](const CSMS& m) { return m.orario < limite; });
    m_albero->setUpdatesEnabled(true);
}

void CCodaPage::Reinvia()
{
    std::lock_guard lock(m_coda->mutexCoda());
    // The copies are made first and added in a second loop, so the lists do not grow while the
    // selection is read. The sent originals stay where they are, and each copy gets the present
    // time as its orario.
    std::vector<CSMS> copie;
    for (const Elemento& e : m_albero->selezionati()) {
        if (e.eMessaggio() && e.radice == QueueModel::Spediti && e.voce->viva) {
            copie.push_back(*e.voce->nodo);
            copie.back().orario = m_main.clock().now();
        }
    }
    for (CSMS& c : copie)
        m_coda->AggiungiMessaggio(c);
    m_albero->togliFocus();
}

// Works on the row with the focus, not on the whole selection.
void CCodaPage::Modifica(bool rimuovi)
{
    std::lock_guard lock(m_coda->mutexCoda());
    const Elemento e = m_albero->focus();
    if (e.eMessaggio() && e.voce->viva) {
        const bool inAttesa = e.radice == QueueModel::InAttesa;
        // A waiting message that is being delivered is neither opened nor removed; a sent one can
        // be opened whatever its state.
        if (!inAttesa || e.voce->nodo->stato != CSMS::InInvio) {
            // A copy, so the editor does not depend on a message that may be removed just below.
            const CSMS copia = *e.voce->nodo;
            if (CompositionPage* c = m_main.paginaComposizione()) {
                c->LoadMessage(copia);
                // The message is there to be edited: show it.
                m_main.showCompositionPage();
            }
            // Removal applies to the waiting list only; with a sent message the command just opens
            // it.
            if (rimuovi && inAttesa)
                m_coda->Rimuovi(m_coda->listaInAttesa, e.voce->nodo);
        }
    }
    m_albero->togliFocus();
}

void CCodaPage::EsportaSelezionati()
{
    esporta(false);
}

void CCodaPage::EsportaLista()
{
    esporta(true);
}

// Exports a whole list when lista is true, with a root as the first selected row, or else the
// selected messages. The lock is let go while the file name is asked for, then taken again to
// gather the text.
void CCodaPage::esporta(bool lista)
{
    {
        std::lock_guard lock(m_coda->mutexCoda());
        if (m_coda->listaInAttesa.empty() && m_coda->listaSpediti.empty())
            return;
        const Elemento primo = m_albero->PrimoSelezionato();
        if (!(lista ? primo.eRadice() : primo.eMessaggio()))
            return;
    }
    Prompter& prompter = m_main.prompter();
    Prompter::FileRequest richiesta;
    richiesta.kind = Prompter::FileRequest::Kind::Save;
    richiesta.defaultSuffix = QStringLiteral("txt");
    richiesta.filter = tr("File di testo (*.txt)|*.txt||");
    richiesta.confirmOverwrite = false;
    const std::optional<QString> dove = prompter.chooseFile(richiesta);
    if (!dove)
        return;

    // Gathered in full on this thread under the lock. The writing thread gets its own copy and
    // never touches the queue.
    QByteArray testo;
    {
        std::lock_guard lock(m_coda->mutexCoda());
        const LocalTime ora; // one look-up of the time zone for the whole export
        const auto blocco = [&](const QueueModel::Voce* v) {
            if (v->viva)
                testo += kAsterischi + '\n' + v->nodo->testoLeggibile(ora) + '\n';
        };
        if (lista) {
            // Looked up again, since the selection may have changed while the file dialog was
            // open.
            const Elemento radice = m_albero->PrimoSelezionato();
            if (radice.eRadice()) {
                for (const QueueModel::Voce* v : m_modello->righe(radice.radice))
                    blocco(v);
            }
        } else {
            for (const Elemento& e : m_albero->selezionati()) {
                if (e.eMessaggio())
                    blocco(e.voce);
            }
        }
        // Two messages give three lines of asterisks; if they have all gone meanwhile, this line
        // is the whole file.
        testo += kAsterischi;
    }
    // Written whole or not at all, so a failed export never leaves a file emptier than it was;
    // and away from this thread, which never waits for a disk.
    QPointer<CCodaPage> pagina(this);
    m_scritture.start([pagina, percorso = *dove, testo, p = &prompter] {
        checkedFile::ErroreScrittura errore;
        if (checkedFile::scrivi(percorso, testo, checkedFile::Sincronizza::Si, &errore))
            return;
        const QString messaggio =
            errore.testo(tr("Impossibile creare il file di testo"), QFileInfo(percorso).fileName());
        // Posted to the application's thread, because windows may be shown only there.
        QMetaObject::invokeMethod(
            qApp,
            [pagina, messaggio, p] {
                // Tested when the notice arrives, not when it is posted: chiudi waits for the
                // write but not for the notice, so the page may be gone by then, and nothing is
                // shown.
                if (pagina)
                    p->tell(messaggio, kErrore(), Prompter::Icon::Stop);
            },
            Qt::QueuedConnection);
    });
}

// True once the exports are written, false if the time runs out first; a negative timeout waits
// without limit. The notice of a failed export is queued separately and may still be pending after
// true.
bool CCodaPage::attendiEsportazioni(int timeoutMs)
{
    return m_scritture.waitForDone(timeoutMs);
}
