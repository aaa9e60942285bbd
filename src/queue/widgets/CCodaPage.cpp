#include "queue/widgets/CCodaPage.h"

#include "delivery/CDispatcher.h"
#include "providers/HttpClient.h"
#include "queue/widgets/CCodaTree.h"
#include "queue/widgets/CEliminaVecchiDlg.h"
#include "queue/widgets/ImmaginiStato.h"
#include "records/CCodaStore.h"
#include "records/Clock.h"
#include "records/FileSicuro.h"
#include "records/OraLocale.h"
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
constexpr int kMenuModifica = 1;
constexpr int kMenuRubrica = 2;
constexpr int kMenuCoda = 3;
const QByteArray kAsterischi(52, '*');

} // namespace

QList<CCodaPage::VoceMenu> CCodaPage::vociMenu(Menu menu)
{
    switch (menu) {
    case MenuInAttesa:
        return {
            {comando::ModificaMessaggio, QT_TRANSLATE_NOOP("CCodaPage", "&Modifica il messaggio")},
            {comando::ModificaERimuovi,
             QT_TRANSLATE_NOOP("CCodaPage", "Modifica il messaggio e &rimuovi dalla lista")},
            {0, nullptr},
            {comando::EliminaSelezionato, QT_TRANSLATE_NOOP("CCodaPage", "Elimina i messaggi &selezionati")},
            {comando::EliminaInAttesa, QT_TRANSLATE_NOOP("CCodaPage", "Elimina tutti i messaggi in &attesa")},
            {0, nullptr},
            {comando::AbilitaTutti, QT_TRANSLATE_NOOP("CCodaPage", "&Abilita tutti i messaggi in attesa")},
            {comando::DisabilitaTutti,
             QT_TRANSLATE_NOOP("CCodaPage", "&Disabilita tutti i messaggi in attesa")},
            {0, nullptr},
            {comando::EsportaSelezionati,
             QT_TRANSLATE_NOOP("CCodaPage", "&Esporta come testo i messaggi selezionati")}};
    case MenuSpediti:
        return {
            {comando::ModificaMessaggio, QT_TRANSLATE_NOOP("CCodaPage", "Modifica il messaggio")},
            {comando::ReinviaMessaggi, QT_TRANSLATE_NOOP("CCodaPage", "Invia di nuovo questi messaggi")},
            {0, nullptr},
            {comando::EliminaSelezionato, QT_TRANSLATE_NOOP("CCodaPage", "Elimina i messaggi &selezionati")},
            {comando::EliminaInviati, QT_TRANSLATE_NOOP("CCodaPage", "Elimina tutti i messaggi &inviati")},
            {0, nullptr},
            {comando::EsportaSelezionati,
             QT_TRANSLATE_NOOP("CCodaPage", "&Esporta come testo i messaggi selezionati")}};
    case MenuRadiceInAttesa:
        return {
            {comando::AbilitaTutti, QT_TRANSLATE_NOOP("CCodaPage", "&Abilita tutti i messaggi in attesa")},
            {comando::DisabilitaTutti,
             QT_TRANSLATE_NOOP("CCodaPage", "&Disabilita tutti i messaggi in attesa")},
            {0, nullptr},
            {comando::EliminaInAttesa, QT_TRANSLATE_NOOP("CCodaPage", "Elimina tutti i messaggi in &attesa")},
            {0, nullptr},
            {comando::EsportaLista,
             QT_TRANSLATE_NOOP("CCodaPage", "&Esporta come testo i messaggi in attesa")}};
    case MenuRadiceSpediti:
        return {
            {comando::EliminaInviati, QT_TRANSLATE_NOOP("CCodaPage", "Elimina tutti i messaggi &inviati")},
            {comando::EliminaPrecedenti,
             QT_TRANSLATE_NOOP("CCodaPage", "Elimina i messaggi &precedenti a...")},
            {0, nullptr},
            {comando::EsportaLista,
             QT_TRANSLATE_NOOP("CCodaPage", "&Esporta come testo i messaggi inviati")}};
    }
    return {};
}

