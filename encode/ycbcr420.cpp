// BgraToYCbCr420: BGRA to studio-range Y, Cb, Cr planes, chroma per 2 x 2 block.
//
// Tier 0 uses the integer scalar form for every column (8 pixels per SSE2
// step, exact 32-bit products). Tiers 1 to 3 use the 16-bit multiply-high
// vector form up to the last multiple of 4 columns of the even width (16, then
// 8, then 4 pixels per step) and the scalar form for a last block; tiers 4
// and 5 use their own vector form (signed chroma products, floored, half-unit
// offset) up to the last multiple of 16 columns (32, then 16 pixels per step)
// and the scalar form for the rest. A block and its four luma samples always
// go through the same form.
#include "encode/encode_common.h"

namespace pixmill {
namespace PIXMILL_TIER_NS {
namespace {
using namespace encode;

// The per-tier column split and chroma arithmetic.
struct StudioPlan {
    int vectorMultiple;  // the vector form covers the even width rounded down to this (0: none)
    bool signedChroma;   // negative terms as signed, floored products; offset 128.5 instead of 128.125
};
constexpr StudioPlan kStudioPlans[6] = {{0, false}, {4, false}, {4, false}, {4, false}, {16, true}, {16, true}};
[[maybe_unused]] constexpr StudioPlan kPlan = kStudioPlans[kTier];

#if PIXMILL_TIER == 0
// Luma of 4 pixels, 32-bit lanes. 33030 does not fit a signed word: twice 16515.
PIXMILL_ENCODE_INLINE __m128i ScalarLuma4(__m128i lo, __m128i hi) {
    const __m128i y =
        _mm_add_epi32(_mm_madd_epi16(lo, Words(6423, 16843)), _mm_slli_epi32(_mm_madd_epi16(hi, Words(16515, 0)), 1));
    return _mm_srai_epi32(_mm_add_epi32(y, _mm_set1_epi32(1081344)), 16);
}

// 8 pixels of both rows in the integer scalar form.
PIXMILL_ENCODE_INLINE void Scalar8(const uint8_t* s0, const uint8_t* s1, uint8_t* y0, uint8_t* y1, uint8_t* cb,
                                   uint8_t* cr) {
    const __m128i a0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s0));
    const __m128i b0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s0 + 16));
    const __m128i a1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s1));
    const __m128i b1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s1 + 16));
    const __m128i la0 = LowBytes16(a0), lb0 = LowBytes16(b0), la1 = LowBytes16(a1), lb1 = LowBytes16(b1);
    const __m128i ha0 = HighBytes16(a0), hb0 = HighBytes16(b0), ha1 = HighBytes16(a1), hb1 = HighBytes16(b1);
    const __m128i luma = _mm_packus_epi16(_mm_packs_epi32(ScalarLuma4(la0, ha0), ScalarLuma4(lb0, hb0)),
                                          _mm_packs_epi32(ScalarLuma4(la1, ha1), ScalarLuma4(lb1, hb1)));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(y0), luma);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(y1), _mm_srli_si128(luma, 8));
    const __m128i br = BlockSums4(_mm_add_epi16(la0, la1), _mm_add_epi16(lb0, lb1));  // [SB, SR]
    const __m128i ga = BlockSums4(_mm_add_epi16(ha0, ha1), _mm_add_epi16(hb0, hb1));  // [SG, SA]
    const __m128i offset = _mm_set1_epi32(33587200);
    const __m128i vcb = _mm_srai_epi32(
        _mm_add_epi32(_mm_add_epi32(_mm_madd_epi16(br, Words(28770, -9699)), _mm_madd_epi16(ga, Words(-19071, 0))),
                      offset),
        18);
    const __m128i vcr = _mm_srai_epi32(
        _mm_add_epi32(_mm_add_epi32(_mm_madd_epi16(br, Words(-4653, 28770)), _mm_madd_epi16(ga, Words(-24117, 0))),
                      offset),
        18);
    const __m128i w = _mm_packs_epi32(vcb, vcr);
    const __m128i c = _mm_packus_epi16(w, w);
    Store4(cb, uint32_t(_mm_cvtsi128_si32(c)));
    Store4(cr, uint32_t(_mm_cvtsi128_si32(_mm_srli_si128(c, 4))));
}
#endif

