// Channel swaps: the first three bytes of four-byte pixels rebuilt in a given
// order (byte 3 kept, in place allowed), and three-byte pixels widened into
// four-byte pixels whose bytes take a source channel, a fill value or keep
// their value.
//
// Compiled once per tier. Vector blocks load and store only bytes of whole
// pixels inside the row, and every block loads its source before it stores,
// so a swap with the source equal to the destination reads each pixel before
// writing it, in the blocks and in the pixel-by-pixel tails alike.
#include <cstdint>
#include <cstring>

#include "copy/masked_pixels.h"
#include "frame/tier.h"
#include "pixmill.h"

namespace pixmill {
namespace PIXMILL_TIER_NS {
namespace {

[[maybe_unused]]
inline bool Aligned(const void* p, uintptr_t a) { return (reinterpret_cast<uintptr_t>(p) & (a - 1)) == 0; }

// ---- SwapChannels3 --------------------------------------------------------

// One pixel; all three source bytes are read before the first write.
[[maybe_unused]] inline void SwapPixel(const uint8_t* s, uint8_t* d, int e0, int e1, int e2) {
    const uint8_t b0 = s[e0], b1 = s[e1], b2 = s[e2];
    d[0] = b0;
    d[1] = b1;
    d[2] = b2;
}

#if PIXMILL_TIER == 0
// Order (2, 1, 0) on 32-bit lanes: bytes 0 and 2 exchanged, byte 1 from the
// source, byte 3 from the destination.
inline __m128i Exchange4(__m128i s, __m128i d) {
    const __m128i b1 = _mm_and_si128(s, _mm_set1_epi32(0x0000FF00));
    const __m128i b0 = _mm_and_si128(_mm_srli_epi32(s, 16), _mm_set1_epi32(0x000000FF));
    const __m128i b2 = _mm_and_si128(_mm_slli_epi32(s, 16), _mm_set1_epi32(0x00FF0000));
    const __m128i b3 = _mm_and_si128(d, _mm_set1_epi32(int(0xFF000000u)));
    return _mm_or_si128(_mm_or_si128(b0, b1), _mm_or_si128(b2, b3));
}

void ExchangeRun(const uint8_t* s, uint8_t* d, int64_t n) {
    int64_t x = 0;
    for (; x < n && !Aligned(d + 4 * x, 16); ++x) SwapPixel(s + 4 * x, d + 4 * x, 2, 1, 0);
    if (Aligned(s + 4 * x, 16)) {
        for (; x + 8 <= n; x += 8) {
            const __m128i* sp = reinterpret_cast<const __m128i*>(s + 4 * x);
            __m128i* dp = reinterpret_cast<__m128i*>(d + 4 * x);
            const __m128i s0 = _mm_load_si128(sp), s1 = _mm_load_si128(sp + 1);
            const __m128i d0 = _mm_load_si128(dp), d1 = _mm_load_si128(dp + 1);
            _mm_store_si128(dp, Exchange4(s0, d0));
            _mm_store_si128(dp + 1, Exchange4(s1, d1));
        }
    } else {
        for (; x + 4 <= n; x += 4) {
            __m128i* dp = reinterpret_cast<__m128i*>(d + 4 * x);
            const __m128i s0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 4 * x));
            _mm_store_si128(dp, Exchange4(s0, _mm_load_si128(dp)));
        }
    }
    for (; x < n; ++x) SwapPixel(s + 4 * x, d + 4 * x, 2, 1, 0);
}

// Out of place: four pixels per step.
void SwapBytes4(const uint8_t* s, uint8_t* d, int64_t n, int e0, int e1, int e2) {
    int64_t x = 0;
    for (; x + 4 <= n; x += 4, s += 16, d += 16) {
        d[0] = s[e0];
        d[1] = s[e1];
        d[2] = s[e2];
        d[4] = s[4 + e0];
        d[5] = s[4 + e1];
        d[6] = s[4 + e2];
        d[8] = s[8 + e0];
        d[9] = s[8 + e1];
        d[10] = s[8 + e2];
        d[12] = s[12 + e0];
        d[13] = s[12 + e1];
        d[14] = s[12 + e2];
    }
    for (; x < n; ++x, s += 4, d += 4) SwapPixel(s, d, e0, e1, e2);
}

// In place (the source pointer is the destination pointer; with unequal
// steps the later rows are distinct): two pixels per step, both read
// completely before either is written.
void SwapBytesInPlace2(const uint8_t* s, uint8_t* d, int64_t n, int e0, int e1, int e2) {
    int64_t x = 0;
    for (; x + 2 <= n; x += 2, s += 8, d += 8) {
        const uint8_t a0 = s[e0], a1 = s[e1], a2 = s[e2];
        const uint8_t c0 = s[4 + e0], c1 = s[4 + e1], c2 = s[4 + e2];
        d[0] = a0;
        d[1] = a1;
        d[2] = a2;
        d[4] = c0;
        d[5] = c1;
        d[6] = c2;
    }
    if (x < n) SwapPixel(s, d, e0, e1, e2);
}
#else
// The shuffle of four pixels built from the order: bytes 4i + k (k < 3) take
// source byte 4i + e_k, byte 4i + 3 becomes zero.
[[maybe_unused]] inline __m128i SwapIndices(int e0, int e1, int e2) {
    alignas(16) int8_t idx[16];
    for (int i = 0; i < 4; ++i) {
        idx[4 * i] = int8_t(4 * i + e0);
        idx[4 * i + 1] = int8_t(4 * i + e1);
        idx[4 * i + 2] = int8_t(4 * i + e2);
        idx[4 * i + 3] = int8_t(-128);
    }
    return _mm_load_si128(reinterpret_cast<const __m128i*>(idx));
}
#endif

#if PIXMILL_TIER == 1
// Shuffled colour bytes OR-ed into the destination's byte 3.
struct Swap1 {
    __m128i idx, keep;
    __m128i operator()(__m128i s, __m128i d) const {
        return _mm_or_si128(_mm_shuffle_epi8(s, idx), _mm_and_si128(d, keep));
    }
};

template <bool kAligned>
inline void Swap1Vector(const Swap1& op, const uint8_t* s, uint8_t* d) {
    __m128i* dp = reinterpret_cast<__m128i*>(d);
    const __m128i* sp = reinterpret_cast<const __m128i*>(s);
    if (kAligned)
        _mm_store_si128(dp, op(_mm_load_si128(sp), _mm_load_si128(dp)));
    else
        _mm_storeu_si128(dp, op(_mm_loadu_si128(sp), _mm_loadu_si128(dp)));
}

// One pixel as a 4-byte vector.
inline void SwapPixel1(const Swap1& op, const uint8_t* s, uint8_t* d) {
    int32_t sw, dw;
    std::memcpy(&sw, s, 4);
    std::memcpy(&dw, d, 4);
    const int32_t r = _mm_cvtsi128_si32(op(_mm_cvtsi32_si128(sw), _mm_cvtsi32_si128(dw)));
    std::memcpy(d, &r, 4);
}

void SwapRun1(const Swap1& op, const uint8_t* s, uint8_t* d, int64_t n) {
    if (Aligned(d, 4)) {
        for (; n > 0 && !Aligned(d, 16); --n, s += 4, d += 4) SwapPixel1(op, s, d);
        if (Aligned(s, 16))
            for (; n >= 16; n -= 16, s += 64, d += 64)
                for (int i = 0; i < 4; ++i) Swap1Vector<true>(op, s + 16 * i, d + 16 * i);
    }
    // Chunks of 8, 4, 2 and 1 pixels.
    for (; n >= 8; n -= 8, s += 32, d += 32) {
        Swap1Vector<false>(op, s, d);
        Swap1Vector<false>(op, s + 16, d + 16);
    }
    if (n >= 4) {
        Swap1Vector<false>(op, s, d);
        n -= 4;
        s += 16;
        d += 16;
    }
    if (n >= 2) {
        const __m128i v = op(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(s)),
                             _mm_loadl_epi64(reinterpret_cast<const __m128i*>(d)));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(d), v);
        n -= 2;
        s += 8;
        d += 8;
    }
    if (n >= 1) SwapPixel1(op, s, d);
}
#endif

