#include "shell/widgets/CMainDlg.h"

#include "delivery/ConnectionTimer.h"
#include "delivery/Dispatcher.h"
#include "delivery/OnlineCheck.h"
#include "providers/Credentials.h"
#include "records/CheckedFile.h"
#include "records/Clock.h"
#include "records/Prompter.h"
#include "records/QueueStore.h"
#include "shell/VersionCheck.h"
#include "shell/widgets/Activation.h"
#include "shell/widgets/AnnouncementDialog.h"
#include "shell/widgets/CAboutDlg.h"
#include "shell/widgets/CConfigSheet.h"
#include "shell/widgets/CConfigVariDlg.h"
#include "shell/widgets/CInfoStatusBar.h"
#include "shell/widgets/CredentialsMenu.h"
#include "shell/widgets/HelpDialog.h"
#include "shell/widgets/TaskbarState.h"
#include "shell/widgets/TrayIcon.h"
#include "shell/widgets/interfaces/CompositionPage.h"
#include "shell/widgets/interfaces/DesktopBar.h"
#include "shell/widgets/interfaces/QueuePage.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QKeyEvent>
#include <QLoggingCategory>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QShowEvent>
#include <QSystemTrayIcon>
#include <QTabWidget>
#include <QUrl>
#include <QVBoxLayout>

#include <xcb/xcb.h>

#include <vector>

#ifndef BREVO_HOME_PAGE
#define BREVO_HOME_PAGE ""
#endif
#ifndef BREVO_AUTHOR_MAIL
#define BREVO_AUTHOR_MAIL ""
#endif

// QT_LOGGING_RULES="brevomatrix.finestra.debug=true": where the window went when asked to come
// forward (on Wayland nobody else can tell).
Q_LOGGING_CATEGORY(lcFinestra, "brevomatrix.finestra", QtInfoMsg)

namespace {

struct Voce
{
    int id; // 0: separator
    const char* testo;
};

// The main menu. Three captions differ from the old resource by one mnemonic letter: in each of
// those popups two items shared a letter, and Alt+letter then only moved between them.
struct Popup
{
    const char* titolo;
    std::vector<Voce> voci;
};

// A function: the translator is installed after static initialisation.
QString kAttenzione()
{
    return QCoreApplication::translate("CMainDlg", "Attenzione");
}
// The old shell's code for "no program found to open it", the one failure a desktop reports here.
constexpr int kNessunGestore = 2;

} // namespace

QString CMainDlg::tipIcona()
{
    return tr("Brevomatrix ver 1.4 - un programma di Brevomatrix Team");
}

CMainDlg::CMainDlg(ServiziMain servizi, QWidget* proprietario)
    : QDialog(nullptr), m_servizi(std::move(servizi)), m_proprietario(proprietario)
{
    // The main window is a window of its own even when an owner exists: on X11 the taskbar button
    // is a state of the window, not a matter of ownership.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setWindowIcon(QIcon(QStringLiteral(":/icone/brevomatrix.png")));
    if (!m_servizi.clock)
        m_servizi.clock = &Clock::current();
    // A window without its pages has nothing to queue into and nothing to deliver from.
    if (!m_servizi.creaComposizione || !m_servizi.creaCoda)
        qFatal("CMainDlg: the composition and queue page factories must both be given");
    connect(&rubrica, &CRubrica::rubricaModificata, this, [this] {
        if (m_strip)
            m_strip->RicaricaDestinatari();
    });
    costruisciPropri();
}

CMainDlg::~CMainDlg()
{
    distruggi();
}