CCodaPage::CCodaPage(MainWindow& main) : m_main(main)
{
    setObjectName(QStringLiteral("paginaCoda"));
    Prompter& prompter = main.prompter();
    mostraMenu = [](QMenu& menu, const QPoint& punto) { menu.exec(punto); };
    m_scritture.setMaxThreadCount(1); // exports are written one after the other, in order

    m_coda = std::make_unique<CCodaStore>(main.dataFolder());
    m_modello = std::make_unique<CCodaModel>(*m_coda);
    costruisci();

    m_coda->CaricaCode(prompter);
    m_modello->ricarica();
    m_coda->attivaSalvataggioContinuo(&prompter);

    m_dispatcher = std::make_unique<CDispatcher>(*m_coda, prompter, main.clock());
    if (main.paginaComposizione())
        m_dispatcher->impostaProvider(main.paginaComposizione()->providers());
    m_dispatcher->impostaCredenziali(main.credentials());
    m_dispatcher->impostaLinea(main.dialUpLine());
    m_dispatcher->impostaOpzioni([&main] { return main.opzioniInvio(); });
    // All of these arrive on this thread: the dispatcher posts what its worker has to say.
    connect(m_dispatcher.get(), &CDispatcher::invioOraAbilitato, m_inviaOra, &QWidget::setEnabled);
    connect(m_dispatcher.get(), &CDispatcher::immagineMessaggio, m_modello.get(),
            &CCodaModel::impostaImmagineNodo);
    connect(m_dispatcher.get(), &CDispatcher::consegnato, this, [&main] { ++main.preferences().hm; });
    connect(m_dispatcher.get(), &CDispatcher::beep, this, [] { QApplication::beep(); });
    connect(m_dispatcher.get(), &CDispatcher::ridisegna, m_albero->viewport(), qOverload<>(&QWidget::update));
    connect(m_dispatcher.get(), &CDispatcher::ChiudiDopoInvio, this, [&main] { main.exitProgram(); });

    // A held message shows when it goes instead. Quiet hours begin and end, limits lift, pauses
    // end with no event of ours: the view asks again every half minute, and after every run.
    m_modello->attesa = [d = m_dispatcher.get()](const CSMS& m) { return d->attesaSenzaAttendere(m); };
    connect(m_dispatcher.get(), &CDispatcher::cicloTerminato, m_albero->viewport(),
            qOverload<>(&QWidget::update));
    auto* orologio = new QTimer(this);
    orologio->setInterval(30'000);
    connect(orologio, &QTimer::timeout, this, [this] {
        if (isVisible())
            m_albero->viewport()->update();
    });
    orologio->start();

    // The rule of "Spedisci secondo orario" as the box itself applies it, then once more.
    toControls();
    m_dispatcher->OnSpedisciSecondoOrario();
    if (main.preferences().SpedisciSecondoOrario)
        m_dispatcher->AvviaInvio();
}

CCodaPage::~CCodaPage()
{
    chiudi();
    // The run is over and the files are written; the tree goes before the rows it shows, and the
    // rows before the lists they mirror.
    m_modello->attesa = nullptr;
    m_dispatcher.reset();
    delete m_albero;
    m_albero = nullptr;
    m_modello.reset();
}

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

    connect(m_inviaOra, &QPushButton::clicked, this, &CCodaPage::InviaOra);
    connect(m_secondoOrario, &QCheckBox::clicked, this, [this] {
        fromControls();
        m_dispatcher->OnSpedisciSecondoOrario();
    });
    for (QCheckBox* b : {m_disconnetti, m_noErrori, m_appenaConnesso})
        connect(b, &QCheckBox::clicked, this, &CCodaPage::fromControls);

    connect(m_albero, &CCodaTree::doppioClic, this, &CCodaPage::OnDoppioClic);
    connect(m_albero, &CCodaTree::clicDestro, this, &CCodaPage::OnClicDestro);
}

void CCodaPage::creaImmagini()
{
    const qreal rapporto =
        window()->windowHandle() ? window()->windowHandle()->devicePixelRatio() : qApp->devicePixelRatio();
    m_modello->impostaImmagini(immaginiStato(palette(), rapporto));
}

void CCodaPage::changeEvent(QEvent* e)
{
    QWidget::changeEvent(e);
    if (e->type() == QEvent::PaletteChange && m_modello)
        creaImmagini();
}

void CCodaPage::toControls()
{
    const CPreferenze& p = m_main.preferences();
    m_secondoOrario->setChecked(p.SpedisciSecondoOrario != 0);
    m_disconnetti->setChecked(p.DisconnettiAuto != 0);
    m_noErrori->setChecked(p.NoFinestreErrore != 0);
    m_appenaConnesso->setChecked(p.InviaAppenaConnesso != 0);
}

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

