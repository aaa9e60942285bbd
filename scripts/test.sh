#!/usr/bin/env bash
# Installs what is missing, checks the formatting, builds with ASan+UBSan and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/deps.sh test

echo "== format check (clang-format 14)"
git ls-files '*.cpp' '*.h' | xargs -r clang-format-14 --dry-run -Werror

build=${BREVO_BUILD_DIR:-build-ci}
jobs=$(nproc)
echo "== build ($build, ASan+UBSan)"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBREVO_SANITIZE=ON -DBREVO_WERROR=ON >/dev/null
cmake --build "$build" -j "$jobs"

echo "== tests"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$PWD/tests/lsan.supp}
ctest --test-dir "$build" --output-on-failure -j "$jobs" -LE bench

echo "== Debian package (debhelper, lintian)"
BREVO_JOBS=$jobs scripts/package.sh

if [ -x scripts/fuzz.sh ]; then
    echo "== fuzz (bounded)"
    scripts/fuzz.sh
fi
