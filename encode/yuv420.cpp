// BgraToYuv420: BGRA to full-range analog Y, U, V planes, chroma per 2 x 2 block.
//
// Tier 0 uses the integer scalar form for every column (8 pixels per SSE2
// step, exact 32-bit products). Tiers 1 to 5 use the vector form (channels
// scaled by 4, 16-bit multiply-highs) up to the last multiple of 16 columns of
// the even width, 8 pixels per step (tiers 4 and 5 run two steps per loop
// iteration), and the scalar form for the remaining columns. A block and its
// four luma samples always go through the same form.
#include "encode/encode_common.h"

namespace pixmill {
namespace PIXMILL_TIER_NS {
namespace {
using namespace encode;

// The per-tier column split: the vector form covers the even width rounded
// down to this multiple (0: none).
constexpr int kAnalogVectorMultiples[6] = {0, 16, 16, 16, 16, 16};
[[maybe_unused]] constexpr int kVectorMultiple = kAnalogVectorMultiples[kTier];

inline int AnalogRaw(const uint8_t* p) { return 7471 * p[0] + 38470 * p[1] + 19595 * p[2]; }

// Integer scalar form for the blocks of source columns [x, e) of one row pair.
void AnalogScalarBlocks(const uint8_t* s0, const uint8_t* s1, uint8_t* y0, uint8_t* y1, uint8_t* u, uint8_t* v,
                        int64_t x, int64_t e) {
    for (; x < e; x += 2) {
        const uint8_t* a = s0 + 4 * x;
        const uint8_t* b = s1 + 4 * x;
        const int r00 = AnalogRaw(a), r01 = AnalogRaw(a + 4), r10 = AnalogRaw(b), r11 = AnalogRaw(b + 4);
        y0[x] = uint8_t(r00 >> 16);
        y0[x + 1] = uint8_t(r01 >> 16);
        y1[x] = uint8_t(r10 >> 16);
        y1[x + 1] = uint8_t(r11 >> 16);
        const int t = r00 + r01 + r10 + r11;
        const int sb = a[0] + a[4] + b[0] + b[4];
        const int sr = a[2] + a[6] + b[2] + b[6];
        const int db = (65536 * sb - t + 131071) >> 16;
        const int dr = (65536 * sr - t + 131071) >> 16;
        u[x >> 1] = uint8_t(128 + ((db * 32244) >> 18));
        const int vv = 128 + ((dr * 57475) >> 18);
        v[x >> 1] = uint8_t(vv < 0 ? 0 : vv > 255 ? 255 : vv);
    }
}

#if PIXMILL_TIER == 0
// Yraw of 4 pixels, 32-bit lanes. 38470 does not fit a signed word: twice 19235.
PIXMILL_ENCODE_INLINE __m128i ScalarRaw4(__m128i lo, __m128i hi) {
    return _mm_add_epi32(_mm_madd_epi16(lo, Words(7471, 19595)),
                         _mm_slli_epi32(_mm_madd_epi16(hi, Words(19235, 0)), 1));
}

// 8 pixels of both rows in the integer scalar form.
PIXMILL_ENCODE_INLINE void Scalar8(const uint8_t* s0, const uint8_t* s1, uint8_t* y0, uint8_t* y1, uint8_t* u,
                                   uint8_t* v) {
    const __m128i a0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s0));
    const __m128i b0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s0 + 16));
    const __m128i a1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s1));
    const __m128i b1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s1 + 16));
    const __m128i la0 = LowBytes16(a0), lb0 = LowBytes16(b0), la1 = LowBytes16(a1), lb1 = LowBytes16(b1);
    const __m128i ra0 = ScalarRaw4(la0, HighBytes16(a0)), rb0 = ScalarRaw4(lb0, HighBytes16(b0));
    const __m128i ra1 = ScalarRaw4(la1, HighBytes16(a1)), rb1 = ScalarRaw4(lb1, HighBytes16(b1));
    const __m128i luma = _mm_packus_epi16(_mm_packs_epi32(_mm_srli_epi32(ra0, 16), _mm_srli_epi32(rb0, 16)),
                                          _mm_packs_epi32(_mm_srli_epi32(ra1, 16), _mm_srli_epi32(rb1, 16)));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(y0), luma);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(y1), _mm_srli_si128(luma, 8));
    // T of blocks 0..3, and the block sums [SB, SR].
    const __m128i ra = _mm_add_epi32(ra0, ra1), rb = _mm_add_epi32(rb0, rb1);
    const __m128i sa = _mm_add_epi32(ra, _mm_srli_epi64(ra, 32)), sb = _mm_add_epi32(rb, _mm_srli_epi64(rb, 32));
    const __m128i t =
        _mm_castps_si128(_mm_shuffle_ps(_mm_castsi128_ps(sa), _mm_castsi128_ps(sb), _MM_SHUFFLE(2, 0, 2, 0)));
    const __m128i br = BlockSums4(_mm_add_epi16(la0, la1), _mm_add_epi16(lb0, lb1));
    const __m128i round = _mm_set1_epi32(131071);
    const __m128i db = _mm_srai_epi32(_mm_add_epi32(_mm_sub_epi32(_mm_slli_epi32(br, 16), t), round), 16);
    const __m128i dr =
        _mm_srai_epi32(_mm_add_epi32(_mm_sub_epi32(_mm_and_si128(br, _mm_set1_epi32(int(0xFFFF0000u))), t), round), 16);
    // |dB|, |dR| < 32768: the low word of each lane is the signed value, so
    // pmaddwd with a zero high coefficient multiplies exactly. 57475 does not
    // fit a signed word: 65536 - 8061.
    const __m128i pu = _mm_madd_epi16(db, Words(32244, 0));
    const __m128i pv = _mm_sub_epi32(_mm_slli_epi32(dr, 16), _mm_madd_epi16(dr, Words(8061, 0)));
    const __m128i c128 = _mm_set1_epi32(128);
    const __m128i w =
        _mm_packs_epi32(_mm_add_epi32(_mm_srai_epi32(pu, 18), c128), _mm_add_epi32(_mm_srai_epi32(pv, 18), c128));
    const __m128i c = _mm_packus_epi16(w, w);  // V clamped to 0..255
    Store4(u, uint32_t(_mm_cvtsi128_si32(c)));
    Store4(v, uint32_t(_mm_cvtsi128_si32(_mm_srli_si128(c, 4))));
}
#endif

