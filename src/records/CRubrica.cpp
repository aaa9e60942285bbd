/*
 * Holds the contact list and moves it between memory and files. Loading and importing both run
 * through leggi, which opens the file, reads its records into the list and then reports the
 * outcome; saving first builds the whole file in memory and hands the bytes to the checked writer.
 * The two sides share m_protetto: a load that keeps copies sets it when a file's unread contents
 * are kept nowhere else, and ContenutoFile then refuses that path. The load, save and export
 * variants without a path ask the prompter for one and pass it on.
 */
#include "records/CRubrica.h"

#include "records/CheckedFile.h"
#include "records/ContactEditor.h"
#include "records/Prompter.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

namespace {
// This file's texts, one context of the translations.
struct Testi
{
    Q_DECLARE_TR_FUNCTIONS(CRubrica)
};
} // namespace

namespace {

// A function: the translator is installed after static initialisation.
QString kCaption()
{
    return Testi::tr("Errore");
}

// A function: the translator is installed after static initialisation.
QString kOpenFilter()
{
    return Testi::tr("File di rubrica ver 2 (*.sm2)|*.sm2|File di rubrica (*.sms; *.dat)|*.SMS; *.dat||");
}
// A function: the translator is installed after static initialisation.
QString kSaveFilter()
{
    return Testi::tr(
        "File di rubrica ver 2 (*.sm2)|*.sm2|File di rubrica ver 1 (*.sms; *.dat)|*.sms; *.dat||");
}

std::optional<QString> askOpen(Prompter& prompter)
{
    Prompter::FileRequest r;
    r.kind = Prompter::FileRequest::Kind::Open;
    r.defaultSuffix = QStringLiteral("sm2");
    r.filter = kOpenFilter();
    r.mustExist = true;
    return prompter.chooseFile(r);
}

std::optional<QString> askSave(Prompter& prompter, const QString& suffix, const QString& filter)
{
    Prompter::FileRequest r;
    r.kind = Prompter::FileRequest::Kind::Save;
    r.defaultSuffix = suffix;
    r.filter = filter;
    r.confirmOverwrite = false;
    return prompter.chooseFile(r);
}

} // namespace

CRubrica::CRubrica(QObject* parent) : QObject(parent) {}

void CRubrica::Serialize(ArchiveWriter& out) const
{
    out.writeCount(quint32(m_contatti.size()));
    // Asked once before the loop, so that every contact of one file carries the same version.
    const quint32 version = Cellulare::VersioneScrittura();
    for (const Cellulare& c : m_contatti)
        c.Serialize(out, version);
}

ArchiveResult<void> CRubrica::Serialize(ArchiveReader& in)
{
    const auto n = in.readCount();
    if (!n)
        return std::unexpected(n.error());
    for (quint32 i = 0; i < *n; ++i) {
        // The list grows by one contact per record, so a count far too high ends at the first
        // failed read instead of reserving memory up front.
        m_contatti.emplace_back();
        if (auto r = m_contatti.back().leggiNuovo(in); !r) {
            m_contatti.pop_back();
            return r;
        }
    }
    return {};
}

