#!/usr/bin/env bash
# The main window's two pages and the desktop bar as a screen reader sees them (AT-SPI, on a
# private accessibility bus inside a private session bus, on a private X desktop): every showing
# control that takes the focus has a name, in Italian and, once more, under an English session,
# where a few of the names are English.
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

esegui() { # esegui LABEL LANG [--names NAME...]
    local label=$1 lingua=$2
    shift 2
    LANG=$lingua "$program" >"$work/app-$label.log" 2>&1 &
    app=$!
    xs_wait 20 xs_window "Brevomatrix ver 1.4" || fail "the main window did not open ($label)"
    sleep 1
    local esito=0
    /usr/bin/python3 "$here/accessibilita.py" brevomatrix "Brevomatrix ver 1.4" Zelvabar "$@" || esito=$?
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
