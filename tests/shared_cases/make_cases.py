#!/usr/bin/env python3
"""Writes the shared case tables of ordinals 1-3, 5-16, 18 and 19.

Every expected buffer is computed here by a byte model written from the
operations' formulas (plain integer arithmetic, Python floats for the
binary64 noise and rounded-to-binary32 steps for the NV12 float form); the
library is never run. A case is modelled for each tier 0 to 5; tiers with the
same answer share one row, tiers with another answer get a row of their own.

Usage: python3 tests/shared_cases/make_cases.py           (rewrites the headers)
       python3 tests/shared_cases/make_cases.py --check   (fails if a header differs)
"""
import os
import random
import struct
import sys
from fractions import Fraction

HERE = os.path.dirname(os.path.abspath(__file__))
OK, ODD, SIZE, NULL, STEP, ORDER = 0, 35, -6, -8, -16, -60
STATUS = {0: "StatusOk", 35: "StatusOddSize", -6: "StatusSizeError", -8: "StatusNullPointer",
          -16: "StatusStepError", -60: "StatusChannelOrderError"}
NULL_PLANES, NULL_ORDER, NULL_SEED, IN_PLACE = 1, 2, 4, 8


# ---------------------------------------------------------------- images

class Img:
    """A buffer with the image's rows at origin + y * step (bytes between and
    around the rows are random and must stay as they are)."""

    def __init__(self, rng, height, row_bytes, step, pad=3, tail=2, data=None):
        lo = min(0, (height - 1) * step)
        hi = max(0, (height - 1) * step)
        self.origin = pad - lo
        self.step = step
        size = self.origin + hi + row_bytes + tail
        self.buf = bytearray(data) if data is not None else bytearray(rng.randrange(256) for _ in range(size))
        assert len(self.buf) == size

    def at(self, y, x):
        return self.origin + y * self.step + x


def rows_of(img, height, fn):
    return [fn(y) for y in range(height)]


# ---------------------------------------------------------------- copy, fill, planes, swap

def m_fill(r, t):
    (w, h), d = r["size"], r["dst"][0]
    if d is None: return NULL, None
    if w <= 0 or h <= 0: return SIZE, None
    out = bytearray(d.buf)
    v = r["scalar"][0].to_bytes(4, "little")
    for y in range(h):
        for x in range(w):
            for k in range(4): out[d.at(y, 4 * x + k)] = v[k]
    return OK, [out]


def m_copy(k):
    def m(r, t):
        (w, h), s, d = r["size"], r["src"][0], r["dst"][0]
        if s is None or d is None: return NULL, None
        if w <= 0 or h <= 0: return SIZE, None
        out = bytearray(d.buf)
        for y in range(h):
            for x in range(k * w): out[d.at(y, x)] = s.buf[s.at(y, x)]
        return OK, [out]
    return m


def m_merge(r, t):
    (w, h), d = r["size"], r["dst"][0]
    if r["flags"] & NULL_PLANES or d is None: return NULL, None
    if any(p is None for p in r["src"]): return NULL, None
    if w <= 0 or h <= 0: return SIZE, None
    out = bytearray(d.buf)
    for y in range(h):
        for x in range(w):
            for c in range(4):
                p = r["src"][c]
                out[d.at(y, 4 * x + c)] = p.buf[p.origin + y * r["src"][0].step + x]
    return OK, [out]


def m_split(r, t):
    (w, h), s = r["size"], r["src"][0]
    if s is None or r["flags"] & NULL_PLANES: return NULL, None
    if any(p is None for p in r["dst"]): return NULL, None
    if w <= 0 or h <= 0: return SIZE, None
    outs = [bytearray(p.buf) for p in r["dst"]]
    for y in range(h):
        for x in range(w):
            for c in range(4):
                p = r["dst"][c]
                outs[c][p.origin + y * r["dst"][0].step + x] = s.buf[s.at(y, 4 * x + c)]
    return OK, outs


def m_swap3(r, t):
    (w, h), d = r["size"], r["dst"][0]
    s = d if r["flags"] & IN_PLACE else r["src"][0]
    if s is None or d is None: return NULL, None
    if s.step == 0 or d.step == 0: return STEP, None
    if w <= 0 or h <= 0: return SIZE, None
    if r["flags"] & NULL_ORDER: return NULL, None
    e = r["order"][:3]
    if any(v < 0 or v > 2 for v in e): return ORDER, None
    out = bytearray(d.buf)
    src = out if r["flags"] & IN_PLACE else s.buf
    for y in range(h):
        for x in range(w):
            px = [src[s.at(y, 4 * x + k)] for k in range(3)]
            for k in range(3): out[d.at(y, 4 * x + k)] = px[e[k]]
    return OK, [out]


def m_swap34(r, t):
    (w, h), s, d = r["size"], r["src"][0], r["dst"][0]
    if s is None or d is None or r["flags"] & NULL_ORDER: return NULL, None
    if w <= 0 or h <= 0: return SIZE, None
    if s.step == 0 or d.step == 0: return STEP, None
    e = r["order"]
    if any(v < 0 for v in e): return ORDER, None
    out = bytearray(d.buf)
    for y in range(h):
        for x in range(w):
            for k in range(4):
                if e[k] <= 2: out[d.at(y, 4 * x + k)] = s.buf[s.at(y, 3 * x + e[k])]
                elif e[k] == 3: out[d.at(y, 4 * x + k)] = r["scalar"][0]
    return OK, [out]


# ---------------------------------------------------------------- noise

def i32(v):
    v &= 0xFFFFFFFF
    return v - (1 << 32) if v & 0x80000000 else v


NOISE_SCALE = struct.unpack("<d", struct.pack("<Q", 0x3DF0000000000007))[0]