bool CRubrica::leggi(const QString& path, Prompter& prompter, bool replace, bool keepCopy)
{
    m_lastDamagedCopy.clear();
    const QString nome = QFileInfo(path).fileName();
    // Without keepCopy an earlier protection stays: importing another file must not unlock the one
    // that could not be read whole.
    if (keepCopy) {
        m_protetto.clear();
        checkedFile::rimuoviTemporanei(path);
    }
    QFile file;
    const checkedFile::Apertura a = checkedFile::apriLettura(path, file);
    if (!a) {
        QString text = Testi::tr("Impossibile caricare il file di rubrica");
        if (a.esito == checkedFile::Esito::Errore) {
            text += QStringLiteral("\n%1: %2").arg(nome, a.errore);
            if (keepCopy) {
                // Written at every exit: an unread book would be replaced by an empty one.
                m_protetto = QFileInfo(path).absoluteFilePath();
                text += Testi::tr("\nIl file non verrà riscritto, per non perderne il contenuto.");
            }
        }
        prompter.ask(text, kCaption(), Prompter::Icon::Stop, Prompter::Buttons::Ok);
        return false;
    }
    // Emptied only once the file is open: a path that cannot be opened has returned above, with
    // the old contacts intact and no signal.
    if (replace)
        m_contatti.clear();
    ArchiveReader in(file);
    in.poolStrings();
    auto result = Serialize(in);
    // A count of 2 in a file holding 3 contacts reads two, finds atEnd() false and becomes
    // TrailingData; the two stay in the list.
    if (result) {
        // Contacts beyond the count would be lost by the next save as surely as a cut tail.
        const auto fine = in.atEnd();
        if (!fine)
            result = std::unexpected(fine.error());
        else if (!*fine)
            result = std::unexpected(ArchiveError::TrailingData);
    }
    file.close();
    if (!result) {
        QString text = archiveErrorText(result.error(), nome);
        if (keepCopy) {
            m_lastDamagedCopy = checkedFile::conservaCopiaDanneggiata(path);
            // An empty path means that no copy was kept, so from here on ContenutoFile refuses
            // this file.
            if (m_lastDamagedCopy.isEmpty())
                m_protetto = QFileInfo(path).absoluteFilePath();
            text += m_lastDamagedCopy.isEmpty()
                        ? Testi::tr("\nNon è stato possibile conservare una copia del file danneggiato, che "
                                    "per questo non verrà riscritto.")
                        : Testi::tr("\nI contatti letti prima del danno sono stati caricati; il file "
                                    "originale è stato conservato come %1.")
                              .arg(QFileInfo(m_lastDamagedCopy).fileName());
        }
        prompter.ask(text, kCaption(), Prompter::Icon::Stop, Prompter::Buttons::Ok);
    }
    // Sent after damage too, since the list may have changed by then; only the answer tells a
    // whole read from a partial one.
    Q_EMIT rubricaModificata();
    return bool(result);
}

bool CRubrica::CaricaRubrica(const QString& path, const QString&, Prompter& prompter, bool keepCopy)
{
    return leggi(path, prompter, true, keepCopy);
}

bool CRubrica::CaricaRubrica(Prompter& prompter)
{
    const auto path = askOpen(prompter);
    // A cancelled choice answers false without a message, the same answer as a failed load.
    return path && CaricaRubrica(*path, QFileInfo(*path).suffix(), prompter);
}

bool CRubrica::ImportaRubrica(const QString& path, const QString&, Prompter& prompter)
{
    return leggi(path, prompter, false, false);
}

bool CRubrica::ImportaRubrica(Prompter& prompter)
{
    const auto path = askOpen(prompter);
    return path && ImportaRubrica(*path, QFileInfo(*path).suffix(), prompter);
}

QString CRubrica::kImpossibileSalvare()
{
    return Testi::tr("Impossibile salvare il file rubrica");
}

std::expected<QByteArray, QString> CRubrica::ContenutoFile(const QString& path,
                                                           const QString& formatTag) const
{
    // Both sides are absolute paths, so a relative spelling of the protected file is refused too,
    // while the book can still be saved under another name.
    if (!m_protetto.isEmpty() && QFileInfo(path).absoluteFilePath() == m_protetto) {
        return std::unexpected(kImpossibileSalvare() +
                               Testi::tr(": il file %1 non è stato letto per intero e non ne esiste una "
                                         "copia, quindi non viene riscritto.")
                                   .arg(QFileInfo(path).fileName()));
    }
    // The tag is a suffix without its dot: book.SM2 gives "SM2" and version 2, book.dat gives
    // "dat" and version 1.
    const bool v2 = formatTag.compare(QStringLiteral("sm2"), Qt::CaseInsensitive) == 0;
    QByteArray bytes;
    {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        ArchiveWriter out(buffer);
        // The same layout as Serialize, but the version comes from the tag and not from
        // VersioneScrittura().
        out.writeCount(quint32(m_contatti.size()));
        for (const Cellulare& c : m_contatti)
            c.Serialize(out, v2 ? 2 : 1);
        (void)out.flush();
    }
    return bytes;
}

