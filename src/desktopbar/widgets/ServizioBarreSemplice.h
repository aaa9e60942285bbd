#pragma once

#include "desktopbar/widgets/ServizioBarreQt.h"

class QWidget;

// Where no bar service exists (a Wayland session, the offscreen platform): nothing is reserved,
// every rectangle is granted as asked, and the edges' auto-hide slots are kept in this process.
class ServizioBarreSemplice : public ServizioBarreQt
{
public:
    explicit ServizioBarreSemplice(QWidget* finestra);
    ~ServizioBarreSemplice() override;

    void nuova() override {}
    void rimuovi() override;
    void interrogaPosizione(int, Rettangolo&) override {}
    void impostaPosizione(int, Rettangolo&) override {}
    bool impostaAutoHide(int s, bool on) override;
    bool autoHideDi(int s) const override;
    void attivata() override {}
    void posizioneFinestraCambiata() override {}
    int statoTaskbar() const override { return 0; }
    Metriche metriche() const override;
    void impostaStrato(FinestraBarra::Strato s) override;
    bool agganciaDavvero() const override { return false; }

private:
    QWidget* m_finestra;
};
