#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (ASan + UBSan) in their own folder and runs each for a
# bounded time. Fails on any finding; the input that caused it is kept in BUILD/artifacts/.
#   FUZZ_SECONDS  time per target (default 60)      BREVO_FUZZ_DIR  build folder (default build-fuzz)
# clang 16: libstdc++'s std::expected needs conditionally trivial special members, which clang 14
# lacks; clang 16 has them but does not announce them, hence the __cpp_concepts define.
set -euo pipefail
cd "$(dirname "$0")/.."

build=${BREVO_FUZZ_DIR:-build-fuzz}
seconds=${FUZZ_SECONDS:-60}
targets=(fuzz_loadproviders fuzz_template fuzz_cutting)

CC=clang-16 CXX=clang++-16 cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DBREVO_FUZZ=ON -DBREVO_SANITIZE=ON -DBREVO_TESTS=OFF -DBREVO_BENCH=OFF \
    -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link -D__cpp_concepts=202002L -Wno-macro-redefined" >/dev/null
cmake --build "$build" --target "${targets[@]}"

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$PWD/tests/lsan.supp}
mkdir -p "$build/artifacts"
status=0
for t in "${targets[@]}"; do
    name=${t#fuzz_}
    work="$build/corpus/$name" # new inputs go here; the committed seeds stay as they are
    mkdir -p "$work"
    args=(-max_total_time="$seconds" -print_final_stats=1 -artifact_prefix="$build/artifacts/$t-")
    [ "$t" = fuzz_loadproviders ] && args+=(-dict=fuzz/settings.dict)
    [ "$t" = fuzz_cutting ] && args+=(-max_len=1024)
    echo "== $t (${seconds}s)"
    if "$build/fuzz/$t" "${args[@]}" "$work" "fuzz/corpus/$name" >"$build/$t.log" 2>&1; then
        runs=$(grep -m1 'stat::number_of_executed_units' "$build/$t.log" | awk '{print $2}')
        echo "$t: ${runs:-?} executions, no finding"
    else
        status=1
        echo "$t: FINDING (log: $build/$t.log)"
        grep -E 'ERROR|SUMMARY|Test unit written' "$build/$t.log" | head -20 || true
    fi
done
exit $status
