#!/usr/bin/env bash
# The program's dialogs on a real X desktop (Xvfb + openbox + trayer), driven with xdotool: the keys
# work again after the login dialog (over the main window, with the program's icon); with the sheet
# open the tray icon brings it forward and its menu opens, and F1 opens a help that takes keys
# beside it; Qt's own texts of a file dialog are Italian; the update announcement blocks nothing
# and keeps its OK on screen; the desktop bar's "Mostra Brevomatrix" and a click on the tray icon
# restore a minimised window; under a dark GTK theme Return answers "Sì" in a Yes/No box.
# Usage: tst_dialoghi_x.sh PROGRAM CLI [PART...]    Exit 77: the machine lacks what the test needs.
# PART: only these of the numbered parts below (default: all), e.g. to see one fail on its own.
set -euo pipefail
program=$1
cli=$2
shift 2
parti=" ${*:-1 2 3 4 5 6} "
parte() { [[ "$parti" == *" $1 "* ]]; }
here=$(cd "$(dirname "$0")" && pwd)
source "$here/xsessione.sh"

xs_require

xs_scratch
server=
cleanup_all() {
    [ -n "$server" ] && kill "$server" 2>/dev/null && wait "$server" 2>/dev/null
    xs_cleanup
}
trap cleanup_all EXIT

fail() {
    echo "FAIL: $*"
    for w in $(xdotool search --onlyvisible --name "." 2>/dev/null); do
        echo "window $w: \"$(xdotool getwindowname "$w" 2>/dev/null)\""
    done
    echo "active: $(xdotool getactivewindow 2>&1)"
    echo "stacking, bottom to top:"
    for w in $(xprop -root _NET_CLIENT_LIST_STACKING | sed 's/.*# //; s/,//g'); do
        echo "  $((w)) \"$(xdotool getwindowname "$w" 2>/dev/null)\" $(xprop -id "$w" _NET_WM_STATE WM_TRANSIENT_FOR 2>/dev/null | tr '\n' ' ')"
    done
    cat "$work"/app*.log 2>/dev/null || true
    exit 1
}

gone() { [ -z "$(xs_window "$1")" ]; }
ha_proprieta() { xprop -id "$1" "$2" 2>/dev/null | grep -q "$3"; } # WINDOW PROPERTY TEXT
active_is() { [ "$(xdotool getactivewindow 2>/dev/null)" = "$1" ]; }
active_named() { [ "$(xdotool getwindowname "$(xdotool getactivewindow 2>/dev/null)" 2>/dev/null)" = "$1" ]; }
# The window that is on top of the stacking order among the program's visible windows (those kept
# above everything, the tray icon's own among them, aside).
top_named() {
    local top
    top=$(xprop -root _NET_CLIENT_LIST_STACKING | sed 's/.*# //; s/, /\n/g' | while read -r w; do
        xprop -id "$w" WM_CLASS 2>/dev/null | grep -q '"brevomatrix"' &&
            ! xprop -id "$w" _NET_WM_STATE 2>/dev/null | grep -q _NET_WM_STATE_ABOVE &&
            xwininfo -id "$w" 2>/dev/null | grep -q IsViewable && echo "$w"
    done | tail -n1)
    [ -n "$top" ] && [ "$(xdotool getwindowname "$top" 2>/dev/null)" = "$1" ]
}
# Apart from the click before, so two clicks never make a double click.
click_tray() {
    sleep 0.7
    xdotool mousemove "$tx" "$ty" click "$1"
}
avvia() {
    "$program" >"$work/app-$1.log" 2>&1 &
    app=$!
    xs_wait 20 xs_window "Brevomatrix ver 1.4" || fail "the main window did not open ($1)"
    main=$(xs_window "Brevomatrix ver 1.4")
}
termina() {
    kill -TERM "$app"
    timeout 20 tail --pid="$app" -f /dev/null || fail "the program did not end"
    wait "$app" || true
    app=
    xs_no_leak "$work"/app-*.log || fail "the program leaked"
}
preferenza() { # preferenza NAME HEX: a dword of the preferences, before a start
    local ini="$XDG_CONFIG_HOME/Brevomatrix/registry.ini"
    mkdir -p "$(dirname "$ini")"
    [ -f "$ini" ] && grep -q '^\[Software\]' "$ini" || printf '[Software]\n' >>"$ini"
    sed -i "/Preferenze\\\\$1=/d" "$ini"
    sed -i "/^\[Software\]/a Brevomatrix\\\\Preferenze\\\\$1=dword:$2" "$ini"
}

