/*
 * Keeps a multiple selection of its own for the queue tree: the flags live in QueueModel, and Qt's
 * selection model carries nothing but the current item, which serves as the focus. On a left press
 * or a key, QTreeView does its own work first; the focus before and after then tells which flags
 * to change. Walks over the tree read the open or closed state recorded in the model, so the
 * expanded and collapsed signals must keep that record in step with the view. Right clicks and
 * double clicks go out as signals for the page to act on. Changing a flag repaints nothing, so the
 * callers update the viewport once they are done.
 */
#include "queue/widgets/CCodaTree.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyledItemDelegate>

namespace {

// Draws an item as selected when its flag in the model says so.
class DelegatoCoda : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        // The base call comes first because the state is then corrected in both directions: a flag
        // that is off must also clear the bit.
        QStyledItemDelegate::initStyleOption(option, index);
        if (index.data(QueueModel::RuoloSelezionato).toBool())
            option->state |= QStyle::State_Selected;
        else
            option->state &= ~QStyle::State_Selected;
    }
};

} // namespace

CCodaTree::CCodaTree(QWidget* parent) : QTreeView(parent)
{
    setObjectName(QStringLiteral("albero"));
    setHeaderHidden(true);
    // Qt must select nothing itself, or its selection would compete with the flags in the model.
    setSelectionMode(QAbstractItemView::NoSelection);
    setUniformRowHeights(true);
    setExpandsOnDoubleClick(false);
    setRootIsDecorated(true);
    setDragEnabled(false);
    // The view does not take ownership of a delegate; the parent given here deletes it.
    setItemDelegate(new DelegatoCoda(this));
    // No context menu event reaches the view: the menu is asked for by the right button's release
    // and by the keys, through clicDestro.
    setContextMenuPolicy(Qt::PreventContextMenu);
    // perVisibili reads this record, not the view. Without it the details of an opened message
    // would be skipped by selection and by ranges.
    connect(this, &QTreeView::expanded, this, [this](const QModelIndex& i) {
        if (m_modello)
            m_modello->impostaEspanso(m_modello->elemento(i), true);
    });
    connect(this, &QTreeView::collapsed, this, [this](const QModelIndex& i) {
        if (m_modello)
            m_modello->impostaEspanso(m_modello->elemento(i), false);
    });
}

void CCodaTree::setModel(QAbstractItemModel* model)
{
    // Without this, a model replaced by another would go on running the reset handler below.
    if (m_modello)
        disconnect(m_modello, nullptr, this, nullptr);
    QTreeView::setModel(model);
    // A model of another type leaves this null; the methods here then find no items and change no
    // flags.
    m_modello = qobject_cast<QueueModel*>(model);
    if (m_modello) {
        connect(m_modello, &QueueModel::daRidisegnare, viewport(), qOverload<>(&QWidget::update));
        // A reset forgets what was open: the records must forget it too.
        connect(m_modello, &QAbstractItemModel::modelReset, this, [this] {
            // The roots' records are kept by the model itself and survive a reset, so they are
            // closed here along with the messages.
            for (int r = 0; r < 2; ++r) {
                m_modello->impostaEspanso({r, nullptr, -1}, false);
                for (QueueModel::Voce* v : m_modello->righe(r))
                    v->espanso = false;
            }
        });
    }
}

void CCodaTree::imposta(const Elemento& e, bool on)
{
    if (m_modello && e.valido())
        m_modello->impostaSelezionato(e, on);
}

CCodaTree::Elemento CCodaTree::PrimoSelezionato() const
{
    Elemento trovato;
    // Returning false ends the walk at the first hit; with no hit the result stays invalid, which
    // callers test with valido().
    perVisibili([&](const Elemento& e) {
        if (!sel(e))
            return true;
        trovato = e;
        return false;
    });
    return trovato;
}

CCodaTree::Elemento CCodaTree::ProssimoSelezionato(const Elemento& dopo) const
{
    Elemento trovato;
    bool oltre = false;
    perVisibili([&](const Elemento& e) {
        if (!oltre) {
            // `dopo` need not be selected, but it must be visible: if its branch is closed the
            // walk never passes it and the result is invalid. With rows 1 and 4 selected, asking
            // after 1 or after 2 gives 4.
            oltre = e == dopo;
            return true;
        }
        if (!sel(e))
            return true;
        trovato = e;
        return false;
    });
    return trovato;
}

