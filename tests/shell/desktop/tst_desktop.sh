#!/usr/bin/env bash
# The program on a real X desktop (Xvfb + openbox + trayer), driven with xdotool: it starts on a
# fresh data folder without a box, its tray icon embeds, a double click hides and shows it, the icon's menu
# offers "Mostra (Doppio Click)" as its default while the window is hidden, the keys find the window
# again after a dialog, the minimise box hides it to the tray, a second start on the
# same folder exits at once, and SIGTERM ends it with its files written.
# Usage: tst_desktop.sh PROGRAM    Exit 77: the machine lacks what the test needs.
set -euo pipefail
program=$1
here=$(cd "$(dirname "$0")" && pwd)
source "$here/xsessione.sh"
# The window names it looks for are the Italian ones; the help would follow an English session.
export LANG=C.UTF-8 LC_ALL=C.UTF-8
unset LANGUAGE

xs_require

xs_scratch

fail() {
    echo "FAIL: $*"
    xwininfo -root -tree 2>/dev/null | grep -i brevo || true
    cat "$work/app.log" 2>/dev/null || true
    exit 1
}

# SIGTERM to the program, as a session's end sends it; its exit status in rc (124 when it has not
# ended within 20 s).
termina() {
    kill -TERM "$app"
    set +e
    timeout 20 tail --pid="$app" -f /dev/null
    rc=$?
    if [ $rc -eq 0 ]; then
        wait "$app"
        rc=$?
        app= # ended; otherwise the clean-up ends it
    fi
    set -e
}

# Apart from the click before, so two double clicks never make one quadruple click.
double_click() {
    sleep 0.6
    xdotool mousemove "$tx" "$ty" click --repeat 2 --delay 60 1
}

xs_start "$work" || fail "no X desktop"
xs_home "$work/dati"
cp "$BREVO_SOURCE_DIR/resources/settings.cfg" "$work/dati/"

cd "$work/dati"
"$program" >"$work/app.log" 2>&1 &
app=$!

# A first run has no phone book yet: an empty one, with nothing to say.
xs_wait 20 xs_window "Brevomatrix ver 1.4" || fail "the main window did not open"
[ -z "$(xs_window Errore)" ] || fail "a box at the first start"
echo "ok: main window open"

# Tray only (the first run's options): no taskbar button.
main=$(xs_window "Brevomatrix ver 1.4")
xs_wait 5 bash -c "xprop -id $main _NET_WM_STATE | grep -q _NET_WM_STATE_SKIP_TASKBAR" ||
    fail "the window has a taskbar button: $(xprop -id "$main" _NET_WM_STATE)"
echo "ok: no taskbar button"

xs_wait 10 xs_tray_embedded || fail "the tray icon did not embed"
read -r tx ty < <(xs_tray_point) || fail "no tray position"
echo "ok: tray icon embedded at $tx,$ty"

# The keys reach the main window from the start and again after a dialog it opened has closed,
# although the window manager gives no focus back to a window without a taskbar button.
active_is() { [ "$(xdotool getactivewindow 2>/dev/null)" = "$1" ]; }
xs_wait 5 active_is "$main" || fail "the main window has no focus after the start"
xdotool key F1
xs_wait 10 xs_window "Guida di Brevomatrix" || fail "F1 did not open the help window"
xdotool key Escape
xs_wait 5 bash -c "[ -z \"\$(xdotool search --onlyvisible --name '^Guida di Brevomatrix\$')\" ]" ||
    fail "Escape did not close the help window"
xs_wait 5 active_is "$main" || fail "no focus back after the help window: $(xdotool getactivewindow 2>&1)"
xdotool key F2
xs_wait 10 xs_window "Inserisci nuovo contatto" || fail "F2 after the help window did not open the contact editor"
xdotool key Escape
xs_wait 5 bash -c "[ -z \"\$(xdotool search --onlyvisible --name '^Inserisci nuovo contatto\$')\" ]" ||
    fail "Escape did not close the contact editor"
xs_wait 5 active_is "$main" || fail "no focus back after the contact editor"
echo "ok: focus comes back after a dialog"

double_click
xs_wait 5 bash -c "[ -z \"\$(xdotool search --onlyvisible --name '^Brevomatrix ver 1.4\$')\" ]" ||
    fail "a double click did not hide the window"
echo "ok: double click hides"

# Hidden: the menu's default item is "Mostra (Doppio Click)", highlighted, so Enter chooses it.
visible() { xdotool search --onlyvisible --classname brevomatrix 2>/dev/null | wc -l; }
sleep 0.6 # past the double-click interval, so the right click is a click of its own
before=$(visible)
xdotool mousemove "$tx" "$ty" click 3
xs_wait 5 bash -c "[ \$(xdotool search --onlyvisible --classname brevomatrix 2>/dev/null | wc -l) -gt $before ]" ||
    fail "the icon's menu did not open"
sleep 0.3
xdotool key Return
xs_wait 5 xs_window "Brevomatrix ver 1.4" || fail "the menu's default did not show the window"
echo "ok: menu default shows"