void CMainDlg::costruisciPropri()
{
    m_propri = {
        {command::Esci, [this] { accept(); }},
        {command::Info, [this] { Info(); }},
        {command::SalvaConfigurazione, [this] { SalvaConfigurazioneOra(); }},
        {command::HomePage, [this] { apriCollegamento(QUrl(QStringLiteral(BREVO_HOME_PAGE))); }},
        {command::ScriviEmail,
         [this] { apriCollegamento(QUrl(QStringLiteral("mailto:") + QStringLiteral(BREVO_AUTHOR_MAIL))); }},
        {command::Preferenze, [this] { ModificaPreferenze(); }},
        {command::Mostra, [this] { Mostra(); }},
        {command::Nascondi, [this] { Nascondi(); }},
        {command::ChiudiConConferma, [this] { ChiudiConConferma(); }},
        {command::StripInfo,
         [this] {
             if (m_servizi.infoStrip)
                 m_servizi.infoStrip(*this);
         }},
        {command::StripNascondiAuto,
         [this] {
             preferenze.StripOpz.StripNascondiAuto = preferenze.StripOpz.StripNascondiAuto ? 0 : 1;
             AggiornaStrip();
         }},
        {command::StripPrimoPiano,
         [this] {
             preferenze.StripOpz.StripPrimoPiano = preferenze.StripOpz.StripPrimoPiano ? 0 : 1;
             AggiornaStrip();
         }},
        {command::PortaInPrimoPiano, [this] { PortaInPrimoPiano(); }},
        {command::Guida, [this] { Guida(); }},
    };
}

void CMainDlg::costruisciMenu()
{
    const std::vector<Popup> popups = {
        {QT_TRANSLATE_NOOP("CMainDlg", "&Principale"),
         {{command::InviaOra, QT_TRANSLATE_NOOP("CMainDlg", "&Invia ora!\tF3")},
          {0, nullptr},
          {command::Esci, QT_TRANSLATE_NOOP("CMainDlg", "&Esci")}}},
        {QT_TRANSLATE_NOOP("CMainDlg", "&Modifica"),
         {{command::Taglia, QT_TRANSLATE_NOOP("CMainDlg", "&Taglia")},
          {command::Copia, QT_TRANSLATE_NOOP("CMainDlg", "&Copia")},
          {command::Incolla, QT_TRANSLATE_NOOP("CMainDlg", "&Incolla")},
          {command::EliminaSelezione, QT_TRANSLATE_NOOP("CMainDlg", "Elimina &selezione")},
          {command::SvuotaTesto, QT_TRANSLATE_NOOP("CMainDlg", "&Svuota testo")}}},
        {QT_TRANSLATE_NOOP("CMainDlg", "&Rubrica"),
         {{command::AggiungiContatto, QT_TRANSLATE_NOOP("CMainDlg", "&Aggiungi contatto\tF2")},
          {command::ModificaContatto, QT_TRANSLATE_NOOP("CMainDlg", "&Modifica contatto")},
          {command::EliminaContatto, QT_TRANSLATE_NOOP("CMainDlg", "&Elimina contatto")},
          {command::SelezionaTutti, QT_TRANSLATE_NOOP("CMainDlg", "Seleziona &tutti i contatti")},
          {command::SvuotaRubrica, QT_TRANSLATE_NOOP("CMainDlg", "S&vuota la rubrica")},
          {0, nullptr},
          {command::CaricaRubrica, QT_TRANSLATE_NOOP("CMainDlg", "&Carica una rubrica")},
          {command::ImportaRubrica, QT_TRANSLATE_NOOP("CMainDlg", "&Importa una rubrica")},
          {command::SalvaRubrica, QT_TRANSLATE_NOOP("CMainDlg", "&Salva la rubrica")},
          {command::RubricaComeTesto, QT_TRANSLATE_NOOP("CMainDlg", "Salva la rubrica come &testo")}}},
        {QT_TRANSLATE_NOOP("CMainDlg", "C&oda messaggi"),
         {{command::EliminaSelezionato, QT_TRANSLATE_NOOP("CMainDlg", "Elimina il messaggio &selezionato")},
          {command::AbilitaTutti, QT_TRANSLATE_NOOP("CMainDlg", "&Abilita tutti i messaggi in attesa")},
          {command::DisabilitaTutti, QT_TRANSLATE_NOOP("CMainDlg", "&Disabilita tutti i messaggi in attesa")},
          {command::EliminaInAttesa, QT_TRANSLATE_NOOP("CMainDlg", "Elimina tutti i messaggi in &attesa")},
          {command::EliminaInviati, QT_TRANSLATE_NOOP("CMainDlg", "Elimina tutti i messaggi &inviati")},
          {0, nullptr},
          {command::EsportaSelezionati,
           QT_TRANSLATE_NOOP("CMainDlg", "&Esporta come testo i messaggi selezionati")}}},
        {QT_TRANSLATE_NOOP("CMainDlg", "&Configura"),
         {{command::Preferenze, QT_TRANSLATE_NOOP("CMainDlg", "Modifica preferenze")},
          {command::SalvaConfigurazione, QT_TRANSLATE_NOOP("CMainDlg", "Salva configurazione ora")}}},
        {QT_TRANSLATE_NOOP("CMainDlg", "&?"),
         {{command::Guida, QT_TRANSLATE_NOOP("CMainDlg", "Guida\tF1")},
          {command::Info, QT_TRANSLATE_NOOP("CMainDlg", "Info..")},
          {0, nullptr},
          {command::HomePage, QT_TRANSLATE_NOOP("CMainDlg", "Collegati alla Home Page")},
          {command::ScriviEmail, QT_TRANSLATE_NOOP("CMainDlg", "Scrivimi una e-mail")}}},
    };
    auto* barra = new QMenuBar(this);
    for (const Popup& p : popups) {
        QMenu* menu = barra->addMenu(tr(p.titolo));
        m_menu.append(menu);
        for (const Voce& v : p.voci) {
            if (v.id == 0) {
                menu->addSeparator();
                continue;
            }
            QAction* a = menu->addAction(tr(v.testo));
            a->setData(v.id);
            const int id = v.id;
            connect(a, &QAction::triggered, this, [this, id] { comando(id); });
            if (id == command::SalvaConfigurazione)
                a->setStatusTip(tr("Memorizza provider, argomento e destinatario predefinito"));
        }
    }
    // The credentials submenu comes first in "&Configura".
    QMenu* configura = m_menu[4];
    auto* login = new QMenu(tr("Login e &Password..."), configura);
    configura->insertMenu(configura->actions().first(), login);
    m_menuCredenziali = std::make_unique<CredentialsMenu>(login, [this](int id) { comando(id); });
    layout()->setMenuBar(barra);
}

