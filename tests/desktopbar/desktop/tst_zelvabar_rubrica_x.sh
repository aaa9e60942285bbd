#!/usr/bin/env bash
# Zelvabar on a real X desktop (Xvfb + openbox + trayer), driven with the mouse and the keys: a right
# click on its text box and on its recipient box gives the bar's own menu (its fourth item opens the
# info box); the recipient's tip shows on hover while another window is the active one; with a
# phone book of 30,000 contacts the program is up within 20 seconds and the recipient box holds
# them sorted by name without regard to letter case, equal names in the phone book's order (Home,
# Down and End choose the contacts queued for, read back by the command-line tool).
# Usage: tst_zelvabar_rubrica_x.sh PROGRAM CLI    Exit 77: the machine lacks what the test needs.
set -euo pipefail
program=$1
cli=$2
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../../shell/desktop/xsessione.sh"

xs_require

xs_scratch

fail() {
    echo "FAIL: $*"
    # An open menu would hold the program's end back.
    xdotool key Escape Escape 2>/dev/null || true
    cat "$work"/app*.log 2>/dev/null || true
    for w in $(xdotool search --onlyvisible --name "" 2>/dev/null); do echo "window $w: \"$(xdotool getwindowname "$w")\""; done
    exit 1
}

xs_start "$work" || fail "no X desktop"
xs_home "$work/pochi" "$work/molti"
for d in pochi molti; do
    printf '1.4\r\n[Prova]\r\n#mode=HTTPGET\r\n#address=127.0.0.1\r\n#page=send\r\n#okstring=OK\r\n#chars=80\r\ntext=<testo>\r\n' \
        >"$work/$d/settings.cfg"
done
(cd "$work/pochi" && "$cli" phonebook add --name Bruno --intpref 39 --oppref 333 --number 7654321 >/dev/null)
(cd "$work/pochi" && "$cli" phonebook add --name Anna --description amica --intpref 39 --oppref 347 \
    --number 1234567 >/dev/null)

# 30,000 contacts in random order with mixed letter case, four of them at the ends of the order:
# "AAA Primo" before "aaa primo" (equal without case; the first is earlier in the book), and
# "zzz ultimo" before "ZZZ Ultimo". Every other name begins with a letter from b to y.
/usr/bin/python3 - "$work/molti/Rubrica.dat" <<'PY'
import random, struct, sys
rnd = random.Random(30000)
def stringa(s):
    b = s.encode("cp1252")
    assert len(b) < 255
    return bytes([len(b)]) + b
def parola(n):
    w = "".join(rnd.choice("abcdefghijklmnopqrstuvwxyz") for _ in range(n))
    return w.capitalize() if rnd.random() < 0.7 else w
fissi = {50: ("AAA Primo", "1000001"), 300: ("aaa primo", "1000002"),
         100: ("zzz ultimo", "1000003"), 200: ("ZZZ Ultimo", "1000004")}
out = bytearray(struct.pack("<H", 30000))
for i in range(30000):
    if i in fissi:
        nome, numero = fissi[i]
    else:
        nome = rnd.choice("bcdefghijklmnopqrstuvwxyBCDEFGHIJKLMNOPQRSTUVWXY") + parola(rnd.randint(3, 8)) + " " + parola(rnd.randint(4, 9))
        numero = str(rnd.randint(1000000, 9999999))
    out += struct.pack("<I", 2) + stringa(nome) + stringa("") + stringa("39") + stringa("347") + stringa(numero)
open(sys.argv[1], "wb").write(out)
PY

barra() { xs_dock "$1"; }
# A visible override-redirect window of the program other than those in $fisse (the tray icon):
# a menu or a tip, which Qt gives no window type of their own here.
fisse=
sovrapposta() {
    local w
    for w in $(xdotool search --onlyvisible --pid "$app" 2>/dev/null); do
        case " $fisse " in *" $w "*) continue ;; esac
        xwininfo -id "$w" 2>/dev/null | grep -q 'Override Redirect State: yes' && { echo "$w"; return 0; }
    done
    return 1
}
nessuna_sovrapposta() { ! sovrapposta >/dev/null; }
attiva() { xprop -root _NET_ACTIVE_WINDOW | sed 's/.*# //'; }
avvia() {
    (cd "$work/$1" && exec "$program") >"$work/app-$1.log" 2>&1 &
    app=$!
}
ferma() {
    kill -TERM "$app"
    wait "$app" || true
    app=
    xs_no_leak "$work"/app-*.log || fail "the program leaked"
}

