#!/usr/bin/env bash
# The leak check of the suite can fail: the probe loses 4 KB from a slot, and under the suite's own
# ASAN_OPTIONS and LSAN_OPTIONS, with the repository's suppressions, LeakSanitizer must report that
# leak and end the probe with an error. Passes only then.
# Usage: expect_leak.sh PROBE SUPPRESSIONS
set -uo pipefail
probe=$1
supp=$2
export LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$supp"
out=$("$probe" 2>&1)
rc=$?
if [ "$rc" -eq 0 ]; then
    echo "FAIL: the probe's leak went unreported (ASAN_OPTIONS=${ASAN_OPTIONS:-}, LSAN_OPTIONS=$LSAN_OPTIONS)"
    echo "$out"
    exit 1
fi
if ! grep -q "ERROR: LeakSanitizer: detected memory leaks" <<<"$out" ||
    ! grep -q "4096 byte(s) leaked" <<<"$out" || ! grep -q "perdiDaUnoSlot" <<<"$out"; then
    echo "FAIL: the probe ended with $rc without the report of its own leak"
    echo "$out"
    exit 1
fi
echo "ok: the leak from a slot is reported (exit $rc)"
