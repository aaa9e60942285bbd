#pragma once

#include <QByteArray>

#include <optional>

// What the program answers on the terminal before it opens any window: --help, and the one line
// that says there is no screen to open one on (Qt would abort instead).
namespace commandLine {

// The exit code when the start ends here (--help answered, no display), nothing otherwise.
std::optional<int> rispostaSenzaFinestre(int argc, char** argv);

// The platform the user chose for Qt (QT_QPA_PLATFORM, -platform or --platform NAME); empty: none.
QByteArray piattaformaScelta(int argc, char** argv);

// The platform the program takes when the user chose none: on a Wayland session with XWayland at
// hand (WAYLAND_DISPLAY and DISPLAY both set) the X11 one, since only an X11 window manager docks
// the desktop bar and lets a window be brought back from outside; native Wayland when there is no
// XWayland. Empty: Qt's own choice (a choice of the user, or no Wayland at all).
QByteArray piattaformaPredefinita(int argc, char** argv);

// While alive, a fatal message of Qt (its platform plugin that cannot reach the display named by
// DISPLAY) becomes the same one line and exit 1 instead of an abort.
class DisplayGuard
{
public:
    DisplayGuard();
    ~DisplayGuard();
    DisplayGuard(const DisplayGuard&) = delete;
    DisplayGuard& operator=(const DisplayGuard&) = delete;
};

} // namespace commandLine
