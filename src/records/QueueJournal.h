#pragma once

#include "records/CSMS.h"

#include <QByteArray>
#include <QString>

#include <limits>
#include <optional>
#include <span>
#include <vector>

#include <sys/types.h>

// The journal of the queue, beside its two files: every change the running program makes to the
// lists is one record appended here, so that a delivery costs a few hundred bytes written instead
// of both files rewritten. The files are rewritten from memory only now and then (a checkpoint),
// after which the journal starts again.
//
// A record is a header written twice, then its payload. The header holds the record's sequence
// number, the payload's length and CRC-32, the record's type and the message it names, and a CRC-32
// of its own; the second copy differs only in its copy number. One damaged byte therefore costs one
// record at most: the other copy still tells where the next record starts and which message the
// lost one named, and when both copies are gone the reader finds the next record by its header's
// magic and CRC. The payload is a type byte and its fields in the archive encoding.
//
// The first record names what the journal belongs to: the data folder (its path, device and inode),
// the files it starts from (their size and CRC), and the numbers of the messages of those files, in
// file order; a queued message gets the next free number. Records name messages by these numbers,
// never by their contents, since two messages may be equal in every field.
//
// A checkpoint record names the files as a checkpoint is about to write them, and the last record
// whose change they hold. Each file is then, at any moment, either the one the journal starts from
// or the one of some checkpoint, and a load finds out which from its size and CRC.
//
// The first version of the format (magic BMJ1: no header copies, no sequence numbers, no folder) is
// still read, so that the journal of a killed earlier version is not lost at an upgrade.
class QueueJournal
{
public:
    static inline const QString kNomeFile = QStringLiteral("codaSMS.journal");
    static constexpr quint64 kNessuno = std::numeric_limits<quint64>::max();
    // The journal is folded into the files once it outgrows them, or this, whichever is more.
    static constexpr qint64 kMinimo = 4 * 1024 * 1024;
    // A record larger than this is damage, not a message: a length read from a torn tail must not
    // make the reader allocate gigabytes.
    static constexpr quint32 kMassimoRecord = 16 * 1024 * 1024;
    static constexpr qsizetype kTestata = 32; // one copy of a record's header

    // The most a journal of files of bytesFile bytes can hold: the writer never goes past it, and a
    // reader takes whatever lies beyond it for damage, unread.
    static qint64 limite(qint64 bytesFile);

    // A file's bytes as the journal names them; size -1 for no file at all.
    struct Impronta
    {
        quint32 crc = 0;
        qint64 size = -1;
        friend bool operator==(const Impronta&, const Impronta&) = default;
    };
    static Impronta impronta(QByteArrayView bytes, bool exists = true);
    // crc: what the bytes before these gave, for a file read a piece at a time.
    static quint32 crc32(QByteArrayView bytes, quint32 crc = 0);
    // The same by the tables alone, which crc32 leaves for carry-less multiplication where the
    // processor has it: for the tests, which hold the two to the same values.
    static quint32 crc32SoloTabelle(QByteArrayView bytes, quint32 crc = 0);

    // The data folder a journal belongs to. A folder moved keeps its inode, one restored in place
    // keeps its path; a journal that matches neither was written for another folder.
    struct Identita
    {
        QByteArray percorso;
        quint64 dispositivo = 0;
        quint64 inode = 0;
        static Identita di(const QString& cartella);
        bool stessa(const Identita& altra) const;
    };

    // Consecutive message numbers: the records of a file, in order.
    struct Intervallo
    {
        quint64 primo = 0;
        quint64 quanti = 0;
        friend bool operator==(const Intervallo&, const Intervallo&) = default;
    };

