#!/usr/bin/env bash
# Installs the package on a clean Debian 12 and starts the installed program there, under Xvfb, as
# the menu entry starts it: its main window must appear, the menu entry and the data folder be there.
# Usage: scripts/check-deb.sh [DEB] [DIR]   (as root; default DEB: built by scripts/package.sh,
# DIR: build-deb/bookworm). Needs debootstrap and the network to the mirror apt uses here.
set -euo pipefail
cd "$(dirname "$0")/.."

deb=${1:-}
if [ -z "$deb" ]; then
    deb=$(scripts/package.sh | tail -1)
fi
deb=$(realpath "$deb")
dir=$(realpath -m "${2:-build-deb/bookworm}")

# The mirror apt already uses on this machine.
mirror=$(sed -n 's/^URIs:[[:space:]]*\([^[:space:]]*\).*/\1/p' /etc/apt/sources.list.d/*.sources 2>/dev/null |
    grep -v -- '-security' | head -1 || true)
if [ -z "$mirror" ] && [ -f /etc/apt/sources.list ]; then
    mirror=$(awk '$1 == "deb" && $3 ~ /^bookworm$/ { print $2; exit }' /etc/apt/sources.list)
fi
mirror=${mirror:-http://deb.debian.org/debian}

pids=()
unmount() {
    for m in "$dir/dev" "$dir/proc"; do
        if mountpoint -q "$m"; then umount "$m" || umount -l "$m"; fi
    done
}
cleanup() {
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
    for p in "${pids[@]}"; do wait "$p" 2>/dev/null || true; done
    unmount
}
trap cleanup EXIT

# A folder left by an earlier run goes, never through a bind mount into this machine.
unmount
if mountpoint -q "$dir/dev" || mountpoint -q "$dir/proc"; then
    echo "check-deb: $dir still has mounts, not removed" >&2
    exit 1
fi
rm -rf --one-file-system "$dir"

# A clean environment inside; run with exec where the pid must be the program's own.
root_env=(env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8)
in_root() { chroot "$dir" "${root_env[@]}" "$@"; }

echo "== debootstrap --variant=minbase bookworm $dir $mirror"
start=$(date +%s)
debootstrap --variant=minbase bookworm "$dir" "$mirror" >"$dir.debootstrap.log" 2>&1 || {
    tail -20 "$dir.debootstrap.log" >&2
    exit 1
}
echo "   $(($(date +%s) - start)) s"
mount --bind /proc "$dir/proc"
mount --bind /dev "$dir/dev"
cp "$deb" "$dir/root/"
name=$(basename "$deb")

echo "== apt-get install ./$name"
start=$(date +%s)
in_root sh -c "cd /root && DEBIAN_FRONTEND=noninteractive apt-get install -y -q ./$name" >"$dir.install.log" 2>&1 || {
    tail -20 "$dir.install.log" >&2
    exit 1
}
grep -E '^(Setting up brevomatrix|[0-9]+ upgraded)' "$dir.install.log" | sed 's/^/   /'
echo "   $(($(date +%s) - start)) s"

echo "== the installed files"
in_root dpkg -L brevomatrix | grep -E '^/usr/(bin/|share/applications/|share/man/man1/|share/metainfo/)' | sed 's/^/   /'
desktop=/usr/share/applications/brevomatrix.desktop
[ -f "$dir$desktop" ] || { echo "check-deb: no menu entry $desktop" >&2; exit 1; }
exec_line=$(sed -n 's/^Exec=//p' "$dir$desktop" | head -1)
echo "   menu entry: Exec=$exec_line"

echo "== Xvfb and xdotool from the chroot's apt"
in_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends xvfb xdotool \
    >"$dir.xvfb.log" 2>&1 || { tail -20 "$dir.xvfb.log" >&2; exit 1; }
rm -f "$dir/tmp/.X11-unix/X77"
chroot "$dir" "${root_env[@]}" Xvfb :77 -screen 0 1024x768x24 -nolisten tcp >"$dir.Xvfb.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do [ -S "$dir/tmp/.X11-unix/X77" ] && break; sleep 0.1; done
[ -S "$dir/tmp/.X11-unix/X77" ] || { echo "check-deb: Xvfb did not start" >&2; exit 1; }

echo "== the menu entry's command, as a user's first start: $exec_line"
# The command line of the entry, field codes dropped; run from / as a menu would.
read -r -a cmd <<<"${exec_line//%[fFuUick]/}"
mkdir -p -m 0700 "$dir/run/user/0"
chroot "$dir" "${root_env[@]}" sh -c 'cd / && exec env DISPLAY=:77 XDG_RUNTIME_DIR=/run/user/0 "$@"' sh "${cmd[@]}" \
    >"$dir.program.log" 2>&1 &
program=$!
pids+=($program)
if ! window=$(timeout 30 chroot "$dir" env DISPLAY=:77 xdotool search --sync --onlyvisible --class Brevomatrix |
    head -1) || [ -z "$window" ]; then
    echo "check-deb: no main window within 30 s; the program said:" >&2
    cat "$dir.program.log" >&2
    exit 1
fi
echo "   window $window: \"$(chroot "$dir" env DISPLAY=:77 xdotool getwindowname "$window")\""
for f in settings.cfg; do
    [ -f "$dir/root/.local/share/brevomatrix/$f" ] || {
        echo "check-deb: the data folder has no $f" >&2
        exit 1
    }
done
echo "   data folder: $(stat -c '%A %n' "$dir/root/.local/share/brevomatrix" | sed "s|$dir||")"
echo "   $(ls "$dir/root/.local/share/brevomatrix" | tr '\n' ' ')"

echo "== orderly end (SIGTERM)"
kill -TERM "$program"
status=0
timeout 20 tail --pid="$program" -f /dev/null || { echo "check-deb: still running 20 s after SIGTERM" >&2; exit 1; }
wait "$program" || status=$?
echo "   exit status $status"
if [ -s "$dir.program.log" ]; then
    echo "   the program said:"
    sed 's/^/   | /' "$dir.program.log"
fi
[ "$status" -eq 0 ] || { echo "check-deb: the program ended with $status" >&2; exit 1; }
echo "check-deb: ok"
