#!/usr/bin/env bash
# Zelvabar in the running program on a real X desktop (Xvfb + openbox, trayer's panel reserving
# 24 pixels at the bottom): the bar reserves its strip of the work area at the top, and after
# StripBordo 3 at the bottom, and gives it back when the program ends; a text typed into it and
# Enter queue a message (read back by the command-line tool); an auto-hide bar tucks away and slides
# out when the pointer touches its strip; a second program's auto-hide bar on the same edge is
# refused and docks normally; the slot of a program that was killed does not block the edge.
# Usage: tst_zelvabar_x.sh PROGRAM CLI    Exit 77: the machine lacks what the test needs.
set -euo pipefail
program=$1
cli=$2
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../../shell/desktop/xsessione.sh"

xs_require
command -v wmctrl >/dev/null || { echo "SKIP: wmctrl is not installed (scripts/deps.sh installs it)"; exit 77; }

xs_scratch
altri=()
cleanup_all() {
    local p
    for p in "${altri[@]}"; do
        kill "$p" 2>/dev/null && wait "$p" 2>/dev/null
    done
    xs_cleanup
}
trap cleanup_all EXIT

fail() {
    echo "FAIL: $*"
    cat "$work"/app*.log 2>/dev/null || true
    for w in $(xdotool search --onlyvisible --name "" 2>/dev/null); do echo "window $w: \"$(xdotool getwindowname "$w")\""; done
    exit 1
}

xs_start "$work" || fail "no X desktop"
xs_home "$work/dati" "$work/dati2" "$work/dati3"
impostazioni='1.4\r\n[Prova]\r\n#mode=HTTPGET\r\n#address=127.0.0.1\r\n#page=send\r\n#okstring=OK\r\n#chars=80\r\ntext=<testo>\r\n'
for d in dati dati2 dati3; do
    printf "$impostazioni" >"$work/$d/settings.cfg"
done
for d in dati dati2 dati3; do
    (cd "$work/$d" && "$cli" phonebook add --name Anna --intpref 39 --oppref 347 --number 1234567 >/dev/null)
done
cd "$work/dati"

# The work area as x y w h.
area() { xprop -root _NET_WORKAREA | sed 's/.*= //' | cut -d, -f1-4 | tr -d ,; }
# The bar window of a program (the dock among its windows).
barra() { xs_dock "$1"; }
# A message box of a program: a dialog with the program's title (its tray icon has the title too).
box_di() {
    local w
    for w in $(xdotool search --onlyvisible --pid "$1" --name '^Brevomatrix$' 2>/dev/null); do
        xprop -id "$w" _NET_WM_WINDOW_TYPE 2>/dev/null | grep -q _NET_WM_WINDOW_TYPE_DIALOG && { echo "$w"; return 0; }
    done
    return 1
}
cima() { xwininfo -id "$1" | awk '/Absolute upper-left Y/ {print $4}'; }
area_e() { [ "$(area)" = "$1" ]; }
cima_e() { [ "$(cima "$1")" = "$2" ]; }
# Starts the program in a data folder; its pid in $ultimo.
avvia() {
    (cd "$work/$1" && exec "$program") >"$work/app-$1.log" 2>&1 &
    ultimo=$!
}
# StripOpz: edge 1 or 3, +4 visible, +8 auto-hide, +16 always on top.
strip_opz() {
    local ini="$XDG_CONFIG_HOME/Brevomatrix/registry.ini" riga
    riga="Brevomatrix\\\\Preferenze\\\\StripOpz=dword:$(printf '%08x' "$1")"
    grep -q '^\[Software\]' "$ini" || fail "no preferences written: $(cat "$ini")"
    sed -i '/Preferenze\\StripOpz=/d' "$ini"
    sed -i "/^\[Software\]/a $riga" "$ini"
}
ferma() {
    kill -TERM "$1"
    wait "$1" || true
    xs_no_leak "$work"/app-*.log || fail "the program leaked"
}

libera=$(area)
[ "$libera" = "0 0 1024 744" ] || fail "unexpected work area before the bar: $libera"

# 1. At the top (the default options): 33 pixels of the work area go to the bar.
avvia dati
app=$ultimo
xs_wait 20 xs_window "Brevomatrix ver 1.4" || fail "the main window did not open"
xs_wait 10 barra "$app" || fail "no dock window"
bar=$(barra "$app")
xs_wait 5 area_e "0 33 1024 711" || fail "work area with the bar at the top: $(area)"
xprop -id "$bar" _NET_WM_DESKTOP | grep -q 4294967295 || fail "the bar is not on every desktop"
stato_e() { xprop -id "$bar" _NET_WM_STATE | grep -q "$1"; }
xs_wait 5 stato_e _NET_WM_STATE_ABOVE || fail "the bar is not kept on top: $(xprop -id "$bar" _NET_WM_STATE)"
echo "ok: the bar at the top takes 33 pixels of the work area ($(area))"