#if PIXMILL_TIER >= 2 && PIXMILL_TIER <= 4
// 16 pixels per step: shuffle, then a blend that keeps each destination
// byte 3; the last width mod 16 pixels one by one.
__attribute__((always_inline)) inline void SwapRun2(const uint8_t* s, uint8_t* d, int64_t n, __m128i idx, int e0,
                                                    int e1, int e2) {
    int64_t x = 0;
#if PIXMILL_TIER <= 3
    const __m128i keep = _mm_set1_epi32(int(0xFF000000u));
    for (; x + 16 <= n; x += 16) {
        const __m128i* sp = reinterpret_cast<const __m128i*>(s + 4 * x);
        __m128i* dp = reinterpret_cast<__m128i*>(d + 4 * x);
        auto put = [&](int i) {
            const __m128i v = _mm_shuffle_epi8(_mm_loadu_si128(sp + i), idx);
            _mm_storeu_si128(dp + i, _mm_blendv_epi8(v, _mm_loadu_si128(dp + i), keep));
        };
        put(0);
        put(1);
        put(2);
        put(3);
    }
#else
    const __m256i idx2 = _mm256_broadcastsi128_si256(idx);
    const __m256i keep = _mm256_set1_epi32(int(0xFF000000u));
    for (; x + 16 <= n; x += 16) {
        const __m256i* sp = reinterpret_cast<const __m256i*>(s + 4 * x);
        __m256i* dp = reinterpret_cast<__m256i*>(d + 4 * x);
        // Both halves are loaded before either is stored.
        const __m256i v0 = _mm256_shuffle_epi8(_mm256_loadu_si256(sp), idx2);
        const __m256i v1 = _mm256_shuffle_epi8(_mm256_loadu_si256(sp + 1), idx2);
        const __m256i o0 = _mm256_loadu_si256(dp), o1 = _mm256_loadu_si256(dp + 1);
        _mm256_storeu_si256(dp, _mm256_blendv_epi8(v0, o0, keep));
        _mm256_storeu_si256(dp + 1, _mm256_blendv_epi8(v1, o1, keep));
    }
#endif
    for (; x < n; ++x) SwapPixel(s + 4 * x, d + 4 * x, e0, e1, e2);
}
#endif

