#include "delivery/Dispatcher.h"

#include "delivery/DialUpLine.h"
#include "providers/Credentials.h"
#include "providers/HttpClient.h"
#include "providers/MailTransport.h"
#include "records/Clock.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QMetaMethod>
#include <QSemaphore>
#include <QThread>
#include <QtDebug>

#include <algorithm>
#include <map>
#include <system_error>
#include <vector>

namespace {
// This file's texts, one context of the translations.
struct Testi
{
    Q_DECLARE_TR_FUNCTIONS(Dispatcher)
};
} // namespace

namespace {

// A function: the translator is installed after static initialisation.
QString kErrore()
{
    return Testi::tr("Errore");
}
// A function: the translator is installed after static initialisation.
QString kAttenzione()
{
    return Testi::tr("Attenzione");
}
// The old sentence, naming what hangs up here: the connection manager on the system bus (the old
// program named its dial-up library, which does not exist on this system).
QString rasNonCaricata()
{
    return QCoreApplication::translate("Dispatcher", "Impossibile raggiungere \"NetworkManager\" sul bus di "
                                                     "sistema.\nNon può essere utilizzata la disconnesisone "
                                                     "automatica");
}
QString rasSenzaFunzioni()
{
    return QCoreApplication::translate("Dispatcher", "Impossibile raggiungere \"NetworkManager\" sul bus di "
                                                     "sistema.\nNon può essere effettuata la disconnesisone "
                                                     "automatica");
}

} // namespace

Dispatcher::Dispatcher(QueueStore& coda, Prompter& prompter, const Clock& clock, QObject* parent)
    : QObject(parent), m_coda(coda), m_prompter(prompter), m_clock(clock), m_stato(coda.cartellaDati())
{
    qRegisterMetaType<TentativoInvio>();
    qRegisterMetaType<QueueStore::Nodo>();
    connect(&m_timerCoda, &QTimer::timeout, this, &Dispatcher::OnTimerCoda);
    // Emitted under the queue lock, by whichever thread changes the list: the run learns at once
    // which of the nodes it walks are gone. Only a run needs to know: between runs the set would
    // only grow.
    connect(
        &m_coda, &QueueStore::messaggioInRimozione, this,
        [this](QueueStore::Nodo n) {
            if (m_invioInCorso)
                segnaRimosso(&*n);
        },
        Qt::DirectConnection);
    connect(
        &m_coda, &QueueStore::messaggiInRimozione, this,
        [this](const std::vector<QueueStore::Nodo>& nodi) {
            if (!m_invioInCorso)
                return;
            for (QueueStore::Nodo n : nodi)
                segnaRimosso(&*n);
        },
        Qt::DirectConnection);
    connect(
        &m_coda, &QueueStore::messaggioAggiunto, this, [this](QueueStore::Nodo n) { m_rimossi.erase(&*n); },
        Qt::DirectConnection);
    connect(&m_coda, &QueueStore::ripianifica, this, &Dispatcher::Ripianifica);
    connect(&m_coda, &QueueStore::codeSalvate, this, &Dispatcher::fermaTimer);
}

Dispatcher::~Dispatcher()
{
    m_chiusura = true;
    // A closing program does not wait for a gateway: the run in flight gives up its request.
    if (m_invioInCorso)
        interrompi();
    m_interrompi = true;
    if (m_worker.joinable())
        m_worker.join();
}

void Dispatcher::interrompi()
{
    m_interrompi = true;
    if (const std::shared_ptr<HttpClient> client = httpClient())
        client->interrompi();
    if (const std::shared_ptr<MailTransport> transport = mailTransport())
        transport->interrompi();
}

void Dispatcher::impostaProvider(const ProviderList& providers)
{
    std::lock_guard lock(m_providerMutex);
    m_provider = providers; // each handle clones its definition
}

