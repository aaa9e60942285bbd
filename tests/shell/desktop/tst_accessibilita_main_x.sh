#!/usr/bin/env bash
# The main window's two pages and the desktop bar as a screen reader sees them (AT-SPI, on a
# private accessibility bus inside a private session bus, on a private X desktop): every showing
# control that takes the focus has a name, in Italian and, once more, under an English session,
# where a few of the names are English. The menus of the queue tree, the phone-book list and the
# bar's text box open from the keyboard (the Menu key, Shift+F10).
# Usage: tst_accessibilita_main_x.sh PROGRAM CLI    Exit 77: the machine lacks what the test needs.
set -euo pipefail
program=$1
cli=$2
here=$(cd "$(dirname "$0")" && pwd)
source "$here/xsessione.sh"

xs_require
launcher=/usr/libexec/at-spi-bus-launcher
for t in dbus-run-session "$launcher"; do
    command -v "$t" >/dev/null || { echo "SKIP: $t is not installed (scripts/deps.sh installs it)"; exit 77; }
done
/usr/bin/python3 -c 'import pyatspi' 2>/dev/null ||
    { echo "SKIP: python3-pyatspi is not installed (scripts/deps.sh installs it)"; exit 77; }
# The accessibility bus is found through the session bus: one of our own, never the user's.
if [ -z "${BREVO_BUS_PRIVATO:-}" ]; then
    BREVO_BUS_PRIVATO=1 exec dbus-run-session -- bash "$0" "$@"
fi

xs_scratch
fail() {
    echo "FAIL: $*"
    cat "$work"/app-*.log 2>/dev/null || true
    exit 1
}

xs_start "$work" || fail "no X desktop"
"$launcher" --launch-immediately >"$work/atspi.log" 2>&1 &
xs_pids+=($!)
xs_home "$work/dati"
unset LANGUAGE LC_ALL LC_MESSAGES QT_QPA_PLATFORMTHEME GTK_THEME
export QT_ACCESSIBILITY=1 QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
cd "$work/dati"
printf '1.4\r\n[Prova]\r\n#mode=HTTPGET\r\n#address=127.0.0.1\r\n#page=send\r\n#okstring=OK\r\n#chars=80\r\ntext=<testo>\r\n' \
    >settings.cfg
"$cli" phonebook add --name Anna --intpref 39 --oppref 347 --number 1234567 >/dev/null
# The desktop bar shown (docked at the top), as the preferences' "Zelvabar" page leaves it.
ini="$XDG_CONFIG_HOME/Brevomatrix/registry.ini"
mkdir -p "$(dirname "$ini")"
printf '[Software]\nBrevomatrix\\Preferenze\\StripOpz=dword:00000015\n' >"$ini"

# How many menus (override-redirect windows) of the program are on screen.
menus() {
    local w n=0
    for w in $(xdotool search --onlyvisible --class brevomatrix 2>/dev/null); do
        xwininfo -id "$w" 2>/dev/null | grep -q 'Override Redirect State: yes' && n=$((n + 1))
    done
    echo "$n"
}
piu_menu() { [ "$(menus)" -gt "$1" ]; }
tanti_menu() { [ "$(menus)" -eq "$1" ]; }
menu_col_tasto() { # menu_col_tasto KEY WHERE: KEY opens a menu, Escape closes it
    local prima
    prima=$(menus)
    xdotool key "$1"
    xs_wait 5 piu_menu "$prima" || fail "$1 opens no menu on $2"
    xdotool key Escape
    xs_wait 5 tanti_menu "$prima" || fail "the menu on $2 stays"
}
menu_da_tastiera() {
    local main
    main=$(xs_window "Brevomatrix ver 1.4")
    xdotool windowactivate --sync "$main"
    sleep 0.3
    # The queue page (the walk ends on it), the tree's first root.
    /usr/bin/python3 "$here/accessibilita.py" brevomatrix --focus "Coda dei messaggi" || fail "the queue tree takes no focus"
    sleep 0.3
    xdotool key Home
    menu_col_tasto Menu "the queue tree"
    menu_col_tasto shift+F10 "the queue tree"
    xdotool key ctrl+Tab
    sleep 0.3
    /usr/bin/python3 "$here/accessibilita.py" brevomatrix --focus Rubrica || fail "the phone-book list takes no focus"
    sleep 0.3
    xdotool key Home
    menu_col_tasto shift+F10 "the phone-book list"
    menu_col_tasto Menu "the phone-book list"
    /usr/bin/python3 "$here/accessibilita.py" brevomatrix --focus "Testo del messaggio" || fail "the text box takes no focus"
    sleep 0.3
    menu_col_tasto shift+F10 "the text box"
}

esegui() { # esegui LABEL LANG [--names NAME...]
    local label=$1 lingua=$2
    shift 2
    LANG=$lingua "$program" >"$work/app-$label.log" 2>&1 &
    app=$!
    xs_wait 20 xs_window "Brevomatrix ver 1.4" || fail "the main window did not open ($label)"
    sleep 1
    local esito=0
    /usr/bin/python3 "$here/accessibilita.py" brevomatrix "Brevomatrix ver 1.4" Zelvabar "$@" || esito=$?
    [ "$label" = it ] && menu_da_tastiera
    kill -TERM "$app"
    timeout 20 tail --pid="$app" -f /dev/null || fail "the program did not end ($label)"
    wait "$app" || true
    app=
    [ "$esito" -eq 0 ] || fail "controls without a name ($label)"
    xs_no_leak "$work/app-$label.log" || fail "the program leaked ($label)"
}

esegui it it_IT.UTF-8 --names Gestore Argomento "Coda dei messaggi" Destinatario
LANGUAGE=en esegui en en_US.UTF-8 --names Provider Subject "Message queue" Recipient
echo "PASS"
