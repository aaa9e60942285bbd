#!/usr/bin/env bash
# The program on a Wayland session (a headless Weston with XWayland, no tray host, no taskbar):
# - the default start runs on X11 through XWayland; Weston's X window manager announces no struts,
#   so the bar is an ordinary window there; with the struts announced (as mutter and KWin do) the
#   bar is a dock reserving its edge;
# - a second start passes its startup id over the local socket and the window carries it;
# - without XWayland the program runs natively and the bar is an ordinary xdg toplevel (seen in
#   the compositor's protocol log); a platform chosen by the user is kept;
# - a minimised window comes back on a second start, natively: the main window's test run on the
#   compositor, and the log shows the window mapped anew after its set_minimized;
# - SIGTERM writes the files in both runs.
# With BREVO_SCREENSHOTS=DIR the two runs' pictures go to DIR (scripts/screenshots.sh).
# Usage: tst_wayland.sh PROGRAM TST_MAINDLG ANNUNCIA_STRUT    Exit 77: the machine lacks what the test needs.
set -euo pipefail
program=$1
maindlg=$2
annuncia=$3
here=$(cd "$(dirname "$0")" && pwd)
source "$here/xsessione.sh"
source "$here/wsessione.sh"

if tool=$(ws_missing); then
    echo "SKIP: $tool is not installed (scripts/deps.sh installs it)"
    exit 77
