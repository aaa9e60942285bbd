#pragma once

#include "providers/Credentials.h"

#include <QMenu>
#include <QPointer>

#include <functional>

class QAction;

// The "Login e &Password..." submenu as the credential operations change it: each item is an
// action carrying its command number, and choosing it goes through the main window's routing.
class CredentialsMenu : public MenuCredenziali
{
public:
    CredentialsMenu(QMenu* menu, std::function<void(int)> comando);

    void inserisciInCima(const QByteArray& provider, int comando) override;
    void rimuoviSegnaposto() override;
    int voci() const override;
    QList<int> comandi() const override;
    std::optional<QByteArray> testo(int comando) const override;
    void rimuovi(int comando) override;

private:
    QAction* azione(int comando) const;

    QPointer<QMenu> m_menu;
    std::function<void(int)> m_comando;
};
