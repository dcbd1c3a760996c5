// SetPixels32: every pixel of a four-byte image set to one 32-bit value,
// byte 0 of the value first (little-endian), whatever the alignment of the
// destination.
//
// Compiled once per tier. Only the 4 x width bytes of each row are written;
// stores that overlap one another stay inside the row (or the one run of a
// contiguous image) and write the same bytes. A call that streamed ends with
// one store fence.
#include <cstdint>
#include <cstring>

#include "copy/copyfill_internal.h"
#include "frame/streaming.h"
#include "frame/tier.h"

namespace pixmill {
namespace PIXMILL_TIER_NS {
namespace {

using copyfill::FillRoutine;

inline uint8_t* Row(uint8_t* base, int32_t step, int64_t y) { return base + int64_t(step) * y; }
inline uintptr_t Addr(const void* p) { return reinterpret_cast<uintptr_t>(p); }
inline void Or(uint32_t* trace, uint32_t bits) {
    if (trace) *trace |= bits;
}

inline CacheAnswer Answer(const CacheAnswer* given, uint32_t* trace) {
    Or(trace, copyfill::kTraceQueried);
    if (given) return *given;
    CacheAnswer a{StatusProcessorUnsupported, -1, 0};
    a.query = QueryCacheSize(&a.size);
    return a;
}

#if PIXMILL_TIER <= 3
// ---- Row filler of tiers 0 to 3 -------------------------------------------

// The value repeated eight times: pattern + k holds the value in the phase
// of a position k bytes past a pixel boundary (k = 0..3, 16 bytes readable).
struct Pattern {
    uint8_t bytes[32];
    explicit Pattern(uint32_t value) {
        for (int i = 0; i < 8; ++i) std::memcpy(bytes + 4 * i, &value, 4);
    }
};

inline __m128i LoadPattern(const Pattern& p, uint64_t phase) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p.bytes + phase));
}

// One run of n bytes (a multiple of 4) starting at a pixel boundary. Runs of
// 64 bytes or more: 16 pattern bytes at the start, then from the next 16-byte
// boundary the pattern in that position's phase, 64-byte blocks (streamed
// when kStream), 16-byte stores, and 4-byte stores placed backwards from the
// end. Shorter runs: 16-byte and 4-byte stores only.
template <bool kStream>
__attribute__((always_inline)) inline void FillRun(uint8_t* d, uint64_t n, const Pattern& pattern) {
    uint8_t* const end = d + n;
    if (n >= 64) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d), LoadPattern(pattern, 0));
        const uint64_t advance = 16 - (Addr(d) & 15);
        d += advance;
        n -= advance;
        const __m128i p = LoadPattern(pattern, advance & 3);
#if PIXMILL_TIER == 3
        const __m256i p2 = _mm256_insertf128_si256(_mm256_castsi128_si256(p), p, 1);
#endif
        for (; n >= 64; n -= 64, d += 64) {
            __m128i* q = reinterpret_cast<__m128i*>(d);
            if (kStream) {
                _mm_stream_si128(q, p);
                _mm_stream_si128(q + 1, p);
                _mm_stream_si128(q + 2, p);
                _mm_stream_si128(q + 3, p);
            } else {
#if PIXMILL_TIER == 3
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(d), p2);
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + 32), p2);
#else
                _mm_store_si128(q, p);
                _mm_store_si128(q + 1, p);
                _mm_store_si128(q + 2, p);
                _mm_store_si128(q + 3, p);
#endif
            }
        }
        for (; n >= 16; n -= 16, d += 16) _mm_store_si128(reinterpret_cast<__m128i*>(d), p);
    } else {
        const __m128i p = LoadPattern(pattern, 0);
        for (; n >= 16; n -= 16, d += 16) _mm_storeu_si128(reinterpret_cast<__m128i*>(d), p);
    }
    // The run ends on a pixel boundary: whole values backwards from the end;
    // after a 16-byte alignment the first of them may overlap bytes already
    // written, with the same bytes.
    for (uint8_t* e = end; n > 0; n = n > 4 ? n - 4 : 0) {
        e -= 4;
        std::memcpy(e, pattern.bytes, 4);
    }
}

template <bool kStream>
void FillRows(uint8_t* dst, int32_t step, uint64_t rowBytes, int32_t height, const Pattern& pattern) {
    for (int64_t y = 0; y < height; ++y) FillRun<kStream>(Row(dst, step, y), rowBytes, pattern);
}

void FillerOrdinary(uint8_t* d, uint64_t n, uint32_t value) { FillRun<false>(d, n, Pattern(value)); }
void FillerStreaming(uint8_t* d, uint64_t n, uint32_t value) { FillRun<true>(d, n, Pattern(value)); }

