#!/usr/bin/env bash
# The pixmill tool end to end: the demo, conversions between every layout,
# multi-frame streams, bands on threads, and the errors (non-zero exit, no
# partial output left behind). Usage: run.sh PIXMILL_BINARY
set -uo pipefail
pixmill=$(realpath "$1")
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cd "$tmp"
passes=0 failures=0
ok() { echo "ok   $1"; passes=$((passes + 1)); }
bad() { echo "FAIL $1"; failures=$((failures + 1)); }
check() { local what=$1; shift; if "$@" >/dev/null 2>&1; then ok "$what"; else bad "$what"; fi; }
# fails WHAT OUTPUT MESSAGE-PATTERN -- COMMAND...: non-zero exit, the message, no OUTPUT file
fails() {
  local what=$1 out=$2 pattern=$3; shift 4
  local msg rc
  msg=$("$@" 2>&1); rc=$?
  if [ $rc -ne 0 ] && [[ "$msg" =~ $pattern ]] && ! ls "$out"* >/dev/null 2>&1; then ok "$what"; else bad "$what (exit $rc: $msg)"; fi
}

check "demo runs and writes its pictures" "$pixmill" demo --out demo
check "contact sheet written" test -s demo/contact-sheet.png
cp demo/00-original.png in.png      # 384 x 256
size=384x256

# Every writable layout and back; 4:2:0 round trips stay close to the picture.
for f in bgra nv12 nv21 i420 y4m; do
  check "png -> $f" "$pixmill" convert in.png "x.$f" --quiet
  check "$f -> png" "$pixmill" convert "x.$f" "back-$f.png" --size $size --quiet
done
check "bgra round trip is exact" bash -c "'$pixmill' convert back-bgra.png rt.bgra --quiet && cmp rt.bgra x.bgra"
check "nv12 frame size" test "$(stat -c %s x.nv12)" -eq $((384 * 256 * 3 / 2))
check "nv12 and nv21 decode alike" cmp back-nv12.png back-nv21.png
check "full-range yuv written" "$pixmill" convert in.png x.yuvf --quiet
check "threads give the same bytes" bash -c "'$pixmill' convert x.nv12 t1.bgra --size $size --quiet &&
  '$pixmill' convert x.nv12 t4.bgra --size $size --threads 4 --quiet && cmp t1.bgra t4.bgra &&
  '$pixmill' convert x.bgra e1.i420 --size $size --quiet && '$pixmill' convert x.bgra e5.i420 --size $size --threads 5 --quiet &&
  cmp e1.i420 e5.i420"
check "alpha option" bash -c "'$pixmill' convert x.nv12 a.bgra --size $size --alpha 7 --quiet &&
  test \"\$(od -An -tu1 -j3 -N1 a.bgra | tr -d ' ')\" = 7"
check "swap twice is the identity" bash -c "'$pixmill' convert x.bgra s.bgra --size $size --swap 2,1,0 --quiet &&
  '$pixmill' convert s.bgra ss.bgra --size $size --swap 2,1,0 --quiet && cmp ss.bgra x.bgra && ! cmp -s s.bgra x.bgra"
check "noise is seeded" bash -c "'$pixmill' convert x.bgra n1.bgra --size $size --noise 0:20:5 --quiet &&
  '$pixmill' convert x.bgra n2.bgra --size $size --noise 0:20:5 --quiet && cmp n1.bgra n2.bgra && ! cmp -s n1.bgra x.bgra"

# Several frames: a raw file of three frames to Y4M and to numbered PNGs.
cat x.nv12 x.nv12 x.nv12 > three.nv12
check "three raw frames to y4m" "$pixmill" convert three.nv12 three.y4m --size $size --quiet
check "y4m holds three frames" test "$(grep -c -a FRAME three.y4m)" -eq 3
check "y4m to numbered pngs" "$pixmill" convert three.y4m "f%02d.png" --quiet
check "three pngs" test -s f00.png -a -s f01.png -a -s f02.png
check "packed 4:2:2 input" bash -c "head -c $((384 * 256 * 2)) /dev/urandom > r.yuy2 &&
  '$pixmill' convert r.yuy2 r.png --size $size --quiet && '$pixmill' convert r.yuy2 u.png --from uyvy --size $size --quiet"

# Errors.
fails "unknown format" out.xyz "cannot tell the format" -- "$pixmill" convert in.png out.xyz
fails "unknown --to format" out.bin "unknown format" -- "$pixmill" convert in.png out.bin --to nv16
fails "missing file" out.png "not a readable PNG" -- "$pixmill" convert nothing.png out.png
fails "damaged png" out.nv12 "PNG" -- bash -c "head -c 300 in.png > cut.png; '$pixmill' convert cut.png out.nv12"
fails "size does not match" out.png "does not match" -- "$pixmill" convert x.nv12 out.png --size 384x250
fails "raw input without size" out.png "needs --size" -- "$pixmill" convert x.nv12 out.png
fails "odd size for a 4:2:0 input" out.png "even width and height" -- "$pixmill" convert x.bgra out.png --from nv12 --size 383x256
fails "odd picture to 4:2:0 says what --crop drops" out.nv12 "--crop to drop the odd last column" -- \
  bash -c "head -c $((383 * 256 * 4)) x.bgra > odd.bgra; '$pixmill' convert odd.bgra odd.png --size 383x256 --quiet; '$pixmill' convert odd.png out.nv12"
check "--crop drops it" bash -c "'$pixmill' convert odd.png crop.nv12 --crop --quiet && test \"\$(stat -c %s crop.nv12)\" -eq $((382 * 256 * 3 / 2))"
fails "no encoder for 4:2:2" out.yuy2 "no encoder" -- "$pixmill" convert in.png out.yuy2
fails "truncated y4m" out.png "truncated" -- bash -c "head -c 100000 three.y4m > cut.y4m; '$pixmill' convert cut.y4m out%d.png --quiet"
fails "several frames into one png" one.png "several frames" -- "$pixmill" convert three.nv12 one.png --size $size --quiet

echo "$passes passed, $failures failed"
[ "$failures" -eq 0 ]
