/*
 * Keeps the command number of each menu item in the action's data, and uses the menu itself as the
 * only record of what it holds. Lookup, listing and removal all go through those numbers, while a
 * chosen item passes its own number to the callback.
 */
#include "shell/widgets/CredentialsMenu.h"

#include "records/Codec.h"

#include <QAction>
#include <QCoreApplication>
#include <QMenu>

CredentialsMenu::CredentialsMenu(QMenu* menu, std::function<void(int)> comando)
    : m_menu(menu), m_comando(std::move(comando))
{
    QAction* segnaposto =
        m_menu->addAction(QCoreApplication::translate("CredentialsMenu", "nessuna password"));
    // Stored like a command number, so azione() can find the placeholder; voci() and comandi()
    // include it until it is removed.
    segnaposto->setData(kSegnaposto);
    segnaposto->setEnabled(false);
}

QAction* CredentialsMenu::azione(int comando) const
{
    const auto azioni = m_menu->actions();
    for (QAction* a : azioni) {
        if (a->data().toInt() == comando)
            return a;
    }
    return nullptr;
}

void CredentialsMenu::inserisciInCima(const QByteArray& provider, int comando)
{
    // A provider's name is shown as it is: an "&" in it must not become a mnemonic.
    QString testo = codec::fromWin1252(provider);
    testo.replace(u'&', QStringLiteral("&&"));
    auto* a = new QAction(testo, m_menu);
    a->setData(comando);
    // The connection ends with the action or the menu, not with this object, which must therefore
    // outlive any use of the items.
    QObject::connect(a, &QAction::triggered, m_menu, [this, comando] { m_comando(comando); });
    const auto azioni = m_menu->actions();
    m_menu->insertAction(azioni.isEmpty() ? nullptr : azioni.first(), a);
}

void CredentialsMenu::rimuoviSegnaposto()
{
    if (QAction* a = azione(kSegnaposto))
        delete a;
}

int CredentialsMenu::voci() const
{
    return int(m_menu->actions().size());
}

QList<int> CredentialsMenu::comandi() const
{
    QList<int> out;
    const auto azioni = m_menu->actions();
    for (QAction* a : azioni)
        out.append(a->data().toInt());
    return out;
}

std::optional<QByteArray> CredentialsMenu::testo(int comando) const
{
    if (QAction* a = azione(comando)) {
        QString t = a->text();
        // Undoes the doubling made on insertion: "A&B" is held as "A&&B" and comes back as "A&B".
        t.replace(QStringLiteral("&&"), QStringLiteral("&"));
        return codec::toWin1252(t);
    }
    return std::nullopt;
}

void CredentialsMenu::rimuovi(int comando)
{
    // Deleting an action also takes it out of the menu; an unknown number changes nothing.
    if (QAction* a = azione(comando))
        delete a;
}
