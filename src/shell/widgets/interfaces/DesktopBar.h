#pragma once

class QWidget;

// What the main window asks of the desktop bar (Zelvabar). The bar lives above the shell and is
// plugged in by the program's main(), so the main window knows it only through this.
class DesktopBar
{
public:
    virtual ~DesktopBar() = default;
    virtual QWidget* finestra() = 0;
    // The four bar options, in the order the preferences keep them; re-docks the bar.
    virtual void ApplicaOpzioni(bool visibile, bool autoHide, int bordo, bool primoPiano) = 0;
    // Spreads the controls over the bar's width as the screen is now.
    virtual void DisponiControlli() = 0;
    virtual void RicaricaDestinatari() = 0;
};
