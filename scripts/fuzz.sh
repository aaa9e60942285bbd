#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (ASan + UBSan) in their own folder and runs each for a
# bounded time, all at once. Fails on any finding; the input that caused it is kept in BUILD/artifacts/.
#   FUZZ_SECONDS  time per target (default 60)      BREVO_FUZZ_DIR  build folder (default build-fuzz)
# A longer run on all cores: scripts/fuzz-long.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/fuzz-common.sh

build=$fuzz_build_dir
seconds=${FUZZ_SECONDS:-60}
fuzz_build

# Side by side: the wall time stays that of one target however many there are.
echo "== ${#fuzz_targets[@]} targets, ${seconds}s each, side by side"
pids=()
for name in "${fuzz_targets[@]}"; do
    t=fuzz_$name
    work="$build/corpus/$name" # new inputs go here; the committed seeds stay as they are
    mkdir -p "$work"
    args=(-max_total_time="$seconds" -print_final_stats=1 -artifact_prefix="$build/artifacts/$t-")
    read -ra extra <<<"$(fuzz_options "$name")"
    "$build/fuzz/$t" "${args[@]}" "${extra[@]}" "$work" "fuzz/corpus/$name" >"$build/$t.log" 2>&1 &
    pids+=($!)
done

status=0
for i in "${!fuzz_targets[@]}"; do
    t=fuzz_${fuzz_targets[$i]}
    if wait "${pids[$i]}"; then
        runs=$(grep -m1 'stat::number_of_executed_units' "$build/$t.log" | awk '{print $2}')
        echo "$t: ${runs:-?} executions, no finding"
    else
        status=1
        echo "$t: FINDING (log: $build/$t.log)"
        grep -E 'ERROR|SUMMARY|Test unit written' "$build/$t.log" | head -20 || true
    fi
done
exit $status
