#!/usr/bin/env bash
# The main job: build pixmill and run its demo on the built-in test picture.
# Writes pixmill-demo/*.png and pixmill-demo/contact-sheet.png and prints the
# error table. Pass --input PICTURE.png to use another picture.
#
# The demo has a tree of its own, build-demo (library and tool only), with
# every option it relies on stated, so it neither depends on nor changes the
# trees of scripts/test.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
bash scripts/build.sh build-demo -DCMAKE_BUILD_TYPE=Release -DPIXMILL_BUILD_CLI=ON \
  -DPIXMILL_BUILD_TESTS=OFF -DPIXMILL_BUILD_BENCH=OFF -DPIXMILL_FUZZ=OFF -DPIXMILL_SANITIZE= >/dev/null
build-demo/cli/pixmill info
echo
build-demo/cli/pixmill demo --out pixmill-demo "$@"
