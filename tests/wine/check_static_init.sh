#!/usr/bin/env bash
# The DLL has exactly one static initialiser of its own, the environment
# tuning of frame/load_windows.cpp: fails if any other object linked into
# pixmill.dll (frame, tier variants, export entries) has one.
# Usage: tests/wine/check_static_init.sh BUILD_DIR
set -euo pipefail
build=$1
with=()
count=0
while IFS= read -r obj; do
  count=$((count + 1))
  if x86_64-w64-mingw32-objdump -h "$obj" | grep -Eq '\.(ctors|init_array)'; then
    with+=("${obj#$build/}")
  fi
done < <(find "$build" -name '*.obj' \( -path '*/CMakeFiles/pixmill.dir/*' -o -path '*/CMakeFiles/pixmill_frame.dir/*' \
           -o -regex '.*/CMakeFiles/pixmill_[A-Za-z0-9_]*_\(tier[0-5]\|entries\)\.dir/.*' \) | sort)
if [ "${#with[@]}" -eq 1 ] && [[ "${with[0]}" == */frame/load_windows.cpp.obj ]]; then
  echo "ok: one static initialiser (frame/load_windows.cpp) among the DLL's $count objects"
else
  echo "FAILED: objects of pixmill.dll with static initialisers (want only frame/load_windows.cpp):"
  printf '  %s\n' "${with[@]}"
  exit 1
fi