void CCodaPage::chiudi()
{
    if (m_chiusa)
        return;
    m_chiusa = true;
    // A run still going stops after its message; its outcome reaches the lists before they are written.
    m_dispatcher->interrompi();
    while (!m_dispatcher->attendiFine(60'000)) {
    }
    m_scritture.waitForDone(); // an export being written is finished first
    m_coda->SalvaCode(m_main.prompter());
}

bool CCodaPage::gestisciComando(int id)
{
    switch (id) {
    case comando::InviaOra:
        InviaOra();
        return true;
    case comando::EliminaSelezionato:
        EliminaSelezionati();
        return true;
    case comando::AbilitaTutti:
        AbilitaTutti(true);
        return true;
    case comando::DisabilitaTutti:
        AbilitaTutti(false);
        return true;
    case comando::EliminaInAttesa:
        EliminaTuttiInAttesa();
        return true;
    case comando::EliminaInviati:
        EliminaTuttiInviati();
        return true;
    case comando::EliminaPrecedenti:
        EliminaPrecedenti();
        return true;
    case comando::ReinviaMessaggi:
        Reinvia();
        return true;
    case comando::ModificaMessaggio:
        Modifica(false);
        return true;
    case comando::ModificaERimuovi:
        Modifica(true);
        return true;
    case comando::EsportaSelezionati:
        EsportaSelezionati();
        return true;
    case comando::EsportaLista:
        EsportaLista();
        return true;
    default:
        return false;
    }
}

void CCodaPage::OnDoppioClic(const Elemento& e)
{
    if (e.eRadice()) {
        m_albero->espandi(e, !m_modello->espanso(e));
        return;
    }
    if (!e.eMessaggio() || e.radice != CCodaModel::InAttesa)
        return;
    std::lock_guard lock(m_coda->mutexCoda());
    CCodaModel::Voce* v = e.voce;
    if (!v->viva)
        return;
    CSMS& m = *v->nodo;
    if (m.stato == CSMS::InInvio)
        return;
    const bool abilita = m.stato == CSMS::Disabilitato;
    m.stato = abilita ? CSMS::InAttesa : CSMS::Disabilitato;
    m_modello->impostaImmagine(v, abilita ? 1 : CCodaModel::kImmagineDisabilitato);
    m_coda->ModificatoMessaggio(v->nodo, &m_main.prompter());
}

void CCodaPage::OnClicDestro(const Elemento& e, const QPoint& puntoSchermo)
{
    if (!e.valido())
        return;
    if (!m_modello->selezionato(e))
        m_albero->scegli(e);
    int quale = 0;
    if (e.eRadice())
        quale = e.radice == CCodaModel::InAttesa ? MenuRadiceInAttesa : MenuRadiceSpediti;
    else if (e.eMessaggio())
        quale = e.radice == CCodaModel::InAttesa ? MenuInAttesa : MenuSpediti;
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
        const int id = v.id;
        // Sent to the main window, which routes it back to the active page.
        connect(a, &QAction::triggered, this, [this, id] { m_main.comando(id); });
    }
    mostraMenu(menu, puntoSchermo);
}

