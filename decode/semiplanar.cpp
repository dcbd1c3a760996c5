// NV12 and NV21 to BGRA: a luma plane and a half-resolution plane of
// interleaved chroma pairs (Cb, Cr for NV12; Cr, Cb for NV21).
//
// Compiled once per tier. The image is walked by row pairs: one chroma row
// serves two luma rows, and the chroma products of a pair are formed once for
// the 2 x 2 block it covers. Within a row pair the pairs are split between
// the vector runs and a remainder as kPlans says for the tier; the split
// depends only on the pair count. Every vector run loads exactly the luma and
// chroma bytes of its pairs and stores exactly their pixels, so nothing
// outside the first 2 x pairs bytes of a source row or 8 x pairs bytes of a
// destination row is touched.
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

enum class PairOrder { CbCr, CrCb };  // NV12, NV21

enum class Scheme {
    Table,         // TableArithmetic with TableSetA, every pair (scalar)
    Lane,          // the set, every pair: runs of 8, one run of 4, then single pairs
    LaneThenTable  // the set over 8 x floor(n / 8) pairs (runs of 16, one run of 8),
                   // then TableSetA for the last n mod 8 pairs
};

struct Plan {
    Scheme scheme;
    const LaneSet* set;  // unused by Scheme::Table
    bool rowPairConverter;  // row pairs handed to a converter function
};

// Per tier: tiers 0..5.
constexpr Plan kNv12Plans[6] = {
    {Scheme::Table, nullptr, false},
    {Scheme::Lane, &decode::FoldedSet1, true},
    {Scheme::Lane, &decode::FoldedSet1, true},
    {Scheme::Lane, &decode::FoldedSet1, true},
    {Scheme::LaneThenTable, &decode::CentredSet1, false},
    {Scheme::LaneThenTable, &decode::CentredSet1, false},
};
constexpr Plan kNv21Plans[6] = {
    {Scheme::Table, nullptr, true},
    {Scheme::Lane, &decode::FoldedSet2, true},
    {Scheme::Lane, &decode::FoldedSet2, true},
    {Scheme::Lane, &decode::FoldedSet2, true},
    {Scheme::LaneThenTable, &decode::CentredSet1, false},
    {Scheme::LaneThenTable, &decode::CentredSet1, false},
};

template <PairOrder O>
constexpr const Plan& kPlan = O == PairOrder::CbCr ? kNv12Plans[kTier] : kNv21Plans[kTier];

template <PairOrder O>
inline int CbOf(const uint8_t* pair) { return O == PairOrder::CbCr ? pair[0] : pair[1]; }
template <PairOrder O>
inline int CrOf(const uint8_t* pair) { return O == PairOrder::CbCr ? pair[1] : pair[0]; }

// ---- scalar pairs ---------------------------------------------------------------

// Pairs [j, n) with TableArithmetic and TableSetA.
template <PairOrder O>
inline void TablePairs(const uint8_t* y0, const uint8_t* y1, const uint8_t* c, uint8_t* d0, uint8_t* d1, int64_t j,
                       int64_t n, uint8_t alpha) {
    const decode::TableSet& s = decode::TableSetA;
    for (; j < n; ++j) {
        const decode::TableTerms t = decode::TableChroma(s, CbOf<O>(c + 2 * j), CrOf<O>(c + 2 * j));
        uint8_t* p0 = d0 + 8 * j;
        uint8_t* p1 = d1 + 8 * j;
        decode::TablePixel(decode::TableLumaTerm(s, y0[2 * j]), t, p0);
        decode::TablePixel(decode::TableLumaTerm(s, y0[2 * j + 1]), t, p0 + 4);
        p0[3] = alpha;
        p0[7] = alpha;
        decode::TablePixel(decode::TableLumaTerm(s, y1[2 * j]), t, p1);
        decode::TablePixel(decode::TableLumaTerm(s, y1[2 * j + 1]), t, p1 + 4);
        p1[3] = alpha;
        p1[7] = alpha;
    }
}

