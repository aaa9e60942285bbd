#!/usr/bin/env bash
# `queue load-check` of 100,000 pending + 100,000 sent messages and `phonebook list` of a
# 10,000-contact book as whole processes, each as a ratio to `cat` of the same files in the same
# run (medians of 7, taken in turn), and the peak memory of load-check over that of an empty folder,
# per message and as a ratio to the files' bytes. Goals: <= 4x cat; <= 3x the bytes. cat's output,
# like the tool's, is read through a pipe; the ratio to cat writing to /dev/null is told beside it.
# Usage: bench/bench_load.sh BUILD_DIR [MESSAGES_PER_FILE] [CONTACTS]
set -euo pipefail
build=${1:?build folder}
count=${2:-100000}
contacts=${3:-10000}
cli=$build/src/cli/brevomatrix-cli
[ -x "$cli" ] || { echo "bench_load: $cli not built" >&2; exit 2; }
src=$(cd "$(dirname "$0")/.." && pwd)
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
mkdir "$dir/full" "$dir/empty"
cp "$src/tests/cli/data/settings.cfg" "$dir/full/"
cp "$src/tests/cli/data/settings.cfg" "$dir/empty/"

/usr/bin/python3 - "$dir/full" "$count" "$contacts" <<'PY'
# The files as the program writes them: a text queued for one to three recipients of the book.
import random, struct, sys
folder, n, ncont = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
rnd = random.Random(17)
def s(b):
    if len(b) < 255: return struct.pack('<B', len(b)) + b
    return b'\xff' + struct.pack('<H', len(b)) + b
def count(k):
    return struct.pack('<H', k) if k < 0xFFFF else struct.pack('<HI', 0xFFFF, k)
def contact(c):
    return struct.pack('<I', 2) + b''.join(s(f) for f in c)
words = (b'ciao domani sera cinema alle otto porta i biglietti non fare tardi ci vediamo davanti al '
         b'solito bar treno in ritardo riunione spostata a').split()
book = [(rnd.choice([b'Mario', b'Luca', b'Giulia', b'Anna', b'Marco']) + b' ' +
         rnd.choice([b'Rossi', b'Bianchi', b'Verdi', b'Romano']) + b' %d' % i,
         rnd.choice([b'', b'', b'ufficio', b'casa']), b'39',
         rnd.choice([b'347', b'348', b'333', b'335', b'320']), b'%07d' % rnd.randrange(10**7))
        for i in range(ncont)]
open(folder + '/Rubrica.dat', 'wb').write(count(ncont) + b''.join(contact(c) for c in book))
def messages(sent):
    out, t, i = [count(n)], 1900000000, 0
    while i < n:
        text = b' '.join(rnd.choice(words) for _ in range(rnd.randrange(4, 24)))
        prov, subj = rnd.choice([b'Blu', b'Blu', b'Corto']), rnd.choice([b'', b'<subsms>/<nofsms> '])
        for _ in range(min(rnd.randrange(1, 4), n - i)):
            state = 4 if sent else rnd.choice([1, 1, 1, 0, 2])
            out.append(struct.pack('<I', 3) + contact(rnd.choice(book)) + s(prov) + s(subj) + s(text) +
                       struct.pack('<iBI', 160, state, 3) + s(b'Mario') + s(b'') + s(b'utente') +
                       struct.pack('<I', t))
            i += 1
        t += rnd.randrange(0, 120)
    return b''.join(out)
open(folder + '/codaSMS.dat', 'wb').write(messages(False))
open(folder + '/sentSMS.dat', 'wb').write(messages(True))
PY

/usr/bin/python3 - "$cli" "$dir" "$count" <<'PY'
import os, statistics, subprocess, sys, time
cli, d, n = sys.argv[1], sys.argv[2], int(sys.argv[3])
full, empty = d + '/full', d + '/empty'
queue = [full + '/codaSMS.dat', full + '/sentSMS.dat']

def run(cmd):
    """Wall seconds and peak resident bytes of one run, its output read through a pipe (a command
    named with a leading '>' writes to /dev/null instead)."""
    quiet = cmd[0].startswith('>')
    cmd = [cmd[0].lstrip('>')] + cmd[1:]
    start = time.monotonic()
    p = subprocess.Popen(cmd, stdout=subprocess.DEVNULL if quiet else subprocess.PIPE, stderr=subprocess.DEVNULL)
    if not quiet:
        for _ in iter(lambda: p.stdout.read(1 << 16), b''):
            pass
    _, status, usage = os.wait4(p.pid, 0)
    p.returncode = os.waitstatus_to_exitcode(status)
    return time.monotonic() - start, usage.ru_maxrss * 1024

def paired(a, b, runs=7):
    """Medians of a and b run in turn after one warm-up, and the median of the pairs' ratios."""
    run(a); run(b)
    ta, tb, ratios, peaks = [], [], [], []
    for _ in range(runs):
        (x, pa), (y, _) = run(a), run(b)
        ta.append(x); tb.append(y); ratios.append(x / y); peaks.append(pa)
    return statistics.median(ta), statistics.median(tb), statistics.median(ratios), statistics.median(peaks)

status = 0
for name, a, b in [
        ('queue load-check', [cli, '--dir', full, 'queue', 'load-check'], ['cat'] + queue),
        ('phonebook list', [cli, '--dir', full, 'phonebook', 'list'], ['cat', full + '/Rubrica.dat'])]:
    ta, tb, r, _ = paired(a, b)
    print(f'{name:17s} {ta * 1000:7.1f} ms vs cat {tb * 1000:6.1f} ms = {r:5.2f}x (goal <= 4x)')
    status |= r > 4
    # The same bytes only read: cat's share above is mostly the pipe, whose speed differs from
    # one machine to the next far more than reading the files does. Told, not held to the goal.
    ta, tb, r, _ = paired(a, ['>cat'] + b[1:])
    print(f'{"":17s} {ta * 1000:7.1f} ms vs cat > /dev/null {tb * 1000:6.1f} ms = {r:5.2f}x')

bytes_ = sum(os.path.getsize(f) for f in queue)
_, _, _, loaded = paired([cli, '--dir', full, 'queue', 'load-check'], [cli, '--dir', empty, 'queue', 'load-check'], 3)
_, _, _, bare = paired([cli, '--dir', empty, 'queue', 'load-check'], ['true'], 3)
per = (loaded - bare) / (2 * n)
print(f'load-check peak   {per:7.0f} bytes a message over an empty folder, {bytes_ / (2 * n):.1f} in the files '
      f'= {per / (bytes_ / (2 * n)):.2f}x (goal <= 3x)')
status |= per > 3 * bytes_ / (2 * n)
sys.exit(status)
PY
