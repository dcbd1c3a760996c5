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

# Repacks between YUV layouts move the samples: the expected bytes are
# computed here from random frames of an odd size (7x5: chroma 4x3, packed
# rows of 4 groups), one repack per pair of layout families.
python3 - <<'PY'
import random
random.seed(16)
w, h, cw, ch = 7, 5, 4, 3
def frame(n): return bytes(random.randrange(256) for _ in range(n))
y, cb, cr = frame(w * h), frame(cw * ch), frame(cw * ch)
inter = lambda a, b: bytes(v for pair in zip(a, b) for v in pair)
open('r.i420', 'wb').write(y + cb + cr)
open('want-i420.nv12', 'wb').write(y + inter(cb, cr))
open('want-i420.nv21', 'wb').write(y + inter(cr, cb))
# Packed 4:2:2: per row 4 groups Y0 Cb Y1 Cr (the last Y1 is padding).
rows = [frame(4 * cw) for _ in range(h)]
order = {'yuy2': (0, 1, 2, 3), 'yvyu': (0, 3, 2, 1), 'uyvy': (1, 0, 3, 2)}  # offsets of Y0 Cb Y1 Cr
def packed(name):
    out = bytearray()
    for r in rows:
        for g in range(cw):
            grp = bytearray(4)
            for k, at in enumerate(order[name]): grp[at] = r[4 * g + k]
            out += grp
    return bytes(out)
for name in order: open('r.' + name, 'wb').write(packed(name))
luma = bytes(r[2 * x] for r in rows for x in range(w))  # Y0 of group x/2, or its Y1
avg = lambda k: bytes((rows[2 * i][4 * g + k] + rows[min(2 * i + 1, h - 1)][4 * g + k] + 1) // 2
                      for i in range(ch) for g in range(cw))
open('want-yuy2.i420', 'wb').write(luma + avg(1) + avg(3))
open('want-yuy2.nv12', 'wb').write(luma + inter(avg(1), avg(3)))
# Y4M: two frames with tags that must survive, and streams to refuse.
def y4m(path, tags, frames=2, fw=w, fh=h):
    data = y + cb + cr if (fw, fh) == (w, h) else frame(fw * fh + 2 * ((fw + 1) // 2) * ((fh + 1) // 2))
    with open(path, 'wb') as f:
        f.write(('YUV4MPEG2 W%d H%d %s\n' % (fw, fh, tags)).encode())
        for i in range(frames): f.write(b'FRAME\n' + data)
y4m('tags.y4m', 'F30000:1001 It A4:3 C420paldv XCOLORRANGE=FULL')
open('want-tags.nv12', 'wb').write((y + inter(cb, cr)) * 2)
y4m('even-notag.y4m', 'F25:1 Ip', 1, 6, 4)
body = open('even-notag.y4m', 'rb').read().split(b'\n', 1)[1]
for tag in ('C420', 'C420jpeg', 'C420mpeg2', 'C420paldv'):
    open('even-%s.y4m' % tag, 'wb').write(b'YUV4MPEG2 W6 H4 F25:1 Ip %s\n' % tag.encode() + body)
y4m('odd.y4m', 'F25:1 Ip C420jpeg')
y4m('even-full.y4m', 'F24:1 A1:1 C420mpeg2 XCOLORRANGE=FULL', 1, 6, 4)
for tag in ('C422', 'C444', 'Cmono', 'C420p10'):
    y4m('bad-%s.y4m' % tag, tag)
PY
for pair in i420:nv12:r.i420:want-i420.nv12 i420:nv21:r.i420:want-i420.nv21 nv12:i420:want-i420.nv12:r.i420 \
            nv21:nv12:want-i420.nv21:want-i420.nv12 yuy2:uyvy:r.yuy2:r.uyvy uyvy:yvyu:r.uyvy:r.yvyu \
            yvyu:yuy2:r.yvyu:r.yuy2 yuy2:i420:r.yuy2:want-yuy2.i420 uyvy:nv12:r.uyvy:want-yuy2.nv12 \
            yvyu:nv12:r.yvyu:want-yuy2.nv12; do
  IFS=: read -r from to in want <<<"$pair"
  check "repack $from -> $to keeps the samples (7x5)" bash -c "'$pixmill' convert $in rp.bin --from $from --to $to --size 7x5 --quiet && cmp rp.bin $want"
done
check "y4m -> y4m keeps tags and samples" bash -c "'$pixmill' convert tags.y4m tags-out.y4m --quiet && cmp tags.y4m tags-out.y4m"
check "interlaced full-range y4m repacks to nv12" bash -c "'$pixmill' convert tags.y4m tags.nv12 --quiet && cmp tags.nv12 want-tags.nv12"
check "4:2:0 y4m of every chroma siting decodes" bash -c "for t in C420 C420jpeg C420mpeg2 C420paldv notag; do
  '$pixmill' convert even-\$t.y4m even-\$t.png --quiet || exit 1; done; cmp even-C420.png even-notag.png && cmp even-C420.png even-C420paldv.png"
check "full range decodes when asked" "$pixmill" convert even-full.y4m full.png --assume-studio-range --quiet
check "encoded y4m keeps frame rate and aspect" bash -c "'$pixmill' convert even-full.y4m enc.y4m --swap 2,1,0 --assume-studio-range --quiet &&
  head -1 enc.y4m | grep -q '^YUV4MPEG2 W6 H4 F24:1 Ip A1:1 C420jpeg XCOLORRANGE=LIMITED\$'"
for tag in C422 C444 Cmono C420p10; do
  fails "y4m $tag refused" "out-$tag.nv12" "chroma layout $tag is not supported" -- "$pixmill" convert "bad-$tag.y4m" "out-$tag.nv12"
done
fails "full-range y4m refused for decoding" out-full.png "XCOLORRANGE=FULL" -- "$pixmill" convert even-full.y4m out-full.png
fails "odd y4m refused for decoding" out-odd.png "even width and height" -- "$pixmill" convert odd.y4m out-odd.png
fails "interlaced y4m refused for decoding" out-int.png "interlaced" -- bash -c "sed '1s/XCOLORRANGE=FULL//' tags.y4m > int.y4m; '$pixmill' convert int.y4m out-int.png"
fails "4:2:0 to packed 4:2:2 refused" out.uyvy "cannot write uyvy from nv12" -- "$pixmill" convert r.i420 out.uyvy --from nv12 --size 7x5
fails "--swap on a packed 4:2:2 repack refused" out.yvyu "need BGRA pixels" -- "$pixmill" convert r.yuy2 out.yvyu --size 7x5 --swap 2,1,0
fails "truncated y4m in a repack leaves no output" cut2.nv12 "truncated" -- bash -c "head -c 200000 three.y4m > cut2.y4m; '$pixmill' convert cut2.y4m cut2.nv12 --quiet"
fails "truncated packed frame" out.uyvy "does not match" -- bash -c "cat r.yuy2 r.yuy2 | head -c 150 > cut.yuy2; '$pixmill' convert cut.yuy2 out.uyvy --size 7x5"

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
