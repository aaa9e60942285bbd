/*
 * A tick asks for the connection state, inline or on a worker thread as attende() tells, and
 * dopoControllo() acts on the answer.
 */
#include "delivery/ConnectionTimer.h"

#include "delivery/OnlineCheck.h"

ConnectionTimer::ConnectionTimer(OnlineCheck& online, QObject* parent) : QObject(parent), m_online(online)
{
    connect(&m_timer, &QTimer::timeout, this, &ConnectionTimer::OnTimer);
}

void ConnectionTimer::OnTimer()
{
    m_controllo.avvia(
        !m_online.attende(), [this] { m_connesso = m_online.connesso(); }, [this] { dopoControllo(); });
}

void ConnectionTimer::dopoControllo()
{
    // Offline, the pending flag stays set for a later tick.
    if (!m_connesso)
        return;
    if (controlloVersionePendente) {
        controlloVersionePendente = false;
        avviaControlloVersione();
    }
    if (inviaAppenaConnesso())
        inviaOra();
}
