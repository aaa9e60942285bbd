#pragma once

#include "desktopbar/BarService.h"

#include <functional>

// The bar service as a window of ours uses it: besides the desktop's requests, the stacking of
// the window and a way to push a frame of the slide out to the screen at once.
class QtBarService : public BarService
{
public:
    virtual void impostaStrato(BarWindow::Strato s) = 0;
    // The window has just been shown: what the desktop only takes from a mapped window is told again.
    virtual void mostrata() {}
    virtual void svuota() {}
    // Whether the desktop docks bars at all; false: the bar floats where it is put.
    virtual bool agganciaDavvero() const = 0;
    // Where a bar cannot be docked on a real desktop (native Wayland, an X11 window manager that
    // reserves no edges) it is an ordinary window the user moves, never a loose frameless strip.
    virtual bool finestraNormale() const { return false; }

    // Set by the window: a notification (code, flag) for the docking logic.
    std::function<void(int, int)> notificato;
};
