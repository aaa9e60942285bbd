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

# giro LANGUAGE LANG SHEET ABOUT MAIN NAMES...: the program in that language (MAIN: the key of its
# first menu, "&Principale" or "&Main"); every page of the sheet
# and the about box walked (tests/shell/desktop/accessibilita.py presses each page's tab), no control
# without a name, and each of NAMES the name of one of their controls.
giro() {
    local lingua=$1 lang=$2 sheet=$3 about=$4 primo=$5 esito=0 main
    shift 5
    LANGUAGE=$lingua LANG=$lang LC_ALL= "$program" >"$work/app-$lang.log" 2>&1 &
    app=$!
    xs_wait 20 xs_window "Brevomatrix ver 1.4" || fail "the main window did not open ($lang)"
    main=$(xs_window "Brevomatrix ver 1.4")
    xdotool windowactivate --sync "$main"
    # "&Configura", past the credentials submenu, "Modifica preferenze".
    xdotool key alt+c
    sleep 0.3
    xdotool key Down Return
    xs_wait 10 xs_window "$sheet" || fail "the sheet did not open ($lang)"
    xdotool windowactivate --sync "$(xs_window "$sheet")"
    sleep 0.5
    walk "$sheet" --names "$@" || esito=1
    xdotool key Escape
    xs_wait 5 bash -c "[ -z \"\$(xdotool search --onlyvisible --name '^$sheet\$')\" ]" || fail "Escape did not close the sheet"
    # Left of the first menu the menu bar wraps round to "&?", whose second item opens the box.
    xdotool windowactivate --sync "$main"
    xdotool key "alt+$primo"
    sleep 0.3
    xdotool key Left Down Return
    xs_wait 10 xs_window "$about" || fail "the about box did not open ($lang)"
    sleep 0.5
    walk "$about" || esito=1
    kill -TERM "$app"
    timeout 20 tail --pid="$app" -f /dev/null || fail "the program did not end"
    wait "$app" || true
    app=
    return "$esito"
}

giro "" C.UTF-8 Configurazione "Brevomatrix - Info" p "Nome mittente" "Inizio delle ore di silenzio" \
    "Lunghezza del messaggio" "Spedisci secondo orario" "Visualizza icona nella TaskBar" "Visualizza Zelvabar" \
    OK Annulla || fail "the Italian sheet or about box (above)"
echo "ok: every control of the sheet and the about box has a name"
giro en en_US.UTF-8 Settings "About Brevomatrix" m "Sender name" "Start of the quiet hours" "Message length" \
    "Send on schedule" "Show an icon in the taskbar" "Show Zelvabar" OK Cancel ||
    fail "the English sheet or about box (above)"
echo "ok: the English session reads English names"
