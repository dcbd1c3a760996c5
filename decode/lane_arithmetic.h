// LaneArithmetic in vector registers: one kernel, written once over the
// vector width and instantiated for 8 lanes (W128: 128-bit registers, every
// vector tier) and 16 lanes (W256: 256-bit registers, tiers 4 and 5).
//
// Include from per-tier sources only (it includes frame/tier.h); everything
// here lives in pixmill::PIXMILL_TIER_NS::lane.
//
// Interface. W is W128 or W256, V = W::V, S a `const decode::LaneSet&` that
// names a constexpr set (decode/colour_model.h), e.g. decode::CentredSet1.
// Samples enter as 16-bit lanes holding sample x 128 ("scaled samples", the
// sample in bits 7..14); the helpers Scaled* make them from bytes.
//
//   Chroma<W> c = ChromaTerms<S, W>(cb128, cr128)
//       the chroma products of one vector of chroma samples with the set's add
//       constants folded in (c.b, c.g, c.r, per chroma sample). Form them once
//       per chroma pair and apply them to every pixel the pair covers:
//   DupLo(c), DupHi(c)
//       each chroma lane repeated for the two pixels of its pair: lanes
//       0..k/2-1 of every 128-bit half (DupLo) or k/2..k-1 (DupHi), k = 8.
//       This is the lane order of unpacklo/unpackhi of a byte vector, so
//       ScaledLo(Y)/ScaledHi(Y) of the luma bytes of those pixels line up.
//   V t = LumaTerm<S, W>(y128)          P(Y - Y bias, kY) per pixel
//   Pixels<S, W>(t, DupLo(c), b, g, r)  16-bit results (sum >> shift, not yet
//                                       saturated) per pixel
//   Rounding form (tiers 1 and up): ChromaTerms<S, W, kScale, kCentred, true>
//       with Pixels<S, W, true> give the same results with the shift done by
//       a rounding multiply-high (see ChromaTerms)
//   StoreBgra<W, kAligned>(dst, bLo, bHi, gLo, gHi, rLo, rHi, alpha8)
//       saturating pack to bytes and store 2 x W::kLanes BGRA pixels
//       (8 x kLanes bytes). lo/hi in unpack order: lo holds pixels 0..7 of
//       each 16-pixel group, hi pixels 8..15. alpha8 = W::Set8(alpha).
//   StoreBgraOrdered<W, kAligned>(...)  the same, when the 32 luma bytes and
//       the chroma vector (16 pairs of bytes, or 16 samples in 16-bit lanes)
//       went through W::StoreOrder (W256: dword permute 0,2,4,6 | 1,3,5,7)
//       before the arithmetic: saves three permutes per 32 pixels. For W128
//       StoreOrder is the identity and both stores are the same.
//   StoreBgraHalf<W>(dst, b, g, r, alpha8)
//       W::kLanes pixels in natural order (4 x kLanes bytes), unaligned.
//
// Half-scale form (tiers 1 and up; sets whose doubled multipliers fit 16
// bits, i.e. the shift-3 sets; a static_assert checks): ChromaTerms<S, W, 64,
// kCentred> and LumaTerm<S, W, 64, kCentred> take samples x 64 made by
// Even64/Odd64 (uncentred pairs), CentredEven64/CentredOdd64 of Flip128(pairs)
// (chroma bias 128 already removed) or CentredLo64/CentredHi64 (luma bias
// removed); the terms are the same as in the x 128 form.
//
// Functions here are PIXMILL_LANE_INLINE (forced inline); mark a decoder's own
// run functions the same way so their constants stay in registers.
//
// Per pixel the result equals decode::LaneConvert with the same set: every
// term and sum fits the 16-bit lanes, so no lane wraps or saturates before the
// final pack.
#pragma once
#include <cstdint>

#include "decode/colour_model.h"
#include "frame/tier.h"

// The kernel's functions are forced inline: a run that the compiler leaves
// out of line re-forms its constants on every call.
#define PIXMILL_LANE_INLINE inline __attribute__((always_inline))