const FillRoutine kRoutines[] = {
    {"filler", FillerOrdinary, 1, 4, 4, 0, false},
    {"filler streaming", FillerStreaming, 1, 4, 4, 0, true},
};

// One run when 4 x width equals the step; streaming when the total exceeds
// 512 KiB and is at least the cache size.
Status FillWith(uint32_t value, uint8_t* dst, int32_t dstStep, ImageSize size, const CacheAnswer* given, int32_t,
                uint32_t* trace) {
    const uint64_t rowBytes = 4 * uint64_t(size.width);
    const uint64_t total = rowBytes * uint64_t(size.height);
    bool stream = false;
    if (total > 0x80000) {
        const CacheAnswer a = Answer(given, trace);
        stream = streaming::FillNarrow(total, a.query, a.size);
    }
    const Pattern pattern(value);
    const bool oneRun = int64_t(dstStep) == int64_t(rowBytes);
    if (oneRun) Or(trace, copyfill::kTraceOneRun);
    const uint64_t runBytes = oneRun ? total : rowBytes;
    const int32_t runs = oneRun ? 1 : size.height;
    if (stream)
        FillRows<true>(dst, dstStep, runBytes, runs, pattern);
    else
        FillRows<false>(dst, dstStep, runBytes, runs, pattern);
    if (stream) {
        _mm_sfence();
        Or(trace, copyfill::kTraceStreamed);
    }
    return StatusOk;
}

#else
// ---- Pixel-unit writer of tiers 4 and 5 -----------------------------------

inline uint32_t RotateRight(uint32_t v, unsigned bits) { return bits ? (v >> bits) | (v << (32 - bits)) : v; }

// The 1 to 3 bytes before the first 4-byte boundary (low bytes of the value)
// and the 3 to 1 bytes after the last (its remaining high bytes).
#if PIXMILL_TIER == 5
inline void HeadBytes(uint8_t* d, unsigned h, uint32_t value) {
    _mm_mask_storeu_epi8(d, uint16_t((1u << h) - 1), _mm_set1_epi32(int(value)));
}
inline void TailBytes(uint8_t* end, unsigned h, uint32_t value) {
    // Bytes h..3 of the value into the last 4 - h bytes before end.
    _mm_mask_storeu_epi8(end - 4, uint16_t(0xFu & ~((1u << h) - 1)), _mm_set1_epi32(int(value)));
}
#else
inline void HeadBytes(uint8_t* d, unsigned h, uint32_t value) { std::memcpy(d, &value, h); }
inline void TailBytes(uint8_t* end, unsigned h, uint32_t value) {
    std::memcpy(end - (4 - h), reinterpret_cast<const uint8_t*>(&value) + h, 4 - h);
}
#endif

// One streamed run of n bytes (a multiple of 4, at least 4) starting at a
// pixel boundary, written in pixel units: the head bytes, the value rotated
// to the phase of the first 4-byte boundary in 4, 8, 16 and 32-byte stores up
// to a 64-byte boundary, 128 bytes per step in streaming stores, then 64,
// 32, 16, 8 and 4-byte stores and the tail bytes. The branches depend on the
// bits of the distances only, so a row that starts on a 64-byte boundary
// goes straight to the 128-byte steps.
__attribute__((always_inline)) inline void StreamedRun(uint8_t* d, uint64_t n, uint32_t value) {
    uint8_t* const end = d + n;
    const unsigned h = unsigned(0 - Addr(d)) & 3;
    if (h) HeadBytes(d, h, value);
    d += h;
    uint64_t body = (n - h) & ~uint64_t(3);
    const uint32_t v = RotateRight(value, 8 * h);
    const __m256i v32 = _mm256_set1_epi32(int(v));
    const __m128i v16 = _mm256_castsi256_si128(v32);
    // Up to the next 64-byte boundary when 128-byte steps follow; a run too
    // short for them (under 192 bytes) takes unaligned stores only.
    const uint64_t align = (0 - Addr(d)) & 63;  // a multiple of 4
    if (align == 0 || body >= align + 128) {
        if (align & 4) {
            std::memcpy(d, &v, 4);
            d += 4;
        }
        if (align & 8) {
            _mm_storel_epi64(reinterpret_cast<__m128i*>(d), v16);
            d += 8;
        }
        if (align & 16) {
            _mm_store_si128(reinterpret_cast<__m128i*>(d), v16);
            d += 16;
        }
        if (align & 32) {
            _mm256_store_si256(reinterpret_cast<__m256i*>(d), v32);
            d += 32;
        }
        body -= align;
        for (uint64_t steps = body / 128; steps > 0; --steps, d += 128) {
            __m256i* q = reinterpret_cast<__m256i*>(d);
            _mm256_stream_si256(q, v32);
            _mm256_stream_si256(q + 1, v32);
            _mm256_stream_si256(q + 2, v32);
            _mm256_stream_si256(q + 3, v32);
        }
        body &= 127;
    } else if (body >= 128) {
        for (int i = 0; i < 4; ++i) _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + 32 * i), v32);
        d += 128;
        body -= 128;
    }
    if (const uint64_t rest = body) {
        if (rest & 64) {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(d), v32);
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + 32), v32);
            d += 64;
        }
        if (rest & 32) {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(d), v32);
            d += 32;
        }
        if (rest & 16) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d), v16);
            d += 16;
        }
        if (rest & 8) {
            _mm_storel_epi64(reinterpret_cast<__m128i*>(d), v16);
            d += 8;
        }
        if (rest & 4) std::memcpy(d, &v, 4);
    }
    if (h) TailBytes(end, h, value);
}

