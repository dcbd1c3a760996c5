// Four-byte interleaved images split into four one-byte planes and merged
// back.
//
// Compiled once per tier. Nothing outside the meaningful bytes of a row (or a
// merged run) is read or written: vector blocks run only while all their
// bytes lie inside the run, and tiers 4 and 5 finish with exact-length blocks
// (narrowing pieces in tier 4, byte- and dword-masked loads and stores in
// tier 5). Every call that streams ends with a store fence.
//
// MergePlanes4 has no tier-4 variant of its own: the tier-3 variant (AVX,
// 128-bit integer operations only) serves tier 4 as well.
#include <cstdint>
#include <cstring>

#include "frame/tier.h"
#include "frame/cache.h"
#include "frame/streaming.h"
#include "pixmill.h"

namespace pixmill {
namespace PIXMILL_TIER_NS {
namespace {

[[maybe_unused]]
inline bool Aligned(const void* p, uintptr_t a) { return (reinterpret_cast<uintptr_t>(p) & (a - 1)) == 0; }
[[maybe_unused]] inline uintptr_t Addr(const void* p) { return reinterpret_cast<uintptr_t>(p); }

[[maybe_unused]] inline void Store32(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }

// The four plane pointers of a call, and a row of them: the call's pointers
// and the row's byte offset. A row is two registers when passed; the loops
// copy its pointers into locals, which byte stores cannot alias, so they stay
// in registers instead of being reloaded after every store.
template <typename T>
struct Four {
    T* q[4];
};
template <typename T>
struct Rows {
    const Four<T>* planes;
    int64_t at;
    T* operator[](int c) const { return planes->q[c] + at; }
};
using DstPlanes = Four<uint8_t>;
using SrcPlanes = Four<const uint8_t>;
using DstRows = Rows<uint8_t>;
using SrcRows = Rows<const uint8_t>;

// ---- SplitPlanes4 ---------------------------------------------------------

inline void SplitPixel(const uint8_t* s, DstRows d, int64_t x) {
    d[0][x] = s[4 * x];
    d[1][x] = s[4 * x + 1];
    d[2][x] = s[4 * x + 2];
    d[3][x] = s[4 * x + 3];
}
[[maybe_unused]] inline void SplitPixels(const uint8_t* s, DstRows d, int64_t x, int64_t n) {
    for (; x < n; ++x) SplitPixel(s, d, x);
}

#if PIXMILL_TIER <= 1
// 8 pixels (32 bytes) -> planes 0 and 1 in the low and high halves of p01,
// planes 2 and 3 in p23.
inline void Deinterleave8(const uint8_t* s, __m128i& p01, __m128i& p23) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 16));
#if PIXMILL_TIER == 0
    // Three rounds of byte interleaving sort the bytes by channel.
    const __m128i u0 = _mm_unpacklo_epi8(a, b), u1 = _mm_unpackhi_epi8(a, b);
    const __m128i v0 = _mm_unpacklo_epi8(u0, u1), v1 = _mm_unpackhi_epi8(u0, u1);
    p01 = _mm_unpacklo_epi8(v0, v1);
    p23 = _mm_unpackhi_epi8(v0, v1);
#else
    const __m128i byChannel = _mm_setr_epi8(0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15);
    const __m128i sa = _mm_shuffle_epi8(a, byChannel), sb = _mm_shuffle_epi8(b, byChannel);
    p01 = _mm_unpacklo_epi32(sa, sb);
    p23 = _mm_unpackhi_epi32(sa, sb);
#endif
}

// Channel c of 8 pixels in the low 8 bytes.
inline __m128i Gather8(const uint8_t* s, int c) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 16));
#if PIXMILL_TIER == 0
    const __m128i count = _mm_cvtsi32_si128(8 * c);
    const __m128i lo = _mm_set1_epi32(0xFF);
    const __m128i w = _mm_packs_epi32(_mm_and_si128(_mm_srl_epi32(a, count), lo),
                                      _mm_and_si128(_mm_srl_epi32(b, count), lo));
    return _mm_packus_epi16(w, w);
