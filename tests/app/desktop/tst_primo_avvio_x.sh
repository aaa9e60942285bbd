#!/usr/bin/env bash
# The first starts of a new user on a real X desktop: from the menu entry (its Exec line) and from
# a terminal in a folder without the program's files, the program opens its window in
# $XDG_DATA_HOME/brevomatrix (made 0700, the sample settings.cfg seeded) without any box, and its
# window's class is the menu entry's StartupWMClass; a terminal start in a folder with the files
# and a start with --dir work there, leaving the per-user folder alone.
# Usage: tst_primo_avvio_x.sh PROGRAM    Exit 77: the machine lacks what the test needs.
set -euo pipefail
program=$1
source "$BREVO_SOURCE_DIR/tests/shell/desktop/xsessione.sh"

xs_require
xs_scratch

fail() {
    echo "FAIL: $*"
    xwininfo -root -tree 2>/dev/null | grep -i brevo || true
    cat "$work"/app*.log 2>/dev/null || true
    exit 1
}

xs_start "$work" || fail "no X desktop"
xs_home
utente=$XDG_DATA_HOME/brevomatrix
desktop=$BREVO_SOURCE_DIR/data/brevomatrix.desktop

# avvia NAME FOLDER ARGS...: starts the program in FOLDER; waits for its main window, with no box
# before or beside it; the window's id in $main.
avvia() {
    local nome=$1 dove=$2
    shift 2
    (cd "$dove" && exec "$program" "$@") >"$work/app-$nome.log" 2>&1 &
    app=$!
    xs_wait 20 xs_window "Brevomatrix ver 1.4" || fail "$nome: the main window did not open"
    main=$(xs_window "Brevomatrix ver 1.4")
    sleep 1 # a box raised at the start would be up by now
    local altre
    altre=$(xdotool search --onlyvisible --classname brevomatrix 2>/dev/null | grep -vx "$main" || true)
    for w in $altre; do
        # The desktop bar and the tray icon are the program's too; a dialog is not.
        if xprop -id "$w" _NET_WM_WINDOW_TYPE | grep -q _NET_WM_WINDOW_TYPE_DIALOG; then
            fail "$nome: a box at the start: $(xprop -id "$w" WM_NAME)"
        fi
    done
}
ferma() {
    kill -TERM "$app"
    timeout 20 tail --pid="$app" -f /dev/null || fail "$1: SIGTERM did not end it"
    wait "$app" || fail "$1: exit $? after SIGTERM"
    app=
}

# 1. The menu entry's own command, from $HOME as a menu starts it.
exec_line=$(sed -n 's/^Exec=brevomatrix//p' "$desktop")
# shellcheck disable=SC2086 # the options of the Exec line, split as the menu splits them
avvia menu "$HOME" $exec_line
classe=$(xprop -id "$main" WM_CLASS | sed 's/.*", "\(.*\)"$/\1/')
atteso=$(sed -n 's/^StartupWMClass=//p' "$desktop")
[ "$classe" = "$atteso" ] || fail "WM_CLASS class '$classe', the menu entry says '$atteso'"
[ -d "$utente" ] || fail "no $utente"
[ "$(stat -c %a "$utente")" = 700 ] || fail "$utente has mode $(stat -c %a "$utente")"
cmp -s "$utente/settings.cfg" "$BREVO_SOURCE_DIR/resources/settings.cfg" || fail "settings.cfg not seeded"
[ -e "$utente/.brevomatrix.lock" ] || fail "the program is not working in $utente"
ferma menu
[ -f "$utente/Rubrica.dat" ] || fail "the phone book was not written into $utente"
for f in Rubrica.dat codaSMS.dat sentSMS.dat settings.cfg; do
    [ ! -e "$HOME/$f" ] || fail "$f written into HOME"
done
echo "ok: menu start in $utente, class $classe, no box"

# The user's edited settings.cfg survives the next start.
echo "; mio" >>"$utente/settings.cfg"
cp "$utente/settings.cfg" "$work/mio.cfg"

# 2. A terminal in a folder without the program's files: the per-user folder again.
mkdir "$work/vuota"
avvia vuota "$work/vuota"
ferma vuota
[ -z "$(ls -A "$work/vuota")" ] || fail "files written into a folder without the program's files: $(ls -A "$work/vuota")"
cmp -s "$utente/settings.cfg" "$work/mio.cfg" || fail "the user's settings.cfg was overwritten"
echo "ok: terminal start without files uses $utente"

# 3. A terminal in a folder holding the files works there; 4. --dir works in the folder named.
mkdir "$work/propria" "$work/altra"
cp "$BREVO_SOURCE_DIR/resources/settings.cfg" "$work/propria/"
rm "$utente/Rubrica.dat"
avvia propria "$work/propria"
ferma propria
[ -f "$work/propria/Rubrica.dat" ] || fail "terminal start in a folder with files did not work there"
avvia dir "$work/vuota" --dir "$work/altra"
ferma dir
[ -f "$work/altra/Rubrica.dat" ] && [ -f "$work/altra/settings.cfg" ] || fail "--dir did not work in its folder"
[ ! -e "$utente/Rubrica.dat" ] || fail "the per-user folder was used besides the chosen one"
echo "ok: folder with files and --dir"

# 5. --dir naming no folder: one line, exit 2, no window.
set +e
"$program" --dir "$work/manca" >"$work/app-manca.log" 2>&1
rc=$?
set -e
[ $rc -eq 2 ] || fail "--dir with a missing folder: exit $rc"
[ "$(wc -l <"$work/app-manca.log")" -ge 1 ] && grep -q "manca" "$work/app-manca.log" ||
    fail "--dir with a missing folder did not say so"
echo "ok: --dir with a missing folder"
