#!/usr/bin/env bash
# Reads the export table of pixmill.dll with objdump -p and fails unless it
# has ordinal base 1, 19 entries, no names, and an address at exactly the
# ordinals of the exports built (pixmill.def): all nineteen once every family
# is in the build.
# Usage: tests/wine/check_exports.sh pixmill.dll pixmill.def
set -euo pipefail
dll=$1 def=$2
dump=$(x86_64-w64-mingw32-objdump -p "$dll")
bad=0
expect() {  # description, actual, wanted
  if [ "$2" = "$3" ]; then echo "ok: $1"; else echo "FAILED: $1 (found '$2', want '$3')"; bad=1; fi
}
expect "ordinal base 1" "$(echo "$dump" | sed -n 's/^Ordinal Base[[:space:]]*//p')" 1
expect "19 export address entries" "$(echo "$dump" | sed -n 's/^[[:space:]]*Export Address Table[[:space:]]*\([0-9a-f]*\)$/\1/p' | head -1)" 00000013
expect "no names" "$(echo "$dump" | sed -n 's/^[[:space:]]*\[Name Pointer\/Ordinal\] Table[[:space:]]*//p')" 00000000
names=$(echo "$dump" | sed -n '/^\[Ordinal\/Name Pointer\] Table/,/^$/p' | sed 1d | grep -c '\[' || true)
expect "empty name table" "$names" 0
got=$(echo "$dump" | sed -n 's/^[[:space:]]*\[[[:space:]]*[0-9]*\] +base\[[[:space:]]*\([0-9]*\)\].*/\1/p' | tr '\n' ' ')
want=$(sed -n 's/.*@\([0-9]*\) NONAME.*/\1/p' "$def" | sort -n | tr '\n' ' ')
expect "entries at the built ordinals" "$got" "$want"
count=$(echo "$want" | wc -w)
if [ "$count" -ne 19 ]; then
  echo "note: $count of the 19 exports are in this build"
fi
exit $bad