#else
    // Indices 0x80 + c keep their top bit: those bytes become zero.
    const __m128i idx = _mm_add_epi8(
        _mm_setr_epi8(0, 4, 8, 12, -128, -128, -128, -128, -128, -128, -128, -128, -128, -128, -128, -128),
        _mm_set1_epi8(char(c)));
    return _mm_unpacklo_epi32(_mm_shuffle_epi8(a, idx), _mm_shuffle_epi8(b, idx));
#endif
}

// Source and planes 4-byte aligned: one pass, 8 pixels per step.
void SplitOnePass(const uint8_t* s, DstRows d, int64_t n) {
    int64_t x = 0;
    for (; x + 8 <= n; x += 8) {
        __m128i p01, p23;
        Deinterleave8(s + 4 * x, p01, p23);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(d[0] + x), p01);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(d[1] + x), _mm_srli_si128(p01, 8));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(d[2] + x), p23);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(d[3] + x), _mm_srli_si128(p23, 8));
    }
    SplitPixels(s, d, x, n);
}

// One plane per pass: to 4-byte alignment of the plane, then 8 pixels per
// step as two 4-byte stores.
void SplitOnePlane(const uint8_t* s, uint8_t* d, int c, int64_t n) {
    int64_t x = 0;
    for (; x < n && !Aligned(d + x, 4); ++x) d[x] = s[4 * x + c];
    for (; x + 8 <= n; x += 8) {
        const __m128i v = Gather8(s + 4 * x, c);
        Store32(d + x, uint32_t(_mm_cvtsi128_si32(v)));
        Store32(d + x + 4, uint32_t(_mm_cvtsi128_si32(_mm_srli_si128(v, 4))));
    }
    for (; x < n; ++x) d[x] = s[4 * x + c];
}

void SplitRun(const uint8_t* s, DstRows d, int64_t n) {
    if (Aligned(s, 4) && Aligned(d[0], 4) && Aligned(d[1], 4) && Aligned(d[2], 4) && Aligned(d[3], 4)) {
        SplitOnePass(s, d, n);
    } else {
        for (int c = 0; c < 4; ++c) SplitOnePlane(s, d[c], c, n);
    }
}
#endif

#if PIXMILL_TIER == 2 || PIXMILL_TIER == 3
// 16 pixels (64 bytes) -> 16 bytes of each plane.
inline void Deinterleave16(const uint8_t* s, __m128i out[4]) {
    const __m128i byChannel = _mm_setr_epi8(0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15);
    const __m128i* p = reinterpret_cast<const __m128i*>(s);
    const __m128i a = _mm_shuffle_epi8(_mm_loadu_si128(p), byChannel);
    const __m128i b = _mm_shuffle_epi8(_mm_loadu_si128(p + 1), byChannel);
    const __m128i c = _mm_shuffle_epi8(_mm_loadu_si128(p + 2), byChannel);
    const __m128i e = _mm_shuffle_epi8(_mm_loadu_si128(p + 3), byChannel);
    const __m128i t0 = _mm_unpacklo_epi32(a, b), t1 = _mm_unpacklo_epi32(c, e);
    const __m128i t2 = _mm_unpackhi_epi32(a, b), t3 = _mm_unpackhi_epi32(c, e);
    out[0] = _mm_unpacklo_epi64(t0, t1);
    out[1] = _mm_unpackhi_epi64(t0, t1);
    out[2] = _mm_unpacklo_epi64(t2, t3);
    out[3] = _mm_unpackhi_epi64(t2, t3);
}

template <bool kStream>
inline void Put16(uint8_t* p, __m128i v) {
    if (kStream)
        _mm_stream_si128(reinterpret_cast<__m128i*>(p), v);
    else
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
}