#if PIXMILL_TIER == 5
// Bytes 0 to 2 of every pixel under a byte mask: the stores leave byte 3
// alone, so the destination is never read; the destination of a large image
// is prefetched ahead of them.
using masked::kColourBytes;
using masked::kPrefetchFrom;
using masked::kStorePrefetch;

// 16 pixels per step, each block's source loaded before its store; the last
// width mod 16 pixels as at most two 8-pixel blocks under byte masks that
// stop at the row's last pixel.
template <bool kPrefetch>
__attribute__((always_inline)) inline void SwapRun5(const uint8_t* s, uint8_t* d, int64_t n, __m256i idx) {
    for (; n >= 16; n -= 16, s += 64, d += 64) {
        if (kPrefetch) _mm_prefetch(reinterpret_cast<const char*>(d + kStorePrefetch), _MM_HINT_T0);
        const __m256i v0 = _mm256_shuffle_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(s)), idx);
        const __m256i v1 = _mm256_shuffle_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + 32)), idx);
        _mm256_mask_storeu_epi8(d, kColourBytes, v0);
        _mm256_mask_storeu_epi8(d + 32, kColourBytes, v1);
    }
    if (n == 0) return;
    // n is 1 to 15: bytes of the first min(n, 8) pixels, then the rest.
    const uint64_t bytes = uint64_t(4 * n);
    const __mmask32 lo = bytes >= 32 ? __mmask32(~0u) : __mmask32((1u << bytes) - 1);
    const __mmask32 hi = bytes > 32 ? __mmask32((1u << (bytes - 32)) - 1) : __mmask32(0);
    const __m256i v0 = _mm256_shuffle_epi8(_mm256_maskz_loadu_epi8(lo, s), idx);
    const __m256i v1 = _mm256_shuffle_epi8(_mm256_maskz_loadu_epi8(hi, s + 32), idx);
    _mm256_mask_storeu_epi8(d, lo & kColourBytes, v0);
    _mm256_mask_storeu_epi8(d + 32, hi & kColourBytes, v1);
}
#endif

// ---- SwapChannels3To4 -----------------------------------------------------