#if PIXMILL_TIER >= 1
// Pairs [j, n) with the lane arithmetic of set S, one at a time.
template <const LaneSet& S, PairOrder O>
inline void LanePairs(const uint8_t* y0, const uint8_t* y1, const uint8_t* c, uint8_t* d0, uint8_t* d1, int64_t j,
                      int64_t n, uint8_t alpha) {
    for (; j < n; ++j) {
        const decode::LaneTerms t = decode::LaneChroma(S, CbOf<O>(c + 2 * j), CrOf<O>(c + 2 * j));
        uint8_t* p0 = d0 + 8 * j;
        uint8_t* p1 = d1 + 8 * j;
        decode::LanePixel(S, decode::LaneLumaTerm(S, y0[2 * j]), t, p0);
        decode::LanePixel(S, decode::LaneLumaTerm(S, y0[2 * j + 1]), t, p0 + 4);
        p0[3] = alpha;
        p0[7] = alpha;
        decode::LanePixel(S, decode::LaneLumaTerm(S, y1[2 * j]), t, p1);
        decode::LanePixel(S, decode::LaneLumaTerm(S, y1[2 * j + 1]), t, p1 + 4);
        p1[3] = alpha;
        p1[7] = alpha;
    }
}

// ---- vector runs ------------------------------------------------------------------

// The 256-bit runs take the rounding form of the lane kernel (the shift by a
// rounding multiply-high, lane_arithmetic.h): the same bytes, with the shifts
// moved from the shift unit to the multiplier.
template <class W>
constexpr bool kRounding = false;
#if PIXMILL_TIER >= 4
template <>
constexpr bool kRounding<lane::W256> = true;
#endif

// The chroma terms of a vector of pairs. Samples are scaled by 64 with byte
// multiply-adds (the kernel then doubles its multipliers; the terms are the
// same as from samples x 128); a set with chroma bias 128 takes the bias off
// the bytes first.
template <const LaneSet& S, PairOrder O, class W>
PIXMILL_LANE_INLINE lane::Chroma<W> PairTerms(typename W::V pairs) {
    static_assert(S.chromaBias == 0 || S.chromaBias == 128, "chroma bias 0 or 128");
    constexpr bool kCentred = S.chromaBias == 128;
    const typename W::V v = kCentred ? lane::Flip128<W>(pairs) : pairs;
    const typename W::V even = kCentred ? lane::CentredEven64<W>(v) : lane::Even64<W>(v);
    const typename W::V odd = kCentred ? lane::CentredOdd64<W>(v) : lane::Odd64<W>(v);
    return O == PairOrder::CbCr ? lane::ChromaTerms<S, W, 64, kCentred, kRounding<W>>(even, odd)
                                : lane::ChromaTerms<S, W, 64, kCentred, kRounding<W>>(odd, even);
}

// The Y terms of bytes 0..7 (kHigh false) or 8..15 of every 128-bit half: a
// set with a Y bias takes it off in the byte multiply-add that scales by 64.
template <const LaneSet& S, class W, bool kHigh>
PIXMILL_LANE_INLINE typename W::V LumaTerms(typename W::V bytes) {
    if constexpr (S.yBias != 0) {
        const typename W::V y = kHigh ? lane::CentredHi64<W>(bytes, uint8_t(S.yBias))
                                      : lane::CentredLo64<W>(bytes, uint8_t(S.yBias));
        return lane::LumaTerm<S, W, 64, true>(y);
    } else {
        return lane::LumaTerm<S, W>(kHigh ? lane::ScaledHi<W>(bytes) : lane::ScaledLo<W>(bytes));
    }
}

// One luma row of a run: 2 x W::kLanes pixels with the duplicated chroma terms.
template <const LaneSet& S, class W>
PIXMILL_LANE_INLINE void LumaRow(const uint8_t* y, uint8_t* d, const lane::Chroma<W>& lo, const lane::Chroma<W>& hi,
                    typename W::V alpha8) {
    using V = typename W::V;
    const V bytes = W::StoreOrder(W::template Load<false>(y));
    V bLo, gLo, rLo, bHi, gHi, rHi;
    lane::Pixels<S, W, kRounding<W>>(LumaTerms<S, W, false>(bytes), lo, bLo, gLo, rLo);
    lane::Pixels<S, W, kRounding<W>>(LumaTerms<S, W, true>(bytes), hi, bHi, gHi, rHi);
    lane::StoreBgraOrdered<W, false>(d, bLo, bHi, gLo, gHi, rLo, rHi, alpha8);
}

