// Reference models of the encoders' arithmetic, one 2 x 2 block at a time,
// written from the formulas with plain integer (and, for the binary32 form,
// float) arithmetic: floors are explicit divisions rounded towards minus
// infinity, never a 16-bit multiply-high. The tier split of a row decides
// which form a block uses.
#pragma once
#include <cstdint>
#include <cstring>

#include "pixmill.h"

namespace pixmill::test::model {

// floor(a / d) for d > 0.
inline int64_t FloorDiv(int64_t a, int64_t d) {
    int64_t q = a / d;
    if (a % d != 0 && a < 0) --q;
    return q;
}
inline int Clamp255(int64_t v) { return v < 0 ? 0 : v > 255 ? 255 : int(v); }

// Pixels 0..3 of a block: (2i, 2j), (2i, 2j + 1), (2i + 1, 2j), (2i + 1, 2j + 1).
struct Block {
    int b[4], g[4], r[4];
    int SB() const { return b[0] + b[1] + b[2] + b[3]; }
    int SG() const { return g[0] + g[1] + g[2] + g[3]; }
    int SR() const { return r[0] + r[1] + r[2] + r[3]; }
};
struct Out {
    int y[4];
    int c1, c2;  // Cb and Cr (or U and V)
};

inline Block Uniform(int b, int g, int r) { return Block{{b, b, b, b}, {g, g, g, g}, {r, r, r, r}}; }

// Studio range, integer scalar form.
inline Out StudioScalar(const Block& k) {
    Out o;
    for (int p = 0; p < 4; ++p) o.y[p] = int((6423 * k.b[p] + 33030 * k.g[p] + 16843 * k.r[p] + 1081344) >> 16);
    o.c1 = int(FloorDiv(28770 * k.SB() - 19071 * k.SG() - 9699 * k.SR() + 33587200, 1 << 18));
    o.c2 = int(FloorDiv(28770 * k.SR() - 24117 * k.SG() - 4653 * k.SB() + 33587200, 1 << 18));
    return o;
}

// Studio range, vector forms: tiers 1 to 3 (truncated products subtracted,
// offset 16400) or tiers 4 and 5 (floored negative products, offset 16448).
inline Out StudioVector(const Block& k, bool signedChroma) {
    Out o;
    for (int p = 0; p < 4; ++p)
        o.y[p] = int(FloorDiv(
            FloorDiv(k.r[p] * 8422, 256) + FloorDiv(k.g[p] * 16515, 256) + FloorDiv(k.b[p] * 3212, 256) + 2112, 128));
    const int64_t sb = k.SB(), sg = k.SG(), sr = k.SR();
    if (signedChroma) {
        o.c1 = int(FloorDiv(
            FloorDiv(sb * 28770, 2048) + FloorDiv(-sg * 19071, 2048) + FloorDiv(-sr * 9699, 2048) + 16448, 128));
        o.c2 = int(FloorDiv(
            FloorDiv(sr * 28770, 2048) + FloorDiv(-sg * 24117, 2048) + FloorDiv(-sb * 4653, 2048) + 16448, 128));
    } else {
        o.c1 = int(
            FloorDiv(FloorDiv(sb * 28770, 2048) - FloorDiv(sr * 9699, 2048) - FloorDiv(sg * 19071, 2048) + 16400, 128));
        o.c2 = int(
            FloorDiv(FloorDiv(sr * 28770, 2048) - FloorDiv(sg * 24117, 2048) - FloorDiv(sb * 4653, 2048) + 16400, 128));
    }
    return o;
}

// Full-range analog YUV, integer scalar form.
inline Out AnalogScalar(const Block& k) {
    Out o;
    int64_t t = 0;
    for (int p = 0; p < 4; ++p) {
        const int64_t raw = 7471 * k.b[p] + 38470 * k.g[p] + 19595 * k.r[p];
        o.y[p] = int(raw / 65536);
        t += raw;
    }
    const int64_t db = FloorDiv(65536 * int64_t(k.SB()) - t + 131071, 65536);
    const int64_t dr = FloorDiv(65536 * int64_t(k.SR()) - t + 131071, 65536);
    o.c1 = int(128 + FloorDiv(db * 32244, 1 << 18));
    o.c2 = Clamp255(128 + FloorDiv(dr * 57475, 1 << 18));
    return o;
}

// Full-range analog YUV, vector form.
inline Out AnalogVector(const Block& k) {
    Out o;
    int64_t msum = 0;
    for (int p = 0; p < 4; ++p) {
        const int64_t m = FloorDiv(4 * k.r[p] * 9798, 65536) + FloorDiv(4 * k.b[p] * 3736, 65536) +
                          FloorDiv(4 * k.g[p] * 19235, 65536);
        o.y[p] = int(m / 2);
        msum += m;
    }
    const int64_t f = msum / 4;
    o.c1 = Clamp255(FloorDiv((k.SB() / 2 - f) * 16121, 65536) + 128);
    o.c2 = Clamp255(FloorDiv((k.SR() / 2 - f) * 28737, 65536) + 128);
    return o;
}

// NV12, binary32 form: each operation rounded in this order.
inline float Bits(uint32_t b) {
    float f;
    std::memcpy(&f, &b, 4);
    return f;
}
inline Out Nv12Float(const Block& k) {
    const float c257 = Bits(0x3E839581), c504 = Bits(0x3F010625), c098 = Bits(0x3DC8B439), c165 = Bits(0x41840000);
    const float c439 = Bits(0x3EE0C49C), cm148 = Bits(0xBE178D50), c291 = Bits(0x3E94FDF4), c071 = Bits(0x3D916873);
    const float c368 = Bits(0x3EBC6A7F), c512 = Bits(0x44000000), c025 = Bits(0x3E800000), c05 = Bits(0x3F000000);
    Out o;
    for (int p = 0; p < 4; ++p) {
        const float b = float(k.b[p]), g = float(k.g[p]), r = float(k.r[p]);
        float y;
        if (p == 0) {
            y = r * c257;
            y = y + c165;
            y = y + g * c504;
            y = y + b * c098;
        } else {
            y = g * c504;
            y = y + c165;
            y = y + b * c098;
            y = y + r * c257;
        }
        o.y[p] = uint8_t(int32_t(y));
    }
    const float sb = float(k.SB()), sg = float(k.SG()), sr = float(k.SR());
    float cb = c439 * sb;
    cb = cb + c512;
    cb = cb + cm148 * sr;
    cb = cb - c291 * sg;
    cb = cb * c025;
    cb = cb + c05;
    float cr = sb * c071;
    cr = c512 - cr;
    cr = cr + sr * c439;
    cr = cr - sg * c368;
    cr = cr * c025;
    cr = cr + c05;
    o.c1 = uint8_t(int32_t(cb));
    o.c2 = uint8_t(int32_t(cr));
    return o;
}

// NV12, 16-bit rounding-multiply form.
inline int64_t Rnd(int64_t c, int64_t k) { return FloorDiv(c * k + 128, 256); }
inline int64_t Rnd32(int64_t s, int64_t k) { return FloorDiv(s * k + 512, 1024); }
inline Out Nv12Vector(const Block& k) {
    Out o;
    for (int p = 0; p < 4; ++p)
        o.y[p] = Clamp255(FloorDiv(Rnd(k.b[p], 1606) + Rnd(k.r[p], 4211) + Rnd(k.g[p], 8258) + 1026, 64));
    o.c1 = Clamp255(FloorDiv(Rnd32(k.SB(), 7193) - Rnd32(k.SR(), 2425) - Rnd32(k.SG(), 4768) + 8194, 64));
    o.c2 = Clamp255(FloorDiv(Rnd32(k.SR(), 7193) - Rnd32(k.SB(), 1163) - Rnd32(k.SG(), 6029) + 8194, 64));
    return o;
}

// Which form a block starting at source column x uses, per export and tier.
enum class Form { StudioScalar, StudioVector13, StudioVector45, AnalogScalar, AnalogVector, Nv12Float, Nv12Vector };

inline Form FormOf(int ordinal, int tier, int64_t x, int64_t e) {
    switch (ordinal) {
        case 8:
            if (tier == 0) return Form::StudioScalar;
            if (tier <= 3) return x < e / 4 * 4 ? Form::StudioVector13 : Form::StudioScalar;
            return x < e / 16 * 16 ? Form::StudioVector45 : Form::StudioScalar;
        case 9:
            if (tier == 0) return Form::AnalogScalar;
            return x < e / 16 * 16 ? Form::AnalogVector : Form::AnalogScalar;
        default:
            if (tier == 0) return Form::Nv12Float;
            return x < e / 8 * 8 ? Form::Nv12Vector : Form::StudioScalar;
    }
}

inline Out Apply(Form f, const Block& k) {
    switch (f) {
        case Form::StudioScalar:
            return StudioScalar(k);
        case Form::StudioVector13:
            return StudioVector(k, false);
        case Form::StudioVector45:
            return StudioVector(k, true);
        case Form::AnalogScalar:
            return AnalogScalar(k);
        case Form::AnalogVector:
            return AnalogVector(k);
        case Form::Nv12Float:
            return Nv12Float(k);
        default:
            return Nv12Vector(k);
    }
}

// The whole conversion of one export in one tier. Luma goes to row 2i and
// 2i + 1 of `luma`; chroma of block (i, j) to chroma1[i * step1 + j * pitch]
// and chroma2[i * step2 + j * pitch] (pitch 1 and two planes, or pitch 2 and
// chroma2 = chroma1 + 1 for NV12). Blocks are written in row-major order,
// luma row 2i before 2i + 1 for each block.
inline void Convert(int ordinal, int tier, const uint8_t* src, int32_t srcStep, uint8_t* luma, int32_t lumaStep,
                    uint8_t* chroma1, int32_t step1, uint8_t* chroma2, int32_t step2, int pitch, ImageSize size) {
    const int64_t e = size.width & ~1;
    for (int64_t i = 0; i < size.height / 2; ++i)
        for (int64_t x = 0; x < e; x += 2) {
            Block k;
            const int64_t rows[4] = {2 * i, 2 * i, 2 * i + 1, 2 * i + 1};
            const int64_t cols[4] = {x, x + 1, x, x + 1};
            for (int p = 0; p < 4; ++p) {
                const uint8_t* px = src + rows[p] * srcStep + 4 * cols[p];
                k.b[p] = px[0];
                k.g[p] = px[1];
                k.r[p] = px[2];
            }
            const Out o = Apply(FormOf(ordinal, tier, x, e), k);
            for (int p = 0; p < 4; ++p) luma[rows[p] * lumaStep + cols[p]] = uint8_t(o.y[p]);
            chroma1[i * step1 + (x / 2) * pitch] = uint8_t(o.c1);
            chroma2[i * step2 + (x / 2) * pitch] = uint8_t(o.c2);
        }
}

}  // namespace pixmill::test::model
