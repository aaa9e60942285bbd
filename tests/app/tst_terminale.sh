#!/usr/bin/env bash
# What the program answers on a terminal before any window: --help, and without a display one line
# and exit 1 (Qt alone aborts, exit 134, with a screenful about platform plugins).
# Usage: tst_terminale.sh PROGRAM
set -uo pipefail
program=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail=0
bad() { echo "FAIL: $*"; fail=1; }
run() { # run NAME ARGS...: exit status in rc, output in $work/NAME.out/.err
    local nome=$1
    shift
    (cd "$work" && HOME="$work" timeout 20 "$@") >"$work/$nome.out" 2>"$work/$nome.err"
    rc=$?
}
senza=(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM)

run aiuto "${senza[@]}" "$program" --help
[ $rc -eq 0 ] || bad "--help without a display: exit $rc"
grep -q -- '--dir DIR' "$work/aiuto.out" || bad "--help does not name --dir"
grep -q 'XDG_DATA_HOME/brevomatrix' "$work/aiuto.out" || bad "--help does not give the data-folder rule"
grep -q -- '--platform wayland' "$work/aiuto.out" || bad "--help does not say how to choose the platform"
[ ! -s "$work/aiuto.err" ] || bad "--help wrote to stderr: $(cat "$work/aiuto.err")"

# A folder named like an option is a folder, not a request for help.
run dir "${senza[@]}" "$program" --dir --help
[ $rc -eq 1 ] || bad "--dir --help without a display: exit $rc"

run nessuno "${senza[@]}" "$program"
[ $rc -eq 1 ] || bad "no display: exit $rc"
[ "$(wc -l <"$work/nessuno.err")" -eq 1 ] || bad "no display: not one line: $(cat "$work/nessuno.err")"
grep -q 'schermo' "$work/nessuno.err" || bad "no display: the line does not say so"
[ ! -s "$work/nessuno.out" ] || bad "no display: wrote to stdout"
[ -z "$(ls -A "$work" | grep -v -e '\.out$' -e '\.err$')" ] || bad "no display: files made: $(ls -A "$work")"

# A display that is named but not there: still exit 1 with the program's line, no abort.
run spento env -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM DISPLAY=:64999 "$program"
[ $rc -eq 1 ] || bad "display not there: exit $rc"
tail -n1 "$work/spento.err" | grep -q 'impossibile aprire lo schermo :64999' ||
    bad "display not there: $(cat "$work/spento.err")"

# A platform without a display server is Qt's to run: no refusal (the window opens, offscreen).
run offscreen env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=offscreen timeout 3 "$program" --dir "$work"
[ $rc -eq 124 ] || bad "offscreen without a display: exit $rc, $(cat "$work/offscreen.err")"

[ $fail -eq 0 ] && echo "terminal answers OK"
exit $fail
