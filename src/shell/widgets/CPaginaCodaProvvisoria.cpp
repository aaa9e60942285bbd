/*
 * Joins a queue store and a dispatcher to a label of counts. The constructor loads the lists,
 * builds the dispatcher on them, then hands it its settings and connects its signals. Added
 * messages go to the store and sending runs in the dispatcher; both lead back to a refresh of the
 * label. Closing stops the dispatcher before the lists are saved.
 */
#include "shell/widgets/CPaginaCodaProvvisoria.h"

#include "delivery/CDispatcher.h"
#include "providers/HttpClient.h"
#include "records/CCodaStore.h"
#include "shell/widgets/CMainDlg.h"

#include <QLabel>
#include <QVBoxLayout>

CPaginaCodaProvvisoria::CPaginaCodaProvvisoria(CMainDlg& main) : m_main(main)
{
    setObjectName(QStringLiteral("paginaCoda"));
    Prompter& prompter = *main.servizi().prompter;
    m_coda = std::make_unique<CCodaStore>(main.cartellaDati);
    m_coda->CaricaCode(prompter);
    m_coda->attivaSalvataggioContinuo(&prompter);

    m_dispatcher = std::make_unique<CDispatcher>(*m_coda, prompter, *main.servizi().clock);
    // Without a composition page no providers are set here, so that page has to be created first.
    if (main.paginaComposizione())
        m_dispatcher->impostaProvider(main.paginaComposizione()->providers());
    m_dispatcher->impostaCredenziali(main.servizi().credenziali);
    m_dispatcher->impostaLinea(main.servizi().linea);
    // A function, so the options are read from the window at each call instead of being fixed now.
    m_dispatcher->impostaOpzioni([&main] { return main.opzioniInvio(); });
    // The senders raise their boxes on the worker: the dispatcher brings them to this thread.
    setSenderPrompter(&m_dispatcher->prompterUi());
    connect(m_dispatcher.get(), &CDispatcher::consegnato, this, [&main] { ++main.preferenze.hm; });
    connect(m_dispatcher.get(), &CDispatcher::ChiudiDopoInvio, this, [&main] { main.accept(); });
    connect(m_dispatcher.get(), &CDispatcher::cicloTerminato, this, [this] { aggiornaControlli(); });

    auto* layout = new QVBoxLayout(this);
    m_nota = new QLabel(this);
    m_nota->setAlignment(Qt::AlignCenter);
    m_nota->setWordWrap(true);
    layout->addWidget(m_nota);
    aggiornaControlli();
}

CPaginaCodaProvvisoria::~CPaginaCodaProvvisoria()
{
    // Does nothing after an explicit close; otherwise the window's services must still be alive
    // here.
    chiudi();
}

void CPaginaCodaProvvisoria::AggiungiMessaggio(CSMS& messaggio)
{
    m_coda->AggiungiMessaggio(messaggio);
    aggiornaControlli();
}

void CPaginaCodaProvvisoria::InviaOra()
{
    m_dispatcher->AvviaInvio();
}

void CPaginaCodaProvvisoria::aggiornaControlli()
{
    // One lock covers both sizes, so the two counts belong to the same moment.
    std::lock_guard lock(m_coda->mutexCoda());
    m_nota->setText(QStringLiteral("Messaggi in attesa: %1\nMessaggi inviati: %2")
                        .arg(m_coda->listaInAttesa.size())
                        .arg(m_coda->listaSpediti.size()));
}

void CPaginaCodaProvvisoria::chiudi()
{
    if (m_chiusa)
        return;
    m_chiusa = true;
    // A run still going stops after its message; its outcome reaches the lists before they are written.
    m_dispatcher->interrompi();
    // A false result only starts another wait: saving cannot begin until the dispatcher reports
    // its end.
    while (!m_dispatcher->attendiFine(60'000)) {
    }
    // The prompter belongs to the dispatcher, which dies with this page, so the senders must not
    // keep the pointer.
    setSenderPrompter(nullptr);
    m_coda->SalvaCode(*m_main.servizi().prompter);
}

bool CPaginaCodaProvvisoria::gestisciComando(int id)
{
    if (id == comando::InviaOra) {
        InviaOra();
        return true;
    }
    return false;
}