void Dispatcher::sulThreadUi(const std::function<void()>& f)
{
    if (QThread::currentThread() == thread()) {
        f();
        return;
    }
    auto done = std::make_shared<QSemaphore>();
    QMetaObject::invokeMethod(
        this,
        [f, done] {
            f();
            done->release();
        },
        Qt::QueuedConnection);
    // A closing program does not answer any more; the worker then gives up waiting.
    while (!done->tryAcquire(1, 50)) {
        if (m_chiusura)
            return;
    }
}

Prompter::Answer Dispatcher::UiPrompter::ask(const QString& text, const QString& caption, Icon icon,
                                             Buttons buttons)
{
    auto answer = std::make_shared<Answer>(buttons == Buttons::Ok ? Answer::Ok : Answer::No);
    m_owner.sulThreadUi([this, answer, text, caption, icon, buttons] {
        *answer = m_owner.m_prompter.ask(text, caption, icon, buttons);
    });
    return *answer;
}

std::optional<QString> Dispatcher::UiPrompter::chooseFile(const FileRequest& request)
{
    auto chosen = std::make_shared<std::optional<QString>>();
    m_owner.sulThreadUi([this, chosen, request] { *chosen = m_owner.m_prompter.chooseFile(request); });
    return *chosen;
}

void Dispatcher::armaTimer(qint64 secondi)
{
    // A wait longer than one timer can hold is covered in steps: each firing starts a run, which
    // finds the message not yet due and arms the rest.
    const qint64 ms = std::clamp<qint64>(secondi * 1000, 10, kAttesaMassimaMs);
    m_timerCoda.start(int(ms));
}

void Dispatcher::fermaTimer()
{
    m_timerCoda.stop();
}

void Dispatcher::AvviaInvio()
{
    if (m_invioInCorso.exchange(true))
        return; // the running run is left alone
    {
        std::lock_guard lock(m_coda.mutexCoda());
        if (m_coda.listaInAttesa.empty()) {
            m_invioInCorso = false;
            return;
        }
    }
    Q_EMIT invioOraAbilitato(false);
    if (m_worker.joinable())
        m_worker.join(); // the previous run has handed over its end already
    m_interrompi = false;
    m_fermatoPerSalvataggio = false;
    if (const std::shared_ptr<HttpClient> client = httpClient())
        client->riprendi();
    if (const std::shared_ptr<MailTransport> transport = mailTransport())
        transport->riprendi();
    try {
        m_worker = std::thread([this] { CicloInvio(); });
    } catch (const std::system_error&) {
        m_prompter.ask(Testi::tr("Impossibile inivare i messaggi"), kErrore(), Prompter::Icon::Warning,
                       Prompter::Buttons::Ok);
        m_invioInCorso = false;
        Q_EMIT invioOraAbilitato(true);
    }
}

