#pragma once

class QWidget;

// The taskbar button on X11 is the window's skip-taskbar state (_NET_WM_STATE_SKIP_TASKBAR): the
// stand-in for a window owned by an invisible tool window, which gets a button only when asked.
namespace taskbarState {

// With a button (on) or without: through the window manager while it holds the window, as the
// property while the window is withdrawn (every show maps it anew, and the manager erased the
// state at the hide). Harmless on other platforms and before the window exists.
void imposta(QWidget* finestra, bool on);
// Called when the window has been mapped: the manager is asked again when the state it took over
// is not the one wanted.
void mappata(QWidget* finestra, bool on);
// What the window's property says now (X11 only; false elsewhere).
bool senzaPulsante(QWidget* finestra);

} // namespace taskbarState
