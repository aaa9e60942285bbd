#include "records/QueueStore.h"

#include "records/CRubrica.h"
#include "records/CheckedFile.h"
#include "records/Clock.h"
#include "records/Codec.h"
#include "records/ExtendedTexts.h"
#include "records/Prompter.h"
#include "records/QueueWriter.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <QElapsedTimer>
#include <QHash>
#include <QThread>

#include <algorithm>
#include <list>

namespace {
// This file's texts, one context of the translations.
struct Testi
{
    Q_DECLARE_TR_FUNCTIONS(QueueStore)
};
} // namespace

namespace {

// A function: the translator is installed after static initialisation.
QString kErrore()
{
    return Testi::tr("Errore");
}
// A function: the translator is installed after static initialisation.
QString kImpossibilePending()
{
    return Testi::tr("Impossibile salvare i messaggi in attesa");
}
// A function: the translator is installed after static initialisation.
QString kImpossibileSent()
{
    return Testi::tr("Impossibile salvare i messaggi già inviati");
}
// The files are rewritten when the journal outgrows them, and at least every few megabytes: the
// cost of a rewrite is then spread over as many changes as the queue has messages, so a change
// costs the same whatever the size of the queue.
constexpr qint64 kDiarioMinimo = QueueJournal::kMinimo;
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

// A file as it is read, its CRC taken on the way: the journal names a file by its size and CRC,
// and a start that needs no rewrite names the files it read.
class Misurato : public QIODevice
{
public:
    Misurato(QFile& file, bool conCrc) : m_file(file), m_conCrc(conCrc) { open(QIODevice::ReadOnly); }
    quint32 crc() const { return m_crc; }
    qint64 size() const override { return m_file.size(); }

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        const qint64 n = m_file.read(data, maxSize);
        if (n > 0 && m_conCrc)
            m_crc = QueueJournal::crc32(QByteArrayView(data, n), m_crc);
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QFile& m_file;
    bool m_conCrc;
    quint32 m_crc = 0;
};

// A file read as it streams, without its whole bytes in memory, with the outcome of reading it whole
// first: it is read to its end whatever its records are, and when any read fails it adds nothing
// and answers ReadFailed, file.error() telling why. impronta, when asked for, is the whole file's.
ArchiveResult<void> leggiFlusso(QFile& file, CListaSMS& lista, QueueJournal::Impronta* impronta = nullptr)
{
    CListaSMS letti;
    Misurato misurato(file, impronta != nullptr);
    ArchiveReader in(misurato);
    const auto r = leggiRecord(in, letti);
    QByteArray resto(64 * 1024, Qt::Uninitialized);
    while (misurato.read(resto.data(), resto.size()) > 0) {
    }
    // A later read may clear the file's error: the reader remembers its own.
    if (file.error() != QFileDevice::NoError || (!r && r.error() == ArchiveError::ReadFailed))
        return std::unexpected(ArchiveError::ReadFailed);
    if (impronta)
        *impronta = {misurato.crc(), misurato.pos()};
    lista.splice(lista.end(), letti);
    return r;
}

} // namespace

QueueStore::QueueStore(const QString& cartellaDati, QObject* parent)
    : QObject(parent), m_cartellaDati(cartellaDati)
{
}

QueueStore::~QueueStore()
{
    // A rewrite in progress ends first; one still waiting is dropped (the owner saved at exit).
    if (m_scrittore) {
        m_scrittore->quit();
        m_scrittore->wait();
        delete m_contestoScrittore;
    }
}

QString QueueStore::pendingPath() const
{
    return QDir(m_cartellaDati).filePath(kFilePending);
}

QString QueueStore::sentPath() const
{
    return QDir(m_cartellaDati).filePath(kFileSent);
}

QString QueueStore::diarioPath() const
{
    return QDir(m_cartellaDati).filePath(QueueJournal::kNomeFile);
}

ArchiveResult<void> QueueStore::leggiFile(const QString& path, CListaSMS& lista, bool* exists)
{
    QFile file;
    const checkedFile::Apertura a = checkedFile::apriLettura(path, file);
    if (exists)
        *exists = bool(a);
    if (a.esito == checkedFile::Esito::Mancante)
        return {};
    if (!a)
        return std::unexpected(ArchiveError::ReadFailed);
    return leggiFlusso(file, lista);
}

ArchiveResult<void> QueueStore::leggiBytes(const QByteArray& bytes, CListaSMS& lista)
{
    ArchiveReader in{QByteArrayView(bytes)};
    return leggiRecord(in, lista);
}

