#!/usr/bin/env bash
# The window's start-up as a whole process against the two commands that load the same files, with
# 10,000 contacts and 100,000 pending + 100,000 sent messages: `bench_zelvabar --avvio` (the main
# window and the desktop bar built and shown, offscreen) against `queue load-check` followed by
# `phonebook list`, taken in turn; the median of the pairs' ratios. Neither side frees its memory at
# the end. Goal: <= 1.5x.
# Usage: bench/bench_avvio.sh BUILD_DIR [PAIRS]
set -euo pipefail
build=${1:?build folder}
pairs=${2:-15}
cli=$build/src/cli/brevomatrix-cli
window=$build/bench/bench_zelvabar
for f in "$cli" "$window"; do [ -x "$f" ] || { echo "bench_avvio: $f not built" >&2; exit 2; }; done
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
export QT_QPA_PLATFORM=offscreen
"$window" --prepara "$dir" 10000 100000 >/dev/null 2>&1

/usr/bin/python3 - "$cli" "$window" "$dir" "$pairs" <<'PY'
import statistics, subprocess, sys, time
cli, window, d, pairs = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])

def wall(cmds):
    start = time.monotonic()
    for c in cmds:
        subprocess.run(c, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
    return time.monotonic() - start

a = [[window, '--avvio', d]]
b = [[cli, '--dir', d, 'queue', 'load-check'], [cli, '--dir', d, 'phonebook', 'list']]
wall(a); wall(b)
ta, tb, ratios = [], [], []
for _ in range(pairs):
    x, y = wall(a), wall(b)
    ta.append(x); tb.append(y); ratios.append(x / y)
r = statistics.median(ratios)
print(f'window and bar shown {statistics.median(ta) * 1000:6.1f} ms vs load-check + phonebook list '
      f'{statistics.median(tb) * 1000:6.1f} ms = {r:4.2f}x (pairs {min(ratios):.2f}-{max(ratios):.2f}; goal <= 1.5x)')
sys.exit(1 if r > 1.5 else 0)
PY