// What each destination byte takes: a source channel 0..2, the fill value,
// or its own old value.
constexpr int kFill = -1;
constexpr int kKeep = -2;
struct Order4 {
    int from[4];
};
inline Order4 Classify(const int32_t* order) {
    Order4 o;
    for (int k = 0; k < 4; ++k) o.from[k] = order[k] <= 2 ? order[k] : order[k] == 3 ? kFill : kKeep;
    return o;
}

[[maybe_unused]] inline void WidenPixel(const uint8_t* s, uint8_t* d, const Order4& o, uint8_t fill) {
    for (int k = 0; k < 4; ++k) {
        const int f = o.from[k];
        if (f >= 0)
            d[k] = s[f];
        else if (f == kFill)
            d[k] = fill;
    }
}

#if PIXMILL_TIER <= 1
// The byte loop of tier 0 (and of tier 1 for the orders its shuffle does
// not cover).
void WidenBytes(const uint8_t* s, uint8_t* d, int64_t n, const Order4& o, uint8_t fill) {
    for (int64_t x = 0; x < n; ++x, s += 3, d += 4) WidenPixel(s, d, o, fill);
}
#endif

#if PIXMILL_TIER == 0
// Order (keep, 0, 1, 2): destination bytes 1..3 from source bytes 0..2, two
// pixels per step.
void WidenShifted(const uint8_t* s, uint8_t* d, int64_t n) {
    int64_t x = 0;
    for (; x + 2 <= n; x += 2, s += 6, d += 8) {
        d[1] = s[0];
        d[2] = s[1];
        d[3] = s[2];
        d[5] = s[3];
        d[6] = s[4];
        d[7] = s[5];
    }
    if (x < n) {
        d[1] = s[0];
        d[2] = s[1];
        d[3] = s[2];
    }
}
#endif

#if PIXMILL_TIER >= 1
// The shuffle of four three-byte pixels starting at byte `offset` of a
// 16-byte source vector; bytes not taken from the source become zero.
inline __m128i WidenIndices(const Order4& o, int offset) {
    alignas(16) int8_t idx[16];
    for (int i = 0; i < 4; ++i)
        for (int k = 0; k < 4; ++k) idx[4 * i + k] = o.from[k] >= 0 ? int8_t(offset + 3 * i + o.from[k]) : int8_t(-128);
    return _mm_load_si128(reinterpret_cast<const __m128i*>(idx));
}
// 0xFF in every byte 4i + k whose entry has the given kind.
[[maybe_unused]] inline __m128i KindMask(const Order4& o, int kind) {
    alignas(16) int8_t m[16];
    for (int i = 0; i < 16; ++i) m[i] = o.from[i & 3] == kind ? int8_t(-1) : 0;
    return _mm_load_si128(reinterpret_cast<const __m128i*>(m));
}
#endif

#if PIXMILL_TIER == 1
// Exactly one entry above 2: shuffle with that byte zeroed, then OR in the
// fill value or the destination's old byte.
struct Widen1 {
    __m128i idx0, idx2, fillBytes, keepMask;
    bool keep;
    __m128i Finish(__m128i v, const uint8_t* d) const {
        if (keep) return _mm_or_si128(v, _mm_and_si128(_mm_load_si128(reinterpret_cast<const __m128i*>(d)), keepMask));
        return _mm_or_si128(v, fillBytes);
    }
};

void WidenRun1(const Widen1& op, const uint8_t* s, uint8_t* d, int64_t n, const Order4& o, uint8_t fill) {
    for (; n > 0 && !Aligned(d, 16); --n, s += 3, d += 4) WidenPixel(s, d, o, fill);
    // The step reads source bytes 0..35; more than 12 pixels remain.
    for (; n > 12; n -= 12, s += 36, d += 48) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 16));
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 20));
        const __m128i r0 = op.Finish(_mm_shuffle_epi8(a, op.idx0), d);
        const __m128i r1 = op.Finish(_mm_shuffle_epi8(_mm_alignr_epi8(b, a, 12), op.idx0), d + 16);
        const __m128i r2 = op.Finish(_mm_shuffle_epi8(c, op.idx2), d + 32);
        __m128i* out = reinterpret_cast<__m128i*>(d);
        _mm_store_si128(out, r0);
        _mm_store_si128(out + 1, r1);
        _mm_store_si128(out + 2, r2);
    }
    for (; n > 0; --n, s += 3, d += 4) WidenPixel(s, d, o, fill);
}
#endif