void StreamedRows(uint8_t* dst, int32_t step, uint64_t rowBytes, int64_t height, uint32_t value) {
    for (int64_t y = 0; y < height; ++y) StreamedRun(Row(dst, step, y), rowBytes, value);
}

// One run of n bytes (a multiple of 4, at least 4) with ordinary stores. The
// value broadcast v is in phase at every whole number of pixels from the run
// start, so stores may start anywhere on that grid and overlap one another
// with the same bytes: the first and the last 32 bytes unaligned, the
// 32-byte blocks between them from the first 32-byte boundary on (there in
// the phase of r, the value rotated to the bytes the run start lacks up to
// a 4-byte boundary), 128 bytes per step. Runs under 32 bytes: tier 5 one
// masked byte store, tier 4 two overlapping stores of the largest power of
// two that fits.
__attribute__((always_inline)) inline void OrdinaryRun(uint8_t* d, uint64_t n, __m256i v, __m256i r) {
    uint8_t* const end = d + n;
    if (n < 32) {
#if PIXMILL_TIER == 5
        _mm256_mask_storeu_epi8(d, (1u << n) - 1, v);
#else
        const __m128i v16 = _mm256_castsi256_si128(v);
        if (n >= 16) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d), v16);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(end - 16), v16);
        } else if (n >= 8) {
            _mm_storel_epi64(reinterpret_cast<__m128i*>(d), v16);
            _mm_storel_epi64(reinterpret_cast<__m128i*>(end - 8), v16);
        } else {
            const uint32_t value = uint32_t(_mm_cvtsi128_si32(v16));
            std::memcpy(d, &value, 4);
            std::memcpy(end - 4, &value, 4);
        }
#endif
        return;
    }
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(d), v);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(end - 32), v);
    if (n <= 64) return;
    uint8_t* p = reinterpret_cast<uint8_t*>((Addr(d) + 32) & ~uintptr_t(31));
    for (; p + 128 <= end; p += 128) {
        __m256i* q = reinterpret_cast<__m256i*>(p);
        _mm256_store_si256(q, r);
        _mm256_store_si256(q + 1, r);
        _mm256_store_si256(q + 2, r);
        _mm256_store_si256(q + 3, r);
    }
    if (p + 64 <= end) {
        _mm256_store_si256(reinterpret_cast<__m256i*>(p), r);
        _mm256_store_si256(reinterpret_cast<__m256i*>(p + 32), r);
        p += 64;
    }
    if (p + 32 <= end) _mm256_store_si256(reinterpret_cast<__m256i*>(p), r);
}

inline __m256i InPhase(const uint8_t* d, uint32_t value) {
    return _mm256_set1_epi32(int(RotateRight(value, 8 * (unsigned(0 - Addr(d)) & 3))));
}

// Rows that all start on a 4-byte boundary share one broadcast.
void OrdinaryRows(uint8_t* dst, int32_t step, uint64_t rowBytes, int64_t height, uint32_t value) {
    const __m256i v = _mm256_set1_epi32(int(value));
    if (((Addr(dst) | uint32_t(step)) & 3) == 0) {
        for (int64_t y = 0; y < height; ++y) OrdinaryRun(Row(dst, step, y), rowBytes, v, v);
        return;
    }
    for (int64_t y = 0; y < height; ++y) {
        uint8_t* const d = Row(dst, step, y);
        OrdinaryRun(d, rowBytes, v, InPhase(d, value));
    }
}

