#!/usr/bin/env bash
# Builds pixmill and passes every test: the unit tests, the load test, the
# instruction-set audit, the emulated processors, the huge images, the
# sanitizer builds (ASan/UBSan, and TSan for the concurrency tests), and the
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

echo "== AddressSanitizer and UndefinedBehaviorSanitizer build and tests"
bash scripts/build.sh build-asan -DPIXMILL_SANITIZE=address,undefined -DPIXMILL_BUILD_BENCH=OFF
(cd build-asan && ctest --output-on-failure -j "$(nproc)")

echo "== ThreadSanitizer build and the concurrency tests"
bash scripts/build.sh build-tsan -DPIXMILL_SANITIZE=thread -DPIXMILL_ONLY_CONCURRENCY_TESTS=ON \
    -DPIXMILL_BUILD_BENCH=OFF -DPIXMILL_BUILD_CLI=OFF -DPIXMILL_TIER5_EMULATION=OFF
(cd build-tsan && ctest --output-on-failure -L tsan)

echo "== Windows DLL (MinGW-w64 cross build) and its tests under Wine"
bash scripts/build-windows.sh build-windows
bash tests/wine/run.sh build-windows
