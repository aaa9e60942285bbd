#pragma once

#include "desktopbar/widgets/QtBarService.h"

#include <QAbstractNativeEventFilter>
#include <QList>

#include <xcb/xcb.h>

#include <memory>

class QWidget;

// The bar service of an X11 desktop, spoken to through xcb as the EWMH describes it: the window is
// a dock, its strut reserves the edge, the work area the other windows leave is what a bar is
// granted. The edges' auto-hide slots are a property of the root window, so that bars of every
// program on the display see them; a slot whose owner window is gone (the program died) is free.
class X11BarService : public QtBarService, public QAbstractNativeEventFilter
{
public:
    // Null when the window is not on an X11 display, or when its window manager does not say that
    // it reserves edges for docks. The window must not be shown yet: the dock type is only read by
    // the window manager when it maps the window.
    static std::unique_ptr<X11BarService> perFinestra(QWidget* finestra);
    // Whether a live EWMH window manager lists _NET_WM_STRUT_PARTIAL in _NET_SUPPORTED.
    static bool strutAnnunciati(xcb_connection_t* c);
    ~X11BarService() override;

    void nuova() override;
    void rimuovi() override;
    void interrogaPosizione(int s, BarRect& r) override;
    void impostaPosizione(int s, BarRect& r) override;
    bool impostaAutoHide(int s, bool on) override;
    bool autoHideDi(int s) const override;
    void attivata() override {}
    void posizioneFinestraCambiata() override {}
    int statoTaskbar() const override { return 0; }
    Metriche metriche() const override;
    void impostaStrato(BarWindow::Strato s) override;
    void mostrata() override;
    void svuota() override;
    bool agganciaDavvero() const override { return true; }

    bool nativeEventFilter(const QByteArray& tipo, void* messaggio, qintptr* risultato) override;

private:
    enum Atomo
    {
        TipoFinestra,
        TipoDock,
        Strut,
        StrutParziale,
        Desktop,
        AreaLavoro,
        StatoWm,
        StatoSopra,
        StatoSotto,
        StatoSchermoIntero,
        ListaClient,
        ListaClientStack,
        FinestraAttiva,
        RegistroAutoHide,
        LatoAutoHide,
        NumeroAtomi
    };

    X11BarService(xcb_connection_t* c, xcb_window_t finestra, QWidget* widget);
    QList<quint32> leggi(xcb_window_t w, Atomo proprieta, xcb_atom_t tipo, quint32 quanti) const;
    void scrivi(xcb_window_t w, Atomo proprieta, xcb_atom_t tipo, const QList<quint32>& valori);
    void scriviStrut(const QList<quint32>& parziale);
    BarRect liberoDagliAltri() const;
    bool appSchermoIntero() const;
    bool proprietarioVivo(xcb_window_t w, int s) const;
    void inviaStato(bool aggiungi, Atomo a);

    xcb_connection_t* m_c;
    xcb_window_t m_finestra;
    xcb_window_t m_radice = 0;
    QWidget* m_widget;
    int m_larghezza = 0;
    int m_altezza = 0;
    xcb_atom_t m_atomi[NumeroAtomi]{};
    BarWindow::Strato m_strato = BarWindow::Strato::Normale;
    BarRect m_liberoVisto;
    bool m_schermoInteroVisto = false;
    bool m_registrata = false;
};