def m_noise(r, t):
    (w, h), d = r["size"], r["dst"][0]
    kept = r["seed"]  # a refused call leaves the seed word as it was
    if d is None or r["flags"] & NULL_SEED: return NULL, None, kept
    if w <= 0 or h <= 0: return SIZE, None, kept
    if d.step <= 0: return STEP, None, kept
    low, high = r["scalar"]
    z = i32(r["seed"])
    y_ = i32(z * 69069 + 1013904243)
    x_ = i32(y_ * 69069 + 1013904243)
    c = -1
    v, w0, w2 = 0xB0DB2BD2, 0x7AE77508, 0xDDC112DB
    scale = float(high - low) * NOISE_SCALE
    mean = float(high + low) * 0.5
    out = bytearray(d.buf)
    for yy in range(h):
        for xx in range(w):
            t1 = i32(y_ - x_ + c); b1 = 1 if t1 < 0 else 0; xn = i32(t1 - 18 * b1)
            t2 = i32(z - y_ - b1); b2 = 1 if t2 < 0 else 0; yn = i32(t2 - 18 * b2)
            t3 = i32(xn - z - b2); b3 = 1 if t3 < 0 else 0; zn = i32(t3 - 18 * b3); c = -b3
            x_, y_, z = xn, yn, zn
            sums = [i32(x_ + w0), i32(y_ + w2), i32(z + v)]
            q = []
            for k, sk in enumerate(sums):
                if t >= 4 and k < 2:  # fused multiply-add: one rounding
                    q.append(round(float(Fraction(sk) * Fraction(scale) + Fraction(mean))))
                else:
                    q.append(round(float(sk) * scale + mean))
            v = (v * 2801775573 + 1285274869) & 0xFFFFFFFF
            w0 = (w0 * 2801775573 + 1285274869) & 0xFFFFFFFF
            w2 = (w2 * 2801775573 + 1285274869) & 0xFFFFFFFF
            for k in range(3):
                a = d.at(yy, 4 * xx + k)
                out[a] = min(255, out[a] + q[k])
    return OK, [out], z & 0xFFFFFFFF


# ---------------------------------------------------------------- encoders

def clamp(v): return 0 if v < 0 else 255 if v > 255 else v


def enc8_scalar(px, S):
    ys = [(6423 * b + 33030 * g + 16843 * r_ + 1081344) >> 16 for b, g, r_ in px]
    SB, SG, SR = S
    return ys, (28770 * SB - 19071 * SG - 9699 * SR + 33587200) >> 18, (28770 * SR - 24117 * SG - 4653 * SB + 33587200) >> 18


