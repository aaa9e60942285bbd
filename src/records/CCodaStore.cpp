#include "records/CCodaStore.h"

#include "records/CRubrica.h"
#include "records/Clock.h"
#include "records/FileSicuro.h"
#include "records/Prompter.h"
#include "records/ScritturaCode.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <QBuffer>
#include <QElapsedTimer>
#include <QHash>
#include <QThread>

#include <algorithm>
#include <list>

namespace {

const QString kErrore = QStringLiteral("Errore");
const QString kImpossibilePending = QStringLiteral("Impossibile salvare i messaggi in attesa");
const QString kImpossibileSent = QStringLiteral("Impossibile salvare i messaggi già inviati");
// The files are rewritten when the journal outgrows them, and at least every few megabytes: the
// cost of a rewrite is then spread over as many changes as the queue has messages, so a change
// costs the same whatever the size of the queue.
constexpr qint64 kDiarioMinimo = 4 * 1024 * 1024;
constexpr int kQuieteMs = 2000;

// The records a reader holds, which must end where the file ends: records beyond the count would be
// lost by the next write as surely as a cut tail.
ArchiveResult<void> leggiRecord(ArchiveReader& in, CListaSMS& lista)
{
    in.poolStrings();
    if (auto r = lista.Serialize(in); !r)
        return r;
    const auto fine = in.atEnd();
    if (!fine)
        return std::unexpected(fine.error());
    if (!*fine)
        return std::unexpected(ArchiveError::TrailingData);
    return {};
}

// A file read as it streams, without its whole bytes in memory, with the outcome of reading it whole
// first: it is read to its end whatever its records are, and when any read fails it adds nothing
// and answers ReadFailed, file.error() telling why.
ArchiveResult<void> leggiFlusso(QFile& file, CListaSMS& lista)
{
    CListaSMS letti;
    ArchiveReader in(file);
    const auto r = leggiRecord(in, letti);
    QByteArray resto(64 * 1024, Qt::Uninitialized);
    while (file.read(resto.data(), resto.size()) > 0) {
    }
    // A later read may clear the file's error: the reader remembers its own.
    if (file.error() != QFileDevice::NoError || (!r && r.error() == ArchiveError::ReadFailed))
        return std::unexpected(ArchiveError::ReadFailed);
    lista.splice(lista.end(), letti);
    return r;
}

} // namespace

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

QString CCodaStore::diarioPath() const
{
    return QDir(m_cartellaDati).filePath(DiarioCoda::kNomeFile);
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
    return leggiFlusso(file, lista);
}

ArchiveResult<void> CCodaStore::leggiBytes(const QByteArray& bytes, CListaSMS& lista)
{
    ArchiveReader in{QByteArrayView(bytes)};
    return leggiRecord(in, lista);
}