#if PIXMILL_TIER >= 1
using namespace encode::lanes;

// One vector of pixels from each row of a pair.
template <typename V>
struct StudioPixels {
    V luma0, luma1;  // per 32-bit lane, the three luma products of rows 0 and 1, summed
    V br;            // [B, R] words summed over the two rows, times 128
    V g;             // [G, 0] words summed over the two rows, times 128
};

// x = [B << 8, R << 8], g = [G << 8, 0]: the three unsigned multiply-highs,
// then one sum per pixel.
template <typename V>
PIXMILL_ENCODE_INLINE V StudioLumaProducts(V x, V g) {
    const V t = Add16(MulHiU16(x, Pair16<V>(3212, 8422)), MulHiU16(g, Pair16<V>(16515, 0)));
    return Madd16(t, Splat32<V>(0x00010001));
}

template <typename V>
PIXMILL_ENCODE_INLINE StudioPixels<V> LoadStudio(const uint8_t* s0, const uint8_t* s1) {
    const V v0 = Load<V>(s0), v1 = Load<V>(s1);
    const V gMask = Splat32<V>(0x0000FF00);
    const V x0 = Slli16<8>(v0), x1 = Slli16<8>(v1);
    const V g0 = And(v0, gMask), g1 = And(v1, gMask);
    StudioPixels<V> p;
    p.luma0 = StudioLumaProducts(x0, g0);
    p.luma1 = StudioLumaProducts(x1, g1);
    // The rounding average of two channels times 256 is their exact sum
    // times 128 (the sum times 256 is even).
    p.br = AvgU16(x0, x1);
    p.g = AvgU16(g0, g1);
    return p;
}

// Luma samples in 16-bit lanes from two vectors of product sums.
template <typename V>
PIXMILL_ENCODE_INLINE V StudioLumaWords(V a, V b) {
    return Srli16<7>(Add16(Packs32(a, b), Pair16<V>(2112, 2112)));
}

// [Cb, Cr] words of the blocks whose sums are s = [SB, SR] << 5 and
// g = [SG, 0] << 5.
template <typename V>
PIXMILL_ENCODE_INLINE V StudioChromaWords(V s, V g) {
    const V swapped = Shuffle8(s, Bytes16<V>(kSwapWords));  // [SR, SB] << 5
    const V sg = Shuffle8(g, Bytes16<V>(kDupLowWord));      // [SG, SG] << 5
    V c;
    if constexpr (kPlan.signedChroma) {
        c = Add16(MulHiS16(s, Pair16<V>(28770, 28770)), MulHiS16(swapped, Pair16<V>(-9699, -4653)));
        c = Add16(c, MulHiS16(sg, Pair16<V>(-19071, -24117)));
        c = Add16(c, Pair16<V>(16448, 16448));
    } else {
        c = Sub16(MulHiU16(s, Pair16<V>(28770, 28770)), MulHiU16(swapped, Pair16<V>(9699, 4653)));
        c = Sub16(c, MulHiU16(sg, Pair16<V>(19071, 24117)));
        c = Add16(c, Pair16<V>(16400, 16400));
    }
    return Srli16<7>(c);
}

template <typename V>
PIXMILL_ENCODE_INLINE V StudioBlocks(const StudioPixels<V>& a, const StudioPixels<V>& b) {
    // Pair sums times 32 (at most 32640) before the horizontal sums.
    return StudioChromaWords(HAdd32(Srli16<2>(a.br), Srli16<2>(b.br)), HAdd32(Srli16<2>(a.g), Srli16<2>(b.g)));
}

