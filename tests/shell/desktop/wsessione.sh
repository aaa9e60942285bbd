# A private Wayland session for one script: a headless Weston with XWayland, its protocol log
# (weston-debug proto) to see what a native client asks of the compositor, and its screenshooter.
# Sourced after xsessione.sh (xs_wait, xs_pids: every process is stopped by its pid in xs_stop).
# Needs: weston (with --debug for weston-debug and weston-screenshooter), Xwayland.

ws_missing() {
    local t
    for t in weston weston-debug weston-screenshooter Xwayland xdotool xwininfo xprop; do
        command -v "$t" >/dev/null || { echo "$t"; return 0; }
    done
    return 1
}

# ws_start WORK: Weston on the socket brevo-wl in WORK/run (XDG_RUNTIME_DIR), its X display in
# DISPLAY; 1 when Weston does not come up.
ws_start() {
    local work=$1
    export XDG_RUNTIME_DIR="$work/run"
    mkdir -p "$XDG_RUNTIME_DIR"
    chmod 700 "$XDG_RUNTIME_DIR"
    weston --backend=headless-backend.so --use-pixman --xwayland --debug --socket=brevo-wl \
        --width=1024 --height=768 --idle-time=0 --log="$work/weston.log" >/dev/null 2>&1 &
    xs_pids+=($!)
    xs_wait 15 test -S "$XDG_RUNTIME_DIR/brevo-wl" || return 1
    xs_wait 10 grep -q 'xserver listening on display' "$work/weston.log" || return 1
    export WAYLAND_DISPLAY=brevo-wl
    DISPLAY=$(sed -n 's/.*xserver listening on display \(:[0-9]*\).*/\1/p' "$work/weston.log" | head -n1)
    export DISPLAY
    # Every request of every client, from here on.
    weston-debug proto >"$work/proto.log" 2>/dev/null &
    xs_pids+=($!)
    # XWayland starts with its first client; its window manager is up once it names itself.
    xs_wait 20 xprop -root _NET_SUPPORTING_WM_CHECK || return 1
}

# ws_shot FILE: the whole output as a PNG.
ws_shot() {
    local dir
    dir=$(mktemp -d)
    (cd "$dir" && timeout 10 weston-screenshooter >/dev/null 2>&1) || true
    mv "$dir"/*.png "$1" 2>/dev/null
    local rc=$?
    rm -rf "$dir"
    return $rc
}
