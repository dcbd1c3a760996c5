// BgraToNv12: BGRA to a studio-range luma plane and one plane of Cb, Cr pairs.
//
// Tier 0 computes every column in binary32: every addition, subtraction and
// multiplication is one rounded single-precision operation in the order
// written (no fused or reordered operations, no wider intermediates), SSE
// packed and scalar instructions only. Tiers 1 to 5 use the 16-bit rounding
// multiply (pmulhrsw) form up to the last multiple of 8 columns of the even
// width (16 pixels per step, tiers 4 and 5 two steps per loop iteration, then
// one step of 8) and the integer scalar form
// of the three-plane encoder for the remaining columns.
#include "encode/encode_common.h"

namespace pixmill {
namespace PIXMILL_TIER_NS {
namespace {
using namespace encode;

#if PIXMILL_TIER == 0
// binary32 constants, exact bit patterns.
constexpr float kLumaR = 0x1.072b02p-2f;     // 0.257  0x3E839581
constexpr float kLumaG = 0x1.020c4ap-1f;     // 0.504  0x3F010625
constexpr float kLumaB = 0x1.916872p-4f;     // 0.098  0x3DC8B439
constexpr float kLumaOffset = 16.5f;         //        0x41840000
constexpr float k439 = 0x1.c18938p-2f;       // 0.439  0x3EE0C49C
constexpr float kMinus148 = -0x1.2f1aap-3f;  // -0.148 0xBE178D50
constexpr float k291 = 0x1.29fbe8p-2f;       // 0.291  0x3E94FDF4
constexpr float k071 = 0x1.22d0e6p-4f;       // 0.071  0x3D916873
constexpr float k368 = 0x1.78d4fep-2f;       // 0.368  0x3EBC6A7F
constexpr float k512 = 512.0f;               //        0x44000000
constexpr float kQuarter = 0.25f;            //        0x3E800000
constexpr float kHalf = 0.5f;                //        0x3F000000

// Block pixel 0 adds the red product first, pixels 1 to 3 the green one.
PIXMILL_ENCODE_INLINE uint8_t FloatLumaPixel0(const uint8_t* p) {
    const float b = float(p[0]), g = float(p[1]), r = float(p[2]);
    return uint8_t(int(((r * kLumaR + kLumaOffset) + g * kLumaG) + b * kLumaB));
}
PIXMILL_ENCODE_INLINE uint8_t FloatLumaOther(const uint8_t* p) {
    const float b = float(p[0]), g = float(p[1]), r = float(p[2]);
    return uint8_t(int(((g * kLumaG + kLumaOffset) + b * kLumaB) + r * kLumaR));
}
PIXMILL_ENCODE_INLINE uint8_t FloatCb(float sb, float sg, float sr) {
    return uint8_t(int(((((k439 * sb + k512) + kMinus148 * sr) - k291 * sg) * kQuarter) + kHalf));
}
PIXMILL_ENCODE_INLINE uint8_t FloatCr(float sb, float sg, float sr) {
    return uint8_t(int(((((k512 - sb * k071) + sr * k439) - sg * k368) * kQuarter) + kHalf));
}

// Blocks of source columns [x, e) one at a time.
void FloatBlocks(const uint8_t* s0, const uint8_t* s1, uint8_t* y0, uint8_t* y1, uint8_t* c, int64_t x, int64_t e) {
    for (; x < e; x += 2) {
        const uint8_t* a = s0 + 4 * x;
        const uint8_t* b = s1 + 4 * x;
        y0[x] = FloatLumaPixel0(a);
        y0[x + 1] = FloatLumaOther(a + 4);
        y1[x] = FloatLumaOther(b);
        y1[x + 1] = FloatLumaOther(b + 4);
        const float sb = float(a[0] + a[4] + b[0] + b[4]);
        const float sg = float(a[1] + a[5] + b[1] + b[5]);
        const float sr = float(a[2] + a[6] + b[2] + b[6]);
        c[x] = FloatCb(sb, sg, sr);
        c[x + 1] = FloatCr(sb, sg, sr);
    }
}

// The same arithmetic on 4 lanes.
struct FloatChannels {
    __m128i b, g, r;  // integer channel values of 4 pixels
};
PIXMILL_ENCODE_INLINE FloatChannels Channels(const uint8_t* p) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i lo = _mm_set1_epi32(0xFF);
    return {_mm_and_si128(v, lo), _mm_and_si128(_mm_srli_epi32(v, 8), lo), _mm_and_si128(_mm_srli_epi32(v, 16), lo)};
}

// Luma of 4 pixels; pixel0Lanes selects lanes 0 and 2 for the pixel-0 order.
PIXMILL_ENCODE_INLINE __m128i FloatLuma4(const FloatChannels& c, bool pixel0Lanes) {
    const __m128 pr = _mm_mul_ps(_mm_cvtepi32_ps(c.r), _mm_set1_ps(kLumaR));
    const __m128 pg = _mm_mul_ps(_mm_cvtepi32_ps(c.g), _mm_set1_ps(kLumaG));
    const __m128 pb = _mm_mul_ps(_mm_cvtepi32_ps(c.b), _mm_set1_ps(kLumaB));
    const __m128 offset = _mm_set1_ps(kLumaOffset);
    __m128 y = _mm_add_ps(_mm_add_ps(_mm_add_ps(pg, offset), pb), pr);
    if (pixel0Lanes) {
        const __m128 first = _mm_add_ps(_mm_add_ps(_mm_add_ps(pr, offset), pg), pb);
        const __m128 even = _mm_castsi128_ps(_mm_setr_epi32(-1, 0, -1, 0));
        y = _mm_or_ps(_mm_and_ps(even, first), _mm_andnot_ps(even, y));
    }
    return _mm_cvttps_epi32(y);
}

// Sums of neighbouring lanes of x (pixels 0..3) and y (4..7): blocks 0..3.
PIXMILL_ENCODE_INLINE __m128 PairSums(__m128i x, __m128i y) {
    const __m128 fx = _mm_castsi128_ps(x), fy = _mm_castsi128_ps(y);
    const __m128i even = _mm_castps_si128(_mm_shuffle_ps(fx, fy, _MM_SHUFFLE(2, 0, 2, 0)));
    const __m128i odd = _mm_castps_si128(_mm_shuffle_ps(fx, fy, _MM_SHUFFLE(3, 1, 3, 1)));
    return _mm_cvtepi32_ps(_mm_add_epi32(even, odd));
}

// 8 pixels of both rows: 8 luma bytes per row and 4 Cb, Cr pairs.
PIXMILL_ENCODE_INLINE void Float8(const uint8_t* s0, const uint8_t* s1, uint8_t* y0, uint8_t* y1, uint8_t* c) {
    const FloatChannels a0 = Channels(s0), b0 = Channels(s0 + 16);
    const FloatChannels a1 = Channels(s1), b1 = Channels(s1 + 16);
    const __m128i l0 = _mm_packs_epi32(FloatLuma4(a0, true), FloatLuma4(b0, true));
    const __m128i l1 = _mm_packs_epi32(FloatLuma4(a1, false), FloatLuma4(b1, false));
    const __m128i luma = _mm_packus_epi16(l0, l1);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(y0), luma);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(y1), _mm_srli_si128(luma, 8));
    const __m128 sb = PairSums(_mm_add_epi32(a0.b, a1.b), _mm_add_epi32(b0.b, b1.b));
    const __m128 sg = PairSums(_mm_add_epi32(a0.g, a1.g), _mm_add_epi32(b0.g, b1.g));
    const __m128 sr = PairSums(_mm_add_epi32(a0.r, a1.r), _mm_add_epi32(b0.r, b1.r));
    const __m128 quarter = _mm_set1_ps(kQuarter), half = _mm_set1_ps(kHalf), c512 = _mm_set1_ps(k512);
    __m128 cb = _mm_add_ps(_mm_mul_ps(_mm_set1_ps(k439), sb), c512);
    cb = _mm_add_ps(cb, _mm_mul_ps(_mm_set1_ps(kMinus148), sr));
    cb = _mm_sub_ps(cb, _mm_mul_ps(_mm_set1_ps(k291), sg));
    cb = _mm_add_ps(_mm_mul_ps(cb, quarter), half);
    __m128 cr = _mm_sub_ps(c512, _mm_mul_ps(sb, _mm_set1_ps(k071)));
    cr = _mm_add_ps(cr, _mm_mul_ps(sr, _mm_set1_ps(k439)));
    cr = _mm_sub_ps(cr, _mm_mul_ps(sg, _mm_set1_ps(k368)));
    cr = _mm_add_ps(_mm_mul_ps(cr, quarter), half);
    const __m128i icb = _mm_cvttps_epi32(cb), icr = _mm_cvttps_epi32(cr);
    const __m128i w = _mm_packs_epi32(_mm_unpacklo_epi32(icb, icr), _mm_unpackhi_epi32(icb, icr));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(c), _mm_packus_epi16(w, w));
}

