#include "queue/widgets/QueueModel.h"

#include "records/Codec.h"

#include <QThread>
#include <QThreadPool>

#include <algorithm>

namespace {

// An index's internal id is the record's address with one of these tags in its two low bits, which
// alignment leaves free; 0 stands for a root. A record at 0x1000 gives 0x1001 for its message row
// and 0x1002 for its details, whose row number tells them apart.
constexpr quintptr kTagMessaggio = 1;
constexpr quintptr kTagDettaglio = 2;
constexpr quintptr kMaschera = 3;

// Shown through tr(), where the translator installed at start-up reaches them.
const char* const kRadici[2] = {QT_TRANSLATE_NOOP("QueueModel", "Messaggi da spedire"),
                                QT_TRANSLATE_NOOP("QueueModel", "Messaggi spediti")};

int immagineIniziale(quint8 stato)
{
    if (stato == CSMS::InAttesa)
        return 1;
    if (stato == CSMS::Spedito)
        return QueueModel::kImmagineSpedito;
    return QueueModel::kImmagineDisabilitato;
}

} // namespace

QueueModel::QueueModel(QueueStore& coda, QObject* parent) : QAbstractItemModel(parent), m_coda(coda)
{
    // Direct: the store emits under its lock on whichever thread changes the list, and the
    // record must know before the node is erased.
    connect(&m_coda, &QueueStore::messaggioAggiunto, this, &QueueModel::suAggiunto, Qt::DirectConnection);
    connect(&m_coda, &QueueStore::messaggioSpedito, this, &QueueModel::suSpedito, Qt::DirectConnection);
    connect(&m_coda, &QueueStore::messaggioInRimozione, this, &QueueModel::suRimozione, Qt::DirectConnection);
    connect(&m_coda, &QueueStore::messaggiInRimozione, this, &QueueModel::suRimozioni, Qt::DirectConnection);
}

QueueModel::~QueueModel()
{
    std::lock_guard lock(m_coda.mutexCoda());
    // Records in m_morte need no pass of their own: they keep their place in m_righe until
    // togliMorte takes them out. The set makes sure that no record is deleted twice.
    std::unordered_set<Voce*> tutte;
    for (auto& r : m_righe)
        tutte.insert(r.begin(), r.end());
    tutte.insert(m_nuove.begin(), m_nuove.end());
    for (Voce* v : tutte)
        delete v;
}

bool QueueModel::sulMioThread() const
{
    return QThread::currentThread() == thread();
}

QueueModel::Voce* QueueModel::nuovaVoce(QueueStore::Nodo nodo, int radice)
{
    auto* v = new Voce;
    v->nodo = nodo;
    v->radice = radice;
    // A copy, so that sorting and placing the row never read the message, which may be gone by
    // then.
    v->orario = nodo->orario;
    // A queue holds few distinct recipients, each many times: one decoded name shared by all.
    const QByteArray& nome = nodo->destinatario.nome;
    // The null test matters for a first name that is empty: its bytes already equal the initial
    // pair, yet it has not been decoded.
    if (nome != m_ultimoNome.first || m_ultimoNome.second.isNull())
        m_ultimoNome = {nome, codec::fromWin1252(nome)};
    v->nome = m_ultimoNome.second;
    v->immagine = immagineIniziale(nodo->stato);
    // The message's address is the key, so suRimozione must drop the entry before the message
    // goes: a later message may be given the same address.
    m_perNodo[&*nodo] = v;
    return v;
}