#if PIXMILL_TIER >= 1
using namespace encode::lanes;

// One vector of pixels from each row of a pair.
template <typename V>
struct AnalogPixels {
    V m0, m1;  // m of rows 0 and 1, one per 32-bit lane
    V br;      // [B, R] words, summed over the two rows
};

// lo = [B, R], v the pixels: m = three multiply-highs of the channels times 4.
template <typename V>
PIXMILL_ENCODE_INLINE V AnalogM(V lo, V v) {
    const V g4 = And(Srli16<6>(v), Pair16<V>(0x3FC, 0));  // [G << 2, 0]
    const V t = Add16(MulHiU16(Slli16<2>(lo), Pair16<V>(3736, 9798)), MulHiU16(g4, Pair16<V>(19235, 0)));
    return Madd16(t, Splat32<V>(0x00010001));
}

template <typename V>
PIXMILL_ENCODE_INLINE AnalogPixels<V> LoadAnalog(const uint8_t* s0, const uint8_t* s1) {
    const V v0 = Load<V>(s0), v1 = Load<V>(s1);
    const V mask = Splat32<V>(0x00FF00FF);
    const V lo0 = And(v0, mask), lo1 = And(v1, mask);
    AnalogPixels<V> p;
    p.m0 = AnalogM(lo0, v0);
    p.m1 = AnalogM(lo1, v1);
    p.br = Add16(lo0, lo1);
    return p;
}

// [U, V] words (before the final clamp) of blocks with channel sums
// br = [SB, SR] and m sums msum (32-bit).
template <typename V>
PIXMILL_ENCODE_INLINE V AnalogChromaWords(V br, V msum) {
    const V f = Srli32<2>(msum);
    const V ff = Or(f, Slli32<16>(f));  // [F, F]
    const V d = Sub16(Srli16<1>(br), ff);
    return Add16(MulHiS16(d, Pair16<V>(16121, 28737)), Pair16<V>(128, 128));
}

// 8 pixels of both rows from two 128-bit vectors per row.
[[maybe_unused]]
PIXMILL_ENCODE_INLINE void Analog8(const uint8_t* s0, const uint8_t* s1, uint8_t* y0, uint8_t* y1, uint8_t* u,
                                   uint8_t* v) {
    const auto a = LoadAnalog<V128>(s0, s1), b = LoadAnalog<V128>(s0 + 16, s1 + 16);
    const V128 luma = Packus16(Srli16<1>(Packs32(a.m0, b.m0)), Srli16<1>(Packs32(a.m1, b.m1)));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(y0), luma);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(y1), _mm_srli_si128(luma, 8));
    const V128 c = AnalogChromaWords(HAdd32(a.br, b.br), HAdd32(Add32(a.m0, a.m1), Add32(b.m0, b.m1)));
    const V128 split = Shuffle8(Packus16(c, c), Bytes16<V128>(kSplitPairs));
    Store4(u, uint32_t(_mm_cvtsi128_si32(split)));
    Store4(v, uint32_t(_mm_cvtsi128_si32(_mm_srli_si128(split, 8))));
}
#endif

