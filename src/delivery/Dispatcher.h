#pragma once

#include "delivery/BackgroundTask.h"
#include "delivery/DeliveryState.h"
#include "delivery/DialUpLine.h"
#include "providers/CProviderRef.h"
#include "records/Prompter.h"
#include "records/QueueStore.h"

#include <QObject>
#include <QTimer>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_set>

class Clock;
class Credentials;

// The preferences a run reads, taken afresh at every run (the user may change them meanwhile).
struct OpzioniInvio
{
    bool SpedisciSecondoOrario = false;
    bool DisconnettiAuto = false;
    bool NoFinestreErrore = false;
    bool ModalitaDebug = false;
    bool ChiudiDopoInvio = false;
    quint32 timeout = 600; // seconds a dial-up line may idle before the next message
    QuietHours silenzio;
};

// What happened to one message of a run.
struct TentativoInvio
{
    enum Esito
    {
        Spedito,
        Fallito,
        ProviderMancante,
        Interrotto, // the run was asked to stop while it was out: pending again, as after a kill
        Rinviato,   // pending, to be tried again later: a gateway's limit, or a pause before a new try
    };
    CSMS messaggio;
    Esito esito = Fallito;
    QString motivo; // why it failed or was not sent, for the user; empty when delivered
};
Q_DECLARE_METATYPE(TentativoInvio)

// Walks the pending messages on a worker thread and hands every due one to the sender of its
// provider; keeps the schedule timer for the next planned message.
//
// The dispatcher lives on the user-interface thread: its timer, the end of a run and every box the
// worker asks for happen there (the worker waits for the answer). The worker holds the queue lock
// for each list step and never while a gateway is contacted, so the queue stays editable during a
// long delivery.
class Dispatcher : public QObject
{
    Q_OBJECT
public:
    // The state images of the queue tree that the run sets.
    static constexpr int kImmagineInAttesa = 1;
    static constexpr int kImmagineFallito = 3;
    static constexpr int kImmagineInInvio = 4;
    // A timer takes a signed 32-bit count of milliseconds: a longer wait is covered in steps.
    static constexpr qint64 kAttesaMassimaMs = 2147483647;

    Dispatcher(QueueStore& coda, Prompter& prompter, const Clock& clock, QObject* parent = nullptr);
    ~Dispatcher() override;

    // The dispatcher's own copy of the provider definitions, in file order.
    void impostaProvider(const ProviderList& providers);
    void impostaOpzioni(std::function<OpzioniInvio()> opzioni) { m_opzioni = std::move(opzioni); }
    void impostaCredenziali(const Credentials* credenziali) { m_credenziali = credenziali; }
    void impostaLinea(DialUpLine* linea) { m_linea = linea; }

    // Starts a run unless one is in progress or nothing is pending.
    void AvviaInvio();
    bool invioInCorso() const { return m_invioInCorso.load(); }
    // The re-planning after an addition (connected to the store by the constructor).
    void Ripianifica();
    // The schedule timer's handler.
    void OnTimerCoda();
    // The "Spedisci secondo orario" box was clicked (the preferences already hold its new state).
    void OnSpedisciSecondoOrario();

    // Whether the dial-up manager can be reached; tells the user when not.
    bool ControllaRas();
    // The same for a caller that has asked the manager itself (off the UI thread): the warning
    // when it could not be reached.
    static bool ControllaRas(bool raggiungibile, Prompter& prompter);
    // Hangs up the dial-up line; true when a hang-up was attempted.
    bool Disconnetti();
    // Whether the hang-up at the end of a run is still waiting for the connection manager.
    bool disconnessioneInCorso() const { return m_disconnessione.occupato(); }

    bool timerArmato() const { return m_timerCoda.isActive(); }
    int intervalloTimerMs() const { return m_timerCoda.interval(); }

    // A prompter that shows its boxes on this object's thread, whichever thread asks: for the
    // senders, which run on the worker.
    Prompter& prompterUi() { return m_prompterUi; }