void Nv12RowPair(const uint8_t* s0, const uint8_t* s1, uint8_t* y0, uint8_t* y1, uint8_t* c, int64_t e) {
    int64_t x = 0;
    for (; x + 8 <= e; x += 8) Float8(s0 + 4 * x, s1 + 4 * x, y0 + x, y1 + x, c + x);
    FloatBlocks(s0, s1, y0, y1, c, x, e);
}

#else
using namespace encode::lanes;

// The per-tier column split: the vector form covers the even width rounded
// down to this multiple.
constexpr int kNv12VectorMultiples[6] = {0, 8, 8, 8, 8, 8};
constexpr int kVectorMultiple = kNv12VectorMultiples[kTier];

template <typename V>
struct Nv12Pixels {
    V luma0, luma1;  // per 32-bit lane, the three rounded luma products of rows 0 and 1, summed
    V br;            // [B, R] words summed over the two rows, times 64
    V g;             // [G, 0] words summed over the two rows, times 64
};

// x7 = [B << 7, R << 7], g7 = [G << 7, 0].
template <typename V>
PIXMILL_ENCODE_INLINE V Nv12LumaProducts(V x7, V g7) {
    const V t = Add16(MulHrs16(x7, Pair16<V>(1606, 4211)), MulHrs16(g7, Pair16<V>(8258, 0)));
    return Madd16(t, Splat32<V>(0x00010001));
}