QList<CCodaTree::Elemento> CCodaTree::selezionati() const
{
    QList<Elemento> tutti;
    perVisibili([&](const Elemento& e) {
        if (sel(e))
            tutti.append(e);
        return true;
    });
    return tutti;
}

void CCodaTree::DeselezionaTutti()
{
    // Flags inside a closed branch are left as they are and show again when it opens. The focus
    // goes too, so a caller that wants one must set it afterwards.
    perVisibili([&](const Elemento& e) {
        imposta(e, false);
        return true;
    });
    togliFocus();
    viewport()->update();
}

void CCodaTree::SelezionaIntervallo(const Elemento& ancora, const Elemento& elemento)
{
    // Before the first of the two: off; from it to the other one: on; after: off.
    int fase = 0;
    perVisibili([&](const Elemento& e) {
        const bool estremo = e == ancora || e == elemento;
        if (fase == 0 && estremo) {
            // The ends may come in either order: with the anchor on row 4 and the item on row 1,
            // row 1 starts the range and row 4 ends it. When both are the same item there is no
            // second end to meet, so the range closes at once; otherwise everything below would be
            // switched on.
            fase = ancora == elemento ? 2 : 1;
            imposta(e, true);
            return true;
        }
        if (fase == 1) {
            imposta(e, true);
            if (estremo)
                fase = 2;
            return true;
        }
        imposta(e, false);
        return true;
    });
    impostaFocus(elemento);
    viewport()->update();
}

CCodaTree::Elemento CCodaTree::focus() const
{
    return m_modello ? m_modello->elemento(currentIndex()) : Elemento{};
}

void CCodaTree::impostaFocus(const Elemento& e)
{
    if (!m_modello || !selectionModel())
        return;
    // NoUpdate moves the current item without a selection command. An element that has no row
    // gives an invalid index, which clears the focus.
    selectionModel()->setCurrentIndex(m_modello->indice(e), QItemSelectionModel::NoUpdate);
}

void CCodaTree::togliFocus()
{
    if (selectionModel())
        selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
}

void CCodaTree::scegli(const Elemento& e)
{
    // Only the item that had the focus loses its flag; other selected items keep theirs.
    const Elemento f = focus();
    if (f.valido() && !(f == e))
        imposta(f, false);
    impostaFocus(e);
    imposta(e, true);
    viewport()->update();
}

CCodaTree::Elemento CCodaTree::ancora() const
{
    // The anchor is a persistent index: it follows its row when others come or go above it, and
    // turns invalid when the row is removed.
    return m_modello ? m_modello->elemento(m_ancora) : Elemento{};
}

CCodaTree::Elemento CCodaTree::elementoIn(const QPoint& puntoViewport) const
{
    return m_modello ? m_modello->elemento(indexAt(puntoViewport)) : Elemento{};
}

void CCodaTree::espandi(const Elemento& e, bool on)
{
    if (m_modello)
        setExpanded(m_modello->indice(e), on);
}

void CCodaTree::pressioneControllo(QMouseEvent* e, const Elemento& h)
{
    // Read before the view handles the press, which moves the current item.
    const Elemento prima = focus();
    QTreeView::mousePressEvent(e);
    // A press on the item itself (not on its expand button) chooses it.
    if (h.valido() && focus() == h) {
        if (prima.valido() && !(prima == h))
            imposta(prima, false);
        imposta(h, true);
    }
    viewport()->update();
}