void Dispatcher::CicloInvio()
{
    sulThreadUi([this] { fermaTimer(); });
    OpzioniInvio opzioni;
    sulThreadUi([this, &opzioni] { opzioni = m_opzioni(); });

    const auto post = [this](std::function<void()> f) {
        QMetaObject::invokeMethod(this, std::move(f), Qt::QueuedConnection);
    };

    Fine fine;
    struct Credenziale
    {
        QByteArray password;
        QString errore;
    };
    std::map<QByteArray, Credenziale> credenziali; // by the definition's name, for this run only
    {
        std::lock_guard lock(m_coda.mutexCoda());
        m_rimossi.clear();
        m_visitati.clear();
        // Another process may have delivered since the last run: its counts are the ones on disk.
        std::lock_guard slock(m_statoMutex);
        m_silenzio = opzioni.silenzio;
        QString why;
        if (!m_stato.carica(&why))
            qWarning().noquote() << DeliveryState::kNomeFile << why;
        m_stato.pota(m_coda.listaInAttesa, m_clock.now());
    }
    const auto salvaStato = [this] {
        // Called with m_statoMutex held. What cannot be written is only a count lost for a restart.
        QString why;
        if (!m_stato.salva(&why))
            qWarning().noquote() << DeliveryState::kNomeFile << why;
    };
    const auto rinvia = [&fine](qint32 t) {
        if (fine.prossimoRinviato == 0 || t < fine.prossimoRinviato)
            fine.prossimoRinviato = t;
    };
    // The walk goes in planned-time order, as the queue shows the messages; a message added during
    // the run that is due by the time the walk reaches the end is taken in a further pass.
    for (bool primo = true;; primo = false) {
        std::vector<QueueStore::Nodo> giro;
        {
            std::lock_guard lock(m_coda.mutexCoda());
            for (auto it = m_coda.listaInAttesa.begin(); it != m_coda.listaInAttesa.end(); ++it) {
                if (!m_visitati.count(&*it))
                    giro.push_back(it);
            }
            std::stable_sort(giro.begin(), giro.end(), [](auto a, auto b) { return a->orario < b->orario; });
        }
        if (giro.empty()) {
            if (primo)
                m_prompterUi.ask(Testi::tr("Nessun elemento in coda?!?!?!"), kAttenzione(),
                                 Prompter::Icon::Warning, Prompter::Buttons::Ok);
            break;
        }

        bool fermato = false;
        for (QueueStore::Nodo n : giro) {
            if (m_interrompi) {
                fermato = true;
                break;
            }
            if (m_coda.salvataggioContinuo() && m_coda.salvataggioFallito()) {
                // An outcome that is not on disk would be delivered again after a crash, and
                // so would every further one: nothing more goes out until the files can be written.
                m_fermatoPerSalvataggio = true;
                m_prompterUi.ask(Testi::tr("Invio interrotto: non è stato possibile salvare la coda dei "
                                           "messaggi. I messaggi rimasti restano in attesa, per non "
                                           "spedirli due volte."),
                                 kErrore(), Prompter::Icon::Stop, Prompter::Buttons::Ok);
                fermato = true;
                break;
            }
            CSMS copia;
            std::unique_ptr<CProvider> provider;
            DeliveryState::Attesa attesa;
            {
                std::lock_guard lock(m_coda.mutexCoda());
                if (rimosso(&*n))
                    continue;
                const qint32 now = m_clock.now();
                if (n->orario > now) {
                    fine.fermatoANonScaduto = true;
                    fine.orarioNonScaduto = n->orario;
                    fermato = true;
                    break;
                }
                m_visitati.insert(&*n);
                if (n->stato != CSMS::InAttesa)
                    continue; // disabled, failed, in delivery
                {
                    std::lock_guard plock(m_providerMutex);
                    if (const CProvider* def = FindProvider(m_provider, n->provider))
                        provider = def->Clone();
                }
                {
                    std::lock_guard slock(m_statoMutex);
                    attesa = m_stato.orarioEffettivo(*n, provider.get(), opzioni.silenzio, now);
                }
                if (attesa.orario > now) {
                    // Quiet hours are the user's own schedule: nothing to report, as for a message
                    // not yet due. A limit or a pause is, every time it holds a message back.
                    rinvia(attesa.orario);
                    if (attesa.perche != DeliveryState::Attesa::Silenzio)
                        post([this, copia = *n, attesa] {
                            Q_EMIT tentativo({copia, TentativoInvio::Rinviato, attesa.motivo});
                        });
                    continue;
                }
                ++fine.tentativi;
                if (provider)
                    n->stato = CSMS::InInvio;
                copia = *n;
            }

            if (!provider) {
                // The message stays pending: the next run tries again.
                m_prompterUi.ask(
                    Testi::tr(
                        "Dati del provider non più esistenti. Eliminare il messaggio o correggere i dati"),
                    kErrore(), Prompter::Icon::Stop, Prompter::Buttons::Ok);
                post([this, n, copia] {
                    Q_EMIT immagineMessaggio(n, kImmagineFallito);
                    Q_EMIT tentativo({copia, TentativoInvio::ProviderMancante, {}});
                });
                continue;
            }
            // Only a window shows a message in delivery; without one, the event would only cost the
            // run a wake-up of the UI thread per message.
            if (isSignalConnected(QMetaMethod::fromSignal(&Dispatcher::immagineMessaggio)))
                post([this, n] { Q_EMIT immagineMessaggio(n, kImmagineInInvio); });

            // The stored password, read once per provider in a run. One that is stored but cannot be
            // opened fails the message: sending it without would only be refused by the gateway,
            // and the user would never learn that the key is the trouble.
            QString senzaPassword;
            if (copia.password.isEmpty() && provider->needsLogin && m_credenziali) {
                auto [it, nuovo] = credenziali.try_emplace(provider->name);
                if (nuovo) {
                    QString why;
                    if (const auto coppia = m_credenziali->leggi(provider->name, &why))
                        it->second.password = coppia->password;
                    it->second.errore = why;
                    if (!why.isEmpty() && !opzioni.NoFinestreErrore)
                        m_prompterUi.ask(why, kErrore(), Prompter::Icon::Stop, Prompter::Buttons::Ok);
                }
                copia.password = it->second.password;
                senzaPassword = it->second.errore;
            }

            bool ok = false;
            QString motivo = senzaPassword;
            if (senzaPassword.isEmpty()) {
                {
                    // Taken up where a killed run left it, and every part recorded as it goes.
                    std::lock_guard lock(m_coda.mutexCoda());
                    if (const auto fatte = m_coda.partiConsegnate(n)) {
                        provider->primaParte = fatte->first + 1;
                        provider->partiAttese = fatte->second;
                    }
                }
                provider->prompter = &m_prompterUi;
                // Only a gateway with limits has its parts counted: for the others the count
                // would cost a write of the state file per part, for nothing.
                const bool limitato = provider->maxPerMinuto > 0 || provider->maxAlGiorno > 0;
                provider->parteConsegnata = [this, n, &salvaStato, limitato, nome = provider->name](int k,
                                                                                                    int tot) {
                    {
                        std::lock_guard lock(m_coda.mutexCoda());
                        if (!rimosso(&*n))
                            m_coda.ParteConsegnata(n, k, tot, &m_prompterUi);
                    }
                    if (!limitato)
                        return;
                    std::lock_guard slock(m_statoMutex);
                    m_stato.parteSpedita(nome, m_clock.now());
                    salvaStato();
                };
                if (limitato) {
                    provider->primaDellaParte = [this, def = provider.get(), &rinvia](QString& motivo) {
                        std::lock_guard slock(m_statoMutex);
                        const qint32 now = m_clock.now();
                        const qint32 libero = m_stato.liberoDa(*def, now, &motivo);
                        if (libero <= now)
                            return true;
                        rinvia(m_silenzio.fine(libero));
                        return false;
                    };
                }
                provider->Connect();
                ok = provider->Send(copia, opzioni.NoFinestreErrore, opzioni.ModalitaDebug) != 0;
                if (!ok)
                    motivo = provider->motivoFallimento;
            }
            // Given up because the run was asked to stop: pending again, as if the program had been
            // killed at that moment; the next run sends it from its first part.
            const bool interrotto = !ok && senzaPassword.isEmpty() && m_interrompi;
            // Held back by a limit, or failed in transport with tries left: pending, with the parts
            // that went through kept, until the limit lifts or the pause is over.
            bool rinviato = false;
            if (!interrotto && senzaPassword.isEmpty()) {
                std::lock_guard slock(m_statoMutex);
                bool cambiato = false;
                if (!ok && provider->tipoFallimento == CProvider::TipoFallimento::Limite) {
                    rinviato = true;
                } else if (!ok && provider->tipoFallimento == CProvider::TipoFallimento::Trasporto &&
                           provider->riprova > 0) {
                    DeliveryState::Riprova r = m_stato.riprova(copia);
                    ++r.falliti;
                    if (r.falliti <= provider->riprova) {
                        r.prossimo = m_clock.now() + pausaRiprova(r.falliti, m_pausaRiprova);
                        m_stato.impostaRiprova(copia, r);
                        cambiato = true;
                        rinvia(r.prossimo);
                        rinviato = true;
                        motivo = Testi::tr("nuovo tentativo (%1 di %2) il %3: ")
                                     .arg(r.falliti)
                                     .arg(provider->riprova)
                                     .arg(QDateTime::fromSecsSinceEpoch(r.prossimo)
                                              .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))) +
                                 motivo;
                    } else {
                        cambiato = m_stato.dimentica(copia);
                    }
                } else {
                    cambiato = m_stato.dimentica(copia);
                }
                if (cambiato)
                    salvaStato();
            }
            provider.reset();

            {
                std::lock_guard lock(m_coda.mutexCoda());
                if (ok) {
                    // Gone from the list while it was out (not through the queue's commands, which
                    // keep a message in delivery): the user hears of it.
                    m_coda.SpostaInSpediti(rimosso(&*n) ? std::nullopt : std::optional(n), m_prompterUi);
                } else if (!rimosso(&*n)) {
                    n->stato = interrotto || rinviato ? CSMS::InAttesa : CSMS::Fallito;
                    // An outcome: on disk before the next message goes out.
                    m_coda.ModificatoMessaggio(n, &m_prompterUi);
                }
            }
            const TentativoInvio::Esito esito = ok           ? TentativoInvio::Spedito
                                                : interrotto ? TentativoInvio::Interrotto
                                                : rinviato   ? TentativoInvio::Rinviato
                                                             : TentativoInvio::Fallito;
            post([this, n, copia, esito, motivo] {
                if (esito == TentativoInvio::Spedito)
                    Q_EMIT consegnato();
                else
                    Q_EMIT immagineMessaggio(n, esito == TentativoInvio::Interrotto ||
                                                        esito == TentativoInvio::Rinviato
                                                    ? kImmagineInAttesa
                                                    : kImmagineFallito);
                Q_EMIT tentativo({copia, esito, esito == TentativoInvio::Spedito ? QString() : motivo});
            });
        }
        if (fermato)
            break;
    }

    if (m_chiusura)
        return;
    post([this, fine] { fineCiclo(fine); });
}

