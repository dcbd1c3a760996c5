// Shared pieces of the BGRA to 4:2:0 encoders, compiled into each tier.
//
// Include after frame/tier.h. Everything lives in pixmill::tierN::encode.
// The 16-bit lane vocabulary is overloaded for 128-bit vectors (tiers 1 and
// up; VEX-encoded in tier 3 by the flags) and 256-bit vectors (tiers 4 and 5),
// so each kernel is written once per arithmetic and instantiated per width.
#pragma once
#include <cstdint>
#include <cstring>

#include "frame/tier.h"
#include "pixmill.h"

// Kernel pieces are forced inline so that a row loop keeps its constants
// hoisted and its vectors in registers.
#define PIXMILL_ENCODE_INLINE inline __attribute__((always_inline))

namespace pixmill {
namespace PIXMILL_TIER_NS {
namespace encode {

inline const uint8_t* RowAt(const uint8_t* base, int32_t step, int64_t y) { return base + int64_t(step) * y; }
inline uint8_t* RowAt(uint8_t* base, int32_t step, int64_t y) { return base + int64_t(step) * y; }

// Integer scalar form of the studio-range model: luma per pixel, chroma per
// 2 x 2 block from the channel sums (0..1020). Arithmetic shifts throughout.
inline uint8_t StudioLuma(int b, int g, int r) { return uint8_t((6423 * b + 33030 * g + 16843 * r + 1081344) >> 16); }
inline uint8_t StudioCb(int sb, int sg, int sr) {
    return uint8_t((28770 * sb - 19071 * sg - 9699 * sr + 33587200) >> 18);
}
inline uint8_t StudioCr(int sb, int sg, int sr) {
    return uint8_t((28770 * sr - 24117 * sg - 4653 * sb + 33587200) >> 18);
}

// Integer scalar form for the blocks of source columns [x, e) of one row
// pair. Chroma of block j goes to cb[j * chromaPitch] and cr[j * chromaPitch]
// (pitch 1 for planes, 2 for interleaved Cb/Cr pairs).
inline void StudioScalarBlocks(const uint8_t* s0, const uint8_t* s1, uint8_t* y0, uint8_t* y1, uint8_t* cb, uint8_t* cr,
                               int chromaPitch, int64_t x, int64_t e) {
    for (; x < e; x += 2) {
        const uint8_t* a = s0 + 4 * x;
        const uint8_t* b = s1 + 4 * x;
        y0[x] = StudioLuma(a[0], a[1], a[2]);
        y0[x + 1] = StudioLuma(a[4], a[5], a[6]);
        y1[x] = StudioLuma(b[0], b[1], b[2]);
        y1[x + 1] = StudioLuma(b[4], b[5], b[6]);
        const int sb = a[0] + a[4] + b[0] + b[4];
        const int sg = a[1] + a[5] + b[1] + b[5];
        const int sr = a[2] + a[6] + b[2] + b[6];
        cb[(x >> 1) * chromaPitch] = StudioCb(sb, sg, sr);
        cr[(x >> 1) * chromaPitch] = StudioCr(sb, sg, sr);
    }
}

#if PIXMILL_TIER == 0
// Tier 0 computes the integer scalar forms four pixels per SSE2 vector, with
// exact 32-bit products from pmaddwd. lo = [B, R] and hi = [G, A] words of
// each pixel.
PIXMILL_ENCODE_INLINE __m128i LowBytes16(__m128i v) { return _mm_and_si128(v, _mm_set1_epi32(0x00FF00FF)); }
PIXMILL_ENCODE_INLINE __m128i HighBytes16(__m128i v) { return _mm_srli_epi16(v, 8); }
// Sums of neighbouring pixels (two 16-bit channel sums per 32-bit lane) of x
// (pixels 0..3) and y (pixels 4..7): blocks 0..3.
PIXMILL_ENCODE_INLINE __m128i BlockSums4(__m128i x, __m128i y) {
    const __m128i sx = _mm_add_epi32(x, _mm_srli_epi64(x, 32)), sy = _mm_add_epi32(y, _mm_srli_epi64(y, 32));
    return _mm_castps_si128(_mm_shuffle_ps(_mm_castsi128_ps(sx), _mm_castsi128_ps(sy), _MM_SHUFFLE(2, 0, 2, 0)));
}
PIXMILL_ENCODE_INLINE __m128i Words(int lo, int hi) {
    return _mm_set1_epi32(int(uint32_t(uint16_t(lo)) | uint32_t(uint16_t(hi)) << 16));
}
#endif

#if PIXMILL_TIER >= 4
// The 64-pixel loop iterations of tiers 4 and 5 prefetch the four cache lines
// of each source row that the iteration this far ahead will read: on frames
// that stream from memory (3840 x 2160) the hardware prefetchers alone leave
// the loop about 1.3 times slower. A prefetch is a hint: it never faults, so
// addresses past the end of the image are harmless.
constexpr int kPrefetchAhead = 3072;
inline void PrefetchRows(const uint8_t* s0, const uint8_t* s1) {
    for (int k = 0; k < 256; k += 64) {
        _mm_prefetch(reinterpret_cast<const char*>(s0 + kPrefetchAhead + k), _MM_HINT_T0);
        _mm_prefetch(reinterpret_cast<const char*>(s1 + kPrefetchAhead + k), _MM_HINT_T0);
    }
}
#endif

inline void Store2(uint8_t* p, uint32_t v) {
    const uint16_t w = uint16_t(v);
    std::memcpy(p, &w, 2);
}
inline void Store4(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }

#if PIXMILL_TIER >= 1
namespace lanes {

using V128 = __m128i;
template <typename V>
V Load(const uint8_t* p);
template <>
inline V128 Load<V128>(const uint8_t* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}
template <typename V>
V Splat32(uint32_t v);
template <>
inline V128 Splat32<V128>(uint32_t v) {
    return _mm_set1_epi32(int(v));
}
// Both 16-bit halves of every 32-bit lane: lo in the even word, hi in the odd.
template <typename V>
inline V Pair16(int lo, int hi) {
    return Splat32<V>(uint32_t(uint16_t(lo)) | uint32_t(uint16_t(hi)) << 16);
}
// A byte shuffle repeated in every 128-bit lane.
template <typename V>
V Bytes16(const int8_t (&b)[16]);
template <>
inline V128 Bytes16<V128>(const int8_t (&b)[16]) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(b));
}

inline V128 And(V128 a, V128 b) { return _mm_and_si128(a, b); }
inline V128 Or(V128 a, V128 b) { return _mm_or_si128(a, b); }
inline V128 Add16(V128 a, V128 b) { return _mm_add_epi16(a, b); }
inline V128 Sub16(V128 a, V128 b) { return _mm_sub_epi16(a, b); }
inline V128 Add32(V128 a, V128 b) { return _mm_add_epi32(a, b); }
template <int n>
inline V128 Slli16(V128 a) {
    return _mm_slli_epi16(a, n);
}
template <int n>
inline V128 Srli16(V128 a) {
    return _mm_srli_epi16(a, n);
}
template <int n>
inline V128 Srai16(V128 a) {
    return _mm_srai_epi16(a, n);
}
template <int n>
inline V128 Slli32(V128 a) {
    return _mm_slli_epi32(a, n);
}
template <int n>
inline V128 Srli32(V128 a) {
    return _mm_srli_epi32(a, n);
}
inline V128 MulHiU16(V128 a, V128 b) { return _mm_mulhi_epu16(a, b); }
inline V128 MulHiS16(V128 a, V128 b) { return _mm_mulhi_epi16(a, b); }
inline V128 MulHrs16(V128 a, V128 b) { return _mm_mulhrs_epi16(a, b); }
inline V128 Madd16(V128 a, V128 b) { return _mm_madd_epi16(a, b); }
inline V128 AvgU16(V128 a, V128 b) { return _mm_avg_epu16(a, b); }
// Sums of neighbouring 32-bit lanes: a0+a1, a2+a3, b0+b1, b2+b3 (per 128-bit lane).
inline V128 HAdd32(V128 a, V128 b) { return _mm_hadd_epi32(a, b); }
inline V128 Packs32(V128 a, V128 b) { return _mm_packs_epi32(a, b); }
inline V128 Packus16(V128 a, V128 b) { return _mm_packus_epi16(a, b); }
inline V128 Shuffle8(V128 a, V128 m) { return _mm_shuffle_epi8(a, m); }

#if PIXMILL_TIER >= 4
using V256 = __m256i;
template <>
inline V256 Load<V256>(const uint8_t* p) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}
template <>
inline V256 Splat32<V256>(uint32_t v) {
    return _mm256_set1_epi32(int(v));
}
template <>
inline V256 Bytes16<V256>(const int8_t (&b)[16]) {
    return _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(b)));
}
inline V256 And(V256 a, V256 b) { return _mm256_and_si256(a, b); }
inline V256 Or(V256 a, V256 b) { return _mm256_or_si256(a, b); }
inline V256 Add16(V256 a, V256 b) { return _mm256_add_epi16(a, b); }
inline V256 Sub16(V256 a, V256 b) { return _mm256_sub_epi16(a, b); }
inline V256 Add32(V256 a, V256 b) { return _mm256_add_epi32(a, b); }
template <int n>
inline V256 Slli16(V256 a) {
    return _mm256_slli_epi16(a, n);
}
template <int n>
inline V256 Srli16(V256 a) {
    return _mm256_srli_epi16(a, n);
}
template <int n>
inline V256 Srai16(V256 a) {
    return _mm256_srai_epi16(a, n);
}
template <int n>
inline V256 Slli32(V256 a) {
    return _mm256_slli_epi32(a, n);
}
template <int n>
inline V256 Srli32(V256 a) {
    return _mm256_srli_epi32(a, n);
}
inline V256 MulHiU16(V256 a, V256 b) { return _mm256_mulhi_epu16(a, b); }
inline V256 MulHiS16(V256 a, V256 b) { return _mm256_mulhi_epi16(a, b); }
inline V256 MulHrs16(V256 a, V256 b) { return _mm256_mulhrs_epi16(a, b); }
inline V256 Madd16(V256 a, V256 b) { return _mm256_madd_epi16(a, b); }
inline V256 AvgU16(V256 a, V256 b) { return _mm256_avg_epu16(a, b); }
inline V256 HAdd32(V256 a, V256 b) { return _mm256_hadd_epi32(a, b); }
inline V256 Packs32(V256 a, V256 b) { return _mm256_packs_epi32(a, b); }
inline V256 Packus16(V256 a, V256 b) { return _mm256_packus_epi16(a, b); }
inline V256 Shuffle8(V256 a, V256 m) { return _mm256_shuffle_epi8(a, m); }
// Puts the 32-bit groups 0, 4, 1, 5, 2, 6, 3, 7 in order: undoes the
// per-128-bit-lane interleaving of two rounds of packing.
inline V256 Unlane32(V256 a) { return _mm256_permutevar8x32_epi32(a, _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7)); }
#endif

