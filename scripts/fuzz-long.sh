#!/usr/bin/env bash
# A long fuzzing run anyone can start: builds the targets as scripts/fuzz.sh does, then fuzzes one
# target, or each in turn, until EXECUTIONS inputs have run, on all cores (libFuzzer's fork mode,
# one shared corpus). Out-of-memory and slow inputs count as findings, as crashes do. Fails on a
# finding; the input is kept in BUILD/artifacts/, the log in BUILD/TARGET-long.log.
#   scripts/fuzz-long.sh [TARGET|all] [EXECUTIONS]   TARGET without "fuzz_", e.g. archives (default all)
#   EXECUTIONS default 100000000                     FUZZ_JOBS processes (default: every core)
#   FUZZ_INPUT_TIMEOUT seconds one input may take (default 10)
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/fuzz-common.sh

build=$fuzz_build_dir
which=${1:-all}
runs=${2:-100000000}
jobs=${FUZZ_JOBS:-$(nproc)}
if [ "$which" = all ]; then
    names=("${fuzz_targets[@]}")
else
    names=("${which#fuzz_}")
    [[ " ${fuzz_targets[*]} " == *" ${names[0]} "* ]] || { echo "unknown target: $which" >&2; exit 2; }
fi
fuzz_build

status=0
for name in "${names[@]}"; do
    t=fuzz_$name
    work="$build/corpus/$name"
    mkdir -p "$work"
    log="$build/$t-long.log"
    read -ra extra <<<"$(fuzz_options "$name")"
    echo "== $t: $runs executions on $jobs processes (log: $log)"
    start=$SECONDS
    if "$build/fuzz/$t" -fork="$jobs" -runs="$runs" -ignore_ooms=0 -ignore_timeouts=0 \
        -timeout="${FUZZ_INPUT_TIMEOUT:-10}" -artifact_prefix="$build/artifacts/$t-" "${extra[@]}" \
        "$work" "fuzz/corpus/$name" >"$log" 2>&1; then
        done_runs=$(sed -nE 's/^INFO: fuzzed for ([0-9]+) iterations.*/\1/p; s/^#([0-9]+):.*/\1/p' "$log" | tail -1)
        echo "$t: ${done_runs:-?} executions in $((SECONDS - start)) s, no finding"
    else
        status=1
        echo "$t: FINDING after $((SECONDS - start)) s (log: $log)"
        grep -E 'ERROR|SUMMARY|Test unit written' "$log" | head -20 || true
    fi
done
exit $status
