#!/usr/bin/env bash
# Two checks of pixmill against ffmpeg (Debian's `ffmpeg` package):
# - decoding: the same NV12, NV21, I420, YUY2 and UYVY frames decoded by both
#   (BT.601 studio range, chroma by nearest neighbour on both sides), with the
#   maximum and mean difference per channel printed; a layout or byte-order
#   fault shows as a large difference;
# - repacks: clips of ffmpeg's testsrc2 at an even and an odd size moved
#   between the 4:2:0 layouts (Y4M, I420, NV12, NV21) and among the packed
#   4:2:2 ones (YUY2, YVYU, UYVY) by both; every one must be byte-identical,
#   or the script fails.
# Usage: ffmpeg.sh PIXMILL_BINARY [PICTURE.png]
set -euo pipefail
command -v ffmpeg >/dev/null || { echo "needs ffmpeg: apt-get install -y ffmpeg" >&2; exit 1; }
pixmill=$(realpath "$1")
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
if [ $# -ge 2 ]; then
  cp "$2" "$tmp/in.png"
else
  "$pixmill" demo --out "$tmp/demo" >/dev/null
  cp "$tmp/demo/00-original.png" "$tmp/in.png"
fi
size=$(ffprobe -v error -select_streams v:0 -show_entries stream=width,height -of csv=s=x:p=0 "$tmp/in.png")
w=${size%x*}; h=${size#*x}
w=$((w / 2 * 2)); h=$((h / 2 * 2)); size=${w}x${h}
ff() { ffmpeg -v error -y "$@"; }
ff -i "$tmp/in.png" -vf "crop=$w:$h:0:0" -pix_fmt bgra -f rawvideo "$tmp/in.bgra"

# The frames: 4:2:0 ones from pixmill's encoders, 4:2:2 ones from ffmpeg.
for f in nv12 nv21 i420; do
  "$pixmill" convert "$tmp/in.bgra" "$tmp/x.$f" --size "$size" --quiet
done
ff -f rawvideo -pix_fmt bgra -s "$size" -i "$tmp/in.bgra" -pix_fmt yuyv422 -f rawvideo "$tmp/x.yuy2"
ff -f rawvideo -pix_fmt bgra -s "$size" -i "$tmp/in.bgra" -pix_fmt uyvy422 -f rawvideo "$tmp/x.uyvy"

printf '%-6s %-22s %-22s %-22s\n' layout "blue max/mean" "green max/mean" "red max/mean"
for pair in nv12:nv12 nv21:nv21 i420:yuv420p yuy2:yuyv422 uyvy:uyvy422; do
  ours=${pair%:*}; theirs=${pair#*:}
  "$pixmill" convert "$tmp/x.$ours" "$tmp/ours.bgra" --size "$size" --quiet
  ff -f rawvideo -pix_fmt "$theirs" -s "$size" -color_range tv -colorspace bt470bg -i "$tmp/x.$ours" \
     -sws_flags neighbor+accurate_rnd+full_chroma_int -pix_fmt bgra -f rawvideo "$tmp/theirs.bgra"
  python3 - "$tmp/ours.bgra" "$tmp/theirs.bgra" "$ours" <<'PY'
import sys
a = open(sys.argv[1], 'rb').read(); b = open(sys.argv[2], 'rb').read()
assert len(a) == len(b), (len(a), len(b))
out = []
for c in range(3):
    d = [abs(a[i] - b[i]) for i in range(c, len(a), 4)]
    out.append('%3d / %.3f' % (max(d), sum(d) / len(d)))
print('%-6s %-22s %-22s %-22s' % (sys.argv[3], *out))
PY
done

# Repacks: byte for byte what ffmpeg writes for the same request.
ff_fmt() { case $1 in i420) echo yuv420p;; yuy2) echo yuyv422;; yvyu) echo yvyu422;; uyvy) echo uyvy422;; *) echo "$1";; esac; }
same() {  # WHAT FILE1 FILE2
  if cmp -s "$2" "$3"; then echo "same   $1"; else echo "DIFFER $1"; mismatches=$((mismatches + 1)); fi
}
mismatches=0
echo
for s in 320x240 321x241; do
  clip=$tmp/clip$s.y4m
  ff -f lavfi -i "testsrc2=s=640x480:r=25:d=0.4" -vf "scale=${s/x/:}" -pix_fmt yuv420p "$clip"
  for to in i420 nv12 nv21; do
    "$pixmill" convert "$clip" "$tmp/ours.$to" --quiet
    ff -i "$clip" -f rawvideo -pix_fmt "$(ff_fmt $to)" "$tmp/theirs.$to"
    same "$s y4m -> $to" "$tmp/ours.$to" "$tmp/theirs.$to"
  done
  for from in i420 nv12 nv21; do
    for to in i420 nv12 nv21; do
      [ $from = $to ] && continue
      "$pixmill" convert "$tmp/theirs.$from" "$tmp/ours.bin" --to $to --size $s --quiet
      ff -f rawvideo -pix_fmt "$(ff_fmt $from)" -s $s -i "$tmp/theirs.$from" -f rawvideo -pix_fmt "$(ff_fmt $to)" "$tmp/theirs.bin"
      same "$s $from -> $to" "$tmp/ours.bin" "$tmp/theirs.bin"
    done
  done
  # A full-range stream passes through unchanged (ffmpeg keeps it when told to).
  sed '1s/XCOLORRANGE=LIMITED/XCOLORRANGE=FULL/' "$clip" >"$tmp/full.y4m"
  "$pixmill" convert "$tmp/full.y4m" "$tmp/ours.nv12" --quiet
  ff -i "$tmp/full.y4m" -vf scale=out_range=full -f rawvideo -pix_fmt nv12 "$tmp/theirs.nv12"
  same "$s full-range y4m -> nv12" "$tmp/ours.nv12" "$tmp/theirs.nv12"
  ff -f lavfi -i "testsrc2=s=640x480:r=25:d=0.4" -vf "scale=${s/x/:}" -pix_fmt yuyv422 -f rawvideo "$tmp/src.yuy2"
  for from in yuy2 yvyu uyvy; do
    ff -f rawvideo -pix_fmt yuyv422 -s $s -i "$tmp/src.yuy2" -f rawvideo -pix_fmt "$(ff_fmt $from)" "$tmp/in.$from"
  done
  for from in yuy2 yvyu uyvy; do
    for to in yuy2 yvyu uyvy; do
      [ $from = $to ] && continue
      "$pixmill" convert "$tmp/in.$from" "$tmp/ours.bin" --to $to --size $s --quiet
      same "$s $from -> $to" "$tmp/ours.bin" "$tmp/in.$to"
    done
  done
done
echo "repacks: $mismatches differ"
[ $mismatches -eq 0 ]
