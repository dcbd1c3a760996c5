#!/usr/bin/env bash
# Builds pixmill and passes every test, in phases:
#   release     release tree `build`: unit, load, packaging, CLI and every other
#               test CTest finds there (all but the labels of the next phases)
#   audit       instruction-set audit of the built libraries
#   qemu        emulated processors (qemu-user)
#   huge        images beyond 2^31 pixels and 4 GiB (about 9 GiB of memory)
#   sanitizers  clang tree `build-fuzz` with ASan/UBSan: unit tests, then the
#               differential fuzzers
#   tsan        ThreadSanitizer tree `build-tsan` with the concurrency tests
#   windows     the DLL cross-built with MinGW-w64, tested under Wine
# Usage: scripts/test.sh [PHASE...]   (no phase: all of them, in this order;
# that is the README's test command and what CI runs).
#
# Every tree is configured with each option it relies on stated, so whatever
# configured a tree before (the demo, a developer) does not change what runs.
# Every ctest call fails when it finds no test, and the run ends with what ran
# in each phase. PIXMILL_JOBS limits build and test parallelism.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${PIXMILL_JOBS:-$(nproc)}
all_phases=(release audit qemu huge sanitizers tsan windows)
phases=("$@")
[ ${#phases[@]} -eq 0 ] && phases=("${all_phases[@]}")
for p in "${phases[@]}"; do
  [[ " ${all_phases[*]} " == *" $p "* ]] || { echo "unknown phase '$p' (phases: ${all_phases[*]})" >&2; exit 2; }
done
bash scripts/deps.sh

summary=()
current=""
report() {
  local rc=$?
  echo
  echo "== summary"
  for line in "${summary[@]}"; do echo "  $line"; done
  if [ $rc -ne 0 ]; then
    echo "  ${current:-set-up}: FAILED (exit $rc)"
  fi
}
log=$(mktemp -d)
trap 'report; rm -rf "$log"' EXIT

# ctest_phase DIR FILTER ARGS...: runs ctest in DIR, fails when it finds no
# test; FILTER "all" prints everything, "output" only the tests' own lines.
# Sets `ran` to the number of tests run and `tiers` to the tiers the test
# programs report as executed.
ctest_phase() {
  local dir=$1 filter=$2; shift 2
  local out=$log/ctest.out
  if [ "$filter" = output ]; then
    (cd "$dir" && ctest --no-tests=error -V "$@") >"$out" 2>&1 || { cat "$out"; return 1; }
    sed -n -e 's/^[0-9]*: //p' -e '/tests passed/p' "$out"
  else
    (cd "$dir" && ctest --no-tests=error --output-on-failure "$@") 2>&1 | tee "$out"
  fi
  ran=$(sed -n 's/.*tests failed out of \([0-9]*\).*/\1/p' "$out" | tail -1)
  [ "${ran:-0}" -gt 0 ] || { echo "ctest in $dir ran no test" >&2; return 1; }
  tiers=$(grep -ho '\[ tiers    \] executed:.*' "$dir/Testing/Temporary/LastTest.log" 2>/dev/null |
          sed 's/.*executed://' | tr ' ' '\n' | grep -v '^$\|^none$' | sort -u | tr '\n' ' ' || true)
}

# The release tree serves the release, audit, qemu and huge phases.
release_built=""
release_tree() {
  [ -n "$release_built" ] && return
  bash scripts/build.sh build -DCMAKE_BUILD_TYPE=Release -DPIXMILL_WERROR=ON \
    -DPIXMILL_BUILD_TESTS=ON -DPIXMILL_BUILD_BENCH=ON -DPIXMILL_BUILD_CLI=ON \
    -DPIXMILL_FUZZ=OFF -DPIXMILL_SANITIZE= -DPIXMILL_ONLY_CONCURRENCY_TESTS=OFF -DPIXMILL_TIER5_EMULATION=ON
  release_built=1
}

phase_release() {
  echo "== release build and tests"
  release_tree
  ctest_phase build all -j "$jobs" -LE 'audit|qemu|huge'
  summary+=("release: $ran tests passed; tiers executed: ${tiers:-none reported}")
}

phase_audit() {
  echo "== instruction-set audit of the built libraries"
  release_tree
  ctest_phase build output -L audit
  summary+=("audit: $ran tests passed")
}

phase_qemu() {
  echo "== emulated processors (qemu-user)"
  release_tree
  ctest_phase build output -L qemu
  local models
  models=$(sed -n 's/.*qemu phase: \([0-9]*\) configurations.*/\1/p' "$log/ctest.out" | tail -1)
  summary+=("qemu: $ran tests passed (${models:-?} processor models and vendors); tiers executed: ${tiers:-none reported}")
}

phase_huge() {
  echo "== huge images (beyond 2^31 pixels and 4 GiB)"
  release_tree
  ctest_phase build output -L huge
  summary+=("huge: $ran tests passed; tiers executed: ${tiers:-none reported}")
}

phase_sanitizers() {
  echo "== clang tree with AddressSanitizer and UndefinedBehaviorSanitizer: unit tests and differential fuzzers"
  # One tree serves both: every object carries the sanitizers and libFuzzer's
  # coverage instrumentation. The instruction-set audit and the packaging test
  # belong to the release tree (sanitizer code and clang's choices differ).
  bash scripts/build.sh build-fuzz -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
    -DCMAKE_BUILD_TYPE=Release -DPIXMILL_FUZZ=ON -DPIXMILL_SANITIZE= -DPIXMILL_BUILD_TESTS=ON \
    -DPIXMILL_BUILD_BENCH=OFF -DPIXMILL_BUILD_CLI=ON -DPIXMILL_ONLY_CONCURRENCY_TESTS=OFF \
    -DPIXMILL_TIER5_EMULATION=ON
  ctest_phase build-fuzz all -j "$jobs" -LE audit -E install_consumer
  local tests=$ran tests_tiers=$tiers
  bash tests/fuzz/run.sh build-fuzz | tee "$log/fuzz.out"
  local runs fuzzers
  runs=$(sed -n 's/^fuzz [a-z0-9]*: \([0-9]*\) runs.*/\1/p' "$log/fuzz.out" | awk '{s += $1} END {print s + 0}')
  fuzzers=$(grep -c '^fuzz [a-z0-9]*: [0-9]* runs' "$log/fuzz.out" || true)
  [ "$fuzzers" -gt 0 ] || { echo "no fuzzer ran" >&2; return 1; }
  summary+=("sanitizers: $tests tests passed; tiers executed: ${tests_tiers:-none reported}")
  summary+=("sanitizers: $fuzzers fuzzers, $runs fuzz runs, no finding")
}

phase_tsan() {
  echo "== ThreadSanitizer build and the concurrency tests"
  bash scripts/build.sh build-tsan -DCMAKE_BUILD_TYPE=Release -DPIXMILL_SANITIZE=thread \
    -DPIXMILL_ONLY_CONCURRENCY_TESTS=ON -DPIXMILL_BUILD_TESTS=ON -DPIXMILL_FUZZ=OFF \
    -DPIXMILL_BUILD_BENCH=OFF -DPIXMILL_BUILD_CLI=OFF -DPIXMILL_TIER5_EMULATION=OFF
  ctest_phase build-tsan all -L tsan
  summary+=("tsan: $ran tests passed")
}

phase_windows() {
  echo "== Windows DLL (MinGW-w64 cross build) and its tests under Wine"
  bash scripts/build-windows.sh build-windows -DCMAKE_BUILD_TYPE=Release -DPIXMILL_BUILD_TESTS=ON \
    -DPIXMILL_FUZZ=OFF -DPIXMILL_SANITIZE= -DPIXMILL_ONLY_CONCURRENCY_TESTS=OFF
  bash tests/wine/run.sh build-windows | tee "$log/wine.out"
  local passed wtiers
  passed=$(sed -n 's/^\[  PASSED  \] \([0-9]*\) test.*/\1/p' "$log/wine.out" | awk '{s += $1} END {print s + 0}')
  [ "$passed" -gt 0 ] || { echo "no unit test passed under Wine" >&2; return 1; }
  wtiers=$(sed -n 's/.*\[ tiers    \] executed://p' "$log/wine.out" | tr ' ' '\n' | grep -v '^$\|^none$' |
           sort -u | tr '\n' ' ' || true)
  summary+=("windows: $passed unit tests passed under Wine, and the DLL, link and export checks; tiers executed: ${wtiers:-none reported}")
}

for p in "${phases[@]}"; do
  current=$p
  "phase_$p"
done
current=""
