#pragma once

#include "desktopbar/BarLogic.h"
#include "desktopbar/widgets/QtBarService.h"

#include <QBasicTimer>
#include <QDialog>
#include <QElapsedTimer>

#include <memory>

class Prompter;

// A borderless window docked to a screen edge like a panel: the docking logic (BarLogic) moves
// it, the desktop's bar service (X11, or the plain fallback) reserves its strip.
class CAppBarDlg : public QDialog, public BarLogic, private BarWindow
{
    Q_OBJECT
public:
    static constexpr int kIdTimer = 1;

    // Without a service the desktop's own is taken when the window is created.
    CAppBarDlg(Prompter& prompter, QWidget* parent = nullptr, std::unique_ptr<QtBarService> servizio = {});
    ~CAppBarDlg() override;

    // Creates the native window and registers the bar with the desktop; the window stays hidden
    // and undocked until a state with a side is handed over (ImpostaStato).
    void crea();
    QtBarService& servizio() { return *m_servizio; }
    // Whether the desktop really docks the bar (an X11 session).
    bool agganciaDavvero() const { return m_servizio && m_servizio->agganciaDavvero(); }
    // Whether the bar is an ordinary window, with a frame, where the desktop docks no bars.
    bool finestraNormale() const { return m_servizio && m_servizio->finestraNormale(); }

protected:
    void timerEvent(QTimerEvent* e) override;
    void enterEvent(QEnterEvent* e) override;
    void changeEvent(QEvent* e) override;
    void moveEvent(QMoveEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    // An ordinary window: the window manager's frame, title and placement instead of docking.
    void diventaFinestraNormale();

private:
    BarRect rettangolo() const override;
    bool visibile() const override { return isVisible(); }
    void sposta(const BarRect& r) override;
    void impostaStrato(Strato s) override;
    bool attiva() const override { return isActiveWindow(); }
    QPoint cursore() const override;
    bool ctrlPremuto() const override;
    qint64 tick() const override { return m_orologio.elapsed(); }
    void pausaFotogramma() override;

    Prompter& m_prompter;
    std::unique_ptr<QtBarService> m_servizio;
    QBasicTimer m_timer;
    QElapsedTimer m_orologio;
    bool m_trascinando = false;
    QPoint m_presa; // where in the window the drag took hold
};