// 128-bit steps: 16, 8 and 4 pixels of both rows.
[[maybe_unused]]
PIXMILL_ENCODE_INLINE void Studio16(const uint8_t* s0, const uint8_t* s1, uint8_t* y0, uint8_t* y1, uint8_t* cb,
                                    uint8_t* cr) {
    const auto a = LoadStudio<V128>(s0, s1), b = LoadStudio<V128>(s0 + 16, s1 + 16);
    const auto c = LoadStudio<V128>(s0 + 32, s1 + 32), d = LoadStudio<V128>(s0 + 48, s1 + 48);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(y0),
                     Packus16(StudioLumaWords(a.luma0, b.luma0), StudioLumaWords(c.luma0, d.luma0)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(y1),
                     Packus16(StudioLumaWords(a.luma1, b.luma1), StudioLumaWords(c.luma1, d.luma1)));
    const V128 split = Shuffle8(Packus16(StudioBlocks(a, b), StudioBlocks(c, d)), Bytes16<V128>(kSplitPairs));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(cb), split);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(cr), _mm_srli_si128(split, 8));
}

[[maybe_unused]]
PIXMILL_ENCODE_INLINE void Studio8(const uint8_t* s0, const uint8_t* s1, uint8_t* y0, uint8_t* y1, uint8_t* cb,
                                   uint8_t* cr) {
    const auto a = LoadStudio<V128>(s0, s1), b = LoadStudio<V128>(s0 + 16, s1 + 16);
    const V128 w0 = StudioLumaWords(a.luma0, b.luma0), w1 = StudioLumaWords(a.luma1, b.luma1);
    const V128 luma = Packus16(w0, w1);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(y0), luma);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(y1), _mm_srli_si128(luma, 8));
    const V128 c = StudioBlocks(a, b);
    const V128 split = Shuffle8(Packus16(c, c), Bytes16<V128>(kSplitPairs));
    Store4(cb, uint32_t(_mm_cvtsi128_si32(split)));
    Store4(cr, uint32_t(_mm_cvtsi128_si32(_mm_srli_si128(split, 8))));
}

[[maybe_unused]]
PIXMILL_ENCODE_INLINE void Studio4(const uint8_t* s0, const uint8_t* s1, uint8_t* y0, uint8_t* y1, uint8_t* cb,
                                   uint8_t* cr) {
    const auto a = LoadStudio<V128>(s0, s1);
    const V128 luma = Packus16(StudioLumaWords(a.luma0, a.luma1), StudioLumaWords(a.luma0, a.luma1));
    Store4(y0, uint32_t(_mm_cvtsi128_si32(luma)));
    Store4(y1, uint32_t(_mm_cvtsi128_si32(_mm_srli_si128(luma, 4))));
    const V128 c = StudioBlocks(a, a);
    const V128 split = Shuffle8(Packus16(c, c), Bytes16<V128>(kSplitPairs));
    Store2(cb, uint32_t(_mm_cvtsi128_si32(split)));
    Store2(cr, uint32_t(_mm_cvtsi128_si32(_mm_srli_si128(split, 8))));
}
#endif

#if PIXMILL_TIER >= 4
// 256-bit steps: 32 and 16 pixels of both rows, built from halves of 16
// pixels (two vectors per row). Packing works per 128-bit lane; Unlane32
// restores the order of the 4-byte groups.
struct StudioWide {
    V256 luma0, luma1;  // luma words of rows 0 and 1
    V256 chroma;        // [Cb, Cr] words of the 8 blocks
};
PIXMILL_ENCODE_INLINE StudioWide StudioWideHalf(const uint8_t* s0, const uint8_t* s1) {
    const auto a = LoadStudio<V256>(s0, s1);
    const auto b = LoadStudio<V256>(s0 + 32, s1 + 32);
    return {StudioLumaWords(a.luma0, b.luma0), StudioLumaWords(a.luma1, b.luma1), StudioBlocks(a, b)};
}