QueueStore::Caricamento QueueStore::CaricaCode(Prompter& prompter, bool keepCopies)
{
    std::lock_guard lock(m_mutex);
    Caricamento esito;
    m_parti.clear();

    // What a killed program did after its last rewrite of the files.
    const bool conDiario = !checkedFile::mancante(diarioPath());

    // A file that was not read whole is written again only once its bytes are kept elsewhere;
    // one that could not be read at all is never written.
    const auto carica = [&](const QString& path, CListaSMS& lista, bool& damaged, QString& copy,
                            std::atomic<bool>& bloccato, QByteArray& bytes, bool& esiste,
                            QueueJournal::Impronta& impronta) {
        const QString nome = QFileInfo(path).fileName();
        if (keepCopies)
            checkedFile::rimuoviTemporanei(path); // a killed writer's; the caller holds the folder
        QFile file;
        const checkedFile::Apertura a = checkedFile::apriLettura(path, file);
        if (a.esito == checkedFile::Esito::Mancante)
            return;
        QString text;
        QString perche = a.errore;
        // The journal needs the files' bytes; without one a file is read as it streams.
        ArchiveResult<void> r;
        if (a) {
            if (conDiario)
                bytes = file.readAll();
            else // only a store that will save while running names the files as read
                r = leggiFlusso(file, lista, keepCopies ? &impronta : nullptr);
            if (file.error() != QFileDevice::NoError)
                perche = file.errorString();
        }
        if (!a || file.error() != QFileDevice::NoError || (!r && r.error() == ArchiveError::ReadFailed)) {
            damaged = true;
            bloccato = keepCopies;
            text = Testi::tr("Impossibile leggere il file %1: %2").arg(nome, perche);
            if (keepCopies)
                text += Testi::tr("\nIl file non verrà riscritto, per non perderne il contenuto.");
            prompter.ask(text, kErrore(), Prompter::Icon::Stop, Prompter::Buttons::Ok);
            return;
        }
        esiste = true;
        file.close();
        if (conDiario) {
            r = leggiBytes(bytes, lista);
            impronta = QueueJournal::impronta(bytes);
        }
        if (r)
            return;
        damaged = true;
        text = archiveErrorText(r.error(), nome);
        if (keepCopies) {
            copy = checkedFile::conservaCopiaDanneggiata(path);
            bloccato = copy.isEmpty();
            text += copy.isEmpty()
                        ? Testi::tr("\nSono stati caricati i messaggi letti prima del danno; non è stato "
                                    "possibile conservare una copia del file danneggiato, che per questo "
                                    "non verrà riscritto.")
                        : Testi::tr("\nSono stati caricati i messaggi letti prima del danno; il file "
                                    "originale è stato conservato come %1.")
                              .arg(QFileInfo(copy).fileName());
        }
        prompter.ask(text, kErrore(), Prompter::Icon::Stop, Prompter::Buttons::Ok);
    };

    m_bloccatoPending = false;
    m_bloccatoSent = false;
    QByteArray bytesPending, bytesSent;
    bool pendingEsiste = false, sentEsiste = false;
    QueueJournal::Impronta impPending, impSent;
    carica(pendingPath(), listaInAttesa, esito.pendingDamaged, esito.copiaPending, m_bloccatoPending,
           bytesPending, pendingEsiste, impPending);
    carica(sentPath(), listaSpediti, esito.sentDamaged, esito.copiaSent, m_bloccatoSent, bytesSent,
           sentEsiste, impSent);
    QueueJournal::Lettura letto;
    bool riapribile = false;
    if (conDiario)
        riapribile = applicaDiario(bytesPending, pendingEsiste, bytesSent, sentEsiste, keepCopies, prompter,
                                   esito, letto);
    esito.pendingBloccato = m_bloccatoPending;
    esito.sentBloccato = m_bloccatoSent;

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
            prompter.ask(Testi::tr("?!?!?! Qualcuno mastrussa gli archivi!!!!"), kAppTitle,
                         Prompter::Icon::Warning, Prompter::Buttons::Ok);
        }
    }

    // Read whole and needing no repair, the files are what the lists hold: saving while running
    // can start from them as they are.
    m_fileAllineati = keepCopies && !conDiario && !esito.damaged() && esito.riattivati == 0 &&
                      esito.riparati == 0 && esito.spostatiInSpediti == 0 && !m_bloccatoPending &&
                      !m_bloccatoSent;
    m_impronteFile = {pendingEsiste ? impPending : QueueJournal::Impronta{},
                      sentEsiste ? impSent : QueueJournal::Impronta{}};
    m_stimaPending = impPending.size;
    m_stimaSent = impSent.size;

    // The characters of the texts Windows-1252 cannot hold, before anything rewrites the files.
    {
        QFile f;
        if (checkedFile::apriLettura(testiEstesiPath(), f)) {
            CListaSMS* liste[] = {&listaInAttesa, &listaSpediti};
            extendedTexts::applica(f.readAll(), liste);
        }
    }

    // The journal folded: the files take what it held and it goes, before anything else changes.
    // A journal read whole takes the checkpoint's record first, so that a kill between the two
    // files' writes leaves both where the next load finds them; a damaged one is kept as it is.
    if (conDiario && keepCopies && !m_bloccatoPending && !m_bloccatoSent) {
        if (riapribile) {
            quint32 ultima = letto.inizio.seq;
            for (const QueueJournal::Voce& v : letto.voci)
                ultima = std::max(ultima, v.seq);
            (void)m_diario.riapri(diarioPath(), letto.lunghezzaValida, ultima + 1);
        }
        (void)checkpoint(true, false, &prompter);
    }
    numera();
    return esito;
}

// Replays the journal on one list. Up to the point the file on disk stands for (where the journal
// starts, or one of its checkpoints) only the messages' numbers are followed, to learn which number
// each record of the file has; from there on the changes themselves are applied. A trial run stops
// at that point: it only tells whether the file holds as many records as the journal says.
struct QueueStore::Ripristino
{
    CListaSMS& lista;
    bool pending;
    bool prova;
    std::list<quint64> ids;
    std::unordered_map<quint64, std::list<quint64>::iterator> dovId;
    std::unordered_map<quint64, Nodo> nodi;
    bool pieno = false;
    bool incerto = false; // a lost change before the point: the file's numbers cannot be known
    int applicate = 0;
    // Parts delivered of pending messages, by number.
    std::unordered_map<quint64, std::pair<int, int>> parti;
    // Messages a damaged change after the point named; every pending one when it named none.
    std::vector<quint64> daTrattenere;
    bool trattieniTutti = false;
    int aggiuntePerse = 0;

