#include "delivery/CTimerConnessione.h"

#include "delivery/ControlloOnline.h"

CTimerConnessione::CTimerConnessione(ControlloOnline& online, QObject* parent)
    : QObject(parent), m_online(online)
{
    connect(&m_timer, &QTimer::timeout, this, &CTimerConnessione::OnTimer);
}

void CTimerConnessione::OnTimer()
{
    if (!m_online.connesso())
        return;
    if (controlloVersionePendente) {
        controlloVersionePendente = false;
        avviaControlloVersione();
    }
    if (inviaAppenaConnesso())
        inviaOra();
}