CCodaStore::Caricamento CCodaStore::CaricaCode(Prompter& prompter, bool keepCopies)
{
    std::lock_guard lock(m_mutex);
    Caricamento esito;
    m_parti.clear();

    // What a killed program did after its last rewrite of the files.
    const bool conDiario = !fileSicuro::mancante(diarioPath());

    // A file that was not read whole is written again only once its bytes are kept elsewhere;
    // one that could not be read at all is never written.
    const auto carica = [&](const QString& path, CListaSMS& lista, bool& damaged, QString& copy,
                            std::atomic<bool>& bloccato, QByteArray& bytes, bool& esiste) {
        const QString nome = QFileInfo(path).fileName();
        if (keepCopies)
            fileSicuro::rimuoviTemporanei(path); // a killed writer's; the caller holds the folder
        QFile file;
        const fileSicuro::Apertura a = fileSicuro::apriLettura(path, file);
        if (a.esito == fileSicuro::Esito::Mancante)
            return;
        QString text;
        QString perche = a.errore;
        // The journal needs the files' bytes; without one a file is read as it streams.
        ArchiveResult<void> r;
        if (a) {
            if (conDiario)
                bytes = file.readAll();
            else
                r = leggiFlusso(file, lista);
            if (file.error() != QFileDevice::NoError)
                perche = file.errorString();
        }
        if (!a || file.error() != QFileDevice::NoError || (!r && r.error() == ArchiveError::ReadFailed)) {
            damaged = true;
            bloccato = keepCopies;
            text = QStringLiteral("Impossibile leggere il file %1: %2").arg(nome, perche);
            if (keepCopies)
                text += QStringLiteral("\nIl file non verrà riscritto, per non perderne il contenuto.");
            prompter.ask(text, kErrore, Prompter::Icon::Stop, Prompter::Buttons::Ok);
            return;
        }
        esiste = true;
        file.close();
        if (conDiario)
            r = leggiBytes(bytes, lista);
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
    QByteArray bytesPending, bytesSent;
    bool pendingEsiste = false, sentEsiste = false;
    carica(pendingPath(), listaInAttesa, esito.pendingDamaged, esito.copiaPending, m_bloccatoPending,
           bytesPending, pendingEsiste);
    carica(sentPath(), listaSpediti, esito.sentDamaged, esito.copiaSent, m_bloccatoSent, bytesSent,
           sentEsiste);
    esito.pendingBloccato = m_bloccatoPending;
    esito.sentBloccato = m_bloccatoSent;

    if (conDiario)
        applicaDiario(bytesPending, pendingEsiste, bytesSent, sentEsiste, keepCopies, prompter, esito);

    for (CSMS& m : listaInAttesa) {
        // A run interrupted by the end of the program left its message in delivery.
        if (m.stato == CSMS::InInvio) {
            m.stato = CSMS::InAttesa;
            ++esito.riattivati;
        }
    }

    // A delivered message still in the pending file, as earlier versions left one when they stopped
    // between writing the two files: either the sent file has it already, at its end, or it goes
    // there now. Each such copy matches one record of the sent file's tail at most, found by a hash
    // of its fields: a file of many of them must not make the load quadratic.
    size_t marcati = 0;
    for (const CSMS& m : listaInAttesa)
        marcati += m.stato == CSMS::Spedito;
    if (marcati > 0) {
        const auto chiave = [](const CSMS& m) {
            return qHashMulti(0, m.testo, m.orario, m.destinatario.numero, m.provider, m.argomento);
        };
        std::unordered_multimap<size_t, CListaSMS::const_iterator> coda;
        auto t = listaSpediti.cend();
        for (size_t i = 0; i < marcati && t != listaSpediti.cbegin(); ++i) {
            --t;
            coda.emplace(chiave(*t), t);
        }
        for (auto it = listaInAttesa.begin(); it != listaInAttesa.end();) {
            if (it->stato != CSMS::Spedito) {
                ++it;
                continue;
            }
            auto [da, a] = coda.equal_range(chiave(*it));
            while (da != a && !(*da->second == *it))
                ++da;
            if (da != a)
                coda.erase(da); // there already
            else
                listaSpediti.push_back(*it);
            it = listaInAttesa.erase(it);
            ++esito.spostatiInSpediti;
            m_dovuto = true;
        }
    }
    for (CSMS& m : listaSpediti) {
        if (m.stato != CSMS::Spedito) {
            m.stato = CSMS::Spedito;
            ++esito.riparati;
            prompter.ask(QStringLiteral("?!?!?! Qualcuno mastrussa gli archivi!!!!"), kAppTitle,
                         Prompter::Icon::Warning, Prompter::Buttons::Ok);
        }
    }

    // The journal folded: the files take what it held and it goes, before anything else changes.
    if (conDiario && keepCopies && !m_bloccatoPending && !m_bloccatoSent) {
        const DiarioCoda::Lettura l = DiarioCoda::leggi(diarioPath());
        if (l.valido)
            (void)m_diario.riapri(diarioPath(), l.lunghezzaValida);
        (void)checkpoint(true, false, &prompter);
    }
    numera();
    return esito;
}

// Replays the journal on one list. Up to the point the file on disk stands for (where the journal
// starts, or one of its checkpoints) only the messages' numbers are followed, to learn which number
// each record of the file has; from there on the changes themselves are applied.
struct CCodaStore::Ripristino
{
    CListaSMS& lista;
    bool pending;
    std::list<quint64> ids;
    std::unordered_map<quint64, std::list<quint64>::iterator> dovId;
    std::unordered_map<quint64, Nodo> nodi;
    bool pieno = false;
    int applicate = 0;
    // Parts delivered of pending messages, by number.
    std::unordered_map<quint64, std::pair<int, int>> parti;

    Ripristino(CListaSMS& l, bool p, quint64 primo, quint64 quanti) : lista(l), pending(p)
    {
        for (quint64 i = 0; i < quanti; ++i)
            dovId[primo + i] = ids.insert(ids.end(), primo + i);
    }
    // False when the file does not hold as many records as the journal says it should.
    bool pienoDaQui()
    {
        if (ids.size() != lista.size())
            return false;
        auto n = lista.begin();
        for (quint64 id : ids)
            nodi[id] = n++;
        ids.clear();
        dovId.clear();
        pieno = true;
        return true;
    }
    void applica(const DiarioCoda::Voce& v)
    {
        if (pending) {
            if (v.tipo == DiarioCoda::Parte)
                parti[v.id] = {int(v.k), int(v.n)};
            else if (v.tipo == DiarioCoda::Rimozione || v.tipo == DiarioCoda::Spedizione ||
                     (v.tipo == DiarioCoda::Sostituzione && v.messaggio.stato != CSMS::InAttesa))
                parti.erase(v.id);
        }
        if (!pieno) {
            const auto it = dovId.find(v.id);
            switch (v.tipo) {
            case DiarioCoda::Aggiunta:
                if (pending) {
                    const auto prima = dovId.find(v.prima);
                    dovId[v.id] = ids.insert(prima == dovId.end() ? ids.end() : prima->second, v.id);
                }
                break;
            case DiarioCoda::Spedizione:
                if (!pending) {
                    dovId[v.id] = ids.insert(ids.end(), v.id);
                    break;
                }
                [[fallthrough]];
            case DiarioCoda::Rimozione:
                if (it != dovId.end()) {
                    ids.erase(it->second);
                    dovId.erase(it);
                }
                break;
            default:
                break;
            }
            return;
        }
        const auto it = nodi.find(v.id);
        switch (v.tipo) {
        case DiarioCoda::Aggiunta:
            if (pending) {
                const auto prima = nodi.find(v.prima);
                nodi[v.id] = lista.insert(prima == nodi.end() ? lista.end() : prima->second, v.messaggio);
                ++applicate;
            }
            break;
        case DiarioCoda::Spedizione:
            if (!pending) {
                nodi[v.id] = lista.insert(lista.end(), v.messaggio);
                ++applicate;
                break;
            }
            [[fallthrough]];
        case DiarioCoda::Rimozione:
            if (it != nodi.end()) {
                lista.erase(it->second);
                nodi.erase(it);
                ++applicate;
            }
            break;
        case DiarioCoda::Sostituzione:
            if (it != nodi.end()) {
                *it->second = v.messaggio;
                ++applicate;
            }
            break;
        default:
            break;
        }
    }
};

void CCodaStore::applicaDiario(const QByteArray& bytesPending, bool pendingEsiste,
                               const QByteArray& bytesSent, bool sentEsiste, bool keepCopies,
                               Prompter& prompter, Caricamento& esito)
{
    const DiarioCoda::Lettura l = DiarioCoda::leggi(diarioPath());
    const QString nome = DiarioCoda::kNomeFile;
    bool copiaFatta = false;
    const auto conserva = [&]() -> QString {
        if (!keepCopies || copiaFatta)
            return {};
        copiaFatta = true;
        const QString copia = fileSicuro::conservaCopiaDanneggiata(diarioPath());
        return copia.isEmpty() ? QString()
                               : QStringLiteral(" Il registro è stato conservato come %1.")
                                     .arg(QFileInfo(copia).fileName());
    };
    if (!l.valido) {
        if (keepCopies) {
            QString text =
                l.errore.isEmpty()
                    ? QStringLiteral("Il file %1 (le ultime modifiche della coda) è illeggibile e non "
                                     "è stato applicato.")
                          .arg(nome)
                    : QStringLiteral("Impossibile leggere il file %1: %2").arg(nome, l.errore);
            prompter.ask(text + conserva(), kErrore, Prompter::Icon::Stop, Prompter::Buttons::Ok);
        }
        return;
    }
    if (l.codaRovinata && keepCopies) {
        prompter.ask(
            QStringLiteral("L'ultima modifica registrata nel file %1 era incompleta e non è stata applicata.")
                    .arg(nome) +
                conserva(),
            kErrore, Prompter::Icon::Warning, Prompter::Buttons::Ok);
    }

    // Which point of the journal each file stands for: -1 its start, or the latest checkpoint that
    // names it.
    const auto punto = [&](const DiarioCoda::Impronta& imp, bool pending) -> std::optional<qsizetype> {
        std::optional<qsizetype> trovato;
        if (imp == (pending ? l.inizio.pending : l.inizio.sent))
            trovato = -1;
        for (size_t i = 0; i < l.voci.size(); ++i) {
            const DiarioCoda::Voce& v = l.voci[i];
            if (v.tipo == DiarioCoda::Checkpoint && imp == (pending ? v.pending : v.sent))
                trovato = qsizetype(i);
        }
        return trovato;
    };
    const auto ripristina = [&](CListaSMS& lista, bool pending, const DiarioCoda::Impronta& imp,
                                const QString& file) {
        const auto da = punto(imp, pending);
        const quint64 primo = pending ? 0 : l.inizio.basePending;
        const quint64 quanti = pending ? l.inizio.basePending : l.inizio.baseSent;
        Ripristino r(lista, pending, primo, quanti);
        bool ok = da.has_value();
        if (ok && *da < 0)
            ok = r.pienoDaQui();
        for (qsizetype i = 0; ok && i < qsizetype(l.voci.size()); ++i) {
            r.applica(l.voci[size_t(i)]);
            if (i == da)
                ok = r.pienoDaQui();
        }
        if (!ok) {
            // The file is not one the journal knows (written by someone else, or restored): the
            // file is what it is, and the journal is not applied to it.
            if (keepCopies)
                prompter.ask(
                    QStringLiteral("Il file %1 non corrisponde alle modifiche registrate in %2, che non "
                                   "gli sono state applicate.")
                            .arg(file, nome) +
                        conserva(),
                    kErrore, Prompter::Icon::Warning, Prompter::Buttons::Ok);
            return;
        }
        esito.modificheRiprese += r.applicate;
        for (const auto& [id, fatte] : r.parti) {
            if (const auto it = r.nodi.find(id); it != r.nodi.end())
                m_parti[&*it->second] = fatte;
        }
    };
    ripristina(listaInAttesa, true, DiarioCoda::impronta(bytesPending, pendingEsiste), kFilePending);
    ripristina(listaSpediti, false, DiarioCoda::impronta(bytesSent, sentEsiste), kFileSent);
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
    bool ok;
    {
        std::lock_guard lock(m_mutex);
        ok = checkpoint(true, false, &prompter, true);
    }
    Q_EMIT codeSalvate();
    return ok;
}

bool CCodaStore::checkpoint(bool sincronizza, bool nuovoDiario, Prompter* prompter, bool ogniErrore)
{
    QElapsedTimer durata;
    durata.start();
    const QByteArray bytesPending = scritturaCode::serializza(listaInAttesa);
    const QByteArray bytesSent = scritturaCode::serializza(listaSpediti);
    if (m_diario.aperto()) {
        // Named before they are written: a kill between the two writes leaves each file either
        // where the journal starts or here, and the load knows which from its bytes.
        DiarioCoda::Voce v;
        v.tipo = DiarioCoda::Checkpoint;
        v.pending = DiarioCoda::impronta(bytesPending);
        v.sent = DiarioCoda::impronta(bytesSent);
        if (!m_diario.aggiungi(v))
            m_diario.chiudi();
    }
    QString errore;
    bool ok = true;
    const auto scrivi = [&](const QString& path, const QByteArray& bytes, bool bloccato,
                            const QString& impossibile) {
        if (scriviFile(path, bytes, bloccato, sincronizza, impossibile, errore))
            return true;
        if (ogniErrore && prompter)
            prompter->ask(errore, kErrore, Prompter::Icon::Stop, Prompter::Buttons::Ok);
        return false;
    };
    ok = scrivi(pendingPath(), bytesPending, m_bloccatoPending, kImpossibilePending);
    ok = scrivi(sentPath(), bytesSent, m_bloccatoSent, kImpossibileSent) && ok;
    if (!ok) {
        m_dovuto = true;
        if (!ogniErrore)
            fallimento(errore, prompter);
        else
            m_fallito = true;
        return false;
    }
    m_bytesFile = bytesPending.size() + bytesSent.size();
    m_diario.chiudi();
    numera();
    // Parts of a message cut short by a kill are in no file: a journal keeps them, even at exit.
    if (nuovoDiario || !m_parti.empty()) {
        DiarioCoda::Voce inizio;
        inizio.tipo = DiarioCoda::Inizio;
        inizio.basePending = quint32(listaInAttesa.size());
        inizio.baseSent = quint32(listaSpediti.size());
        inizio.pending = DiarioCoda::impronta(bytesPending);
        inizio.sent = DiarioCoda::impronta(bytesSent);
        if (!m_diario.apri(diarioPath(), inizio, &errore)) {
            // The files hold everything now; an old journal beside them would only mislead a load.
            ::unlink(QFile::encodeName(diarioPath()).constData());
            m_dovuto = true;
            fallimento(QStringLiteral("Impossibile salvare le modifiche della coda: ") + errore, prompter);
            return false;
        }
        for (const auto& [nodo, fatte] : m_parti) {
            DiarioCoda::Voce v;
            v.tipo = DiarioCoda::Parte;
            v.id = idDi(*nodo);
            v.k = quint32(fatte.first);
            v.n = quint32(fatte.second);
            (void)m_diario.aggiungi(v);
        }
        if (!nuovoDiario)
            m_diario.chiudi();
    } else {
        ::unlink(QFile::encodeName(diarioPath()).constData());
    }
    m_vociDalCheckpoint = 0;
    m_dovuto = false;
    m_fallito = false;
    m_erroreDetto = false;
    m_costoRiscrittura = durata.elapsed();
    m_ultimaRiscrittura.start();
    return true;
}

void CCodaStore::numera()
{
    m_ids.clear();
    m_ids.reserve(listaInAttesa.size() + listaSpediti.size());
    quint64 id = 0;
    for (const CSMS& m : listaInAttesa)
        m_ids[&m] = id++;
    for (const CSMS& m : listaSpediti)
        m_ids[&m] = id++;
    m_prossimoId = id;
}

quint64 CCodaStore::idDi(const CSMS& m) const
{
    const auto it = m_ids.find(&m);
    return it == m_ids.end() ? DiarioCoda::kNessuno : it->second;
}

void CCodaStore::registra(const DiarioCoda::Voce& v, Prompter* prompter)
{
    if (!m_continuo)
        return;
    ++m_cambiRecenti;
    QString errore;
    if (!m_diario.aperto() || v.id == DiarioCoda::kNessuno) {
        // No journal to tell it to (it could not be written), or a message it cannot name: the
        // files take the whole lists instead.
        m_dovuto = true;
        programmaScrittura();
        return;
    }
    if (!m_diario.aggiungi(v, &errore)) {
        // The journal holds what came before; what follows waits for the next rewrite.
        m_diario.chiudi();
        m_dovuto = true;
        fallimento(QStringLiteral("Impossibile salvare le modifiche della coda: ") + errore, prompter);
        programmaScrittura();
        return;
    }
    ++m_vociDalCheckpoint;
    if (m_diario.dimensione() > std::max(kDiarioMinimo, m_bytesFile))
        (void)checkpoint(false, true, prompter);
}

void CCodaStore::fallimento(const QString& errore, Prompter* prompter)
{
    m_fallito = true;
    if (!prompter)
        prompter = m_prompterContinuo;
    if (!m_erroreDetto && prompter) {
        m_erroreDetto = true;
        avvisa(prompter, errore, kErrore, Prompter::Icon::Stop);
    }
}

void CCodaStore::avvisa(Prompter* prompter, const QString& testo, const QString& titolo, Prompter::Icon icona)
{
    if (QThread::currentThread() == thread()) {
        prompter->ask(testo, titolo, icona, Prompter::Buttons::Ok);
        return;
    }
    // The store's own prompter lives as long as the program; the caller's may be the run's.
    Prompter* p = m_prompterContinuo ? m_prompterContinuo : prompter;
    QMetaObject::invokeMethod(
        this, [p, testo, titolo, icona] { p->ask(testo, titolo, icona, Prompter::Buttons::Ok); },
        Qt::QueuedConnection);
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
        if (m_continuo) {
            DiarioCoda::Voce v;
            v.tipo = DiarioCoda::Aggiunta;
            v.id = m_prossimoId++;
            m_ids[&*nodo] = v.id;
            v.prima = it == listaInAttesa.end() ? DiarioCoda::kNessuno : idDi(*it);
            if (it != listaInAttesa.end() && v.prima == DiarioCoda::kNessuno)
                v.id = DiarioCoda::kNessuno; // its place could not be named
            v.messaggio = *nodo;
            registra(v, nullptr);
        }
    }
    Q_EMIT ripianifica();
    return true;
}