template <bool kStream>
void Split16(const uint8_t* s, DstRows d, int64_t n) {
    uint8_t* const d0 = d[0];
    uint8_t* const d1 = d[1];
    uint8_t* const d2 = d[2];
    uint8_t* const d3 = d[3];
    int64_t x = 0;
    for (; x + 16 <= n; x += 16) {
        __m128i v[4];
        Deinterleave16(s + 4 * x, v);
        Put16<kStream>(d0 + x, v[0]);
        Put16<kStream>(d1 + x, v[1]);
        Put16<kStream>(d2 + x, v[2]);
        Put16<kStream>(d3 + x, v[3]);
    }
    SplitPixels(s, d, x, n);
}
#endif

#if PIXMILL_TIER >= 4
// 32 pixels from four 8-pixel vectors -> 32 bytes of each plane.
inline void Deinterleave32(__m256i a, __m256i b, __m256i c, __m256i e, __m256i out[4]) {
    const __m256i byChannel = _mm256_setr_epi8(0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15, 0, 4, 8, 12,
                                               1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15);
    a = _mm256_shuffle_epi8(a, byChannel);
    b = _mm256_shuffle_epi8(b, byChannel);
    c = _mm256_shuffle_epi8(c, byChannel);
    e = _mm256_shuffle_epi8(e, byChannel);
    const __m256i t0 = _mm256_unpacklo_epi32(a, b), t1 = _mm256_unpacklo_epi32(c, e);
    const __m256i t2 = _mm256_unpackhi_epi32(a, b), t3 = _mm256_unpackhi_epi32(c, e);
    // Per 128-bit lane the planes hold pixel groups 0,2,4,6 (low lane) and
    // 1,3,5,7 (high lane) of four pixels each; the permute puts them in order.
    const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
    out[0] = _mm256_permutevar8x32_epi32(_mm256_unpacklo_epi64(t0, t1), order);
    out[1] = _mm256_permutevar8x32_epi32(_mm256_unpackhi_epi64(t0, t1), order);
    out[2] = _mm256_permutevar8x32_epi32(_mm256_unpacklo_epi64(t2, t3), order);
    out[3] = _mm256_permutevar8x32_epi32(_mm256_unpackhi_epi64(t2, t3), order);
}

template <bool kStream>
inline void Put32(uint8_t* p, __m256i v) {
    if (kStream)
        _mm256_stream_si256(reinterpret_cast<__m256i*>(p), v);
    else
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v);
}

// Runs [x, end) in steps of 32 pixels.
template <bool kStream>
void Split32(const uint8_t* s, DstRows d, int64_t x, int64_t end) {
    uint8_t* const d0 = d[0];
    uint8_t* const d1 = d[1];
    uint8_t* const d2 = d[2];
    uint8_t* const d3 = d[3];
    for (; x < end; x += 32) {
        const __m256i* p = reinterpret_cast<const __m256i*>(s + 4 * x);
        __m256i v[4];
        Deinterleave32(_mm256_loadu_si256(p), _mm256_loadu_si256(p + 1), _mm256_loadu_si256(p + 2),
                       _mm256_loadu_si256(p + 3), v);
        Put32<kStream>(d0 + x, v[0]);
        Put32<kStream>(d1 + x, v[1]);
        Put32<kStream>(d2 + x, v[2]);
        Put32<kStream>(d3 + x, v[3]);
    }
}

