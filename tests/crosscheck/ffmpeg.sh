#!/usr/bin/env bash
# Decodes the same NV12, NV21, I420, YUY2 and UYVY frames with pixmill and with
# ffmpeg (BT.601 studio range, chroma by nearest neighbour on both sides) and
# prints the maximum and mean difference per channel. A layout or byte-order
# fault shows as a large difference.
# Usage: ffmpeg.sh PIXMILL_BINARY [PICTURE.png]   (needs Debian's ffmpeg)
set -euo pipefail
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
