#!/usr/bin/env bash
# The main job: build pixmill and run its demo on the built-in test picture.
# Writes pixmill-demo/*.png and pixmill-demo/contact-sheet.png and prints the
# error table. Pass --input PICTURE.png to use another picture.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
bash scripts/build.sh build -DPIXMILL_BUILD_TESTS=OFF -DPIXMILL_BUILD_BENCH=OFF >/dev/null
build/cli/pixmill info
echo
build/cli/pixmill demo --out pixmill-demo "$@"