bool CRubrica::SalvaRubrica(const QString& path, const QString& formatTag, Prompter& prompter) const
{
    // The content is complete, or refused, before the file on disk is touched.
    const auto bytes = ContenutoFile(path, formatTag);
    if (!bytes) {
        prompter.ask(bytes.error(), kCaption(), Prompter::Icon::Stop, Prompter::Buttons::Ok);
        return false;
    }
    checkedFile::ErroreScrittura errore;
    if (!checkedFile::scrivi(path, *bytes, checkedFile::Sincronizza::Si, &errore)) {
        prompter.ask(errore.testo(kImpossibileSalvare(), QFileInfo(path).fileName()), kCaption(),
                     Prompter::Icon::Stop, Prompter::Buttons::Ok);
        return false;
    }
    return true;
}

bool CRubrica::SalvaRubrica(Prompter& prompter) const
{
    const auto path = askSave(prompter, QStringLiteral("sm2"), kSaveFilter());
    return path && SalvaRubrica(*path, QFileInfo(*path).suffix(), prompter);
}

bool CRubrica::EsportaTesto(const QString& path, Prompter& prompter) const
{
    QByteArray bytes;
    {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        for (const Cellulare& c : m_contatti)
            c.ScriviRigaTesto(buffer, prompter);
    }
    checkedFile::ErroreScrittura errore;
    if (!checkedFile::scrivi(path, bytes, checkedFile::Sincronizza::Si, &errore)) {
        prompter.ask(
            errore.testo(Testi::tr("Impossibile creare il file di testo"), QFileInfo(path).fileName()),
            kCaption(), Prompter::Icon::Stop, Prompter::Buttons::Ok);
        return false;
    }
    return true;
}

bool CRubrica::EsportaTesto(Prompter& prompter) const
{
    const auto path = askSave(prompter, QStringLiteral("txt"), Testi::tr("File di testo (*.txt)|*.txt||"));
    return path && EsportaTesto(*path, prompter);
}

CRubrica::Posizione CRubrica::AggiungiContatto(const Cellulare& contatto)
{
    // New contacts go to the head, while those read from a file go to the tail.
    m_contatti.push_front(contatto);
    const Posizione pos = m_contatti.begin();
    Q_EMIT rubricaModificata();
    return pos;
}

std::optional<CRubrica::Posizione> CRubrica::AggiungiContatto(ContactEditor& editor)
{
    // The editor works on a contact outside the list, so a refusal leaves nothing to undo or
    // announce.
    Cellulare c;
    if (!editor.edit(c, QString()))
        return std::nullopt;
    return AggiungiContatto(c);
}

void CRubrica::ModificaContatto(Posizione posizione, const Cellulare& contatto)
{
    *posizione = contatto;
    Q_EMIT rubricaModificata();
}

bool CRubrica::ModificaContatto(Posizione posizione, ContactEditor& editor)
{
    // Edited as a copy: a cancelled dialog leaves the contact in the list unchanged and sends no
    // signal.
    Cellulare c = *posizione;
    if (!editor.edit(c, Testi::tr("Modifica contatto")))
        return false;
    ModificaContatto(posizione, c);
    return true;
}

void CRubrica::RimuoviContatto(Posizione posizione)
{
    // Only this position becomes invalid, and it already is when the signal arrives, so a slot
    // must not follow it.
    m_contatti.erase(posizione);
    Q_EMIT rubricaModificata();
}

void CRubrica::RimuoviContatti(const std::vector<Posizione>& posizioni)
{
    if (posizioni.empty())
        return;
    // Erasing a list node leaves the other positions valid, so their order does not matter; each
    // must appear once, because a second erase would use a dead iterator.
    for (const Posizione& p : posizioni)
        m_contatti.erase(p);
    Q_EMIT rubricaModificata();
}

void CRubrica::SvuotaRubrica()
{
    // Every position held outside dies here. m_protetto is left alone, so emptying the book does
    // not unlock a protected file.
    m_contatti.clear();
    Q_EMIT rubricaModificata();
}
