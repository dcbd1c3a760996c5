// Channel copies: three-byte pixels into four-byte pixels (byte 3 kept) and
// one channel of four-byte pixels into a one-byte plane.
//
// Compiled once per tier. Nothing is read or written outside the meaningful
// bytes of a row: a vector block runs only while the bytes it loads all lie
// inside the row.
#include <cstdint>
#include <cstring>

#include "copy/masked_pixels.h"
#include "frame/tier.h"
#include "pixmill.h"

namespace pixmill {
namespace PIXMILL_TIER_NS {
namespace {

inline const uint8_t* Row(const uint8_t* base, int32_t step, int64_t y) { return base + int64_t(step) * y; }
inline uint8_t* Row(uint8_t* base, int32_t step, int64_t y) { return base + int64_t(step) * y; }

// ---- CopyPixels3To4 -------------------------------------------------------

#if PIXMILL_TIER == 0
// Tier 0: a byte loop, two pixels per step, then the odd last pixel.
void Pixels3To4Bytes(const uint8_t* s, uint8_t* d, int64_t n) {
    int64_t x = 0;
    for (; x + 2 <= n; x += 2, s += 6, d += 8) {
        d[0] = s[0];
        d[1] = s[1];
        d[2] = s[2];
        d[4] = s[3];
        d[5] = s[4];
        d[6] = s[5];
    }
    if (x < n) {
        d[0] = s[0];
        d[1] = s[1];
        d[2] = s[2];
    }
}
#endif

#if PIXMILL_TIER >= 1 && PIXMILL_TIER <= 4
inline void Pixel3To4(const uint8_t* s, uint8_t* d) {
    d[0] = s[0];
    d[1] = s[1];
    d[2] = s[2];
}

// Tiers 1..5: 12 pixels (36 source bytes, 48 destination bytes) per step into
// a 16-byte aligned destination; byte 3 of every pixel is kept by OR-ing the
// shuffled colour bytes into the destination's own alpha bytes.
void Pixels3To4Shuffled(const uint8_t* s, uint8_t* d, int64_t n) {
    const bool dstWordAligned = (reinterpret_cast<uintptr_t>(d) & 3) == 0;
    if (dstWordAligned) {
        while (n > 0 && (reinterpret_cast<uintptr_t>(d) & 15) != 0) {
            Pixel3To4(s, d);
            s += 3;
            d += 4;
            --n;
        }
        const __m128i keep = _mm_set1_epi32(int(0xFF000000u));
        // Source bytes 0..15 -> pixels 0..3 (bytes 0..11), and likewise bytes
        // 12..27 -> pixels 4..7.
        const __m128i shuf01 = _mm_setr_epi8(0, 1, 2, -128, 3, 4, 5, -128, 6, 7, 8, -128, 9, 10, 11, -128);
        // Source bytes 20..35 -> pixels 8..11 start at its byte 4.
        const __m128i shuf2 = _mm_setr_epi8(4, 5, 6, -128, 7, 8, 9, -128, 10, 11, 12, -128, 13, 14, 15, -128);
        // One step: three overlapping source loads (bytes 0..15, 12..27 and
        // 20..35, so no byte outside 0..35 is read), one shuffle per 16
        // destination bytes, OR-ed with the kept bytes 3. Loads are cheaper
        // than a byte alignment between two loads, which would be a fourth
        // shuffle on the same execution port as the three.
        auto step = [&](const uint8_t* sp, uint8_t* dp) {
            __m128i* out = reinterpret_cast<__m128i*>(dp);
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(sp));
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(sp + 12));
            const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(sp + 20));
            const __m128i o0 = _mm_and_si128(_mm_load_si128(out + 0), keep);
            const __m128i o1 = _mm_and_si128(_mm_load_si128(out + 1), keep);
            const __m128i o2 = _mm_and_si128(_mm_load_si128(out + 2), keep);
            _mm_store_si128(out + 0, _mm_or_si128(_mm_shuffle_epi8(a, shuf01), o0));
            _mm_store_si128(out + 1, _mm_or_si128(_mm_shuffle_epi8(b, shuf01), o1));
            _mm_store_si128(out + 2, _mm_or_si128(_mm_shuffle_epi8(c, shuf2), o2));
        };
        // A step reads source bytes 0..35 only; more than 12 pixels remain,
        // so they lie inside the row. Two steps per iteration where more than
        // 24 remain, the same steps in the same order.
        while (n > 24) {
            step(s, d);
            step(s + 36, d + 48);
            s += 72;
            d += 96;
            n -= 24;
        }
        while (n > 12) {
            step(s, d);
            s += 36;
            d += 48;
            n -= 12;
        }
    }
    // The rest, and rows whose destination is not 4-byte aligned: three pixels
    // per step, then one.
    for (; n >= 3; n -= 3, s += 9, d += 12) {
        Pixel3To4(s, d);
        Pixel3To4(s + 3, d + 4);
        Pixel3To4(s + 6, d + 8);
    }
    for (; n > 0; --n, s += 3, d += 4) Pixel3To4(s, d);
}
#endif

