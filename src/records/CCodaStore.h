#pragma once

#include "records/CListaSMS.h"

#include <QFile>
#include <QObject>
#include <QString>

#include <atomic>
#include <mutex>
#include <optional>
#include <vector>

class Prompter;

// The two message lists and their files in the data folder: "codaSMS.dat" for the pending
// messages in time order, "sentSMS.dat" for the delivered ones in delivery order.
//
// Every list step holds mutexCoda(). It is recursive, as the system mutex it stands for was for
// its owning thread, so a caller that holds it across several steps may still call these methods.
class CCodaStore : public QObject
{
    Q_OBJECT
public:
    using Nodo = CListaSMS::iterator;

    static inline const QString kFilePending = QStringLiteral("codaSMS.dat");
    static inline const QString kFileSent = QStringLiteral("sentSMS.dat");

    explicit CCodaStore(const QString& cartellaDati, QObject* parent = nullptr);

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
        QString copiaPending;      // where a damaged file's bytes were kept
        QString copiaSent;
        // Files that will not be written again: unreadable, or damaged with no copy kept.
        bool pendingBloccato = false;
        bool sentBloccato = false;
        bool damaged() const { return pendingDamaged || sentDamaged; }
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

    // A whole file into lista: a count lower than the records it holds is damage too. A missing
    // file is an empty list; one that cannot be opened answers ReadFailed.
    static ArchiveResult<void> leggiFile(const QString& path, CListaSMS& lista, bool* exists = nullptr);

    // Saving while running. Once switched on, both files follow every change that reaches the lists,
    // so that a crash, a kill or a power cut neither loses queued messages nor sends delivered ones
    // again. A delivery outcome is on disk before the call that records it returns; any other change
    // is written at the next turn of the event loop, so that a burst of changes (one message queued
    // for a hundred contacts) costs one write. A failed write is told once through the prompter,
    // until a write succeeds again. The write at exit (SalvaCode) stays as it was.
    enum class Urgenza
    {
        Differita,
        Immediata
    };
    void attivaSalvataggioContinuo(Prompter* prompter);
    bool salvataggioContinuo() const { return m_continuo; }
    // A record in the lists was changed in place (a state set by the queue page or by a run), or a
    // list was changed other than through the methods above: call this after the change.
    // prompter: where a failure is told when the call comes from another thread than the store's.
    void Modificato(Urgenza urgenza = Urgenza::Differita, Prompter* prompter = nullptr);
    bool salvataggioInSospeso() const { return m_sospesoPending || m_sospesoSent; }
    // Writes what is pending now; true when nothing is left unwritten.
    bool scriviOra(Prompter* prompter = nullptr);
    // The last write while running failed and none has succeeded since: what the lists hold is
    // not on disk, and a run must not deliver further messages whose outcome could be lost.
    bool salvataggioFallito() const { return m_fallito; }

Q_SIGNALS:
    void messaggioAggiunto(CCodaStore::Nodo nodo);
    void messaggioInRimozione(CCodaStore::Nodo nodo);
    void messaggioSpedito(CCodaStore::Nodo nodoSpediti);
    // The pending list gained a message: a dispatcher re-plans its schedule.
    void ripianifica();
    // The files were written at shut-down: a dispatcher stops its schedule timer.
    void codeSalvate();

private:
    static ArchiveResult<void> leggiAperto(QFile& file, CListaSMS& lista);
    // One file written through the checked writer; error filled in when it fails.
    bool scriviFile(const QString& path, QByteArrayView bytes, bool bloccato, bool sincronizza,
                    const QString& impossibile, QString& errore);

    void segna(bool pending, bool sent, Urgenza urgenza, Prompter* prompter);
    void dimenticaCacheSpediti();
    void programmaScrittura();
    bool scrivi(Prompter* prompter);

    QString m_cartellaDati;
    std::recursive_mutex m_mutex;

    std::atomic<bool> m_continuo{false};
    std::atomic<bool> m_sospesoPending{false};
    std::atomic<bool> m_sospesoSent{false};
    std::atomic<bool> m_programmato{false};
    std::atomic<bool> m_fallito{false};
    std::atomic<bool> m_bloccatoPending{false};
    std::atomic<bool> m_bloccatoSent{false};
    Prompter* m_prompterContinuo = nullptr;
    bool m_erroreDetto = false;
    bool m_marcaSuDisco = false; // the pending file on disk holds delivered messages, marked so
    // Delivered messages the sent file on disk may still lack. Until it has them they travel in the
    // pending file too, marked delivered (state 4): a kill between the two writes then neither loses
    // nor repeats them, as the next load resolves every such mark.
    std::vector<CSMS> m_nonConfermati;
    // The sent list only grows while a run delivers: the bytes of its first records are kept, so
    // that a write after a delivery serializes one record, not the whole list. Dropped whenever
    // the list changes otherwise.
    QByteArray m_cacheSpediti;
    size_t m_cacheSpeditiN = 0;
};