#if PIXMILL_TIER == 4
// 0..3 pixels (0, 4, 8 or 12 bytes) in the low lanes, in pieces of two and
// one pixel.
inline __m128i LoadUpTo3(const uint8_t* s, int k) {
    __m128i r = _mm_setzero_si128();
    if (k & 2) r = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(s));
    if (k & 1) {
        int32_t w;
        std::memcpy(&w, s + 4 * (k & 2), 4);
        r = (k & 2) ? _mm_insert_epi32(r, w, 2) : _mm_cvtsi32_si128(w);
    }
    return r;
}
// Pixels 0..k-1 of 8 (k may be 0 or above 8) as 32-bit lanes, loaded in
// narrowing pieces of 8, 4, 2 and 1 pixels: no byte after pixel k-1 is read.
// (The AVX2 masked load would do the same on hardware, but emulators used to
// test foreign processors read its masked-off lanes.)
inline __m256i LoadPixels(const uint8_t* s, int k) {
    if (k <= 0) return _mm256_setzero_si256();
    if (k >= 8) return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s));
    if (k >= 4)
        return _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s))),
                                       LoadUpTo3(s + 16, k - 4), 1);
    return _mm256_zextsi128_si256(LoadUpTo3(s, k));
}
// The first n (0..32) bytes of v: all 32 at once, or narrowing pieces of
// 16, 8, 4, 2 and 1.
inline void StoreBytes(uint8_t* p, __m256i v, int n) {
    if (n == 32) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v);
        return;
    }
    __m128i h = _mm256_castsi256_si128(v);
    if (n >= 16) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p), h);
        h = _mm256_extracti128_si256(v, 1);
        p += 16;
        n -= 16;
    }
    if (n >= 8) {
        _mm_storel_epi64(reinterpret_cast<__m128i*>(p), h);
        h = _mm_srli_si128(h, 8);
        p += 8;
        n -= 8;
    }
    if (n >= 4) {
        Store32(p, uint32_t(_mm_cvtsi128_si32(h)));
        h = _mm_srli_si128(h, 4);
        p += 4;
        n -= 4;
    }
    uint32_t w = uint32_t(_mm_cvtsi128_si32(h));
    if (n >= 2) {
        const uint16_t pair = uint16_t(w);
        std::memcpy(p, &pair, 2);
        w >>= 16;
        p += 2;
        n -= 2;
    }
    if (n) *p = uint8_t(w);
}
#else
inline __m256i LoadPixels(const uint8_t* s, int k) {
    if (k <= 0) return _mm256_setzero_si256();
    if (k >= 8) return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s));
    return _mm256_maskz_loadu_epi32(__mmask8(_bzhi_u32(0xFF, unsigned(k))), s);
}
inline void StoreBytes(uint8_t* p, __m256i v, int n) {
    _mm256_mask_storeu_epi8(p, __mmask32(_bzhi_u32(0xFFFFFFFFu, unsigned(n))), v);
}
#endif

// Pixels x .. x+n-1 (n = 1..32), touching only their bytes.
inline void SplitExact(const uint8_t* s, DstRows d, int64_t x, int n) {
    const uint8_t* p = s + 4 * x;
    __m256i v[4];
    Deinterleave32(LoadPixels(p, n), LoadPixels(p + 32, n - 8), LoadPixels(p + 64, n - 16),
                   LoadPixels(p + 96, n - 24), v);
    StoreBytes(d[0] + x, v[0], n);
    StoreBytes(d[1] + x, v[1], n);
    StoreBytes(d[2] + x, v[2], n);
    StoreBytes(d[3] + x, v[3], n);
}

__attribute__((always_inline)) inline void SplitRun45(const uint8_t* s, DstRows d, int64_t n, bool stream) {
    if (n <= 32) {
        SplitExact(s, d, 0, int(n));
        return;
    }
    int64_t x = 0;
    if (stream) {
        // Plane 0 (and with it every plane, all being equal modulo 64) to
        // 64-byte alignment in up to two blocks, then 32 pixels per step over
        // the largest multiple of 64 pixels left.
        int64_t head = int64_t((64 - (Addr(d[0]) & 63)) & 63);
        if (head > n) head = n;
        while (x < head) {
            const int k = int(head - x < 32 ? head - x : 32);
            SplitExact(s, d, x, k);
            x += k;
        }
        const int64_t end = x + ((n - x) & ~int64_t(63));
        Split32<true>(s, d, x, end);
        x = end;
        while (x < n) {
            const int k = int(n - x < 32 ? n - x : 32);
            SplitExact(s, d, x, k);
            x += k;
        }
        return;
    }
    const int head = int((32 - (Addr(d[0]) & 31)) & 31);
    if (head) {
        SplitExact(s, d, 0, head);
        x = head;
    }
    const int64_t end = x + ((n - x) & ~int64_t(31));
    Split32<false>(s, d, x, end);
    x = end;
    if (x < n) SplitExact(s, d, x, int(n - x));
}
#endif

