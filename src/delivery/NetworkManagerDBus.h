#pragma once

#include "delivery/DialUpLine.h"
#include "delivery/OnlineCheck.h"

#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QList>
#include <QString>
#include <QVariant>

#include <optional>

// NetworkManager on the system bus as the dial-up line and the online check.
//
// Online: NetworkManager's global state says connected; where it does not answer, a default route
// (IPv4 or IPv6) counts as connected, which is what a machine without a connection manager has.
class NetworkManagerDBus : public DialUpLine, public OnlineCheck
{
public:
    // busAddress empty: the system bus. Tests give the address of a private bus.
    explicit NetworkManagerDBus(const QString& busAddress = QString());
    ~NetworkManagerDBus() override;

    bool disponibile() override;
    Esito riaggancia() override;
    bool connesso() override;
    // Each call may wait for the bus's time-out.
    bool attende() const override { return true; }

    // The first active connection whose type is a dial-up one.
    static bool tipoCommutato(const QString& type);
    // Whether the routing tables of the kernel hold a default route.
    static bool rottaPredefinita();

private:
    QDBusConnection bus() const;
    std::optional<QVariant> proprieta(const QString& path, const QString& interface,
                                      const QString& name) const;
    std::optional<QList<QDBusObjectPath>> connessioniAttive() const;

    QString m_address;
    QString m_connectionName;
};