    // massimo: the most numbers the file can have started with, what it holds and what the journal
    // took away since; a first record that claims more is damage, and is not followed into memory.
    Ripristino(CListaSMS& l, bool p, const std::vector<QueueJournal::Intervallo>& numeri, size_t massimo,
               bool soloProva)
        : lista(l), pending(p), prova(soloProva)
    {
        for (const QueueJournal::Intervallo& r : numeri) {
            for (quint64 i = 0; i < r.quanti && ids.size() <= massimo; ++i)
                dovId[r.primo + i] = ids.insert(ids.end(), r.primo + i);
        }
        incerto = incerto || ids.size() > massimo;
    }
    // False when the file does not hold as many records as the journal says it should.
    bool pienoDaQui()
    {
        if (incerto || ids.size() != lista.size() || dovId.size() != ids.size())
            return false;
        pieno = true;
        if (prova)
            return true;
        auto n = lista.begin();
        for (quint64 id : ids)
            nodi[id] = n++;
        ids.clear();
        dovId.clear();
        return true;
    }
    void togli(quint64 id)
    {
        if (const auto it = dovId.find(id); it != dovId.end()) {
            ids.erase(it->second);
            dovId.erase(it);
        }
    }
    // Before the point: only the numbers.
    void segui(const QueueJournal::Voce& v)
    {
        switch (v.tipo) {
        case QueueJournal::Aggiunta:
            if (pending) {
                if (v.danneggiata) {
                    incerto = true; // where it went is in the lost part
                    break;
                }
                const auto prima = dovId.find(v.prima);
                dovId[v.id] = ids.insert(prima == dovId.end() ? ids.end() : prima->second, v.id);
            }
            break;
        case QueueJournal::Spedizione:
            if (!pending) {
                dovId[v.id] = ids.insert(ids.end(), v.id);
                break;
            }
            [[fallthrough]];
        case QueueJournal::Rimozione:
            togli(v.id);
            break;
        case QueueJournal::Rimozioni:
            if (v.danneggiata)
                incerto = true;
            for (quint64 id : v.ids)
                togli(id);
            break;
        default:
            break;
        }
    }
    void rimuovi(quint64 id)
    {
        if (const auto it = nodi.find(id); it != nodi.end()) {
            lista.erase(it->second);
            nodi.erase(it);
            ++applicate;
        }
    }
    void applica(const QueueJournal::Voce& v)
    {
        if (!pieno) {
            segui(v);
            return;
        }
        if (prova)
            return;
        if (v.danneggiata) {
            if (QueueJournal::nominaUnMessaggio(v.tipo) && v.id != QueueJournal::kNessuno) {
                if (v.tipo == QueueJournal::Aggiunta)
                    aggiuntePerse += pending;
                else if (pending)
                    daTrattenere.push_back(v.id);
            } else if (v.tipo != QueueJournal::Checkpoint) {
                trattieniTutti = true;
            }
            return;
        }
        if (pending) {
            if (v.tipo == QueueJournal::Parte)
                parti[v.id] = {int(v.k), int(v.n)};
            else if (v.tipo == QueueJournal::Rimozione || v.tipo == QueueJournal::Spedizione ||
                     (v.tipo == QueueJournal::Sostituzione && v.messaggio.stato != CSMS::InAttesa))
                parti.erase(v.id);
            else if (v.tipo == QueueJournal::Rimozioni)
                for (quint64 id : v.ids)
                    parti.erase(id);
            else if (v.tipo == QueueJournal::Stati)
                for (const auto& [id, stato] : v.stati)
                    if (stato != CSMS::InAttesa)
                        parti.erase(id);
        }
        const auto it = nodi.find(v.id);
        switch (v.tipo) {
        case QueueJournal::Aggiunta:
            if (pending) {
                const auto prima = nodi.find(v.prima);
                nodi[v.id] = lista.insert(prima == nodi.end() ? lista.end() : prima->second, v.messaggio);
                ++applicate;
            }
            break;
        case QueueJournal::Spedizione:
            if (!pending) {
                nodi[v.id] = lista.insert(lista.end(), v.messaggio);
                ++applicate;
                break;
            }
            [[fallthrough]];
        case QueueJournal::Rimozione:
            rimuovi(v.id);
            break;
        case QueueJournal::Rimozioni:
            for (quint64 id : v.ids)
                rimuovi(id);
            break;
        case QueueJournal::Sostituzione:
            if (it != nodi.end()) {
                *it->second = v.messaggio;
                ++applicate;
            }
            break;
        case QueueJournal::Stati:
            for (const auto& [id, stato] : v.stati) {
                if (const auto n = nodi.find(id); n != nodi.end()) {
                    n->second->stato = stato;
                    ++applicate;
                }
            }
            break;
        default:
            break;
        }
    }
    // The whole journal from the point punto on (a sequence number: 0 is its start).
    bool ripeti(const std::vector<QueueJournal::Voce>& voci, quint32 punto)
    {
        for (const QueueJournal::Voce& v : voci) {
            if (!pieno && v.seq > punto && !pienoDaQui())
                return false;
            if (prova && pieno)
                return true;
            applica(v);
        }
        return pieno || pienoDaQui();
    }
};

namespace {

// A message as it was queued, whatever became of its state and time since.
size_t chiaveMessaggio(const CSMS& m)
{
    return qHashMulti(0, m.testo, m.destinatario.numero, m.destinatario.prefissoOp, m.provider, m.argomento);
}

bool stessoMessaggio(const CSMS& a, const CSMS& b)
{
    CSMS x = a, y = b;
    x.stato = y.stato = CSMS::InAttesa;
    x.orario = y.orario = 0;
    return x == y;
}

} // namespace

std::optional<mode_t> QueueStore::modoDiario() const
{
    // The journal holds what the queue files hold: it is as private as they are.
    if (const auto m = checkedFile::modoDi(pendingPath()))
        return m;
    return checkedFile::modoDi(sentPath());
}

void QueueStore::trattieni(const std::vector<Nodo>& nodi, QString& testo, Caricamento& esito)
{
    std::vector<Nodo> cambiati;
    for (const Nodo& n : nodi) {
        if (n->stato == CSMS::InAttesa || n->stato == CSMS::InInvio) {
            n->stato = CSMS::Disabilitato;
            cambiati.push_back(n);
        }
    }
    if (cambiati.empty())
        return;
    esito.trattenuti += int(cambiati.size());
    m_dovuto = true;
    testo += Testi::tr("\nPer non inviarli una seconda volta, %1 messaggi in attesa che le modifiche "
                       "perse potrebbero riguardare sono stati disattivati; controllarli e "
                       "riattivarli dalla pagina della coda:")
                 .arg(cambiati.size());
    constexpr size_t kNominati = 20;
    for (size_t i = 0; i < cambiati.size() && i < kNominati; ++i) {
        const CSMS& m = *cambiati[i];
        QString inizio = codec::fromWin1252(m.testo).simplified();
        if (inizio.size() > 40)
            inizio = inizio.left(40) + QStringLiteral("…");
        testo +=
            QStringLiteral("\n- %1 (+%2-%3-%4): %5")
                .arg(codec::fromWin1252(m.destinatario.nome), codec::fromWin1252(m.destinatario.prefissoInt),
                     codec::fromWin1252(m.destinatario.prefissoOp), codec::fromWin1252(m.destinatario.numero),
                     inizio);
    }
    if (cambiati.size() > kNominati)
        testo += Testi::tr("\n… e altri %1.").arg(cambiati.size() - kNominati);
}

