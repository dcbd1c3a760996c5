#!/usr/bin/env bash
# Checks the cross-built DLL and runs the Windows tests under Wine, in a fresh
# Wine prefix made for this run and removed afterwards.
# Usage: tests/wine/run.sh BUILD_DIR   (a tree made by scripts/build-windows.sh)
set -euo pipefail
build=$(cd "${1:?usage: tests/wine/run.sh BUILD_DIR}" && pwd)
bin=$build/bin
here=$(cd "$(dirname "$0")" && pwd)
objdump=x86_64-w64-mingw32-objdump

# Debian's wine64 package alone has no /usr/bin/wine; use its loader directly.
if [ -x /usr/lib/wine/wine64 ]; then
  WINE=/usr/lib/wine/wine64
  export WINESERVER=/usr/lib/wine/wineserver64
else
  WINE=$(command -v wine64 || command -v wine)
  export WINESERVER=$(command -v wineserver64 || command -v wineserver)
fi

failed=0
step() { echo "-- $*"; }
fail() { echo "FAILED: $*"; failed=1; }

step "export table of pixmill.dll (objdump -p)"
bash "$here/check_exports.sh" "$bin/pixmill.dll" "$build/generated/pixmill.def" || failed=1

step "static initialisers of pixmill.dll"
bash "$here/check_static_init.sh" "$build" || failed=1

step "tier 3..5 code keeps 32-byte values off aligned stack slots"
python3 "$here/check_stack_moves.py" "$build" || failed=1

step "the C program links by name and imports by ordinal only"
imports=$($objdump -p "$bin/pixmill_link_test.exe" | sed -n '/DLL Name: pixmill.dll/,/^$/p')
if echo "$imports" | grep -q '<none>' && ! echo "$imports" | grep -Eq '^\s+[0-9a-f]+\s+[0-9a-f]+\s+[A-Za-z_]'; then
  echo "ok: pixmill_link_test.exe imports from pixmill.dll by ordinal:"
  echo "$imports" | sed -n '3,$p'
else
  fail "unexpected imports from pixmill.dll:"; echo "$imports"
fi

prefix=$(mktemp -d "${TMPDIR:-/tmp}/pixmill-wine.XXXXXX")
# The wineserver of a prefix keeps its socket in a directory named after the
# prefix's device and inode (under /tmp/wine-* or /tmp/.wine-UID).
server=$(printf 'server-%x-%x' "0x$(stat -c %D "$prefix")" "$(stat -c %i "$prefix")")
cleanup() {
  WINEPREFIX=$prefix timeout 30 "$WINESERVER" -k >/dev/null 2>&1 || true
  rm -rf "$prefix"
  for d in /tmp/wine-*/"$server" "/tmp/.wine-$(id -u)/$server"; do
    if [ -d "$d" ]; then rm -rf "$d"; rmdir "$(dirname "$d")" 2>/dev/null || true; fi
  done
}
trap cleanup EXIT
export WINEPREFIX=$prefix WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="

step "fresh Wine prefix $prefix"
t0=$(date +%s)
if ! timeout 300 "$WINE" wineboot -i >"$prefix.boot.log" 2>&1; then
  cat "$prefix.boot.log"; rm -f "$prefix.boot.log"
  echo "FAILED: wineboot did not finish within 300 s"; exit 1
fi
rm -f "$prefix.boot.log"
timeout 60 "$WINESERVER" -w || true
echo "prefix ready in $(( $(date +%s) - t0 )) s"

# Runs a Windows program with a time limit; prints its output.
run() {
  local limit=$1; shift
  timeout --kill-after=10 "$limit" "$WINE" "$@" 2>&1 | tr -d '\r'
  return "${PIPESTATUS[0]}"
}
winpath() { echo "Z:${1//\//\\}"; }
dll=$(winpath "$bin/pixmill.dll")
tiers=$(winpath "$bin/pixmill_tiers.dll")

step "pixmill_dll_test load"
run 120 "$bin/pixmill_dll_test.exe" load "$dll" "$tiers" || fail "pixmill_dll_test load"

step "pixmill_dll_test locked (HKCU\\Environment read-only)"
rc=0
run 120 "$bin/pixmill_dll_test.exe" locked "$dll" "$tiers" || rc=$?
if [ "$rc" -eq 77 ]; then
  echo "skipped: the registry key cannot be made read-only under this Wine"
elif [ "$rc" -ne 0 ]; then
  fail "pixmill_dll_test locked"
fi

step "pixmill_link_test"
run 60 "$bin/pixmill_link_test.exe" || fail "pixmill_link_test"

step "unit tests (cross-built GoogleTest suite)"
run 600 "$bin/pixmill_unit_tests.exe" --gtest_brief=1 || fail "pixmill_unit_tests"

[ "$failed" -eq 0 ] && echo "== Wine tests passed" || echo "== Wine tests FAILED"
exit "$failed"
