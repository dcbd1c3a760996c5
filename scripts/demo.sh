#!/usr/bin/env bash
# The main job: build pixmill and run it on this machine.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
bash scripts/build.sh build -DPIXMILL_BUILD_TESTS=OFF -DPIXMILL_BUILD_BENCH=OFF >/dev/null
build/cli/pixmill info
