#!/usr/bin/env bash
# `queue list` and `queue export` of a 100,000-message queue with TZ unset, as a ratio to the same
# commands with TZ=:/etc/localtime (the same zone, which the C library then reads only once) in the
# same run. Goal: <= 1.2x, the zone looked up once per command rather than once per message.
# Usage: bench/bench_queue_list.sh BUILD_DIR [MESSAGES]
set -euo pipefail
build=${1:?build folder}
count=${2:-100000}
cli=$build/src/cli/brevomatrix-cli
[ -x "$cli" ] || { echo "bench_queue_list: $cli not built" >&2; exit 2; }
src=$(cd "$(dirname "$0")/.." && pwd)
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cp "$src/tests/cli/data/settings.cfg" "$dir/"

# One message queued by the tool, then repeated in the file (the count's 32-bit form above 65534).
"$cli" --dir "$dir" queue add --provider Blu --to Mario,39,347,1234567 --at "2030-01-01 10:00" \
    "ciao a tutti" >/dev/null
/usr/bin/python3 - "$dir/codaSMS.dat" "$count" <<'PY'
import struct, sys
path, n = sys.argv[1], int(sys.argv[2])
record = open(path, 'rb').read()[2:]
head = struct.pack('<H', n) if n < 0xFFFF else struct.pack('<HI', 0xFFFF, n)
open(path, 'wb').write(head + record * n)
PY

# Median of five runs, in milliseconds.
median_ms() {
    local times=()
    for _ in 1 2 3 4 5; do
        local start end
        start=$(date +%s%N)
        "$@" >/dev/null
        end=$(date +%s%N)
        times+=($(((end - start) / 1000000)))
    done
    printf '%s\n' "${times[@]}" | sort -n | sed -n 3p
}

status=0
for what in "queue list" "queue export --pending $dir/out.txt"; do
    # shellcheck disable=SC2086 # the command's words
    unset_ms=$(median_ms env -u TZ "$cli" --dir "$dir" $what)
    # shellcheck disable=SC2086
    set_ms=$(median_ms env TZ=:/etc/localtime "$cli" --dir "$dir" $what)
    ratio=$(awk -v a="$unset_ms" -v b="$set_ms" 'BEGIN { printf "%.2f", a / b }')
    printf '%-14s %d messages: TZ unset %5d ms, TZ set %5d ms = %sx (goal <= 1.2x)\n' \
        "${what%% /*}" "$count" "$unset_ms" "$set_ms" "$ratio"
    awk -v r="$ratio" 'BEGIN { exit !(r <= 1.2) }' || status=1
done
exit $status