#if PIXMILL_TIER >= 4
// Two 8-pixel steps of both rows, one 256-bit vector per row and step,
// sharing the packing and the chroma arithmetic.
//
// 16 pixels (a: 0..7, b: 8..15) of one row: lo = [B, R] of a and b, and m of
// each pixel as words in the lane order of Packs32(a, b). The channel scaling
// is folded into the coefficients ((4 B) * 3736 is B * 14944, (4 R) * 9798 is
// R * 39192, the same products), and the green of 16 pixels is packed into
// one vector of G << 2 words for one multiply-high.
struct AnalogRow16 {
    V256 loa, lob, m;
};
PIXMILL_ENCODE_INLINE AnalogRow16 AnalogLoadRow16(const uint8_t* p) {
    const V256 va = Load<V256>(p), vb = Load<V256>(p + 32);
    const V256 mask = Splat32<V256>(0x00FF00FF), gMask = Splat32<V256>(0x0000FF00);
    AnalogRow16 r;
    r.loa = And(va, mask);
    r.lob = And(vb, mask);
    const V256 g4 = Srli16<6>(_mm256_packus_epi32(And(va, gMask), And(vb, gMask)));  // G << 2
    const V256 ones = Splat32<V256>(0x00010001), c1 = Pair16<V256>(14944, 39192);
    r.m = Add16(Packs32(Madd16(MulHiU16(r.loa, c1), ones), Madd16(MulHiU16(r.lob, c1), ones)),
                MulHiU16(g4, Pair16<V256>(19235, 19235)));
    return r;
}

// Sums of the 32-bit lanes 2i and 2i + 1 of a and b, per 128-bit lane like
// HAdd32 (16-bit or 32-bit sums), from two dword shuffles.
PIXMILL_ENCODE_INLINE V256 EvenLanes(V256 a, V256 b) {
    return _mm256_castps_si256(
        _mm256_shuffle_ps(_mm256_castsi256_ps(a), _mm256_castsi256_ps(b), _MM_SHUFFLE(2, 0, 2, 0)));
}
PIXMILL_ENCODE_INLINE V256 OddLanes(V256 a, V256 b) {
    return _mm256_castps_si256(
        _mm256_shuffle_ps(_mm256_castsi256_ps(a), _mm256_castsi256_ps(b), _MM_SHUFFLE(3, 1, 3, 1)));
}

// 16 pixels of both rows: the luma words of each row (lane order of Packs32)
// and the [U, V] words of the 8 blocks (0, 1, 4, 5 | 2, 3, 6, 7).
struct AnalogSixteen {
    V256 luma0, luma1, chroma;
};
PIXMILL_ENCODE_INLINE AnalogSixteen AnalogLoad16(const uint8_t* s0, const uint8_t* s1) {
    const AnalogRow16 r0 = AnalogLoadRow16(s0), r1 = AnalogLoadRow16(s1);
    const V256 bra = Add16(r0.loa, r1.loa), brb = Add16(r0.lob, r1.lob);
    const V256 br = Add16(EvenLanes(bra, brb), OddLanes(bra, brb));  // [SB, SR]
    // The m words of a block are neighbours, so one multiply-add by ones
    // gives its m sum in its 32-bit lane; F = msum / 4 (at most 510) goes
    // into both words.
    const V256 msum = Madd16(Add16(r0.m, r1.m), Splat32<V256>(0x00010001));
    const V256 ff = Shuffle8(Srli32<2>(msum), Bytes16<V256>(kDupLowWord));
    const V256 d = Sub16(Srli16<1>(br), ff);
    const V256 c = Add16(MulHiS16(d, Pair16<V256>(16121, 28737)), Pair16<V256>(128, 128));
    return {Srli16<1>(r0.m), Srli16<1>(r1.m), c};
}

