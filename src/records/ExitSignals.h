#pragma once

#include <QObject>

class QSocketNotifier;

// SIGTERM, SIGINT and SIGHUP become a Qt signal on the thread that created this object, so that a
// kill, a Ctrl+C or a closed terminal lead to the orderly exit (files written, the data folder
// released) instead of losing what is in memory. One instance per process.
//
// The handlers only note the signal; they stay in place from installa() until ripristina(), also
// after the object is gone, so that a signal on the way out (between the last write and the
// release of the folder) cannot end the process half-way.
class ExitSignals : public QObject
{
    Q_OBJECT
public:
    explicit ExitSignals(QObject* parent = nullptr);
    ~ExitSignals() override;

    // Puts the handlers in place and lets the three signals through if they were held back (by a
    // launcher, across its exec); safe to call again. A program calls it before it opens any of its
    // files, even before the application object exists.
    static void installa();
    // The default dispositions again (for work that wants a signal to end it at once).
    static void ripristina();
    // The number of the last signal received since installa(), 0 before any. Safe from any thread,
    // also before the event loop has seen the signal.
    static int ricevuto();

    // The number of the last signal this object has passed on, 0 before any.
    int ultimo() const { return m_ultimo; }

Q_SIGNALS:
    void uscitaRichiesta(int segnale);

private:
    void leggi();

    QSocketNotifier* m_notifier = nullptr;
    int m_ultimo = 0;
};
