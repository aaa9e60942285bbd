#pragma once

#include "records/CListaSMS.h"
#include "records/Prompter.h"
#include "records/QueueJournal.h"

#include <QElapsedTimer>
#include <QFile>
#include <QObject>
#include <QString>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>

// The two message lists and their files in the data folder: "codaSMS.dat" for the pending
// messages in time order, "sentSMS.dat" for the delivered ones in delivery order.
//
// Every list step holds mutexCoda(). It is recursive, as the system mutex it stands for was for
// its owning thread, so a caller that holds it across several steps may still call these methods.
class QueueStore : public QObject
{
    Q_OBJECT
public:
    using Nodo = CListaSMS::iterator;

    static inline const QString kFilePending = QStringLiteral("codaSMS.dat");
    static inline const QString kFileSent = QStringLiteral("sentSMS.dat");

    explicit QueueStore(const QString& cartellaDati, QObject* parent = nullptr);
    ~QueueStore() override;

    CListaSMS listaInAttesa;
    CListaSMS listaSpediti;
    std::recursive_mutex& mutexCoda() { return m_mutex; }

    QString cartellaDati() const { return m_cartellaDati; }
    QString pendingPath() const;
    QString sentPath() const;

    struct Caricamento
    {
        bool pendingDamaged = false;
        bool sentDamaged = false;
        int riattivati = 0;        // pending records found in state 3
        int riparati = 0;          // sent records not in state 4
        int spostatiInSpediti = 0; // delivered messages found in the pending file after a crash
        int modificheRiprese = 0;  // changes of a killed program taken from the journal
        QString copiaPending;      // where a damaged file's bytes were kept
        QString copiaSent;
        // Files that will not be written again: unreadable, or damaged with no copy kept.
        bool pendingBloccato = false;
        bool sentBloccato = false;
        // The journal could not be read, or not whole, or not applied: the user has been told.
        bool diarioDanneggiato = false;
        // It exists but could not be read at all: it stays as it is, and so do both files.
        bool diarioIlleggibile = false;
        // Pending messages switched off because a change of the journal that was lost may have
        // named them: sending them would risk sending them twice.
        int trattenuti = 0;
        QString copiaDiario;
        bool damaged() const { return pendingDamaged || sentDamaged || diarioDanneggiato; }
    };
    // Reads both files and applies the consistency rules. Only a missing file is an empty list. A
    // damaged one keeps the records read before the damage, is kept beside as NAME.damaged, and
    // the user is told, so the next save cannot lose its tail silently; when no copy can be kept,
    // or the file cannot be read at all, the store never writes that file again.
    // keepCopies false only reads (a check that writes nothing back needs no copy); true also
    // clears what a killed writer left, so the caller must hold the data folder.
    Caricamento CaricaCode(Prompter& prompter, bool keepCopies = true);
    // Writes both lists whole (temporary file, then rename). False when a file was not written;
    // the user has been told which.
    bool SalvaCode(Prompter& prompter);

    // Sets the record to InAttesa and inserts a copy after the last pending message planned at or
    // before it, so equal times keep their order of addition.
    bool AggiungiMessaggio(CSMS& messaggio);
    // Moves a delivered message to the tail of the sent list, stamped with the time of delivery.
    void SpostaInSpediti(std::optional<Nodo> nodo, Prompter& prompter);
    // Removes a message by its node; a pending message being delivered stays. True if removed.
    bool Rimuovi(CListaSMS& lista, Nodo nodo);
    // The same for many at once, recorded as one change; how many went.
    int RimuoviMolti(CListaSMS& lista, const std::vector<Nodo>& nodi);
    // The states of these pending messages were set in place, all at once: recorded as one change.
    void ModificatiStati(const std::vector<Nodo>& nodi, Prompter* prompter = nullptr);

    // A whole file into lista: a count lower than the records it holds is damage too. A missing
    // file is an empty list; one that cannot be opened answers ReadFailed.
    static ArchiveResult<void> leggiFile(const QString& path, CListaSMS& lista, bool* exists = nullptr);

