#pragma once

#include "records/Archive.h"

#include <QByteArray>

class QIODevice;
class Prompter;

// One contact: the recipient of every message, a row of the phone book, the user's own number.
// Texts are Windows-1252 bytes; the record itself sets no length limit.
class Cellulare
{
public:
    QByteArray nome;
    QByteArray descrizione; // since record version 2
    QByteArray prefissoInt; // international prefix, e.g. 39
    QByteArray prefissoOp;  // operator prefix without the leading 0, e.g. 347
    QByteArray numero;

    // The record version every Serialize writes unless told otherwise: 1 or 2. Only a phone-book
    // save changes it, and only for its own duration.
    static quint32 VersioneScrittura();
    static quint32 ImpostaVersioneScrittura(quint32 version);

    void Serialize(ArchiveWriter& out) const { Serialize(out, VersioneScrittura()); }
    void Serialize(ArchiveWriter& out, quint32 version) const;
    // Reads version 1 (no description) or 2; any other version is BadFormat.
    ArchiveResult<void> Serialize(ArchiveReader& in);
    // The same into a contact just constructed, for readers that drop it on failure.
    ArchiveResult<void> leggiNuovo(ArchiveReader& in);

    // Same person: name, number and both prefixes equal ignoring letter case; the description
    // does not count.
    bool Uguale(const Cellulare& other) const;

    // One line of the phone book's text export. 0 on success; 1 when the write failed and the
    // user was told.
    int ScriviRigaTesto(QIODevice& file, Prompter& prompter) const;
    QByteArray rigaTesto() const;

    friend bool operator==(const Cellulare&, const Cellulare&) = default;
};
