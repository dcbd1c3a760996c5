#!/usr/bin/env bash
# Cross-builds pixmill.dll, its import library and the Windows test programs
# with MinGW-w64. Usage: scripts/build-windows.sh [DIR [cmake options...]]
# (DIR defaults to build-windows; the programs and DLLs land in DIR/bin).
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build-windows}
shift || true
mkdir -p "$dir"
dir=$(cd "$dir" && pwd)

# SIMDe is header-only: expose just its folder to the cross compiler (not the
# rest of /usr/include) so the emulated tier 5 is built and tested too.
extra=()
if [ -d /usr/include/simde ]; then
  mkdir -p "$dir/simde-include"
  ln -sfn /usr/include/simde "$dir/simde-include/simde"
  extra+=("-DCMAKE_CXX_FLAGS=-isystem $dir/simde-include")
fi

bash scripts/build.sh "$dir" \
  -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64-x86_64.cmake" \
  -DCMAKE_RUNTIME_OUTPUT_DIRECTORY="$dir/bin" \
  -DPIXMILL_GTEST_SOURCE_DIR=/usr/src/googletest \
  -DPIXMILL_BUILD_BENCH=OFF -DPIXMILL_BUILD_CLI=OFF -DPIXMILL_WERROR=ON \
  "${extra[@]}" "$@"
