# A private X desktop for one script: Xvfb on a free display, openbox, trayer as the tray host.
# Sourced; every process is started here and stopped by its own pid in xs_stop.
# Needs: Xvfb, openbox, trayer, xdotool, xwininfo, xprop.

xs_pids=()

xs_missing() {
    local t
    for t in Xvfb openbox trayer xdotool xwininfo xprop; do
        command -v "$t" >/dev/null || { echo "$t"; return 0; }
    done
    return 1
}

# Ends the script with 77 (ctest's skip) when a tool of the session is missing.
xs_require() {
    local tool
    if tool=$(xs_missing); then
        echo "SKIP: $tool is not installed (scripts/deps.sh installs it)"
        exit 77
    fi
}

# A private home for the program in $work (HOME, XDG folders, a 0700 runtime folder) and the
# folders named, made; no update server, so that nothing leaves the machine.
xs_home() {
    export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share"
    export XDG_RUNTIME_DIR="$work/run"
    mkdir -p "$HOME" "$XDG_RUNTIME_DIR" "$@"
    chmod 700 "$XDG_RUNTIME_DIR"
    unset BREVOMATRIX_UPDATE_URL
}

xs_stop() {
    local i
    for ((i = ${#xs_pids[@]} - 1; i >= 0; i--)); do
        kill "${xs_pids[i]}" 2>/dev/null || true
        wait "${xs_pids[i]}" 2>/dev/null || true
    done
    xs_pids=()
}

# xs_wait SECONDS COMMAND...: retries COMMAND every 0.1 s until it succeeds.
xs_wait() {
    local deadline=$((SECONDS + $1))
    shift
    until "$@" >/dev/null 2>&1; do
        [ $SECONDS -lt $deadline ] || return 1
        sleep 0.1
    done
}

# Xvfb alone, on a free display exported as DISPLAY.
xs_xvfb() {
    local work=$1 fifo
    fifo="$work/display"
    : >"$fifo"
    # -displayfd picks a free display number and writes it once the server listens. -noreset: a
    # server resets when its last client goes, closing whatever connection is half made then (a
    # probe that ends just as the window manager connects leaves the session without one).
    Xvfb -displayfd 3 -noreset -screen 0 1024x768x24 -nolisten tcp 3>"$fifo" >"$work/xvfb.log" 2>&1 &
    xs_pids+=($!)
    xs_wait 10 test -s "$fifo" || { echo "Xvfb did not start"; return 1; }
    export DISPLAY=":$(head -n1 "$fifo")"
}

xs_start() {
    local work=$1
    xs_xvfb "$work" || return 1
    openbox >"$work/openbox.log" 2>&1 &
    xs_pids+=($!)
    sleep 0.5 # openbox manages windows only after it has settled
    trayer --edge bottom --align right --widthtype request --height 24 --SetDockType true \
        --SetPartialStrut true >"$work/trayer.log" 2>&1 &
    xs_pids+=($!)
    xs_wait 10 xdotool search --class trayer || { echo "trayer did not start"; return 1; }
}

# Gives the Italian accented letters keys of their own in the server's key map, before a program
# starts: xdotool types a letter the map lacks by remapping a spare key just before pressing it,
# and under load the press can reach the program before the new map does (the letter is lost).
xs_accenti() {
    local liberi lettera i=0
    command -v xmodmap >/dev/null || return 0 # then xdotool remaps, as it otherwise would
    read -r -a liberi < <(xmodmap -pke | awk 'NF == 3 && $2 > 8 {printf "%s ", $2} END {print ""}')
    for lettera in agrave egrave eacute igrave ograve ugrave; do
        [ "$i" -lt "${#liberi[@]}" ] || break
        xmodmap -e "keycode ${liberi[$i]} = $lettera ${lettera^}"
        i=$((i + 1))
    done
}

# The id of the visible window with exactly this title, empty when none.
xs_window() {
    xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n1
}

# The bar window of a program: the dock among its windows.
xs_dock() {
    local w
    for w in $(xdotool search --pid "$1" 2>/dev/null); do
        xprop -id "$w" _NET_WM_WINDOW_TYPE 2>/dev/null | grep -q _NET_WM_WINDOW_TYPE_DOCK && { echo "$w"; return 0; }
    done
    return 1
}

# The tray icon's centre on the screen: trayer's panel holds only ours.
xs_tray_point() {
    local panel
    # awk reads to the end: an early exit would break the pipe under pipefail.
    panel=$(xwininfo -root -tree | awk '/"panel": \("panel" "trayer"\)/ && !p {p = $1} END {print p}')
    [ -n "$panel" ] || return 1
    xwininfo -id "$panel" | awk '/Absolute upper-left X/ {x=$4} /Absolute upper-left Y/ {y=$4}
        /Width/ {w=$2} /Height/ {h=$2} END {print int(x + w - 12), int(y + h / 2)}'
}

# Whether a window of the program sits inside trayer's panel (deeper in the tree than the panel).
xs_tray_embedded() {
    xwininfo -root -tree | awk '
        { match($0, /^ */); depth = RLENGTH }
        /"panel": \("panel" "trayer"\)/ { panel = depth; next }
        panel && depth <= panel { panel = 0 }
        panel && /\("brevomatrix" "Brevomatrix"\)/ { found = 1 }
        END { exit !found }'
}

# A scratch folder in $work for the session and the program, removed on exit together with the
# program (its pid in $app, when started) and the session.
xs_scratch() {
    work=$(mktemp -d)
    app=
    trap xs_cleanup EXIT
}
xs_cleanup() {
    [ -n "$app" ] && kill "$app" 2>/dev/null && wait "$app" 2>/dev/null
    xs_stop
    rm -rf "$work"
}

# Status 1, with the report on stdout, when one of these logs of the program holds a leak report
# (LeakSanitizer writes it when a sanitizer build exits): a program that lives in the tray for days
# must not lose memory in its windows, its tray icon or its bar.
xs_no_leak() {
    local log
    for log in "$@"; do
        [ -f "$log" ] && grep -q "ERROR: LeakSanitizer" "$log" || continue
        echo "leak report in $(basename "$log"):"
        sed -n '/ERROR: LeakSanitizer/,$p' "$log" | head -n 80
        return 1
    done
}