template <class Pred>
void CCodaPage::rimuoviDa(int radice, Pred pred)
{
    CListaSMS& lista = radice == CCodaModel::InAttesa ? m_coda->listaInAttesa : m_coda->listaSpediti;
    m_modello->inizioMassiva();
    std::vector<CCodaStore::Nodo> nodi;
    for (CCodaModel::Voce* v : m_modello->righe(radice)) {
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
    bool chiedi = m_main.preferences().ConfermaEliminazione != 0;
    std::vector<CCodaStore::Nodo> nodi[2];
    for (const Elemento& e : m_albero->selezionati()) {
        if (!e.eMessaggio())
            continue; // roots and detail lines
        if (chiedi) {
            chiedi = false;
            if (m_main.prompter().ask(tr("Sei sicuro di voler eliminare il/i messaggio/i selezionato/i?"),
                                      kAttenzione(), Prompter::Icon::Warning,
                                      Prompter::Buttons::YesNo) != Prompter::Answer::Yes)
                break;
        }
        if (!e.voce->viva)
            continue;
        nodi[e.radice == CCodaModel::InAttesa ? 0 : 1].push_back(e.voce->nodo);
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
    const int immagine = abilita ? 1 : CCodaModel::kImmagineDisabilitato;
    std::vector<CCodaStore::Nodo> cambiati;
    for (CCodaModel::Voce* v : m_modello->righe(CCodaModel::InAttesa)) {
        if (!v->viva)
            continue;
        CSMS& m = *v->nodo;
        // A message out with a gateway right now stays as it is: switching it would let it be
        // deleted while it is delivered, and its outcome decides its state anyway.
        if (m.stato == CSMS::InInvio)
            continue;
        const quint8 nuovo = abilita ? CSMS::InAttesa : CSMS::Disabilitato;
        if (m.stato != nuovo) {
            m.stato = nuovo;
            cambiati.push_back(v->nodo);
        }
        v->immagine = immagine;
    }
    m_coda->ModificatiStati(cambiati, &m_main.prompter()); // one change on disk, not a rewrite
    m_albero->setUpdatesEnabled(true);
    m_albero->viewport()->update();
}

void CCodaPage::EliminaTuttiInAttesa()
{
    std::lock_guard lock(m_coda->mutexCoda());
    if (m_coda->listaInAttesa.empty())
        return;
    if (m_main.prompter().ask(
            tr("Sei sicuro di voler eliminare tutti\ni messaggi in attesa di essere inviati?"), kAttenzione(),
            Prompter::Icon::Warning, Prompter::Buttons::YesNo) != Prompter::Answer::Yes)
        return;
    m_albero->setUpdatesEnabled(false);
    rimuoviDa(CCodaModel::InAttesa, [](const CSMS&) { return true; });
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
    rimuoviDa(CCodaModel::Spediti, [](const CSMS&) { return true; });
    m_albero->setUpdatesEnabled(true);
}

void CCodaPage::EliminaPrecedenti()
{
    {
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
    rimuoviDa(CCodaModel::Spediti, [limite](const CSMS& m) { return m.orario < limite; });
    m_albero->setUpdatesEnabled(true);
}

void CCodaPage::Reinvia()
{
    std::lock_guard lock(m_coda->mutexCoda());
    std::vector<CSMS> copie;
    for (const Elemento& e : m_albero->selezionati()) {
        if (e.eMessaggio() && e.radice == CCodaModel::Spediti && e.voce->viva) {
            copie.push_back(*e.voce->nodo);
            copie.back().orario = m_main.clock().now();
        }
    }
    for (CSMS& c : copie)
        m_coda->AggiungiMessaggio(c);
    m_albero->togliFocus();
}

void CCodaPage::Modifica(bool rimuovi)
{
    std::lock_guard lock(m_coda->mutexCoda());
    const Elemento e = m_albero->focus();
    if (e.eMessaggio() && e.voce->viva) {
        const bool inAttesa = e.radice == CCodaModel::InAttesa;
        if (!inAttesa || e.voce->nodo->stato != CSMS::InInvio) {
            const CSMS copia = *e.voce->nodo;
            if (PaginaComposizione* c = m_main.paginaComposizione()) {
                c->LoadMessage(copia);
                // The message is there to be edited: show it.
                m_main.showCompositionPage();
            }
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

    QByteArray testo;
    {
        std::lock_guard lock(m_coda->mutexCoda());
        const OraLocale ora; // one look-up of the time zone for the whole export
        const auto blocco = [&](const CCodaModel::Voce* v) {
            if (v->viva)
                testo += kAsterischi + '\n' + v->nodo->testoLeggibile(ora) + '\n';
        };
        if (lista) {
            const Elemento radice = m_albero->PrimoSelezionato();
            if (radice.eRadice()) {
                for (const CCodaModel::Voce* v : m_modello->righe(radice.radice))
                    blocco(v);
            }
        } else {
            for (const Elemento& e : m_albero->selezionati()) {
                if (e.eMessaggio())
                    blocco(e.voce);
            }
        }
        testo += kAsterischi;
    }
    // Written whole or not at all, so a failed export never leaves a file emptier than it was;
    // and away from this thread, which never waits for a disk.
    QPointer<CCodaPage> pagina(this);
    m_scritture.start([pagina, percorso = *dove, testo, p = &prompter] {
        fileSicuro::ErroreScrittura errore;
        if (fileSicuro::scrivi(percorso, testo, fileSicuro::Sincronizza::Si, &errore))
            return;
        const QString messaggio =
            errore.testo(tr("Impossibile creare il file di testo"), QFileInfo(percorso).fileName());
        QMetaObject::invokeMethod(
            qApp,
            [pagina, messaggio, p] {
                if (pagina)
                    p->tell(messaggio, kErrore(), Prompter::Icon::Stop);
            },
            Qt::QueuedConnection);
    });
}

bool CCodaPage::attendiEsportazioni(int timeoutMs)
{
    return m_scritture.waitForDone(timeoutMs);
}