// ---- MergePlanes4 ---------------------------------------------------------

template <typename P>
inline void MergePixel(const P& p, uint8_t* d, int64_t x) {
    d[4 * x] = p[0][x];
    d[4 * x + 1] = p[1][x];
    d[4 * x + 2] = p[2][x];
    d[4 * x + 3] = p[3][x];
}

#if PIXMILL_TIER == 0
// 16-byte aligned destination: 8 pixels per step as two 16-byte stores.
template <bool kStream>
void MergeRow0(SrcRows p, uint8_t* d, int64_t n) {
    int64_t x = 0;
    if (Aligned(d, 16)) {
        for (; x + 8 <= n; x += 8) {
            const __m128i c0 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p[0] + x));
            const __m128i c1 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p[1] + x));
            const __m128i c2 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p[2] + x));
            const __m128i c3 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p[3] + x));
            const __m128i u01 = _mm_unpacklo_epi8(c0, c1), u23 = _mm_unpacklo_epi8(c2, c3);
            __m128i* out = reinterpret_cast<__m128i*>(d + 4 * x);
            if (kStream) {
                _mm_stream_si128(out, _mm_unpacklo_epi16(u01, u23));
                _mm_stream_si128(out + 1, _mm_unpackhi_epi16(u01, u23));
            } else {
                _mm_store_si128(out, _mm_unpacklo_epi16(u01, u23));
                _mm_store_si128(out + 1, _mm_unpackhi_epi16(u01, u23));
            }
        }
    }
    for (; x < n; ++x) MergePixel(p, d, x);
}
#elif PIXMILL_TIER != 4
enum class StoreKind { Unaligned, Aligned, Stream };

template <StoreKind kKind>
inline void Put(__m128i* p, __m128i v) {
    if (kKind == StoreKind::Stream)
        _mm_stream_si128(p, v);
    else if (kKind == StoreKind::Aligned)
        _mm_store_si128(p, v);
    else
        _mm_storeu_si128(p, v);
}

// 16 pixels: 16 bytes of each plane -> 64 interleaved bytes.
template <StoreKind kKind>
inline void Merge16(const uint8_t* const p[4], uint8_t* d, int64_t x) {
    const __m128i c0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p[0] + x));
    const __m128i c1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p[1] + x));
    const __m128i c2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p[2] + x));
    const __m128i c3 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p[3] + x));
#if PIXMILL_TIER == 5
    // Planes 0|2 and 1|3 side by side: one byte interleave gives the 0-1 and
    // 2-3 pairs, and a word permute joins each pixel's two pairs.
    const __m256i a = _mm256_inserti128_si256(_mm256_castsi128_si256(c0), c2, 1);
    const __m256i b = _mm256_inserti128_si256(_mm256_castsi128_si256(c1), c3, 1);
    const __m256i idx = _mm256_setr_epi16(0, 8, 1, 9, 2, 10, 3, 11, 4, 12, 5, 13, 6, 14, 7, 15);
    const __m256i lo = _mm256_permutexvar_epi16(idx, _mm256_unpacklo_epi8(a, b));
    const __m256i hi = _mm256_permutexvar_epi16(idx, _mm256_unpackhi_epi8(a, b));
    __m256i* out = reinterpret_cast<__m256i*>(d + 4 * x);
    if (kKind == StoreKind::Stream) {
        _mm256_stream_si256(out, lo);
        _mm256_stream_si256(out + 1, hi);
    } else {
        _mm256_storeu_si256(out, lo);
        _mm256_storeu_si256(out + 1, hi);
    }
#else
    const __m128i u0 = _mm_unpacklo_epi8(c0, c1), u1 = _mm_unpackhi_epi8(c0, c1);
    const __m128i v0 = _mm_unpacklo_epi8(c2, c3), v1 = _mm_unpackhi_epi8(c2, c3);
    __m128i* out = reinterpret_cast<__m128i*>(d + 4 * x);
    Put<kKind>(out, _mm_unpacklo_epi16(u0, v0));
    Put<kKind>(out + 1, _mm_unpackhi_epi16(u0, v0));
    Put<kKind>(out + 2, _mm_unpacklo_epi16(u1, v1));
    Put<kKind>(out + 3, _mm_unpackhi_epi16(u1, v1));