#if PIXMILL_TIER >= 2 && PIXMILL_TIER <= 4
// 16 pixels per step (48 source bytes, 64 destination bytes): shuffle, then
// the fill value where the entry is 3 and the old byte where it is 4 or more.
// The shuffle and the byte masks, built once per call.
struct Widen2 {
    __m128i idx, idxLast, fillMask, keepMask, fillBytes;
    bool keep;
    Widen2(const Order4& o, uint8_t fill)
        : idx(WidenIndices(o, 0)), idxLast(WidenIndices(o, 4)), fillMask(KindMask(o, kFill)),
          keepMask(KindMask(o, kKeep)),
          fillBytes(_mm_and_si128(_mm_set1_epi8(char(fill)), fillMask)), keep(_mm_movemask_epi8(keepMask) != 0) {}
};

__attribute__((always_inline)) inline void WidenRun2(const Widen2& op, const uint8_t* s, uint8_t* d, int64_t n,
                                                     const Order4& o, uint8_t fill) {
    const __m128i idx = op.idx, fillMask = op.fillMask, keepMask = op.keepMask;
    const bool keep = op.keep;
#if PIXMILL_TIER >= 4
    const __m256i idx2 = _mm256_broadcastsi128_si256(idx);
    const __m256i idx2Last = _mm256_inserti128_si256(idx2, op.idxLast, 1);
#endif
#if PIXMILL_TIER <= 3
    const __m128i fillBytes = op.fillBytes;
    (void)fillMask;
#endif
    int64_t x = 0;
    for (; x + 16 <= n; x += 16) {
        const uint8_t* sp = s + 3 * x;
        uint8_t* dp = d + 4 * x;
#if PIXMILL_TIER <= 3
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(sp));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(sp + 16));
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(sp + 32));
        // Four pixels each, at byte 0 of every vector.
        auto put = [&](int i, __m128i g) {
            __m128i* out = reinterpret_cast<__m128i*>(dp + 16 * i);
            __m128i v = _mm_or_si128(_mm_shuffle_epi8(g, idx), fillBytes);
            if (keep) v = _mm_blendv_epi8(v, _mm_loadu_si128(out), keepMask);
            _mm_storeu_si128(out, v);
        };
        put(0, a);
        put(1, _mm_alignr_epi8(b, a, 12));
        put(2, _mm_alignr_epi8(c, b, 8));
        put(3, _mm_srli_si128(c, 4));
#else
        // Pixels 0-3 | 4-7 from source bytes 0 and 12, pixels 8-11 | 12-15
        // from bytes 24 and 32 (the last group at byte 4 of its lane): every
        // load ends inside the 48 bytes.
        auto load = [&](int at) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(sp + at)); };
        const __m256i v0 = _mm256_inserti128_si256(_mm256_castsi128_si256(load(0)), load(12), 1);
        const __m256i v1 = _mm256_inserti128_si256(_mm256_castsi128_si256(load(24)), load(32), 1);
        const __m256i keep2 = _mm256_broadcastsi128_si256(keepMask);
        const __m256i fillBytes = _mm256_and_si256(_mm256_set1_epi8(char(fill)), _mm256_broadcastsi128_si256(fillMask));
        auto put = [&](int i, __m256i g, __m256i ix) {
            __m256i* out = reinterpret_cast<__m256i*>(dp + 32 * i);
            __m256i r = _mm256_or_si256(_mm256_shuffle_epi8(g, ix), fillBytes);
            if (keep) r = _mm256_blendv_epi8(r, _mm256_loadu_si256(out), keep2);
            _mm256_storeu_si256(out, r);
        };
        put(0, v0, idx2);
        put(1, v1, idx2Last);
#endif
    }
    for (; x < n; ++x) WidenPixel(s + 3 * x, d + 4 * x, o, fill);
}
#endif