// The 32-pixel step keeps the instruction count low: the green channel of 16
// pixels is packed into one vector of words before its luma product and its
// chroma sums, the horizontal block sums are dword shuffles, averages and a
// multiply-add, the luma and chroma scaling are rounding multiplies, and
// each output needs one cross-lane permute at most.
//
// 16 pixels (a: 0..7, b: 8..15) of one row. x = [B, R] << 8 of a and b; g =
// G << 8 as words in the lane order of Packs32(a, b); luma = floor((S + 64) /
// 128) with S the sum of the three products: floor((S + 2112) / 128) is that
// plus 16, and the rounding multiply by 256 gives it (0..219, so neither the
// packing saturates nor the later byte addition wraps).
struct StudioRow16 {
    V256 xa, xb, g, luma;
};
PIXMILL_ENCODE_INLINE StudioRow16 StudioLoadRow16(const uint8_t* p) {
    const V256 va = Load<V256>(p), vb = Load<V256>(p + 32);
    const V256 gMask = Splat32<V256>(0x0000FF00);
    StudioRow16 r;
    r.xa = Slli16<8>(va);
    r.xb = Slli16<8>(vb);
    r.g = _mm256_packus_epi32(And(va, gMask), And(vb, gMask));
    const V256 ones = Splat32<V256>(0x00010001), c1 = Pair16<V256>(3212, 8422);
    const V256 s = Add16(Packs32(Madd16(MulHiU16(r.xa, c1), ones), Madd16(MulHiU16(r.xb, c1), ones)),
                         MulHiU16(r.g, Pair16<V256>(16515, 16515)));
    r.luma = MulHrs16(s, Pair16<V256>(256, 256));
    return r;
}

// Sums of the 32-bit lanes 2i and 2i + 1 of a (pixels 0..7) and b (8..15),
// per 128-bit lane like HAdd32, as the rounding average of the halves: the
// lanes hold pair sums times 128, so the average is the block sum times 64,
// exact.
PIXMILL_ENCODE_INLINE V256 StudioBlockSums(V256 a, V256 b) {
    const __m256 fa = _mm256_castsi256_ps(a), fb = _mm256_castsi256_ps(b);
    return AvgU16(_mm256_castps_si256(_mm256_shuffle_ps(fa, fb, _MM_SHUFFLE(2, 0, 2, 0))),
                  _mm256_castps_si256(_mm256_shuffle_ps(fa, fb, _MM_SHUFFLE(3, 1, 3, 1))));
}

// Signed [Cb, Cr] words minus 128 of 8 blocks from [SB, SR] times 64 and
// [SG, SG] times 32: floor((c + 16448) / 128) is floor((c + 64) / 128) + 128,
// and the rounding multiply by 256 gives the first term (-112..112).
PIXMILL_ENCODE_INLINE V256 StudioChromaCentred(V256 br64, V256 sg) {
    const V256 s = Srli16<1>(br64);                                // [SB, SR] << 5
    const V256 swapped = Shuffle8(s, Bytes16<V256>(kSwapWords));   // [SR, SB] << 5
    V256 c = Add16(MulHiS16(s, Pair16<V256>(28770, 28770)), MulHiS16(swapped, Pair16<V256>(-9699, -4653)));
    c = Add16(c, MulHiS16(sg, Pair16<V256>(-19071, -24117)));
    return MulHrs16(c, Pair16<V256>(256, 256));
}

