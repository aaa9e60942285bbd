#include "records/CCodaStore.h"

#include "records/CRubrica.h"
#include "records/Clock.h"
#include "records/Prompter.h"
#include "records/ScritturaCode.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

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
    QFile file(path);
    const bool opened = file.open(QIODevice::ReadOnly);
    if (exists)
        *exists = opened;
    if (!opened)
        return {}; // a file that cannot be opened is an empty list
    ArchiveReader in(file);
    return lista.Serialize(in);
}

CCodaStore::Caricamento CCodaStore::CaricaCode(Prompter& prompter, bool keepCopies)
{
    std::lock_guard lock(m_mutex);
    Caricamento esito;

    const auto report = [&](const QString& path, ArchiveError error, QString& copy) {
        QString text = archiveErrorText(error, QFileInfo(path).fileName());
        if (!keepCopies) {
            prompter.ask(text, kErrore, Prompter::Icon::Stop, Prompter::Buttons::Ok);
            return;
        }
        copy = keepDamagedCopy(path);
        text +=
            copy.isEmpty()
                ? QStringLiteral("\nSono stati caricati i messaggi letti prima del danno; non è stato "
                                 "possibile conservare una copia del file danneggiato.")
                : QStringLiteral("\nSono stati caricati i messaggi letti prima del danno; il file originale "
                                 "è stato conservato come %1.")
                      .arg(QFileInfo(copy).fileName());
        prompter.ask(text, kErrore, Prompter::Icon::Stop, Prompter::Buttons::Ok);
    };

    if (auto r = leggiFile(pendingPath(), listaInAttesa); !r) {
        esito.pendingDamaged = true;
        report(pendingPath(), r.error(), esito.copiaPending);
    }
    for (CSMS& m : listaInAttesa) {
        // A run interrupted by the end of the program left its message in delivery.
        if (m.stato == CSMS::InInvio) {
            m.stato = CSMS::InAttesa;
            ++esito.riattivati;
        }
    }

    if (auto r = leggiFile(sentPath(), listaSpediti); !r) {
        esito.sentDamaged = true;
        report(sentPath(), r.error(), esito.copiaSent);
    }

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

bool CCodaStore::salvaFile(const CListaSMS& lista, const QString& path, const QString& cannotCreate,
                           Prompter& prompter)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        prompter.ask(cannotCreate, kErrore, Prompter::Icon::Stop, Prompter::Buttons::Ok);
        return false;
    }
    bool ok;
    {
        ArchiveWriter out(file);
        lista.Serialize(out);
        ok = out.flush().has_value();
    }
    ok = file.commit() && ok;
    if (!ok)
        prompter.ask(archiveErrorText(ArchiveError::WriteFailed, QFileInfo(path).fileName()), kErrore,
                     Prompter::Icon::Stop, Prompter::Buttons::Ok);
    return ok;
}

bool CCodaStore::SalvaCode(Prompter& prompter)
{
    bool ok;
    {
        std::lock_guard lock(m_mutex);
        // Delivered messages the sent file on disk may lack stay marked in the pending file until the
        // sent file holds them; then the pending file is written once more without them.
        CListaSMS conMarcati;
        if (!m_nonConfermati.empty()) {
            conMarcati = listaInAttesa;
            conMarcati.insert(conMarcati.end(), m_nonConfermati.begin(), m_nonConfermati.end());
        }
        ok = salvaFile(m_nonConfermati.empty() ? listaInAttesa : conMarcati, pendingPath(),
                       QStringLiteral("Impossibile salvare i messaggi in attesa"), prompter);
        ok = salvaFile(listaSpediti, sentPath(), QStringLiteral("Impossibile salvare i messaggi già inviati"),
                       prompter) &&
             ok;
        if (ok && !m_nonConfermati.empty())
            ok = salvaFile(listaInAttesa, pendingPath(),
                           QStringLiteral("Impossibile salvare i messaggi in attesa"), prompter);
        if (ok) {
            // Written whole: nothing left for the saving while running, no mark in the pending file.
            m_sospesoPending = false;
            m_sospesoSent = false;
            m_marcaSuDisco = false;
            m_nonConfermati.clear();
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
    QString chi;
    bool ok = true;
    // The pending file goes first, still holding the delivered messages the sent file on disk may
    // lack, marked delivered; then the sent file with them. A kill between the two leaves them in
    // both files and the next load keeps each once, as delivered.
    if (m_sospesoPending) {
        const QByteArray bytes = scritturaCode::serializza(listaInAttesa, m_nonConfermati);
        if (scritturaCode::scrivi(pendingPath(), bytes, &errore)) {
            m_sospesoPending = false;
            m_marcaSuDisco = !m_nonConfermati.empty();
        } else {
            ok = false;
            chi = QStringLiteral("Impossibile salvare i messaggi in attesa");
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
        if (scritturaCode::scrivi(
                sentPath(), scritturaCode::conConteggio(quint32(m_cacheSpeditiN), m_cacheSpediti), &errore)) {
            m_sospesoSent = false;
            // The next write of the pending file drops the marks; until then a load resolves them.
            m_nonConfermati.clear();
        } else {
            ok = false;
            chi = QStringLiteral("Impossibile salvare i messaggi già inviati");
        }
    }
    if (ok) {
        m_erroreDetto = false;
        return true;
    }
    if (!m_erroreDetto && prompter) {
        m_erroreDetto = true;
        prompter->ask(chi + QStringLiteral(": ") + errore, kErrore, Prompter::Icon::Stop,
                      Prompter::Buttons::Ok);
    }
    return false;
}
