#!/usr/bin/env bash
# Kills a queuing and delivering process at random moments many times over (default 120 trials)
# and checks after every kill that no acknowledged message is lost and that nothing but the message
# in flight is delivered again. Bounded: the whole soak stops after 15 minutes.
# Usage: bench/crash_soak.sh BUILD_DIR [TRIALS] [SEED]
set -uo pipefail
build=${1:?build folder}
trials=${2:-120}
test=$build/tests/delivery/tst_crash
[ -x "$test" ] || { echo "crash_soak: $test not built" >&2; exit 2; }
export BREVO_CRASH_TRIALS=$trials
[ -n "${3:-}" ] && export BREVO_CRASH_SEED=$3
BREVO_SOURCE_DIR=$(cd "$(dirname "$0")/.." && pwd)
export BREVO_SOURCE_DIR
start=$(date +%s)
out=$(timeout 900 "$test" 2>&1)
status=$?
grep -E 'seed|kills|FAIL' <<<"$out"
echo "crash_soak: $trials trials in $(($(date +%s) - start)) s, exit $status"
exit "$status"