template <typename V>
PIXMILL_ENCODE_INLINE Nv12Pixels<V> LoadNv12(const uint8_t* s0, const uint8_t* s1) {
    const V v0 = Load<V>(s0), v1 = Load<V>(s1);
    const V mask = Splat32<V>(0x7F807F80), gMask = Pair16<V>(0x7F80, 0);
    const V x0 = And(Slli16<7>(v0), mask), x1 = And(Slli16<7>(v1), mask);
    const V g0 = And(Srli16<1>(v0), gMask), g1 = And(Srli16<1>(v1), gMask);
    Nv12Pixels<V> p;
    p.luma0 = Nv12LumaProducts(x0, g0);
    p.luma1 = Nv12LumaProducts(x1, g1);
    // The rounding average of two channels times 128 is their exact sum
    // times 64.
    p.br = AvgU16(x0, x1);
    p.g = AvgU16(g0, g1);
    return p;
}

template <typename V>
PIXMILL_ENCODE_INLINE V Nv12LumaWords(V a, V b) {
    return Srai16<6>(Add16(Packs32(a, b), Pair16<V>(1026, 1026)));
}

// [Cb, Cr] words of the blocks of a and b.
template <typename V>
PIXMILL_ENCODE_INLINE V Nv12Blocks(const Nv12Pixels<V>& a, const Nv12Pixels<V>& b) {
    // Pair sums times 32 (at most 32640) before the horizontal sums.
    const V s = HAdd32(Srli16<1>(a.br), Srli16<1>(b.br));                                    // [SB, SR] << 5
    const V swapped = Shuffle8(s, Bytes16<V>(kSwapWords));                                   // [SR, SB] << 5
    const V sg = Shuffle8(HAdd32(Srli16<1>(a.g), Srli16<1>(b.g)), Bytes16<V>(kDupLowWord));  // [SG, SG] << 5
    V c = Sub16(MulHrs16(s, Pair16<V>(7193, 7193)), MulHrs16(swapped, Pair16<V>(2425, 1163)));
    c = Sub16(c, MulHrs16(sg, Pair16<V>(4768, 6029)));
    return Srai16<6>(Add16(c, Pair16<V>(8194, 8194)));
}

// 128-bit steps: 16 and 8 pixels of both rows.
[[maybe_unused]]
PIXMILL_ENCODE_INLINE void Nv12Step16(const uint8_t* s0, const uint8_t* s1, uint8_t* y0, uint8_t* y1, uint8_t* c) {
    const auto a = LoadNv12<V128>(s0, s1), b = LoadNv12<V128>(s0 + 16, s1 + 16);
    const auto d = LoadNv12<V128>(s0 + 32, s1 + 32), e = LoadNv12<V128>(s0 + 48, s1 + 48);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(y0),
                     Packus16(Nv12LumaWords(a.luma0, b.luma0), Nv12LumaWords(d.luma0, e.luma0)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(y1),
                     Packus16(Nv12LumaWords(a.luma1, b.luma1), Nv12LumaWords(d.luma1, e.luma1)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(c), Packus16(Nv12Blocks(a, b), Nv12Blocks(d, e)));
}

PIXMILL_ENCODE_INLINE void Nv12Step8(const uint8_t* s0, const uint8_t* s1, uint8_t* y0, uint8_t* y1, uint8_t* c) {
    const auto a = LoadNv12<V128>(s0, s1), b = LoadNv12<V128>(s0 + 16, s1 + 16);
    const V128 luma = Packus16(Nv12LumaWords(a.luma0, b.luma0), Nv12LumaWords(a.luma1, b.luma1));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(y0), luma);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(y1), _mm_srli_si128(luma, 8));
    const V128 w = Nv12Blocks(a, b);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(c), Packus16(w, w));
}

