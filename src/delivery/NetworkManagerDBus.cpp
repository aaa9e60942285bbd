/*
 * Asks NetworkManager over D-Bus whether the machine is online and has it drop a dial-up
 * connection. Both public operations first check that the service is registered on the bus, then
 * read its properties through one shared helper that returns nothing on failure. Calls block, each
 * up to a fixed limit. When the service or its state cannot be read, the online answer comes from
 * the kernel's routing tables instead.
 */
#include "delivery/NetworkManagerDBus.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QFile>
#include <QUuid>

namespace {

const QString kService = QStringLiteral("org.freedesktop.NetworkManager");
const QString kPath = QStringLiteral("/org/freedesktop/NetworkManager");
const QString kInterface = QStringLiteral("org.freedesktop.NetworkManager");
const QString kActive = QStringLiteral("org.freedesktop.NetworkManager.Connection.Active");
constexpr int kTimeoutMs = 3000; // a hung manager must not hang the end of a run
constexpr uint kConnectedGlobal = 70;

} // namespace

NetworkManagerDBus::NetworkManagerDBus(const QString& busAddress) : m_address(busAddress)
{
    if (!m_address.isEmpty()) {
        // A fresh name for each object: Qt keeps connections by name, so a shared name would let
        // one destructor close another object's bus.
        m_connectionName =
            QStringLiteral("brevomatrix-nm-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
        QDBusConnection::connectToBus(m_address, m_connectionName);
    }
}

NetworkManagerDBus::~NetworkManagerDBus()
{
    // The name is set only for a private bus; the system bus connection is shared by the process
    // and stays open.
    if (!m_connectionName.isEmpty())
        QDBusConnection::disconnectFromBus(m_connectionName);
}

QDBusConnection NetworkManagerDBus::bus() const
{
    return m_connectionName.isEmpty() ? QDBusConnection::systemBus() : QDBusConnection(m_connectionName);
}

bool NetworkManagerDBus::tipoCommutato(const QString& type)
{
    return type == u"gsm" || type == u"cdma" || type == u"pppoe" || type == u"bluetooth";
}

std::optional<QVariant> NetworkManagerDBus::proprieta(const QString& path, const QString& interface,
                                                      const QString& name) const
{
    QDBusConnection c = bus();
    if (!c.isConnected())
        return std::nullopt;
    QDBusMessage call = QDBusMessage::createMethodCall(
        kService, path, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    call << interface << name;
    const QDBusMessage reply = c.call(call, QDBus::Block, kTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return std::nullopt;
    // Get wraps the value in a D-Bus variant, so it is unwrapped once here.
    return reply.arguments().first().value<QDBusVariant>().variant();
}

bool NetworkManagerDBus::disponibile()
{
    QDBusConnection c = bus();
    if (!c.isConnected() || !c.interface())
        return false;
    const auto registered = c.interface()->isServiceRegistered(kService);
    return registered.isValid() && registered.value();
}

// An empty list means that nothing is active, nullopt that the property could not be read;
// riaggancia answers Fatto for the first and SenzaServizio for the second.
std::optional<QList<QDBusObjectPath>> NetworkManagerDBus::connessioniAttive() const
{
    const auto v = proprieta(kPath, kInterface, QStringLiteral("ActiveConnections"));
    if (!v)
        return std::nullopt;
    QList<QDBusObjectPath> paths;
    // The array may arrive still marshalled, to be streamed out, or already converted by Qt.
    if (v->canConvert<QDBusArgument>())
        v->value<QDBusArgument>() >> paths;
    else
        paths = v->value<QList<QDBusObjectPath>>();
    return paths;
}

DialUpLine::Esito NetworkManagerDBus::riaggancia()
{
    if (!disponibile())
        return Esito::NonRaggiungibile;
    const auto active = connessioniAttive();
    if (!active)
        return Esito::SenzaServizio;
    for (const QDBusObjectPath& p : *active) {
        const auto type = proprieta(p.path(), kActive, QStringLiteral("Type"));
        // A connection whose type cannot be read is passed over, and the search goes on.
        if (!type || !tipoCommutato(type->toString()))
            continue;
        QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface,
                                                           QStringLiteral("DeactivateConnection"));
        call << QVariant::fromValue(p);
        bus().call(call, QDBus::Block, kTimeoutMs);
        // Only the first one, as a hang-up of "the" dial-up connection always was.
        break;
    }
    // Also reached when no active connection is of a dial-up type.
    return Esito::Fatto;
}

bool NetworkManagerDBus::rottaPredefinita()
{
    QFile v4(QStringLiteral("/proc/net/route"));
    if (v4.open(QIODevice::ReadOnly)) {
        v4.readLine(); // header
        while (!v4.atEnd()) {
            // simplified() turns tabs and padding into single spaces, so the indexes match the
            // columns. Flags are hexadecimal: "0003" & 1 gives 1, a route that is up.
            const QList<QByteArray> f = v4.readLine().simplified().split(' ');
            // Destination and mask 0.0.0.0, flags with RTF_UP.
            if (f.size() > 7 && f[1] == "00000000" && f[7] == "00000000" && (f[3].toUInt(nullptr, 16) & 1u))
                return true;
        }
    }
    QFile v6(QStringLiteral("/proc/net/ipv6_route"));
    if (v6.open(QIODevice::ReadOnly)) {
        while (!v6.atEnd()) {
            const QList<QByteArray> f = v6.readLine().simplified().split(' ');
            // ::/0 through an interface other than the loopback.
            if (f.size() > 9 && f[0] == QByteArray(32, '0') && f[1] == "00" && f[9] != "lo")
                return true;
        }
    }
    return false;
}

bool NetworkManagerDBus::connesso()
{
    if (disponibile()) {
        // A state that was read is final: 60 gives false without a look at the routes, 70 gives
        // true. Only a failed read falls through to them.
        if (const auto state = proprieta(kPath, kInterface, QStringLiteral("State")))
            return state->toUInt() >= kConnectedGlobal;
    }
    return rottaPredefinita();
}
