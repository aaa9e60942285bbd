#!/usr/bin/env bash
# The command line tool's start as a whole process: `--version` and `phonebook list` of an empty
# folder against bench_bare_qt (a Qt Core program that makes its application object and reads a
# file), medians of 31 taken in turn, and the libraries each one maps. Goal: <= 1.5x the bare program;
# what the tool maps beyond it is what every command pays for before doing anything.
# Usage: bench/bench_start.sh BUILD_DIR
set -euo pipefail
build=${1:?build folder}
cli=$build/src/cli/brevomatrix-cli
bare=$build/bench/bench_bare_qt
for f in "$cli" "$bare"; do [ -x "$f" ] || { echo "bench_start: $f not built" >&2; exit 2; }; done
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT

/usr/bin/python3 - "$cli" "$bare" "$dir" <<'PY'
import statistics, subprocess, sys, time
cli, bare, empty = sys.argv[1:4]

def wall(cmd):
    start = time.monotonic()
    subprocess.run(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=False)
    return time.monotonic() - start

def mapped(cmd):
    """The files the loader maps for cmd, from its own trace."""
    p = subprocess.run(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, env={'LD_DEBUG': 'files'})
    return len({l.split('file=')[1].split()[0] for l in p.stderr.decode(errors='replace').splitlines()
                if 'file=' in l and ('needed by' in l or 'dynamically loaded' in l)})

status = 0
base = [bare]
for name, cmd in [('--version', [cli, '--version']),
                  ('phonebook list', [cli, '--dir', empty, 'phonebook', 'list'])]:
    wall(cmd); wall(base)
    ta, tb, ratios = [], [], []
    for _ in range(31):
        x, y = wall(cmd), wall(base)
        ta.append(x); tb.append(y); ratios.append(x / y)
    r = statistics.median(ratios)
    print(f'{name:15s} {statistics.median(ta) * 1000:6.2f} ms, {mapped(cmd):2d} libraries vs bare Qt '
          f'{statistics.median(tb) * 1000:6.2f} ms, {mapped(base):2d} libraries = {r:4.2f}x (goal <= 1.5x)')
    status |= r > 1.5
sys.exit(status)
PY
