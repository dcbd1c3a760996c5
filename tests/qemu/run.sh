#!/usr/bin/env bash
# pixmill on emulated processors: `pixmill info` and the unit tests under
# qemu-x86_64 -cpu MODEL, each model once with its own vendor string and once
# with vendor=GenuineOrvex.
#
# usage: run.sh QEMU CLI_STATIC UNIT_TESTS_STATIC CPUID_PROBE PRODUCTION_PROBE_COMMAND [CLI_DYNAMIC]
#
# For every model it checks:
#  - the tier `pixmill info` selects (qemu64 0, core2duo 1, Nehalem 2,
#    SandyBridge 3, Haswell 4) and its status (20 with the model's own vendor,
#    0 with GenuineOrvex);
#  - the cache-size query: status 36 and size -1 with the model's own vendor;
#    with GenuineOrvex status 0 and the size of the leaf-4 walk, which
#    CPUID_PROBE measures independently under the same model;
#  - with its own vendor, the shipped shared libraries (PRODUCTION_PROBE_COMMAND,
#    dynamically linked): the tier their load hook selects, and an export
#    called through the dispatch table gives the right bytes;
#  - with its own vendor, that the emulator executes an instruction of every
#    set up to the model's tier and refuses (SIGILL) every later one;
#  - the unit tests with a filter: every test that is not a tier-variant test
#    (the frame, the exports dispatching through TierIndex, anything a family
#    adds outside the tier harness) plus the tier-variant tests of the tier
#    the model selects (that variant is what the exports reach there), and on
#    Haswell also the emulated tier 5 (it needs AVX2). The harness must report
#    exactly those tiers as executed. Lower tiers run under their own models,
#    on processors that lack every later instruction set.
#    PIXMILL_QEMU_ALL_TIERS=1 runs every tier the model can run instead.
# The configurations run in parallel (PIXMILL_QEMU_JOBS, default nproc).
set -uo pipefail