void CCodaTree::mousePressEvent(QMouseEvent* e)
{
    if (!m_modello) {
        QTreeView::mousePressEvent(e);
        return;
    }
    const Elemento h = elementoIn(e->position().toPoint());
    if (e->button() == Qt::RightButton) {
        // A right press on a message or detail that is not selected changes nothing. The menu
        // itself waits for the release.
        if (h.eRadice())
            DeselezionaTutti();
        else if (h.valido() && sel(h))
            impostaFocus(h); // the item that had the focus keeps its flag: the selection survives
        e->accept();
        return;
    }
    if (e->button() != Qt::LeftButton) {
        QTreeView::mousePressEvent(e);
        return;
    }
    const Qt::KeyboardModifiers mod = e->modifiers();
    if ((mod & Qt::ControlModifier) && h.valido()) {
        // Both flags are read now because pressioneControllo switches the old focus off and the
        // pressed item on.
        const bool eraSelezionato = sel(h);
        const Elemento f = focus();
        const bool fSelezionato = sel(f);
        // With the focus cleared, finding it on h after the press proves that the press landed on
        // the item and not on its expand button.
        if (f == h)
            togliFocus();
        pressioneControllo(e, h);
        // Control adds to the selection, so the old focus gets its flag back if it is a sibling of
        // h. In different branches, or when one is a root, the selection starts again from h
        // alone.
        if (f.valido() && !(f == h)) {
            const Elemento pf = m_modello->genitore(f);
            if (pf.valido() && pf == m_modello->genitore(h))
                imposta(f, fSelezionato);
            else
                DeselezionaTutti();
        }
        // Last, because the press has already switched h on: a selected item ends off, an
        // unselected one on.
        imposta(h, !eraSelezionato);
        m_ancora = QPersistentModelIndex();
        viewport()->update();
        return;
    }
    if ((mod & Qt::ShiftModifier) && h.valido()) {
        // Taken before the press moves the focus, then kept for later Shift presses: from row 2,
        // Shift on row 5 selects 2 to 5, and Shift on row 3 then selects 2 to 3.
        if (!ancora().valido())
            m_ancora = currentIndex();
        if (focus() == h)
            togliFocus();
        pressioneControllo(e, h);
        const Elemento a = ancora();
        const Elemento pa = m_modello->genitore(a);
        // A range needs two items under the same parent. Roots have none, so they never form one,
        // and neither does a press made when there was no focus to anchor it.
        if (a.valido() && pa.valido() && pa == m_modello->genitore(h)) {
            SelezionaIntervallo(a, h);
        } else {
            DeselezionaTutti();
            m_ancora = QPersistentModelIndex();
            imposta(h, true);
        }
        viewport()->update();
        return;
    }
    if (mod & (Qt::ControlModifier | Qt::ShiftModifier)) {
        QTreeView::mousePressEvent(e); // on no item: the view alone
        return;
    }
    // Runs before the press because it also removes the focus, which the press then sets anew. On
    // empty space h is invalid and nothing is left selected.
    DeselezionaTutti();
    m_ancora = QPersistentModelIndex();
    pressioneControllo(e, h);
}

void CCodaTree::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() == Qt::RightButton) {
        const Elemento h = elementoIn(e->position().toPoint());
        e->accept();
        // The item is the one under the release, which may differ from the pressed one, or be
        // invalid on empty space; the page receives it either way.
        Q_EMIT clicDestro(h, e->globalPosition().toPoint());
        return;
    }
    QTreeView::mouseReleaseEvent(e);
}

void CCodaTree::mouseDoubleClickEvent(QMouseEvent* e)
{
    // The page decides: a root opens or closes, a pending message is switched on or off, and a
    // message never opens on a double click.
    e->accept();
    if (e->button() == Qt::LeftButton)
        Q_EMIT doppioClic(elementoIn(e->position().toPoint()));
}

void CCodaTree::mouseMoveEvent(QMouseEvent* e)
{
    // No rubber band and no drag: a move with a button held changes nothing.
    e->accept();
}

void CCodaTree::keyPressEvent(QKeyEvent* e)
{
    // The keyboard's way to the menu a right click opens (right clicks are taken by hand, so Qt
    // would not open it): on the item with the focus, below its text.
    if (e->key() == Qt::Key_Menu || (e->key() == Qt::Key_F10 && e->modifiers() == Qt::ShiftModifier)) {
        e->accept();
        const Elemento h = focus();
        const QRect r = h.valido() ? visualRect(currentIndex()) : QRect();
        const QPoint punto = r.isValid() ? r.bottomLeft() + QPoint(r.height() / 2, 0) : QPoint(0, 0);
        Q_EMIT clicDestro(h, viewport()->mapToGlobal(punto));
        return;
    }
    const Elemento prima = focus();
    QTreeView::keyPressEvent(e);
    const Elemento dopo = focus();
    // A key that leaves the focus where it was leaves the whole selection alone as well.
    if (dopo.valido() && !(dopo == prima)) {
        // Moving with the keys, the selection follows the focus, as a click without keys does.
        if (prima.valido())
            imposta(prima, false);
        imposta(dopo, true);
        viewport()->update();
    }
}