void QueueModel::ricarica()
{
    // The reset's signals are sent outside the lock, so the views do not run their code while
    // holding up a delivery.
    beginResetModel();
    {
        std::lock_guard lock(m_coda.mutexCoda());
        for (auto& r : m_righe) {
            for (Voce* v : r)
                delete v;
            r.clear();
        }
        for (Voce* v : m_nuove)
            delete v;
        m_nuove.clear();
        // Only cleared: these records were still in m_righe and have just been deleted. A queued
        // call still on its way finds both waiting lists empty and does nothing.
        m_morte.clear();
        m_perNodo.clear();
        // The order must match the root numbers, pending 0 and sent 1, since r indexes both.
        CListaSMS* liste[2] = {&m_coda.listaInAttesa, &m_coda.listaSpediti};
        m_perNodo.reserve(liste[0]->size() + liste[1]->size());
        for (int r = 0; r < 2; ++r) {
            CListaSMS& lista = *liste[r];
            m_righe[r].reserve(lista.size());
            for (auto it = lista.begin(); it != lista.end(); ++it) {
                Voce* v = nuovaVoce(it, r);
                v->inRighe = true;
                m_righe[r].push_back(v);
            }
            m_sporcaDa[r] = 0;
        }
        // Stable, so messages with equal times keep the list's order, as inserisci also does for
        // later ones. The sent list stays in the store's order.
        std::stable_sort(m_righe[InAttesa].begin(), m_righe[InAttesa].end(),
                         [](const Voce* a, const Voce* b) { return a->orario < b->orario; });
    }
    endResetModel();
}

void QueueModel::suAggiunto(QueueStore::Nodo nodo)
{
    suNuovo(nodo, InAttesa);
}

void QueueModel::suSpedito(QueueStore::Nodo nodo)
{
    suNuovo(nodo, Spediti);
}

void QueueModel::suNuovo(QueueStore::Nodo nodo, Radice radice)
{
    m_nuove.push_back(nuovaVoce(nodo, radice));
    // On the model's thread the row appears before the store's call returns. The store still holds
    // its mutex then and inserisciNuove locks it again, so the mutex must allow the same thread to
    // take it twice.
    if (sulMioThread() && !m_massiva) {
        inserisciNuove();
    } else if (!m_inserimentoChiesto) {
        // One queued call serves all the additions made before it runs, so a burst from another
        // thread posts one event, not one per message.
        m_inserimentoChiesto = true;
        QMetaObject::invokeMethod(this, &QueueModel::inserisciNuove, Qt::QueuedConnection);
    }
}

bool QueueModel::segnaMorta(QueueStore::Nodo nodo)
{
    const auto it = m_perNodo.find(&*nodo);
    if (it == m_perNodo.end())
        return false;
    Voce* v = it->second;
    m_perNodo.erase(it);
    v->viva = false;
    if (!v->inRighe)
        return false; // still waiting for its row: it never gets one
    m_morte.push_back(v);
    return true;
}

void QueueModel::chiediTogliMorte()
{
    if (sulMioThread() && !m_massiva) {
        togliMorte();
    } else if (!m_rimozioneChiesta) {
        m_rimozioneChiesta = true;
        QMetaObject::invokeMethod(this, &QueueModel::togliMorte, Qt::QueuedConnection);
    }
}

void QueueModel::suRimozione(QueueStore::Nodo nodo)
{
    if (segnaMorta(nodo))
        chiediTogliMorte();
}

void QueueModel::suRimozioni(const std::vector<QueueStore::Nodo>& nodi)
{
    bool righe = false;
    m_morte.reserve(m_morte.size() + nodi.size());
    for (QueueStore::Nodo nodo : nodi)
        righe = segnaMorta(nodo) || righe;
    if (righe)
        chiediTogliMorte();
}

void QueueModel::inserisciNuove()
{
    std::lock_guard lock(m_coda.mutexCoda());
    // Cleared under the lock before the work, so that an addition made from now on asks for a new
    // call.
    m_inserimentoChiesto = false;
    if (m_massiva)
        return; // the command's end does it
    // Taken one at a time: an insertion may let a view run code that adds again.
    while (!m_nuove.empty()) {
        Voce* v = m_nuove.front();
        // Taken out before inserisci runs: if a view's code comes back in here, it must not find
        // the same record again.
        m_nuove.erase(m_nuove.begin());
        // Removed before it had a row; nothing else points to it now, so this is where it is
        // freed.
        if (!v->viva) {
            delete v;
            continue;
        }
        inserisci(v);
    }
}

