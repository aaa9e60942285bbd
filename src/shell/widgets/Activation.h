#pragma once

#include <QByteArray>

class QWidget;

// A window brought forward on behalf of another start of the program, with the token its launcher
// gave that start. A Wayland compositor activates a window only with such a token; an X11 window
// manager that prevents focus stealing takes the time of the user's launch from the startup id.
namespace activation {

// The timestamp an X11 startup id carries ("..._TIME1234"), 0 when it carries none.
quint32 tempoDaIdAvvio(const QByteArray& idAvvio);

// Before the window is shown and activated: on Wayland the token is handed to Qt, which passes it
// to the compositor with its activation request.
void prepara(const QByteArray& tokenWayland);
// After: the token is taken back (it is spent), and on X11 the window manager is asked to activate
// the window at the launch's time; the launch's busy feedback, which the second start never ended,
// ends here.
void concludi(QWidget* finestra, const QByteArray& idAvvio);

} // namespace activation