#if PIXMILL_TIER >= 4
// 16-pixel steps of both rows from two 256-bit vectors per row. Packing works
// per 128-bit lane; Unlane32 restores the order of the 4-byte groups.
struct Nv12Wide {
    V256 luma0, luma1;  // luma words of rows 0 and 1
    V256 chroma;        // [Cb, Cr] words of the 8 blocks
};
// Sums of the 32-bit lanes 2i and 2i + 1 of a (pixels 0..7) and b (8..15),
// per 128-bit lane like HAdd32, as the rounding average of the halves: the
// lanes hold pair sums times an even scale, so the average is the block sum
// times half of it, exact. Cheaper here than the horizontal add and its
// pre-shift.
PIXMILL_ENCODE_INLINE V256 Nv12BlockSums(V256 a, V256 b) {
    const __m256 fa = _mm256_castsi256_ps(a), fb = _mm256_castsi256_ps(b);
    return AvgU16(_mm256_castps_si256(_mm256_shuffle_ps(fa, fb, _MM_SHUFFLE(2, 0, 2, 0))),
                  _mm256_castps_si256(_mm256_shuffle_ps(fa, fb, _MM_SHUFFLE(3, 1, 3, 1))));
}

// 16 pixels (a: 0..7, b: 8..15) of one row: x = [B, R] times 64 of a and b,
// each from one byte multiply-add (exact products), g = G << 6 as words in the
// lane order of Packs32(a, b) (one rounding multiply for the green products of
// 16 pixels), and the luma words. Every channel comes at half the scale the
// rounding multiplies want (c << 7), so they take twice the coefficients: the
// products, and so every rounding, are the same.
struct Nv12Row16 {
    V256 xa, xb, g, luma;
};
PIXMILL_ENCODE_INLINE Nv12Row16 Nv12LoadRow16(const uint8_t* p) {
    const V256 va = Load<V256>(p), vb = Load<V256>(p + 32);
    const V256 by64 = Splat32<V256>(0x00400040), gMask = Splat32<V256>(0x0000FF00);
    Nv12Row16 r;
    r.xa = _mm256_maddubs_epi16(va, by64);
    r.xb = _mm256_maddubs_epi16(vb, by64);
    r.g = Srli16<2>(_mm256_packus_epi32(And(va, gMask), And(vb, gMask)));
    const V256 ones = Splat32<V256>(0x00010001), c1 = Pair16<V256>(2 * 1606, 2 * 4211);
    const V256 s = Add16(Packs32(Madd16(MulHrs16(r.xa, c1), ones), Madd16(MulHrs16(r.xb, c1), ones)),
                         MulHrs16(r.g, Pair16<V256>(2 * 8258, 2 * 8258)));
    r.luma = Srai16<6>(Add16(s, Pair16<V256>(1026, 1026)));
    return r;
}

// The row averages of the [B, R] words are the pair sums times 32, so the
// block sums come times 16 and their rounding multiplies take twice the
// coefficients. The green words of a block are neighbours: their row average
// is the pair sum times 32, and the multiply-add by ones the block sum times
// 32 in the block's 32-bit lane (blocks 0, 1, 4, 5 | 2, 3, 6, 7, as
// Nv12BlockSums).
PIXMILL_ENCODE_INLINE Nv12Wide Nv12WideStep(const uint8_t* s0, const uint8_t* s1) {
    const Nv12Row16 r0 = Nv12LoadRow16(s0), r1 = Nv12LoadRow16(s1);
    const V256 s = Nv12BlockSums(AvgU16(r0.xa, r1.xa), AvgU16(r0.xb, r1.xb));  // [SB, SR] * 16
    const V256 g = Madd16(AvgU16(r0.g, r1.g), Splat32<V256>(0x00010001));     // [SG, 0] * 32
    const V256 swapped = Shuffle8(s, Bytes16<V256>(kSwapWords));              // [SR, SB] * 16
    const V256 sg = Shuffle8(g, Bytes16<V256>(kDupLowWord));                  // [SG, SG] * 32
    V256 c = Sub16(MulHrs16(s, Pair16<V256>(2 * 7193, 2 * 7193)),
                   MulHrs16(swapped, Pair16<V256>(2 * 2425, 2 * 1163)));
    c = Sub16(c, MulHrs16(sg, Pair16<V256>(4768, 6029)));
    return {r0.luma, r1.luma, Srai16<6>(Add16(c, Pair16<V256>(8194, 8194)))};
}

