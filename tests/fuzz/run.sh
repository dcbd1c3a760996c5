#!/usr/bin/env bash
# Runs every fuzzer of a PIXMILL_FUZZ build tree for a bounded time, a few at
# a time, starting from the committed seed corpus; fails on any finding (a
# crash, a sanitizer report, or a model mismatch, which aborts).
#
# Usage: tests/fuzz/run.sh BUILD_DIR [fuzzer...]
#   FUZZ_SECONDS  time per fuzzer (default 30)
#   FUZZ_JOBS     fuzzers run at once (default 2)
#   FUZZ_OUT      where the working corpora, logs and crash inputs go
#                 (default BUILD_DIR/fuzz-out; the seed corpus is never written)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:?usage: run.sh BUILD_DIR [fuzzer...]}" && pwd)
shift
seconds=${FUZZ_SECONDS:-30}
jobs=${FUZZ_JOBS:-2}
out=${FUZZ_OUT:-$build/fuzz-out}
fuzzers=("$@")
[ ${#fuzzers[@]} -eq 0 ] && fuzzers=(channels copyfill planes swap noise encode decode420 packed)
# Every fuzzer decodes fewer than 40 bytes of arguments; what follows is unread.
max_len=64

run_one() {
    local f=$1 bin=$build/tests/fuzz/pixmill_fuzz_$1
    [ -x "$bin" ] || { echo "fuzz $f: $bin missing (configure with -DPIXMILL_FUZZ=ON)" >&2; return 1; }
    mkdir -p "$out/$f/corpus" "$out/$f/artifacts"
    local rc=0
    "$bin" -max_total_time="$seconds" -max_len=$max_len -timeout=30 -rss_limit_mb=4096 -print_final_stats=1 \
        -artifact_prefix="$out/$f/artifacts/" "$out/$f/corpus" "$here/corpus/$f" >"$out/$f/log" 2>&1 || rc=$?
    local runs
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$out/$f/log")
    if [ $rc -ne 0 ]; then
        echo "fuzz $f: FINDING (exit $rc) after ${runs:-?} runs; log $out/$f/log, inputs in $out/$f/artifacts" >&2
        grep -E "pixmill fuzz finding|ERROR: AddressSanitizer|runtime error|SUMMARY" "$out/$f/log" | head -5 >&2 || true
        return 1
    fi
    echo "fuzz $f: ${runs:-?} runs in ${seconds} s, no finding"
}

mkdir -p "$out"
pids=()
for f in "${fuzzers[@]}"; do
    while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do sleep 1; done
    run_one "$f" &
    pids+=($!)
done
failed=0
for p in "${pids[@]}"; do wait "$p" || failed=1; done
[ $failed -eq 0 ] || { echo "fuzzing found faults" >&2; exit 1; }
echo "fuzzing: ${#fuzzers[@]} fuzzers, ${seconds} s each, no finding"
