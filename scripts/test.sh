#!/usr/bin/env bash
# Builds pixmill and passes every test: the unit tests, the load test, the
# instruction-set audit, the emulated processors, the huge images, a clang
# ASan/UBSan tree with the unit tests and the differential fuzzers, a TSan
# tree with the concurrency tests, and the
# Windows DLL cross-built with MinGW-w64 and tested under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh

echo "== release build and tests"
bash scripts/build.sh build -DPIXMILL_WERROR=ON
(cd build && ctest --output-on-failure -j "$(nproc)" -LE 'audit|qemu|huge')

echo "== instruction-set audit of the built libraries"
(cd build && ctest -V -L audit | sed -n "s/^[0-9]*: //p")

echo "== emulated processors (qemu-user)"
(cd build && ctest -V -L qemu | sed -n 's/^[0-9]*: //p')

echo "== huge images (beyond 2^31 pixels and 4 GiB)"
(cd build && ctest -V -L huge | sed -n 's/^[0-9]*: //p')

echo "== clang tree with AddressSanitizer and UndefinedBehaviorSanitizer: unit tests and differential fuzzers"
# One tree serves both: every object carries the sanitizers and libFuzzer's
# coverage instrumentation. The instruction-set audit and the packaging test
# belong to the release tree (sanitizer code and clang's choices differ).
bash scripts/build.sh build-fuzz -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 -DPIXMILL_FUZZ=ON \
  -DPIXMILL_BUILD_BENCH=OFF
(cd build-fuzz && ctest --output-on-failure -j "$(nproc)" -LE audit -E install_consumer)
bash tests/fuzz/run.sh build-fuzz

echo "== ThreadSanitizer build and the concurrency tests"
bash scripts/build.sh build-tsan -DPIXMILL_SANITIZE=thread -DPIXMILL_ONLY_CONCURRENCY_TESTS=ON \
    -DPIXMILL_BUILD_BENCH=OFF -DPIXMILL_BUILD_CLI=OFF -DPIXMILL_TIER5_EMULATION=OFF
(cd build-tsan && ctest --output-on-failure -L tsan)

echo "== Windows DLL (MinGW-w64 cross build) and its tests under Wine"
bash scripts/build-windows.sh build-windows
bash tests/wine/run.sh build-windows
