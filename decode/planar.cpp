// Three-plane YCbCr 4:2:0 to BGRA: a luma plane and half-width, half-height
// Cb and Cr planes.
//
// Compiled once per tier. Every tier hands each row pair (two luma rows, one
// Cb and one Cr row, two destination rows) to a row-pair converter. Tier 0
// runs CentredSet2 over 4 x floor(n / 4) pairs in 128-bit registers (8 pixels
// of both rows per step) and TableSetA over the last n mod 4 pairs; tiers 1
// to 5 run FoldedSet1 over every pair, in runs of 8 pairs (16 pixels of both
// rows per step, 128-bit registers), one run of 4, then single pairs; tiers 4
// and 5 first run 16 pairs at a time in 256-bit registers (32 pixels of both
// rows per step), with the same per-lane arithmetic. Tiers 1 to 5 have an
// aligned converter (16-byte aligned loads of luma and stores of pixels in
// the 128-bit runs) for row pairs whose two luma rows and two destination
// rows all start on 16-byte boundaries, and an unaligned one otherwise; both
// give the same bytes. Runs load exactly the bytes of their pairs: 2 x pairs
// luma bytes of a row, pairs bytes of each chroma row, 8 x pairs destination
// bytes.
#include <cstdint>
#include <cstring>

#include "decode/colour_model.h"
#include "decode/lane_arithmetic.h"
#include "pixmill.h"

namespace pixmill {
namespace PIXMILL_TIER_NS {
namespace {

using decode::LaneSet;
using lane::W128;

inline __m128i Load32(const uint8_t* p) {
    int32_t v;
    std::memcpy(&v, p, 4);
    return _mm_cvtsi32_si128(v);
}
inline __m128i Load64(const uint8_t* p) { return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)); }

// Four pairs of both rows: 8 luma bytes of each row, 4 Cb and 4 Cr bytes.
template <const LaneSet& S>
PIXMILL_LANE_INLINE void HalfRun(const uint8_t* y0, const uint8_t* y1, const uint8_t* cbRow, const uint8_t* crRow, uint8_t* d0,
                    uint8_t* d1, __m128i alpha8) {
    const lane::Chroma<W128> lo = lane::DupLo(
        lane::ChromaTerms<S, W128>(lane::ScaledLo<W128>(Load32(cbRow)), lane::ScaledLo<W128>(Load32(crRow))));
    __m128i b, g, r;
    lane::Pixels<S, W128>(lane::LumaTerm<S, W128>(lane::ScaledLo<W128>(Load64(y0))), lo, b, g, r);
    lane::StoreBgraHalf<W128>(d0, b, g, r, alpha8);
    lane::Pixels<S, W128>(lane::LumaTerm<S, W128>(lane::ScaledLo<W128>(Load64(y1))), lo, b, g, r);
    lane::StoreBgraHalf<W128>(d1, b, g, r, alpha8);
}

#if PIXMILL_TIER >= 1
template <const LaneSet& S, bool kAligned>
PIXMILL_LANE_INLINE void LumaRow(const uint8_t* y, uint8_t* d, const lane::Chroma<W128>& lo, const lane::Chroma<W128>& hi,
                    __m128i alpha8) {
    const __m128i bytes = W128::Load<kAligned>(y);
    __m128i bLo, gLo, rLo, bHi, gHi, rHi;
    lane::Pixels<S, W128>(lane::LumaTerm<S, W128>(lane::ScaledLo<W128>(bytes)), lo, bLo, gLo, rLo);
    lane::Pixels<S, W128>(lane::LumaTerm<S, W128>(lane::ScaledHi<W128>(bytes)), hi, bHi, gHi, rHi);
    lane::StoreBgra<W128, kAligned>(d, bLo, bHi, gLo, gHi, rLo, rHi, alpha8);
}

// Eight pairs of both rows: 16 luma bytes of each row, 8 Cb and 8 Cr bytes.
template <const LaneSet& S, bool kAligned>
PIXMILL_LANE_INLINE void Run(const uint8_t* y0, const uint8_t* y1, const uint8_t* cbRow, const uint8_t* crRow, uint8_t* d0,
                uint8_t* d1, __m128i alpha8) {
    const lane::Chroma<W128> terms =
        lane::ChromaTerms<S, W128>(lane::ScaledLo<W128>(Load64(cbRow)), lane::ScaledLo<W128>(Load64(crRow)));
    const lane::Chroma<W128> lo = lane::DupLo(terms), hi = lane::DupHi(terms);
    LumaRow<S, kAligned>(y0, d0, lo, hi, alpha8);
    LumaRow<S, kAligned>(y1, d1, lo, hi, alpha8);
}
#endif

#if PIXMILL_TIER >= 4
template <const LaneSet& S>
PIXMILL_LANE_INLINE void WideLumaRow(const uint8_t* y, uint8_t* d, const lane::Chroma<lane::W256>& lo,
                                     const lane::Chroma<lane::W256>& hi, __m256i alpha8) {
    using lane::W256;
    const __m256i bytes = W256::StoreOrder(W256::Load<false>(y));
    __m256i bLo, gLo, rLo, bHi, gHi, rHi;
    lane::Pixels<S, W256, true>(lane::LumaTerm<S, W256>(lane::ScaledLo<W256>(bytes)), lo, bLo, gLo, rLo);
    lane::Pixels<S, W256, true>(lane::LumaTerm<S, W256>(lane::ScaledHi<W256>(bytes)), hi, bHi, gHi, rHi);
    lane::StoreBgraOrdered<W256, false>(d, bLo, bHi, gLo, gHi, rLo, rHi, alpha8);
}

// Sixteen pairs of both rows in 256-bit registers: 32 luma bytes of each row,
// 16 Cb and 16 Cr bytes. The same per-lane arithmetic as the 128-bit runs, in
// the rounding form (lane_arithmetic.h): the shifts by a rounding
// multiply-high, the same bytes.
template <const LaneSet& S>
PIXMILL_LANE_INLINE lane::Chroma<lane::W256> WideTerms(const uint8_t* cbRow, const uint8_t* crRow) {
    using lane::W256;
    // Luma bytes and chroma samples in store order (lane_arithmetic.h).
    const __m256i cb = W256::StoreOrder(
        _mm256_slli_epi16(_mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(cbRow))), 7));
    const __m256i cr = W256::StoreOrder(
        _mm256_slli_epi16(_mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(crRow))), 7));
    return lane::ChromaTerms<S, W256, 128, false, true>(cb, cr);
}

