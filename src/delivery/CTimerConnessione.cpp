/*
 * Each timer tick asks whether the computer is online; a positive answer starts the pending update
 * check first, then a delivery run if one is wanted.
 */
#include "delivery/CTimerConnessione.h"

#include "delivery/ControlloOnline.h"

CTimerConnessione::CTimerConnessione(ControlloOnline& online, QObject* parent)
    : QObject(parent), m_online(online)
{
    connect(&m_timer, &QTimer::timeout, this, &CTimerConnessione::OnTimer);
}

void CTimerConnessione::OnTimer()
{
    m_controllo.avvia(
        !m_online.attende(), [this] { m_connesso = m_online.connesso(); }, [this] { dopoControllo(); });
}

void CTimerConnessione::dopoControllo()
{
    if (!m_connesso)
        return;
    if (controlloVersionePendente) {
        // Cleared before the call, so the check is started once.
        controlloVersionePendente = false;
        avviaControlloVersione();
    }
    if (inviaAppenaConnesso())
        inviaOra();
}