double_click
xs_wait 5 bash -c "[ -z \"\$(xdotool search --onlyvisible --name '^Brevomatrix ver 1.4\$')\" ]" ||
    fail "second double click did not hide"
double_click
xs_wait 5 xs_window "Brevomatrix ver 1.4" || fail "a double click did not show the window"
echo "ok: double click shows"

# Shown again, it is mapped anew: still no taskbar button.
skips_taskbar() { xprop -id "$main" _NET_WM_STATE | grep -q _NET_WM_STATE_SKIP_TASKBAR; }
xs_wait 5 skips_taskbar || fail "a taskbar button after hide and show: $(xprop -id "$main" _NET_WM_STATE)"
echo "ok: no taskbar button after hide and show"

# The minimise box hides the window to the tray: withdrawn, no empty frame left on screen.
withdrawn() { xprop -id "$main" WM_STATE 2>&1 | grep -q 'not found' && xwininfo -id "$main" | grep -q IsUnMapped; }
xdotool windowminimize "$main"
xs_wait 5 withdrawn || fail "the minimise box did not hide the window: $(xprop -id "$main" WM_STATE)"
sleep 1 # a stray map would come right after the hide
withdrawn || fail "the window came back as an empty frame after the minimise box"
double_click
xs_wait 5 xs_window "Brevomatrix ver 1.4" || fail "a double click did not show the window after the minimise box"
xs_wait 5 bash -c "xprop -id $main WM_STATE | grep -q 'window state: Normal'" || fail "shown, but not in its normal state"
xs_wait 5 skips_taskbar || fail "a taskbar button after the minimise box"
xs_wait 5 active_is "$main" || fail "no focus after the tray showed the window"
grep -q 'internal error' "$work/app.log" && fail "Qt reports an inconsistent window state"
echo "ok: the minimise box hides to the tray"

# A second start on the same folder brings the first to the front and ends at once.
set +e
timeout 20 "$program" >"$work/second.log" 2>&1
rc=$?
set -e
[ $rc -eq 0 ] || fail "second start exited $rc: $(cat "$work/second.log")"
[ "$(xdotool search --onlyvisible --name '^Brevomatrix ver 1.4$' | wc -l)" -eq 1 ] || fail "two main windows"
kill -0 "$app" || fail "the first program ended"
echo "ok: second start hands over"

termina
[ $rc -eq 0 ] || fail "SIGTERM: exit $rc"
for f in Rubrica.dat codaSMS.dat sentSMS.dat; do
    [ -f "$f" ] || fail "$f not written at exit"
done
grep -q '^Brevomatrix\\Preferenze\\hm=dword:' "$XDG_CONFIG_HOME/Brevomatrix/registry.ini" ||
    fail "the counters were not written at exit"
echo "ok: SIGTERM ends it with the files written"

# Taskbar and tray both on: a taskbar button, and a double click on the icon of the minimised
# window brings it back.
ini="$XDG_CONFIG_HOME/Brevomatrix/registry.ini"
sed -i 's/^\(Brevomatrix\\Preferenze\\hm=.*\)$/\1\nBrevomatrix\\Preferenze\\opzioni=dword:0000701c/' "$ini"
"$program" >"$work/app.log" 2>&1 &
app=$!
xs_wait 20 xs_window "Brevomatrix ver 1.4" || fail "the main window did not open again"
main=$(xs_window "Brevomatrix ver 1.4")
sleep 0.5
xprop -id "$main" _NET_WM_STATE | grep -q _NET_WM_STATE_SKIP_TASKBAR && fail "no taskbar button"
echo "ok: taskbar button"
xdotool windowminimize --sync "$main"
xs_wait 5 bash -c "xprop -id $main _NET_WM_STATE | grep -q _NET_WM_STATE_HIDDEN" || fail "did not minimise"
xs_wait 10 xs_tray_embedded || fail "the tray icon did not embed again"
read -r tx ty < <(xs_tray_point) || fail "no tray position"
double_click
xs_wait 5 bash -c "! xprop -id $main _NET_WM_STATE | grep -q _NET_WM_STATE_HIDDEN" ||
    fail "a double click left the minimised window down"
echo "ok: double click restores a minimised window"
termina
[ $rc -eq 0 ] || fail "second run: SIGTERM exit $rc"

# A kill while a box of the start-up (a damaged phone book) is still open ends the program as
# orderly as ever.
mkdir "$work/dati2"
cp "$BREVO_SOURCE_DIR/resources/settings.cfg" "$work/dati2/"
printf '\005\000\377\377' >"$work/dati2/Rubrica.dat"
cd "$work/dati2"
"$program" >"$work/app.log" 2>&1 &
app=$!
xs_wait 20 xs_window Errore || fail "no box about the damaged phone book"
termina
[ $rc -eq 0 ] || fail "SIGTERM during the start-up box: exit $rc"
[ -f Rubrica.dat ] && [ -f codaSMS.dat ] || fail "files not written after SIGTERM during the start-up box"
echo "ok: SIGTERM during the start-up box"
