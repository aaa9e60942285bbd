#include "records/CCodaStore.h"

#include "records/CRubrica.h"
#include "records/Clock.h"
#include "records/FileSicuro.h"
#include "records/Prompter.h"
#include "records/ScritturaCode.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace {
const QString kErrore = QStringLiteral("Errore");
}

CCodaStore::CCodaStore(const QString& cartellaDati, QObject* parent)
    : QObject(parent), m_cartellaDati(cartellaDati)
{
}

QString CCodaStore::pendingPath() const
{
    return QDir(m_cartellaDati).filePath(kFilePending);
}

QString CCodaStore::sentPath() const
{
    return QDir(m_cartellaDati).filePath(kFileSent);
}

ArchiveResult<void> CCodaStore::leggiFile(const QString& path, CListaSMS& lista, bool* exists)
{
    QFile file;
    const fileSicuro::Apertura a = fileSicuro::apriLettura(path, file);
    if (exists)
        *exists = bool(a);
    if (a.esito == fileSicuro::Esito::Mancante)
        return {};
    if (!a)
        return std::unexpected(ArchiveError::ReadFailed);
    return leggiAperto(file, lista);
}

ArchiveResult<void> CCodaStore::leggiAperto(QFile& file, CListaSMS& lista)
{
    ArchiveReader in(file);
    if (auto r = lista.Serialize(in); !r)
        return r;
    // Records beyond the count would be lost by the next write as surely as a cut tail.
    const auto fine = in.atEnd();
    if (!fine)
        return std::unexpected(fine.error());
    if (!*fine)
        return std::unexpected(ArchiveError::TrailingData);
    return {};
}

CCodaStore::Caricamento CCodaStore::CaricaCode(Prompter& prompter, bool keepCopies)
{
    std::lock_guard lock(m_mutex);
    Caricamento esito;

    // A file that was not read whole is written again only once its bytes are kept elsewhere;
    // one that could not be read at all is never written.
    const auto carica = [&](const QString& path, CListaSMS& lista, bool& damaged, QString& copy,
                            std::atomic<bool>& bloccato) {
        const QString nome = QFileInfo(path).fileName();
        if (keepCopies)
            fileSicuro::rimuoviTemporanei(path); // a killed writer's; the caller holds the folder
        QFile file;
        const fileSicuro::Apertura a = fileSicuro::apriLettura(path, file);
        if (a.esito == fileSicuro::Esito::Mancante)
            return;
        QString text;
        if (!a) {
            damaged = true;
            bloccato = keepCopies;
            text = QStringLiteral("Impossibile leggere il file %1: %2").arg(nome, a.errore);
            if (keepCopies)
                text += QStringLiteral("\nIl file non verrà riscritto, per non perderne il contenuto.");
            prompter.ask(text, kErrore, Prompter::Icon::Stop, Prompter::Buttons::Ok);
            return;
        }
        const auto r = leggiAperto(file, lista);
        file.close();
        if (r)
            return;
        damaged = true;
        text = archiveErrorText(r.error(), nome);
        if (keepCopies) {
            copy = fileSicuro::conservaCopiaDanneggiata(path);
            bloccato = copy.isEmpty();
            text +=
                copy.isEmpty()
                    ? QStringLiteral("\nSono stati caricati i messaggi letti prima del danno; non è stato "
                                     "possibile conservare una copia del file danneggiato, che per questo "
                                     "non verrà riscritto.")
                    : QStringLiteral("\nSono stati caricati i messaggi letti prima del danno; il file "
                                     "originale è stato conservato come %1.")
                          .arg(QFileInfo(copy).fileName());
        }
        prompter.ask(text, kErrore, Prompter::Icon::Stop, Prompter::Buttons::Ok);
    };

    m_bloccatoPending = false;
    m_bloccatoSent = false;
    carica(pendingPath(), listaInAttesa, esito.pendingDamaged, esito.copiaPending, m_bloccatoPending);
    for (CSMS& m : listaInAttesa) {
        // A run interrupted by the end of the program left its message in delivery.
        if (m.stato == CSMS::InInvio) {
            m.stato = CSMS::InAttesa;
            ++esito.riattivati;
        }
    }
    carica(sentPath(), listaSpediti, esito.sentDamaged, esito.copiaSent, m_bloccatoSent);
    esito.pendingBloccato = m_bloccatoPending;
    esito.sentBloccato = m_bloccatoSent;

    dimenticaCacheSpediti();

    // A delivered message still in the pending file: the program stopped while it saved after a
    // delivery. Either the sent file has it already, or it goes there now; then it is one the sent
    // file on disk still lacks, and the next write keeps it marked until that file has it.
    m_nonConfermati.clear();
    for (auto it = listaInAttesa.begin(); it != listaInAttesa.end();) {
        if (it->stato != CSMS::Spedito) {
            ++it;
            continue;
        }
        if (std::find(listaSpediti.rbegin(), listaSpediti.rend(), *it) == listaSpediti.rend()) {
            listaSpediti.push_back(*it);
            m_nonConfermati.push_back(*it);
            m_sospesoSent = true;
        }
        m_sospesoPending = true;
        m_marcaSuDisco = true;
        it = listaInAttesa.erase(it);
        ++esito.spostatiInSpediti;
    }
    for (CSMS& m : listaSpediti) {
        if (m.stato != CSMS::Spedito) {
            m.stato = CSMS::Spedito;
            ++esito.riparati;
            prompter.ask(QStringLiteral("?!?!?! Qualcuno mastrussa gli archivi!!!!"), kAppTitle,
                         Prompter::Icon::Warning, Prompter::Buttons::Ok);
        }
    }
    return esito;
}