bool QueueStore::applicaDiario(const QByteArray& bytesPending, bool pendingEsiste,
                               const QByteArray& bytesSent, bool sentEsiste, bool keepCopies,
                               Prompter& prompter, Caricamento& esito, QueueJournal::Lettura& l)
{
    const QString nome = QueueJournal::kNomeFile;
    l = QueueJournal::leggi(diarioPath(), QueueJournal::limite(bytesPending.size() + bytesSent.size()));
    if (!l.esiste)
        return false; // an empty journal: no change to take
    if (!l.errore.isEmpty()) {
        // Taken for absent, it would be lost at the next rewrite, and with it which messages went.
        esito.diarioDanneggiato = esito.diarioIlleggibile = true;
        QString text = Testi::tr("Impossibile leggere il file %1: %2").arg(nome, l.errore);
        if (keepCopies) {
            m_bloccatoPending = m_bloccatoSent = true;
            text += Testi::tr("\nPer non perdere né ripetere le modifiche che contiene, i file della coda "
                              "non verranno riscritti e nessun messaggio verrà inviato.");
        }
        prompter.ask(text, kErrore(), Prompter::Icon::Stop, Prompter::Buttons::Ok);
        return false;
    }

    // Which point of the journal each file stands for: 0 its start, or the point of the latest
    // checkpoint that names it.
    const auto punto = [&](const QueueJournal::Impronta& imp, bool pending) -> std::optional<quint32> {
        std::optional<quint32> trovato;
        if (imp == (pending ? l.inizio.pending : l.inizio.sent))
            trovato = 0;
        for (const QueueJournal::Voce& v : l.voci) {
            if (v.tipo == QueueJournal::Checkpoint && !v.danneggiata && imp == (pending ? v.pending : v.sent))
                trovato = v.punto;
        }
        return trovato;
    };
    size_t tolti = 0;
    for (const QueueJournal::Voce& v : l.voci)
        tolti += v.tipo == QueueJournal::Rimozioni                                         ? v.ids.size()
                 : v.tipo == QueueJournal::Rimozione || v.tipo == QueueJournal::Spedizione ? 1
                                                                                           : 0;
    // A damaged last record is what a power cut in the middle of a write leaves: the last change
    // incomplete. Damage before it is damage.
    const bool ultimaRotta = l.codaRovinata || (!l.voci.empty() && l.voci.back().danneggiata);
    const int perse = l.danneggiate() - int(!l.voci.empty() && l.voci.back().danneggiata) + l.perseIgnote;
    const QueueJournal::Impronta impPending = QueueJournal::impronta(bytesPending, pendingEsiste);
    const QueueJournal::Impronta impSent = QueueJournal::impronta(bytesSent, sentEsiste);

    QString text;
    bool applicabile = l.valido;
    if (!l.valido) {
        text = Testi::tr("Il file %1 (le ultime modifiche della coda) è illeggibile e non è stato applicato.")
                   .arg(nome);
    } else if (const auto qui = QueueJournal::Identita::di(m_cartellaDati); !l.inizio.identita.stessa(qui)) {
        applicabile = false;
        text = Testi::tr("Il file %1 appartiene a un'altra cartella (%2) e non è stato applicato.")
                   .arg(nome, QFile::decodeName(l.inizio.identita.percorso));
    }
    const auto daPending = punto(impPending, true);
    const auto daSent = punto(impSent, false);
    if (applicabile) {
        // Both files or neither: applied to one only, a delivered message would be in both lists.
        QString fuori;
        if (!daPending ||
            !Ripristino(listaInAttesa, true, l.inizio.idPending, tolti + listaInAttesa.size(), true)
                 .ripeti(l.voci, *daPending))
            fuori = kFilePending;
        else if (!daSent ||
                 !Ripristino(listaSpediti, false, l.inizio.idSent, tolti + listaSpediti.size(), true)
                      .ripeti(l.voci, *daSent))
            fuori = kFileSent;
        if (!fuori.isEmpty()) {
            applicabile = false;
            text = Testi::tr("Il file %1 non corrisponde alle modifiche registrate in %2, che non sono state "
                             "applicate a nessuno dei due file della coda.")
                       .arg(fuori, nome);
        }
    }

    std::vector<Nodo> daTrattenere;
    if (applicabile) {
        Ripristino rp(listaInAttesa, true, l.inizio.idPending, tolti + listaInAttesa.size(), false);
        Ripristino rs(listaSpediti, false, l.inizio.idSent, tolti + listaSpediti.size(), false);
        (void)rp.ripeti(l.voci, *daPending);
        (void)rs.ripeti(l.voci, *daSent);
        esito.modificheRiprese += rp.applicate + rs.applicate;
        for (const auto& [id, fatte] : rp.parti) {
            if (const auto it = rp.nodi.find(id); it != rp.nodi.end())
                m_parti[&*it->second] = fatte;
        }
        if (perse > 0)
            text = Testi::tr("Il file %1 è danneggiato: %2 modifiche registrate non sono state lette; le "
                             "altre sono state applicate.")
                       .arg(nome)
                       .arg(perse);
        if (perse > 0 && rp.aggiuntePerse > 0)
            text += Testi::tr("\n%1 messaggi aggiunti alla coda sono andati perduti.").arg(rp.aggiuntePerse);
        if (rp.trattieniTutti || rs.trattieniTutti || l.perseIgnote > 0) {
            for (auto n = listaInAttesa.begin(); n != listaInAttesa.end(); ++n)
                daTrattenere.push_back(n);
        } else {
            for (quint64 id : rp.daTrattenere) {
                if (const auto it = rp.nodi.find(id); it != rp.nodi.end())
                    daTrattenere.push_back(it->second);
            }
        }
    } else {
        // Not applied: what the journal says was delivered must still not go a second time.
        std::unordered_multimap<size_t, const CSMS*> consegnati;
        for (const QueueJournal::Voce& v : l.voci) {
            if (v.tipo == QueueJournal::Spedizione && !v.danneggiata)
                consegnati.emplace(chiaveMessaggio(v.messaggio), &v.messaggio);
        }
        // Without its first record nothing in it can be placed: any pending message may be named.
        const bool tutti = !l.valido;
        for (auto n = listaInAttesa.begin(); n != listaInAttesa.end(); ++n) {
            bool consegnato = tutti;
            for (auto [da, a] = consegnati.equal_range(chiaveMessaggio(*n)); !consegnato && da != a; ++da)
                consegnato = stessoMessaggio(*da->second, *n);
            if (consegnato)
                daTrattenere.push_back(n);
        }
    }
    if (l.troppoGrande)
        text +=
            Testi::tr("%1Il file %2 è più grande di quanto la coda possa richiedere: ne è stata letta solo "
                      "la parte iniziale.")
                .arg(text.isEmpty() ? QString() : QStringLiteral("\n"), nome);
    const bool danneggiato = !applicabile || l.danneggiato();
    if (applicabile && ultimaRotta && !l.troppoGrande)
        text +=
            Testi::tr("%1L'ultima modifica registrata nel file %2 era incompleta e non è stata applicata.")
                .arg(text.isEmpty() ? QString() : QStringLiteral("\n"), nome);
    trattieni(daTrattenere, text, esito);
    // A torn last change that named no pending message (a message queued, which is then lost) is
    // told, and the queue goes on. Anything else is damage the user must hear of before anything
    // is sent.
    esito.diarioDanneggiato = !applicabile || perse > 0 || l.troppoGrande || esito.trattenuti > 0;
    if (danneggiato && !text.isEmpty()) {
        if (keepCopies) {
            esito.copiaDiario = checkedFile::conservaCopiaCollegata(diarioPath());
            if (!esito.copiaDiario.isEmpty())
                text += Testi::tr("\nIl registro è stato conservato come %1.")
                            .arg(QFileInfo(esito.copiaDiario).fileName());
        }
        prompter.ask(text, kErrore(),
                     esito.diarioDanneggiato ? Prompter::Icon::Stop : Prompter::Icon::Warning,
                     Prompter::Buttons::Ok);
    }
    return applicabile && !danneggiato && l.versione > 1;
}

bool QueueStore::scriviFile(const QString& path, QByteArrayView bytes, bool bloccato, bool sincronizza,
                            const QString& impossibile, QString& errore)
{
    const QString nome = QFileInfo(path).fileName();
    if (bloccato) {
        errore = Testi::tr("%1: il file %2 non è stato letto per intero e non ne esiste una copia, quindi "
                           "non viene riscritto.")
                     .arg(impossibile, nome);
        return false;
    }
    checkedFile::ErroreScrittura e;
    if (checkedFile::scrivi(path, bytes,
                            sincronizza ? checkedFile::Sincronizza::Si : checkedFile::Sincronizza::No, &e))
        return true;
    errore = e.testo(impossibile, nome);
    // While running the box is ours, not the one of the exit: it may say why.
    if (!sincronizza && e.fase == checkedFile::ErroreScrittura::Creazione)
        errore += QStringLiteral(": ") + e.perche;
    return false;
}

