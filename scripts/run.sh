#!/usr/bin/env bash
# Installs what is missing, builds the program and starts it (it chooses its data folder).
set -euo pipefail
src=$(cd "$(dirname "$0")/.." && pwd)
"$src/scripts/deps.sh" run
build=${BREVO_BUILD_DIR:-$src/build-release}
cmake -S "$src" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBREVO_TESTS=OFF -DBREVO_BENCH=OFF >/dev/null
cmake --build "$build" -j "$(nproc)"

# The program picks its data folder itself (the current one if it holds the program's files,
# else $XDG_DATA_HOME/brevomatrix, which it creates and seeds with the sample settings.cfg);
# --dir DIR chooses another.
if [ -x "$build/src/app/brevomatrix" ]; then
    exec "$build/src/app/brevomatrix" "$@"
fi
# The command-line tool works on the current folder: point it at the program's.
data=${XDG_DATA_HOME:-$HOME/.local/share}/brevomatrix
mkdir -p -m 0700 "$data"
exec "$build/src/cli/brevomatrix-cli" --dir "$data" "${@:---help}"