// W::kLanes pairs of both rows (16 pixels per row for W128, 32 for W256):
// 2 x kLanes luma bytes of each row and 2 x kLanes chroma bytes.
template <const LaneSet& S, PairOrder O, class W>
PIXMILL_LANE_INLINE void Run(const uint8_t* y0, const uint8_t* y1, const uint8_t* c, uint8_t* d0, uint8_t* d1,
                typename W::V alpha8) {
    // Luma bytes and chroma pairs in store order (identity for W128).
    const lane::Chroma<W> terms = PairTerms<S, O, W>(W::StoreOrder(W::template Load<false>(c)));
    const lane::Chroma<W> lo = lane::DupLo(terms), hi = lane::DupHi(terms);
    LumaRow<S, W>(y0, d0, lo, hi, alpha8);
    LumaRow<S, W>(y1, d1, lo, hi, alpha8);
}

#if PIXMILL_TIER >= 4
// Each destination row of a row pair in one sweep, the first row and then
// the second (the row order of lane_arithmetic.h). Returns the pairs done.
template <const LaneSet& S, PairOrder O>
PIXMILL_LANE_INLINE int64_t RowWiseRuns(const uint8_t* y0, const uint8_t* y1, const uint8_t* c, uint8_t* d0,
                                        uint8_t* d1, int64_t m, __m256i alpha32) {
    using lane::W256;
    int64_t j = 0;
    for (int row = 0; row < 2; ++row) {
        const uint8_t* y = row == 0 ? y0 : y1;
        uint8_t* d = row == 0 ? d0 : d1;
        for (j = 0; j + 16 <= m; j += 16) {
            const lane::Chroma<W256> terms = PairTerms<S, O, W256>(W256::StoreOrder(W256::Load<false>(c + 2 * j)));
            LumaRow<S, W256>(y + 2 * j, d + 8 * j, lane::DupLo(terms), lane::DupHi(terms), alpha32);
        }
    }
    return j;
}
#endif

// Four pairs of both rows in 128-bit registers: 8 luma bytes per row, 8
// chroma bytes.
template <const LaneSet& S, PairOrder O>
PIXMILL_LANE_INLINE void HalfRun(const uint8_t* y0, const uint8_t* y1, const uint8_t* c, uint8_t* d0, uint8_t* d1, __m128i alpha8) {
    const lane::Chroma<W128> lo =
        lane::DupLo(PairTerms<S, O, W128>(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(c))));
    __m128i b, g, r;
    lane::Pixels<S, W128>(LumaTerms<S, W128, false>(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(y0))), lo, b, g,
                          r);
    lane::StoreBgraHalf<W128>(d0, b, g, r, alpha8);
    lane::Pixels<S, W128>(LumaTerms<S, W128, false>(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(y1))), lo, b, g,
                          r);
    lane::StoreBgraHalf<W128>(d1, b, g, r, alpha8);
}
#endif

// ---- row pairs --------------------------------------------------------------------

// rowWise: the call's destination is large (tiers 4 and 5, RowWiseRuns).
template <PairOrder O>
inline void RowPairBody(const uint8_t* y0, const uint8_t* y1, const uint8_t* c, uint8_t* d0, uint8_t* d1, int64_t n,
                        uint8_t alpha, [[maybe_unused]] bool rowWise = false) {
    constexpr const Plan& plan = kPlan<O>;
    if constexpr (plan.scheme == Scheme::Table) {
        TablePairs<O>(y0, y1, c, d0, d1, 0, n, alpha);
    }
#if PIXMILL_TIER >= 1
    else if constexpr (plan.scheme == Scheme::Lane) {
        constexpr const LaneSet& S = *plan.set;
        const __m128i alpha8 = W128::Set8(alpha);
        int64_t j = 0;
        for (; j + 8 <= n; j += 8) Run<S, O, W128>(y0 + 2 * j, y1 + 2 * j, c + 2 * j, d0 + 8 * j, d1 + 8 * j, alpha8);
        if (j + 4 <= n) {
            HalfRun<S, O>(y0 + 2 * j, y1 + 2 * j, c + 2 * j, d0 + 8 * j, d1 + 8 * j, alpha8);
            j += 4;
        }
        LanePairs<S, O>(y0, y1, c, d0, d1, j, n, alpha);
    }
#endif
#if PIXMILL_TIER >= 4
    else if constexpr (plan.scheme == Scheme::LaneThenTable) {
        constexpr const LaneSet& S = *plan.set;
        const int64_t m = n & ~int64_t(7);
        const __m256i alpha32 = lane::W256::Set8(alpha);
        int64_t j = 0;
        if (rowWise && lane::RowsApart(d0, d1, n)) {
            j = RowWiseRuns<S, O>(y0, y1, c, d0, d1, m, alpha32);
        } else {
            for (; j + 16 <= m; j += 16)
                Run<S, O, lane::W256>(y0 + 2 * j, y1 + 2 * j, c + 2 * j, d0 + 8 * j, d1 + 8 * j, alpha32);
        }
        if (j < m) {
            Run<S, O, W128>(y0 + 2 * j, y1 + 2 * j, c + 2 * j, d0 + 8 * j, d1 + 8 * j, W128::Set8(alpha));
            j += 8;
        }
        TablePairs<O>(y0, y1, c, d0, d1, j, n, alpha);
    }
#endif
}