# 1. The bar's menu from the text box and from the recipient box. The bar lies across the top:
# the logo from x 10, the recipient box just right of it, the text box over most of the rest.
avvia pochi
xs_wait 20 xs_window "Brevomatrix ver 1.4" || fail "the main window did not open"
xs_wait 10 barra "$app" || fail "no dock window"
main=$(xs_window "Brevomatrix ver 1.4")
sleep 0.5
fisse=$(while w=$(sovrapposta); do echo "$w"; fisse="$fisse $w"; done | tr '\n' ' ')
for punto in "600 16 text box" "170 16 recipient box"; do
    read -r x y dove <<<"$punto"
    xdotool mousemove "$x" "$y" click 3
    xs_wait 5 sovrapposta || fail "a right click on the bar's $dove gives no menu"
    # Its fourth item is "Info su Zelvabar" in the bar's menu, nothing in a text box's.
    xdotool key Down Down Down Down Return
    xs_wait 5 xs_window Zelvabar || {
        xdotool key Escape
        fail "a right click on the bar's $dove does not give the bar's menu"
    }
    info=$(xs_window Zelvabar)
    xdotool windowactivate --sync "$info" key Return
    xs_wait 5 nessuna_sovrapposta || fail "the menu stayed open"
    xs_wait 5 test -z "$(xs_window Zelvabar)" || fail "the info box did not close"
    echo "ok: a right click on the bar's $dove gives the bar's menu"
done

# 2. The tip on hover while the main window is the active one.
xdotool mousemove 500 400
xs_wait 5 nessuna_sovrapposta || fail "a menu or a tip is still open"
xdotool windowactivate --sync "$main"
xs_wait 5 test "$(attiva)" = "$(printf '0x%x' "$main")" || fail "the main window is not active: $(attiva)"
xdotool mousemove 168 15
sleep 0.2
xdotool mousemove 170 16
xs_wait 5 sovrapposta || fail "no tip on the recipient box while the bar is not the active window"
[ "$(attiva)" = "$(printf '0x%x' "$main")" ] || fail "the hover activated another window: $(attiva)"
echo "ok: the recipient's tip shows on hover while the main window is active"
xdotool mousemove 500 400
ferma

# 3. 30,000 contacts: up within 20 seconds, and the recipient box in order.
inizio=$(date +%s%N)
avvia molti
xs_wait 20 xs_window "Brevomatrix ver 1.4" || fail "with 30,000 contacts the main window was not up in 20 s"
xs_wait 5 barra "$app" || fail "no dock window with 30,000 contacts"
echo "ok: with 30,000 contacts the program was up in $((($(date +%s%N) - inizio) / 1000000)) ms"
sleep 0.5
xdotool mousemove 600 16 click 1
sleep 0.3
for scelta in "Home primo" "Down secondo" "End ultimo"; do
    read -r tasto testo <<<"$scelta"
    # From the text box back to the recipient box, choose, and queue from the text box.
    xdotool key shift+Tab "$tasto" Tab
    xdotool type --delay 20 "$testo"
    xdotool key Return
    sleep 0.3
done
ferma
"$cli" --dir "$work/molti" queue list --json >"$work/coda.json" || fail "the queue file cannot be read"
/usr/bin/python3 - "$work/coda.json" <<'PY' || fail "the recipients are not the ends of the order: $(cat "$work/coda.json")"
import json, sys
coda = json.load(open(sys.argv[1], encoding="utf-8"))
visti = sorted((m["testo"], m["destinatario"]["name"], m["destinatario"]["number"]) for m in coda)
attesi = sorted([("primo", "AAA Primo", "1000001"), ("secondo", "aaa primo", "1000002"),
                 ("ultimo", "ZZZ Ultimo", "1000004")])
assert visti == attesi, visti
PY
echo "ok: the recipient box of 30,000 is in order: first, second and last as expected"
