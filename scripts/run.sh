#!/usr/bin/env bash
# Installs what is missing, builds the program and starts it in its data folder.
set -euo pipefail
src=$(cd "$(dirname "$0")/.." && pwd)
"$src/scripts/deps.sh" run
build=${BREVO_BUILD_DIR:-$src/build-release}
cmake -S "$src" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBREVO_TESTS=OFF -DBREVO_BENCH=OFF >/dev/null
cmake --build "$build" -j "$(nproc)"

# The program works on the files of the folder it starts in, as it always has.
data=${XDG_DATA_HOME:-$HOME/.local/share}/brevomatrix
mkdir -p "$data"
[ -e "$data/settings.cfg" ] || cp "$src/resources/settings.cfg" "$data/settings.cfg"
cd "$data"
if [ -x "$build/src/app/brevomatrix" ]; then
    exec "$build/src/app/brevomatrix" "$@"
fi
exec "$build/src/cli/brevomatrix-cli" "${@:---help}"