#if PIXMILL_TIER == 5
// Tier 5: the bytes a pixel takes from the source or the fill value are
// stored under a byte mask and bytes that keep their value are never read or
// written. The shuffle leaves zero in every byte it does not take from the
// source, so the fill value is OR-ed in.
struct Widen5 {
    __m256i idx, idxLast, fillBytes;
    __mmask32 write;  // the source and fill bytes of 8 pixels
    Widen5(const Order4& o, uint8_t fill) {
        uint32_t fillBits = 0, writeBits = 0;
        for (int k = 0; k < 4; ++k) {
            if (o.from[k] != kKeep) writeBits |= 1u << k;
            if (o.from[k] == kFill) fillBits |= 1u << k;
        }
        const __m128i lo = WidenIndices(o, 0);
        idx = _mm256_broadcastsi128_si256(lo);
        idxLast = _mm256_inserti128_si256(idx, WidenIndices(o, 4), 1);
        fillBytes = _mm256_maskz_mov_epi8(__mmask32(fillBits * 0x11111111u), _mm256_set1_epi8(char(fill)));
        write = __mmask32(writeBits * 0x11111111u);
    }
};

// 16 pixels per step (48 source bytes, all inside the row), then at most two
// blocks of up to 8 pixels whose loads stop at the row's last source byte and
// whose stores stop at the last pixel.
template <bool kPrefetch>
__attribute__((always_inline)) inline void WidenRun5(const Widen5& op, const uint8_t* s, uint8_t* d, int64_t n) {
    auto load = [](const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); };
    auto put = [&](uint8_t* p, __mmask32 k, __m256i g, __m256i ix) {
        _mm256_mask_storeu_epi8(p, k, _mm256_or_si256(_mm256_shuffle_epi8(g, ix), op.fillBytes));
    };
    for (; n >= 16; n -= 16, s += 48, d += 64) {
        if (kPrefetch) _mm_prefetch(reinterpret_cast<const char*>(d + kStorePrefetch), _MM_HINT_T0);
        // Pixels 0-3 | 4-7 from source bytes 0 and 12, pixels 8-11 | 12-15
        // from bytes 24 and 32 (that group at byte 4 of its lane).
        put(d, op.write, _mm256_inserti128_si256(_mm256_castsi128_si256(load(s)), load(s + 12), 1), op.idx);
        put(d + 32, op.write, _mm256_inserti128_si256(_mm256_castsi128_si256(load(s + 24)), load(s + 32), 1),
            op.idxLast);
    }
    while (n > 0) {
        const int64_t k = n < 8 ? n : 8;
        const __mmask32 bytes = __mmask32(k == 8 ? ~0u : (1u << (4 * k)) - 1);
        put(d, op.write & bytes, masked::LoadPixels3(s, k), op.idxLast);
        n -= k;
        s += 3 * k;
        d += 4 * k;
    }
}
#endif

}  // namespace

Status SwapChannels3(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, ImageSize size,
                     const int32_t* order) {
    if (src == nullptr || dst == nullptr) return StatusNullPointer;
    if (srcStep == 0 || dstStep == 0) return StatusStepError;
    if (size.width < 1 || size.height < 1) return StatusSizeError;
    if (order == nullptr) return StatusNullPointer;
    for (int k = 0; k < 3; ++k)
        if (order[k] < 0 || order[k] > 2) return StatusChannelOrderError;
    const int e0 = order[0], e1 = order[1], e2 = order[2];

    const int64_t width = size.width, height = size.height;
#if PIXMILL_TIER <= 1 || PIXMILL_TIER == 5
    // Both steps equal to the row length: one run.
    const bool merged = int64_t(srcStep) == 4 * width && int64_t(dstStep) == 4 * width;
    const int64_t runs = merged ? 1 : height;
    const int64_t length = merged ? width * height : width;
#else
    const int64_t runs = height, length = width;
#endif
#if PIXMILL_TIER == 0
    const bool exchange = e0 == 2 && e1 == 1 && e2 == 0 && 4 * width * height < 160000 && Aligned(src, 4) &&
                          Aligned(dst, 4) && srcStep % 4 == 0 && dstStep % 4 == 0;
    const bool inPlace = src == dst;
#elif PIXMILL_TIER == 1
    const Swap1 op{SwapIndices(e0, e1, e2), _mm_set1_epi32(int(0xFF000000u))};
#elif PIXMILL_TIER <= 4
    const __m128i idx = SwapIndices(e0, e1, e2);
#else
    // Byte 4i + k of the shuffle is 4i + e_k within each 16-byte lane (byte
    // 3 of a pixel is never stored, so its index does not matter): one
    // broadcast of the order's three bytes plus the pixel offsets.
    const __m256i idx = _mm256_add_epi8(_mm256_set1_epi32(e0 | e1 << 8 | e2 << 16),
                                        _mm256_setr_epi32(0, 0x04040404, 0x08080808, 0x0C0C0C0C, 0, 0x04040404,
                                                          0x08080808, 0x0C0C0C0C));
#endif
    for (int64_t y = 0; y < runs; ++y) {
        const uint8_t* s = src + int64_t(srcStep) * y;
        uint8_t* d = dst + int64_t(dstStep) * y;
#if PIXMILL_TIER == 0
        if (exchange)
            ExchangeRun(s, d, length);
        else if (inPlace)
            SwapBytesInPlace2(s, d, length, e0, e1, e2);
        else
            SwapBytes4(s, d, length, e0, e1, e2);
#elif PIXMILL_TIER == 1
        SwapRun1(op, s, d, length);
#elif PIXMILL_TIER <= 4
        SwapRun2(s, d, length, idx, e0, e1, e2);
#else
        if (4 * width * height >= kPrefetchFrom)
            SwapRun5<true>(s, d, length, idx);
        else
            SwapRun5<false>(s, d, length, idx);
#endif
    }
    return StatusOk;
}

