#!/usr/bin/env bash
# Configures and builds one tree. Usage: scripts/build.sh DIR [cmake options...]
# PIXMILL_JOBS sets ninja's parallelism (default: every processor).
set -euo pipefail
cd "$(dirname "$0")/.."
dir=$1
shift
cmake -S . -B "$dir" -G Ninja "$@" >/dev/null || { echo "configuring $dir failed" >&2; exit 1; }
ninja -C "$dir" -j "${PIXMILL_JOBS:-$(nproc)}"