#endif
}

void MergeRow(SrcRows rows, uint8_t* d, int64_t n, bool stream) {
    // A local array whose address is only passed to inline code: byte
    // stores cannot alias it.
    const uint8_t* const p[4] = {rows[0], rows[1], rows[2], rows[3]};
    int64_t x = 0;
    if (!Aligned(d, 4)) {
        for (; x + 16 <= n; x += 16) Merge16<StoreKind::Unaligned>(p, d, x);
    } else {
        for (; x < n && !Aligned(d + 4 * x, 16); ++x) MergePixel(p, d, x);
        if (stream) {
            for (; x + 16 <= n && !Aligned(d + 4 * x, 64); x += 16) Merge16<StoreKind::Aligned>(p, d, x);
            for (; x + 16 <= n; x += 16) Merge16<StoreKind::Stream>(p, d, x);
        } else {
            for (; x + 16 <= n; x += 16) Merge16<StoreKind::Aligned>(p, d, x);
        }
    }
    for (; x < n; ++x) MergePixel(p, d, x);
}
#endif

}  // namespace

Status SplitPlanes4(const uint8_t* src, int32_t srcStep, uint8_t* const* dstPlanes, int32_t dstStep,
                    ImageSize size) {
    if (src == nullptr || dstPlanes == nullptr) return StatusNullPointer;
    for (int c = 0; c < 4; ++c)
        if (dstPlanes[c] == nullptr) return StatusNullPointer;
    if (size.width < 1 || size.height < 1) return StatusSizeError;

    const int64_t width = size.width, height = size.height;
    const int64_t pixels = width * height;
    const bool contiguous = int64_t(srcStep) == 4 * int64_t(dstStep) && int64_t(dstStep) == width;
    const DstPlanes planes = {{dstPlanes[0], dstPlanes[1], dstPlanes[2], dstPlanes[3]}};
    auto rowPlanes = [&](int64_t y) { return DstRows{&planes, int64_t(dstStep) * y}; };
    const DstRows whole{&planes, 0};

#if PIXMILL_TIER <= 1
    // Large contiguous images with a misaligned pointer stay row by row.
    bool anyMisaligned = !Aligned(src, 4);
    for (int c = 0; c < 4; ++c) anyMisaligned = anyMisaligned || !Aligned(planes.q[c], 4);
    if (contiguous && !(int64_t(srcStep) * height >= 160000 && anyMisaligned)) {
        SplitRun(src, whole, pixels);
    } else {
        for (int64_t y = 0; y < height; ++y) {
            const DstRows d = rowPlanes(y);
            SplitRun(src + int64_t(srcStep) * y, d, width);
        }
    }
#elif PIXMILL_TIER <= 3
    if (width < 16) {
        for (int64_t y = 0; y < height; ++y) {
            const DstRows d = rowPlanes(y);
            SplitPixels(src + int64_t(srcStep) * y, d, 0, width);
        }
    } else if (contiguous) {
        bool aligned = Aligned(src, 16);
        for (int c = 0; c < 4; ++c) aligned = aligned && Aligned(planes.q[c], 16);
        bool stream = false;
        if (aligned && pixels > 786432) {
            int32_t s = 0;
            const Status q = QueryCacheSize(&s);
            stream = streaming::SplitTier23(true, uint64_t(pixels), q, s);
        }
        if (stream) {
            Split16<true>(src, whole, pixels);
            _mm_sfence();
        } else {
            Split16<false>(src, whole, pixels);
        }
    } else {
        for (int64_t y = 0; y < height; ++y) {
            const DstRows d = rowPlanes(y);
            Split16<false>(src + int64_t(srcStep) * y, d, width);
        }
    }
#else
    if (contiguous && pixels <= 2147483647) {
        bool stream = false;
        const void* const p[4] = {planes.q[0], planes.q[1], planes.q[2], planes.q[3]};
        // The cheap conditions first: the cache size is asked only for an
        // image that could stream.
        if (streaming::SplitWide(true, uint64_t(pixels), p, StatusOk, 0)) {
            int32_t s = 0;
            const Status q = QueryCacheSize(&s);
            stream = streaming::SplitWide(true, uint64_t(pixels), p, q, s);
        }
        SplitRun45(src, whole, pixels, stream);
        if (stream) _mm_sfence();
    } else {
        for (int64_t y = 0; y < height; ++y) {
            const DstRows d = rowPlanes(y);
            SplitRun45(src + int64_t(srcStep) * y, d, width, false);
        }
    }
#endif
    return StatusOk;
}