// 32 pixels of both rows: whole 32-byte luma rows and 16-byte chroma rows,
// one cross-lane permute per output vector. A loop of 16-pixel steps ran
// about 1.3 times slower than this on frames that stream from memory
// (3840 x 2160) while it ran as fast on frames that stay in the cache; the
// stores were not the cause (this step with 16- and 8-byte stores runs as
// fast as with 32- and 16-byte ones).
PIXMILL_ENCODE_INLINE void Analog32(const uint8_t* s0, const uint8_t* s1, uint8_t* y0, uint8_t* y1, uint8_t* u,
                                    uint8_t* v) {
    const AnalogSixteen lo = AnalogLoad16(s0, s1);
    const AnalogSixteen hi = AnalogLoad16(s0 + 64, s1 + 64);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(y0), Unlane32(Packus16(lo.luma0, hi.luma0)));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(y1), Unlane32(Packus16(lo.luma1, hi.luma1)));
    // Per 128-bit lane, the U bytes of blocks 0 1 4 5 8 9 12 13 (2 3 6 7 10
    // 11 14 15) then their V bytes; the 64-bit groups then put all U in the
    // low lane, and a last shuffle orders the pairs of blocks.
    const V256 split = Shuffle8(Packus16(lo.chroma, hi.chroma), Bytes16<V256>(kSplitPairs));
    const V256 planes = Shuffle8(_mm256_permute4x64_epi64(split, _MM_SHUFFLE(3, 1, 2, 0)), Bytes16<V256>(kPairOrder));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(u), _mm256_castsi256_si128(planes));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(v), _mm256_extracti128_si256(planes, 1));
}

PIXMILL_ENCODE_INLINE void Analog16Wide(const uint8_t* s0, const uint8_t* s1, uint8_t* y0, uint8_t* y1, uint8_t* u,
                                        uint8_t* v) {
    const AnalogSixteen s = AnalogLoad16(s0, s1);
    Store16Wide(s.luma0, s.luma1, s.chroma, y0, y1, u, v);
}
#endif

// Source columns [0, e) of one row pair (e even).
void AnalogRowPair(const uint8_t* s0, const uint8_t* s1, uint8_t* y0, uint8_t* y1, uint8_t* u, uint8_t* v, int64_t e) {
    int64_t x = 0;
#if PIXMILL_TIER == 0
    for (; x + 8 <= e; x += 8) Scalar8(s0 + 4 * x, s1 + 4 * x, y0 + x, y1 + x, u + x / 2, v + x / 2);
#else
    const int64_t vec = e / kVectorMultiple * kVectorMultiple;
#if PIXMILL_TIER >= 4
    // The vector part is a multiple of 16: 32 pixels per iteration, then 16.
    // Two 32-pixel steps per iteration: on frames that stream from memory
    // (3840 x 2160) the loop runs markedly faster this way than with one step
    // per iteration (about 1.4 times in one comparison); no change in cache.
    for (; x + 64 <= vec; x += 64) {
        PrefetchRows(s0 + 4 * x, s1 + 4 * x);
        Analog32(s0 + 4 * x, s1 + 4 * x, y0 + x, y1 + x, u + x / 2, v + x / 2);
        Analog32(s0 + 4 * x + 128, s1 + 4 * x + 128, y0 + x + 32, y1 + x + 32, u + x / 2 + 16, v + x / 2 + 16);
    }
    for (; x + 32 <= vec; x += 32) Analog32(s0 + 4 * x, s1 + 4 * x, y0 + x, y1 + x, u + x / 2, v + x / 2);
    if (x < vec) {
        Analog16Wide(s0 + 4 * x, s1 + 4 * x, y0 + x, y1 + x, u + x / 2, v + x / 2);
        x += 16;
    }
#else
    for (; x < vec; x += 8) Analog8(s0 + 4 * x, s1 + 4 * x, y0 + x, y1 + x, u + x / 2, v + x / 2);
#endif
#endif
    if (x < e) AnalogScalarBlocks(s0, s1, y0, y1, u, v, x, e);
}

}  // namespace

Status BgraToYuv420(const uint8_t* src, int32_t srcStep, uint8_t* const* dstPlanes, const int32_t* dstSteps,
                    ImageSize size) {
    if (src == nullptr || dstPlanes == nullptr) return StatusNullPointer;
    if (size.width < 1 || size.height < 1) return StatusSizeError;
    if (dstPlanes[0] == nullptr || dstPlanes[1] == nullptr || dstPlanes[2] == nullptr) return StatusNullPointer;
    const int64_t e = size.width & ~1;
    const int64_t pairs = size.height / 2;
    for (int64_t i = 0; i < pairs && e > 0; ++i)
        AnalogRowPair(RowAt(src, srcStep, 2 * i), RowAt(src, srcStep, 2 * i + 1),
                      RowAt(dstPlanes[0], dstSteps[0], 2 * i), RowAt(dstPlanes[0], dstSteps[0], 2 * i + 1),
                      RowAt(dstPlanes[1], dstSteps[1], i), RowAt(dstPlanes[2], dstSteps[2], i), e);
    return ((size.width | size.height) & 1) ? StatusOddSize : StatusOk;
}

}  // namespace PIXMILL_TIER_NS
}  // namespace pixmill