void CCodaStore::SpostaInSpediti(std::optional<Nodo> nodo, Prompter& prompter)
{
    if (!nodo) {
        avvisa(&prompter, QStringLiteral("Messaggio inviato, ma errore nella visualizzazione del messaggio"),
               kAppTitle, Prompter::Icon::Warning);
        return;
    }
    std::lock_guard lock(m_mutex);
    CSMS copia = **nodo;
    const quint64 id = idDi(**nodo);
    Q_EMIT messaggioInRimozione(*nodo);
    m_ids.erase(&**nodo);
    m_parti.erase(&**nodo);
    listaInAttesa.erase(*nodo);
    copia.stato = CSMS::Spedito;
    copia.orario = Clock::current().now();
    listaSpediti.push_back(copia);
    const Nodo spedito = std::prev(listaSpediti.end());
    if (id != DiarioCoda::kNessuno)
        m_ids[&*spedito] = id;
    Q_EMIT messaggioSpedito(spedito);
    // In the journal before the caller hands the next message to a sender.
    DiarioCoda::Voce v;
    v.tipo = DiarioCoda::Spedizione;
    v.id = id;
    v.messaggio = copia;
    registra(v, &prompter);
}

bool CCodaStore::Rimuovi(CListaSMS& lista, Nodo nodo)
{
    std::lock_guard lock(m_mutex);
    if (&lista == &listaInAttesa && nodo->stato == CSMS::InInvio)
        return false;
    DiarioCoda::Voce v;
    v.tipo = DiarioCoda::Rimozione;
    v.id = idDi(*nodo);
    Q_EMIT messaggioInRimozione(nodo);
    m_ids.erase(&*nodo);
    m_parti.erase(&*nodo);
    lista.erase(nodo);
    registra(v, nullptr);
    return true;
}