#if PIXMILL_TIER == 5
// Two-source word permutes (vpermt2w): words 0, 2, ..., 30 and 1, 3, ..., 31
// of the pair (a, b), that is the even and the odd words of a, then those of
// b. On 8 + 8 pixels they split the [B | G << 8] and [R | A << 8] words of 16
// pixels into two vectors in pixel order; on the words of 16 + 16 columns
// they split even columns from odd ones.
inline V256 EvenWords(V256 a, V256 b) {
    return _mm256_permutex2var_epi16(a, _mm256_setr_epi16(0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30), b);
}
inline V256 OddWords(V256 a, V256 b) {
    return _mm256_permutex2var_epi16(a, _mm256_setr_epi16(1, 3, 5, 7, 9, 11, 13, 15, 17, 19, 21, 23, 25, 27, 29, 31), b);
}
#endif

// Shuffles of 32-bit lanes holding two 16-bit words.
alignas(16) constexpr int8_t kSwapWords[16] = {2, 3, 0, 1, 6, 7, 4, 5, 10, 11, 8, 9, 14, 15, 12, 13};
alignas(16) constexpr int8_t kDupLowWord[16] = {0, 1, 0, 1, 4, 5, 4, 5, 8, 9, 8, 9, 12, 13, 12, 13};
// Bytes of pairs (first, second): the eight firsts, then the eight seconds.
alignas(16) constexpr int8_t kSplitPairs[16] = {0, 2, 4, 6, 8, 10, 12, 14, 1, 3, 5, 7, 9, 11, 13, 15};
// 16-bit groups 0, 4, 1, 5, 2, 6, 3, 7.
alignas(16) constexpr int8_t kPairOrder[16] = {0, 1, 8, 9, 2, 3, 10, 11, 4, 5, 12, 13, 6, 7, 14, 15};

#if PIXMILL_TIER >= 4
// The stores of 16 pixels of a row pair from their words: the luma of each
// row (lane order of Packs32) as 16 bytes at y0 and y1, the (first, second)
// chroma words of the 8 blocks as 8 bytes at first and 8 at second.
PIXMILL_ENCODE_INLINE void Store16Wide(V256 luma0, V256 luma1, V256 chroma, uint8_t* y0, uint8_t* y1, uint8_t* first,
                                       uint8_t* second) {
    const V256 luma = Unlane32(Packus16(luma0, luma1));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(y0), _mm256_castsi256_si128(luma));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(y1), _mm256_extracti128_si256(luma, 1));
    const V128 pairs = _mm256_castsi256_si128(Unlane32(Packus16(chroma, chroma)));
    const V128 split = Shuffle8(pairs, Bytes16<V128>(kSplitPairs));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(first), split);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(second), _mm_srli_si128(split, 8));
}
#endif

}  // namespace lanes
#endif

}  // namespace encode
}  // namespace PIXMILL_TIER_NS
}  // namespace pixmill
