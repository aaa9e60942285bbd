/*
 * Serves the recipient names to a view as one flat, sorted list. Each entry carries its phone book
 * index through the sort, so a row still leads back to its contact.
 */
#include "desktopbar/widgets/RecipientModel.h"

#include <algorithm>

RecipientModel::RecipientModel(QObject* parent) : QAbstractListModel(parent) {}

void RecipientModel::imposta(std::vector<Voce> voci)
{
    // Stable: a name equal to an earlier one goes after it, as the old box put it.
    std::stable_sort(voci.begin(), voci.end(), [](const Voce& a, const Voce& b) {
        return QString::compare(a.nome, b.nome, Qt::CaseInsensitive) < 0;
    });
    // The swap sits inside the reset, so views drop their old indexes.
    beginResetModel();
    m_voci = std::move(voci);
    endResetModel();
}

int RecipientModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_voci.size());
}

QVariant RecipientModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= int(m_voci.size()))
        return {};
    const Voce& v = m_voci[size_t(index.row())];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return v.nome;
    case Qt::UserRole:
        return v.indice;
    default:
        return {};
    }
}

int RecipientModel::primaCheIniziaCon(const QString& prefisso) const
{
    for (size_t i = 0; i < m_voci.size(); ++i) {
        // With rows Anna, Bob, Bobby, "bob" gives 1; without Bob it would settle on Bobby.
        if (m_voci[i].nome.startsWith(prefisso, Qt::CaseInsensitive))
            return int(i);
    }
    return -1;
}
