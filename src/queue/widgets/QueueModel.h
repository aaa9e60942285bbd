#pragma once

#include "delivery/DeliveryState.h"
#include "records/LocalTime.h"
#include "records/NodePool.h"
#include "records/QueueStore.h"

#include <QAbstractItemModel>
#include <QPixmap>
#include <QVector>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

// The queue as a tree: two roots, one row per message, five detail lines under each. The rows
// mirror the store's lists through its signals, so 100,000 messages cost one small record each and
// no widget item at all.
//
// A run moves and changes messages on its worker thread. The store tells us under its lock, on
// that thread: the record of the message is marked at once (so nothing here reads a node that is
// gone), and the rows follow on the user-interface thread. Texts are taken from a node only under
// the lock, and kept, since a message never changes its texts while it is in a list.
class QueueModel : public QAbstractItemModel
{
    Q_OBJECT
public:
    enum Radice
    {
        InAttesa = 0,
        Spediti = 1
    };
    // The item data of the two roots, as the commands tell a root or a message by them.
    static constexpr int kDatiRadice[2] = {1, 4};
    static constexpr int kDettagli = 5;
    static constexpr int kImmagineRadice = 5;
    static constexpr int kImmagineSpedito = 6;
    static constexpr int kImmagineDisabilitato = 2;

    enum Ruolo
    {
        RuoloImmagine = Qt::UserRole + 1,
        RuoloSelezionato,
    };

    // One message row.
    struct Voce
    {
        QueueStore::Nodo nodo;
        int radice = InAttesa;
        qint32 orario = 0;
        QString nome;
        std::unique_ptr<std::array<QString, kDettagli>> dettagli; // once first shown
        int immagine = kImmagineDisabilitato;
        bool viva = true;     // its node is still in a list
        bool inRighe = false; // it has a row
        bool selezionato = false;
        bool espanso = false;
        quint8 dettagliSelezionati = 0;
        int riga = -1; // valid while the root's numbering is clean

        // One for each message, all made at the page's start: from a pool, as the lists' nodes.
        static void* operator new(std::size_t) { return NodeAllocator<Voce>().allocate(1); }
        static void operator delete(void* p) { NodeAllocator<Voce>().deallocate(static_cast<Voce*>(p), 1); }
    };

    // An item of the tree: a root (voce null), a message (dettaglio -1) or a detail line.
    struct Elemento
    {
        int radice = -1;
        Voce* voce = nullptr;
        int dettaglio = -1;
        bool valido() const { return radice >= 0; }
        bool eRadice() const { return valido() && !voce; }
        bool eMessaggio() const { return voce && dettaglio < 0; }
        bool eDettaglio() const { return voce && dettaglio >= 0; }
        friend bool operator==(const Elemento&, const Elemento&) = default;
    };

    explicit QueueModel(QueueStore& coda, QObject* parent = nullptr);
    ~QueueModel() override;

    // Rows for every message in the lists, as they are now (after loading): pending in time order
    // with ties in list order, sent in list order.
    void ricarica();

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    bool hasChildren(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    Elemento elemento(const QModelIndex& index) const;
    QModelIndex indice(const Elemento& e) const;
    QModelIndex indiceRadice(int radice) const { return createIndex(radice, 0, quintptr(0)); }
    // Parent of an item: none for a root.
    Elemento genitore(const Elemento& e) const;
    // Item data as the commands read it: 1 or 4 for a root, 0 for a detail line, non-zero for a
    // message (its node).
    int datiElemento(const Elemento& e) const;

    const std::vector<Voce*>& righe(int radice) const { return m_righe[radice]; }
    // The message row of a node still in a list; null when it has none (yet).
    Voce* voceDi(QueueStore::Nodo nodo) const;

    bool selezionato(const Elemento& e) const;
    void impostaSelezionato(const Elemento& e, bool on);
    bool espanso(const Elemento& e) const;
    void impostaEspanso(const Elemento& e, bool on);

    int immagine(const Elemento& e) const;
    void impostaImmagine(Voce* v, int immagine);
    // The run's image for a message of the pending list; others are left alone.
    void impostaImmagineNodo(QueueStore::Nodo nodo, int immagine);

    // A command that changes many rows at once: while it runs, rows come and go only at its end,
    // in as few steps as the removals allow. Nested calls count.
    void inizioMassiva();
    void fineMassiva();

    // The pictures of the states, drawn for the palette in force.
    void impostaImmagini(QVector<QPixmap> immagini);
    const QVector<QPixmap>& immagini() const { return m_immagini; }

    static QString testoDettaglio(const CSMS& m, int riga, const LocalTime& ora);

    // Why a pending message would wait past its time (quiet hours, a gateway's limit, a pause
    // before a new try): its time line and its tooltip say when it goes instead. Asked while
    // painting, under the queue's lock; nothing when it cannot tell without waiting.
    std::function<std::optional<DeliveryState::Attesa>(const CSMS&)> attesa;

Q_SIGNALS:
    // Something shown changed without a row signal (pictures, texts that could not be read yet).
    void daRidisegnare();

private:
    // Store signals, on the thread that changed the list, under its lock.
    void suAggiunto(QueueStore::Nodo nodo);
    void suSpedito(QueueStore::Nodo nodo);
    void suNuovo(QueueStore::Nodo nodo, Radice radice);
    void suRimozione(QueueStore::Nodo nodo);
    void suRimozioni(const std::vector<QueueStore::Nodo>& nodi);
    // Marks a message's row dead; true when it had a row to take away.
    bool segnaMorta(QueueStore::Nodo nodo);
    void chiediTogliMorte();
    void liberaVoci(std::vector<Voce*>&& voci);
    Voce* nuovaVoce(QueueStore::Nodo nodo, int radice);
    bool sulMioThread() const;

    // On this thread: rows for the new records, and away with those whose message went.
    void inserisciNuove();
    void inserisci(Voce* v);
    void togliMorte();
    int rigaDi(const Voce* v) const;
    const std::array<QString, kDettagli>* dettagli(const Voce* v) const;
    // "… parte alle …" for a pending message held back now; empty when it is not, or when that
    // cannot be told without waiting.
    QString testoAttesa(const Voce* v) const;

    QueueStore& m_coda;
    std::vector<Voce*> m_righe[2];
    mutable int m_sporcaDa[2] = {0, 0};
    bool m_radiceSelezionata[2] = {false, false};
    bool m_radiceEspansa[2] = {false, false};
    int m_massiva = 0;

    // Under the store's lock: live records by node, records waiting for a row, records whose
    // message went while they have a row.
    std::unordered_map<const CSMS*, Voce*, std::hash<const CSMS*>, std::equal_to<>,
                       NodeAllocator<std::pair<const CSMS* const, Voce*>>>
        m_perNodo;
    // The last recipient's name and its decoded form; touched only under the queue's lock.
    std::pair<QByteArray, QString> m_ultimoNome;
    std::vector<Voce*> m_nuove;
    std::vector<Voce*> m_morte;
    bool m_inserimentoChiesto = false;
    bool m_rimozioneChiesta = false;

    LocalTime m_ora;
    QVector<QPixmap> m_immagini;
};