void QueueModel::inserisci(Voce* v)
{
    std::vector<Voce*>& righe = m_righe[v->radice];
    int pos = int(righe.size());
    // Sent messages go to the bottom, pending ones by time: with 10, 20, 20 and 30 in place,
    // another 20 gets position 3.
    if (v->radice == InAttesa) {
        // After every message planned at or before it, so equal times keep the order of addition.
        pos = int(std::upper_bound(righe.begin(), righe.end(), v->orario,
                                   [](qint32 t, const Voce* w) { return t < w->orario; }) -
                  righe.begin());
    }
    beginInsertRows(indiceRadice(v->radice), pos, pos);
    righe.insert(righe.begin() + pos, v);
    v->inRighe = true;
    // Rows from here down have moved. This must be noted before endInsertRows, whose listeners ask
    // for row numbers.
    m_sporcaDa[v->radice] = std::min(m_sporcaDa[v->radice], pos);
    endInsertRows();
}

void QueueModel::togliMorte()
{
    std::lock_guard lock(m_coda.mutexCoda());
    m_rimozioneChiesta = false;
    if (m_massiva || m_morte.empty())
        return;
    std::vector<Voce*> morte;
    morte.swap(m_morte);
    std::vector<int> righeMorte[2];
    for (Voce* v : morte) {
        if (v->inRighe)
            righeMorte[v->radice].push_back(rigaDi(v));
    }
    std::vector<Voce*> via;
    for (int r = 0; r < 2; ++r) {
        std::vector<int>& file = righeMorte[r];
        if (file.empty())
            continue;
        // A list removed whole, or from the top down, comes in row order already.
        if (!std::is_sorted(file.begin(), file.end()))
            std::sort(file.begin(), file.end());
        // From the bottom up, one step per run of neighbouring rows: removing all of a list costs
        // one step, not one per message.
        std::vector<Voce*>& righe = m_righe[r];
        size_t fine = file.size();
        while (fine > 0) {
            size_t inizio = fine - 1;
            while (inizio > 0 && file[inizio - 1] == file[inizio] - 1)
                --inizio;
            const int primo = file[inizio];
            const int ultimo = file[fine - 1];
            beginRemoveRows(indiceRadice(r), primo, ultimo);
            via.insert(via.end(), righe.begin() + primo, righe.begin() + ultimo + 1);
            righe.erase(righe.begin() + primo, righe.begin() + ultimo + 1);
            m_sporcaDa[r] = std::min(m_sporcaDa[r], primo);
            endRemoveRows();
            fine = inizio;
        }
    }
    liberaVoci(std::move(via));
}

void QueueModel::liberaVoci(std::vector<Voce*>&& voci)
{
    // Rows of a hundred thousand messages deleted at once take milliseconds the window need not
    // wait for: nothing names them any more, and the names they share are counted atomically.
    if (voci.size() < 4096 || !QThreadPool::globalInstance()->tryStart([voci = std::move(voci)] {
            for (Voce* v : voci)
                delete v;
        })) {
        for (Voce* v : voci)
            delete v;
    }
}

void QueueModel::inizioMassiva()
{
    std::lock_guard lock(m_coda.mutexCoda());
    // A count, so that commands may nest: only the outermost fineMassiva lets the rows change.
    ++m_massiva;
}

void QueueModel::fineMassiva()
{
    {
        std::lock_guard lock(m_coda.mutexCoda());
        if (--m_massiva > 0)
            return;
    }
    // Called after the lock is released, and on the model's thread, since rows change here. Both
    // also pick up what queued calls left undone while the count was up.
    togliMorte();
    inserisciNuove();
}

int QueueModel::rigaDi(const Voce* v) const
{
    const int r = v->radice;
    const std::vector<Voce*>& righe = m_righe[r];
    // Row numbers are renewed only when asked for. m_sporcaDa is the first row whose number may be
    // stale: after an insertion at 2 into five rows, the next call renumbers 2 to 5 and sets the
    // mark to 6. A series of changes thus costs one pass, not one each.
    if (m_sporcaDa[r] < int(righe.size())) {
        for (size_t i = size_t(m_sporcaDa[r]); i < righe.size(); ++i)
            righe[i]->riga = int(i);
    }
    m_sporcaDa[r] = int(righe.size());
    return v->riga;
}