    // Saving while running. Once switched on, every change that reaches the lists through the
    // methods above (or ModificatoMessaggio) is appended at once, as one small record, to the
    // journal beside the two files; a crash, a kill or a power cut then neither loses queued
    // messages nor sends delivered ones again, and a delivery costs a few hundred bytes written
    // whatever the size of the queue. The two files are rewritten from memory now and then: when
    // the journal outgrows them, when nothing has changed for a while, at exit (SalvaCode), and
    // for a change the journal cannot name (Modificato). A failed write is told once through the
    // prompter, until a write succeeds again.
    enum class Urgenza
    {
        Differita,
        Immediata
    };
    void attivaSalvataggioContinuo(Prompter* prompter);
    bool salvataggioContinuo() const { return m_continuo; }
    // The lists were changed other than through the methods of this class: both files are rewritten
    // at the next turn of the event loop, or at once.
    // prompter: where a failure is told when the call comes from another thread than the store's.
    void Modificato(Urgenza urgenza = Urgenza::Differita, Prompter* prompter = nullptr);
    // One message was changed in place (its state set by the queue page or by a run): recorded at once.
    void ModificatoMessaggio(Nodo nodo, Prompter* prompter = nullptr);
    // Part k of the n parts of a pending message went through: recorded at once, so that after a
    // kill the message goes on from part k + 1 instead of being sent again whole.
    // prompter: where a failure is told when the call comes from another thread than the store's.
    void ParteConsegnata(Nodo nodo, int k, int n, Prompter* prompter = nullptr);
    // The parts of a pending message already delivered (the last one, and how many there are), as
    // recorded before the program was killed; none once the message fails, is changed or goes.
    std::optional<std::pair<int, int>> partiConsegnate(Nodo nodo) const;
    // A change is not yet on disk (in the journal or the files): a rewrite of the files is due.
    bool salvataggioInSospeso() const { return m_dovuto; }
    // Rewrites the files now if a rewrite is due; true when nothing is left unwritten.
    bool scriviOra(Prompter* prompter = nullptr);
    // The last write while running failed and none has succeeded since: what the lists hold is
    // not on disk, and a run must not deliver further messages whose outcome could be lost.
    bool salvataggioFallito() const { return m_fallito; }
    QString diarioPath() const;
    QString testiEstesiPath() const;

    // For tests: called on the writer's thread at these points of a rewrite that leaves the lock
    // free while it writes (PrimaDeiFile holds the files' own lock).
    enum class Sosta
    {
        Presa, // the lists' bytes taken, the lock left
        PrimaDeiFile,
        TraIFile, // the pending file written, the sent one not yet
        DopoIFile,
        Finita,
    };
    void impostaSosta(std::function<void(Sosta)> f) { m_sosta = std::move(f); }

Q_SIGNALS:
    void messaggioAggiunto(QueueStore::Nodo nodo);
    void messaggioInRimozione(QueueStore::Nodo nodo);
    // The same for many at once (RimuoviMolti), out of their list already but not yet freed: one
    // call, not one per message.
    void messaggiInRimozione(const std::vector<QueueStore::Nodo>& nodi);
    void messaggioSpedito(QueueStore::Nodo nodoSpediti);
    // The pending list gained a message: a dispatcher re-plans its schedule.
    void ripianifica();
    // The files were written at shut-down: a dispatcher stops its schedule timer.
    void codeSalvate();

private:
    static ArchiveResult<void> leggiBytes(const QByteArray& bytes, CListaSMS& lista);
    // One file written through the checked writer; error filled in when it fails.
    bool scriviFile(const QString& path, QByteArrayView bytes, bool bloccato, bool sincronizza,
                    const QString& impossibile, QString& errore);