void Dispatcher::fineCiclo(Fine fine)
{
    if (m_worker.joinable())
        m_worker.join();
    const OpzioniInvio opzioni = m_opzioni();
    const qint64 now = m_clock.now();
    const qint64 attesa = qint64(fine.orarioNonScaduto) - now;

    if (opzioni.SpedisciSecondoOrario && (fine.fermatoANonScaduto || fine.prossimoRinviato != 0)) {
        qint64 quando = fine.fermatoANonScaduto ? fine.orarioNonScaduto : fine.prossimoRinviato;
        if (fine.prossimoRinviato != 0)
            quando = qMin<qint64>(quando, fine.prossimoRinviato);
        armaTimer(qMax<qint64>(quando - now, 1));
    }
    if (!opzioni.SpedisciSecondoOrario) {
        if (fine.tentativi > 0)
            Q_EMIT beep();
        Q_EMIT invioOraAbilitato(true);
    }
    const bool riaggancia =
        opzioni.DisconnettiAuto && (!fine.fermatoANonScaduto || attesa > qint64(opzioni.timeout));
    Q_EMIT ridisegna();
    // Cleared before the hang-up and the closing, so that a closing program finds no run.
    m_invioInCorso = false;
    const bool chiudiDopo = fine.tentativi > 0 && opzioni.ChiudiDopoInvio;
    auto termina = [this, tentativi = fine.tentativi, chiudiDopo] {
        Q_EMIT cicloTerminato(tentativi);
        if (chiudiDopo)
            Q_EMIT ChiudiDopoInvio();
    };
    if (!riaggancia) {
        termina();
        return;
    }
    // The connection manager may take seconds to answer: the window does not wait for it. The run
    // counts as ended once the hang-up has been tried, as it always did.
    auto esito = std::make_shared<DialUpLine::Esito>(DialUpLine::Esito::NonRaggiungibile);
    DialUpLine* linea = m_linea;
    const bool avviato = m_disconnessione.avvia(
        !linea || !linea->attende(),
        [linea, esito] {
            if (linea)
                *esito = linea->riaggancia();
        },
        [this, esito, termina] {
            esitoDisconnessione(*esito);
            termina();
        });
    if (!avviato) // the previous run's hang-up is still waiting: one is enough
        termina();
}