void CCodaStore::attivaSalvataggioContinuo(Prompter* prompter)
{
    std::lock_guard lock(m_mutex);
    m_prompterContinuo = prompter;
    m_continuo = true;
    if (!m_timerQuiete) {
        m_timerQuiete = new QTimer(this);
        m_timerQuiete->setInterval(kQuieteMs);
        connect(m_timerQuiete, &QTimer::timeout, this, &CCodaStore::alTick);
        m_timerQuiete->start();
    }
    // The journal starts from the files as they are now.
    (void)checkpoint(false, true, prompter);
}

void CCodaStore::Modificato(Urgenza urgenza, Prompter* prompter)
{
    if (!m_continuo)
        return;
    m_dovuto = true;
    ++m_cambiRecenti;
    if (urgenza == Urgenza::Immediata) {
        scriviOra(prompter);
        return;
    }
    programmaScrittura();
}

void CCodaStore::ModificatoMessaggio(Nodo nodo, Prompter* prompter)
{
    std::lock_guard lock(m_mutex);
    // Failed, switched off or edited: a resend starts from the first part.
    if (nodo->stato != CSMS::InAttesa)
        m_parti.erase(&*nodo);
    DiarioCoda::Voce v;
    v.tipo = DiarioCoda::Sostituzione;
    v.id = idDi(*nodo);
    v.messaggio = *nodo;
    registra(v, prompter);
}

