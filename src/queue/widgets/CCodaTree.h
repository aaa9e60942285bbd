#pragma once

#include "queue/widgets/QueueModel.h"

#include <QList>
#include <QTreeView>

// The queue tree. Any number of items can be selected, on top of the one item that has the focus:
// the flags live in the model, the focus is the view's current item, and a press with Control or
// Shift works as the queue has always worked (Qt's own extended selection differs: it would let a
// range cross from one branch into the other, and a right click would lose the selection).
// Only visible items take part: those in a collapsed branch are neither found nor changed.
class CCodaTree : public QTreeView
{
    Q_OBJECT
public:
    using Elemento = QueueModel::Elemento;

    explicit CCodaTree(QWidget* parent = nullptr);

    void setModel(QAbstractItemModel* model) override;
    QueueModel* modello() const { return m_modello; }

    Elemento PrimoSelezionato() const;
    Elemento ProssimoSelezionato(const Elemento& dopo) const;
    // Every selected visible item, in display order.
    QList<Elemento> selezionati() const;
    void DeselezionaTutti();
    void SelezionaIntervallo(const Elemento& ancora, const Elemento& elemento);

    Elemento focus() const;
    void impostaFocus(const Elemento& e);
    void togliFocus();
    // What the control itself does when an item is chosen: the focus moves to it, and the
    // selection goes with the focus.
    void scegli(const Elemento& e);
    Elemento ancora() const;
    Elemento elementoIn(const QPoint& puntoViewport) const;
    void espandi(const Elemento& e, bool on);

    // Visits the visible items in display order until f returns false.
    template <class F>
    void perVisibili(F&& f) const;

Q_SIGNALS:
    void doppioClic(const QueueModel::Elemento& e);
    void clicDestro(const QueueModel::Elemento& e, const QPoint& puntoSchermo);

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    // The view's own handling of a left press, with the selection following the focus.
    void pressioneControllo(QMouseEvent* e, const Elemento& h);
    bool sel(const Elemento& e) const { return m_modello && m_modello->selezionato(e); }
    void imposta(const Elemento& e, bool on);

    QueueModel* m_modello = nullptr;
    QPersistentModelIndex m_ancora;
};

template <class F>
void CCodaTree::perVisibili(F&& f) const
{
    if (!m_modello)
        return;
    for (int r = 0; r < 2; ++r) {
        const Elemento radice{r, nullptr, -1};
        if (!f(radice))
            return;
        if (!m_modello->espanso(radice))
            continue;
        for (QueueModel::Voce* v : m_modello->righe(r)) {
            if (!f(Elemento{r, v, -1}))
                return;
            if (!v->espanso)
                continue;
            for (int k = 0; k < QueueModel::kDettagli; ++k) {
                if (!f(Elemento{r, v, k}))
                    return;
            }
        }
    }
}
