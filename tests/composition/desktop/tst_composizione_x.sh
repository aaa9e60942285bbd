#!/usr/bin/env bash
# The composition page of the running program on a real X desktop (Xvfb + openbox), driven with
# xdotool: a 200-character text with accents typed into it shows two colours on screen, it is
# queued for every contact of the phone book with the default button, and after the program ends
# the queue file holds it, read back by the command-line tool.
# Usage: tst_composizione_x.sh PROGRAM CLI    Exit 77: the machine lacks what the test needs.
set -euo pipefail
program=$1
cli=$2
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../../shell/desktop/xsessione.sh"

xs_require
for tool in import convert; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool (imagemagick) is not installed"; exit 77; }
done

xs_scratch

fail() {
    echo "FAIL: $*"
    cat "$work/app.log" 2>/dev/null || true
    exit 1
}

xs_start "$work" || fail "no X desktop"
xs_accenti
xs_home "$work/dati"
cd "$work/dati"
# A gateway without a login, so that queuing asks nothing; 80 characters make three parts of 200.
printf '1.4\r\n[Prova]\r\n#mode=HTTPGET\r\n#address=127.0.0.1\r\n#page=send\r\n#okstring=OK\r\n#chars=80\r\ntext=<testo>\r\n' \
    >settings.cfg
"$cli" phonebook add --name Anna --intpref 39 --oppref 347 --number 1234567 >/dev/null
"$cli" phonebook add --name Bruno --intpref 39 --oppref 333 --number 7654321 >/dev/null

"$program" >"$work/app.log" 2>&1 &
app=$!
xs_wait 20 xs_window "Brevomatrix ver 1.4" || fail "the main window did not open"
main=$(xs_window "Brevomatrix ver 1.4")
xdotool windowactivate --sync "$main"
sleep 0.5

testo="Perché la città è così lontana? Là dove il mare è più blu, ci sarà un caffè per tutti e già domani "
testo+="partiremo all'alba, perché così si fa: niente più attese, solo la strada e qualche canzone, sì o no!!"
# The accented letters have keys of their own (xs_accenti). Where xmodmap is missing, xdotool maps
# each to a spare key just before it presses it, and the first presses of a new mapping can reach
# the program before the key map does; within one xdotool run the mappings stay. So one run types
# the accented letters into the subject ("&Argomento") first, a Tab leads on to the text box, the
# text follows; the subject is emptied afterwards.
xdotool key alt+a
xdotool type --delay 15 "àèéìòù àèéìòù àèéìòù	$testo"
xdotool key alt+a ctrl+a BackSpace
sleep 0.5

read -r x y w h < <(xwininfo -id "$main" | awk '/Absolute upper-left X/ {x=$4} /Absolute upper-left Y/ {y=$4}
    /Width/ {w=$2} /Height/ {h=$2} END {print x, y, w, h}')
import -window root -crop "${w}x${h}+${x}+${y}" +repage "$work/pagina.png"
# Red pixels (the even parts) beside the dark ones of the odd parts.
rossi=$(convert "$work/pagina.png" -fuzz 25% -fill black +opaque '#FF0000' -fill white -opaque '#FF0000' \
    -colorspace gray -format '%[fx:round(mean*w*h)]' info:)
[ "$rossi" -gt 50 ] || fail "no red part on screen ($rossi red pixels)"
echo "ok: two colours on screen ($rossi red pixels)"

# "&Rubrica", "Seleziona &tutti i contatti"; then Return on the provider box presses the default
# button "Accoda il/gli SMS".
xdotool key alt+r
sleep 0.3
xdotool key t Return # "t" is shared with "Salva la rubrica come &testo": it picks, Return chooses
sleep 0.3
xdotool key alt+g Return
sleep 0.5

kill -TERM "$app"
wait "$app" || true
app=
xs_no_leak "$work/app.log" || fail "the program leaked"
[ -s codaSMS.dat ] || fail "no queue file"
"$cli" queue list --json >"$work/coda.json" || fail "the queue file cannot be read"
tutti=0
command -v xmodmap >/dev/null && tutti=1 # the letters have keys of their own: none may be lost
/usr/bin/python3 - "$work/coda.json" "$testo" "$tutti" <<'EOF' || fail "the queue holds something else: $(cat "$work/coda.json")"
import json, sys
coda = json.load(open(sys.argv[1], encoding="utf-8"))
testo = sys.argv[2]
assert len(testo) == 200, len(testo)
assert len(coda) == 2, len(coda)
assert sorted(m["destinatario"]["name"] for m in coda) == ["Anna", "Bruno"], coda
assert coda[0]["testo"] == coda[1]["testo"], coda
# Now and then the X server drops an accented key that xdotool remapped an instant before (see
# above); nothing else may differ: every plain character arrives, and no letter arrives garbled.
got = coda[0]["testo"]
i = 0
for ch in testo:
    if i < len(got) and got[i] == ch:
        i += 1
    else:
        assert ord(ch) > 127, "lost or garbled %r at %d: %r" % (ch, i, got)
assert i == len(got), got
accenti = sum(1 for ch in testo if ord(ch) > 127)
arrivati = sum(1 for ch in got if ord(ch) > 127)
assert arrivati == accenti if sys.argv[3] == "1" else arrivati >= accenti // 2, (arrivati, accenti)
print("ok: %d of %d accented letters arrived" % (arrivati, accenti))
EOF
echo "ok: two messages queued with the text"