    enum Tipo : quint8
    {
        Inizio = 1,       // identita, pending and sent numbers, prossimoId, both impronte
        Aggiunta = 2,     // id queued before the message prima (kNessuno: at the end), messaggio
        Rimozione = 3,    // id gone from whichever list holds it
        Spedizione = 4,   // id moved from the pending to the end of the sent list as messaggio
        Sostituzione = 5, // id now reads messaggio
        Parte = 6,        // part k of n of id was delivered
        Checkpoint = 7,   // punto, pending, sent: the files about to be written
        Rimozioni = 8,    // every message of ids gone at once
        Stati = 9,        // each message of stati takes its state, at once
    };
    static bool nominaUnMessaggio(Tipo t) { return t >= Aggiunta && t <= Parte; }

    struct Voce
    {
        Tipo tipo = Inizio;
        quint32 seq = 0;
        quint64 id = kNessuno;
        quint64 prima = kNessuno;
        CSMS messaggio;
        quint32 k = 0, n = 0;
        quint32 punto = 0; // Checkpoint: the last record whose change the files hold
        Identita identita;
        std::vector<Intervallo> idPending, idSent;
        quint64 prossimoId = 0;
        Impronta pending, sent;
        std::vector<quint64> ids;
        std::vector<std::pair<quint64, quint8>> stati;
        // Read back with an intact header and a damaged payload: only tipo, seq and id are known.
        bool danneggiata = false;
    };

    struct Lettura
    {
        bool esiste = false; // an empty file counts as none: it holds no change
        QString errore;      // why it exists but could not be read: nothing may be taken from it
        int versione = 0;
        bool valido = false; // it starts with a readable Inizio record
        Voce inizio;
        std::vector<Voce> voci; // after the Inizio record, in order, damaged ones included
        // Records lost where neither header copy survived, with valid records after them: what
        // they named is unknown.
        int perseIgnote = 0;
        bool codaRovinata = false;  // bytes after the last whole record: a torn or damaged tail
        bool troppoGrande = false;  // larger than its limit: the rest was not read
        qint64 lunghezzaValida = 0; // bytes up to the end of the last whole record
        int danneggiate() const;
        bool danneggiato() const
        {
            return danneggiate() > 0 || perseIgnote > 0 || codaRovinata || troppoGrande;
        }
    };
    // Reads at most limite bytes, a piece at a time.
    static Lettura leggi(const QString& path, qint64 limite = std::numeric_limits<qint64>::max());
    // The same from a journal's bytes.
    static Lettura leggiBytes(QByteArrayView bytes, qint64 limite = std::numeric_limits<qint64>::max());

    // A record as written; its sequence number is the one it carries.
    static QByteArray codifica(const Voce& v);

    QueueJournal() = default;
    ~QueueJournal();
    QueueJournal(const QueueJournal&) = delete;
    QueueJournal& operator=(const QueueJournal&) = delete;

    // A new journal at path starting with inizio and the records seguito, numbered from 1,
    // replacing any other at once (written beside, renamed over, with the permissions modo): a
    // kill leaves the old journal or the whole new one. Left to the system: no flush. The journal
    // open until then stays open when the new one cannot be written.
    bool apri(const QString& path, const Voce& inizio, std::optional<mode_t> modo, QString* errore = nullptr,
              std::span<const Voce> seguito = {});
    // The journal at path for appending after its first lunghezza bytes (a damaged tail is cut);
    // the next record gets prossimaSeq.
    bool riapri(const QString& path, qint64 lunghezza, quint32 prossimaSeq, QString* errore = nullptr);
    // One record, numbered here, in one write; false (and the reason) when it did not all go out.
    bool aggiungi(Voce v, QString* errore = nullptr);
    void chiudi();
    bool aperto() const { return m_fd >= 0; }
    // Bytes in the journal since it was opened.
    qint64 dimensione() const { return m_dimensione; }
    // The sequence number of the last record written.
    quint32 ultimaSeq() const { return m_prossimaSeq - 1; }

    // Removes the journal at path; a symbolic link stays, and the file it names is emptied instead.
    static bool rimuovi(const QString& path);

private:
    int m_fd = -1;
    qint64 m_dimensione = 0;
    quint32 m_prossimaSeq = 1;
};
