#!/usr/bin/env bash
# Zelvabar under an X11 window manager that reserves no edges for docks (twm, which announces no
# _NET_SUPPORTED at all): the bar is an ordinary window with the manager's frame and its own title,
# neither a dock nor a strut on it; moved by the user, it is there again at the next start. With no
# tray and no taskbar there, a minimised main window comes back on a second start.
# Usage: tst_zelvabar_senza_strut_x.sh PROGRAM    Exit 77: the machine lacks what the test needs.
set -euo pipefail
program=$1
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../../shell/desktop/xsessione.sh"

for t in Xvfb twm xdotool xwininfo xprop; do
    command -v "$t" >/dev/null || { echo "SKIP: $t is not installed (scripts/deps.sh installs it)"; exit 77; }
done

xs_scratch
fail() {
    echo "FAIL: $*"
    cat "$work"/app*.log 2>/dev/null || true
    [ -n "${bar:-}" ] && xprop -id "$bar" -notype WM_NAME _NET_WM_WINDOW_TYPE _MOTIF_WM_HINTS
    xwininfo -root -tree 2>/dev/null | grep -i brevo || true
    exit 1
}

xs_xvfb "$work" || fail "no X server"
xs_home "$work/dati"
cp "$BREVO_SOURCE_DIR/resources/settings.cfg" "$work/dati/"
# Placed where the window asks, never by a click of the user; Xvfb has only the fixed font.
printf 'RandomPlacement\nUsePPosition "on"\nNoGrabServer\n' >"$work/twmrc"
for f in TitleFont ResizeFont MenuFont IconFont IconManagerFont; do echo "$f \"fixed\"" >>"$work/twmrc"; done
LC_ALL=C twm -f "$work/twmrc" >"$work/twm.log" 2>&1 &
twm=$!
xs_pids+=($twm)
# twm marks the root once it manages the screen (xprop ends with 0 whether or not the mark is there).
twm_pronto() { kill -0 "$twm" && xprop -root _MIT_PRIORITY_COLORS | grep -q '^_MIT_PRIORITY_COLORS('; }
xs_wait 10 twm_pronto || fail "twm did not start: $(cat "$work/twm.log")"

avvia() {
    (cd "$work/dati" && exec "$program") >"$work/app$1.log" 2>&1 &
    app=$!
}
bar_window() { xdotool search --all --onlyvisible --pid "$app" --name '^Zelvabar$' 2>/dev/null | head -n1; }
origine() { xwininfo -id "$1" | awk '/Absolute upper-left X/ {x=$4} /Absolute upper-left Y/ {y=$4} END {print x, y}'; }
termina() {
    kill -TERM "$app"
    wait "$app" || fail "SIGTERM: exit $?"
    app=
}

avvia 1
xs_wait 20 xs_window "Brevomatrix ver 1.4" || fail "the main window did not open"
xs_wait 10 bar_window || fail "no bar window titled Zelvabar (a frameless dock instead?)"
bar=$(bar_window)
xprop -id "$bar" _NET_WM_WINDOW_TYPE | grep -q _NET_WM_WINDOW_TYPE_DOCK && fail "the bar is a dock"
strut=$(xprop -id "$bar" _NET_WM_STRUT_PARTIAL 2>&1 || true)
[[ $strut != *=* ]] || fail "the bar reserves an edge nobody honours: $strut"
# The manager's frame: the window hangs below a frame of twm, not on the root.
root=$(xwininfo -root | awk '/Window id/ {print $4}')
incorniciata() { [ "$(xwininfo -id "$bar" -tree | awk '/Parent window id/ {print $4}')" != "$root" ]; }
xs_wait 5 incorniciata || fail "the bar has no frame"
xprop -id "$bar" _MOTIF_WM_HINTS 2>/dev/null | grep -q '0x2, 0x0, 0x0' && fail "the bar asks for no decorations"
echo "ok: an ordinary, framed window"

# Moved by the user, it comes back there.
xdotool windowmove --sync "$bar" 300 400 || true
xs_wait 5 bash -c "[ \"\$(xwininfo -id $bar | awk '/Absolute upper-left X/ {print \$4}')\" = 300 ]" ||
    fail "the bar could not be moved: $(origine "$bar")"
read -r x1 y1 < <(origine "$bar")
termina
avvia 2
xs_wait 20 bar_window || fail "no bar at the second start"
bar=$(bar_window)
sleep 0.5
read -r x2 y2 < <(origine "$bar")
# Within the manager's frame, which it may add on one side or the other of the remembered place.
[ $((x2 - x1)) -le 30 ] && [ $((x1 - x2)) -le 30 ] && [ $((y2 - y1)) -le 30 ] && [ $((y1 - y2)) -le 30 ] ||
    fail "the bar came back at $x2,$y2, not near $x1,$y1"
echo "ok: its place is remembered ($x1,$y1 -> $x2,$y2)"

main=$(xdotool search --all --onlyvisible --pid "$app" --name '^Brevomatrix ver 1.4$' | head -n1)
stato() { xprop -id "$main" WM_STATE | grep -q "window state: $1"; }
xdotool windowminimize "$main"
xs_wait 5 stato Iconic || fail "twm did not iconify the main window"
set +e
(cd "$work/dati" && timeout 20 "$program") >"$work/second.log" 2>&1
rc=$?
set -e
[ $rc -eq 0 ] || fail "second start exited $rc: $(cat "$work/second.log")"
xs_wait 5 stato Normal || fail "a second start left the minimised window down"
echo "ok: a second start brings a minimised window back"
termina
