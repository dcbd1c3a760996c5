// Packed 4:2:2 to BGRA: YvyuToBgra, Yuy2ToBgra and UyvyToBgra.
//
// Compiled once per tier. Every row is converted in three runs: the vector
// run (whole blocks from the row start), the pairs after it and, for an odd
// width, the last pixel, each run with the arithmetic its tier assigns (the
// k*Schemes tables below). A block loads exactly its own 2 bytes per pixel
// and stores exactly its 4 bytes per pixel, so nothing outside a row's 2W
// source and 4W destination bytes is touched. The run split is per row; rows
// are merged into one long row only where that changes no split (tiers 4 and
// 5, contiguous images whose rows lie wholly in the vector run).
//
// Tiers 1 to 3 and the 8-pixel UYVY blocks use the shared lane kernel
// (decode/lane_arithmetic.h) as it stands. Tiers 4 and 5 form the same terms
// with fewer instructions: each group's two chroma samples stay in one dword
// so that one multiply-high gives a pair's blue and red products and another
// its green ones, and samples are scaled by one multiply-add where the set's
// multipliers allow (Pixels16x256). The 32-pixel blocks keep blue and red in
// that pair form, each pair's two values in its dword, and interleave the
// bytes with one shuffle and in-lane unpacks (PairStore32x256), so no
// duplicating shuffles and no lane-fixing permutes of the results remain.
// Their results are the lane arithmetic's, byte for byte.
#include "frame/tier.h"

#include <cstdint>

#include "decode/colour_model.h"
#include "decode/lane_arithmetic.h"
#include "decode/packed.h"
#include "decode/packed_sets.h"
#include "pixmill.h"