QueueModel::Voce* QueueModel::voceDi(QueueStore::Nodo nodo) const
{
    std::lock_guard lock(m_coda.mutexCoda());
    const auto it = m_perNodo.find(&*nodo);
    // A record still waiting for its row counts as not found, since there is no index to give for
    // it.
    return it == m_perNodo.end() || !it->second->inRighe ? nullptr : it->second;
}

QModelIndex QueueModel::index(int row, int column, const QModelIndex& parent) const
{
    if (column != 0 || row < 0)
        return {};
    if (!parent.isValid())
        return row < 2 ? indiceRadice(row) : QModelIndex();
    const quintptr id = parent.internalId();
    if (id == 0) {
        const auto& righe = m_righe[parent.row()];
        return size_t(row) < righe.size() ? createIndex(row, 0, quintptr(righe[size_t(row)]) | kTagMessaggio)
                                          : QModelIndex();
    }
    // The detail keeps its message's address and changes only the tag. Details have no children,
    // so they fall through to the invalid index.
    if ((id & kMaschera) == kTagMessaggio && row < kDettagli)
        return createIndex(row, 0, (id & ~kMaschera) | kTagDettaglio);
    return {};
}

QModelIndex QueueModel::parent(const QModelIndex& child) const
{
    // Climbs one level through Elemento: detail to message, message to root, root to the invalid
    // index.
    return indice(genitore(elemento(child)));
}

int QueueModel::rowCount(const QModelIndex& parent) const
{
    const Elemento e = elemento(parent);
    if (!parent.isValid())
        return 2;
    if (e.eRadice())
        return int(m_righe[e.radice].size());
    // The number of details is fixed, so a message can be counted and opened without reading its
    // text or taking the lock.
    return e.eMessaggio() ? kDettagli : 0;
}

int QueueModel::columnCount(const QModelIndex&) const
{
    return 1;
}

bool QueueModel::hasChildren(const QModelIndex& parent) const
{
    return rowCount(parent) > 0;
}

QueueModel::Elemento QueueModel::elemento(const QModelIndex& index) const
{
    if (!index.isValid() || index.model() != this)
        return {};
    const quintptr id = index.internalId();
    if (id == 0)
        return {index.row(), nullptr, -1};
    // The id is used as an address, so a plain index kept after its row was removed must not be
    // passed in; a persistent one turns invalid in time.
    auto* v = reinterpret_cast<Voce*>(id & ~kMaschera);
    if ((id & kMaschera) == kTagMessaggio)
        return {v->radice, v, -1};
    return {v->radice, v, index.row()};
}

QModelIndex QueueModel::indice(const Elemento& e) const
{
    if (!e.valido())
        return {};
    if (e.eRadice())
        return indiceRadice(e.radice);
    // Without a place in m_righe there is no row number to give.
    if (!e.voce->inRighe)
        return {};
    if (e.eMessaggio())
        return createIndex(rigaDi(e.voce), 0, quintptr(e.voce) | kTagMessaggio);
    return createIndex(e.dettaglio, 0, quintptr(e.voce) | kTagDettaglio);
}

QueueModel::Elemento QueueModel::genitore(const Elemento& e) const
{
    if (e.eMessaggio())
        return {e.radice, nullptr, -1};
    if (e.eDettaglio())
        return {e.radice, e.voce, -1};
    return {};
}

int QueueModel::datiElemento(const Elemento& e) const
{
    if (e.eRadice())
        return kDatiRadice[e.radice];
    return e.eMessaggio() ? 1 : 0;
}