QMenu* CMainDlg::menuPrincipale(int posizione) const
{
    return posizione >= 0 && posizione < m_menu.size() ? m_menu[posizione] : nullptr;
}

void CMainDlg::inizializza()
{
    if (m_inizializzato)
        return;
    m_inizializzato = true;
    Prompter& prompter = *m_servizi.prompter;

    if (cartellaDati.isEmpty())
        cartellaDati = QDir::currentPath();
    // A phone book not made yet is an empty one: the first start has nothing to report. One that
    // is there and cannot be read, or is damaged, is still said (and kept from being written over).
    if (!checkedFile::mancante(fileRubrica()))
        rubrica.CaricaRubrica(fileRubrica(), QStringLiteral("dat"), prompter, true);
    // From now on every change is written at once, not only at exit: a contact added here is then
    // known to brevomatrix-cli --contact, and a crash no longer loses it.
    connect(&rubrica, &CRubrica::rubricaModificata, this, &CMainDlg::rubricaModificata);
    setWindowIcon(QIcon(QStringLiteral(":/icone/brevomatrix.png")));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    costruisciMenu();

    preferenze.Carica(CPreferenze::kChiave, *m_servizi.registro, prompter);
    ControllaDisconnessioneAuto(false);
    controlloVersionePendente = preferenze.NoControlloVersioni == 0;
    AggiornaStrip();
    if (preferenze.CurVer != versionCheck::kVersione)
        segnalaNuovaVersione = true;

    m_pagine = new QTabWidget(this);
    m_pagine->setFocusPolicy(Qt::TabFocus);
    auto* contenitore = new QWidget(this);
    auto* margini = new QVBoxLayout(contenitore);
    margini->setContentsMargins(7, 7, 7, 7);
    margini->addWidget(m_pagine);
    layout->addWidget(contenitore, 1);

    QWidget* comp = m_servizi.creaComposizione(*this);
    m_paginaComposizione = comp;
    m_composizione = dynamic_cast<CompositionPage*>(comp);
    m_pagine->addTab(comp, tr("Composizione messaggi"));
    QWidget* coda = m_servizi.creaCoda(*this);
    m_paginaCoda = coda;
    m_coda = dynamic_cast<QueuePage*>(coda);
    m_pagine->addTab(coda, tr("Messaggi in attesa"));
    m_pagine->setCurrentIndex(1);
    m_pagine->setCurrentIndex(0);
    if (m_strip)
        m_strip->RicaricaDestinatari();

    setWindowTitle(kTitolo);
    if (m_servizi.credenziali)
        m_servizi.credenziali->CostruisciMenuCredenziali(*m_menuCredenziali);

    m_barra = new CInfoStatusBar(this);
    layout->addWidget(m_barra);
    AggiornaContatori();

    m_timer = new ConnectionTimer(*m_servizi.online, this);
    m_timer->controlloVersionePendente = controlloVersionePendente;
    m_timer->avviaControlloVersione = [this] { avviaControlloVersione(); };
    m_timer->inviaAppenaConnesso = [this] { return preferenze.InviaAppenaConnesso != 0; };
    m_timer->inviaOra = [this] {
        if (m_coda)
            m_coda->InviaOra();
    };
    m_timer->avvia();

    m_icona = new TrayIcon(*this);
    if (preferenze.IconaTrayBar)
        AggiungiIcona();
    // Without a taskbar button from the first map on, the window never flashes one.
    taskbarState::imposta(this, preferenze.IconaTaskBar != 0);

    adjustSize();
    if (QScreen* s = screen())
        move(s->availableGeometry().center() - rect().center());
    if (m_paginaComposizione)
        m_paginaComposizione->setFocus();
}

