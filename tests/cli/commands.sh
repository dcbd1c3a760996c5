#!/usr/bin/env bash
# The README's two commands as a newcomer runs them, in a scratch copy of the
# tree (no build tree carried over): the main job, then the test command's
# release phase. Fails if either fails, if the demo wrote no contact sheet, or
# if the release phase ran no test.
# Usage: tests/cli/commands.sh [SOURCE_DIR]   (default: this checkout)
set -euo pipefail
src=$(cd "${1:-$(dirname "$0")/../..}" && pwd)
scratch=$(mktemp -d "${TMPDIR:-/tmp}/pixmill-commands.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

# The sources only: tracked and untracked files git does not ignore, or, outside
# git, everything but build trees and demo output.
if git -C "$src" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  (cd "$src" && git ls-files -z --cached --others --exclude-standard) |
    tar -C "$src" --null --ignore-failed-read -T - -cf - 2>/dev/null | tar -C "$scratch" -xf -
else
  tar -C "$src" --exclude='./build*' --exclude=./pixmill-demo -cf - . | tar -C "$scratch" -xf -
fi
cd "$scratch"

fail() { echo "FAIL: $*"; exit 1; }

echo "== main job: bash scripts/demo.sh"
bash scripts/demo.sh >demo.log 2>&1 || { tail -40 demo.log; fail "the main job exited non-zero"; }
[ -s pixmill-demo/contact-sheet.png ] || fail "the main job wrote no contact sheet"
echo "ok: demo ran ($(ls pixmill-demo | wc -l) pictures written)"

echo "== test command, release phase: bash scripts/test.sh release"
rc=0
bash scripts/test.sh release >test.log 2>&1 || rc=$?
sed -n '/^== summary/,$p' test.log
[ $rc -eq 0 ] || { tail -60 test.log; fail "the release phase exited $rc"; }
# Counted from CTest's own log, not from the script's summary.
passed=$(grep -c '^Test Passed' build/Testing/Temporary/LastTest.log 2>/dev/null || true)
[ "${passed:-0}" -gt 0 ] || fail "the release phase ran no test"
echo "ok: the release phase passed $passed tests after the main job"
