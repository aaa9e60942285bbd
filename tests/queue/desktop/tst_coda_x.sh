#!/usr/bin/env bash
# The queue page of the running program on a real X desktop (Xvfb + openbox), driven with xdotool:
# two messages queued with the command-line tool before the start are delivered to the local
# Kannel when F3 is pressed on the queue page, and show under "Messaggi spediti" (a screenshot,
# kept in $BREVO_SCREENSHOT_DIR when set); after the exit the sent file holds both.
# Usage: tst_coda_x.sh PROGRAM CLI KANNEL_PEER    Exit 77: the machine lacks what the test needs.
set -euo pipefail
program=$1
cli=$2
peer=$3
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../../shell/desktop/xsessione.sh"

xs_require
command -v import >/dev/null || { echo "SKIP: import (imagemagick) is not installed"; exit 77; }
[ -x /usr/sbin/bearerbox ] && [ -x /usr/lib/kannel/test/fakesmsc ] ||
    { echo "SKIP: kannel or kannel-extras is not installed"; exit 77; }

xs_scratch
kannel=
fine() {
    [ -n "$kannel" ] && kill "$kannel" 2>/dev/null && wait "$kannel" 2>/dev/null
    xs_cleanup
}
trap fine EXIT

fail() {
    echo "FAIL: $*"
    cat "$work/app.log" 2>/dev/null || true
    xwininfo -root -tree 2>/dev/null | grep -i brevo || true
    if [ -n "${BREVO_SCREENSHOT_DIR:-}" ] && [ -n "${DISPLAY:-}" ]; then
        mkdir -p "$BREVO_SCREENSHOT_DIR"
        import -window root "$BREVO_SCREENSHOT_DIR/coda_x_fallito.png" 2>/dev/null || true
    fi
    exit 1
}

for v in http_proxy https_proxy HTTPS_PROXY all_proxy ALL_PROXY; do unset "$v"; done
mkdir -p "$work/kannel"
"$peer" "$work/kannel" "$work/ricevuti.txt" >"$work/kannel.out" 2>&1 &
kannel=$!
xs_wait 20 grep -q '^porta ' "$work/kannel.out" || fail "Kannel did not come up: $(cat "$work/kannel.out")"
porta=$(awk '/^porta / {print $2}' "$work/kannel.out")

xs_start "$work" || fail "no X desktop"
xs_home "$work/dati"
cd "$work/dati"
# The gateway's user and password stand in the fields themselves: nothing to ask at delivery.
printf '1.4\r\n[Kannel]\r\n#mode=HTTPGET\r\n#address=127.0.0.1\r\n#port=%s\r\n#page=cgi-bin/sendsms\r\n' "$porta" \
    >settings.cfg
printf '#okstring=Accepted for delivery\r\n#chars=160\r\nusername=tester\r\npassword=segreta\r\n' >>settings.cfg
printf 'to=<natpref><numero>\r\ncharset=windows-1252\r\ntext=<testo>\r\n' >>settings.cfg
# A phone book, so that the start-up has nothing to say.
"$cli" phonebook add --name Anna --intpref 39 --oppref 347 --number 1234567 >/dev/null
"$cli" queue add --provider Kannel --to Anna,39,347,1234567 "primo dalla coda" >/dev/null
"$cli" queue add --provider Kannel --to Bruno,39,333,7654321 "secondo dalla coda" >/dev/null

"$program" >"$work/app.log" 2>&1 &
app=$!
xs_wait 20 xs_window "Brevomatrix ver 1.4" || fail "the main window did not open"
main=$(xs_window "Brevomatrix ver 1.4")
xdotool windowactivate --sync "$main"
sleep 0.5
# The queue page, its tree with the pending root open, then F3.
xdotool key ctrl+Tab
sleep 0.5
xdotool key Home Right
sleep 0.3
xdotool key F3

arrivati() { [ "$(cat "$work/ricevuti.txt" 2>/dev/null | wc -l)" -ge 2 ]; }
xs_wait 20 arrivati ||
    fail "Kannel received: $(cat "$work/ricevuti.txt" 2>/dev/null)"
grep -q "primo dalla coda" "$work/ricevuti.txt" || fail "the first message did not arrive"
grep -q "secondo dalla coda" "$work/ricevuti.txt" || fail "the second message did not arrive"
echo "ok: both messages arrived at Kannel"
sleep 1
# The sent root is the last item now: open it.
xdotool key End Right
sleep 0.5

read -r x y w h < <(xwininfo -id "$main" | awk '/Absolute upper-left X/ {x=$4} /Absolute upper-left Y/ {y=$4}
    /Width/ {w=$2} /Height/ {h=$2} END {print x, y, w, h}')
import -window root -crop "${w}x${h}+${x}+${y}" +repage "$work/coda.png"
if [ -n "${BREVO_SCREENSHOT_DIR:-}" ]; then
    mkdir -p "$BREVO_SCREENSHOT_DIR"
    cp "$work/coda.png" "$BREVO_SCREENSHOT_DIR/coda_x.png"
fi

kill -TERM "$app"
wait "$app" || true
app=
xs_no_leak "$work/app.log" || fail "the program leaked"
"$cli" queue list --sent --json >"$work/spediti.json" || fail "the sent file cannot be read"
/usr/bin/python3 - "$work/spediti.json" <<'PY' || fail "the sent list holds something else: $(cat "$work/spediti.json")"
import json, sys
spediti = json.load(open(sys.argv[1], encoding="utf-8"))
assert sorted(m["destinatario"]["name"] for m in spediti) == ["Anna", "Bruno"], spediti
PY
"$cli" queue list --json >"$work/coda.json"
[ "$(/usr/bin/python3 -c 'import json,sys; print(len(json.load(open(sys.argv[1]))))' "$work/coda.json")" = 0 ] ||
    fail "messages left pending: $(cat "$work/coda.json")"
echo "ok: both messages under the sent root"
