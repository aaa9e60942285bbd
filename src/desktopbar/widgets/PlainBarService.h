#pragma once

#include "desktopbar/widgets/QtBarService.h"

class QWidget;

// Where no bar service exists (a Wayland session, an X11 window manager without struts, the
// offscreen platform): nothing is reserved, every rectangle is granted as asked, and the edges'
// auto-hide slots are kept in this process. On a real desktop (finestraNormale) the bar is then an
// ordinary window.
class PlainBarService : public QtBarService
{
public:
    explicit PlainBarService(QWidget* finestra, bool finestraNormale = false);
    ~PlainBarService() override;

    void nuova() override {}
    void rimuovi() override;
    void interrogaPosizione(int, BarRect&) override {}
    void impostaPosizione(int, BarRect&) override {}
    bool impostaAutoHide(int s, bool on) override;
    bool autoHideDi(int s) const override;
    void attivata() override {}
    void posizioneFinestraCambiata() override {}
    int statoTaskbar() const override { return 0; }
    Metriche metriche() const override;
    void impostaStrato(BarWindow::Strato s) override;
    bool agganciaDavvero() const override { return false; }
    bool finestraNormale() const override { return m_normale; }

private:
    QWidget* m_finestra;
    bool m_normale;
};