bool CCodaStore::scriviFile(const QString& path, QByteArrayView bytes, bool bloccato, bool sincronizza,
                            const QString& impossibile, QString& errore)
{
    const QString nome = QFileInfo(path).fileName();
    if (bloccato) {
        errore = impossibile +
                 QStringLiteral(": il file %1 non è stato letto per intero e non ne esiste una copia, "
                                "quindi non viene riscritto.")
                     .arg(nome);
        return false;
    }
    fileSicuro::ErroreScrittura e;
    if (fileSicuro::scrivi(path, bytes,
                           sincronizza ? fileSicuro::Sincronizza::Si : fileSicuro::Sincronizza::No, &e))
        return true;
    errore = e.testo(impossibile, nome);
    // While running the box is ours, not the one of the exit: it may say why.
    if (!sincronizza && e.fase == fileSicuro::ErroreScrittura::Creazione)
        errore += QStringLiteral(": ") + e.perche;
    return false;
}

bool CCodaStore::SalvaCode(Prompter& prompter)
{
    const QString inAttesa = QStringLiteral("Impossibile salvare i messaggi in attesa");
    const QString giaInviati = QStringLiteral("Impossibile salvare i messaggi già inviati");
    bool ok;
    {
        std::lock_guard lock(m_mutex);
        QString errore;
        const auto salva = [&](const QString& path, const QByteArray& bytes, bool bloccato,
                               const QString& impossibile) {
            if (scriviFile(path, bytes, bloccato, true, impossibile, errore))
                return true;
            prompter.ask(errore, kErrore, Prompter::Icon::Stop, Prompter::Buttons::Ok);
            return false;
        };
        // Delivered messages the sent file on disk may lack stay marked in the pending file until the
        // sent file holds them; then the pending file is written once more without them.
        const bool marcati = !m_nonConfermati.empty();
        ok = salva(pendingPath(), scritturaCode::serializza(listaInAttesa, m_nonConfermati),
                   m_bloccatoPending, inAttesa);
        ok = salva(sentPath(), scritturaCode::serializza(listaSpediti), m_bloccatoSent, giaInviati) && ok;
        if (ok && marcati)
            ok = salva(pendingPath(), scritturaCode::serializza(listaInAttesa), false, inAttesa);
        if (ok) {
            // Written whole: nothing left for the saving while running, no mark in the pending file.
            m_sospesoPending = false;
            m_sospesoSent = false;
            m_marcaSuDisco = false;
            m_nonConfermati.clear();
            m_fallito = false;
        }
    }
    Q_EMIT codeSalvate();
    return ok;
}

bool CCodaStore::AggiungiMessaggio(CSMS& messaggio)
{
    Nodo nodo;
    {
        std::lock_guard lock(m_mutex);
        messaggio.stato = CSMS::InAttesa;
        auto it = listaInAttesa.end();
        while (it != listaInAttesa.begin()) {
            auto prev = std::prev(it);
            if (prev->orario <= messaggio.orario)
                break;
            it = prev;
        }
        nodo = listaInAttesa.insert(it, messaggio);
        Q_EMIT messaggioAggiunto(nodo);
        segna(true, false, Urgenza::Differita, nullptr);
    }
    Q_EMIT ripianifica();
    return true;
}

void CCodaStore::SpostaInSpediti(std::optional<Nodo> nodo, Prompter& prompter)
{
    if (!nodo) {
        prompter.ask(QStringLiteral("Messaggio inviato, ma errore nella visualizzazione del messaggio"),
                     kAppTitle, Prompter::Icon::Warning, Prompter::Buttons::Ok);
        return;
    }
    std::lock_guard lock(m_mutex);
    CSMS copia = **nodo;
    Q_EMIT messaggioInRimozione(*nodo);
    listaInAttesa.erase(*nodo);
    copia.stato = CSMS::Spedito;
    copia.orario = Clock::current().now();
    listaSpediti.push_back(copia);
    Q_EMIT messaggioSpedito(std::prev(listaSpediti.end()));
    if (m_continuo) {
        // On disk as sent before the caller hands the next message to a sender.
        m_nonConfermati.push_back(std::move(copia));
        segna(true, true, Urgenza::Immediata, &prompter);
    }
}

