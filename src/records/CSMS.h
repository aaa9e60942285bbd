#pragma once

#include "records/Archive.h"
#include "records/Cellulare.h"
#include "records/PartLimit.h"

#include <QByteArray>

class LocalTime;
class QDateTime;

// One message: the whole text for one recipient through one provider, with the cutting rules that
// were in force when it was queued. Texts are Windows-1252 bytes.
class CSMS
{
public:
    enum Stato : quint8
    {
        Disabilitato = 0, // pending, switched off by the user
        InAttesa = 1,     // pending, delivered when due
        Fallito = 2,      // pending, last attempt failed; skipped until enabled again
        InInvio = 3,      // being delivered right now
        Spedito = 4,      // delivered
    };

    CSMS(); // orario is now, by the current clock

    qint32 orario;
    QByteArray login;
    QByteArray password; // never written to a file
    bool eliminaSpaziIniziali = true;
    bool spezzaSuSpazi = true;
    quint8 stato = InAttesa;
    Cellulare destinatario;
    QByteArray testo;
    QByteArray argomento;
    QByteArray provider;
    QByteArray nomeMittente;
    qint32 caratteriMax = 160;
    // The text with every character, for a text that Windows-1252 cannot hold whole (testo then has
    // "?" in their place, one per character); empty otherwise. Not part of the record: the queue
    // keeps it beside its files.
    QString testoEsteso;
    // Whether testoEsteso is the text behind testo: one character per byte, the same character
    // wherever Windows-1252 can hold it. A text changed by anything that knew only testo is then
    // the changed testo.
    bool testoEstesoValido() const;

    // The name the queue's journal knows the message by while it sits in one of the queue's lists
    // (QueueStore). It belongs to the list node, not to the message: a copy starts without one, an
    // assignment keeps the one it had, and it is never written or compared. A store that kept these
    // in a table by node would pay a lookup per message wherever it walks a list.
    class NumeroInCoda
    {
    public:
        static constexpr quint64 kNessuno = ~quint64(0);
        NumeroInCoda() = default;
        NumeroInCoda(const NumeroInCoda&) {}
        NumeroInCoda& operator=(const NumeroInCoda&) { return *this; }
        quint64 get() const { return m_v; }
        void set(quint64 v) { m_v = v; }
        friend bool operator==(const NumeroInCoda&, const NumeroInCoda&) { return true; }

    private:
        quint64 m_v = kNessuno;
    };
    NumeroInCoda numeroInCoda;

    static constexpr quint32 kVersione = 3;

    // Always version 3, with an empty password slot and the contact as version 2.
    void Serialize(ArchiveWriter& out) const;
    // Versions 1, 2 and 3; the fields that an older version lacks keep their new-record values
    // (orario: the moment of reading). The record is left untouched when reading fails.
    ArchiveResult<void> Serialize(ArchiveReader& in);
    // The same into a record just constructed, without the copy that keeps a record untouched on
    // failure: a list reading a whole file drops the record instead.
    ArchiveResult<void> leggiNuovo(ArchiveReader& in);

    // The readable block of the queue's text export; LF line ends, local time.
    QByteArray testoLeggibile() const;
    // The same with the local time zone looked up once by the caller, for many records in a row.
    QByteArray testoLeggibile(const LocalTime& ora) const;
    int ScriviTesto(ArchiveWriter& out) const;
    int ScriviTesto(ArchiveReader&) const { return 0; }

    // Finds the next SMS of the text from start on, leaving `overhead` characters of caratteriMax for
    // the subject. start comes back where the part really begins (separators, and leading blanks when
    // eliminaSpaziIniziali, are skipped), end at its last character. Returns end - start + 1; 0 when
    // nothing is left. A backslash forces a new SMS and is never part of one. A rule, when given, may
    // end the part before caratteriMax does.
    int NextPart(int& start, int& end, int overhead, const PartLimit* rule = nullptr) const;

    friend bool operator==(const CSMS&, const CSMS&) = default;

private:
    QByteArray testoLeggibile(const QDateTime& orarioLocale) const;
};