// The row-pair converters of the tiers that hand each row pair to one.
[[maybe_unused, gnu::noinline]] void Nv12RowPair(const uint8_t* y0, const uint8_t* y1, const uint8_t* c,
                                                  uint8_t* d0, uint8_t* d1, int32_t pairs, uint8_t alpha) {
    RowPairBody<PairOrder::CbCr>(y0, y1, c, d0, d1, pairs, alpha);
}
[[maybe_unused, gnu::noinline]] void Nv21RowPair(const uint8_t* y0, const uint8_t* y1, const uint8_t* c,
                                                  uint8_t* d0, uint8_t* d1, int32_t pairs, uint8_t alpha) {
    RowPairBody<PairOrder::CrCb>(y0, y1, c, d0, d1, pairs, alpha);
}

template <PairOrder O>
Status Convert(const uint8_t* srcLuma, int32_t lumaStep, const uint8_t* srcChroma, int32_t chromaStep, uint8_t* dst,
               int32_t dstStep, ImageSize size, uint8_t alpha) {
    const int32_t pairs = size.width >> 1;
    const int64_t rowPairs = size.height >> 1;
    [[maybe_unused]] const bool rowWise = lane::RowWise(pairs, rowPairs);
    for (int64_t i = 0; i < rowPairs; ++i) {
        const uint8_t* y0 = srcLuma + 2 * i * lumaStep;
        const uint8_t* y1 = y0 + lumaStep;
        const uint8_t* c = srcChroma + i * chromaStep;
        uint8_t* d0 = dst + 2 * i * dstStep;
        uint8_t* d1 = d0 + dstStep;
        if constexpr (kPlan<O>.rowPairConverter) {
            if constexpr (O == PairOrder::CbCr) Nv12RowPair(y0, y1, c, d0, d1, pairs, alpha);
            else Nv21RowPair(y0, y1, c, d0, d1, pairs, alpha);
        } else {
            RowPairBody<O>(y0, y1, c, d0, d1, pairs, alpha, rowWise);
        }
    }
    return ((size.width | size.height) & 1) ? StatusOddSize : StatusOk;
}

}  // namespace

Status Nv12ToBgra(const uint8_t* srcLuma, int32_t srcLumaStep, const uint8_t* srcChroma, int32_t srcChromaStep,
                  uint8_t* dst, int32_t dstStep, ImageSize size, uint8_t alpha) {
    if (srcLuma == nullptr || srcChroma == nullptr || dst == nullptr) return StatusNullPointer;
    if (size.width < 1 || size.height < 1) return StatusSizeError;
    return Convert<PairOrder::CbCr>(srcLuma, srcLumaStep, srcChroma, srcChromaStep, dst, dstStep, size, alpha);
}

// The size is checked before the pointers.
Status Nv21ToBgra(const uint8_t* srcLuma, int32_t srcLumaStep, const uint8_t* srcChroma, int32_t srcChromaStep,
                  uint8_t* dst, int32_t dstStep, ImageSize size, uint8_t alpha) {
    if (size.width < 1 || size.height < 1) return StatusSizeError;
    if (srcLuma == nullptr || srcChroma == nullptr || dst == nullptr) return StatusNullPointer;
    return Convert<PairOrder::CrCb>(srcLuma, srcLumaStep, srcChroma, srcChromaStep, dst, dstStep, size, alpha);
}

}  // namespace PIXMILL_TIER_NS
}  // namespace pixmill