namespace pixmill {
namespace PIXMILL_TIER_NS {
namespace {

using lane::W128;
using V128 = __m128i;
#if PIXMILL_TIER >= 4
using lane::W256;
using V256 = __m256i;
#endif

enum class Layout { Yuy2, Yvyu, Uyvy };

// Arithmetic of the pairs after the vector run and of the odd last pixel.
enum class Tail {
    TableA,         // TableArithmetic, TableSetA, through the saturation table
    TableB,         // TableArithmetic, TableSetB, through the saturation table
    TableBCompare,  // TableArithmetic, TableSetB, clamped by comparison
    Truncated,      // TruncatedArithmetic
};

struct Scheme {
    int block;                    // pixels per vector step (0: no vector run)
    int lastBlock;                // then one step of this many pixels, if that many remain (0: none)
    const decode::LaneSet* lane;  // arithmetic of the vector run
    Tail tail;
    bool widePairs;  // the pairs after the run two at a time in 32-bit lanes
};

// Per tier, 0 to 5.
constexpr Scheme kYuy2Schemes[6] = {
    {0, 0, nullptr, Tail::TableA, false},
    {16, 8, &decode::CentredSet3, Tail::Truncated, false},
    {16, 8, &decode::CentredSet3, Tail::Truncated, true},
    {16, 8, &decode::CentredSet3, Tail::Truncated, true},
    {32, 16, &decode::CentredSet1, Tail::TableB, false},
    {32, 16, &decode::CentredSet1, Tail::TableB, false},
};
constexpr Scheme kYvyuSchemes[6] = {
    {0, 0, nullptr, Tail::TableA, false},
    {16, 8, &decode::FoldedSet3, Tail::TableA, false},
    {16, 8, &decode::FoldedSet3, Tail::TableA, false},
    {16, 8, &decode::FoldedSet3, Tail::TableA, false},
    {32, 16, &decode::CentredSet1, Tail::TableB, false},
    {32, 16, &decode::CentredSet1, Tail::TableB, false},
};
constexpr Scheme kUyvySchemes[6] = {
    {8, 0, &decode::CentredSet4, Tail::TableBCompare, false},
    {8, 0, &decode::CentredSet4, Tail::TableBCompare, false},
    {8, 0, &decode::CentredSet4, Tail::TableBCompare, true},
    {8, 0, &decode::CentredSet4, Tail::TableBCompare, true},
    {16, 8, &decode::CentredSet2, Tail::TableB, false},
    {16, 8, &decode::CentredSet2, Tail::TableB, false},
};

template <Layout L>
constexpr const Scheme& SchemeOf() {
    if constexpr (L == Layout::Yuy2) return kYuy2Schemes[kTier];
    else if constexpr (L == Layout::Yvyu) return kYvyuSchemes[kTier];
    else return kUyvySchemes[kTier];
}

// ---- samples ----------------------------------------------------------------

struct PairSamples {
    int y0, y1, cb, cr;
};

template <Layout L>
inline PairSamples PairAt(const uint8_t* g) {
    if constexpr (L == Layout::Yuy2) return {g[0], g[2], g[1], g[3]};
    else if constexpr (L == Layout::Yvyu) return {g[0], g[2], g[3], g[1]};
    else return {g[1], g[3], g[0], g[2]};
}

// The odd last pixel of a row of width w (w odd): its half group holds one
// chroma sample, the other is borrowed from the previous pair or, where there
// is none (or the tier says so), the half group's chroma byte serves as both.
// Only bytes inside the row's 2w bytes are read.
template <Layout L>
inline void LastPixelSamples(const uint8_t* s, int32_t w, int& y, int& cb, int& cr) {
    const uint8_t* h = s + 2 * int64_t(w - 1);
    if constexpr (L == Layout::Yuy2) {
        y = h[0];
        cb = h[1];
        // Tiers 0 to 3 refuse width 1, so the previous pair exists there.
        cr = kTier <= 3 ? h[-1] : h[1];
    } else if constexpr (L == Layout::Yvyu) {
        y = h[0];
        cr = h[1];
        cb = w == 1 ? h[1] : h[-1];
    } else {
        cb = h[0];
        y = h[1];
        cr = w == 1 ? h[0] : h[-2];
    }
}

// ---- scalar arithmetic of the pairs after the vector run ----------------------

template <Tail T>
struct TailArith {
    static constexpr const decode::TableSet& kSet = T == Tail::TableA ? decode::TableSetA : decode::TableSetB;
    decode::TableTerms terms;
    TailArith(int cb, int cr) : terms(decode::TableChroma(kSet, cb, cr)) {}
    void Pixel(int y, uint8_t* px, uint8_t alpha) const {
        if constexpr (T == Tail::TableBCompare) {
            const decode::TableOffset o = decode::TableOffsets(decode::TableLumaTerm(kSet, y), terms);
            px[0] = decode::SaturateByte(o.b);
            px[1] = decode::SaturateByte(o.g);
            px[2] = decode::SaturateByte(o.r);
        } else {
            decode::TablePixel(decode::TableLumaTerm(kSet, y), terms, px);
        }
        px[3] = alpha;
    }
};

template <>
struct TailArith<Tail::Truncated> {
    decode::WideTerms terms;
    TailArith(int cb, int cr) : terms(decode::WideChroma(decode::TruncatedSet, cb, cr)) {}
    void Pixel(int y, uint8_t* px, uint8_t alpha) const {
        decode::WidePixel(decode::TruncatedSet, y, terms, px);
        px[3] = alpha;
    }
};

template <Layout L, Tail T>
inline void TailPair(const uint8_t* g, uint8_t* d, uint8_t alpha) {
    const PairSamples p = PairAt<L>(g);
    const TailArith<T> a(p.cb, p.cr);
    a.Pixel(p.y0, d, alpha);
    a.Pixel(p.y1, d + 4, alpha);
}

#if PIXMILL_TIER == 2 || PIXMILL_TIER == 3
// Two pairs (4 pixels, 8 source bytes, 16 destination bytes) in 32-bit lanes:
// the same offsets as the scalar form, clamped by the saturating packs (the
// offsets lie well inside 16 bits).
template <Layout L>
inline void TwoPairsWide(const decode::WideSet& k, const uint8_t* s, uint8_t* d, V128 alphaMask) {
    constexpr char z = char(0x80);
    V128 yIdx, cbIdx, crIdx;
    if constexpr (L == Layout::Uyvy) {
        yIdx = _mm_setr_epi8(1, z, z, z, 3, z, z, z, 5, z, z, z, 7, z, z, z);
        cbIdx = _mm_setr_epi8(0, z, z, z, 0, z, z, z, 4, z, z, z, 4, z, z, z);
        crIdx = _mm_setr_epi8(2, z, z, z, 2, z, z, z, 6, z, z, z, 6, z, z, z);
    } else {
        static_assert(L == Layout::Yuy2, "YUY2 and UYVY only");
        yIdx = _mm_setr_epi8(0, z, z, z, 2, z, z, z, 4, z, z, z, 6, z, z, z);
        cbIdx = _mm_setr_epi8(1, z, z, z, 1, z, z, z, 5, z, z, z, 5, z, z, z);
        crIdx = _mm_setr_epi8(3, z, z, z, 3, z, z, z, 7, z, z, z, 7, z, z, z);
    }
    const V128 v = _mm_loadl_epi64(reinterpret_cast<const V128*>(s));
    const V128 y = _mm_shuffle_epi8(v, yIdx), cb = _mm_shuffle_epi8(v, cbIdx), cr = _mm_shuffle_epi8(v, crIdx);
    const V128 ly = _mm_mullo_epi32(y, _mm_set1_epi32(k.kY));
    const V128 b = _mm_srai_epi32(
        _mm_add_epi32(_mm_add_epi32(ly, _mm_mullo_epi32(cb, _mm_set1_epi32(k.kB))), _mm_set1_epi32(k.cB)), 16);
    const V128 g = _mm_srai_epi32(_mm_sub_epi32(_mm_sub_epi32(_mm_add_epi32(ly, _mm_set1_epi32(k.cG)),
                                                              _mm_mullo_epi32(cb, _mm_set1_epi32(k.kGb))),
                                                _mm_mullo_epi32(cr, _mm_set1_epi32(k.kGr))),
                                  16);
    const V128 r = _mm_srai_epi32(
        _mm_add_epi32(_mm_add_epi32(ly, _mm_mullo_epi32(cr, _mm_set1_epi32(k.kR))), _mm_set1_epi32(k.cR)), 16);
    const V128 r16 = _mm_packs_epi32(r, r);
    const V128 bytes = _mm_packus_epi16(_mm_packs_epi32(b, g), r16);  // b0..3 g0..3 r0..3 r0..3
    const V128 order = _mm_setr_epi8(0, 4, 8, z, 1, 5, 9, z, 2, 6, 10, z, 3, 7, 11, z);
    _mm_storeu_si128(reinterpret_cast<V128*>(d), _mm_or_si128(_mm_shuffle_epi8(bytes, order), alphaMask));
}
#endif

// The pairs from pixel x to the end of the row, then the odd last pixel.
template <Layout L>
inline void TailRun(const uint8_t* s, uint8_t* d, int32_t x, int32_t w, uint8_t alpha) {
    constexpr const Scheme& S = SchemeOf<L>();
    const int32_t pairsEnd = w & ~1;
#if PIXMILL_TIER == 2 || PIXMILL_TIER == 3
    if constexpr (S.widePairs) {
        constexpr decode::WideSet kWide =
            S.tail == Tail::Truncated ? decode::TruncatedSet : decode::FoldTableSet(decode::TableSetB);
        static_assert(S.tail == Tail::Truncated || S.tail == Tail::TableBCompare, "wide pairs: truncated or set B");
        const V128 alphaMask = _mm_set1_epi32(int32_t(uint32_t(alpha) << 24));
        for (; x + 4 <= pairsEnd; x += 4) TwoPairsWide<L>(kWide, s + 2 * x, d + 4 * x, alphaMask);
    }
#endif
    for (; x < pairsEnd; x += 2) TailPair<L, S.tail>(s + 2 * x, d + 4 * x, alpha);
    if (w & 1) {
        int y, cb, cr;
        LastPixelSamples<L>(s, w, y, cb, cr);
        TailArith<S.tail>(cb, cr).Pixel(y, d + 4 * int64_t(w - 1), alpha);
    }
}

// ---- vector blocks ------------------------------------------------------------

// 8 BGRA pixels from 16-bit results in natural order (32 bytes).
template <bool kAligned>
inline void Store8(uint8_t* d, V128 b, V128 g, V128 r, V128 alpha8) {
    const V128 bg = W128::Lo8(W128::PackUs(b, b), W128::PackUs(g, g));
    const V128 ra = W128::Lo8(W128::PackUs(r, r), alpha8);
    W128::Store<kAligned>(d, W128::Lo16(bg, ra));
    W128::Store<kAligned>(d + 16, W128::Hi16(bg, ra));
}

// Cb x 128 and Cr x 128 of the four pairs of 16 YUY2 / YVYU bytes, in the
// low word of each dword.
template <Layout L>
inline void SplitChroma128(V128 v, V128& cb, V128& cr) {
    if constexpr (L == Layout::Yuy2) {
        // Masks and shifts: Cb is byte 1 and Cr byte 3 of each group.
        cb = _mm_srli_epi32(_mm_and_si128(v, _mm_set1_epi32(0x0000FF00)), 1);
        cr = _mm_and_si128(_mm_srli_epi32(v, 17), _mm_set1_epi32(0x7F80));
    } else {
        // Byte shuffle: Cb (byte 3 of each group) to words 0..3, Cr (byte 1)
        // to words 4..7, each into the high byte of its word.
        constexpr char z = char(0x80);
        const V128 sh = _mm_shuffle_epi8(v, _mm_setr_epi8(z, 3, z, 7, z, 11, z, 15, z, 1, z, 5, z, 9, z, 13));
        cb = sh;
        cr = sh;
    }
}

// Tiers 1 to 3, YUY2 and YVYU: 16 pixels (32 source bytes) per step.
template <Layout L, const decode::LaneSet& S>
inline void Block16x128(const uint8_t* s, uint8_t* d, V128 alpha8) {
    const V128 a = W128::Load<false>(s), b = W128::Load<false>(s + 16);
    V128 cb, cr;
    if constexpr (L == Layout::Yuy2) {
        V128 cbA, crA, cbB, crB;
        SplitChroma128<L>(a, cbA, crA);
        SplitChroma128<L>(b, cbB, crB);
        cb = _mm_packs_epi32(cbA, cbB);
        cr = _mm_packs_epi32(crA, crB);
    } else {
        V128 sa, sb, unused;
        SplitChroma128<L>(a, sa, unused);
        SplitChroma128<L>(b, sb, unused);
        cb = W128::Srl<1>(_mm_unpacklo_epi64(sa, sb));
        cr = W128::Srl<1>(_mm_unpackhi_epi64(sa, sb));
    }
    const lane::Chroma<W128> c = lane::ChromaTerms<S, W128>(cb, cr);
    V128 bLo, gLo, rLo, bHi, gHi, rHi;
    lane::Pixels<S, W128>(lane::LumaTerm<S, W128>(lane::ScaledEven<W128>(a)), lane::DupLo(c), bLo, gLo, rLo);
    lane::Pixels<S, W128>(lane::LumaTerm<S, W128>(lane::ScaledEven<W128>(b)), lane::DupHi(c), bHi, gHi, rHi);
    lane::StoreBgra<W128, false>(d, bLo, bHi, gLo, gHi, rLo, rHi, alpha8);
}

// Tiers 1 to 3, YUY2 and YVYU: the one 8-pixel step (16 source bytes).
template <Layout L, const decode::LaneSet& S>
inline void Block8x128(const uint8_t* s, uint8_t* d, V128 alpha8) {
    const V128 a = W128::Load<false>(s);
    V128 cb, cr;
    SplitChroma128<L>(a, cb, cr);
    if constexpr (L == Layout::Yuy2) {
        cb = _mm_packs_epi32(cb, cb);
        cr = _mm_packs_epi32(cr, cr);
    } else {
        cb = W128::Srl<1>(cb);
        cr = W128::Srl<1>(_mm_unpackhi_epi64(cr, cr));
    }
    const lane::Chroma<W128> c = lane::ChromaTerms<S, W128>(cb, cr);
    V128 b, g, r;
    lane::Pixels<S, W128>(lane::LumaTerm<S, W128>(lane::ScaledEven<W128>(a)), lane::DupLo(c), b, g, r);
    Store8<false>(d, b, g, r, alpha8);
}

// UYVY, 8 pixels (16 source bytes): luma by a word shift; chroma by a mask
// and a narrowing pack, then Cb and Cr apart by mask and shift.
template <bool kAligned, const decode::LaneSet& S>
inline void UyvyBlock8(const uint8_t* s, uint8_t* d, V128 alpha8) {
    const V128 a = W128::Load<kAligned>(s);
    const V128 y = lane::ScaledOdd<W128>(a);
    const V128 c8 = W128::PackUs(W128::And(a, W128::Set16(0x00FF)), W128::Zero());  // Cb0 Cr0 Cb1 Cr1 ...
    const lane::Chroma<W128> c = lane::ChromaTerms<S, W128>(lane::ScaledEven<W128>(c8), lane::ScaledOdd<W128>(c8));
    V128 b, g, r;
    lane::Pixels<S, W128>(lane::LumaTerm<S, W128>(y), lane::DupLo(c), b, g, r);
    Store8<kAligned>(d, b, g, r, alpha8);
}

#if PIXMILL_TIER >= 4
// The low (kHigh false) or high 128-bit halves of a and b, joined.
template <bool kHigh>
inline V256 JoinHalves(V256 a, V256 b) {
#if PIXMILL_TIER >= 5
    return _mm256_shuffle_i32x4(a, b, kHigh ? 3 : 0);
#else
    return _mm256_permute2x128_si256(a, b, kHigh ? 0x31 : 0x20);
#endif
}

// 16 BGRA pixels from 16-bit results in natural order (64 bytes).
inline void Store16(uint8_t* d, V256 b, V256 g, V256 r, V256 alpha8) {
    const V256 bg = W256::Lo8(W256::PackUs(b, b), W256::PackUs(g, g));  // pixels 0..7 | 8..15
    const V256 ra = W256::Lo8(W256::PackUs(r, r), alpha8);
    const V256 p0 = W256::Lo16(bg, ra), p1 = W256::Hi16(bg, ra);  // 0..3 | 8..11, 4..7 | 12..15
    W256::Store<false>(d, JoinHalves<false>(p0, p1));
    W256::Store<false>(d + 32, JoinHalves<true>(p0, p1));
}

// Two 16-bit constants per dword: lo in the even words, hi in the odd ones.
inline V256 WordPairs(int lo, int hi) { return _mm256_set1_epi32(int32_t(uint32_t(uint16_t(lo)) | uint32_t(hi) << 16)); }

// Each dword's two words exchanged.
inline V256 SwapWords(V256 v) {
#if PIXMILL_TIER >= 5
    return _mm256_rol_epi32(v, 16);
#else
    return _mm256_shuffle_epi8(v, _mm256_setr_epi8(2, 3, 0, 1, 6, 7, 4, 5, 10, 11, 8, 9, 14, 15, 12, 13, 2, 3, 0, 1, 6,
                                                   7, 4, 5, 10, 11, 8, 9, 14, 15, 12, 13));
#endif
}

// Half-scale samples (sample x 64 by one byte multiply-add, doubled
// multipliers: the same products) where the set's doubled multipliers fit.
template <const decode::LaneSet& S>
constexpr bool kLumaBy64 = 2 * S.kY <= 32767;
template <const decode::LaneSet& S>
constexpr bool kChromaBy64 = 2 * S.kB <= 32767 && 2 * S.kR <= 32767 && 2 * S.kGb <= 32767 && 2 * S.kGr <= 32767;

// 16 pixels (8 groups, 32 source bytes) in tiers 4 and 5. A group is one
// dword; its two chroma samples come out as the two words of that dword
// (Cb, Cr for YUY2 and UYVY, Cr, Cb for YVYU), so one multiply-high forms the
// blue and red products of every pair and a second one both green products.
// Byte shuffles then copy each pair's terms into the lanes of both of its
// pixels: the chroma products of a pair are formed once. Results are the
// 16-bit sums shifted by the set's shift, not yet saturated, in pixel order.
//
// kPairForm: instead of b and r in pixel order, two vectors that hold each
// pair's blue and red in its dword (no duplicating shuffles): b gets
// luma + terms, words [b0, r1] ([r0, b1] for YVYU), and r gets the luma with
// the words of each dword exchanged plus the terms, [b1, r0] ([r1, b0]).
// The products of Pixels16x256, before the sums: the luma term (with the
// common add constant where there is one and it is not the rounding), the
// blue and red terms, and the green products, each pair's terms in its dword.
struct Terms16 {
    V256 luma, br, gp;
};

template <const decode::LaneSet& S>
struct PairArith {
    // With one add constant for all three channels it joins the luma term
    // (the sums are exact in 16 bits, so the order of the adds is free).
    static constexpr bool oneAdd = S.addB == S.addR && S.addR == S.addG;
    // A common add constant of half an output step is the rounding of a
    // rounding multiply-high by 2^(15 - shift): (x 2^(15 - shift) + 2^14) >> 15
    // is floor((x + 2^(shift - 1)) / 2^shift), the shifted sum exactly. It
    // saves the add and moves the three shifts from the shift unit, which the
    // shuffles of the stores already keep busy, to the multiplier.
    static constexpr bool roundingShift = oneAdd && S.addB == 1 << (S.shift - 1);
};

template <Layout L, const decode::LaneSet& S>
inline Terms16 Terms16x256(V256 v) {
    constexpr bool lumaOdd = L == Layout::Uyvy;
    constexpr int cScale = kChromaBy64<S> ? 64 : 128;
    V256 c;
    if constexpr (kChromaBy64<S>) {
        static_assert(S.chromaBias == 128, "half-scale chroma of a centred set");
        const V256 flipped = lane::Flip128<W256>(v);
        c = lumaOdd ? lane::CentredEven64<W256>(flipped) : lane::CentredOdd64<W256>(flipped);
    } else if constexpr (S.chromaBias == 128) {
        // (sample - 128) x 128 by one byte multiply-add of the flipped bytes:
        // 128 times the signed chroma byte plus 0 times the luma byte.
        const V256 flipped = lane::Flip128<W256>(v);
        c = W256::MulAddBytes(W256::Set16(lumaOdd ? 0x0080 : 0x8000), flipped);
    } else {
        c = lumaOdd ? lane::ScaledEven<W256>(v) : lane::ScaledOdd<W256>(v);
        if constexpr (S.chromaBias != 0) c = W256::Sub(c, W256::Set16(S.chromaBias * 128));
    }
    constexpr bool cbFirst = L != Layout::Yvyu;
    const auto pair = [](int cbValue, int crValue) {
        return cbFirst ? WordPairs(cbValue, crValue) : WordPairs(crValue, cbValue);
    };
    // The multipliers for the chroma samples' scale.
    constexpr int m = 128 / cScale;
    constexpr bool oneAdd = PairArith<S>::oneAdd;
    Terms16 t;
    if constexpr (kLumaBy64<S>) {
        const V256 y64 = lumaOdd ? lane::Odd64<W256>(v) : lane::Even64<W256>(v);
        t.luma = lane::LumaTerm<S, W256, 64>(y64);
    } else {
        t.luma = lane::LumaTerm<S, W256>(lumaOdd ? lane::ScaledOdd<W256>(v) : lane::ScaledEven<W256>(v));
    }
    if constexpr (oneAdd && !PairArith<S>::roundingShift) t.luma = W256::Add(t.luma, W256::Set16(S.addB));
    // Blue and red terms: word Cb holds the blue one, word Cr the red one.
    t.br = W256::MulHi(c, pair(m * S.kB, m * S.kR));
    if constexpr (!oneAdd) t.br = W256::Add(t.br, pair(S.addB, S.addR));
    // Green: the two products of a pair, summed by FinishPixels16x256.
    constexpr int gSign = S.green == decode::GreenForm::Subtracted ? 1 : -1;
    t.gp = W256::MulHi(c, pair(gSign * m * S.kGb, gSign * m * S.kGr));
    return t;
}

// The sums and shifts of Pixels16x256 from its products.
template <Layout L, const decode::LaneSet& S, bool kPairForm = false>
inline void FinishPixels16x256(const Terms16& t, V256& b, V256& g, V256& r) {
    constexpr bool cbFirst = L != Layout::Yvyu;
    // Green: the two products of a pair summed in both words of its dword.
    const V256 gSum = W256::Add(t.gp, SwapWords(t.gp));
    const V256 dupLo = _mm256_setr_epi8(0, 1, 0, 1, 4, 5, 4, 5, 8, 9, 8, 9, 12, 13, 12, 13, 0, 1, 0, 1, 4, 5, 4, 5, 8,
                                        9, 8, 9, 12, 13, 12, 13);
    const V256 dupHi = _mm256_setr_epi8(2, 3, 2, 3, 6, 7, 6, 7, 10, 11, 10, 11, 14, 15, 14, 15, 2, 3, 2, 3, 6, 7, 6, 7,
                                        10, 11, 10, 11, 14, 15, 14, 15);
    V256 gt;
    if constexpr (S.green == decode::GreenForm::Subtracted) gt = W256::Sub(t.luma, gSum);
    else gt = W256::Add(t.luma, gSum);
    if constexpr (!PairArith<S>::oneAdd) gt = W256::Add(gt, W256::Set16(S.addG));
    const auto shifted = [](V256 x) {
        if constexpr (PairArith<S>::roundingShift) return _mm256_mulhrs_epi16(x, W256::Set16(1 << (15 - S.shift)));
        else return W256::template Sra<S.shift>(x);
    };
    g = shifted(gt);
    if constexpr (kPairForm) {
        b = shifted(W256::Add(t.luma, t.br));
        r = shifted(W256::Add(SwapWords(t.luma), t.br));
    } else {
        b = shifted(W256::Add(t.luma, _mm256_shuffle_epi8(t.br, cbFirst ? dupLo : dupHi)));
        r = shifted(W256::Add(t.luma, _mm256_shuffle_epi8(t.br, cbFirst ? dupHi : dupLo)));
    }
}

template <Layout L, const decode::LaneSet& S, bool kPairForm = false>
inline void Pixels16x256(V256 v, V256& b, V256& g, V256& r) {
    FinishPixels16x256<L, S, kPairForm>(Terms16x256<L, S>(v), b, g, r);
}

// The byte shuffle that turns packus(x, y) of the pair form into blue, red
// byte pairs in pixel order within each 128-bit lane: lane bytes 0..7 hold
// x's words of the lane's four groups, bytes 8..15 y's.
template <Layout L>
struct PairFormShuffle {
    alignas(32) int8_t v[32];
    constexpr PairFormShuffle() : v() {
        for (int half = 0; half < 2; ++half)
            for (int i = 0; i < 8; ++i) {
                const int k = i / 2;
                const bool odd = i % 2 != 0;
                int blue = 0, red = 0;
                if constexpr (L != Layout::Yvyu) {  // x = [b0, r1], y = [b1, r0]
                    blue = odd ? 8 + 2 * k : 2 * k;
                    red = odd ? 2 * k + 1 : 8 + 2 * k + 1;
                } else {  // x = [r0, b1], y = [r1, b0]
                    blue = odd ? 2 * k + 1 : 8 + 2 * k + 1;
                    red = odd ? 8 + 2 * k : 2 * k;
                }
                v[16 * half + 2 * i] = int8_t(blue);
                v[16 * half + 2 * i + 1] = int8_t(red);
            }
    }
};
template <Layout L>
inline constexpr PairFormShuffle<L> kPairFormShuffle{};

// Two 16-pixel blocks in the pair form, 32 pixels (64 source bytes, 128
// destination bytes), in two stages: PairTerms32x256 loads the blocks and
// forms their products, PairStore32x256 finishes and stores them. Each
// block's groups are first put in the order 0, 1, 4, 5 | 2, 3, 6, 7 (a qword
// permute), so that the in-lane unpacks of the store come out in pixel order.
// Saturation by the narrowing packs; green of both blocks in one pack, then
// with alpha.
struct Terms32 {
    Terms16 a, b;
};

template <Layout L, const decode::LaneSet& S>
inline Terms32 PairTerms32x256(const uint8_t* s) {
    return {Terms16x256<L, S>(_mm256_permute4x64_epi64(W256::Load<false>(s), 0xD8)),
            Terms16x256<L, S>(_mm256_permute4x64_epi64(W256::Load<false>(s + 32), 0xD8))};
}

template <Layout L, const decode::LaneSet& S>
inline void PairStore32x256(const Terms32& t, uint8_t* d, V256 alpha8) {
    V256 xA, gA, yA, xB, gB, yB;
    FinishPixels16x256<L, S, true>(t.a, xA, gA, yA);
    FinishPixels16x256<L, S, true>(t.b, xB, gB, yB);
    const V256 order = _mm256_load_si256(reinterpret_cast<const V256*>(kPairFormShuffle<L>.v));
    const V256 brA = _mm256_shuffle_epi8(W256::PackUs(xA, yA), order);
    const V256 brB = _mm256_shuffle_epi8(W256::PackUs(xB, yB), order);
    const V256 g = W256::PackUs(gA, gB);
    const V256 gaA = W256::Lo8(g, alpha8), gaB = W256::Hi8(g, alpha8);
    W256::Store<false>(d, W256::Lo8(brA, gaA));
    W256::Store<false>(d + 32, W256::Hi8(brA, gaA));
    W256::Store<false>(d + 64, W256::Lo8(brB, gaB));
    W256::Store<false>(d + 96, W256::Hi8(brB, gaB));
}

// The 32-pixel blocks from pixel x while 32 pixels remain; returns the next
// pixel. Software-pipelined: the products of the next block are formed before
// the current one is finished, so the load-to-store chain of one block (about
// 30 cycles) overlaps the work of the next instead of filling the vector
// scheduler with waiting instructions. Only the blocks' own source bytes are
// loaded; each block's bytes are those of one PairBlock step.
template <Layout L, const decode::LaneSet& S>
inline int32_t PairRun32x256(const uint8_t* s, uint8_t* d, int32_t x, int32_t w, V256 alpha8) {
    if (x + 32 > w) return x;
    Terms32 t = PairTerms32x256<L, S>(s + 2 * int64_t(x));
    for (; x + 64 <= w; x += 32) {
        const Terms32 next = PairTerms32x256<L, S>(s + 2 * int64_t(x + 32));
        PairStore32x256<L, S>(t, d + 4 * int64_t(x), alpha8);
        t = next;
    }
    PairStore32x256<L, S>(t, d + 4 * int64_t(x), alpha8);
    return x + 32;
}

template <Layout L, const decode::LaneSet& S>
inline void Block16x256(const uint8_t* s, uint8_t* d, V256 alpha8) {
    V256 b, g, r;
    Pixels16x256<L, S>(W256::Load<false>(s), b, g, r);
    Store16(d, b, g, r, alpha8);
}
#endif

template <Layout L>
[[maybe_unused]] constexpr bool kNoSuchBlocks = false;

// The vector run from the row start; returns the pixels it converted.
template <Layout L, bool kAligned>
inline int32_t VectorRun(const uint8_t* s, uint8_t* d, int32_t w, uint8_t alpha) {
    constexpr const Scheme& S = SchemeOf<L>();
    int32_t x = 0;
    if constexpr (S.block == 0) {
        return 0;
    } else if constexpr (L == Layout::Uyvy && S.block == 8 && S.lastBlock == 0) {
        // Tiers 0 to 3: 8-pixel blocks.
        const V128 alpha8 = W128::Set8(alpha);
        for (; x + 8 <= w; x += 8) UyvyBlock8<kAligned, *S.lane>(s + 2 * x, d + 4 * x, alpha8);
    } else if constexpr (L != Layout::Uyvy && kTier <= 3 && S.block == 16 && S.lastBlock == 8) {
        // Tiers 1 to 3: 16-pixel blocks, then one of 8.
        const V128 alpha8 = W128::Set8(alpha);
        for (; x + 16 <= w; x += 16) Block16x128<L, *S.lane>(s + 2 * x, d + 4 * x, alpha8);
        if (x + 8 <= w) {
            Block8x128<L, *S.lane>(s + 2 * x, d + 4 * x, alpha8);
            x += 8;
        }
#if PIXMILL_TIER >= 4
    } else if constexpr (L == Layout::Uyvy && S.block == 16 && S.lastBlock == 8) {
        // Tiers 4 and 5: 16-pixel blocks (two per loop step while 32 pixels
        // remain), then one of 8.
        const V256 alpha8 = W256::Set8(alpha);
        x = PairRun32x256<L, *S.lane>(s, d, x, w, alpha8);
        if (x + 16 <= w) {
            Block16x256<L, *S.lane>(s + 2 * x, d + 4 * x, alpha8);
            x += 16;
        }
        if (x + 8 <= w) {
            UyvyBlock8<false, *S.lane>(s + 2 * x, d + 4 * x, W128::Set8(alpha));
            x += 8;
        }
    } else if constexpr (L != Layout::Uyvy && S.block == 32 && S.lastBlock == 16) {
        // Tiers 4 and 5: 32-pixel blocks, then one of 16.
        const V256 alpha8 = W256::Set8(alpha);
        x = PairRun32x256<L, *S.lane>(s, d, x, w, alpha8);
        if (x + 16 <= w) {
            Block16x256<L, *S.lane>(s + 2 * x, d + 4 * x, alpha8);
            x += 16;
        }
#endif
    } else {
        static_assert(kNoSuchBlocks<L>, "no vector blocks of this size in this tier");
    }
    return x;
}

template <Layout L, bool kAligned>
inline void ConvertRow(const uint8_t* s, uint8_t* d, int32_t w, uint8_t alpha) {
    TailRun<L>(s, d, VectorRun<L, kAligned>(s, d, w, alpha), w, alpha);
}

inline bool Aligned16(const void* p) { return (reinterpret_cast<uintptr_t>(p) & 15) == 0; }

template <Layout L>
Status ConvertImage(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, ImageSize size,
                    uint8_t alpha) {
    if (src == nullptr || dst == nullptr) return StatusNullPointer;
    if (size.width < 1 || size.height < 1) return StatusSizeError;
    if (L == Layout::Yuy2 && kTier <= 3 && size.width == 1) return StatusSizeError;
    const int32_t w = size.width;
    if constexpr (kTier >= 4) {
        // Tiers 4 and 5: a contiguous image whose rows lie wholly in the
        // vector run (16 x k pixels; UYVY 8 x k) is converted as one long
        // row, in chunks of whole rows: every pixel gets the vector run's
        // arithmetic either way, so the bytes are the same, and short rows
        // lose their per-row start-up.
        constexpr int32_t unit = L == Layout::Uyvy ? 8 : 16;
        if (w % unit == 0 && int64_t(srcStep) == 2 * int64_t(w) && int64_t(dstStep) == 4 * int64_t(w)) {
            const int64_t chunkRows = w >= (1 << 26) ? 1 : (1 << 26) / w;
            for (int64_t y = 0; y < size.height; y += chunkRows) {
                const int64_t rows = size.height - y < chunkRows ? size.height - y : chunkRows;
                ConvertRow<L, false>(src + y * srcStep, dst + y * dstStep, int32_t(rows * w), alpha);
            }
            return StatusOk;
        }
    }
    // UYVY in tiers 0 to 3: aligned 16-byte accesses when every row start is
    // a multiple of 16.
    if (L == Layout::Uyvy && kTier <= 3 && Aligned16(src) && Aligned16(dst) && (srcStep & 15) == 0 &&
        (dstStep & 15) == 0) {
        for (int64_t y = 0; y < size.height; ++y)
            ConvertRow<L, true>(src + y * srcStep, dst + y * dstStep, w, alpha);
    } else {
        for (int64_t y = 0; y < size.height; ++y)
            ConvertRow<L, false>(src + y * srcStep, dst + y * dstStep, w, alpha);
    }
    return StatusOk;
}

}  // namespace

#if PIXMILL_TIER <= 3
void UyvyRowAligned(const uint8_t* src, uint8_t* dst, int32_t width, uint8_t alpha) {
    ConvertRow<Layout::Uyvy, true>(src, dst, width, alpha);
}
void UyvyRowUnaligned(const uint8_t* src, uint8_t* dst, int32_t width, uint8_t alpha) {
    ConvertRow<Layout::Uyvy, false>(src, dst, width, alpha);
}
#endif

Status YvyuToBgra(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, ImageSize size, uint8_t alpha) {
    return ConvertImage<Layout::Yvyu>(src, srcStep, dst, dstStep, size, alpha);
}
Status Yuy2ToBgra(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, ImageSize size, uint8_t alpha) {
    return ConvertImage<Layout::Yuy2>(src, srcStep, dst, dstStep, size, alpha);
}
Status UyvyToBgra(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, ImageSize size, uint8_t alpha) {
    return ConvertImage<Layout::Uyvy>(src, srcStep, dst, dstStep, size, alpha);
}

}  // namespace PIXMILL_TIER_NS
}  // namespace pixmill
