#pragma once

#include <QObject>

class QWidget;

class CMainDlg;
struct ServiziMain;

// The program object: it makes the invisible owner and the main window, runs the main window's
// modal loop, and turns the release of F1, F2 and F3 into the help, add-contact and send-now
// commands wherever the focus is.
class CMainApp : public QObject
{
    Q_OBJECT
public:
    explicit CMainApp(QObject* parent = nullptr);

    // Runs the program; returns when the main window has closed and been destroyed.
    int esegui(ServiziMain servizi, bool opzioneM);

    // Installs the function keys for a main window (the program does it in esegui).
    void collega(CMainDlg* main) { m_main = main; }

    // The command a key release stands for, 0 for none.
    static int comandoTasto(int tasto);

    // Set by a second start of the program: the running main window comes to the front.
    CMainDlg* main() const { return m_main; }

Q_SIGNALS:
    void mainCreato(CMainDlg* main);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool appartiene(const QWidget* finestra) const;
    // A dialog of the main window has been hidden (and may be gone by now): the focus goes back to
    // the window it came from.
    void finestraChiusa(QWidget* proprietaria, const QWidget* chiusa);

    CMainDlg* m_main = nullptr;
};