#if PIXMILL_TIER == 5
// Tier 5: 8 pixels per 32-byte store of bytes 0 to 2 of each pixel under a
// byte mask, so byte 3 of a destination pixel is never read or written.
using masked::kColourBytes;
using masked::kPrefetchFrom;
using masked::kStorePrefetch;

// Up to 8 pixels (n from 1 to 8) under masks: the load stops at the last
// source byte, the store at byte 2 of the last pixel.
inline void Pixels3To4Masked(const uint8_t* s, uint8_t* d, int64_t n, __m256i idx) {
    const __mmask32 store = __mmask32(n >= 8 ? ~0u : (1u << (4 * n)) - 1) & kColourBytes;
    _mm256_mask_storeu_epi8(d, store, _mm256_shuffle_epi8(masked::LoadPixels3(s, n), idx));
}

template <bool kPrefetch>
void Pixels3To4Tier5(const uint8_t* s, uint8_t* d, int64_t n) {
    // Four pixels from byte 0 of the lower lane and from byte 4 of the upper.
    const __m256i idx = _mm256_setr_epi8(0, 1, 2, -128, 3, 4, 5, -128, 6, 7, 8, -128, 9, 10, 11, -128,  //
                                         4, 5, 6, -128, 7, 8, 9, -128, 10, 11, 12, -128, 13, 14, 15, -128);
    // A 4-byte aligned destination is first brought to 32-byte alignment
    // (1 to 7 pixels), so no block store splits a cache line.
    if ((reinterpret_cast<uintptr_t>(d) & 3) == 0) {
        const int64_t head = int64_t((32 - (reinterpret_cast<uintptr_t>(d) & 31)) & 31) / 4;
        if (head > 0 && n > head) {
            Pixels3To4Masked(s, d, head, idx);
            s += 3 * head;
            d += 4 * head;
            n -= head;
        }
    }
    // 16 pixels per step (48 source bytes, all inside the row): pixels 0-3
    // from source byte 0 and 4-7 from byte 8 (at byte 4 of that load),
    // 8-11 from byte 24 and 12-15 from byte 32.
    auto load = [](const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); };
    for (; n >= 16; n -= 16, s += 48, d += 64) {
        if (kPrefetch) _mm_prefetch(reinterpret_cast<const char*>(d + kStorePrefetch), _MM_HINT_T0);
        const __m256i v0 = _mm256_inserti128_si256(_mm256_castsi128_si256(load(s)), load(s + 8), 1);
        const __m256i v1 = _mm256_inserti128_si256(_mm256_castsi128_si256(load(s + 24)), load(s + 32), 1);
        _mm256_mask_storeu_epi8(d, kColourBytes, _mm256_shuffle_epi8(v0, idx));
        _mm256_mask_storeu_epi8(d + 32, kColourBytes, _mm256_shuffle_epi8(v1, idx));
    }
    if (n > 8) {
        Pixels3To4Masked(s, d, 8, idx);
        s += 24;
        d += 32;
        n -= 8;
    }
    if (n > 0) Pixels3To4Masked(s, d, n, idx);
}
#endif

// ---- CopyChannel4To1 ------------------------------------------------------

inline uint32_t Gather4(const uint8_t* s) {
    return uint32_t(s[0]) | uint32_t(s[4]) << 8 | uint32_t(s[8]) << 16 | uint32_t(s[12]) << 24;
}

#if PIXMILL_TIER == 0
// Packs byte 0 of each 32-bit lane of a and b (8 lanes) into 8 bytes.
inline __m128i PackLowBytes(__m128i a, __m128i b) {
    const __m128i lo = _mm_set1_epi32(0xFF);
    const __m128i w = _mm_packs_epi32(_mm_and_si128(a, lo), _mm_and_si128(b, lo));
    return _mm_packus_epi16(w, w);
}
#endif

