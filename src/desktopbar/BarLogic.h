#pragma once

#include "desktopbar/BarService.h"
#include "desktopbar/StatoBarra.h"

#include <QString>

class Prompter;

// The docking of an edge bar: which side a point proposes, where a docked or tucked bar goes, the
// slide, the drag, and the bookkeeping with the desktop's bar service. The window that shows the
// bar (CAppBarDlg) forwards its events here; a test drives the same calls on a fake desktop.
class BarLogic
{
public:
    // Answers of the hit test, numbered as the desktop numbers them.
    enum Zona
    {
        HtBordo = 18,
        HtCliente = 1,
        HtTitolo = 2,
        HtSinistra = 10,
        HtDestra = 11,
        HtAlto = 12,
        HtAltoSinistra = 13,
        HtAltoDestra = 14,
        HtBasso = 15,
        HtBassoSinistra = 16,
        HtBassoDestra = 17,
    };

    // A function: the translator is installed after static initialisation.
    static QString kMessaggioAutoHide();
    static constexpr int kDurataScorrimento = 400; // ms
    static constexpr int kPeriodoTimer = 400;      // ms

    BarLogic() = default;
    virtual ~BarLogic() = default;
    BarLogic(const BarLogic&) = delete;
    BarLogic& operator=(const BarLogic&) = delete;

    // The desktop and the window; the taskbar state is read now, as it is at construction.
    void collega(BarService* servizio, BarWindow* finestra, Prompter* prompter);

    void ImpostaStato(const StatoBarra& stato);
    const StatoBarra& stato() const { return m_stato; }
    int lato() const { return m_stato.side; }
    bool autoHide() const { return m_stato.autoHide != 0; }
    bool sempreInPrimoPiano() const { return m_stato.alwaysOnTop != 0; }
    int latoEffettivo() const { return m_latoProposto != lato::Nessuno ? m_latoProposto : m_stato.side; }
    int latoProposto() const { return m_latoProposto; }
    bool autoHideMostrata() const { return m_autoHideMostrata; }
    bool schermoIntero() const { return m_schermoIntero; }

    int opzioni() const { return m_opzioni; }
    void impostaOpzioni(int o) { m_opzioni = o; }
    void impostaIncrementi(int x, int y)
    {
        m_incrementoX = x;
        m_incrementoY = y;
    }
    // The caption of the refusal box (the window's title).
    void impostaTitolo(const QString& t) { m_titolo = t; }

    // The geometry.
    int LatoDaPunto(int opzioni, int x, int y) const;
    int LatoProposto(QPoint punto) const;
    void RettangoloLato(int s, BarRect& r) const;
    bool AdattaAutoHide(bool mostra, BarRect& r) const;
    void ScorriFinestra(const BarRect& destinazione);
    void MostraNascosta(bool mostra);
    void ImpostaLato(int s);
    void SeguiBarraApplicazioni(int bitCambiati, int stato);

    // Window events.
    void creata();
    void distrutta();
    void timer();
    void mouseSuBordo(); // the pointer on the visible strip of a tucked bar
    void attivazioneCambiata(bool attiva);
    void posizioneCambiata();
    void notifica(int codice, int flag);

    // The hit test on the default answer, the primary button's state, the point and the client
    // area, all in screen coordinates.
    int HitTest(int predefinito, bool tastoPrimario, QPoint punto, const BarRect& cliente) const;

    // The drag: start, every move (the rectangle the window is being moved to, which it may
    // replace), and the end.
    void inizioTrascinamento();
    void trascinamento(QPoint cursore, BarRect& mobile);
    void fineTrascinamento();
    // While sizing: the client area to whole increments, moving the dragged edges (a Zona).
    // extraX and extraY are the window's size beyond its client area.
    void AdattaDimensioni(int bordo, BarRect& r, int extraX, int extraY) const;

protected:
    // The hooks, with their base behaviour.
    virtual void CambioLatoProposto(bool proposto, int s);
    virtual void AgganciataForzata();
    virtual void AppSchermoIntero(bool aperta);
    virtual void PosizioneCambiata();
    virtual void StatoBarraCambiato(int bitCambiati, int stato);
    virtual void DisposizioneFinestre(bool inizio);

private:
    int LatoAutoHide() const;

    BarService* m_servizio = nullptr;
    BarWindow* m_finestra = nullptr;
    Prompter* m_prompter = nullptr;
    QString m_titolo;
    bool m_creata = false;

    int m_statoTaskbarVisto = 0;
    StatoBarra m_stato;
    int m_opzioni = 0;
    int m_incrementoX = 0;
    int m_incrementoY = 0;
    int m_latoProposto = lato::Nessuno;
    bool m_schermoIntero = false;
    bool m_autoHideMostrata = false;
};