def enc8_vector(px, S, wide):
    ys = [((r_ * 8422) // 256 + (g * 16515) // 256 + (b * 3212) // 256 + 2112) >> 7 for b, g, r_ in px]
    SB, SG, SR = S
    if not wide:
        cb = ((SB * 28770) // 2048 - (SR * 9699) // 2048 - (SG * 19071) // 2048 + 16400) >> 7
        cr = ((SR * 28770) // 2048 - (SG * 24117) // 2048 - (SB * 4653) // 2048 + 16400) >> 7
    else:
        cb = ((SB * 28770) // 2048 + (-SG * 19071) // 2048 + (-SR * 9699) // 2048 + 16448) >> 7
        cr = ((SR * 28770) // 2048 + (-SG * 24117) // 2048 + (-SB * 4653) // 2048 + 16448) >> 7
    return ys, cb, cr


def enc9_scalar(px, S):
    raw = [7471 * b + 38470 * g + 19595 * r_ for b, g, r_ in px]
    T = sum(raw)
    SB, SG, SR = S
    dB = (65536 * SB - T + 131071) >> 16
    dR = (65536 * SR - T + 131071) >> 16
    return [m >> 16 for m in raw], 128 + ((dB * 32244) >> 18), clamp(128 + ((dR * 57475) >> 18))


def enc9_vector(px, S):
    m = [(4 * r_ * 9798) // 65536 + (4 * b * 3736) // 65536 + (4 * g * 19235) // 65536 for b, g, r_ in px]
    F = sum(m) >> 2
    SB, SG, SR = S
    return ([v >> 1 for v in m], clamp(((SB // 2 - F) * 16121) // 65536 + 128),
            clamp(((SR // 2 - F) * 28737) // 65536 + 128))


def f32(x): return struct.unpack("<f", struct.pack("<f", x))[0]
def c32(bits): return struct.unpack("<f", struct.pack("<I", bits))[0]


K = {n: c32(b) for n, b in [("257", 0x3E839581), ("504", 0x3F010625), ("098", 0x3DC8B439), ("16.5", 0x41840000),
                            ("439", 0x3EE0C49C), ("-148", 0xBE178D50), ("291", 0x3E94FDF4), ("071", 0x3D916873),
                            ("368", 0x3EBC6A7F), ("512", 0x44000000), ("25", 0x3E800000), ("5", 0x3F000000)]}


def add(a, b): return f32(a + b)
def sub(a, b): return f32(a - b)
def mul(a, b): return f32(a * b)
def trunc_byte(v): return int(v) & 0xFF


def enc10_float(px, S):
    ys = []
    for i, (b, g, r_) in enumerate(px):
        if i == 0:
            v = add(add(add(mul(r_, K["257"]), K["16.5"]), mul(g, K["504"])), mul(b, K["098"]))
        else:
            v = add(add(add(mul(g, K["504"]), K["16.5"]), mul(b, K["098"])), mul(r_, K["257"]))
        ys.append(trunc_byte(v))
    SB, SG, SR = S
    cb = add(mul(sub(add(add(mul(K["439"], SB), K["512"]), mul(K["-148"], SR)), mul(K["291"], SG)), K["25"]), K["5"])
    cr = add(mul(sub(add(sub(K["512"], mul(SB, K["071"])), mul(SR, K["439"])), mul(SG, K["368"])), K["25"]), K["5"])
    return ys, trunc_byte(cb), trunc_byte(cr)


def enc10_vector(px, S):
    rnd = lambda c, k: (c * k + 128) // 256
    r32 = lambda s, k: (s * k + 512) // 1024
    ys = [clamp((rnd(b, 1606) + rnd(r_, 4211) + rnd(g, 8258) + 1026) >> 6) for b, g, r_ in px]
    SB, SG, SR = S
    return (ys, clamp((r32(SB, 7193) - r32(SR, 2425) - r32(SG, 4768) + 8194) >> 6),
            clamp((r32(SR, 7193) - r32(SB, 1163) - r32(SG, 6029) + 8194) >> 6))


def block(s, i, j):
    px = [tuple(s.buf[s.at(2 * i + dy, 4 * (2 * j + dx) + k)] for k in range(3)) for dy in (0, 1) for dx in (0, 1)]
    return px, tuple(sum(p[k] for p in px) for k in range(3))


def form8(t, j, E):
    if t == 0: return enc8_scalar
    lim = (E // 4 * 4) if t <= 3 else (E // 16 * 16)
    return (lambda px, S: enc8_vector(px, S, t >= 4)) if 2 * j < lim else enc8_scalar


def form9(t, j, E):
    return enc9_vector if t >= 1 and 2 * j < E // 16 * 16 else enc9_scalar


def form10(t, j, E):
    if t == 0: return enc10_float
    return enc10_vector if 2 * j < E // 8 * 8 else enc8_scalar


def m_encode(ordinal):
    def m(r, t):
        (w, h), s = r["size"], r["src"][0]
        planes = r["dst"][:2] if ordinal == 10 else r["dst"][:3]
        if ordinal == 8:
            if s is None or r["flags"] & NULL_PLANES or any(p is None for p in planes): return NULL, None
            if w < 2 or h < 2: return SIZE, None
        elif ordinal == 9:
            if s is None or r["flags"] & NULL_PLANES: return NULL, None
            if w <= 0 or h <= 0: return SIZE, None
            if any(p is None for p in planes): return NULL, None
        else:
            if s is None or any(p is None for p in planes): return NULL, None
            if w <= 0 or h <= 0: return SIZE, None
        outs = [bytearray(p.buf) for p in planes]
        E = w // 2 * 2
        form = {8: form8, 9: form9, 10: form10}[ordinal]
        for i in range(h // 2):
            for j in range(w // 2):
                px, S = block(s, i, j)
                ys, cb, cr = form(t, j, E)(px, S)
                L = planes[0]
                for n, (dy, dx) in enumerate([(0, 0), (0, 1), (1, 0), (1, 1)]):
                    outs[0][L.at(2 * i + dy, 2 * j + dx)] = ys[n]
                if ordinal == 10:
                    outs[1][planes[1].at(i, 2 * j)] = cb
                    outs[1][planes[1].at(i, 2 * j + 1)] = cr
                else:
                    outs[1][planes[1].at(i, j)] = cb
                    outs[2][planes[2].at(i, j)] = cr
        return (ODD if (w | h) & 1 else OK), outs
    return m


# ---------------------------------------------------------------- decoders

TABLE_A = ("table", 76284, 104595, 25690, 53281, 132186)
TABLE_B = ("table", 76282, 104593, 25689, 53279, 132184)
TRUNC = ("trunc",)
#          yBias cBias kY    kB     kR     kGb   kGr   addB   addR   addG shift negated
FOLDED1 = ("lane", 0, 0, 4769, 8263, 6537, 1605, 3330, -2211, -1779, 1089, 3, False)
FOLDED2 = ("lane", 0, 0, 4768, 8262, 6537, 1606, 3330, -2210, -1779, 1084, 3, False)
FOLDED3 = ("lane", 0, 0, 4768, 8262, 6537, 1606, 3330, -2214, -1783, 1085, 3, False)
CENTRED1 = ("lane", 16, 128, 4769, 8263, 6537, 1605, 3330, 4, 4, 4, 3, False)
CENTRED2 = ("lane", 16, 128, 9535, 16523, 13074, 3211, 6660, 8, 8, 8, 4, False)
CENTRED3 = ("lane", 16, 128, 4767, 8261, 6537, 1605, 3330, 0, 0, 0, 3, False)
CENTRED4 = ("lane", 16, 128, 9535, 16523, 13074, 3211, 6660, 8, 8, 8, 4, True)


def convert(a, Y, Cb, Cr):
    if a[0] == "table":
        _, ky, kcr_r, kcb_g, kcr_g, kcb_b = a
        y = ky * (Y - 16) + 32768
        cb, cr = Cb - 128, Cr - 128
        return (clamp((y + kcb_b * cb) >> 16), clamp((y - kcb_g * cb - kcr_g * cr) >> 16), clamp((y + kcr_r * cr) >> 16))
    if a[0] == "trunc":
        return (clamp((76284 * Y + 132186 * Cb - 18140365) >> 16),
                clamp((76284 * Y - 25690 * Cb - 53281 * Cr + 8887730) >> 16),
                clamp((76284 * Y + 104595 * Cr - 14608761) >> 16))
    _, yb, cbias, ky, kb, kr, kgb, kgr, addb, addr, addg, sh, neg = a
    P = lambda v, k: (v * k) // 512
    yt = P(Y - yb, ky)
    cb, cr = Cb - cbias, Cr - cbias
    g = yt + P(cb, -kgb) + P(cr, -kgr) + addg if neg else yt - P(cb, kgb) - P(cr, kgr) + addg
    return (clamp((yt + P(cb, kb) + addb) >> sh), clamp(g >> sh), clamp((yt + P(cr, kr) + addr) >> sh))


def arith420(ordinal, t, j, n):
    if ordinal == 13:
        if t == 0: return CENTRED2 if j < n // 4 * 4 else TABLE_A
        return FOLDED1
    if t == 0: return TABLE_A
    if t <= 3: return FOLDED1 if ordinal == 11 else FOLDED2
    return CENTRED1 if j < n // 8 * 8 else TABLE_A


def m_decode420(ordinal):
    def m(r, t):
        (w, h), d = r["size"], r["dst"][0]
        planes = r["src"][:3] if ordinal == 13 else r["src"][:2]
        if ordinal == 11:
            if any(p is None for p in planes) or d is None: return NULL, None
            if w <= 0 or h <= 0: return SIZE, None
        elif ordinal == 12:
            if w <= 0 or h <= 0: return SIZE, None
            if any(p is None for p in planes) or d is None: return NULL, None
        else:
            if r["flags"] & NULL_PLANES or d is None: return NULL, None
            if w <= 0 or h <= 0: return SIZE, None
            if any(p is None for p in planes): return NULL, None
        out = bytearray(d.buf)
        n = w // 2
        alpha = r["scalar"][0]
        for i in range(h // 2):
            for j in range(n):
                if ordinal == 13:
                    cb, cr = planes[1].buf[planes[1].at(i, j)], planes[2].buf[planes[2].at(i, j)]
                else:
                    c0, c1 = planes[1].buf[planes[1].at(i, 2 * j)], planes[1].buf[planes[1].at(i, 2 * j + 1)]
                    cb, cr = (c0, c1) if ordinal == 11 else (c1, c0)
                a = arith420(ordinal, t, j, n)
                for dy in (0, 1):
                    for dx in (0, 1):
                        Y = planes[0].buf[planes[0].at(2 * i + dy, 2 * j + dx)]
                        at = d.at(2 * i + dy, 4 * (2 * j + dx))
                        out[at:at + 4] = bytes(convert(a, Y, cb, cr) + (alpha,))
        return (ODD if (w | h) & 1 else OK), [out]
    return m


# Byte positions in a group: (Y0, Y1, Cb, Cr).
LAYOUT = {14: (0, 2, 3, 1), 15: (0, 2, 1, 3), 16: (1, 3, 0, 2)}


def packed_plan(ordinal, t, W):
    """(pixels in the vector run, its arithmetic, arithmetic of the rest)."""
    if ordinal == 16:
        return W // 8 * 8, (CENTRED4 if t <= 3 else CENTRED2), TABLE_B
    if t == 0: return 0, None, TABLE_A
    if t <= 3:
        run = W // 16 * 16 + (8 if W % 16 >= 8 else 0)
        return run, (CENTRED3 if ordinal == 15 else FOLDED3), (TRUNC if ordinal == 15 else TABLE_A)
    run = W // 32 * 32 + (16 if W % 32 >= 16 else 0)
    return run, CENTRED1, TABLE_B


def m_packed(ordinal):
    def m(r, t):
        (w, h), s, d = r["size"], r["src"][0], r["dst"][0]
        if s is None or d is None: return NULL, None
        if w <= 0 or h <= 0: return SIZE, None
        if ordinal == 15 and t <= 3 and w == 1: return SIZE, None
        out = bytearray(d.buf)
        alpha = r["scalar"][0]
        run, vec, rest = packed_plan(ordinal, t, w)
        y0, y1, pcb, pcr = LAYOUT[ordinal]
        for y in range(h):
            b = lambda off: s.buf[s.at(y, off)]
            for x in range(w):
                g = 4 * (x // 2)
                if x == w - 1 and w % 2:  # the odd last pixel: a half group at g
                    if ordinal == 14:
                        Y, Cr = b(g), b(g + 1)
                        Cb = b(g - 1) if w > 1 else Cr
                    elif ordinal == 15:
                        Y, Cb = b(g), b(g + 1)
                        Cr = b(g - 1) if t <= 3 else Cb
                    else:
                        Cb, Y = b(g), b(g + 1)
                        Cr = b(g - 2) if w > 1 else Cb
                else:
                    Y, Cb, Cr = b(g + (y1 if x % 2 else y0)), b(g + pcb), b(g + pcr)
                a = vec if x < run else rest
                at = d.at(y, 4 * x)
                out[at:at + 4] = bytes(convert(a, Y, Cb, Cr) + (alpha,))
        return OK, [out]
    return m


MODELS = {1: m_fill, 2: m_copy(1), 3: m_copy(4), 5: m_merge, 6: m_split, 7: m_noise, 8: m_encode(8),
          9: m_encode(9), 10: m_encode(10), 11: m_decode420(11), 12: m_decode420(12), 13: m_decode420(13),
          14: m_packed(14), 15: m_packed(15), 16: m_packed(16), 18: m_swap3, 19: m_swap34}


# ---------------------------------------------------------------- self-checks against the documented examples

def self_check():
    assert convert(TABLE_A, 67, 205, 135) == (215, 23, 71) and convert(TABLE_B, 67, 205, 135) == (215, 23, 71)
    assert convert(TRUNC, 67, 205, 135) == (214, 23, 70) and convert(CENTRED3, 67, 205, 135) == (214, 23, 70)
    assert convert(FOLDED3, 67, 205, 135) == (214, 23, 70) and convert(CENTRED1, 67, 205, 135) == (215, 24, 71)
    assert convert(FOLDED3, 235, 128, 128) == (254, 255, 254) and convert(TRUNC, 235, 128, 128) == (254,) * 3
    assert convert(CENTRED4, 100, 129, 129) == (100, 96, 99) and convert(CENTRED2, 100, 129, 129) == (100, 97, 99)
    ref = {(235, 128, 128): [(255,) * 3, (255,) * 3, (255,) * 3, (255, 254, 255), (255,) * 3, (255,) * 3],
           (128, 128, 128): [(130,) * 3, (130,) * 3, (130, 131, 130), (130,) * 3, (130,) * 3, (130,) * 3],
           (0, 255, 0): [(238, 36, 0), (238, 36, 0), (238, 36, 0), (238, 35, 0), (237, 36, 0), (238, 36, 0)],
           (17, 129, 127): [(3, 2, 0), (3, 2, 0), (3, 2, 0), (3, 1, 0), (3, 2, 0), (3, 2, 0)],
           (184, 136, 91): [(212, 222, 137), (212, 222, 136), (212, 223, 136), (212, 222, 136), (212, 223, 136),
                            (212, 223, 136)]}
    for k, v in ref.items():
        assert [convert(a, *k) for a in (TABLE_A, TABLE_B, FOLDED1, FOLDED2, CENTRED1, CENTRED2)] == v, k
    px = [(0, 3, 70)] * 4
    assert enc8_scalar(px, (0, 12, 280))[0][0] == 36 and enc8_vector(px, (0, 12, 280), False)[0][0] == 35
    S = (0, 8, 96)
    assert enc8_scalar([(0, 2, 24)] * 4, S)[1:] == (123, 137)
    assert enc8_vector([(0, 2, 24)] * 4, S, False)[1:] == (124, 137)
    assert enc8_vector([(0, 2, 24)] * 4, S, True)[1:] == (124, 138)
    assert enc9_scalar([(255,) * 3] * 4, (1020,) * 3) == ([255] * 4, 128, 128)
    assert enc9_vector([(255,) * 3] * 4, (1020,) * 3) == ([254] * 4, 128, 128)
    for (b, g, r_), fl, ve, sc in [((0, 0, 7), (18, 127, 131), (17, 127, 131), (18, 127, 131)),
                                   ((0, 255, 140), (181, 33, 96), (180, 33, 95), (180, 33, 95)),
                                   ((0, 0, 14), (20, 126, 134), (19, 125, 134), (20, 126, 134))]:
        px, S = [(b, g, r_)] * 4, (4 * b, 4 * g, 4 * r_)
        for f, want in ((enc10_float, fl), (enc10_vector, ve), (enc8_scalar, sc)):
            ys, cb, cr = f(px, S)
            assert (ys[0], cb, cr) == want and len(set(ys)) == 1, (f, want)
    # Packed 4:2:2 rows of width 1 and 3 (alpha 128), per tier.
    def packed_row(o, t, data):
        wd = len(data) // 2
        src = Img(None, 1, len(data), len(data), 0, 0, data=data)
        st, outs = m_packed(o)(dict(size=(wd, 1), src=[src], dst=[Img(None, 1, 4 * wd, 4 * wd, 0, 0,
                                                                        data=[0] * 4 * wd)], scalar=[128]), t)
        return st, outs and [tuple(outs[0][4 * x:4 * x + 3]) for x in range(wd)]
    for t in range(6):
        yuy2 = packed_row(15, t, [90, 60, 91, 220, 100, 200])[1]
        assert yuy2 == [[(0, 38, 233), (0, 39, 234), (243, 0, 245)], [(0, 37, 232), (0, 39, 234), (242, 0, 244)],
                        [(0, 38, 233), (0, 39, 234), (243, 11, 213)]][0 if t == 0 else 1 if t <= 3 else 2], t
        assert packed_row(14, t, [90, 60, 91, 220, 100, 200])[1] == [(255, 105, 0), (255, 107, 0), (255, 3, 213)]
        assert packed_row(16, t, [60, 90, 220, 91, 200, 100])[1] == [(0, 38, 233), (0, 39, 234), (243, 0, 245)]
        assert packed_row(15, t, [100, 200]) == ((SIZE, None) if t <= 3 else (OK, [(243, 11, 213)]))
        assert packed_row(14, t, [100, 200])[1] == [(243, 11, 213)]
        assert packed_row(16, t, [200, 100])[1] == [(243, 11, 213)]
    for t in range(6):  # the pair bytes 54, 34 under luma 145, read in the two pair orders
        assert convert(arith420(11, t, 0, 1), 145, 54, 34) == (1, 255, 0)
        assert convert(arith420(12, t, 0, 1), 145, 34, 54) == (0, 247, 32)
        assert convert(arith420(12, t, 0, 1), 235, 128, 128)[1] == (254 if 1 <= t <= 3 else 255)
    # Noise examples, exact in every tier.
    rng = random.Random(0)
    for t in range(6):
        for before, w, lo, hi, seed, after, seed_after in [
                ([0, 0, 0, 0, 0, 0, 0, 255], 2, 0, 255, 1, [227, 33, 26, 0, 131, 62, 245, 255], 4052771753),
                ([100] * 4, 1, 10, 10, 5, [110, 110, 110, 100], 2007116822),
                ([250, 5, 128, 7] * 3, 3, 0, 20, 0, [250, 8, 132, 7, 255, 12, 143, 7, 255, 10, 143, 7], 3400118845)]:
            img = Img(rng, 1, 4 * w, 4 * w, 0, 0, data=before)
            st, outs, z = m_noise(dict(size=(w, 1), dst=[img], scalar=[lo, hi], seed=seed, flags=0), t)
            assert st == OK and list(outs[0]) == after and z == seed_after, (t, seed)
    # The FMA rounding step: sum 318767104 with low 55, high 183.
    scale, mean = float(128) * NOISE_SCALE, 119.0
    assert round(318767104.0 * scale + mean) == 128
    assert round(float(Fraction(318767104) * Fraction(scale) + Fraction(mean))) == 129


# ---------------------------------------------------------------- rows and output

class Writer:
    def __init__(self, prefix):
        self.prefix, self.arrays, self.names, self.rows = prefix, [], {}, []

    def arr(self, data):
        data = bytes(data)
        if data not in self.names:
            name = "k%s%d" % (self.prefix, len(self.names))
            self.names[data] = name
            body = ",".join(("\n    " if i % 16 == 0 else " ") + "0x%02x" % v for i, v in enumerate(data))
            self.arrays.append("inline constexpr uint8_t %s[%d] = {%s,\n};" % (name, len(data), body))
        return "B(%s)" % self.names[data]

    def add(self, what, ordinal, size, src=(), dst=(), scalar=(0, 0), order=(0, 0, 0, 0), seed=0, flags=0):
        r = dict(size=size, src=list(src) + [None] * (4 - len(src)), dst=list(dst) + [None] * (4 - len(dst)),
                 scalar=list(scalar) + [0] * (2 - len(scalar)), order=list(order), seed=seed, flags=flags)
        groups = []  # (answer, tier mask)
        for t in range(6):
            res = MODELS[ordinal](r, t)
            status, outs = res[0], res[1]
            seed_after = res[2] if len(res) > 2 else None
            if status < 0: assert outs is None
            key = (status, tuple(bytes(o) for o in outs) if outs else None, seed_after)
            for g in groups:
                if g[0] == key:
                    g[1] |= 1 << t
                    break
            else:
                groups.append([key, 1 << t])
        for (status, outs, seed_after), mask in groups:
            def image(img, after):
                if img is None: return "Null()"
                if after is None or after == bytes(img.buf):
                    return "Untouched(%s, %d, %d)" % (self.arr(img.buf), img.step, img.origin)
                return "Destination(%s, %s, %d, %d)" % (self.arr(img.buf), self.arr(after), img.step, img.origin)
            srcs = ", ".join("Null()" if i is None else "Source(%s, %d, %d)" % (self.arr(i.buf), i.step, i.origin)
                             for i in r["src"])
            dsts = ", ".join(image(i, outs[k] if outs and k < len(outs) else None) for k, i in enumerate(r["dst"]))
            tiers = "kAllTiers" if mask == 0x3F else "0x%02x" % mask
            label = what if mask == 0x3F else "%s (tiers %s)" % (what, "".join(str(t) for t in range(6) if mask >> t & 1))
            self.rows.append(
                '    {"%d: %s", %d, {%d, %d}, %s,\n     {%s},\n     {%s},\n     {%du, %du}, {%s}, %du, %du, %d, %s},'
                % (ordinal, label, ordinal, size[0], size[1], STATUS[status], srcs, dsts, r["scalar"][0],
                   r["scalar"][1], ", ".join(str(v) for v in order), seed, seed_after if seed_after is not None else 0, flags, tiers))

    def write(self, file, table, comment):
        text = ("// Generated by tests/shared_cases/make_cases.py; edit the script, not this file.\n"
                "// " + comment + "\n"
                '#pragma once\n#include "tests/shared_cases/case.h"\n\nnamespace pixmill::cases {\n\n'
                + "\n".join(self.arrays) + "\n\n"
                + "inline constexpr Case %s[] = {\n%s\n};\n\n}  // namespace pixmill::cases\n"
                % (table, "\n".join(self.rows)))
        path = os.path.join(HERE, file)
        if CHECK:
            with open(path) as f:
                if f.read() != text:
                    STALE.append(file)
        else:
            with open(path, "w") as f:
                f.write(text)


def copies(rng):
    w = Writer("Cp")
    # 1: fill
    d = Img(rng, 2, 12, 15); w.add("3x2, padded rows", 1, (3, 2), dst=[d], scalar=(0x44332211,))
    d = Img(rng, 3, 20, 23, pad=1); w.add("5x3, destination at 1 mod 4", 1, (5, 3), dst=[d], scalar=(0xA0B0C0D0,))
    d = Img(rng, 2, 68, 68, pad=2); w.add("17x2 contiguous at 2 mod 4: one run", 1, (17, 2), dst=[d], scalar=(0x01FF7F80,))
    d = Img(rng, 3, 8, -10); w.add("2x3, bottom-up", 1, (2, 3), dst=[d], scalar=(0xDEADBEEF,))
    d = Img(rng, 3, 12, 0); w.add("3x3, zero step", 1, (3, 3), dst=[d], scalar=(0x12345678,))
    d = Img(rng, 2, 12, 15)
    w.add("null destination", 1, (3, 2), dst=[None], scalar=(1,))
    w.add("zero width", 1, (0, 2), dst=[d], scalar=(1,))
    w.add("negative height", 1, (3, -2147483647), dst=[d], scalar=(1,))
    # 2 and 3: copies
    for o, k in ((2, 1), (3, 4)):
        s, d = Img(rng, 3, 5 * k, 7 * k), Img(rng, 3, 5 * k, 6 * k, pad=1)
        w.add("5x3, padded rows, destination at 1 mod 4", o, (5, 3), [s], [d])
        s, d = Img(rng, 2, 37 * k, 37 * k), Img(rng, 2, 37 * k, 37 * k)
        w.add("37x2 contiguous: one run", o, (37, 2), [s], [d])
        s, d = Img(rng, 3, 9 * k, -11 * k), Img(rng, 3, 9 * k, 10 * k, pad=5)
        w.add("9x3, bottom-up source", o, (9, 3), [s], [d])
        s, d = Img(rng, 1, 4 * k, 0), Img(rng, 3, 4 * k, 5 * k)
        w.add("4x3, zero source step", o, (4, 3), [s], [d])
        s, d = Img(rng, 2, 3 * k, 4 * k), Img(rng, 2, 3 * k, 4 * k)
        w.add("null source", o, (3, 2), [None], [d])
        w.add("null destination", o, (3, 2), [s], [None])
        w.add("null source and zero width", o, (0, 2), [None], [d])
        w.add("zero height", o, (3, 0), [s], [d])
        w.add("negative width", o, (-3, 2), [s], [d])
    w.write("copy_fill.h", "kCopyFillCases", "Shared cases of the fill and the image copies (ordinals 1 to 3).")


def planes_swap(rng):
    w = Writer("Ps")
    # 5: merge, 6: split. Plane c at its own offset; one shared step.
    for width, height, step, pads in ((3, 2, 5, (0, 1, 2, 3)), (17, 2, 17, (0, 0, 0, 0)), (9, 3, -11, (1, 0, 3, 2))):
        planes = [Img(rng, height, width, step, pad=p) for p in pads]
        d = Img(rng, height, 4 * width, 4 * width if step == width else 4 * width + 3)
        w.add("%dx%d, step %d" % (width, height, step), 5, (width, height), planes, [d])
        s = Img(rng, height, 4 * width, 4 * width if step == width else 4 * width + 5, pad=1)
        w.add("%dx%d, step %d" % (width, height, step), 6, (width, height), [s], [Img(rng, height, width, step, pad=p) for p in pads])
    planes = [Img(rng, 1, 4, 0) for _ in range(4)]
    w.add("4x3, zero source step", 5, (4, 3), planes, [Img(rng, 3, 16, 16)])
    w.add("4x3, zero destination step", 6, (4, 3), [Img(rng, 3, 16, 16)], [Img(rng, 1, 4, 0) for _ in range(4)])
    planes = [Img(rng, 2, 3, 3) for _ in range(4)]
    s, d = Img(rng, 2, 12, 12), Img(rng, 2, 12, 12)
    w.add("null plane array", 5, (3, 2), planes, [d], flags=NULL_PLANES)
    w.add("null fourth plane", 5, (3, 2), planes[:3] + [None], [d])
    w.add("null third plane and zero width", 5, (0, 2), planes[:2] + [None, planes[3]], [d])
    w.add("null destination", 5, (3, 2), planes, [None])
    w.add("zero height", 5, (3, 0), planes, [d])
    w.add("null source", 6, (3, 2), [None], planes)
    w.add("null fourth plane: the first three untouched", 6, (3, 2), [s], planes[:3] + [None])
    w.add("null plane array", 6, (3, 2), [s], planes, flags=NULL_PLANES)
    w.add("negative width", 6, (-3, 2), [s], planes)
    # 18: channel swap of four-byte pixels.
    for order, what in (((2, 1, 0), "order 2 1 0"), ((1, 2, 0), "order 1 2 0"), ((0, 0, 0), "order 0 0 0")):
        s, d = Img(rng, 2, 20, 20), Img(rng, 2, 20, 20)
        w.add("5x2 contiguous, " + what, 18, (5, 2), [s], [d], order=order)
    s, d = Img(rng, 3, 68, 71, pad=1), Img(rng, 3, 68, -70, pad=2)
    w.add("17x3, odd source, bottom-up destination, order 2 0 1", 18, (17, 3), [s], [d], order=(2, 0, 1))
    d = Img(rng, 2, 76, 80, pad=0)
    w.add("19x2 in place, order 2 1 0", 18, (19, 2), [], [d], order=(2, 1, 0), flags=IN_PLACE)
    d = Img(rng, 2, 12, 13, pad=1)
    w.add("3x2 in place, odd address, order 1 1 2", 18, (3, 2), [], [d], order=(1, 1, 2), flags=IN_PLACE)
    s, d = Img(rng, 2, 12, 12), Img(rng, 2, 12, 12)
    w.add("null source", 18, (3, 2), [None], [d], order=(2, 1, 0))
    w.add("zero step with zero width", 18, (0, 2), [Img(rng, 2, 12, 0)], [d], order=(2, 1, 0))
    w.add("zero destination step", 18, (3, 2), [s], [Img(rng, 2, 12, 0)], order=(2, 1, 0))
    w.add("null order with zero width", 18, (0, 2), [s], [d], flags=NULL_ORDER)
    w.add("null order", 18, (3, 2), [s], [d], flags=NULL_ORDER)
    w.add("entry 3", 18, (3, 2), [s], [d], order=(0, 3, 1))
    w.add("entry -1", 18, (3, 2), [s], [d], order=(-1, 1, 2))
    # 19: three-byte to four-byte pixels with an order of four entries.
    for order, fill, what in (((2, 1, 0, 3), 255, "order 2 1 0 3, fill 255"), ((4, 0, 1, 2), 7, "order 4 0 1 2"),
                              ((3, 3, 3, 3), 9, "order 3 3 3 3"), ((4, 5, 6, 2147483647), 1, "every byte kept"),
                              ((0, 7, 2, 2), 3, "order 0 7 2 2")):
        s, d = Img(rng, 2, 15, 15), Img(rng, 2, 20, 20)
        w.add("5x2 contiguous, " + what, 19, (5, 2), [s], [d], scalar=(fill,), order=order)
    s, d = Img(rng, 3, 51, -53, pad=1), Img(rng, 3, 68, 69, pad=3)
    w.add("17x3, bottom-up source, odd destination, order 1 3 0 2", 19, (17, 3), [s], [d], scalar=(128,),
          order=(1, 3, 0, 2))
    s, d = Img(rng, 2, 9, 9), Img(rng, 2, 12, 12)
    w.add("null order", 19, (3, 2), [s], [d], order=(0, 1, 2, 3), flags=NULL_ORDER)
    w.add("null destination", 19, (3, 2), [s], [None], order=(0, 1, 2, 3))
    w.add("zero step with zero width", 19, (0, 2), [Img(rng, 2, 9, 0)], [d], order=(0, 1, 2, 3))
    w.add("zero source step", 19, (3, 2), [Img(rng, 2, 9, 0)], [d], order=(0, 1, 2, 3))
    w.add("entry -1 in the last place", 19, (3, 2), [s], [d], order=(0, 1, 2, -1))
    w.write("planes_swap.h", "kPlanesSwapCases",
            "Shared cases of the plane merge and split and the channel swaps (ordinals 5, 6, 18 and 19).")


def noise(rng):
    w = Writer("No")
    for width, height, step, lo, hi, seed in ((3, 2, 14, 0, 255, 1), (5, 3, 20, 55, 183, 123456789),
                                             (7, 1, 28, 200, 30, 0xFFFFFFFF), (2, 2, 9, 0, 20, 42)):
        d = Img(rng, height, 4 * width, step)
        w.add("%dx%d, low %d, high %d, seed %d" % (width, height, lo, hi, seed), 7, (width, height), dst=[d],
              scalar=(lo, hi), seed=seed)
    # The seed puts the first pixel's byte-0 sum on a tie of the unfused
    # multiply-add (found by solving the seeding for that sum): the fused
    # tiers 4 and 5 round it one level lower.
    w.add("3x1, low 75, high 203: fused rounding differs", 7, (3, 1), dst=[Img(rng, 1, 12, 12, data=[rng.randrange(100) for _ in range(17)])],
          scalar=(75, 203), seed=2311859364)
    d = Img(rng, 2, 8, 9)
    w.add("null image", 7, (2, 2), dst=[None], scalar=(0, 10), seed=5)
    w.add("null seed", 7, (2, 2), dst=[d], scalar=(0, 10), seed=5, flags=NULL_SEED)
    w.add("zero width", 7, (0, 2), dst=[d], scalar=(0, 10), seed=5)
    w.add("negative step", 7, (2, 2), dst=[Img(rng, 2, 8, -9)], scalar=(0, 10), seed=5)
    w.add("zero step", 7, (2, 2), dst=[Img(rng, 2, 8, 0)], scalar=(0, 10), seed=5)
    w.write("noise.h", "kNoiseCases", "Shared cases of the uniform noise (ordinal 7); the seed after the call is checked too.")


def encoders(rng):
    w = Writer("En")
    def bgra(height, width, step, pad=2, colour=None):
        img = Img(rng, height, 4 * width, step, pad=pad)
        if colour:
            for y in range(height):
                for x in range(width):
                    a = img.at(y, 4 * x)
                    img.buf[a:a + 3] = bytes(colour)
        return img
    def planes(o, width, height, steps):
        cw, ch = width // 2, height // 2
        if o == 10:
            return [Img(rng, height, width, steps[0], pad=1), Img(rng, ch, 2 * cw, steps[1], pad=2)]
        return [Img(rng, height, width, steps[0], pad=1), Img(rng, ch, cw, steps[1], pad=2), Img(rng, ch, cw, steps[2], pad=3)]
    for o in (8, 9, 10):
        w.add("4x2, random", o, (4, 2), [bgra(2, 4, 17)], planes(o, 4, 2, (5, 3, 4)))
        w.add("5x3, random: odd size", o, (5, 3), [bgra(3, 5, 21)], planes(o, 5, 3, (6, 4, 3)))
        w.add("18x2, random: vector blocks and scalar tail", o, (18, 2), [bgra(2, 18, 72)], planes(o, 18, 2, (18, 9, 9)))
        w.add("34x4 bottom-up, random", o, (34, 4), [bgra(4, 34, -137)], planes(o, 34, 4, (-35, 18, -17)))
        w.add("8x2, every pixel 0 3 70", o, (8, 2), [bgra(2, 8, 32, colour=(0, 3, 70))], planes(o, 8, 2, (8, 4, 4)))
        w.add("16x2, every pixel 0 255 140", o, (16, 2), [bgra(2, 16, 64, colour=(0, 255, 140))],
              planes(o, 16, 2, (16, 16, 8)))
        w.add("width 1", o, (1, 4), [bgra(4, 1, 4)], planes(o, 2, 4, (2, 1, 1)))
        p = planes(o, 4, 2, (4, 2, 2))
        s = bgra(2, 4, 16)
        w.add("null source", o, (4, 2), [None], p)
        w.add("null plane array", o, (4, 2), [s], p, flags=NULL_PLANES) if o != 10 else None
        w.add("null chroma plane with zero width", o, (0, 2), [s], p[:1] + [None] + p[2:])
        w.add("zero height", o, (4, 0), [s], p)
    w.write("encode.h", "kEncodeCases", "Shared cases of the encoders (ordinals 8 to 10), one row per tier group where the tiers' arithmetic differs.")


def decoders(rng):
    w = Writer("De")
    def semi(o, width, height, ls, cs, ds, alpha, fixed=None):
        n, m = width // 2, height // 2
        L = Img(rng, height, width, ls, pad=1)
        C = Img(rng, m, 2 * n, cs, pad=2)
        if fixed:
            for y in range(height):
                for x in range(2 * n): L.buf[L.at(y, x)] = fixed[0]
            for y in range(m):
                for j in range(n): C.buf[C.at(y, 2 * j):C.at(y, 2 * j) + 2] = bytes(fixed[1:])
        w.add("%dx%d%s" % (width, height, ", luma %d, chroma %d %d" % fixed if fixed else ", random"), o,
              (width, height), [L, C], [Img(rng, height, 4 * width, ds, pad=3)], scalar=(alpha,))
    for o in (11, 12):
        semi(o, 2, 2, 2, 2, 8, 200)
        semi(o, 5, 3, 6, 5, 21, 7)
        semi(o, 18, 2, 19, 18, 72, 255)
        semi(o, 34, 4, -35, -36, 137, 1)
        semi(o, 4, 2, 4, 4, 16, 9, fixed=(145, 54, 34))
        semi(o, 16, 2, 16, 16, 64, 0, fixed=(235, 128, 128))
        semi(o, 1, 2, 1, 2, 4, 3)
        L, C, D = Img(rng, 2, 4, 4), Img(rng, 1, 4, 4), Img(rng, 2, 16, 16)
        w.add("null luma with zero width", o, (0, 2), [None, C], [D], scalar=(1,))
        w.add("null chroma", o, (4, 2), [L, None], [D], scalar=(1,))
        w.add("null destination", o, (4, 2), [L, C], [None], scalar=(1,))
        w.add("negative height", o, (4, -2), [L, C], [D], scalar=(1,))
    def three(width, height, steps, ds, alpha):
        n, m = width // 2, height // 2
        P = [Img(rng, height, width, steps[0], pad=1), Img(rng, m, n, steps[1], pad=2), Img(rng, m, n, steps[2], pad=0)]
        w.add("%dx%d, random" % (width, height), 13, (width, height), P, [Img(rng, height, 4 * width, ds, pad=3)],
              scalar=(alpha,))
    three(2, 2, (2, 1, 1), 8, 200)
    three(5, 4, (6, 3, 2), 21, 7)
    three(10, 2, (10, 5, 5), 40, 255)
    three(34, 4, (-35, 17, -18), 137, 1)
    three(3, 1, (3, 1, 1), 12, 3)
    P = [Img(rng, 2, 4, 4), Img(rng, 1, 2, 2), Img(rng, 1, 2, 2)]
    D = Img(rng, 2, 16, 16)
    w.add("null third plane with zero width", 13, (0, 2), P[:2], [D], scalar=(1,))
    w.add("null third plane", 13, (4, 2), P[:2], [D], scalar=(1,))
    w.add("null destination with zero width", 13, (0, 2), P, [None], scalar=(1,))
    w.add("null plane array", 13, (4, 2), P, [D], scalar=(1,), flags=NULL_PLANES)
    # 14 to 16: packed 4:2:2.
    def packed(o, width, height, ss, ds, alpha, data=None):
        s = Img(rng, height, 2 * width, ss, pad=1)
        if data:
            for y in range(height):
                a = s.at(y, 0)
                s.buf[a:a + 2 * width] = bytes((data * width)[:2 * width])
        w.add("%dx%d%s" % (width, height, ", bytes " + " ".join(map(str, data[:4])) if data else ", random"), o,
              (width, height), [s], [Img(rng, height, 4 * width, ds, pad=2)], scalar=(alpha,))
    group = {14: (67, 135, 67, 205), 15: (67, 205, 67, 135), 16: (205, 67, 135, 67)}
    for o in (14, 15, 16):
        packed(o, 1, 2, 3, 5, 128)
        packed(o, 3, 1, 6, 12, 128, data={14: (90, 60, 91, 220, 100, 200), 15: (90, 60, 91, 220, 100, 200),
                                          16: (60, 90, 220, 91, 200, 100)}[o])
        packed(o, 16, 1, 32, 64, 128, data=group[o])
        packed(o, 9, 2, 19, 37, 77)
        packed(o, 25, 2, -51, 101, 5)
        packed(o, 45, 2, 90, -181, 250)
        s, d = Img(rng, 2, 8, 8), Img(rng, 2, 16, 16)
        w.add("null source with zero width", o, (0, 2), [None], [d], scalar=(1,))
        w.add("null destination", o, (4, 2), [s], [None], scalar=(1,))
        w.add("zero height", o, (4, 0), [s], [d], scalar=(1,))
    w.write("decode.h", "kDecodeCases", "Shared cases of the decoders (ordinals 11 to 16), one row per tier group where the tiers' arithmetic differs.")


CHECK = "--check" in sys.argv[1:]
STALE = []


def main():
    self_check()
    copies(random.Random(1))
    planes_swap(random.Random(5))
    noise(random.Random(7))
    encoders(random.Random(8))
    decoders(random.Random(11))
    if STALE:
        print("out of date (run tests/shared_cases/make_cases.py):", " ".join(STALE))
        sys.exit(1)
    if CHECK:
        print("shared case headers match the byte models")


if __name__ == "__main__":
    main()