if [ $# -lt 5 ]; then
    sed -n '2,/^set/p' "$0" | sed '$d' >&2
    exit 2
fi
qemu=$1 cli=$2 unit=$3 probe=$4 production=$5 cli_dynamic=${6:-}
if ! command -v "$qemu" >/dev/null 2>&1; then
    echo "qemu-x86_64 not found (Debian package qemu-user)" >&2
    exit 1
fi
"$qemu" --version | head -1

MODELS=(qemu64:0 core2duo:1 Nehalem:2 SandyBridge:3 Haswell:4)
EXPECTED_VENDOR=GenuineOrvex
jobs=${PIXMILL_QEMU_JOBS:-$(nproc)}
logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT

# Runs a program under the model; qemu's notes on features TCG lacks are dropped.
Emulate() {
    local cpu=$1
    shift
    "$qemu" -cpu "$cpu" "$@" 2> >(grep -v "TCG doesn't support requested feature" >&2)
}

# The gtest filter for a model of tier $1.
Filter() {
    local tier=$1 negative="" t
    if [ "${PIXMILL_QEMU_ALL_TIERS:-0}" = 1 ]; then
        echo "*"  # the harness skips the tiers the model cannot run
        return
    fi
    for t in 0 1 2 3 4 5 5emu; do
        [ "$t" = "$tier" ] && continue
        [ "$t" = 5emu ] && [ "$tier" = 4 ] && continue
        negative+="*/tier$t:*/tier$t/*:"
    done
    echo "*-${negative%:}"
}

# The tiers the harness must report as executed for a model of tier $1.
ExpectedTiers() {
    local tier=$1 list="" t
    if [ "${PIXMILL_QEMU_ALL_TIERS:-0}" = 1 ]; then
        for ((t = 0; t <= tier; ++t)); do list+=" tier$t"; done
    else
        list=" tier$tier"
    fi
    [ "$tier" = 4 ] && list+=" tier5emu"
    echo "${list# }"
}

# One configuration: model $1, tier $2, "own" or "orvex". Writes its log and
# exits non-zero on the first failed check.
RunOne() {
    local model=$1 tier=$2 which=$3 cpu=$1
    [ "$which" = orvex ] && cpu="$model,vendor=$EXPECTED_VENDOR"
    local fail=0 out probe_out vendor leaf4 line status size
    Check() {  # Check DESCRIPTION GOT WANT
        if [ "$2" = "$3" ]; then
            echo "  ok   $1: $2"
        else
            echo "  FAIL $1: got '$2', want '$3'"
            fail=1
        fi
    }
    echo "== -cpu $cpu"
    probe_out=$(Emulate "$cpu" "$probe") || { echo "  FAIL cpuid probe did not run"; return 1; }
    vendor=$(sed -n 's/.*vendor=\([^ ]*\).*/\1/p' <<<"$probe_out")
    leaf4=$(sed -n 's/.*leaf4=\([-0-9]*\).*/\1/p' <<<"$probe_out")
    echo "  probe: $probe_out"
    out=$(Emulate "$cpu" "$cli" info) || { echo "  FAIL pixmill info exited non-zero"; echo "$out"; return 1; }
    sed 's/^/  | /' <<<"$out"
    Check "vendor seen by pixmill" "$(sed -n 's/^vendor: *//p' <<<"$out")" "$vendor"
    line=$(grep '^tier:' <<<"$out")
    Check "tier" "$(sed -n 's/^tier: *\([0-9-]*\).*/\1/p' <<<"$line")" "$tier"
    status=$(sed -n 's/.*(status \([-0-9]*\).*/\1/p' <<<"$line")
    line=$(grep '^cache:' <<<"$out")
    size=$(sed -n 's/^cache: *\([-0-9]*\) bytes.*/\1/p' <<<"$line")
    if [ "$which" = orvex ]; then
        Check "tier status" "$status" 0
        Check "cache-size status" "$(sed -n 's/.*(status \([-0-9]*\).*/\1/p' <<<"$line")" 0
        Check "cache size = leaf-4 walk" "$size" "$leaf4"
        [ "${leaf4:-0}" -gt 0 ] || { echo "  FAIL the probe found no leaf-4 cache"; fail=1; }
    else
        Check "vendor is not $EXPECTED_VENDOR" "$([ "$vendor" != "$EXPECTED_VENDOR" ] && echo yes)" yes
        Check "tier status" "$status" 20
        Check "cache-size status" "$(sed -n 's/.*(status \([-0-9]*\).*/\1/p' <<<"$line")" 36
        Check "cache size" "$size" -1
        # shellcheck disable=SC2086  # a command with its arguments
        Check "shipped libraries: tier at load, exports" "$(Emulate "$cpu" $production)" "tier=$tier exports=ok"
        if [ -n "$cli_dynamic" ]; then
            # The dynamically linked CLI starts with a vendor the C library knows.
            Check "dynamic CLI prints the same" "$([ "$(Emulate "$cpu" "$cli_dynamic" info)" = "$out" ] && echo yes)" yes
        fi
        # The emulator must refuse what the model lacks, or these runs prove
        # nothing about instruction sets: one instruction of each set, with
        # the first tier whose processors have it.
        local isa need got
        for isa in ssse3:1 sse41:2 avx:3 avx2:4 fma:4 bmi2:4 avx512:5; do
            need=${isa##*:} isa=${isa%%:*}
            got=illegal
            Emulate "$cpu" "$probe" "$isa" >/dev/null 2>&1 && got=runs
            Check "$isa instruction" "$got" "$([ "$need" -le "$tier" ] && echo runs || echo illegal)"
        done
    fi
    local filter
    filter=$(Filter "$tier")
    out=$(Emulate "$cpu" "$unit" --gtest_filter="$filter" --gtest_brief=1 2>&1)
    local rc=$?
    grep -E '^\[ *(tiers|PASSED|FAILED) *\]|Failure|error' <<<"$out" | sed 's/^/  | /'
    echo "  filter: $filter"
    Check "unit tests exit status" "$rc" 0
    Check "tiers executed" "$(sed -n 's/^\[ tiers    \] executed: //p' <<<"$out")" "$(ExpectedTiers "$tier")"
    local passed
    passed=$(sed -n 's/^\[  PASSED  \] \([0-9]*\) test.*/\1/p' <<<"$out")
    Check "some tests passed" "$([ "${passed:-0}" -gt 0 ] && echo yes)" yes
    [ $fail = 0 ] && [ $rc = 0 ] || { [ $rc != 0 ] && echo "$out" | tail -40; return 1; }
}

ulimit -c 0  # qemu writes a core file for every SIGILL of the instruction probe
start=$SECONDS
pids=()
names=()
for entry in "${MODELS[@]}"; do
    model=${entry%%:*} tier=${entry##*:}
    for which in own orvex; do
        while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n; done
        RunOne "$model" "$tier" "$which" >"$logs/$model.$which" 2>&1 &
        pids+=($!)
        names+=("$model.$which")
    done
done
failed=0
for i in "${!pids[@]}"; do
    if ! wait "${pids[$i]}"; then
        failed=1
        echo "FAILED: ${names[$i]}"
    fi
done
# Passing configurations in brief, failing ones in full.
for n in "${names[@]}"; do
    if grep -q "FAIL" "$logs/$n"; then
        cat "$logs/$n"
    else
        grep -E '^==|probe:|\| (tier|cache):|PASSED|executed:' "$logs/$n"
    fi
done
echo "qemu phase: ${#names[@]} configurations in $((SECONDS - start)) s, $([ $failed = 0 ] && echo passed || echo FAILED)"
exit $failed