QString QueueStore::testiEstesiPath() const
{
    return QDir(m_cartellaDati).filePath(extendedTexts::kNomeFile);
}

bool QueueStore::scriviTestiEstesi(bool sincronizza, QString& errore)
{
    ++m_versioneTesti;
    const CListaSMS* liste[] = {&listaInAttesa, &listaSpediti};
    const QByteArray bytes = extendedTexts::serializza(liste);
    // No text of that kind and no file: nothing to keep, and no file where none was ever needed.
    if (bytes.size() <= 6 && checkedFile::mancante(testiEstesiPath()))
        return true;
    return scriviFile(testiEstesiPath(), bytes, false, sincronizza, kImpossibilePending(), errore);
}

bool QueueStore::SalvaCode(Prompter& prompter)
{
    bool ok;
    {
        std::lock_guard lock(m_mutex);
        ok = checkpoint(true, false, &prompter, true);
    }
    Q_EMIT codeSalvate();
    return ok;
}

bool QueueStore::checkpoint(bool sincronizza, bool nuovoDiario, Prompter* prompter, bool ogniErrore)
{
    // A rewrite of the writer's thread may be writing the files: this one comes after it, and it
    // then leaves the journal to this one.
    std::lock_guard fileLock(m_mutexFile);
    ++m_generazione;
    m_inVolo = false;
    m_dopo.clear();
    QElapsedTimer durata;
    durata.start();
    const QByteArray bytesPending = queueWriter::serializza(listaInAttesa);
    const QByteArray bytesSent = queueWriter::serializza(listaSpediti);
    if (m_diario.aperto()) {
        // Named before they are written: a kill between the two writes leaves each file either
        // where the journal starts or here, and the load knows which from its bytes.
        QueueJournal::Voce v;
        v.tipo = QueueJournal::Checkpoint;
        v.punto = m_diario.ultimaSeq();
        v.pending = QueueJournal::impronta(bytesPending);
        v.sent = QueueJournal::impronta(bytesSent);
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
            prompter->ask(errore, kErrore(), Prompter::Icon::Stop, Prompter::Buttons::Ok);
        return false;
    };
    // The texts beside the files first, so that the files never name a message whose characters
    // are not kept. Their failure is told but does not hold the files back: those hold more.
    ok = scriviTestiEstesi(sincronizza, errore);
    if (!ok && ogniErrore && prompter)
        prompter->ask(errore, kErrore(), Prompter::Icon::Stop, Prompter::Buttons::Ok);
    ok = scrivi(pendingPath(), bytesPending, m_bloccatoPending, kImpossibilePending()) && ok;
    ok = scrivi(sentPath(), bytesSent, m_bloccatoSent, kImpossibileSent()) && ok;
    if (!ok) {
        m_dovuto = true;
        if (!ogniErrore)
            fallimento(errore, prompter);
        else
            m_fallito = true;
        return false;
    }
    m_diario.chiudi();
    numera();
    m_impronteFile = {QueueJournal::impronta(bytesPending), QueueJournal::impronta(bytesSent)};
    m_stimaPending = bytesPending.size();
    m_stimaSent = bytesSent.size();
    m_fileAllineati = true;
    // Parts of a message cut short by a kill are in no file: a journal keeps them, even at exit.
    if (nuovoDiario || !m_parti.empty()) {
        if (!iniziaDiario(prompter))
            return false;
        if (!nuovoDiario)
            m_diario.chiudi();
    } else {
        m_bytesFile = bytesPending.size() + bytesSent.size();
        (void)QueueJournal::rimuovi(diarioPath());
    }
    m_vociDalCheckpoint = 0;
    m_dovuto = false;
    m_fallito = false;
    m_erroreDetto = false;
    m_costoRiscrittura = durata.elapsed();
    m_ultimaRiscrittura.start();
    return true;
}

bool QueueStore::iniziaDiario(Prompter* prompter)
{
    const auto& [pending, sent] = m_impronteFile;
    m_bytesFile = std::max<qint64>(pending.size, 0) + std::max<qint64>(sent.size, 0);
    QueueJournal::Voce inizio;
    inizio.tipo = QueueJournal::Inizio;
    inizio.identita = QueueJournal::Identita::di(m_cartellaDati);
    const quint64 p = listaInAttesa.size(), q = listaSpediti.size();
    inizio.idPending = {QueueJournal::Intervallo{0, p}};
    inizio.idSent = {QueueJournal::Intervallo{p, q}};
    inizio.prossimoId = p + q;
    inizio.pending = pending;
    inizio.sent = sent;
    std::vector<QueueJournal::Voce> parti;
    for (const auto& [nodo, fatte] : m_parti) {
        QueueJournal::Voce v;
        v.tipo = QueueJournal::Parte;
        v.id = idDi(*nodo);
        v.k = quint32(fatte.first);
        v.n = quint32(fatte.second);
        parti.push_back(std::move(v));
    }
    QString errore;
    if (!m_diario.apri(diarioPath(), inizio, modoDiario(), &errore, parti)) {
        // The files hold everything now; an old journal beside them would only mislead a load.
        m_diario.chiudi();
        (void)QueueJournal::rimuovi(diarioPath());
        m_dovuto = true;
        fallimento(Testi::tr("Impossibile salvare le modifiche della coda: %1").arg(errore), prompter);
        return false;
    }
    return true;
}

static_assert(CSMS::NumeroInCoda::kNessuno == QueueJournal::kNessuno);

namespace {

// The numbers of a list's messages in file order, as runs of consecutive numbers, taken one message
// at a time. False once one has none, or when there are too many runs for a first record a reader
// takes.
struct Numeri
{
    std::vector<QueueJournal::Intervallo>& out;
    bool ok = true;

    void operator()(const CSMS& m)
    {
        constexpr size_t kMassimoIntervalli = (QueueJournal::kMassimoRecord / 4) / 16;
        const quint64 id = m.numeroInCoda.get();
        if (id == QueueJournal::kNessuno || !ok) {
            ok = false;
            return;
        }
        if (!out.empty() && out.back().primo + out.back().quanti == id) {
            ++out.back().quanti;
            return;
        }
        ok = out.size() < kMassimoIntervalli;
        out.push_back({id, 1});
    }
};

} // namespace