# A full-screen window sends the bar, always on top, to the bottom of the stack; back on top after.
main=$(xs_window "Brevomatrix ver 1.4")
wmctrl -i -r "$main" -b add,fullscreen
xdotool windowactivate "$main" 2>/dev/null || true
xs_wait 5 stato_e _NET_WM_STATE_BELOW || fail "a full-screen window left the bar above: $(xprop -id "$bar" _NET_WM_STATE)"
stato_e _NET_WM_STATE_ABOVE && fail "the bar is both above and below"
wmctrl -i -r "$main" -b remove,fullscreen
xs_wait 5 stato_e _NET_WM_STATE_ABOVE || fail "the bar did not come back on top: $(xprop -id "$bar" _NET_WM_STATE)"
echo "ok: below a full-screen window, above again after"

# Typing into the bar's text box and Enter queue the text for the chosen contact.
sleep 0.5
xdotool mousemove 600 16 click 1
sleep 0.5
xdotool type --delay 20 "ciao dalla barra"
xdotool key Return
sleep 0.5
ferma "$app"
app=
xs_wait 5 area_e "$libera" || fail "work area not given back: $(area)"
echo "ok: the work area is given back when the bar goes"
"$cli" queue list --json >"$work/coda.json" || fail "the queue file cannot be read"
/usr/bin/python3 - "$work/coda.json" <<'PY' || fail "the queue holds something else: $(cat "$work/coda.json")"
import json, sys
coda = json.load(open(sys.argv[1], encoding="utf-8"))
assert len(coda) == 1, coda
assert coda[0]["testo"] == "ciao dalla barra", coda
assert coda[0]["destinatario"]["name"] == "Anna", coda
PY
echo "ok: Enter in the bar queued the text"

# 2. StripBordo 3: at the bottom, above trayer's panel.
strip_opz $((3 + 4 + 16))
avvia dati
app=$ultimo
xs_wait 20 barra "$app" || fail "no dock window at the bottom"
bar=$(barra "$app")
xs_wait 5 area_e "0 0 1024 711" || fail "work area with the bar at the bottom: $(area)"
xs_wait 5 cima_e "$bar" 711 || fail "the bottom bar is at $(cima "$bar")"
echo "ok: the bar at the bottom takes 33 pixels above the panel ($(area))"
# Dragged by its body into the upper half, it docks at the top.
xdotool mousemove 125 727 mousedown 1
for y in 700 600 400 200 100; do
    xdotool mousemove 125 "$y"
    sleep 0.1
done
xdotool mouseup 1
xs_wait 5 area_e "0 33 1024 711" || fail "work area after dragging the bar up: $(area)"
xs_wait 5 cima_e "$bar" 0 || fail "the dragged bar is at $(cima "$bar")"
echo "ok: dragged to the upper half the bar docks at the top ($(area))"
ferma "$app"
app=
xs_wait 5 area_e "$libera" || fail "work area not given back: $(area)"

# 3. Auto-hide at the bottom: nothing reserved, tucked with two pixels on screen, out on touch.
strip_opz $((3 + 4 + 8 + 16))
xdotool mousemove 500 300
avvia dati
app=$ultimo
xs_wait 20 barra "$app" || fail "no dock window with auto-hide"
bar=$(barra "$app")
xs_wait 5 cima_e "$bar" 766 || fail "the tucked bar is at $(cima "$bar")"
area_e "$libera" || fail "a tucked bar reserved space: $(area)"
xdotool mousemove 500 767
xs_wait 5 cima_e "$bar" 735 || fail "the bar did not slide out: at $(cima "$bar")"
xdotool mousemove 500 300
xs_wait 5 cima_e "$bar" 766 || fail "the bar did not tuck away again: at $(cima "$bar")"
echo "ok: the auto-hide bar tucks at 766 and slides out to 735 on touch"

# 4. A second program's auto-hide bar on the same edge is refused, with the old message, and docks.
avvia dati2
secondo=$ultimo
altri+=("$secondo")
xs_wait 20 box_di "$secondo" || fail "no refusal box for the second auto-hide bar"
box=$(box_di "$secondo")
# Before the answer the bar waits undocked: the edge is still free.
area_e "$libera" || fail "the refused bar docked before the box was answered: $(area)"
xdotool windowactivate --sync "$box" key Return
xs_wait 10 barra "$secondo" || fail "the second program has no bar"
xs_wait 5 area_e "0 0 1024 711" || fail "the refused bar did not dock normally: $(area)"
echo "ok: a second auto-hide bar on the bottom edge is refused and docks normally"
ferma "$secondo"

# 5. A program killed outright leaves its slot behind; the next bar takes the edge anyway.
kill -KILL "$app"
wait "$app" 2>/dev/null || true
app=
avvia dati3
terzo=$ultimo
altri+=("$terzo")
xs_wait 20 barra "$terzo" || fail "no bar after the killed one"
bar=$(barra "$terzo")
xs_wait 5 cima_e "$bar" 766 || fail "the edge stayed blocked: bar at $(cima "$bar")"
! box_di "$terzo" >/dev/null || fail "a refusal box for a dead program's slot"
area_e "$libera" || fail "the bar after the killed one reserved space: $(area)"
echo "ok: a dead program's auto-hide slot does not block the edge"
ferma "$terzo"
