#pragma once

#include <QAbstractListModel>
#include <QString>

#include <vector>

// The names of the bar's recipient box, sorted once as a whole: a box that sorts item by item as
// they go in costs the square of the phone book, and the book may hold tens of thousands.
class RecipientModel : public QAbstractListModel
{
    Q_OBJECT
public:
    struct Voce
    {
        QString nome;
        int indice; // the contact's place in the phone book, head to tail
    };

    explicit RecipientModel(QObject* parent = nullptr);

    // Replaces every item: the names in the phone book's order, sorted here by text without
    // regard to letter case; equal names keep the phone book's order.
    void imposta(std::vector<Voce> voci);
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    const Voce& voce(int riga) const { return m_voci[size_t(riga)]; }
    // The first row, from the top, whose name begins with prefisso without regard to case; -1 none.
    int primaCheIniziaCon(const QString& prefisso) const;

private:
    std::vector<Voce> m_voci;
};