QString CMainDlg::fileRubrica() const
{
    return QDir(cartellaDati).filePath(QStringLiteral("Rubrica.dat"));
}

void CMainDlg::rubricaModificata()
{
    if (m_distrutto)
        return; // the exit writes it
    auto bytes = rubrica.ContenutoFile(fileRubrica(), QStringLiteral("sm2"));
    if (!bytes) {
        if (!m_erroreRubricaDetto)
            m_servizi.prompter->tell(bytes.error(), tr("Errore"), Prompter::Icon::Stop);
        m_erroreRubricaDetto = true;
        return;
    }
    m_rubricaDaScrivere = std::move(*bytes);
    m_rubricaDovuta = true;
    scriviRubrica();
}

void CMainDlg::scriviRubrica()
{
    // One write at a time, the newest form next: changes made while one is on its way are
    // written together once it is done.
    if (!m_rubricaDovuta || m_scritturaRubrica.occupato() || m_distrutto)
        return;
    m_rubricaDovuta = false;
    auto errore = std::make_shared<QString>();
    m_scritturaRubrica.avvia(
        false,
        [path = fileRubrica(), bytes = std::move(m_rubricaDaScrivere), errore] {
            checkedFile::ErroreScrittura e;
            if (!checkedFile::scrivi(path, bytes, checkedFile::Sincronizza::Si, &e))
                *errore = e.testo(CRubrica::kImpossibileSalvare(), QFileInfo(path).fileName());
        },
        [this, errore] {
            if (m_distrutto)
                return;
            if (errore->isEmpty()) {
                m_erroreRubricaDetto = false;
            } else if (!m_erroreRubricaDetto) {
                m_erroreRubricaDetto = true;
                m_servizi.prompter->tell(*errore, tr("Errore"), Prompter::Icon::Stop);
            }
            scriviRubrica();
        });
    m_rubricaDaScrivere.clear();
}

void CMainDlg::distruggi()
{
    if (!m_inizializzato || m_distrutto)
        return;
    m_distrutto = true;
    if (m_timer)
        m_timer->ferma();
    // A check still running keeps running; its outcome no longer has anywhere to go.
    delete m_controllo;
    m_controllo = nullptr;
    preferenze.SalvaContatori(CPreferenze::kChiave, *m_servizi.registro);
    RimuoviIcona();
    // After the write in flight, which would otherwise land over this one.
    m_scritturaRubrica.attendi();
    rubrica.SalvaRubrica(fileRubrica(), QStringLiteral("sm2"), *m_servizi.prompter);
    // The desktop bar goes first; then the composition page, then the queue page and its files.
    distruggiStrip();
    if (m_paginaComposizione)
        delete m_paginaComposizione.data();
    m_composizione = nullptr;
    if (m_coda)
        m_coda->chiudi();
    m_coda = nullptr;
    if (m_paginaCoda)
        delete m_paginaCoda.data();
    if (m_guida)
        delete m_guida.data();
    if (m_annuncio)
        delete m_annuncio.data();
    Q_EMIT distrutto();
}