void QueueStore::preparaBlocco(QByteArray& blocco, qint64 stima)
{
    const qsizetype voluti =
        qsizetype(std::min<qint64>(stima + stima / 8 + 4096, QueueJournal::kMinimo * 256));
    if (stima <= 0 || (blocco.isDetached() && blocco.capacity() >= voluti))
        return;
    blocco = QByteArray(voluti, Qt::Uninitialized);
    for (qsizetype i = 0; i < voluti; i += 4096)
        blocco.data()[i] = 0;
    blocco.resize(0);
}

void QueueStore::checkpointSenzaFermare(std::unique_lock<std::recursive_mutex>& lock, Prompter* prompter)
{
    QElapsedTimer durata;
    durata.start();
    // Under the lock: the lists' bytes and what the new journal will say of them. The numbers stay
    // those the messages have now, so that the records written meanwhile can follow as they are.
    QueueJournal::Voce inizio;
    inizio.tipo = QueueJournal::Inizio;
    if (!m_diario.aperto()) {
        // No journal to keep the changes made meanwhile: all at once.
        (void)checkpoint(false, true, prompter);
        return;
    }
    // One walk of each list for everything: at a large queue, reaching the messages costs more
    // than writing them.
    std::vector<const CSMS*> conTesti;
    const auto perOgni = [&](Numeri& numeri) {
        return [&](const CSMS& m) {
            numeri(m);
            if (!m.testoEsteso.isEmpty())
                conTesti.push_back(&m);
        };
    };
    Numeri numeriPending{inizio.idPending}, numeriSent{inizio.idSent};
    QByteArray bytesPending =
        queueWriter::serializza(std::move(m_bloccoPending), listaInAttesa, perOgni(numeriPending));
    QByteArray bytesSent =
        queueWriter::serializza(std::move(m_bloccoSent), listaSpediti, perOgni(numeriSent));
    // The bytes go with this rewrite: between rewrites a queue holds its lists only, not a copy of
    // its files as well (the next one makes its memory ready again before it takes the lock).
    if (!numeriPending.ok || !numeriSent.ok) {
        // Messages the journal cannot name: all at once, numbered again.
        (void)checkpoint(false, true, prompter);
        return;
    }
    const QByteArray testi = extendedTexts::serializza(conTesti);
    const bool testiServono = testi.size() > 6 || !checkedFile::mancante(testiEstesiPath());
    std::vector<QueueJournal::Voce> seguito;
    for (const auto& [nodo, fatte] : m_parti) {
        QueueJournal::Voce v;
        v.tipo = QueueJournal::Parte;
        v.id = idDi(*nodo);
        v.k = quint32(fatte.first);
        v.n = quint32(fatte.second);
        seguito.push_back(std::move(v));
    }
    const quint32 punto = m_diario.ultimaSeq();
    const quint64 generazione = m_generazione;
    const quint64 versioneTesti = m_versioneTesti;
    m_inVolo = true;
    m_dopo.clear();
    m_dovuto = false;
    m_fileAllineati = true; // until the next change
    const auto ancoraMia = [&] { return m_inVolo && m_generazione == generazione; };
    lock.unlock();
    if (m_sosta)
        m_sosta(Sosta::Presa);

    const QueueJournal::Impronta impPending = QueueJournal::impronta(bytesPending);
    const QueueJournal::Impronta impSent = QueueJournal::impronta(bytesSent);

    lock.lock();
    if (!ancoraMia())
        return; // a rewrite under the lock came in between: it holds more than these bytes
    const auto lasciaPerdere = [&] {
        m_inVolo = false;
        m_dopo.clear();
        m_dovuto = true;
        m_fileAllineati = false;
    };
    {
        // Named before they are written, as checkpoint does: the records of the changes made
        // since the bytes were taken come before this one, and a load applies them after it.
        QueueJournal::Voce v;
        v.tipo = QueueJournal::Checkpoint;
        v.punto = punto;
        v.pending = impPending;
        v.sent = impSent;
        if (!m_diario.aperto() || !m_diario.aggiungi(v)) {
            m_diario.chiudi();
            lasciaPerdere();
            (void)checkpoint(false, true, prompter);
            return;
        }
    }
    QString errore;
    bool ok = true;
    // The texts beside the files first, under the lock as every other write of them, unless a
    // message queued since has written them already, with more.
    if (testiServono && m_versioneTesti == versioneTesti) {
        ++m_versioneTesti;
        ok = scriviFile(testiEstesiPath(), testi, false, false, kImpossibilePending(), errore);
    }
    std::unique_lock fileLock(m_mutexFile);
    lock.unlock();
    if (m_sosta)
        m_sosta(Sosta::PrimaDeiFile);

    ok = scriviFile(pendingPath(), bytesPending, m_bloccatoPending, false, kImpossibilePending(), errore) &&
         ok;
    if (m_sosta)
        m_sosta(Sosta::TraIFile);
    ok = scriviFile(sentPath(), bytesSent, m_bloccatoSent, false, kImpossibileSent(), errore) && ok;
    fileLock.unlock();
    if (m_sosta)
        m_sosta(Sosta::DopoIFile);

    lock.lock();
    if (!ancoraMia())
        return;
    std::vector<QueueJournal::Voce> dopo = std::move(m_dopo);
    m_inVolo = false;
    m_dopo.clear();
    if (!ok) {
        // The journal goes on as it was: it holds every change, whichever files are on disk.
        lasciaPerdere();
        fallimento(errore, prompter);
        return;
    }
    inizio.identita = QueueJournal::Identita::di(m_cartellaDati);
    inizio.prossimoId = m_prossimoId;
    inizio.pending = impPending;
    inizio.sent = impSent;
    const size_t cambi = dopo.size();
    seguito.insert(seguito.end(), std::make_move_iterator(dopo.begin()), std::make_move_iterator(dopo.end()));
    if (!m_diario.apri(diarioPath(), inizio, modoDiario(), &errore, seguito)) {
        // The old journal, still open, holds the changes the new one would have started with.
        lasciaPerdere();
        fallimento(Testi::tr("Impossibile salvare le modifiche della coda: %1").arg(errore), prompter);
        return;
    }
    m_impronteFile = {impPending, impSent};
    m_stimaPending = bytesPending.size();
    m_stimaSent = bytesSent.size();
    m_bytesFile = bytesPending.size() + bytesSent.size();
    m_vociDalCheckpoint = qint64(cambi);
    m_fallito = false;
    m_erroreDetto = false;
    m_costoRiscrittura = durata.elapsed();
    m_ultimaRiscrittura.start();
    if (m_sosta)
        m_sosta(Sosta::Finita);
}

void QueueStore::numera()
{
    quint64 id = 0;
    for (CSMS& m : listaInAttesa)
        m.numeroInCoda.set(id++);
    for (CSMS& m : listaSpediti)
        m.numeroInCoda.set(id++);
    m_prossimoId = id;
}