template <const LaneSet& S>
PIXMILL_LANE_INLINE void WideRun(const uint8_t* y0, const uint8_t* y1, const uint8_t* cbRow, const uint8_t* crRow, uint8_t* d0,
                    uint8_t* d1, __m256i alpha8) {
    const lane::Chroma<lane::W256> terms = WideTerms<S>(cbRow, crRow);
    const lane::Chroma<lane::W256> lo = lane::DupLo(terms), hi = lane::DupHi(terms);
    WideLumaRow<S>(y0, d0, lo, hi, alpha8);
    WideLumaRow<S>(y1, d1, lo, hi, alpha8);
}
#endif

#if PIXMILL_TIER >= 4
// Each destination row of a row pair in one sweep, the first row and then
// the second (the row order of lane_arithmetic.h). Returns the pairs done.
template <const LaneSet& S>
PIXMILL_LANE_INLINE int64_t WideRowWise(const uint8_t* y0, const uint8_t* y1, const uint8_t* cbRow, const uint8_t* crRow,
                                        uint8_t* d0, uint8_t* d1, int64_t n, __m256i alpha8) {
    int64_t j = 0;
    for (int row = 0; row < 2; ++row) {
        const uint8_t* y = row == 0 ? y0 : y1;
        uint8_t* d = row == 0 ? d0 : d1;
        for (j = 0; j + 16 <= n; j += 16) {
            const lane::Chroma<lane::W256> terms = WideTerms<S>(cbRow + j, crRow + j);
            WideLumaRow<S>(y + 2 * j, d + 8 * j, lane::DupLo(terms), lane::DupHi(terms), alpha8);
        }
    }
    return j;
}
#endif

// Per tier: the lane set of the vector runs; whether the runs are of 8 pairs
// (then one run of 4) or of 4 pairs only; whether the pairs after the runs
// use TableSetA (else the lane set, one at a time); whether 256-bit runs of
// 16 pairs come first (the arithmetic is the same either way).
struct Plan {
    const LaneSet* set;
    bool runsOf8;
    bool tableTail;
    bool wideRuns;
};
constexpr Plan kPlans[6] = {
    {&decode::CentredSet2, false, true, false},
    {&decode::FoldedSet1, true, false, false},
    {&decode::FoldedSet1, true, false, false},
    {&decode::FoldedSet1, true, false, false},
    {&decode::FoldedSet1, true, false, true},
    {&decode::FoldedSet1, true, false, true},
};
constexpr const Plan& kPlan = kPlans[kTier];

// Pairs [j, n) one at a time, scalar: TableArithmetic (kTable) or the lane
// arithmetic of set S.
template <bool kTable, const LaneSet& S>
inline void ScalarPairs(const uint8_t* y0, const uint8_t* y1, const uint8_t* cbRow, const uint8_t* crRow, uint8_t* d0,
                        uint8_t* d1, int64_t j, int64_t n, uint8_t alpha) {
    for (; j < n; ++j) {
        const uint8_t* ys[2] = {y0 + 2 * j, y1 + 2 * j};
        uint8_t* ds[2] = {d0 + 8 * j, d1 + 8 * j};
        if constexpr (kTable) {
            const decode::TableSet& s = decode::TableSetA;
            const decode::TableTerms t = decode::TableChroma(s, cbRow[j], crRow[j]);
            for (int k = 0; k < 2; ++k) {
                decode::TablePixel(decode::TableLumaTerm(s, ys[k][0]), t, ds[k]);
                decode::TablePixel(decode::TableLumaTerm(s, ys[k][1]), t, ds[k] + 4);
            }
        } else {
            const decode::LaneTerms t = decode::LaneChroma(S, cbRow[j], crRow[j]);
            for (int k = 0; k < 2; ++k) {
                decode::LanePixel(S, decode::LaneLumaTerm(S, ys[k][0]), t, ds[k]);
                decode::LanePixel(S, decode::LaneLumaTerm(S, ys[k][1]), t, ds[k] + 4);
            }
        }
        for (int k = 0; k < 2; ++k) {
            ds[k][3] = alpha;
            ds[k][7] = alpha;
        }
    }
}