void Dispatcher::Ripianifica()
{
    if (!m_opzioni().SpedisciSecondoOrario)
        return;
    fermaTimer();
    qint64 d;
    {
        std::lock_guard lock(m_coda.mutexCoda());
        if (m_coda.listaInAttesa.empty())
            return;
        // The head is the earliest message, whatever its state.
        d = qint64(m_coda.listaInAttesa.front().orario) - m_clock.now();
    }
    if (d > 0)
        armaTimer(d);
    else
        AvviaInvio();
}

void Dispatcher::OnTimerCoda()
{
    AvviaInvio();
}

void Dispatcher::OnSpedisciSecondoOrario()
{
    if (m_invioInCorso)
        return;
    if (m_opzioni().SpedisciSecondoOrario) {
        Q_EMIT invioOraAbilitato(false);
        AvviaInvio();
    } else {
        // An armed timer still fires once; that run arms no new one.
        Q_EMIT invioOraAbilitato(true);
    }
}

bool Dispatcher::ControllaRas()
{
    return ControllaRas(m_linea && m_linea->disponibile(), m_prompter);
}

bool Dispatcher::ControllaRas(bool raggiungibile, Prompter& prompter)
{
    if (raggiungibile)
        return true;
    prompter.ask(rasNonCaricata(), kErrore(), Prompter::Icon::Warning, Prompter::Buttons::Ok);
    return false;
}

