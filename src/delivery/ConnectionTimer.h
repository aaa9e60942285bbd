#pragma once

#include <QObject>
#include <QTimer>

#include "delivery/BackgroundTask.h"

#include <functional>

class OnlineCheck;

// The main window's connection timer: every five seconds, when the computer is online, it starts
// the update check once per run and, if so set, a delivery run (on every tick while online).
class ConnectionTimer : public QObject
{
    Q_OBJECT
public:
    static constexpr int kIntervalloMs = 5000;

    explicit ConnectionTimer(OnlineCheck& online, QObject* parent = nullptr);

    bool controlloVersionePendente = true;
    std::function<void()> avviaControlloVersione = [] {};
    std::function<bool()> inviaAppenaConnesso = [] { return false; };
    std::function<void()> inviaOra = [] {};

    void avvia() { m_timer.start(kIntervalloMs); }
    void ferma() { m_timer.stop(); }
    bool attivo() const { return m_timer.isActive(); }

    // One tick. A check that may wait runs off the UI thread and acts when it answers; a tick
    // meanwhile is skipped (the next one comes five seconds later).
    void OnTimer();
    bool controlloInCorso() const { return m_controllo.occupato(); }

private:
    void dopoControllo();

    OnlineCheck& m_online;
    QTimer m_timer;
    bool m_connesso = false;
    BackgroundTask m_controllo{*this};
};