Status SwapChannels3To4(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, ImageSize size,
                        const int32_t* order, uint8_t fill) {
    if (src == nullptr || dst == nullptr || order == nullptr) return StatusNullPointer;
    if (size.width < 1 || size.height < 1) return StatusSizeError;
    if (srcStep == 0 || dstStep == 0) return StatusStepError;
    for (int k = 0; k < 4; ++k)
        if (order[k] < 0) return StatusChannelOrderError;
    const Order4 o = Classify(order);

    const int64_t width = size.width, height = size.height;
    auto srcRow = [&](int64_t y) { return src + int64_t(srcStep) * y; };
    auto dstRow = [&](int64_t y) { return dst + int64_t(dstStep) * y; };
#if PIXMILL_TIER == 0
    if (o.from[0] == kKeep && o.from[1] == 0 && o.from[2] == 1 && o.from[3] == 2) {
        for (int64_t y = 0; y < height; ++y) WidenShifted(srcRow(y), dstRow(y), width);
    } else {
        for (int64_t y = 0; y < height; ++y) WidenBytes(srcRow(y), dstRow(y), width, o, fill);
    }
#elif PIXMILL_TIER == 1
    int above2 = 0, which = 0;
    for (int k = 0; k < 4; ++k)
        if (o.from[k] < 0) {
            ++above2;
            which = k;
        }
    if (above2 != 1) {
        for (int64_t y = 0; y < height; ++y) WidenBytes(srcRow(y), dstRow(y), width, o, fill);
        return StatusOk;
    }
    Widen1 op;
    op.idx0 = WidenIndices(o, 0);
    op.idx2 = WidenIndices(o, 4);
    op.keep = o.from[which] == kKeep;
    op.keepMask = KindMask(o, kKeep);
    op.fillBytes = _mm_and_si128(_mm_set1_epi8(char(fill)), KindMask(o, kFill));
    if (int64_t(srcStep) == 3 * width && int64_t(dstStep) == 4 * width) {
        WidenRun1(op, src, dst, width * height, o, fill);
    } else {
        for (int64_t y = 0; y < height; ++y) WidenRun1(op, srcRow(y), dstRow(y), width, o, fill);
    }
#elif PIXMILL_TIER <= 4
    const Widen2 op(o, fill);
    for (int64_t y = 0; y < height; ++y) WidenRun2(op, srcRow(y), dstRow(y), width, o, fill);
#else
    const Widen5 op(o, fill);
    if (4 * width * height >= kPrefetchFrom) {
        for (int64_t y = 0; y < height; ++y) WidenRun5<true>(op, srcRow(y), dstRow(y), width);
    } else {
        for (int64_t y = 0; y < height; ++y) WidenRun5<false>(op, srcRow(y), dstRow(y), width);
    }
#endif
    return StatusOk;
}

}  // namespace PIXMILL_TIER_NS
}  // namespace pixmill