// Two steps, sharing the packing.
PIXMILL_ENCODE_INLINE void Nv12TwoSteps(const uint8_t* s0, const uint8_t* s1, uint8_t* y0, uint8_t* y1, uint8_t* c) {
    const Nv12Wide h0 = Nv12WideStep(s0, s1);
    const Nv12Wide h1 = Nv12WideStep(s0 + 64, s1 + 64);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(y0), Unlane32(Packus16(h0.luma0, h1.luma0)));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(y1), Unlane32(Packus16(h0.luma1, h1.luma1)));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(c), Unlane32(Packus16(h0.chroma, h1.chroma)));
}

PIXMILL_ENCODE_INLINE void Nv12Step16Wide(const uint8_t* s0, const uint8_t* s1, uint8_t* y0, uint8_t* y1, uint8_t* c) {
    const Nv12Wide h = Nv12WideStep(s0, s1);
    const V256 luma = Unlane32(Packus16(h.luma0, h.luma1));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(y0), _mm256_castsi256_si128(luma));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(y1), _mm256_extracti128_si256(luma, 1));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(c), _mm256_castsi256_si128(Unlane32(Packus16(h.chroma, h.chroma))));
}
#endif

void Nv12RowPair(const uint8_t* s0, const uint8_t* s1, uint8_t* y0, uint8_t* y1, uint8_t* c, int64_t e) {
    const int64_t vec = e / kVectorMultiple * kVectorMultiple;
    int64_t x = 0;
#if PIXMILL_TIER >= 4
    // Two 32-pixel steps per iteration: on frames that stream from memory
    // (3840 x 2160) the loop runs markedly faster this way than with one step
    // per iteration (about 1.4 times in one comparison); no change in cache.
    for (; x + 64 <= vec; x += 64) {
        PrefetchRows(s0 + 4 * x, s1 + 4 * x);
        Nv12TwoSteps(s0 + 4 * x, s1 + 4 * x, y0 + x, y1 + x, c + x);
        Nv12TwoSteps(s0 + 4 * x + 128, s1 + 4 * x + 128, y0 + x + 32, y1 + x + 32, c + x + 32);
    }
    for (; x + 32 <= vec; x += 32) Nv12TwoSteps(s0 + 4 * x, s1 + 4 * x, y0 + x, y1 + x, c + x);
    if (x + 16 <= vec) {
        Nv12Step16Wide(s0 + 4 * x, s1 + 4 * x, y0 + x, y1 + x, c + x);
        x += 16;
    }
#else
    for (; x + 16 <= vec; x += 16) Nv12Step16(s0 + 4 * x, s1 + 4 * x, y0 + x, y1 + x, c + x);
#endif
    if (x < vec) {
        Nv12Step8(s0 + 4 * x, s1 + 4 * x, y0 + x, y1 + x, c + x);
        x += 8;
    }
    if (x < e) StudioScalarBlocks(s0, s1, y0, y1, c, c + 1, 2, x, e);
}
#endif

}  // namespace

Status BgraToNv12(const uint8_t* src, int32_t srcStep, uint8_t* dstLuma, int32_t dstLumaStep, uint8_t* dstChroma,
                  int32_t dstChromaStep, ImageSize size) {
    if (src == nullptr || dstLuma == nullptr || dstChroma == nullptr) return StatusNullPointer;
    if (size.width < 1 || size.height < 1) return StatusSizeError;
    const int64_t e = size.width & ~1;
    const int64_t pairs = size.height / 2;
    for (int64_t i = 0; i < pairs && e > 0; ++i)
        Nv12RowPair(RowAt(src, srcStep, 2 * i), RowAt(src, srcStep, 2 * i + 1), RowAt(dstLuma, dstLumaStep, 2 * i),
                    RowAt(dstLuma, dstLumaStep, 2 * i + 1), RowAt(dstChroma, dstChromaStep, i), e);
    return ((size.width | size.height) & 1) ? StatusOddSize : StatusOk;
}

}  // namespace PIXMILL_TIER_NS
}  // namespace pixmill