xs_start "$work" || fail "no X desktop"
xs_home "$work/dati"
export LANG=C.UTF-8 LC_ALL=C.UTF-8
unset LANGUAGE QT_QPA_PLATFORMTHEME GTK_THEME
cd "$work/dati"
# A gateway whose fields need a login, and none stored: queuing asks for it.
printf '1.4\r\n[Prova]\r\n#mode=HTTPGET\r\n#address=127.0.0.1\r\n#page=send\r\n#okstring=OK\r\n#chars=80\r\nu=<login>\r\ntext=<testo>\r\n' \
    >settings.cfg
"$cli" phonebook add --name Anna --intpref 39 --oppref 347 --number 1234567 >/dev/null

avvia uno
xs_wait 5 active_is "$main" || fail "the main window has no focus after the start"
xs_wait 10 xs_tray_embedded || fail "the tray icon did not embed"
read -r tx ty < <(xs_tray_point) || fail "no tray position"

if parte 1; then
# 1. Queuing asks for the login; once the dialog is gone, in whichever way, the keys work at once.
xdotool key alt+r
sleep 0.3
xdotool key t Return
sleep 0.3
for chiudi in Escape Return; do
    xdotool key alt+a Tab # past the subject, into the text
    xdotool type --delay 10 "ciao"
    xdotool key alt+g Return
    xs_wait 10 xs_window "Imposta Login e Password di Prova" || fail "queuing did not ask for the login"
    login=$(xs_window "Imposta Login e Password di Prova")
    # Over the main window, and with the program's icon.
    read -r mx my mw mh < <(xwininfo -id "$main" | awk '/Absolute upper-left X/ {x=$4} /Absolute upper-left Y/ {y=$4}
        /Width/ {w=$2} /Height/ {h=$2} END {print x, y, w, h}')
    read -r lx ly lw lh < <(xwininfo -id "$login" | awk '/Absolute upper-left X/ {x=$4} /Absolute upper-left Y/ {y=$4}
        /Width/ {w=$2} /Height/ {h=$2} END {print x, y, w, h}')
    dx=$(((lx + lw / 2) - (mx + mw / 2)))
    dy=$(((ly + lh / 2) - (my + mh / 2)))
    [ "${dx#-}" -le 40 ] && [ "${dy#-}" -le 40 ] ||
        fail "the login dialog is not centred over the main window (off by $dx,$dy)"
    # Qt may set these properties just after the window maps: wait a moment for them.
    xs_wait 3 ha_proprieta "$login" WM_TRANSIENT_FOR "window id" || fail "the login dialog belongs to no window"
    xs_wait 3 ha_proprieta "$login" _NET_WM_ICON "Icon (" || fail "the login dialog has no icon of its own"
    [ "$chiudi" = Return ] && xdotool type --delay 10 "mario"
    xdotool key "$chiudi"
    xs_wait 5 gone "Imposta Login e Password di Prova" || fail "$chiudi did not close the login dialog"
    xs_wait 5 active_is "$main" || fail "no focus back after the login dialog ($chiudi)"
    # The keys reach the window: Alt+A goes to the subject, F2 opens the contact editor.
    xdotool key F2
    xs_wait 5 xs_window "Inserisci nuovo contatto" || fail "the keys are dead after the login dialog ($chiudi)"
    xdotool key Escape
    xs_wait 5 gone "Inserisci nuovo contatto" || fail "Escape did not close the contact editor"
    xs_wait 5 active_is "$main" || fail "no focus back after the contact editor"
done
echo "ok: the keys work after the login dialog, which opens over the main window"
fi

if parte 2; then
# 2. The sheet open: another window covers it; a click on the tray icon brings it forward, and the
# icon's menu opens beside it.
xdotool key alt+c
sleep 0.3
xdotool key Down Return
xs_wait 10 xs_window Configurazione || fail "the sheet did not open"
sheet=$(xs_window Configurazione)
xs_wait 5 active_is "$sheet" || fail "the sheet has no focus"
xterm_like=$(xdotool search --class trayer | head -n1)
# The help window stands in for another program's window: F1 opens it in front, and it takes keys.
xdotool key F1
xs_wait 10 xs_window "Guida di Brevomatrix" || fail "F1 from the sheet opened no help"
guida=$(xs_window "Guida di Brevomatrix")
xs_wait 5 active_is "$guida" || fail "the help opened from the sheet has no focus"
xs_wait 5 top_named "Guida di Brevomatrix" || fail "the help opened from the sheet is not in front"
xdotool key ctrl+End
sleep 0.3
# Its close box works beside the sheet: openbox's Alt+F4 asks the window to close.
xdotool key alt+F4
xs_wait 5 gone "Guida di Brevomatrix" || fail "the help could not be closed beside the sheet"
echo "ok: F1 from the sheet opens a usable help in front"
xdotool key F1
xs_wait 10 xs_window "Guida di Brevomatrix" || fail "F1 from the sheet opened no help the second time"
xs_wait 5 top_named "Guida di Brevomatrix" || fail "the help is not in front"
click_tray 1
xs_wait 5 active_is "$sheet" || fail "a click on the tray icon did not bring the sheet forward"
xs_wait 5 top_named Configurazione || fail "the sheet is not in front after the tray click"
echo "ok: a click on the tray icon brings the open sheet forward"
before=$(xdotool search --onlyvisible --classname brevomatrix 2>/dev/null | wc -l)
click_tray 3
xs_wait 5 bash -c "[ \$(xdotool search --onlyvisible --classname brevomatrix 2>/dev/null | wc -l) -gt $before ]" ||
    fail "the tray menu did not open while the sheet is open"
xdotool key Escape
sleep 0.5
echo "ok: the tray menu opens while the sheet is open"
# The desktop bar (on by default, at the top) keeps answering too: its logo opens the bar's menu.
before=$(xdotool search --onlyvisible --classname brevomatrix 2>/dev/null | wc -l)
sleep 0.3
xdotool mousemove 12 16 click 3
xs_wait 5 bash -c "[ \$(xdotool search --onlyvisible --classname brevomatrix 2>/dev/null | wc -l) -gt $before ]" ||
    fail "the desktop bar's menu did not open while the sheet is open"
xdotool key Escape
sleep 0.5
echo "ok: the desktop bar's menu opens while the sheet is open"
xdotool windowactivate --sync "$sheet" 2>/dev/null || true
xdotool key Escape
xs_wait 5 gone Configurazione || fail "Escape did not close the sheet"
close_help() { xdotool windowactivate --sync "$(xs_window "Guida di Brevomatrix")"; xdotool key Escape; }
close_help
xs_wait 5 gone "Guida di Brevomatrix" || fail "the help did not close"
fi

if parte 3; then
# 3. Qt's own texts in a file dialog are Italian, and its filter names its patterns once.
xdotool windowactivate --sync "$main"
xdotool key alt+r
sleep 0.3
xdotool key s
xs_wait 10 bash -c "xdotool search --onlyvisible --name '^(Salva come|Save As)\$'" || fail "no file dialog"
dialogo=$(xdotool search --onlyvisible --name '^(Salva come|Save As)$' | head -n1)
titolo=$(xdotool getwindowname "$dialogo")
[ "$titolo" = "Salva come" ] || fail "the file dialog's own texts are English: \"$titolo\""
xdotool key Escape
xs_wait 5 bash -c "[ -z \"\$(xdotool search --onlyvisible --name '^Salva come\$')\" ]" || fail "the file dialog did not close"
xs_wait 5 active_is "$main" || fail "no focus back after the file dialog"
echo "ok: the file dialog speaks Italian"
fi
termina

if parte 4 || parte 5; then
# 4. The update announcement, 200 lines long, blocks nothing: keys reach the main window and the
# tray menu opens while it is shown; its OK is on screen. Taskbar and tray both on, the bar shown.
annuncio="$work/annuncio.txt"
{
    printf '020000\r\n'
    for i in $(seq 1 200); do printf 'Riga %d della nuova versione\r\n' "$i"; done
} >"$annuncio"
/usr/bin/python3 - "$annuncio" "$work/porta" <<'PY' >"$work/server.log" 2>&1 &
import http.server, sys
corpo = open(sys.argv[1], "rb").read()
class H(http.server.BaseHTTPRequestHandler):
    def do_POST(self):
        self.rfile.read(int(self.headers.get("Content-Length", 0)))
        self.send_response(200)
        self.send_header("Content-Length", str(len(corpo)))
        self.end_headers()
        self.wfile.write(corpo)
    def log_message(self, *a):
        pass
s = http.server.HTTPServer(("127.0.0.1", 0), H)
open(sys.argv[2], "w").write(str(s.server_port))
s.serve_forever()
PY
server=$!
xs_wait 10 test -s "$work/porta" || fail "the update server did not start"
export BREVOMATRIX_UPDATE_URL="http://127.0.0.1:$(cat "$work/porta")/cgi-bin/Stats"
preferenza opzioni 0000701c
preferenza StripOpz 00000015
avvia due
fi
if parte 4; then
xs_wait 20 xs_window "Nuova versione di brevomatrix rilevata!!!" || fail "no announcement"
box=$(xs_window "Nuova versione di brevomatrix rilevata!!!")
xdotool windowactivate --sync "$main"
xs_wait 5 active_is "$main" || fail "the main window cannot be activated while the announcement is shown"
xdotool key F2
xs_wait 5 xs_window "Inserisci nuovo contatto" || fail "the main window takes no keys while the announcement is shown"
xdotool key Escape
xs_wait 5 gone "Inserisci nuovo contatto" || fail "Escape did not close the contact editor"
xs_wait 10 xs_tray_embedded || fail "the tray icon did not embed"
read -r tx ty < <(xs_tray_point) || fail "no tray position"
before=$(xdotool search --onlyvisible --classname brevomatrix 2>/dev/null | wc -l)
click_tray 3
xs_wait 5 bash -c "[ \$(xdotool search --onlyvisible --classname brevomatrix 2>/dev/null | wc -l) -gt $before ]" ||
    fail "the tray menu did not open while the announcement is shown"
xdotool key Escape
sleep 0.5
read -r bx by bw bh < <(xwininfo -id "$box" | awk '/Absolute upper-left X/ {x=$4} /Absolute upper-left Y/ {y=$4}
    /Width/ {w=$2} /Height/ {h=$2} END {print x, y, w, h}')
[ "$by" -ge 0 ] && [ $((by + bh)) -le 768 ] || fail "the announcement box leaves the screen: ${bw}x${bh} at $bx,$by"
xdotool windowactivate --sync "$box"
xdotool key Return
xs_wait 5 gone "Nuova versione di brevomatrix rilevata!!!" || fail "Return did not close the announcement"
echo "ok: the announcement blocks nothing and fits the screen"
fi

if parte 5; then
xs_wait 10 xs_tray_embedded || fail "the tray icon did not embed"
read -r tx ty < <(xs_tray_point) || fail "no tray position"
# 5. Minimised (taskbar button on), the window comes back from the bar's "Mostra Brevomatrix" and
# from a single click on the tray icon.
minimised() { xprop -id "$main" _NET_WM_STATE | grep -q _NET_WM_STATE_HIDDEN; }
xdotool windowminimize --sync "$main"
xs_wait 5 minimised || fail "did not minimise"
sleep 0.5
# The bar's logo, at its left end, opens the bar's menu; past its two toggles, "Mostra Brevomatrix".
xdotool mousemove 12 16 click 3
sleep 0.5
xdotool key Down Down Down Return
xs_wait 5 bash -c "! xprop -id $main _NET_WM_STATE | grep -q _NET_WM_STATE_HIDDEN" ||
    fail "the bar's \"Mostra Brevomatrix\" left the window minimised"
echo "ok: the bar's menu restores a minimised window"
xdotool windowminimize --sync "$main"
xs_wait 5 minimised || fail "did not minimise again"
click_tray 1
xs_wait 5 bash -c "! xprop -id $main _NET_WM_STATE | grep -q _NET_WM_STATE_HIDDEN" ||
    fail "a click on the tray icon left the window minimised"
sleep 1 # a double click's second half would come now
minimised && fail "minimised again after the click"
echo "ok: a click on the tray icon restores a minimised window"
fi
if parte 4 || parte 5; then
termina
kill "$server" && wait "$server" 2>/dev/null || true
server=
unset BREVOMATRIX_UPDATE_URL
fi

# 6. A dark GTK theme orders the buttons "No | Sì": Return still answers "Sì" in "Chiudi
# Brevomatrix", and the program ends.
if ! parte 6; then
    :
elif [ -e /usr/lib/x86_64-linux-gnu/qt6/plugins/platformthemes/libqgtk3.so ]; then
    # Tray only, no bar: the first run's options.
    sed -i '/Preferenze\\opzioni=/d; /Preferenze\\StripOpz=/d' "$XDG_CONFIG_HOME/Brevomatrix/registry.ini"
    export QT_QPA_PLATFORMTHEME=gtk3 GTK_THEME=Adwaita:dark
    avvia scuro
    xs_wait 10 xs_tray_embedded || fail "the tray icon did not embed (dark theme)"
    read -r tx ty < <(xs_tray_point) || fail "no tray position"
    click_tray 3
    sleep 0.6
    # From its default, "Nascondi (Doppio Click)" at the top, up to the last item, "Chiudi Brevomatrix".
    xdotool key Up Return
    xs_wait 10 xs_window "Davvero vuoi chiudermi." || fail "no confirmation box"
    xdotool windowactivate --sync "$(xs_window "Davvero vuoi chiudermi.")"
    sleep 0.3
    xdotool key Return
    timeout 10 tail --pid="$app" -f /dev/null || fail "Return in the Yes/No box did not answer Sì under the dark theme"
    wait "$app" || true
    app=
    xs_no_leak "$work"/app-*.log || fail "the program leaked"
    unset QT_QPA_PLATFORMTHEME GTK_THEME
    echo "ok: Return answers Sì under the dark theme"
else
    echo "skipped: the dark theme (qt6-gtk-platformtheme is not installed)"
fi