    // Waits (processing events) until no run is in progress; false on time-out.
    bool attendiFine(int timeoutMs);
    // Asks the run in progress to stop: the request or mail in flight is given up at once, its
    // message stays pending (as after a kill), and no further message is tried. The next run
    // starts afresh.
    void interrompi();
    bool interrotto() const { return m_interrompi.load(); }
    // The last run stopped because the queue files could not be written while it ran.
    bool fermatoPerSalvataggio() const { return m_fermatoPerSalvataggio; }
    // When the next pending message may go, by the rules of the last run (its quiet hours, the
    // gateways' limits, the pauses before new tries); nothing when none is waiting to go.
    std::optional<qint32> prossimoInvio() const;
    // Why a pending message would be held back past its time if a run came now: the quiet hours
    // in force, and the limits and pauses the last run knew. For the queue's view, which calls it
    // while painting: it never waits for a run, and says nothing while one holds what it needs.
    // The caller holds the queue's lock.
    std::optional<DeliveryState::Attesa> attesaSenzaAttendere(const CSMS& m) const;
    // The base of the pauses between tries, in seconds (30 unless the environment says otherwise).
    void impostaPausaRiprova(qint32 secondi) { m_pausaRiprova = secondi; }

Q_SIGNALS:
    void invioOraAbilitato(bool abilitato); // the "Invia ora!" button
    void immagineMessaggio(QueueStore::Nodo nodo, int immagine);
    void tentativo(const TentativoInvio& t);
    void consegnato(); // one more delivered message: the owner counts it in hm
    void beep();
    void ridisegna();
    void cicloTerminato(int tentativi);
    // A run that attempted a message ended with "close the program after the run" set.
    void ChiudiDopoInvio();

private:
    // The boxes of a hang-up, once its answer is in.
    bool esitoDisconnessione(DialUpLine::Esito esito);
    struct Fine
    {
        int tentativi = 0;
        bool fermatoANonScaduto = false;
        qint32 orarioNonScaduto = 0;
        qint32 prossimoRinviato = 0; // the earliest message held back by a rule; 0: none
    };
    class UiPrompter : public Prompter
    {
    public:
        explicit UiPrompter(Dispatcher& owner) : m_owner(owner) {}
        Answer ask(const QString& text, const QString& caption, Icon icon, Buttons buttons) override;
        std::optional<QString> chooseFile(const FileRequest& request) override;

    private:
        Dispatcher& m_owner;
    };

    void CicloInvio();
    void fineCiclo(Fine fine);
    void armaTimer(qint64 secondi);
    void fermaTimer();
    // Runs f on the dispatcher's thread and waits for it; gives up when the dispatcher closes.
    void sulThreadUi(const std::function<void()>& f);
    bool rimosso(const CSMS* m) const { return m_rimossi.count(m) != 0; }
    void segnaRimosso(const CSMS* m)
    {
        m_rimossi.insert(m);
        m_visitati.erase(m);
    }

    QueueStore& m_coda;
    Prompter& m_prompter;
    const Clock& m_clock;
    UiPrompter m_prompterUi{*this};
    std::function<OpzioniInvio()> m_opzioni = [] { return OpzioniInvio{}; };
    const Credentials* m_credenziali = nullptr;
    DialUpLine* m_linea = nullptr;

    mutable std::mutex m_providerMutex;
    ProviderList m_provider;

    // Taken after the queue lock when both are held.
    mutable std::mutex m_statoMutex;
    DeliveryState m_stato;
    QuietHours m_silenzio; // of the last run
    qint32 m_pausaRiprova = pausaBaseRiprova();

    QTimer m_timerCoda;
    std::atomic<bool> m_invioInCorso{false};
    std::atomic<bool> m_chiusura{false};
    std::atomic<bool> m_interrompi{false};
    std::atomic<bool> m_fermatoPerSalvataggio{false};
    std::thread m_worker;
    // Last member: its destructor waits for a hang-up in flight before anything it uses goes.
    BackgroundTask m_disconnessione{*this};

    // Both under the queue lock: the messages removed while a run walks, and those it has seen.
    std::unordered_set<const CSMS*> m_rimossi;
    std::unordered_set<const CSMS*> m_visitati;
};