fi
if ! ls /usr/lib/*/qt6/plugins/platforms/libqwayland-generic.so >/dev/null 2>&1; then
    echo "SKIP: Qt's Wayland platform is not installed (qt6-wayland; scripts/deps.sh installs it)"
    exit 77
fi

xs_scratch
fail() {
    echo "FAIL: $*"
    tail -n 20 "$work"/app*.log 2>/dev/null || true
    xwininfo -root -tree 2>/dev/null | grep -i -e brevo -e zelvabar || true
    exit 1
}
ws_start "$work" || {
    echo "SKIP: weston does not start here: $(tail -n 5 "$work/weston.log" 2>/dev/null)"
    exit 77
}
xdisplay=$DISPLAY
xs_home "$work/dati"
cp "$BREVO_SOURCE_DIR/resources/settings.cfg" "$work/dati/"
unset QT_QPA_PLATFORM XDG_ACTIVATION_TOKEN DESKTOP_STARTUP_ID XDG_CURRENT_DESKTOP
# As a Wayland desktop says it: Qt alone would then choose Wayland.
export XDG_SESSION_TYPE=wayland
export QT_LOGGING_RULES="brevomatrix.*.debug=true"
for d in nativo scelta; do cp -r "$work/dati" "$work/$d"; done

# avvia FOLDER [ENV...]: the program in a data folder, its pid in $app.
avvia() {
    local d=$1
    shift
    (cd "$work/$d" && exec env "$@" "$program") >"$work/app-$d.log" 2>&1 &
    app=$!
}
termina() {
    kill -TERM "$app"
    wait "$app" || fail "SIGTERM: exit $?"
    app=
    local f
    for f in Rubrica.dat codaSMS.dat sentSMS.dat; do
        [ -f "$work/$1/$f" ] || fail "$f not written at exit in $1"
    done
}
x_window() { xdotool search --all --onlyvisible --pid "$app" --name "^$1\$" 2>/dev/null | head -n1; }
senza_valore() { # senza_valore WINDOW PROPERTY: the window does not carry it
    local v
    v=$(xprop -id "$1" "$2" 2>&1 || true)
    [[ $v != *=* ]]
}
shot() {
    [ -n "${BREVO_SCREENSHOTS:-}" ] || return 0
    sleep 0.5
    ws_shot "$BREVO_SCREENSHOTS/$1.png" || fail "no screenshot $1"
    echo "docs/screenshots/$1.png"
}

# 1. No XWayland: native Wayland, and the bar an ordinary toplevel with its title. The compositor's
# log names every toplevel a client makes; a dock does not exist in xdg-shell.
# proto_dopo TEXT: the compositor's log holds TEXT past line $righe.
proto_dopo() { awk -v n="$righe" -v t="$1" 'NR > n && index($0, t) {f = 1} END {exit !f}' "$work/proto.log"; }
righe=$(wc -l <"$work/proto.log")
avvia nativo -u DISPLAY
xs_wait 30 proto_dopo 'set_title("Brevomatrix ver 1.4")' || fail "no native main window"
xs_wait 10 proto_dopo 'set_title("Zelvabar")' || fail "no native bar toplevel"
grep -q 'finestra normale' "$work/app-nativo.log" || fail "the native bar does not say it is an ordinary window"
[ -z "$(DISPLAY=$xdisplay xdotool search --pid "$app" 2>/dev/null)" ] || fail "the native run made X windows"
echo "ok: without XWayland the program runs natively, the bar an ordinary window"
shot wayland-nativo
# A second start with an activation token: taken and passed on (Weston has no xdg-activation, so
# the compositor cannot be shown it; the program says what it was given).
set +e
(cd "$work/nativo" && env -u DISPLAY XDG_ACTIVATION_TOKEN=tok-prova timeout 20 "$program") >"$work/second.log" 2>&1
rc=$?
set -e
[ $rc -eq 0 ] || fail "native second start exited $rc: $(cat "$work/second.log")"
xs_wait 5 grep -q 'in primo piano.*token true' "$work/app-nativo.log" || fail "the token did not arrive"
termina nativo
echo "ok: SIGTERM writes the files (native)"

# 2. A platform chosen by the user is kept: --platform wayland with XWayland at hand.
(cd "$work/scelta" && exec "$program" --platform wayland) >"$work/app-scelta.log" 2>&1 &
app=$!
xs_wait 30 grep -q 'finestra normale' "$work/app-scelta.log" || fail "--platform wayland was not kept"
[ -z "$(xdotool search --pid "$app" 2>/dev/null)" ] || fail "--platform wayland made X windows"
termina scelta
echo "ok: --platform wayland is kept"

# 3. Minimised natively, without tray or taskbar, the window comes back on a second start: the main
# window's own test on this compositor, and the compositor's log of it.
righe=$(wc -l <"$work/proto.log")
env -u DISPLAY QT_QPA_PLATFORM=wayland WAYLAND_DISPLAY="$XDG_RUNTIME_DIR/brevo-wl" timeout 60 \
    "$maindlg" secondStartRestoresMinimised >"$work/app-maindlg.log" 2>&1 || fail "the test on Wayland failed"
tail -n +"$righe" "$work/proto.log" | awk '
    /set_title\("Brevomatrix ver 1.4"\)/ { if (minimised) back = 1; else shown = 1 }
    /set_minimized\(\)/ && shown { minimised = 1 }
    END { exit !back }' || fail "the compositor saw no new toplevel after set_minimized"
echo "ok: a minimised native window is mapped anew by a second start"

# 4. The default start: X11 through XWayland, although Wayland is there. With the struts announced,
# as the window managers of GNOME and KDE do under XWayland, the bar docks: dock type and strut on
# its window. (Before any other X run: Weston leaves the windows of an ended X client on screen.)
"$annuncia" || fail "could not announce the struts"
avvia dati
xs_wait 30 x_window "Brevomatrix ver 1.4" || fail "no main window on XWayland's display: not X11"
xs_wait 10 xs_dock "$app" || fail "no dock window with the struts announced"
bar=$(xs_dock "$app")
xprop -id "$bar" _NET_WM_STRUT_PARTIAL | grep -q '= 0, 0, 33, 0,' ||
    fail "the bar does not reserve the top edge: $(xprop -id "$bar" _NET_WM_STRUT_PARTIAL 2>&1)"
echo "ok: with struts announced the bar is a dock reserving the top 33 pixels"
shot wayland-xwayland
termina dati
"$annuncia" togli

# 5. The default start under Weston's own X window manager, which announces no struts: X11
# through XWayland all the same, and the bar an ordinary window.
avvia dati
xs_wait 30 x_window "Brevomatrix ver 1.4" || fail "no main window on XWayland's display: not X11"
main=$(x_window "Brevomatrix ver 1.4")
xs_wait 10 x_window Zelvabar || fail "no bar window titled Zelvabar on XWayland"
bar=$(x_window Zelvabar)
xprop -id "$bar" _NET_WM_WINDOW_TYPE | grep -q _NET_WM_WINDOW_TYPE_NORMAL || fail "the bar is no ordinary window"
senza_valore "$bar" _NET_WM_STRUT_PARTIAL || fail "a strut that Weston's window manager ignores"
grep -q 'finestra normale' "$work/app-dati.log" || fail "the bar does not say it is an ordinary window"
echo "ok: X11 by default; under a window manager without struts the bar is an ordinary window"

# A second start with a launcher's startup id: the window that comes forward carries it.
set +e
(cd "$work/dati" && DESKTOP_STARTUP_ID="brevo-prova_TIME4242" timeout 20 "$program") >"$work/second.log" 2>&1
rc=$?
set -e
[ $rc -eq 0 ] || fail "second start exited $rc: $(cat "$work/second.log")"
xs_wait 5 bash -c "xprop -id $main _NET_STARTUP_ID | grep -q '\"brevo-prova_TIME4242\"'" ||
    fail "the startup id did not reach the window: $(xprop -id "$main" _NET_STARTUP_ID 2>&1)"
xwininfo -id "$main" | grep -q IsViewable || fail "the window is not on screen after the second start"
echo "ok: a second start hands its startup id over"
termina dati
echo "ok: SIGTERM writes the files (XWayland)"