void QueueStore::registra(const QueueJournal::Voce& v, Prompter* prompter)
{
    m_fileAllineati = false;
    if (!m_continuo)
        return;
    ++m_cambiRecenti;
    if (m_inVolo && v.id != QueueJournal::kNessuno)
        m_dopo.push_back(v);
    QString errore;
    if (!m_diario.aperto() || v.id == QueueJournal::kNessuno) {
        // No journal to tell it to (it could not be written), or a message it cannot name: the
        // files take the whole lists instead.
        m_dovuto = true;
        programmaScrittura();
        return;
    }
    // Never past the size a load reads: what lies beyond it would be taken for damage.
    const bool oltre = m_diario.dimensione() + 2 * QueueJournal::kTestata + 64 * 1024 >
                       QueueJournal::limite(m_bytesFile) - qint64(QueueJournal::kMassimoRecord);
    if (oltre)
        errore = Testi::tr("il registro ha raggiunto la dimensione massima");
    if (oltre || !m_diario.aggiungi(v, &errore)) {
        // The journal holds what came before; what follows waits for the next rewrite.
        m_diario.chiudi();
        m_dovuto = true;
        fallimento(Testi::tr("Impossibile salvare le modifiche della coda: %1").arg(errore), prompter);
        programmaScrittura();
        return;
    }
    ++m_vociDalCheckpoint;
    // Rewritten elsewhere, soon; here only when that has fallen far behind (a caller that keeps the
    // lock busy), so that the journal stays well within what a load reads.
    const qint64 soglia = std::max(kDiarioMinimo, m_bytesFile);
    if (m_diario.dimensione() > 2 * soglia)
        (void)checkpoint(false, true, prompter);
    else if (m_diario.dimensione() > soglia)
        riscriviAltrove(Riscrittura::Piena);
}

void QueueStore::fallimento(const QString& errore, Prompter* prompter)
{
    m_fallito = true;
    if (!prompter)
        prompter = m_prompterContinuo;
    if (!m_erroreDetto && prompter) {
        m_erroreDetto = true;
        avvisa(prompter, errore, kErrore(), Prompter::Icon::Stop);
    }
}

void QueueStore::avvisa(Prompter* prompter, const QString& testo, const QString& titolo, Prompter::Icon icona)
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

bool QueueStore::AggiungiMessaggio(CSMS& messaggio)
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
        m_fileAllineati = false;
        // The journal keeps the record, which holds only the Windows-1252 form: the characters are
        // kept before anything names the message.
        if (m_continuo && nodo->testoEstesoValido()) {
            QString errore;
            if (!scriviTestiEstesi(false, errore)) {
                m_dovuto = true; // the next rewrite tries again, and says so if it fails too
                fallimento(errore, nullptr);
            }
        }
        if (m_continuo) {
            QueueJournal::Voce v;
            v.tipo = QueueJournal::Aggiunta;
            v.id = m_prossimoId++;
            nodo->numeroInCoda.set(v.id);
            v.prima = it == listaInAttesa.end() ? QueueJournal::kNessuno : idDi(*it);
            if (it != listaInAttesa.end() && v.prima == QueueJournal::kNessuno)
                v.id = QueueJournal::kNessuno; // its place could not be named
            v.messaggio = *nodo;
            registra(v, nullptr);
        }
    }
    Q_EMIT ripianifica();
    return true;
}

void QueueStore::SpostaInSpediti(std::optional<Nodo> nodo, Prompter& prompter)
{
    if (!nodo) {
        avvisa(&prompter, Testi::tr("Messaggio inviato, ma errore nella visualizzazione del messaggio"),
               kAppTitle, Prompter::Icon::Warning);
        return;
    }
    std::lock_guard lock(m_mutex);
    CSMS copia = **nodo;
    const quint64 id = idDi(**nodo);
    Q_EMIT messaggioInRimozione(*nodo);
    m_parti.erase(&**nodo);
    listaInAttesa.erase(*nodo);
    copia.stato = CSMS::Spedito;
    copia.orario = Clock::current().now();
    listaSpediti.push_back(copia);
    const Nodo spedito = std::prev(listaSpediti.end());
    spedito->numeroInCoda.set(id);
    Q_EMIT messaggioSpedito(spedito);
    // In the journal before the caller hands the next message to a sender.
    QueueJournal::Voce v;
    v.tipo = QueueJournal::Spedizione;
    v.id = id;
    v.messaggio = copia;
    registra(v, &prompter);
}

bool QueueStore::Rimuovi(CListaSMS& lista, Nodo nodo)
{
    std::lock_guard lock(m_mutex);
    if (&lista == &listaInAttesa && nodo->stato == CSMS::InInvio)
        return false;
    QueueJournal::Voce v;
    v.tipo = QueueJournal::Rimozione;
    v.id = idDi(*nodo);
    Q_EMIT messaggioInRimozione(nodo);
    m_parti.erase(&*nodo);
    lista.erase(nodo);
    registra(v, nullptr);
    return true;
}

int QueueStore::RimuoviMolti(CListaSMS& lista, const std::vector<Nodo>& nodi)
{
    std::lock_guard lock(m_mutex);
    QueueJournal::Voce v;
    v.tipo = QueueJournal::Rimozioni;
    v.ids.reserve(nodi.size());
    bool senzaNome = false;
    // Out of the list into one of their own, in one walk: the nodes stay where they are until
    // that list goes, so those told below still find them.
    std::vector<Nodo> via;
    via.reserve(nodi.size());
    CListaSMS tolti;
    for (const Nodo& nodo : nodi) {
        if (&lista == &listaInAttesa && nodo->stato == CSMS::InInvio)
            continue;
        const quint64 id = idDi(*nodo);
        senzaNome = senzaNome || id == QueueJournal::kNessuno;
        v.ids.push_back(id);
        if (!m_parti.empty())
            m_parti.erase(&*nodo);
        tolti.splice(tolti.end(), lista, nodo);
        via.push_back(nodo);
    }
    if (via.empty())
        return 0;
    Q_EMIT messaggiInRimozione(via);
    liberaAltrove(std::move(tolti));
    // One it cannot name: the files take the lists instead. Otherwise any other value: the record
    // names many.
    v.id = senzaNome ? QueueJournal::kNessuno : 0;
    registraMolti(v);
    return int(via.size());
}

void QueueStore::liberaAltrove(CListaSMS&& tolti)
{
    // Nothing names these nodes any more, so they need no lock; the strings they share with the
    // messages that stay are counted atomically.
    if (!m_contestoScrittore)
        return; // a command line's removal: freed here, as the caller returns
    auto lista = std::make_shared<CListaSMS>(std::move(tolti));
    QMetaObject::invokeMethod(
        m_contestoScrittore, [lista] { lista->clear(); }, Qt::QueuedConnection);
}