void CCodaStore::ParteConsegnata(Nodo nodo, int k, int n, Prompter* prompter)
{
    std::lock_guard lock(m_mutex);
    m_parti[&*nodo] = {k, n};
    DiarioCoda::Voce v;
    v.tipo = DiarioCoda::Parte;
    v.id = idDi(*nodo);
    v.k = quint32(k);
    v.n = quint32(n);
    registra(v, prompter);
}

std::optional<std::pair<int, int>> CCodaStore::partiConsegnate(Nodo nodo) const
{
    const auto it = m_parti.find(&*nodo);
    if (it == m_parti.end())
        return std::nullopt;
    return it->second;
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

void CCodaStore::alTick()
{
    std::lock_guard lock(m_mutex);
    if (!m_continuo || m_cambiRecenti.exchange(0) != 0)
        return; // still busy: the journal takes the changes
    // Quiet for a while: the files catch up, and a later start reads them without a journal. Not
    // more often than fifty times what a rewrite costs, so that a slow gateway's pauses between
    // messages do not make a large queue be rewritten after every one.
    const bool presto =
        m_ultimaRiscrittura.isValid() && m_ultimaRiscrittura.elapsed() < 50 * m_costoRiscrittura;
    if (m_dovuto || (m_diario.aperto() && m_vociDalCheckpoint > 0 && !presto))
        (void)checkpoint(false, true, nullptr);
}

bool CCodaStore::scriviOra(Prompter* prompter)
{
    std::lock_guard lock(m_mutex);
    if (!m_continuo || !m_dovuto)
        return true;
    return checkpoint(false, true, prompter ? prompter : m_prompterContinuo);
}