// 16 pixels of both rows: the luma words of each row and the centred chroma
// of the 8 blocks (0, 1, 4, 5 | 2, 3, 6, 7). The green words of a block are
// neighbours: their row average is the pair sum times 128, a quarter of it
// the pair sum times 32, and adding the word-swapped copy puts the block sum
// times 32 in both words of the block's 32-bit lane (shifts and adds rather
// than multiplies: the multipliers are this loop's busiest units).
struct StudioSixteen {
    V256 luma0, luma1, chroma;
};
PIXMILL_ENCODE_INLINE StudioSixteen StudioLoad16(const uint8_t* s0, const uint8_t* s1) {
    const StudioRow16 r0 = StudioLoadRow16(s0), r1 = StudioLoadRow16(s1);
    const V256 pairs = Srli16<2>(AvgU16(r0.g, r1.g));
    const V256 sg = Add16(pairs, Shuffle8(pairs, Bytes16<V256>(kSwapWords)));  // [SG, SG] << 5
    return {r0.luma, r1.luma,
            StudioChromaCentred(StudioBlockSums(AvgU16(r0.xa, r1.xa), AvgU16(r0.xb, r1.xb)), sg)};
}

[[maybe_unused]]
PIXMILL_ENCODE_INLINE void Studio32(const uint8_t* s0, const uint8_t* s1, uint8_t* y0, uint8_t* y1, uint8_t* cb,
                                    uint8_t* cr) {
    const StudioSixteen lo = StudioLoad16(s0, s1);
    const StudioSixteen hi = StudioLoad16(s0 + 64, s1 + 64);
    const V256 k16 = _mm256_set1_epi8(16);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(y0), _mm256_add_epi8(Unlane32(Packus16(lo.luma0, hi.luma0)), k16));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(y1), _mm256_add_epi8(Unlane32(Packus16(lo.luma1, hi.luma1)), k16));
    // Per 128-bit lane, the Cb bytes of blocks 0 1 4 5 8 9 12 13 (2 3 6 7 10
    // 11 14 15) then their Cr bytes; the 64-bit groups then put all Cb in the
    // low lane, and a last shuffle orders the pairs of blocks.
    const V256 bytes = _mm256_xor_si256(_mm256_packs_epi16(lo.chroma, hi.chroma), _mm256_set1_epi8(char(0x80)));
    const V256 split = Shuffle8(bytes, Bytes16<V256>(kSplitPairs));
    const V256 planes = Shuffle8(_mm256_permute4x64_epi64(split, _MM_SHUFFLE(3, 1, 2, 0)), Bytes16<V256>(kPairOrder));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(cb), _mm256_castsi256_si128(planes));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(cr), _mm256_extracti128_si256(planes, 1));
}

#if PIXMILL_TIER == 5
// Tier 5 splits the channels into planes of 16 pixels with two-source word
// permutes, so each luma sample takes its three multiply-highs without the
// multiply-add and the dword pack that sum [B, R] pairs, and the chroma of
// 16 blocks is computed on planes of Cb and Cr (no word swaps or
// duplications). Same products, same sums (16-bit sums are exact here),
// same bytes as Studio32.
//
// One row of 16 pixels: the channels times 256 in pixel order and the luma
// words (floor((S + 64) / 128), 0..219, as Studio32's).
struct StudioPlanes16 {
    V256 b, g, r, luma;
};
PIXMILL_ENCODE_INLINE StudioPlanes16 StudioLoadPlanes16(const uint8_t* p) {
    const V256 va = Load<V256>(p), vb = Load<V256>(p + 32);
    const V256 bg = EvenWords(va, vb);  // [B | G << 8] of pixels 0..15
    const V256 ra = OddWords(va, vb);   // [R | A << 8]
    StudioPlanes16 c;
    c.b = Slli16<8>(bg);
    c.g = And(bg, Splat32<V256>(0xFF00FF00u));
    c.r = Slli16<8>(ra);
    const V256 s = Add16(Add16(MulHiU16(c.b, Pair16<V256>(3212, 3212)), MulHiU16(c.g, Pair16<V256>(16515, 16515))),
                         MulHiU16(c.r, Pair16<V256>(8422, 8422)));
    c.luma = MulHrs16(s, Pair16<V256>(256, 256));
    return c;
}

