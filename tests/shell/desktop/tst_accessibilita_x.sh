#!/usr/bin/env bash
# What a screen reader finds in the program's windows, over AT-SPI on a real X desktop: every
# control of the preferences sheet's six pages and of the about box that takes the focus has an
# accessible name (a control without one is read out as its bare role); the main window's controls
# without one are listed, not failed. A second run under an English session finds the English names.
# Usage: tst_accessibilita_x.sh PROGRAM    Exit 77: the machine lacks what the test needs.
set -euo pipefail
program=$1
here=$(cd "$(dirname "$0")" && pwd)
source "$here/xsessione.sh"

xs_require
for tool in dbus-run-session /usr/libexec/at-spi-bus-launcher; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed (scripts/deps.sh installs it)"; exit 77; }
done
/usr/bin/python3 -c 'import pyatspi' 2>/dev/null ||
    { echo "SKIP: python3-pyatspi is not installed (scripts/deps.sh installs it)"; exit 77; }
# A session bus of its own, so that the accessibility bus and the program are this test's alone.
if [ -z "${BREVO_BUS_PRIVATO:-}" ]; then
    BREVO_BUS_PRIVATO=1 exec dbus-run-session -- bash "$0" "$@"
fi
walk() { /usr/bin/python3 "$here/accessibilita.py" brevomatrix "$@"; }

xs_scratch
fail() {
    echo "FAIL: $*"
    cat "$work"/app-*.log 2>/dev/null || true
    exit 1
}
xs_start "$work" || fail "no X desktop"
xs_home "$work/dati"
/usr/libexec/at-spi-bus-launcher --launch-immediately >"$work/atspi.log" 2>&1 &
xs_pids+=($!)
cd "$work/dati"
printf '1.4\r\n[Prova]\r\n#mode=HTTPGET\r\n#address=127.0.0.1\r\n#page=send\r\n#okstring=OK\r\n#chars=80\r\ntext=<testo>\r\n' \
    >settings.cfg
export QT_ACCESSIBILITY=1 QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
unset QT_QPA_PLATFORMTHEME GTK_THEME

# giro LANGUAGE LANG SHEET ABOUT: the program in that language; the sheet's pages and the about box
# walked, each strictly; the names seen go to $work/nomi-LANG.
giro() {
    local lingua=$1 lang=$2 sheet=$3 about=$4 esito=0 main pagina
    LANGUAGE=$lingua LANG=$lang LC_ALL= "$program" >"$work/app-$lang.log" 2>&1 &
    app=$!
    xs_wait 20 xs_window "Brevomatrix ver 1.4" || fail "the main window did not open ($lang)"
    main=$(xs_window "Brevomatrix ver 1.4")
    xdotool windowactivate --sync "$main"
    walk "Brevomatrix ver 1.4" || true
    : >"$work/nomi-$lang"
    # "&Configura", past the credentials submenu, "Modifica preferenze".
    xdotool key alt+c
    sleep 0.3
    xdotool key Down Return
    xs_wait 10 xs_window "$sheet" || fail "the sheet did not open ($lang)"
    xdotool windowactivate --sync "$(xs_window "$sheet")"
    for pagina in 1 2 3 4 5 6; do
        sleep 0.5
        echo "-- $sheet, page $pagina"
        walk "$sheet" --strict --names >"$work/giro" || esito=1
        grep -v '^name:' "$work/giro" || true
        grep '^name:' "$work/giro" >>"$work/nomi-$lang" || true
        xdotool key ctrl+Tab
    done
    xdotool key Escape
    xs_wait 5 bash -c "[ -z \"\$(xdotool search --onlyvisible --name '^$sheet\$')\" ]" || fail "Escape did not close the sheet"
    # Left of "&Principale" the menu bar wraps round to "&?", whose second item opens the box.
    xdotool windowactivate --sync "$main"
    xdotool key alt+p
    sleep 0.3
    xdotool key Left Down Return
    xs_wait 10 xs_window "$about" || fail "the about box did not open ($lang)"
    sleep 0.5
    echo "-- $about"
    walk "$about" --strict --names >"$work/giro" || esito=1
    grep -v '^name:' "$work/giro" || true
    grep '^name:' "$work/giro" >>"$work/nomi-$lang" || true
    kill -TERM "$app"
    timeout 20 tail --pid="$app" -f /dev/null || fail "the program did not end"
    wait "$app" || true
    app=
    return "$esito"
}

giro "" C.UTF-8 Configurazione "Brevomatrix - Info" || fail "controls without an accessible name (Italian)"
echo "ok: every control of the sheet and the about box has a name"
for nome in Utente Messaggio Gestore Connessione Vari Zelvabar "Nome mittente" OK Annulla; do
    grep -qxF "name: $nome" "$work/nomi-C.UTF-8" || fail "no \"$nome\" in the Italian names"
done
giro en en_US.UTF-8 Settings "About Brevomatrix" || fail "controls without an accessible name (English)"
for nome in User Message Provider Connection Miscellaneous Zelvabar "Sender name" OK Cancel; do
    grep -qxF "name: $nome" "$work/nomi-en_US.UTF-8" || fail "no \"$nome\" in the English names"
done
echo "ok: the English session reads English names"