bool Dispatcher::Disconnetti()
{
    return esitoDisconnessione(m_linea ? m_linea->riaggancia() : DialUpLine::Esito::NonRaggiungibile);
}

bool Dispatcher::esitoDisconnessione(DialUpLine::Esito esito)
{
    switch (esito) {
    case DialUpLine::Esito::NonRaggiungibile:
        m_prompter.ask(rasNonCaricata(), kErrore(), Prompter::Icon::Warning, Prompter::Buttons::Ok);
        return false;
    case DialUpLine::Esito::SenzaServizio:
        m_prompter.ask(rasSenzaFunzioni(), kAppTitle, Prompter::Icon::None, Prompter::Buttons::Ok);
        return false;
    case DialUpLine::Esito::Fatto:
        break;
    }
    return true;
}

std::optional<qint32> Dispatcher::prossimoInvio() const
{
    std::optional<qint32> prima;
    const qint32 now = m_clock.now();
    std::lock_guard lock(m_coda.mutexCoda());
    std::lock_guard plock(m_providerMutex);
    std::lock_guard slock(m_statoMutex);
    for (const CSMS& m : m_coda.listaInAttesa) {
        if (m.stato != CSMS::InAttesa)
            continue;
        const qint32 t =
            m_stato.orarioEffettivo(m, FindProvider(m_provider, m.provider), m_silenzio, now).orario;
        if (!prima || t < *prima)
            prima = t;
    }
    return prima;
}

std::optional<DeliveryState::Attesa> Dispatcher::attesaSenzaAttendere(const CSMS& m) const
{
    std::unique_lock plock(m_providerMutex, std::try_to_lock);
    std::unique_lock slock(m_statoMutex, std::try_to_lock);
    if (!plock.owns_lock() || !slock.owns_lock())
        return std::nullopt;
    return m_stato.orarioEffettivo(m, FindProvider(m_provider, m.provider), m_opzioni().silenzio,
                                   m_clock.now());
}

bool Dispatcher::attendiFine(int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (m_invioInCorso) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        if (m_invioInCorso)
            QThread::msleep(1);
    }
    return true;
}