// rep stosd: count copies of v from d on (the direction flag is clear at
// every call boundary).
__attribute__((noinline)) void StringStore(uint8_t* d, uint64_t count, uint32_t v) {
    asm volatile("rep stosl" : "+D"(d), "+c"(count) : "a"(v) : "memory");
}

// The same run as StreamedRun with its body between the head and tail bytes
// (a whole number of pixels in the rotated value) in one string store.
void StringRun(uint8_t* d, uint64_t n, uint32_t value) {
    uint8_t* const end = d + n;
    const unsigned h = unsigned(0 - Addr(d)) & 3;
    if (h) HeadBytes(d, h, value);
    StringStore(d + h, (n - h) / 4, RotateRight(value, 8 * h));
    if (h) TailBytes(end, h, value);
}

// Where the processor reports enhanced string stores, the ordinary path
// stores the body of each run with rep stosd once the call writes more than
// the second-level cache holds (there the string store writes whole lines
// without reading them first, the 256-bit stores do not) and the runs are
// long enough to pay for its start-up; smaller fills stay faster with the
// 256-bit stores.
constexpr uint64_t kStringOneRun = 0x100000;
constexpr uint64_t kStringTotal = 0x400000;
constexpr uint64_t kStringRow = 0x1000;
inline bool StringStores(int32_t strings, uint64_t runBytes, int64_t runs) {
    const uint64_t total = runBytes * uint64_t(runs);
    if (runs == 1 ? runBytes < kStringOneRun : (total < kStringTotal || runBytes < kStringRow)) return false;
    return copyfill::StringOpsFast(strings);
}

void WriterOrdinary(uint8_t* d, uint64_t n, uint32_t value) {
    OrdinaryRun(d, n, _mm256_set1_epi32(int(value)), InPhase(d, value));
}
void WriterStreaming(uint8_t* d, uint64_t n, uint32_t value) { StreamedRun(d, n, value); }

const FillRoutine kRoutines[] = {
    {"ordinary writer", WriterOrdinary, 1, 4, 4, 0, false},
    {"pixel writer streaming", WriterStreaming, 1, 4, 4, 0, true},
    {"string writer", StringRun, 1, 4, 4, 0, false},
};

// One run when 4 x width equals the step and width and height need fewer
// than 32 significant bits together; images that need 32 or more stream row
// by row without asking the cache size.
Status FillWith(uint32_t value, uint8_t* dst, int32_t dstStep, ImageSize size, const CacheAnswer* given,
                int32_t strings, uint32_t* trace) {
    const uint64_t rowBytes = 4 * uint64_t(size.width);
    const bool wide = streaming::FillWideUnqueried(size.width, size.height);
    bool stream = wide;
    if (!wide && uint64_t(size.width) * uint64_t(size.height) > 0x180000) {
        const CacheAnswer a = Answer(given, trace);
        stream = streaming::FillWide(size.width, size.height, a.query, a.size);
    }
    const bool oneRun = !wide && int64_t(dstStep) == int64_t(rowBytes);
    if (oneRun) Or(trace, copyfill::kTraceOneRun);
    const uint64_t runBytes = oneRun ? rowBytes * uint64_t(size.height) : rowBytes;
    const int64_t runs = oneRun ? 1 : size.height;
    if (stream) {
        StreamedRows(dst, dstStep, runBytes, runs, value);
        _mm_sfence();
        Or(trace, copyfill::kTraceStreamed);
    } else if (StringStores(strings, runBytes, runs)) {
        Or(trace, copyfill::kTraceStrings);
        for (int64_t y = 0; y < runs; ++y) StringRun(Row(dst, dstStep, y), runBytes, value);
    } else {
        OrdinaryRows(dst, dstStep, runBytes, runs, value);
    }
    return StatusOk;
}
#endif

Status FillWithProcessor(uint32_t value, uint8_t* dst, int32_t dstStep, ImageSize size, const CacheAnswer* given,
                         uint32_t* trace) {
    return FillWith(value, dst, dstStep, size, given, copyfill::kAskProcessor, trace);
}

const copyfill::FillTierInternals kInternals = {FillWithProcessor, kRoutines,
                                                int(sizeof(kRoutines) / sizeof(kRoutines[0])), FillWith};

}  // namespace

const copyfill::FillTierInternals& FillInternals() { return kInternals; }

Status SetPixels32(uint32_t value, uint8_t* dst, int32_t dstStep, ImageSize size) {
    if (dst == nullptr) return StatusNullPointer;
    if (size.width < 1 || size.height < 1) return StatusSizeError;
    return FillWith(value, dst, dstStep, size, nullptr, copyfill::kAskProcessor, nullptr);
}

}  // namespace PIXMILL_TIER_NS
}  // namespace pixmill