void CMainDlg::richiediChiusura()
{
    m_chiusuraRichiesta = true;
    // A modal box (the start-up's, the sheet, a question) would keep its own loop running.
    chiudiAncheIDialoghi();
}

QWidget* CMainDlg::paginaAttiva() const
{
    return m_pagine ? m_pagine->currentWidget() : nullptr;
}

void CMainDlg::showCompositionPage()
{
    if (m_pagine && m_paginaComposizione)
        m_pagine->setCurrentWidget(m_paginaComposizione);
}

bool CMainDlg::comando(int id)
{
    if (id >= command::PrimoCredenziali && id <= command::UltimoCredenziali) {
        if (m_servizi.credenziali && m_servizi.dialogoLogin)
            m_servizi.credenziali->ModificaCredenziali(id, *m_servizi.dialogoLogin, *m_menuCredenziali,
                                                       *m_servizi.prompter);
        return true;
    }
    if (gestisciComando(id))
        return true;
    QWidget* pagina = paginaAttiva();
    if (!pagina)
        return false;
    if (auto* g = dynamic_cast<CommandHandler*>(pagina); g && g->gestisciComando(id))
        return true;
    // Not the page's own: every window inside it gets it, so the phone-book list and the text box
    // take theirs without the page knowing them.
    bool gestito = false;
    const auto figli = pagina->findChildren<QObject*>();
    for (QObject* o : figli) {
        if (auto* g = dynamic_cast<CommandHandler*>(o))
            gestito = g->gestisciComando(id) || gestito;
    }
    return gestito;
}

bool CMainDlg::gestisciComando(int id)
{
    const auto it = m_propri.constFind(id);
    if (it == m_propri.constEnd())
        return false;
    it.value()();
    return true;
}

OpzioniInvio CMainDlg::opzioniInvio() const
{
    OpzioniInvio o;
    o.SpedisciSecondoOrario = preferenze.SpedisciSecondoOrario != 0;
    o.DisconnettiAuto = preferenze.DisconnettiAuto != 0;
    o.NoFinestreErrore = preferenze.NoFinestreErrore != 0;
    o.ModalitaDebug = preferenze.ModalitaDebug != 0;
    o.ChiudiDopoInvio = preferenze.ChiudiDopoInvio != 0;
    o.timeout = preferenze.timeout;
    o.silenzio = preferenze.oreSilenzio();
    return o;
}

void CMainDlg::ControllaDisconnessioneAuto(bool salvaPreferenze)
{
    if (!preferenze.DisconnettiAuto)
        return;
    // The connection manager may take seconds to answer: the window does not wait for it, and
    // the option is cleared when the answer says it cannot work.
    DialUpLine* linea = m_servizi.linea;
    auto raggiungibile = std::make_shared<bool>(false);
    const bool subito = !linea || !linea->attende();
    m_verificaLinea.avvia(
        subito, [linea, raggiungibile] { *raggiungibile = linea && linea->disponibile(); },
        [this, raggiungibile, salva = salvaPreferenze && !subito] {
            if (m_distrutto || Dispatcher::ControllaRas(*raggiungibile, *m_servizi.prompter))
                return;
            preferenze.DisconnettiAuto = 0;
            // The sheet's caller has stored the preferences already, with the option still set.
            if (salva)
                preferenze.Salva(CPreferenze::kChiave, *m_servizi.registro, *m_servizi.prompter);
            if (m_coda)
                m_coda->aggiornaControlli();
        });
}

