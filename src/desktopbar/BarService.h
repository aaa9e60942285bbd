#pragma once

#include "desktopbar/BarRect.h"

#include <QPoint>
#include <QtGlobal>

// The desktop's service for edge bars, one object per bar window. The docking logic asks it for
// space, for the edge's auto-hide slot and for the desktop's sizes; the desktop answers through
// the four notifications the logic's notifica() takes.
class BarService
{
public:
    struct Metriche
    {
        int larghezzaSchermo = 0;
        int altezzaSchermo = 0;
        int bordoX = 1;
        int bordoY = 1;
        int doppioClicX = 4;
        int doppioClicY = 4;
        int scrollVerticale = 16;
        int scrollOrizzontale = 16;
        bool trascinaFinestraPiena = true; // window contents shown while moving
        BarRect areaLavoro;
    };

    // The notification codes handed to the logic.
    enum Notifica
    {
        StatoCambiato = 0,
        PosizioneCambiata = 1,
        AppSchermoIntero = 2,
        DisposizioneFinestre = 3,
    };

    virtual ~BarService() = default;

    virtual void nuova() = 0;
    virtual void rimuovi() = 0;
    // Shrinks r so that a bar on side s leaves the other bars their space.
    virtual void interrogaPosizione(int s, BarRect& r) = 0;
    // Reserves r on side s for this bar, putting into r what is granted. Side -2, or side 0 with
    // an empty rectangle, gives back whatever was reserved.
    virtual void impostaPosizione(int s, BarRect& r) = 0;
    // Takes (on) or gives back (off) the edge's one auto-hide slot; false when another live bar
    // holds it.
    virtual bool impostaAutoHide(int s, bool on) = 0;
    // Whether this bar holds the auto-hide slot of edge s.
    virtual bool autoHideDi(int s) const = 0;
    virtual void attivata() = 0;
    virtual void posizioneFinestraCambiata() = 0;
    // The taskbar state bits (taskbarState::).
    virtual int statoTaskbar() const = 0;
    virtual Metriche metriche() const = 0;
};

// The bar's own window as the logic moves it, and the input state it reads.
class BarWindow
{
public:
    enum class Strato
    {
        Normale,
        SempreSopra,
        Fondo,
    };

    virtual ~BarWindow() = default;
    virtual BarRect rettangolo() const = 0;
    virtual bool visibile() const = 0;
    // Moves and sizes without activating and without restacking, repainting at once.
    virtual void sposta(const BarRect& r) = 0;
    virtual void impostaStrato(Strato s) = 0;
    virtual bool attiva() const = 0;
    virtual QPoint cursore() const = 0;
    virtual bool ctrlPremuto() const = 0;
    // Milliseconds of a steady clock.
    virtual qint64 tick() const = 0;
    // Between two frames of a slide: lets the frame reach the screen.
    virtual void pausaFotogramma() = 0;
};