    struct Ripristino;
    // Applies the journal left beside the files to the lists just read. False when it must not be
    // appended to again (damaged, of the first version, or not applied).
    bool applicaDiario(const QByteArray& bytesPending, bool pendingEsiste, const QByteArray& bytesSent,
                       bool sentEsiste, bool keepCopies, Prompter& prompter, Caricamento& esito,
                       QueueJournal::Lettura& letto);
    // Switches off the pending messages a lost change may have named, and says which.
    void trattieni(const std::vector<Nodo>& nodi, QString& testo, Caricamento& esito);
    std::optional<mode_t> modoDiario() const;
    // Both files from memory, then a new journal that starts from them. Caller holds the lock.
    // ogniErrore: every failed file is told (the exit's boxes); otherwise once until a success.
    bool checkpoint(bool sincronizza, bool nuovoDiario, Prompter* prompter, bool ogniErrore = false);
    void numera();
    bool scriviTestiEstesi(bool sincronizza, QString& errore);
    // A new journal starting from the files m_impronteFile names, the parts delivered recorded
    // again. Caller holds the lock.
    bool iniziaDiario(Prompter* prompter);
    // The same rewrite as checkpoint, on the writer's thread, holding the lock only while it takes
    // the lists' bytes and for a moment twice more: the changes made while the files are written go
    // on into the journal, and into the new one that starts from those files. lock holds mutexCoda().
    void checkpointSenzaFermare(std::unique_lock<std::recursive_mutex>& lock, Prompter* prompter);
    // Appends one record; a failure makes a rewrite due. Caller holds the lock.
    void registra(const QueueJournal::Voce& v, Prompter* prompter);
    // A record that names many messages (v.id kNessuno when one of them has no name).
    void registraMolti(QueueJournal::Voce& v, Prompter* prompter = nullptr);
    static quint64 idDi(const CSMS& m) { return m.numeroInCoda.get(); }
    void fallimento(const QString& errore, Prompter* prompter);
    // A box that nothing waits for. Asked on a run's thread, which holds the queue lock, it is
    // shown later on the store's own thread: waiting there for the UI thread, which may itself be
    // waiting for that lock, would stop both for good.
    void avvisa(Prompter* prompter, const QString& testo, const QString& titolo, Prompter::Icon icona);
    enum class Riscrittura
    {
        Dovuta, // a change is not on disk
        Piena,  // the journal has outgrown the files
        Quiete, // nothing has changed for a while
    };
    // The files rewritten on the writer's thread, not on the caller's: at a queue of a few hundred
    // thousand messages a rewrite takes a few hundred milliseconds, which the window must not wait
    // for. At most one of each is waiting at any time.
    void riscriviAltrove(Riscrittura quale);
    void programmaScrittura() { riscriviAltrove(Riscrittura::Dovuta); }
    void alTick();

    QString m_cartellaDati;
    std::recursive_mutex m_mutex;

    std::atomic<bool> m_continuo{false};
    std::atomic<bool> m_dovuto{false};
    std::atomic<bool> m_fallito{false};
    std::atomic<bool> m_bloccatoPending{false};
    std::atomic<bool> m_bloccatoSent{false};
    Prompter* m_prompterContinuo = nullptr;
    bool m_erroreDetto = false;

    QueueJournal m_diario;
    // The next free name of a message in the journal (the names are in the nodes: CSMS::numeroInCoda).
    // Parts delivered of messages still pending, by node: the last part and the count.
    std::unordered_map<const CSMS*, std::pair<int, int>> m_parti;
    quint64 m_prossimoId = 0;
    qint64 m_bytesFile = 0; // of both files at the last rewrite
    // The files on disk as last read or written, and whether the lists still hold just that.
    std::pair<QueueJournal::Impronta, QueueJournal::Impronta> m_impronteFile;
    bool m_fileAllineati = false;
    qint64 m_vociDalCheckpoint = 0;     // records in the journal since then
    std::atomic<int> m_cambiRecenti{0}; // changes since the last look of the idle timer
    QTimer* m_timerQuiete = nullptr;
    std::unique_ptr<QThread> m_scrittore;
    QObject* m_contestoScrittore = nullptr; // lives on m_scrittore
    // Messages removed many at once, freed away from the caller's thread: at a queue of a hundred
    // thousand, freeing them is most of what a delete-all would cost the window.
    void liberaAltrove(CListaSMS&& tolti);
    std::atomic<int> m_riscrittureInAttesa{0}; // one bit per kind
    QElapsedTimer m_ultimaRiscrittura;
    qint64 m_costoRiscrittura = 0; // ms the last rewrite took
    // Held while the two files are written; taken after the queue lock when both are held.
    std::mutex m_mutexFile;
    // Under the queue lock. Each rewrite under the lock counts one: a rewrite of the writer's
    // thread that sees the count changed leaves everything to the one that came first.
    quint64 m_generazione = 0;
    // Between the lists' bytes taken and the new journal: the records written meanwhile, kept
    // for that journal too.
    bool m_inVolo = false;
    std::vector<QueueJournal::Voce> m_dopo;
    quint64 m_versioneTesti = 0; // the texts file written once more
    // The memory of the next rewrite's bytes, made ready before it takes the lock (writer's thread
    // only), and about how many bytes each file takes.
    QByteArray m_bloccoPending, m_bloccoSent;
    std::atomic<qint64> m_stimaPending{0}, m_stimaSent{0};
    static void preparaBlocco(QByteArray& blocco, qint64 stima);
    std::function<void(Sosta)> m_sosta;
};
