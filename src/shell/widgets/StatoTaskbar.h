#pragma once

class QWidget;

// The taskbar button on X11 is the window's skip-taskbar state (_NET_WM_STATE_SKIP_TASKBAR): the
// stand-in for a window owned by an invisible tool window, which gets a button only when asked.
namespace statoTaskbar {

// With a button (on) or without. Harmless on other platforms and before the window exists.
void imposta(QWidget* finestra, bool on);
// What the window's property says now (X11 only; false elsewhere).
bool senzaPulsante(QWidget* finestra);

} // namespace statoTaskbar