namespace pixmill {
namespace PIXMILL_TIER_NS {
namespace lane {

// ---- vector width vocabulary -------------------------------------------------

struct W128 {
    using V = __m128i;
    static constexpr int kLanes = 8;  // 16-bit lanes
    static V Zero() { return _mm_setzero_si128(); }
    static V Set16(int v) { return _mm_set1_epi16(int16_t(v)); }
    static V Set8(uint8_t v) { return _mm_set1_epi8(char(v)); }
    static V Add(V a, V b) { return _mm_add_epi16(a, b); }
    static V Sub(V a, V b) { return _mm_sub_epi16(a, b); }
    static V MulHi(V a, V b) { return _mm_mulhi_epi16(a, b); }
    template <int n>
    static V Sra(V a) { return _mm_srai_epi16(a, n); }
    template <int n>
    static V Srl(V a) { return _mm_srli_epi16(a, n); }
    template <int n>
    static V Sll(V a) { return _mm_slli_epi16(a, n); }
    static V And(V a, V b) { return _mm_and_si128(a, b); }
    static V Xor(V a, V b) { return _mm_xor_si128(a, b); }
#if PIXMILL_TIER >= 1
    // Unsigned bytes of a times signed bytes of b, adjacent products summed.
    static V MulAddBytes(V a, V b) { return _mm_maddubs_epi16(a, b); }
    // (a b + 2^14) >> 15 per lane.
    static V MulHiRound(V a, V b) { return _mm_mulhrs_epi16(a, b); }
#endif
    static V PackUs(V a, V b) { return _mm_packus_epi16(a, b); }
    static V Lo8(V a, V b) { return _mm_unpacklo_epi8(a, b); }
    static V Hi8(V a, V b) { return _mm_unpackhi_epi8(a, b); }
    static V Lo16(V a, V b) { return _mm_unpacklo_epi16(a, b); }
    static V Hi16(V a, V b) { return _mm_unpackhi_epi16(a, b); }
    template <bool kAligned>
    static V Load(const uint8_t* p) {
        if constexpr (kAligned) return _mm_load_si128(reinterpret_cast<const __m128i*>(p));
        else return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    }
    template <bool kAligned>
    static void Store(uint8_t* p, V v) {
        if constexpr (kAligned) _mm_store_si128(reinterpret_cast<__m128i*>(p), v);
        else _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
    }
    // Identity: 128-bit packs and unpacks keep pixel order (see W256).
    static V StoreOrder(V v) { return v; }
    // Bytes in natural pixel order -> the four 16-byte BGRA stores.
    template <bool kAligned, bool kInStoreOrder = false>
    static void StoreInterleaved(uint8_t* dst, V b, V g, V r, V a) {
        const V bgLo = Lo8(b, g), bgHi = Hi8(b, g), raLo = Lo8(r, a), raHi = Hi8(r, a);
        Store<kAligned>(dst, Lo16(bgLo, raLo));
        Store<kAligned>(dst + 16, Hi16(bgLo, raLo));
        Store<kAligned>(dst + 32, Lo16(bgHi, raHi));
        Store<kAligned>(dst + 48, Hi16(bgHi, raHi));
    }
    // The low 8 bytes of b, g, r -> 8 BGRA pixels (32 bytes).
    static void StoreInterleavedHalf(uint8_t* dst, V b, V g, V r, V a) {
        const V bg = Lo8(b, g), ra = Lo8(r, a);
        Store<false>(dst, Lo16(bg, ra));
        Store<false>(dst + 16, Hi16(bg, ra));
    }
};

#if PIXMILL_TIER >= 4
struct W256 {
    using V = __m256i;
    static constexpr int kLanes = 16;
    static V Zero() { return _mm256_setzero_si256(); }
    static V Set16(int v) { return _mm256_set1_epi16(int16_t(v)); }
    static V Set8(uint8_t v) { return _mm256_set1_epi8(char(v)); }
    static V Add(V a, V b) { return _mm256_add_epi16(a, b); }
    static V Sub(V a, V b) { return _mm256_sub_epi16(a, b); }
    static V MulHi(V a, V b) { return _mm256_mulhi_epi16(a, b); }
    template <int n>
    static V Sra(V a) { return _mm256_srai_epi16(a, n); }
    template <int n>
    static V Srl(V a) { return _mm256_srli_epi16(a, n); }
    template <int n>
    static V Sll(V a) { return _mm256_slli_epi16(a, n); }
    static V And(V a, V b) { return _mm256_and_si256(a, b); }
    static V Xor(V a, V b) { return _mm256_xor_si256(a, b); }
    static V MulAddBytes(V a, V b) { return _mm256_maddubs_epi16(a, b); }
    static V MulHiRound(V a, V b) { return _mm256_mulhrs_epi16(a, b); }
    static V PackUs(V a, V b) { return _mm256_packus_epi16(a, b); }
    static V Lo8(V a, V b) { return _mm256_unpacklo_epi8(a, b); }
    static V Hi8(V a, V b) { return _mm256_unpackhi_epi8(a, b); }
    static V Lo16(V a, V b) { return _mm256_unpacklo_epi16(a, b); }
    static V Hi16(V a, V b) { return _mm256_unpackhi_epi16(a, b); }
    template <bool kAligned>
    static V Load(const uint8_t* p) {
        if constexpr (kAligned) return _mm256_load_si256(reinterpret_cast<const __m256i*>(p));
        else return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    }
    template <bool kAligned>
    static void Store(uint8_t* p, V v) {
        if constexpr (kAligned) _mm256_store_si256(reinterpret_cast<__m256i*>(p), v);
        else _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v);
    }
    // Store order: dwords 0, 2, 4, 6 | 1, 3, 5, 7. Bytes of 32 pixels in
    // store order come out of the in-lane unpacks of StoreInterleaved in pixel
    // order. Permuting the luma bytes and the chroma samples into store order
    // once, before the arithmetic (which is per lane), puts every result in
    // store order and saves the three permutes of the results.
    static V StoreOrder(V v) { return _mm256_permutevar8x32_epi32(v, _mm256_setr_epi32(0, 2, 4, 6, 1, 3, 5, 7)); }
    // Bytes of 32 pixels in natural order (or, kInStoreOrder, in store
    // order) -> four 32-byte BGRA stores.
    template <bool kAligned, bool kInStoreOrder = false>
    static void StoreInterleaved(uint8_t* dst, V b, V g, V r, V a) {
        if constexpr (!kInStoreOrder) {
            b = StoreOrder(b);
            g = StoreOrder(g);
            r = StoreOrder(r);
        }
        const V bgLo = Lo8(b, g), bgHi = Hi8(b, g), raLo = Lo8(r, a), raHi = Hi8(r, a);
        Store<kAligned>(dst, Lo16(bgLo, raLo));
        Store<kAligned>(dst + 32, Hi16(bgLo, raLo));
        Store<kAligned>(dst + 64, Lo16(bgHi, raHi));
        Store<kAligned>(dst + 96, Hi16(bgHi, raHi));
    }
    // Bytes 0..7 of each 128-bit half (pixels 0..7 | 8..15) -> 16 BGRA pixels.
    static void StoreInterleavedHalf(uint8_t* dst, V b, V g, V r, V a) {
        const V bg = Lo8(b, g), ra = Lo8(r, a);
        const V p0 = Lo16(bg, ra), p1 = Hi16(bg, ra);  // pixels 0..3 | 8..11, 4..7 | 12..15
        Store<false>(dst, _mm256_permute2x128_si256(p0, p1, 0x20));
        Store<false>(dst + 32, _mm256_permute2x128_si256(p0, p1, 0x31));
    }
};
#endif

// ---- scaled samples -----------------------------------------------------------

// Bytes 0..7 (Lo) or 8..15 (Hi) of every 128-bit half as sample x 128.
template <class W>
PIXMILL_LANE_INLINE typename W::V ScaledLo(typename W::V bytes) { return W::template Srl<1>(W::Lo8(W::Zero(), bytes)); }
template <class W>
PIXMILL_LANE_INLINE typename W::V ScaledHi(typename W::V bytes) { return W::template Srl<1>(W::Hi8(W::Zero(), bytes)); }
// Even bytes (Even) or odd bytes (Odd) of interleaved pairs as sample x 128.
template <class W>
PIXMILL_LANE_INLINE typename W::V ScaledEven(typename W::V pairs) { return W::template Sll<7>(W::And(pairs, W::Set16(0x00FF))); }
template <class W>
PIXMILL_LANE_INLINE typename W::V ScaledOdd(typename W::V pairs) {
    return W::template Srl<1>(W::And(pairs, W::Set16(int16_t(0xFF00))));
}

#if PIXMILL_TIER >= 1
// Half-scale samples (sample x 64) by byte multiply-adds, tiers 1 and up.
// The kernel takes them with kScale = 64 and then uses doubled multipliers:
// (v x 64) x 2k is the same 32-bit product as (v x 128) x k, so every term is
// the same. Only sets whose doubled multipliers fit 16 bits (shift 3) allow it.
//
// Even (Even64) or odd (Odd64) bytes of interleaved pairs, x 64.
template <class W>
PIXMILL_LANE_INLINE typename W::V Even64(typename W::V pairs) { return W::MulAddBytes(pairs, W::Set16(0x0040)); }
template <class W>
PIXMILL_LANE_INLINE typename W::V Odd64(typename W::V pairs) { return W::MulAddBytes(pairs, W::Set16(0x4000)); }
// The same with 128 subtracted from every byte first, (sample - 128) x 64:
// pass Flip128(pairs), shared by both.
template <class W>
PIXMILL_LANE_INLINE typename W::V Flip128(typename W::V pairs) { return W::Xor(pairs, W::Set8(0x80)); }
template <class W>
PIXMILL_LANE_INLINE typename W::V CentredEven64(typename W::V flipped) { return W::MulAddBytes(W::Set16(0x0040), flipped); }
template <class W>
PIXMILL_LANE_INLINE typename W::V CentredOdd64(typename W::V flipped) { return W::MulAddBytes(W::Set16(0x4000), flipped); }
// Bytes 0..7 (Lo) or 8..15 (Hi) of every 128-bit half, (sample - bias) x 64.
template <class W>
PIXMILL_LANE_INLINE typename W::V CentredLo64(typename W::V bytes, uint8_t bias) {
    return W::MulAddBytes(W::Lo8(bytes, W::Set8(bias)), W::Set16(int16_t(0xC040)));
}
template <class W>
PIXMILL_LANE_INLINE typename W::V CentredHi64(typename W::V bytes, uint8_t bias) {
    return W::MulAddBytes(W::Hi8(bytes, W::Set8(bias)), W::Set16(int16_t(0xC040)));
}
#endif

// ---- the kernel ---------------------------------------------------------------

template <class W>
struct Chroma {
    typename W::V b, g, r;
};

// kScale: the samples' scale, 128 or 64 (64 doubles the multipliers).
// kCentred: the chroma bias was already taken off the samples.
template <int kScale, int k>
constexpr int16_t Multiplier() {
    static_assert(kScale == 128 || kScale == 64, "samples scaled by 128 or 64");
    static_assert(k * (128 / kScale) >= -32768 && k * (128 / kScale) <= 32767, "multiplier fits 16 bits");
    return int16_t(k * (128 / kScale));
}

// Rounding form (kRounding, tiers 1 and up): the terms carry each add
// constant less half an output step, 2^(shift - 1), and Pixels<S, W, true>
// shifts by a rounding multiply-high, which adds that half back:
// (x 2^(15 - shift) + 2^14) >> 15 is floor((x + 2^(shift - 1)) / 2^shift).
// The results are the same bytes; the shift moves from the shift unit to the
// multiplier, and a set whose add constants are all that half (CentredSet1,
// CentredSet2) needs no add at all.
template <const decode::LaneSet& S, bool kRounding>
constexpr int16_t AddConstant(int16_t add) {
    return int16_t(kRounding ? add - (1 << (S.shift - 1)) : add);
}

template <const decode::LaneSet& S, class W, int kScale = 128, bool kCentred = false, bool kRounding = false>
PIXMILL_LANE_INLINE Chroma<W> ChromaTerms(typename W::V cb, typename W::V cr) {
    if constexpr (S.chromaBias != 0 && !kCentred) {
        const typename W::V bias = W::Set16(S.chromaBias * kScale);
        cb = W::Sub(cb, bias);
        cr = W::Sub(cr, bias);
    }
    constexpr int16_t addB = AddConstant<S, kRounding>(S.addB), addR = AddConstant<S, kRounding>(S.addR),
                      addG = AddConstant<S, kRounding>(S.addG);
    const auto plus = [](typename W::V v, int16_t k) { return k == 0 ? v : W::Add(v, W::Set16(k)); };
    Chroma<W> c;
    c.b = plus(W::MulHi(cb, W::Set16(Multiplier<kScale, S.kB>())), addB);
    c.r = plus(W::MulHi(cr, W::Set16(Multiplier<kScale, S.kR>())), addR);
    if constexpr (S.green == decode::GreenForm::Subtracted) {
        c.g = W::Sub(W::Sub(W::Set16(addG), W::MulHi(cb, W::Set16(Multiplier<kScale, S.kGb>()))),
                     W::MulHi(cr, W::Set16(Multiplier<kScale, S.kGr>())));
    } else {
        c.g = plus(W::Add(W::MulHi(cb, W::Set16(Multiplier<kScale, -S.kGb>())),
                          W::MulHi(cr, W::Set16(Multiplier<kScale, -S.kGr>()))),
                   addG);
    }
    return c;
}

template <class W>
PIXMILL_LANE_INLINE Chroma<W> DupLo(const Chroma<W>& c) {
    return {W::Lo16(c.b, c.b), W::Lo16(c.g, c.g), W::Lo16(c.r, c.r)};
}
template <class W>
PIXMILL_LANE_INLINE Chroma<W> DupHi(const Chroma<W>& c) {
    return {W::Hi16(c.b, c.b), W::Hi16(c.g, c.g), W::Hi16(c.r, c.r)};
}

// kScale as for ChromaTerms; kCentred: the Y bias was already taken off.
template <const decode::LaneSet& S, class W, int kScale = 128, bool kCentred = false>
PIXMILL_LANE_INLINE typename W::V LumaTerm(typename W::V y) {
    if constexpr (S.yBias != 0 && !kCentred) y = W::Sub(y, W::Set16(S.yBias * kScale));
    return W::MulHi(y, W::Set16(Multiplier<kScale, S.kY>()));
}

// kRounding: the chroma terms are of the rounding form (ChromaTerms).
template <const decode::LaneSet& S, class W, bool kRounding = false>
PIXMILL_LANE_INLINE void Pixels(typename W::V luma, const Chroma<W>& c, typename W::V& b, typename W::V& g, typename W::V& r) {
    static_assert(S.shift == 3 || S.shift == 4, "shift of 3 or 4 fraction bits");
    const auto shifted = [](typename W::V x) {
        if constexpr (kRounding) return W::MulHiRound(x, W::Set16(1 << (15 - S.shift)));
        else return W::template Sra<S.shift>(x);
    };
    b = shifted(W::Add(luma, c.b));
    g = shifted(W::Add(luma, c.g));
    r = shifted(W::Add(luma, c.r));
}

template <class W, bool kAligned>
PIXMILL_LANE_INLINE void StoreBgra(uint8_t* dst, typename W::V bLo, typename W::V bHi, typename W::V gLo, typename W::V gHi,
                      typename W::V rLo, typename W::V rHi, typename W::V alpha8) {
    W::template StoreInterleaved<kAligned>(dst, W::PackUs(bLo, bHi), W::PackUs(gLo, gHi), W::PackUs(rLo, rHi),
                                           alpha8);
}

// As StoreBgra, for results computed from luma bytes and chroma samples that
// were put in store order with W::StoreOrder (a 32-pixel group of W256; for
// W128 the same as StoreBgra).
template <class W, bool kAligned>
PIXMILL_LANE_INLINE void StoreBgraOrdered(uint8_t* dst, typename W::V bLo, typename W::V bHi, typename W::V gLo,
                             typename W::V gHi, typename W::V rLo, typename W::V rHi, typename W::V alpha8) {
    W::template StoreInterleaved<kAligned, true>(dst, W::PackUs(bLo, bHi), W::PackUs(gLo, gHi), W::PackUs(rLo, rHi),
                                                 alpha8);
}

template <class W>
PIXMILL_LANE_INLINE void StoreBgraHalf(uint8_t* dst, typename W::V b, typename W::V g, typename W::V r, typename W::V alpha8) {
    W::StoreInterleavedHalf(dst, W::PackUs(b, b), W::PackUs(g, g), W::PackUs(r, r), alpha8);
}

// ---- row order of the 4:2:0 row pairs --------------------------------------
// Large images (beyond the caches) convert markedly faster when each
// destination row of a row pair is written in one ascending sweep, the first
// row and then the second, than with the two rows alternating run by run; the
// chroma terms are then formed once per row (the same terms, so the same
// bytes). Tiers 4 and 5 take this order for calls whose destination reaches
// kRowWiseBytes, and only for disjoint destination rows.
constexpr int64_t kRowWiseBytes = int64_t(16) << 20;
inline bool RowWise(int64_t pairs, int64_t rowPairs) { return 16 * pairs * rowPairs >= kRowWiseBytes; }
// Whether the two destination rows of a row pair (8 x pairs bytes each) are
// disjoint, so that the order in which they are written cannot matter.
inline bool RowsApart(const uint8_t* d0, const uint8_t* d1, int64_t pairs) {
    const uintptr_t a = reinterpret_cast<uintptr_t>(d0), b = reinterpret_cast<uintptr_t>(d1);
    return (a < b ? b - a : a - b) >= uint64_t(8 * pairs);
}

}  // namespace lane
}  // namespace PIXMILL_TIER_NS
}  // namespace pixmill