void CMainDlg::AggiornaStrip()
{
    const CStripOpz& o = preferenze.StripOpz;
    if (!o.StripVisibile) {
        distruggiStrip();
        return;
    }
    if (!m_strip) {
        if (!m_servizi.creaStrip)
            return;
        m_strip = m_servizi.creaStrip(*this);
        if (!m_strip) {
            m_servizi.prompter->ask(tr("Impossibile creare Zelvabar !!!!"), QString(), Prompter::Icon::None,
                                    Prompter::Buttons::Ok);
            return;
        }
    }
    m_strip->ApplicaOpzioni(o.StripVisibile != 0, o.StripNascondiAuto != 0, o.StripBordo,
                            o.StripPrimoPiano != 0);
    m_strip->DisponiControlli();
    m_strip->finestra()->show();
    m_strip->RicaricaDestinatari();
}

void CMainDlg::distruggiStrip()
{
    delete m_strip;
    m_strip = nullptr;
}

bool CMainDlg::AccodaDaStrip(const QByteArray& testo, const Cellulare& contatto)
{
    CSMS messaggio = preferenze.modello;
    messaggio.testo = testo;
    messaggio.destinatario = contatto;
    messaggio.orario = m_servizi.clock->now();
    if (m_composizione && m_composizione->providerRichiedeLogin() &&
        !checkCredentials(preferenze.modello.provider, messaggio))
        return false;
    if (!m_coda)
        return false;
    m_coda->AggiungiMessaggio(messaggio);
    return true;
}

bool CMainDlg::checkCredentials(const QByteArray& provider, CSMS& messaggio)
{
    if (!m_servizi.credenziali || !m_servizi.dialogoLogin || !m_menuCredenziali)
        return false;
    return m_servizi.credenziali->ControllaCredenziali(provider, messaggio, *m_servizi.dialogoLogin,
                                                       *m_menuCredenziali, *m_servizi.prompter);
}

std::optional<QString> CMainDlg::AccodaMessaggiEsterni(std::vector<CSMS>& messaggi)
{
    if (!m_inizializzato || m_distrutto || !m_coda)
        return tr("il programma non ha una coda in cui accodarli");
    for (CSMS& m : messaggi)
        m_coda->AggiungiMessaggio(m);
    return std::nullopt;
}

void CMainDlg::AggiornaContatori()
{
    if (m_barra)
        m_barra->mostra({contatori.maxCaratteri, contatori.numMessaggi, contatori.caratteriImmessi,
                         contatori.posizioneCursore, contatori.caratteriSelezionati});
}

void CMainDlg::SalvaConfigurazioneOra()
{
    if (m_composizione) {
        if (auto c = m_composizione->primoContattoSelezionato())
            preferenze.modello.destinatario = *c;
    }
    preferenze.Salva(CPreferenze::kChiave, *m_servizi.registro, *m_servizi.prompter);
}

void CMainDlg::ModificaPreferenze()
{
    if (m_composizione) {
        if (auto c = m_composizione->primoContattoSelezionato())
            preferenze.modello.destinatario = *c;
    }
    CConfigSheet foglio(*m_servizi.prompter, this);
    foglio.daPreferenze(preferenze);
    foglio.vari()->impostaControlloPossibile(controlloPossibile());
    foglio.vari()->impostaTrayDisponibile(trayPresente());
    if (foglio.exec() != QDialog::Accepted)
        return;
    const CPreferenze prima = preferenze;
    foglio.inPreferenze(preferenze);
    ControllaDisconnessioneAuto(true);
    if (preferenze.IconaTaskBar != prima.IconaTaskBar)
        MostraInTaskBar(preferenze.IconaTaskBar != 0);
    if (preferenze.IconaTrayBar != prima.IconaTrayBar) {
        if (preferenze.IconaTrayBar)
            AggiungiIcona();
        else
            RimuoviIcona();
    }
    preferenze.Salva(CPreferenze::kChiave, *m_servizi.registro, *m_servizi.prompter);
    QWidget* attiva = paginaAttiva();
    if (attiva && attiva == m_paginaCoda && m_coda)
        m_coda->aggiornaControlli();
    if (attiva && attiva == m_paginaComposizione && m_composizione) {
        m_composizione->aggiornaControlli();
        m_composizione->testoModificato();
    }
    AggiornaStrip();
}