QString QueueModel::testoDettaglio(const CSMS& m, int riga, const LocalTime& ora)
{
    switch (riga) {
    case 0:
        return ora.at(m.orario).toString(QStringLiteral("hh:mm dd-MM-yyyy"));
    case 1:
        return codec::fromWin1252(m.provider);
    case 2:
        return QLatin1Char('+') + codec::fromWin1252(m.destinatario.prefissoInt + m.destinatario.prefissoOp +
                                                     m.destinatario.numero);
    case 3:
        return m.argomento.isEmpty() ? tr("<nessun argomento>") : codec::fromWin1252(m.argomento);
    default: {
        // One line of the tree: the line breaks of the text show as blanks.
        QString t = codec::fromWin1252(m.testo);
        // The pair goes first: replaced one by one, a carriage return and line feed would leave
        // two blanks.
        t.replace(QLatin1String("\r\n"), QLatin1String(" "));
        t.replace(QLatin1Char('\n'), QLatin1Char(' '));
        t.replace(QLatin1Char('\r'), QLatin1Char(' '));
        return t;
    }
    }
}

const std::array<QString, QueueModel::kDettagli>* QueueModel::dettagli(const Voce* v) const
{
    // Once built, the texts are reused without the lock, even after the message is gone; later
    // changes to the message do not show in them.
    if (v->dettagli)
        return v->dettagli.get();
    // A run holds the lock only for a list step, but it may be waiting for this thread to answer
    // a box meanwhile: painting never waits for it, and tries again shortly.
    std::unique_lock lock(m_coda.mutexCoda(), std::try_to_lock);
    if (!lock.owns_lock()) {
        QMetaObject::invokeMethod(
            const_cast<QueueModel*>(this), [this] { Q_EMIT const_cast<QueueModel*>(this)->daRidisegnare(); },
            Qt::QueuedConnection);
        return nullptr;
    }
    // Tested under the lock: the message may have been erased since the row was last painted, and
    // its node must then not be touched.
    if (!v->viva)
        return nullptr;
    auto d = std::make_unique<std::array<QString, kDettagli>>();
    for (int i = 0; i < kDettagli; ++i)
        (*d)[size_t(i)] = testoDettaglio(*v->nodo, i, m_ora);
    const_cast<Voce*>(v)->dettagli = std::move(d);
    return v->dettagli.get();
}

QString QueueModel::testoAttesa(const Voce* v) const
{
    if (!attesa || v->radice != InAttesa)
        return {};
    // Worked out afresh each time, unlike the details, because the state and the planned time can
    // change. If the lock is busy the line simply shows without it.
    std::unique_lock lock(m_coda.mutexCoda(), std::try_to_lock);
    if (!lock.owns_lock() || !v->viva || v->nodo->stato != CSMS::InAttesa)
        return {};
    // The callback runs with the store's lock held, so it must not wait for a thread that needs
    // the lists.
    const std::optional<DeliveryState::Attesa> a = attesa(*v->nodo);
    if (!a || a->perche == DeliveryState::Attesa::Nessuna)
        return {};
    return tr("parte alle %1 (%2)")
        .arg(m_ora.at(a->orario).toString(QStringLiteral("hh:mm dd-MM-yyyy")), a->motivo);
}

QVariant QueueModel::data(const QModelIndex& index, int role) const
{
    const Elemento e = elemento(index);
    if (!e.valido())
        return {};
    switch (role) {
    case Qt::DisplayRole:
        if (e.eRadice())
            return tr(kRadici[e.radice]);
        if (e.eMessaggio())
            return e.voce->nome;
        if (const auto* d = dettagli(e.voce)) {
            if (e.dettaglio == 0)
                if (const QString a = testoAttesa(e.voce); !a.isEmpty())
                    return tr("%1, %2").arg((*d)[0], a);
            return (*d)[size_t(e.dettaglio)];
        }
        return QString();
    case Qt::DecorationRole: {
        const int i = immagine(e);
        // Image 0 means no picture, and so does a number beyond the pictures loaded, as before
        // impostaImmagini is called.
        return i > 0 && i < m_immagini.size() ? QVariant(m_immagini[i]) : QVariant();
    }
    case Qt::ToolTipRole:
        // The text's line is cut to the tree's width: its tooltip holds it whole, line breaks
        // kept, wrapped (rich text wraps; the text itself is escaped, never markup).
        if (e.eDettaglio() && e.dettaglio == kDettagli - 1) {
            // As for painting: never waiting for a run that holds the lists.
            std::unique_lock lock(m_coda.mutexCoda(), std::try_to_lock);
            if (!lock.owns_lock() || !e.voce->viva)
                return {};
            // Escaping comes before the line breaks are turned into markup; the other way round
            // the breaks would show as text.
            QString t = codec::fromWin1252(e.voce->nodo->testo).toHtmlEscaped();
            t.replace(QLatin1String("\r\n"), QLatin1String("<br>"));
            t.replace(QLatin1Char('\n'), QLatin1String("<br>"));
            t.replace(QLatin1Char('\r'), QLatin1String("<br>"));
            return QStringLiteral("<qt>%1</qt>").arg(t);
        }
        if (e.eMessaggio()) {
            const QString a = testoAttesa(e.voce);
            return a.isEmpty() ? QVariant() : QVariant(a);
        }
        return {};
    case RuoloImmagine:
        return immagine(e);
    case RuoloSelezionato:
        return selezionato(e);
    default:
        return {};
    }
}

