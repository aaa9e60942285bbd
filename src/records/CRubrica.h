#pragma once

#include "records/Archive.h"
#include "records/Cellulare.h"

#include <QObject>
#include <QString>

#include <expected>

#include <list>
#include <optional>
#include <vector>

class ContactEditor;
class Prompter;

// The phone book: contacts in order, addressed by positions that stay valid until their contact
// is removed. Every change is announced synchronously by rubricaModificata(), so a view holding
// positions has rebuilt itself before the changing call returns.
class CRubrica : public QObject
{
    Q_OBJECT
public:
    using Contatti = std::list<Cellulare>;
    using Posizione = Contatti::iterator;
    using ConstPosizione = Contatti::const_iterator;

    explicit CRubrica(QObject* parent = nullptr);

    qsizetype count() const { return qsizetype(m_contatti.size()); }
    bool isEmpty() const { return m_contatti.empty(); }
    Posizione begin() { return m_contatti.begin(); }
    Posizione end() { return m_contatti.end(); }
    ConstPosizione begin() const { return m_contatti.begin(); }
    ConstPosizione end() const { return m_contatti.end(); }

    // Writes the count and every contact head to tail in the current write version.
    void Serialize(ArchiveWriter& out) const;
    // Appends the file's contacts at the tail, keeping those read before an error.
    ArchiveResult<void> Serialize(ArchiveReader& in);

    // Replace the contents with a file's. When the file is damaged the contacts read before the
    // damage stay, the user is told, and the call answers false. keepDamagedCopy keeps the damaged
    // bytes beside the file (as NAME.damaged) so that a later save cannot lose them silently; when
    // no copy can be kept, or the file exists but cannot be read, it is never saved over.
    bool CaricaRubrica(const QString& path, const QString& formatTag, Prompter& prompter,
                       bool keepDamagedCopy = false);
    bool CaricaRubrica(Prompter& prompter);
    // Append a file's contacts after the present ones.
    bool ImportaRubrica(const QString& path, const QString& formatTag, Prompter& prompter);
    bool ImportaRubrica(Prompter& prompter);
    // A format tag other than "sm2" (any letter case) writes version 1 records, without descriptions.
    bool SalvaRubrica(const QString& path, const QString& formatTag, Prompter& prompter) const;
    // What SalvaRubrica writes to path, for a write made elsewhere (another thread); or the
    // sentence that says why nothing may be written there.
    std::expected<QByteArray, QString> ContenutoFile(const QString& path, const QString& formatTag) const;
    // A function: the translator is installed after static initialisation.
    static QString kImpossibileSalvare();
    bool SalvaRubrica(Prompter& prompter) const;
    bool EsportaTesto(const QString& path, Prompter& prompter) const;
    bool EsportaTesto(Prompter& prompter) const;

    Posizione AggiungiContatto(const Cellulare& contatto);
    std::optional<Posizione> AggiungiContatto(ContactEditor& editor);
    void ModificaContatto(Posizione posizione, const Cellulare& contatto);
    bool ModificaContatto(Posizione posizione, ContactEditor& editor);
    void RimuoviContatto(Posizione posizione);
    // Several at once, announced once: a view rebuilds itself once, not once per contact.
    void RimuoviContatti(const std::vector<Posizione>& posizioni);
    void SvuotaRubrica();

    // Whether the last load or import stopped at damage; the damaged copy's path when one was kept.
    QString lastDamagedCopy() const { return m_lastDamagedCopy; }

Q_SIGNALS:
    void rubricaModificata();

private:
    bool leggi(const QString& path, Prompter& prompter, bool replace, bool keepDamagedCopy);

    Contatti m_contatti;
    QString m_lastDamagedCopy;
    // A book loaded with keepDamagedCopy that could not be read whole and whose bytes could not be
    // kept: saving over it would lose what was not read.
    QString m_protetto;
};