// Source offsets 0, 4, 8, ... of a row, n pixels. A block of k pixels loads
// 4k bytes, so it runs only while more than k pixels remain: its last byte
// then lies before the chosen byte of the next pixel.
void Channel4To1(const uint8_t* s, uint8_t* d, int64_t n) {
    while (n > 0 && (reinterpret_cast<uintptr_t>(d) & 3) != 0) {
        *d++ = *s;
        s += 4;
        --n;
    }
#if PIXMILL_TIER >= 4
    {
        const __m256i lo = _mm256_set1_epi32(0xFF);
        while (n > 32) {
            const __m256i a = _mm256_and_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(s)), lo);
            const __m256i b = _mm256_and_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + 32)), lo);
            const __m256i c = _mm256_and_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + 64)), lo);
            const __m256i e = _mm256_and_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + 96)), lo);
            // packs work per 128-bit lane; the final permute restores order.
            const __m256i ab = _mm256_packus_epi32(a, b);
            const __m256i ce = _mm256_packus_epi32(c, e);
            const __m256i all = _mm256_packus_epi16(ab, ce);
            const __m256i ordered = _mm256_permutevar8x32_epi32(all, _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(d), ordered);
            s += 128;
            d += 32;
            n -= 32;
        }
    }
#endif
#if PIXMILL_TIER >= 1
    {
        const __m128i shuf = _mm_setr_epi8(0, 4, 8, 12, -128, -128, -128, -128, -128, -128, -128, -128, -128, -128,
                                           -128, -128);
        while (n > 16) {
            const __m128i a = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s)), shuf);
            const __m128i b = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 16)), shuf);
            const __m128i c = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 32)), shuf);
            const __m128i e = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 48)), shuf);
            const __m128i v = _mm_unpacklo_epi64(_mm_unpacklo_epi32(a, b), _mm_unpacklo_epi32(c, e));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d), v);
            s += 64;
            d += 16;
            n -= 16;
        }
    }
#else
    while (n > 16) {
        const __m128i* p = reinterpret_cast<const __m128i*>(s);
        const __m128i lo = PackLowBytes(_mm_loadu_si128(p), _mm_loadu_si128(p + 1));
        const __m128i hi = PackLowBytes(_mm_loadu_si128(p + 2), _mm_loadu_si128(p + 3));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d), _mm_unpacklo_epi64(lo, hi));
        s += 64;
        d += 16;
        n -= 16;
    }
#endif
    // 8 pixels per step as two 4-byte stores; the gathers stop at the chosen
    // byte of the step's last pixel.
    for (; n >= 8; n -= 8, s += 32, d += 8) {
        const uint32_t w0 = Gather4(s), w1 = Gather4(s + 16);
        std::memcpy(d, &w0, 4);
        std::memcpy(d + 4, &w1, 4);
    }
    for (; n > 0; --n, s += 4) *d++ = *s;
}

}  // namespace

Status CopyPixels3To4(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, ImageSize size) {
    if (src == nullptr || dst == nullptr) return StatusNullPointer;
    if (size.width < 1 || size.height < 1) return StatusSizeError;
#if PIXMILL_TIER == 0
    for (int64_t y = 0; y < size.height; ++y)
        Pixels3To4Bytes(Row(src, srcStep, y), Row(dst, dstStep, y), size.width);
#else
#if PIXMILL_TIER == 5
    auto* const run = 4 * int64_t(size.width) * size.height >= kPrefetchFrom ? Pixels3To4Tier5<true>
                                                                           : Pixels3To4Tier5<false>;
#else
    auto* const run = Pixels3To4Shuffled;
#endif
    const int64_t width = size.width;
    if (int64_t(srcStep) == 3 * width && int64_t(dstStep) == 4 * width) {
        run(src, dst, width * size.height);
    } else {
        for (int64_t y = 0; y < size.height; ++y) run(Row(src, srcStep, y), Row(dst, dstStep, y), width);
    }
#endif
    return StatusOk;
}

Status CopyChannel4To1(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, ImageSize size) {
    if (src == nullptr || dst == nullptr) return StatusNullPointer;
    if (size.width < 1 || size.height < 1) return StatusSizeError;
    const int64_t width = size.width;
    // Contiguous images are one row; the merged count is 64-bit.
    if (int64_t(srcStep) == 4 * int64_t(dstStep) && int64_t(dstStep) == width) {
        Channel4To1(src, dst, width * size.height);
    } else {
        for (int64_t y = 0; y < size.height; ++y) Channel4To1(Row(src, srcStep, y), Row(dst, dstStep, y), width);
    }
    return StatusOk;
}

}  // namespace PIXMILL_TIER_NS
}  // namespace pixmill