void QueueStore::ModificatiStati(const std::vector<Nodo>& nodi, Prompter* prompter)
{
    std::lock_guard lock(m_mutex);
    if (nodi.empty())
        return;
    QueueJournal::Voce v;
    v.tipo = QueueJournal::Stati;
    v.stati.reserve(nodi.size());
    bool senzaNome = false;
    for (const Nodo& nodo : nodi) {
        if (nodo->stato != CSMS::InAttesa)
            m_parti.erase(&*nodo);
        const quint64 id = idDi(*nodo);
        senzaNome = senzaNome || id == QueueJournal::kNessuno;
        v.stati.emplace_back(id, nodo->stato);
    }
    v.id = senzaNome ? QueueJournal::kNessuno : 0;
    registraMolti(v, prompter);
}

void QueueStore::registraMolti(QueueJournal::Voce& v, Prompter* prompter)
{
    // A record larger than a reader takes is cut into several; each is whole on its own.
    const size_t perRecord = (QueueJournal::kMassimoRecord - 64) / 9;
    const auto aPezzi = [&](auto QueueJournal::Voce::*elenco) {
        const auto& tutti = v.*elenco;
        for (size_t i = 0; i < tutti.size(); i += perRecord) {
            QueueJournal::Voce pezzo;
            pezzo.tipo = v.tipo;
            pezzo.id = v.id;
            (pezzo.*elenco)
                .assign(tutti.begin() + qsizetype(i),
                        tutti.begin() + qsizetype(std::min(tutti.size(), i + perRecord)));
            registra(pezzo, prompter);
        }
    };
    if (v.tipo == QueueJournal::Rimozioni && v.ids.size() > perRecord)
        aPezzi(&QueueJournal::Voce::ids);
    else if (v.tipo == QueueJournal::Stati && v.stati.size() > perRecord)
        aPezzi(&QueueJournal::Voce::stati);
    else
        registra(v, prompter);
}

void QueueStore::attivaSalvataggioContinuo(Prompter* prompter)
{
    std::lock_guard lock(m_mutex);
    m_prompterContinuo = prompter;
    m_continuo = true;
    if (!m_scrittore) {
        m_scrittore = std::make_unique<QThread>();
        m_scrittore->setObjectName(QStringLiteral("scrittura coda"));
        m_contestoScrittore = new QObject;
        m_contestoScrittore->moveToThread(m_scrittore.get());
        m_scrittore->start();
    }
    if (!m_timerQuiete) {
        m_timerQuiete = new QTimer(this);
        m_timerQuiete->setInterval(kQuieteMs);
        connect(m_timerQuiete, &QTimer::timeout, this, &QueueStore::alTick);
        m_timerQuiete->start();
    }
    // The journal starts from the files as they are now: as they were read when nothing has changed
    // since (at a large queue a rewrite would be most of the start-up), else as written here.
    if (m_fileAllineati && !m_diario.aperto()) {
        // Numbered at the load, and nothing has changed since.
        if (iniziaDiario(prompter)) {
            m_vociDalCheckpoint = 0;
            m_dovuto = false;
            m_fallito = false;
            m_erroreDetto = false;
            return;
        }
    }
    (void)checkpoint(false, true, prompter);
}

void QueueStore::Modificato(Urgenza urgenza, Prompter* prompter)
{
    m_fileAllineati = false;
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

void QueueStore::ModificatoMessaggio(Nodo nodo, Prompter* prompter)
{
    std::lock_guard lock(m_mutex);
    // Failed, switched off or edited: a resend starts from the first part.
    if (nodo->stato != CSMS::InAttesa)
        m_parti.erase(&*nodo);
    QueueJournal::Voce v;
    v.tipo = QueueJournal::Sostituzione;
    v.id = idDi(*nodo);
    v.messaggio = *nodo;
    registra(v, prompter);
}

void QueueStore::ParteConsegnata(Nodo nodo, int k, int n, Prompter* prompter)
{
    std::lock_guard lock(m_mutex);
    m_parti[&*nodo] = {k, n};
    QueueJournal::Voce v;
    v.tipo = QueueJournal::Parte;
    v.id = idDi(*nodo);
    v.k = quint32(k);
    v.n = quint32(n);
    registra(v, prompter);
}

std::optional<std::pair<int, int>> QueueStore::partiConsegnate(Nodo nodo) const
{
    const auto it = m_parti.find(&*nodo);
    if (it == m_parti.end())
        return std::nullopt;
    return it->second;
}

void QueueStore::riscriviAltrove(Riscrittura quale)
{
    const int bit = 1 << int(quale);
    if (m_riscrittureInAttesa.fetch_or(bit) & bit)
        return; // one is waiting already: it will see this change too
    const auto lavoro = [this, quale, bit] {
        m_riscrittureInAttesa.fetch_and(~bit);
        // Memory for the bytes, made ready before the lock is taken: fresh pages, which the system
        // fills with zeros as they are first touched, would cost the lock's holder most of its time.
        preparaBlocco(m_bloccoPending, m_stimaPending);
        preparaBlocco(m_bloccoSent, m_stimaSent);
        std::unique_lock lock(m_mutex);
        if (!m_continuo)
            return;
        switch (quale) {
        case Riscrittura::Dovuta:
            if (m_dovuto)
                checkpointSenzaFermare(lock, m_prompterContinuo);
            break;
        case Riscrittura::Piena:
            if (m_diario.aperto() && m_diario.dimensione() > std::max(kDiarioMinimo, m_bytesFile))
                checkpointSenzaFermare(lock, m_prompterContinuo);
            break;
        case Riscrittura::Quiete: {
            // Quiet for a while: the files catch up, and a later start reads them without a
            // journal. Not more often than fifty times what a rewrite costs, so that a slow gateway's
            // pauses between messages do not make a large queue be rewritten after every one.
            const bool presto =
                m_ultimaRiscrittura.isValid() && m_ultimaRiscrittura.elapsed() < 50 * m_costoRiscrittura;
            if (m_dovuto || (m_diario.aperto() && m_vociDalCheckpoint > 0 && !presto))
                checkpointSenzaFermare(lock, nullptr);
            break;
        }
        }
    };
    if (!m_contestoScrittore) {
        // Not saving while running: written at the next turn of the store's own event loop.
        QMetaObject::invokeMethod(this, lavoro, Qt::QueuedConnection);
        return;
    }
    QMetaObject::invokeMethod(m_contestoScrittore, lavoro, Qt::QueuedConnection);
}

void QueueStore::alTick()
{
    if (!m_continuo || m_cambiRecenti.exchange(0) != 0)
        return; // still busy: the journal takes the changes
    riscriviAltrove(Riscrittura::Quiete);
}

bool QueueStore::scriviOra(Prompter* prompter)
{
    std::lock_guard lock(m_mutex);
    if (!m_continuo || !m_dovuto)
        return true;
    return checkpoint(false, true, prompter ? prompter : m_prompterContinuo);
}
