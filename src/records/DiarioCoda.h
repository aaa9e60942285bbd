#pragma once

#include "records/CSMS.h"

#include <QByteArray>
#include <QString>

#include <limits>
#include <vector>

// The journal of the queue, beside its two files: every change the running program makes to the
// lists is one record appended here, so that a delivery costs a few hundred bytes written instead
// of both files rewritten. The files are rewritten from memory only now and then (a checkpoint),
// after which the journal starts again.
//
// A record is its payload's length, a CRC-32 of the payload, and the payload: a type byte and its
// fields in the archive encoding. The first record names the files the journal applies to (their
// size and CRC), and gives the messages of those files their numbers: the pending ones 0 … P-1 in
// file order, the sent ones P … P+S-1; a queued message gets the next free number. Records name
// messages by these numbers, never by their contents, since two messages may be equal in every field.
//
// A checkpoint record names the files as a checkpoint is about to write them. Each file is then,
// at any moment, either the one the journal starts from or the one of some checkpoint, and a load
// finds out which from its size and CRC.
class DiarioCoda
{
public:
    static inline const QString kNomeFile = QStringLiteral("codaSMS.journal");
    static constexpr quint64 kNessuno = std::numeric_limits<quint64>::max();

    // A file's bytes as the journal names them; size -1 for no file at all.
    struct Impronta
    {
        quint32 crc = 0;
        qint64 size = -1;
        friend bool operator==(const Impronta&, const Impronta&) = default;
    };
    static Impronta impronta(QByteArrayView bytes, bool exists = true);
    static quint32 crc32(QByteArrayView bytes);

    enum Tipo : quint8
    {
        Inizio = 1,       // basePending, baseSent, pending, sent
        Aggiunta = 2,     // id queued before the message prima (kNessuno: at the end), messaggio
        Rimozione = 3,    // id gone from whichever list holds it
        Spedizione = 4,   // id moved from the pending to the end of the sent list as messaggio
        Sostituzione = 5, // id now reads messaggio
        Parte = 6,        // part k of n of id was delivered
        Checkpoint = 7,   // pending, sent: the files about to be written
    };
    struct Voce
    {
        Tipo tipo = Inizio;
        quint64 id = 0;
        quint64 prima = kNessuno;
        CSMS messaggio;
        quint32 k = 0, n = 0;
        quint32 basePending = 0, baseSent = 0;
        Impronta pending, sent;
    };

    struct Lettura
    {
        bool esiste = false;
        bool valido = false; // it starts with a readable Inizio record
        Voce inizio;
        std::vector<Voce> voci;     // after the Inizio record, in order
        bool codaRovinata = false;  // bytes after the last whole record: a torn or damaged tail
        qint64 lunghezzaValida = 0; // bytes up to the end of the last whole record
        QString errore;             // why it could not be read at all
    };
    static Lettura leggi(const QString& path);
    // The same from a journal's bytes.
    static Lettura leggiBytes(const QByteArray& bytes);

    static QByteArray codifica(const Voce& v);

    DiarioCoda() = default;
    ~DiarioCoda();
    DiarioCoda(const DiarioCoda&) = delete;
    DiarioCoda& operator=(const DiarioCoda&) = delete;

    // A new journal at path starting with inizio, replacing any other at once (written beside,
    // renamed over). Left to the system: no flush.
    bool apri(const QString& path, const Voce& inizio, QString* errore = nullptr);
    // The journal at path for appending after its first lunghezza bytes (a damaged tail is cut).
    bool riapri(const QString& path, qint64 lunghezza, QString* errore = nullptr);
    // One record, in one write; false (and the reason) when it did not all go out.
    bool aggiungi(const Voce& v, QString* errore = nullptr);
    void chiudi();
    bool aperto() const { return m_fd >= 0; }
    // Bytes in the journal since it was opened.
    qint64 dimensione() const { return m_dimensione; }

private:
    int m_fd = -1;
    qint64 m_dimensione = 0;
};