void CMainDlg::AggiungiIcona()
{
    if (m_icona)
        m_icona->aggiungi();
}

void CMainDlg::RimuoviIcona()
{
    if (m_icona)
        m_icona->rimuovi();
}

void CMainDlg::MostraInTaskBar(bool on)
{
    hide();
    taskbarState::imposta(this, on);
    showNormal();
    taskbarState::imposta(this, on);
}

void CMainDlg::Mostra()
{
    // Minimised, with or without a taskbar button, the window is restored: a show alone leaves it
    // iconified. Hidden from the minimise box, it still counts as minimised, and clearing the state
    // (which maps the window) is then the show itself.
    if ((isMinimized() || m_minimizzataSuWayland) && suWayland()) {
        // A Wayland client cannot take its window out of the minimised state, and without a
        // taskbar the user may have no way to do it either: mapped anew, it is a window again.
        m_minimizzataSuWayland = false;
        hide();
        setWindowState(windowState() & ~Qt::WindowMinimized);
    } else if (isMinimized()) {
        setWindowState(windowState() & ~Qt::WindowMinimized);
    }
    show();
    raise();
    // A window without a taskbar button is never given the focus by some window managers
    // (openbox among them); a shown window takes it, so the keys work at once.
    activateWindow();
    davantiIlDialogo();
}

