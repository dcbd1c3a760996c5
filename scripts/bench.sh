#!/usr/bin/env bash
# Builds the benchmarks and prints time per call and the ratio of every tier
# to its peer (not part of CI). Extra arguments go to the benchmark binary,
# e.g. scripts/bench.sh --benchmark_filter=CopyPixels3To4 --benchmark_repetitions=3
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
bash scripts/build.sh build >/dev/null
out=build/bench/results.json
nice build/bench/pixmill_bench --benchmark_min_time=0.2 --benchmark_out="$out" --benchmark_out_format=json \
  "$@" >/dev/null
python3 bench/ratios.py "$out"
echo "(results: $out)"