// Block sums times 32 of 16 blocks from the row averages (column sums times
// 128) of columns 0..15 and 16..31: the average of the even and the odd
// columns is the block sum times 64, exact.
PIXMILL_ENCODE_INLINE V256 StudioPlaneBlocks(V256 lo, V256 hi) {
    return Srli16<1>(AvgU16(EvenWords(lo, hi), OddWords(lo, hi)));
}

PIXMILL_ENCODE_INLINE void Studio32Planes(const uint8_t* s0, const uint8_t* s1, uint8_t* y0, uint8_t* y1, uint8_t* cb,
                                          uint8_t* cr) {
    const StudioPlanes16 a0 = StudioLoadPlanes16(s0), b0 = StudioLoadPlanes16(s0 + 64);
    const StudioPlanes16 a1 = StudioLoadPlanes16(s1), b1 = StudioLoadPlanes16(s1 + 64);
    // Packing works per 128-bit lane: the 64-bit groups 0, 2, 1, 3 restore
    // the order.
    const V256 k16 = _mm256_set1_epi8(16);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(y0),
                        _mm256_add_epi8(_mm256_permute4x64_epi64(Packus16(a0.luma, b0.luma), _MM_SHUFFLE(3, 1, 2, 0)), k16));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(y1),
                        _mm256_add_epi8(_mm256_permute4x64_epi64(Packus16(a1.luma, b1.luma), _MM_SHUFFLE(3, 1, 2, 0)), k16));
    const V256 sb = StudioPlaneBlocks(AvgU16(a0.b, a1.b), AvgU16(b0.b, b1.b));
    const V256 sg = StudioPlaneBlocks(AvgU16(a0.g, a1.g), AvgU16(b0.g, b1.g));
    const V256 sr = StudioPlaneBlocks(AvgU16(a0.r, a1.r), AvgU16(b0.r, b1.r));
    // The signed chroma of Studio32, centred (-112..112).
    const V256 vcb = Add16(Add16(MulHiS16(sb, Pair16<V256>(28770, 28770)), MulHiS16(sr, Pair16<V256>(-9699, -9699))),
                           MulHiS16(sg, Pair16<V256>(-19071, -19071)));
    const V256 vcr = Add16(Add16(MulHiS16(sr, Pair16<V256>(28770, 28770)), MulHiS16(sb, Pair16<V256>(-4653, -4653))),
                           MulHiS16(sg, Pair16<V256>(-24117, -24117)));
    const V256 ccb = MulHrs16(vcb, Pair16<V256>(256, 256)), ccr = MulHrs16(vcr, Pair16<V256>(256, 256));
    // Per 128-bit lane Cb bytes then Cr bytes; the 64-bit groups 0, 2, 1, 3
    // put the 16 Cb in the low lane and the 16 Cr in the high one.
    const V256 planes = _mm256_xor_si256(
        _mm256_permute4x64_epi64(_mm256_packs_epi16(ccb, ccr), _MM_SHUFFLE(3, 1, 2, 0)), _mm256_set1_epi8(char(0x80)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(cb), _mm256_castsi256_si128(planes));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(cr), _mm256_extracti128_si256(planes, 1));
}
#endif

PIXMILL_ENCODE_INLINE void Studio16Wide(const uint8_t* s0, const uint8_t* s1, uint8_t* y0, uint8_t* y1, uint8_t* cb,
                                        uint8_t* cr) {
    const StudioWide h = StudioWideHalf(s0, s1);
    Store16Wide(h.luma0, h.luma1, h.chroma, y0, y1, cb, cr);
}
#endif