bool CMainDlg::suWayland()
{
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

void CMainDlg::davantiIlDialogo()
{
    // A dialog open over the window comes along in front of it: it is where the keys go, and a
    // dialog covered by another program could otherwise not be found again.
    QWidget* dialogo = QApplication::activeModalWidget();
    if (!dialogo || dialogo == this || !dialogo->isVisible())
        return;
    dialogo->raise();
    dialogo->activateWindow();
}

bool CMainDlg::dialogoAperto() const
{
    const QWidget* dialogo = QApplication::activeModalWidget();
    return dialogo && dialogo != this && dialogo->isVisible();
}

bool CMainDlg::trayPresente() const
{
    return m_servizi.trayDisponibile ? m_servizi.trayDisponibile() : QSystemTrayIcon::isSystemTrayAvailable();
}

bool CMainDlg::puoNascondersi() const
{
    return !preferenze.IconaTaskBar && m_icona && m_icona->presente() && trayPresente();
}

void CMainDlg::Nascondi()
{
    // Without a tray host (a bare X server, a desktop without a notification area) a hidden
    // window could never be found again: it is minimised instead.
    if (!puoNascondersi())
        showMinimized();
    else
        hide();
}

void CMainDlg::PortaInPrimoPiano(const QByteArray& tokenWayland, const QByteArray& idAvvio)
{
    activation::prepara(tokenWayland);
    Mostra();
    activation::concludi(this, idAvvio);
    qCDebug(lcFinestra) << "in primo piano: minimizzata" << isMinimized() << "visibile" << isVisible()
                        << "token" << !tokenWayland.isEmpty() << "id di avvio" << !idAvvio.isEmpty();
}

void CMainDlg::ChiudiConConferma()
{
    if (m_servizi.prompter->ask(tr("Sei sicuro di voler chiudere Brevomatrix?"),
                                tr("Davvero vuoi chiudermi?"), Prompter::Icon::Question,
                                Prompter::Buttons::YesNo) == Prompter::Answer::Yes)
        chiudiAncheIDialoghi();
}

void CMainDlg::chiudiAncheIDialoghi()
{
    // Asked from the tray or the bar while a dialog is open: its own loop would keep the program
    // running, so it closes first, as its close box would close it.
    while (QWidget* w = QApplication::activeModalWidget()) {
        if (w == this || !w->close())
            break;
    }
    accept();
}

bool CMainDlg::visibileDavvero() const
{
    return isVisible() && !isMinimized();
}

bool CMainDlg::controlloPossibile() const
{
    return m_servizi.httpAggiornamenti && !m_servizi.urlAggiornamenti.isEmpty();
}

void CMainDlg::avviaControlloVersione()
{
    if (m_controllo || !controlloPossibile())
        return;
    const quint32 primo = versionCheck::primoCampo(preferenze, segnalaNuovaVersione);
    const QByteArray corpo = versionCheck::rapporto(primo, versionCheck::serialeVolume(), preferenze.hm);
    m_controllo = new VersionCheck(*m_servizi.httpAggiornamenti, this);
    connect(m_controllo, &VersionCheck::finito, this, [this](const versionCheck::Esito& esito) {
        preferenze.CurVer = esito.curVer();
        // The announcement does not block the window: the program goes on while it is shown.
        if (esito.annuncio) {
            delete m_annuncio.data();
            auto* box = new AnnouncementDialog(*esito.annuncio, this);
            box->setAttribute(Qt::WA_DeleteOnClose);
            m_annuncio = box;
            box->show();
        }
    });
    m_controllo->avvia(m_servizi.urlAggiornamenti, corpo);
}

void CMainDlg::Guida()
{
    if (!m_guida) {
        // A window of its own, not one of the main window's: a modal dialog open over the main
        // window (F1 from the sheet) would otherwise block the help as well, and the window
        // manager would keep it behind the main window. The main window deletes it.
        auto* g = new HelpDialog(nullptr);
        g->setAttribute(Qt::WA_DeleteOnClose);
        m_guida = g;
    }
    m_guida->show();
    m_guida->raise();
    m_guida->activateWindow();
}

void CMainDlg::Info()
{
    CAboutDlg info(m_servizi.apri, this);
    info.exec();
}

void CMainDlg::apriCollegamento(const QUrl& url)
{
    const bool ok = m_servizi.apri ? m_servizi.apri(url) : QDesktopServices::openUrl(url);
    // QDesktopServices gives no error number: the box names "no program for this address".
    if (!ok)
        m_servizi.prompter->ask(tr("Impossibile collegarsi. Errore %1").arg(kNessunGestore, 0, 16),
                                kAttenzione(), Prompter::Icon::Warning, Prompter::Buttons::Ok);
}

void CMainDlg::closeEvent(QCloseEvent* e)
{
    // The close button ends the program without asking, as "&Esci" does.
    e->accept();
    QDialog::closeEvent(e);
}

void CMainDlg::keyPressEvent(QKeyEvent* e)
{
    // Escape does not close the program: only the ways the user knows do.
    if (e->key() == Qt::Key_Escape) {
        e->ignore();
        return;
    }
    QDialog::keyPressEvent(e);
}

void CMainDlg::changeEvent(QEvent* e)
{
    QDialog::changeEvent(e);
    if (e->type() == QEvent::WindowStateChange && isMinimized() && suWayland())
        m_minimizzataSuWayland = true;
    // Active again: the user got it back through the desktop's own means.
    if (e->type() == QEvent::ActivationChange && isActiveWindow())
        m_minimizzataSuWayland = false;
    if (e->type() == QEvent::WindowStateChange && isMinimized() && puoNascondersi()) {
        // The minimise box hides the window when only the tray icon can bring it back.
        // Later, once the manager has finished iconifying. The minimised state stays until the
        // next show: clearing it now would map the window again, an empty frame on screen.
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (isMinimized() && puoNascondersi())
                    hide();
            },
            Qt::QueuedConnection);
    }
}

void CMainDlg::showEvent(QShowEvent* e)
{
    // Before Qt maps the window: the manager erased the state when the window was hidden, and reads
    // it afresh at the map.
    if (m_inizializzato && !e->spontaneous())
        taskbarState::imposta(this, preferenze.IconaTaskBar != 0);
    QDialog::showEvent(e);
}

bool CMainDlg::nativeEvent(const QByteArray& tipo, void* messaggio, qintptr* risultato)
{
    if (m_inizializzato && tipo == "xcb_generic_event_t") {
        const auto* ev = static_cast<const xcb_generic_event_t*>(messaggio);
        if ((ev->response_type & 0x7f) == XCB_MAP_NOTIFY &&
            reinterpret_cast<const xcb_map_notify_event_t*>(ev)->window == xcb_window_t(winId()))
            taskbarState::mappata(this, preferenze.IconaTaskBar != 0);
    }
    return QDialog::nativeEvent(tipo, messaggio, risultato);
}