bool CCodaStore::Rimuovi(CListaSMS& lista, Nodo nodo)
{
    std::lock_guard lock(m_mutex);
    if (&lista == &listaInAttesa && nodo->stato == CSMS::InInvio)
        return false;
    Q_EMIT messaggioInRimozione(nodo);
    lista.erase(nodo);
    if (&lista == &listaSpediti)
        dimenticaCacheSpediti();
    segna(&lista == &listaInAttesa, &lista == &listaSpediti, Urgenza::Differita, nullptr);
    return true;
}

void CCodaStore::dimenticaCacheSpediti()
{
    m_cacheSpediti.clear();
    m_cacheSpeditiN = 0;
}

void CCodaStore::attivaSalvataggioContinuo(Prompter* prompter)
{
    std::lock_guard lock(m_mutex);
    m_prompterContinuo = prompter;
    m_continuo = true;
    // What the load resolved reaches the files soon, not only at the next change.
    if (salvataggioInSospeso())
        programmaScrittura();
}

void CCodaStore::Modificato(Urgenza urgenza, Prompter* prompter)
{
    // Either list may hold the record; a spare write of the other file costs little here.
    {
        std::lock_guard lock(m_mutex);
        dimenticaCacheSpediti();
    }
    segna(true, true, urgenza, prompter);
}

void CCodaStore::segna(bool pending, bool sent, Urgenza urgenza, Prompter* prompter)
{
    if (!m_continuo)
        return;
    // A sent file written without the pending one could lose a record the mark still names.
    if (pending || (sent && m_marcaSuDisco))
        m_sospesoPending = true;
    if (sent)
        m_sospesoSent = true;
    if (urgenza == Urgenza::Immediata) {
        scriviOra(prompter);
        return;
    }
    programmaScrittura();
}

void CCodaStore::programmaScrittura()
{
    // Written once at the next turn of the store's event loop, whatever came in meanwhile.
    if (!m_programmato.exchange(true)) {
        QMetaObject::invokeMethod(
            this,
            [this] {
                m_programmato = false;
                scriviOra();
            },
            Qt::QueuedConnection);
    }
}

bool CCodaStore::scriviOra(Prompter* prompter)
{
    std::lock_guard lock(m_mutex);
    if (!m_continuo || !salvataggioInSospeso())
        return true;
    return scrivi(prompter ? prompter : m_prompterContinuo);
}

bool CCodaStore::scrivi(Prompter* prompter)
{
    QString errore;
    bool ok = true;
    // The pending file goes first, still holding the delivered messages the sent file on disk may
    // lack, marked delivered; then the sent file with them. A kill between the two leaves them in
    // both files and the next load keeps each once, as delivered.
    if (m_sospesoPending) {
        const QByteArray bytes = scritturaCode::serializza(listaInAttesa, m_nonConfermati);
        if (scriviFile(pendingPath(), bytes, m_bloccatoPending, false,
                       QStringLiteral("Impossibile salvare i messaggi in attesa"), errore)) {
            m_sospesoPending = false;
            m_marcaSuDisco = !m_nonConfermati.empty();
        } else {
            ok = false;
        }
    }
    if (ok && m_sospesoSent) {
        if (m_cacheSpeditiN > listaSpediti.size()) {
            m_cacheSpediti.clear();
            m_cacheSpeditiN = 0;
        }
        auto nuovi = listaSpediti.end();
        for (size_t i = listaSpediti.size(); i > m_cacheSpeditiN; --i)
            --nuovi;
        for (; nuovi != listaSpediti.end(); ++nuovi)
            scritturaCode::accodaRecord(m_cacheSpediti, *nuovi);
        m_cacheSpeditiN = listaSpediti.size();
        if (scriviFile(sentPath(), scritturaCode::conConteggio(quint32(m_cacheSpeditiN), m_cacheSpediti),
                       m_bloccatoSent, false, QStringLiteral("Impossibile salvare i messaggi già inviati"),
                       errore)) {
            m_sospesoSent = false;
            // The next write of the pending file drops the marks; until then a load resolves them.
            m_nonConfermati.clear();
        } else {
            ok = false;
        }
    }
    m_fallito = !ok;
    if (ok) {
        m_erroreDetto = false;
        return true;
    }
    if (!m_erroreDetto && prompter) {
        m_erroreDetto = true;
        prompter->ask(errore, kErrore, Prompter::Icon::Stop, Prompter::Buttons::Ok);
    }
    return false;
}