// Source columns [0, e) of one row pair (e even).
void StudioRowPair(const uint8_t* s0, const uint8_t* s1, uint8_t* y0, uint8_t* y1, uint8_t* cb, uint8_t* cr,
                   int64_t e) {
    int64_t x = 0;
#if PIXMILL_TIER == 0
    for (; x + 8 <= e; x += 8) Scalar8(s0 + 4 * x, s1 + 4 * x, y0 + x, y1 + x, cb + x / 2, cr + x / 2);
#elif PIXMILL_TIER >= 4
    const int64_t vec = e / kPlan.vectorMultiple * kPlan.vectorMultiple;
    // Two 32-pixel steps per iteration: on frames that stream from memory
    // (3840 x 2160) the loop runs markedly faster this way than with one step
    // per iteration (about 1.4 times in one comparison); no change in cache.
#if PIXMILL_TIER == 5
#define PIXMILL_STUDIO_STEP32 Studio32Planes
#else
#define PIXMILL_STUDIO_STEP32 Studio32
#endif
    for (; x + 64 <= vec; x += 64) {
        PrefetchRows(s0 + 4 * x, s1 + 4 * x);
        PIXMILL_STUDIO_STEP32(s0 + 4 * x, s1 + 4 * x, y0 + x, y1 + x, cb + x / 2, cr + x / 2);
        PIXMILL_STUDIO_STEP32(s0 + 4 * x + 128, s1 + 4 * x + 128, y0 + x + 32, y1 + x + 32, cb + x / 2 + 16,
                              cr + x / 2 + 16);
    }
    for (; x + 32 <= vec; x += 32) PIXMILL_STUDIO_STEP32(s0 + 4 * x, s1 + 4 * x, y0 + x, y1 + x, cb + x / 2, cr + x / 2);
#undef PIXMILL_STUDIO_STEP32
    if (x < vec) {
        Studio16Wide(s0 + 4 * x, s1 + 4 * x, y0 + x, y1 + x, cb + x / 2, cr + x / 2);
        x += 16;
    }
#elif PIXMILL_TIER >= 1
    const int64_t vec = e / kPlan.vectorMultiple * kPlan.vectorMultiple;
    for (; x + 16 <= vec; x += 16) Studio16(s0 + 4 * x, s1 + 4 * x, y0 + x, y1 + x, cb + x / 2, cr + x / 2);
    if (x + 8 <= vec) {
        Studio8(s0 + 4 * x, s1 + 4 * x, y0 + x, y1 + x, cb + x / 2, cr + x / 2);
        x += 8;
    }
    if (x < vec) {
        Studio4(s0 + 4 * x, s1 + 4 * x, y0 + x, y1 + x, cb + x / 2, cr + x / 2);
        x += 4;
    }
#endif
    if (x < e) StudioScalarBlocks(s0, s1, y0, y1, cb, cr, 1, x, e);
}

}  // namespace

Status BgraToYCbCr420(const uint8_t* src, int32_t srcStep, uint8_t* const* dstPlanes, const int32_t* dstSteps,
                      ImageSize size) {
    if (src == nullptr || dstPlanes == nullptr || dstPlanes[0] == nullptr || dstPlanes[1] == nullptr ||
        dstPlanes[2] == nullptr)
        return StatusNullPointer;
    if (size.width < 2 || size.height < 2) return StatusSizeError;
    const int64_t e = size.width & ~1;
    const int64_t pairs = size.height / 2;
    for (int64_t i = 0; i < pairs; ++i)
        StudioRowPair(RowAt(src, srcStep, 2 * i), RowAt(src, srcStep, 2 * i + 1),
                      RowAt(dstPlanes[0], dstSteps[0], 2 * i), RowAt(dstPlanes[0], dstSteps[0], 2 * i + 1),
                      RowAt(dstPlanes[1], dstSteps[1], i), RowAt(dstPlanes[2], dstSteps[2], i), e);
    return ((size.width | size.height) & 1) ? StatusOddSize : StatusOk;
}

}  // namespace PIXMILL_TIER_NS
}  // namespace pixmill