Qt::ItemFlags QueueModel::flags(const QModelIndex& index) const
{
    // Enabled but not selectable: an item can take the focus, while being selected is the model's
    // own flag.
    return index.isValid() ? Qt::ItemIsEnabled : Qt::NoItemFlags;
}

bool QueueModel::selezionato(const Elemento& e) const
{
    if (e.eRadice())
        return m_radiceSelezionata[e.radice];
    if (e.eMessaggio())
        return e.voce->selezionato;
    if (e.eDettaglio())
        return (e.voce->dettagliSelezionati >> e.dettaglio) & 1;
    return false;
}

void QueueModel::impostaSelezionato(const Elemento& e, bool on)
{
    if (e.eRadice())
        m_radiceSelezionata[e.radice] = on;
    else if (e.eMessaggio())
        e.voce->selezionato = on;
    else if (e.eDettaglio()) {
        // One bit per detail in a byte, so there is room for eight: detail 3 is bit value 8, and
        // switching it off leaves the others alone. No signal is sent; the view repaints.
        const quint8 bit = quint8(1u << e.dettaglio);
        e.voce->dettagliSelezionati =
            on ? (e.voce->dettagliSelezionati | bit) : (e.voce->dettagliSelezionati & ~bit);
    }
}

bool QueueModel::espanso(const Elemento& e) const
{
    if (e.eRadice())
        return m_radiceEspansa[e.radice];
    return e.eMessaggio() && e.voce->espanso;
}

void QueueModel::impostaEspanso(const Elemento& e, bool on)
{
    // Only records the state: the branch itself is opened or closed by the view, whose signals
    // lead here.
    if (e.eRadice())
        m_radiceEspansa[e.radice] = on;
    else if (e.eMessaggio())
        e.voce->espanso = on;
}

int QueueModel::immagine(const Elemento& e) const
{
    if (e.eRadice())
        return kImmagineRadice;
    return e.eMessaggio() ? e.voce->immagine : 0;
}

void QueueModel::impostaImmagine(Voce* v, int immagine)
{
    if (!v || v->immagine == immagine)
        return;
    v->immagine = immagine;
    // A record without a row keeps the new image silently and shows it once inserted. An unchanged
    // image stops earlier, so repeated reports cost no repaint.
    if (v->inRighe) {
        const QModelIndex i = indice({v->radice, v, -1});
        Q_EMIT dataChanged(i, i, {Qt::DecorationRole, RuoloImmagine});
    }
}

void QueueModel::impostaImmagineNodo(QueueStore::Nodo nodo, int immagine)
{
    // The run names the node it worked on; by the time this arrives that node may have gone to
    // the sent list, and its place taken by a new record: only a pending row takes the image.
    Voce* v = voceDi(nodo);
    if (v && v->radice == InAttesa)
        impostaImmagine(v, immagine);
}

void QueueModel::impostaImmagini(QVector<QPixmap> immagini)
{
    m_immagini = std::move(immagini);
    // Rows hold picture numbers, not pictures, so a single repaint is enough and no row has to be
    // changed.
    Q_EMIT daRidisegnare();
}