#if PIXMILL_TIER != 4
Status MergePlanes4(const uint8_t* const* srcPlanes, int32_t srcStep, uint8_t* dst, int32_t dstStep,
                    ImageSize size) {
    if (srcPlanes == nullptr || dst == nullptr) return StatusNullPointer;
    for (int c = 0; c < 4; ++c)
        if (srcPlanes[c] == nullptr) return StatusNullPointer;
    if (size.width < 1 || size.height < 1) return StatusSizeError;

    const int64_t width = size.width, height = size.height;
    const int64_t pixels = width * height;
    const bool contiguous = int64_t(dstStep) == 4 * int64_t(srcStep) && int64_t(srcStep) == width;
    const SrcPlanes planes = {{srcPlanes[0], srcPlanes[1], srcPlanes[2], srcPlanes[3]}};
    const int64_t runs = contiguous ? 1 : height;
    const int64_t runLength = contiguous ? pixels : width;

    bool stream = false;
#if PIXMILL_TIER == 0
    if (8 * uint64_t(pixels) > 524288) {
        int32_t s = 0;
        const Status q = QueryCacheSize(&s);
        stream = streaming::MergeTier0(uint64_t(pixels), q, s);
    }
#else
    if (streaming::MergeQueries(size.width)) {
        int32_t s = 0;
        const Status q = QueryCacheSize(&s);
        stream = streaming::MergeWide(uint64_t(pixels), q, s);
    }
#endif
    for (int64_t y = 0; y < runs; ++y) {
        const SrcRows p{&planes, int64_t(srcStep) * y};
        uint8_t* d = dst + int64_t(dstStep) * y;
#if PIXMILL_TIER == 0
        if (stream)
            MergeRow0<true>(p, d, runLength);
        else
            MergeRow0<false>(p, d, runLength);
#else
        MergeRow(p, d, runLength, stream);
#endif
    }
    if (stream) _mm_sfence();
    return StatusOk;
}
#endif

}  // namespace PIXMILL_TIER_NS
}  // namespace pixmill

namespace pixmill {
namespace PIXMILL_TIER_NS {

// The streaming runs on their own, fence included, so that they can be
// checked on processors whose cache-size query fails (where production never
// streams). Tiers 2 and 3 need the source and the planes 16-byte aligned,
// tiers 4 and 5 the planes equal modulo 64.
#if PIXMILL_TIER >= 2
void SplitPlanes4Streamed(const uint8_t* src, uint8_t* const* planes, int64_t n) {
    const DstPlanes all = {{planes[0], planes[1], planes[2], planes[3]}};
    const DstRows d{&all, 0};
#if PIXMILL_TIER <= 3
    Split16<true>(src, d, n);
#else
    SplitRun45(src, d, n, true);
#endif
    _mm_sfence();
}
#endif

#if PIXMILL_TIER != 4
void MergePlanes4Streamed(const uint8_t* const* planes, uint8_t* dst, int64_t n) {
    const SrcPlanes all = {{planes[0], planes[1], planes[2], planes[3]}};
    const SrcRows p{&all, 0};
#if PIXMILL_TIER == 0
    MergeRow0<true>(p, dst, n);
#else
    MergeRow(p, dst, n, true);
#endif
    _mm_sfence();
}
#endif

}  // namespace PIXMILL_TIER_NS
}  // namespace pixmill