// The row-pair converter of the tier (kAligned only matters in tiers 1..5;
// rowWise: the call's destination is large, tiers 4 and 5).
template <bool kAligned>
void RowPair(const uint8_t* y0, const uint8_t* y1, const uint8_t* cbRow, const uint8_t* crRow, uint8_t* d0,
             uint8_t* d1, int32_t pairs, uint8_t alpha, [[maybe_unused]] bool rowWise = false) {
    const int64_t n = pairs;
    const __m128i alpha8 = W128::Set8(alpha);
    int64_t j = 0;
    constexpr const LaneSet& S = *kPlan.set;
#if PIXMILL_TIER >= 4
    if constexpr (kPlan.wideRuns) {
        const __m256i alpha32 = _mm256_set1_epi8(char(alpha));
        if (rowWise && lane::RowsApart(d0, d1, n)) {
            j = WideRowWise<S>(y0, y1, cbRow, crRow, d0, d1, n, alpha32);
        } else {
            for (; j + 16 <= n; j += 16)
                WideRun<S>(y0 + 2 * j, y1 + 2 * j, cbRow + j, crRow + j, d0 + 8 * j, d1 + 8 * j, alpha32);
        }
    }
#endif
    if constexpr (kPlan.runsOf8) {
#if PIXMILL_TIER >= 1
        for (; j + 8 <= n; j += 8)
            Run<S, kAligned>(y0 + 2 * j, y1 + 2 * j, cbRow + j, crRow + j, d0 + 8 * j, d1 + 8 * j, alpha8);
        if (j + 4 <= n) {
            HalfRun<S>(y0 + 2 * j, y1 + 2 * j, cbRow + j, crRow + j, d0 + 8 * j, d1 + 8 * j, alpha8);
            j += 4;
        }
#endif
    } else {
        for (; j + 4 <= n; j += 4)
            HalfRun<S>(y0 + 2 * j, y1 + 2 * j, cbRow + j, crRow + j, d0 + 8 * j, d1 + 8 * j, alpha8);
    }
    ScalarPairs<kPlan.tableTail, S>(y0, y1, cbRow, crRow, d0, d1, j, n, alpha);
}

inline bool Aligned16(const void* p) { return (reinterpret_cast<uintptr_t>(p) & 15) == 0; }

}  // namespace

// Internal: the two converters, for tests that compare them directly.
void YCbCr420RowPair(bool aligned, const uint8_t* y0, const uint8_t* y1, const uint8_t* cbRow, const uint8_t* crRow,
                     uint8_t* d0, uint8_t* d1, int32_t pairs, uint8_t alpha) {
    if (aligned) RowPair<true>(y0, y1, cbRow, crRow, d0, d1, pairs, alpha);
    else RowPair<false>(y0, y1, cbRow, crRow, d0, d1, pairs, alpha);
}

Status YCbCr420ToBgra(const uint8_t* const* srcPlanes, const int32_t* srcSteps, uint8_t* dst, int32_t dstStep,
                      ImageSize size, uint8_t alpha) {
    if (srcPlanes == nullptr || dst == nullptr) return StatusNullPointer;
    if (size.width < 1 || size.height < 1) return StatusSizeError;
    if (srcPlanes[0] == nullptr || srcPlanes[1] == nullptr || srcPlanes[2] == nullptr) return StatusNullPointer;
    // Not among the documented checks; reported rather than dereferenced.
    if (srcSteps == nullptr) return StatusNullPointer;
    const int32_t lumaStep = srcSteps[0], cbStep = srcSteps[1], crStep = srcSteps[2];
    const int32_t pairs = size.width >> 1;
    const int64_t rowPairs = size.height >> 1;
    const bool rowWise = lane::RowWise(pairs, rowPairs);
    for (int64_t i = 0; i < rowPairs; ++i) {
        const uint8_t* y0 = srcPlanes[0] + 2 * i * lumaStep;
        const uint8_t* y1 = y0 + lumaStep;
        const uint8_t* cbRow = srcPlanes[1] + i * cbStep;
        const uint8_t* crRow = srcPlanes[2] + i * crStep;
        uint8_t* d0 = dst + 2 * i * dstStep;
        uint8_t* d1 = d0 + dstStep;
        if (kTier >= 1 && Aligned16(y0) && Aligned16(y1) && Aligned16(d0) && Aligned16(d1))
            RowPair<true>(y0, y1, cbRow, crRow, d0, d1, pairs, alpha, rowWise);
        else
            RowPair<false>(y0, y1, cbRow, crRow, d0, d1, pairs, alpha, rowWise);
    }
    return ((size.width | size.height) & 1) ? StatusOddSize : StatusOk;
}

}  // namespace PIXMILL_TIER_NS
}  // namespace pixmill
