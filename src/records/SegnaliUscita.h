#pragma once

#include <QObject>

class QSocketNotifier;

// SIGTERM, SIGINT and SIGHUP become a Qt signal on the thread that created this object, so that a
// kill, a Ctrl+C or a closed terminal lead to the orderly exit (files written) instead of losing
// what is in memory. One instance per process.
class SegnaliUscita : public QObject
{
    Q_OBJECT
public:
    explicit SegnaliUscita(QObject* parent = nullptr);
    ~SegnaliUscita() override;

    // The number of the last signal received, 0 before any.
    int ultimo() const { return m_ultimo; }

Q_SIGNALS:
    void uscitaRichiesta(int segnale);

private:
    void leggi();

    QSocketNotifier* m_notifier = nullptr;
    int m_ultimo = 0;
};
