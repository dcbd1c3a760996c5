// CopyImage8 and CopyImage32: a byte copy of rowBytes bytes per row.
//
// Compiled once per tier. Every path copies exactly the bytes of each row:
// pieces that overlap one another stay inside the row (or the one run of a
// contiguous image), and streaming stores never overlap the ordinary stores
// of the same call. Every call that streamed ends with a store fence.
#include <cstdint>
#include <cstring>

#include "copy/copyfill_internal.h"
#include "frame/streaming.h"
#include "frame/tier.h"

namespace pixmill {
namespace PIXMILL_TIER_NS {
namespace {

using copyfill::CopyRoutine;

inline const uint8_t* Row(const uint8_t* base, int32_t step, int64_t y) { return base + int64_t(step) * y; }
inline uint8_t* Row(uint8_t* base, int32_t step, int64_t y) { return base + int64_t(step) * y; }
inline uintptr_t Addr(const void* p) { return reinterpret_cast<uintptr_t>(p); }

template <size_t N>
inline void Move(const uint8_t* s, uint8_t* d) {
    std::memcpy(d, s, N);
}

// Copies n bytes (sizeof(T) <= n <= 2 sizeof(T)) as two pieces of T, the
// first at the start and the second ending at the last byte; both are loaded
// before either is stored.
template <typename T>
inline void OverlappingPair(const uint8_t* s, uint8_t* d, uint64_t n) {
    T a, b;
    std::memcpy(&a, s, sizeof(T));
    std::memcpy(&b, s + n - sizeof(T), sizeof(T));
    std::memcpy(d, &a, sizeof(T));
    std::memcpy(d + n - sizeof(T), &b, sizeof(T));
}

// Moves N bytes and advances both pointers past them.
template <size_t N>
inline void Step(const uint8_t*& s, uint8_t*& d) {
    Move<N>(s, d);
    s += N;
    d += N;
}

inline void Or(uint32_t* trace, uint32_t bits) {
    if (trace) *trace |= bits;
}

// The answer the streaming decisions use: the caller's, or the processor's.
[[maybe_unused]] inline CacheAnswer Answer(const CacheAnswer* given, uint32_t* trace) {
    Or(trace, copyfill::kTraceQueried);
    if (given) return *given;
    CacheAnswer a{StatusProcessorUnsupported, -1, 0};
#if PIXMILL_TIER == 1 || PIXMILL_TIER == 2
    a.descriptorSize = CopyDescriptorCacheSize();
#else
    a.query = QueryCacheSize(&a.size);
#endif
    return a;
}

#if PIXMILL_TIER <= 2
// 8-byte pieces while 8 bytes remain, then a 4, a 2 and a 1-byte piece as needed.
inline void Pieces8421(const uint8_t* s, uint8_t* d, uint64_t n) {
    for (; n >= 8; n -= 8, s += 8, d += 8) Move<8>(s, d);
    if (n & 4) {
        Step<4>(s, d);
    }
    if (n & 2) {
        Step<2>(s, d);
    }
    if (n & 1) *d = *s;
}

// Brings the destination to a 16-byte boundary with 1, 2, 4 and 8-byte
// pieces; returns the bytes copied (n must be at least 15).
inline uint64_t Align16(const uint8_t*& s, uint8_t*& d) {
    const uint64_t a = (0 - Addr(d)) & 15;
    if (a & 1) {
        *d++ = *s++;
    }
    if (a & 2) {
        Step<2>(s, d);
    }
    if (a & 4) {
        Step<4>(s, d);
    }
    if (a & 8) {
        Step<8>(s, d);
    }
    return a;
}
#endif

// ---------------------------------------------------------------------------
#if PIXMILL_TIER == 0
// 64-byte blocks into a 16-byte aligned destination, then 8, 4, 2, 1-byte pieces.
template <bool kStream>
void Run(const uint8_t* s, uint8_t* d, uint64_t n) {
    if (n >= 64) {
        n -= Align16(s, d);
        for (; n >= 64; n -= 64, s += 64, d += 64) {
            const __m128i* p = reinterpret_cast<const __m128i*>(s);
            const __m128i a = _mm_loadu_si128(p), b = _mm_loadu_si128(p + 1);
            const __m128i c = _mm_loadu_si128(p + 2), e = _mm_loadu_si128(p + 3);
            __m128i* q = reinterpret_cast<__m128i*>(d);
            if (kStream) {
                _mm_stream_si128(q, a);
                _mm_stream_si128(q + 1, b);
                _mm_stream_si128(q + 2, c);
                _mm_stream_si128(q + 3, e);
            } else {
                _mm_store_si128(q, a);
                _mm_store_si128(q + 1, b);
                _mm_store_si128(q + 2, c);
                _mm_store_si128(q + 3, e);
            }
        }
    }
    Pieces8421(s, d, n);
}
void RunOrdinary(const uint8_t* s, uint8_t* d, uint64_t n) { Run<false>(s, d, n); }
void RunStreaming(const uint8_t* s, uint8_t* d, uint64_t n) { Run<true>(s, d, n); }

const CopyRoutine kRoutines[] = {
    {"ordinary", RunOrdinary, 1, 1, 0, 0, false},
    {"streaming", RunStreaming, 1, 1, 0, 0, true},
};

// Streaming is decided once per call from the total and applied to every
// run of at least 64 bytes; a fence ends each streamed run.
Status CopyWith(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, uint64_t rowBytes, int32_t width,
                int32_t height, bool onlyBelow32768, const CacheAnswer*, int32_t, uint32_t* trace) {
    const uint64_t total = rowBytes * uint64_t(height);
    const bool stream = streaming::CopyTier0(total);
    auto run = [&](const uint8_t* s, uint8_t* d, uint64_t n) {
        if (stream && n >= 64) {
            RunStreaming(s, d, n);
            _mm_sfence();
            Or(trace, copyfill::kTraceStreamed);
        } else {
            RunOrdinary(s, d, n);
        }
    };
    const bool contiguous = int64_t(srcStep) == int64_t(rowBytes) && int64_t(dstStep) == int64_t(rowBytes);
    if (contiguous && (!onlyBelow32768 || (width < 32768 && height < 32768))) {
        Or(trace, copyfill::kTraceOneRun);
        run(src, dst, total);
    } else {
        for (int64_t y = 0; y < height; ++y) run(Row(src, srcStep, y), Row(dst, dstStep, y), rowBytes);
    }
    return StatusOk;
}

// ---------------------------------------------------------------------------
#elif PIXMILL_TIER <= 2
inline __m128i Load(const uint8_t* s) { return _mm_lddqu_si128(reinterpret_cast<const __m128i*>(s)); }

// 128-byte blocks after a 16-byte destination alignment, then 16-byte and
// 8, 4, 2, 1-byte pieces.
void RunOrdinary(const uint8_t* s, uint8_t* d, uint64_t n) {
    if (n >= 128) {
        n -= Align16(s, d);
        for (; n >= 128; n -= 128, s += 128, d += 128) {
            __m128i v[8];
            for (int i = 0; i < 8; ++i) v[i] = Load(s + 16 * i);
            for (int i = 0; i < 8; ++i) _mm_store_si128(reinterpret_cast<__m128i*>(d + 16 * i), v[i]);
        }
    }
    for (; n >= 16; n -= 16, s += 16, d += 16) _mm_storeu_si128(reinterpret_cast<__m128i*>(d), Load(s));
    Pieces8421(s, d, n);
}

// Single bytes up to a 64-byte destination boundary, streamed 64-byte
// blocks, single bytes to the end.
void RunStreaming(const uint8_t* s, uint8_t* d, uint64_t n) {
    for (; n > 0 && (Addr(d) & 63) != 0; --n) *d++ = *s++;
    for (; n >= 64; n -= 64, s += 64, d += 64) {
        const __m128i a = Load(s), b = Load(s + 16), c = Load(s + 32), e = Load(s + 48);
        __m128i* q = reinterpret_cast<__m128i*>(d);
        _mm_stream_si128(q, a);
        _mm_stream_si128(q + 1, b);
        _mm_stream_si128(q + 2, c);
        _mm_stream_si128(q + 3, e);
    }
    for (; n > 0; --n) *d++ = *s++;
}

const CopyRoutine kRoutines[] = {
    {"ordinary", RunOrdinary, 1, 1, 0, 0, false},
    {"streaming", RunStreaming, 1, 1, 0, 0, true},
};

// Each run streams when it is at least 64 bytes, the total exceeds 128 KiB
// and the descriptor cache size is known and below twice the total.
Status CopyWith(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, uint64_t rowBytes, int32_t,
                int32_t height, bool, const CacheAnswer* given, int32_t, uint32_t* trace) {
    const uint64_t total = rowBytes * uint64_t(height);
    const bool contiguous = int64_t(srcStep) == int64_t(rowBytes) && int64_t(dstStep) == int64_t(rowBytes);
    const uint64_t run = contiguous ? total : rowBytes;
    bool stream = false;
    if (run >= 64 && total > 0x20000) stream = streaming::CopyTier12(run, total, Answer(given, trace).descriptorSize);
    void (*const copy)(const uint8_t*, uint8_t*, uint64_t) = stream ? RunStreaming : RunOrdinary;
    if (contiguous) {
        Or(trace, copyfill::kTraceOneRun);
        copy(src, dst, total);
    } else {
        for (int64_t y = 0; y < height; ++y) copy(Row(src, srcStep, y), Row(dst, dstStep, y), rowBytes);
    }
    if (stream) {
        _mm_sfence();
        Or(trace, copyfill::kTraceStreamed);
    }
    return StatusOk;
}

// ---------------------------------------------------------------------------
#elif PIXMILL_TIER == 3
inline void Copy16(const uint8_t* s, uint8_t* d) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d), _mm_loadu_si128(reinterpret_cast<const __m128i*>(s)));
}
inline void Copy32(const uint8_t* s, uint8_t* d) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(d), _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s)));
}
inline void Copy64(const uint8_t* s, uint8_t* d) {
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + 32));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(d), a);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + 32), b);
}

// Runs under 128 bytes: one piece per bit of the length, 64 down to 1.
inline void Pieces(const uint8_t* s, uint8_t* d, uint64_t n) {
    if (n & 64) {
        Copy64(s, d);
        s += 64;
        d += 64;
    }
    if (n & 32) {
        Copy32(s, d);
        s += 32;
        d += 32;
    }
    if (n & 16) {
        Copy16(s, d);
        s += 16;
        d += 16;
    }
    if (n & 8) {
        Step<8>(s, d);
    }
    if (n & 4) {
        Step<4>(s, d);
    }
    if (n & 2) {
        Step<2>(s, d);
    }
    if (n & 1) *d = *s;
}

// Runs of 128 bytes or more: the first 16 bytes, then 64-byte blocks from
// the next 16-byte destination boundary, then 32-byte copies of which the
// last ends at the run's last byte.
void RunOrdinary(const uint8_t* s, uint8_t* d, uint64_t n) {
    if (n < 128) {
        Pieces(s, d, n);
        return;
    }
    Copy16(s, d);
    const uint64_t advance = 16 - (Addr(d) & 15);
    s += advance;
    d += advance;
    n -= advance;
    for (; n >= 64; n -= 64, s += 64, d += 64) Copy64(s, d);
    if (n > 32) {
        Copy32(s, d);
        s += 32;
        d += 32;
        n -= 32;
    }
    if (n > 0) Copy32(s + n - 32, d + n - 32);
}

// The head up to a 64-byte destination boundary and the tail in pieces,
// the 64-byte blocks between them streamed.
void RunStreaming(const uint8_t* s, uint8_t* d, uint64_t n) {
    if (n < 128) {
        Pieces(s, d, n);
        return;
    }
    const uint64_t head = (0 - Addr(d)) & 63;
    Pieces(s, d, head);
    s += head;
    d += head;
    n -= head;
    for (; n >= 64; n -= 64, s += 64, d += 64) {
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + 32));
        _mm256_stream_si256(reinterpret_cast<__m256i*>(d), a);
        _mm256_stream_si256(reinterpret_cast<__m256i*>(d + 32), b);
    }
    Pieces(s, d, n);
}

const CopyRoutine kRoutines[] = {
    {"ordinary", RunOrdinary, 1, 1, 0, 0, false},
    {"streaming", RunStreaming, 1, 1, 0, 0, true},
};

Status CopyWith(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, uint64_t rowBytes, int32_t,
                int32_t height, bool, const CacheAnswer* given, int32_t, uint32_t* trace) {
    const uint64_t total = rowBytes * uint64_t(height);
    const bool contiguous = int64_t(srcStep) == int64_t(rowBytes) && int64_t(dstStep) == int64_t(rowBytes);
    bool stream = false;
    if (rowBytes >= 1024 && total > 0x200000) {
        const CacheAnswer a = Answer(given, trace);
        stream = streaming::CopyTier3(rowBytes, total, a.query, a.size);
    }
    void (*const copy)(const uint8_t*, uint8_t*, uint64_t) = stream ? RunStreaming : RunOrdinary;
    if (contiguous || height == 1) {
        Or(trace, copyfill::kTraceOneRun);
        copy(src, dst, total);
    } else {
        for (int64_t y = 0; y < height; ++y) copy(Row(src, srcStep, y), Row(dst, dstStep, y), rowBytes);
    }
    if (stream) {
        _mm_sfence();
        Or(trace, copyfill::kTraceStreamed);
    }
    return StatusOk;
}

// ---------------------------------------------------------------------------
#else  // tiers 4 and 5
inline __m256i Load32(const uint8_t* s) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s)); }
[[maybe_unused]]
inline void Copy32(const uint8_t* s, uint8_t* d) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(d), Load32(s)); }
inline void Copy64(const uint8_t* s, uint8_t* d) {
    const __m256i a = Load32(s), b = Load32(s + 32);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(d), a);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + 32), b);
}
inline void Copy64Aligned(const uint8_t* s, uint8_t* d) {
    const __m256i a = Load32(s), b = Load32(s + 32);
    _mm256_store_si256(reinterpret_cast<__m256i*>(d), a);
    _mm256_store_si256(reinterpret_cast<__m256i*>(d + 32), b);
}
inline void Stream64(const uint8_t* s, uint8_t* d) {
    const __m256i a = Load32(s), b = Load32(s + 32);
    _mm256_stream_si256(reinterpret_cast<__m256i*>(d), a);
    _mm256_stream_si256(reinterpret_cast<__m256i*>(d + 32), b);
}

// Fewer than 64 bytes, exactly those bytes.
#if PIXMILL_TIER == 5
// Two masked byte moves; lanes outside the mask are not accessed.
inline void Below64(const uint8_t* s, uint8_t* d, uint64_t n) {
    const uint32_t lo = n >= 32 ? 0xFFFFFFFFu : (1u << n) - 1;
    _mm256_mask_storeu_epi8(d, lo, _mm256_maskz_loadu_epi8(lo, s));
    if (n > 32) {
        const uint32_t hi = (1u << (n - 32)) - 1;
        _mm256_mask_storeu_epi8(d + 32, hi, _mm256_maskz_loadu_epi8(hi, s + 32));
    }
}
#else
// Two pieces of the largest power of two not above n, one from each end;
// they overlap inside the n bytes.
inline void Below64(const uint8_t* s, uint8_t* d, uint64_t n) {
    if (n >= 32) {
        const __m256i a = Load32(s), b = Load32(s + n - 32);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d), a);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + n - 32), b);
    } else if (n >= 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + n - 16));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d), a);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + n - 16), b);
    } else if (n >= 8) {
        OverlappingPair<uint64_t>(s, d, n);
    } else if (n >= 4) {
        OverlappingPair<uint32_t>(s, d, n);
    } else if (n >= 2) {
        OverlappingPair<uint16_t>(s, d, n);
    } else if (n == 1) {
        *d = *s;
    }
}
#endif

// The short-copy routine: 512-byte steps, then the row's 64-byte class
// (448, 384, ..., 64 bytes) in unrolled blocks; a length that is not a
// multiple of 64 is finished by re-copying its last 64 bytes. Lengths under
// 64 bytes are copied exactly.
__attribute__((always_inline)) inline void ShortCopy(const uint8_t* s, uint8_t* d, uint64_t n) {
    if (n < 64) {
        Below64(s, d, n);
        return;
    }
    const uint8_t* const sEnd = s + n;
    uint8_t* const dEnd = d + n;
    for (; n >= 512; n -= 512, s += 512, d += 512)
        for (int i = 0; i < 8; ++i) Copy64(s + 64 * i, d + 64 * i);
    switch (n >> 6) {
        case 7: Copy64(s + 384, d + 384); [[fallthrough]];
        case 6: Copy64(s + 320, d + 320); [[fallthrough]];
        case 5: Copy64(s + 256, d + 256); [[fallthrough]];
        case 4: Copy64(s + 192, d + 192); [[fallthrough]];
        case 3: Copy64(s + 128, d + 128); [[fallthrough]];
        case 2: Copy64(s + 64, d + 64); [[fallthrough]];
        case 1: Copy64(s, d); [[fallthrough]];
        default: break;
    }
    if (n & 63) Copy64(sEnd - 64, dEnd - 64);
}

// One run of at least 128 bytes in ascending order: the first 64 bytes,
// aligned 64-byte blocks from the next 64-byte destination boundary, the
// last 64 bytes.
void RunAscending(const uint8_t* s, uint8_t* d, uint64_t n) {
    Copy64(s, d);
    const uint64_t advance = 64 - (Addr(d) & 63);
    s += advance;
    d += advance;
    n -= advance;
    for (; n >= 128; n -= 128, s += 128, d += 128) {
        const __m256i a = Load32(s), b = Load32(s + 32), c = Load32(s + 64), e = Load32(s + 96);
        _mm256_store_si256(reinterpret_cast<__m256i*>(d), a);
        _mm256_store_si256(reinterpret_cast<__m256i*>(d + 32), b);
        _mm256_store_si256(reinterpret_cast<__m256i*>(d + 64), c);
        _mm256_store_si256(reinterpret_cast<__m256i*>(d + 96), e);
    }
    if (n >= 64) {
        Copy64Aligned(s, d);
        s += 64;
        d += 64;
        n -= 64;
    }
    if (n > 0) Copy64(s + n - 64, d + n - 64);
}

// The same run in descending order (page-offset guard): the bytes after the
// destination's last 64-byte boundary, the aligned 64-byte blocks from the
// end backwards, then the head.
void RunDescending(const uint8_t* s, uint8_t* d, uint64_t n) {
    const uint8_t* se = s + n;
    uint8_t* de = d + n;
    const uint64_t tail = Addr(de) & 63;
    const uint64_t head = (0 - Addr(d)) & 63;
    if (tail) Copy64(se - 64, de - 64);
    se -= tail;
    de -= tail;
    uint64_t blocks = (n - tail - head) / 64;
    for (; blocks >= 2; blocks -= 2) {
        se -= 128;
        de -= 128;
        const __m256i e = Load32(se + 96), c = Load32(se + 64), b = Load32(se + 32), a = Load32(se);
        _mm256_store_si256(reinterpret_cast<__m256i*>(de + 96), e);
        _mm256_store_si256(reinterpret_cast<__m256i*>(de + 64), c);
        _mm256_store_si256(reinterpret_cast<__m256i*>(de + 32), b);
        _mm256_store_si256(reinterpret_cast<__m256i*>(de), a);
    }
    if (blocks) Copy64Aligned(se - 64, de - 64);
    if (head) Copy64(s, d);
}

// Rows whose destination address and length are multiples of 32: aligned
// 64-byte blocks and a 32-byte tail.
void RowAligned(const uint8_t* s, uint8_t* d, uint64_t n) {
    for (; n >= 64; n -= 64, s += 64, d += 64) Copy64Aligned(s, d);
    if (n) _mm256_store_si256(reinterpret_cast<__m256i*>(d), Load32(s));
}

// The same from the row's end to its start (page-offset guard).
void RowAlignedDescending(const uint8_t* s, uint8_t* d, uint64_t n) {
    s += n;
    d += n;
    if (n & 32) {
        s -= 32;
        d -= 32;
        _mm256_store_si256(reinterpret_cast<__m256i*>(d), Load32(s));
    }
    for (n /= 64; n > 0; --n) {
        s -= 64;
        d -= 64;
        Copy64Aligned(s, d);
    }
}

// Rows of at least 64 bytes at any alignment: unaligned 128 and 64-byte
// blocks, then the last 64 bytes again.
void RowUnaligned(const uint8_t* s, uint8_t* d, uint64_t n) {
    const uint8_t* const sEnd = s + n;
    uint8_t* const dEnd = d + n;
    for (; n >= 128; n -= 128, s += 128, d += 128) {
        Copy64(s, d);
        Copy64(s + 64, d + 64);
    }
    if (n >= 64) {
        Copy64(s, d);
        n -= 64;
    }
    if (n) Copy64(sEnd - 64, dEnd - 64);
}

// Streaming rows whose destination is a multiple of 64 and whose length is a
// multiple of 32.
void StreamAligned(const uint8_t* s, uint8_t* d, uint64_t n) {
    for (; n >= 64; n -= 64, s += 64, d += 64) Stream64(s, d);
    if (n) _mm256_stream_si256(reinterpret_cast<__m256i*>(d), Load32(s));
}

// Streaming at any alignment and length: the head up to a 64-byte
// destination boundary and the tail with ordinary stores, the 64-byte blocks
// between them streamed. Under 128 bytes nothing streams.
void StreamGeneral(const uint8_t* s, uint8_t* d, uint64_t n) {
    if (n < 128) {
        ShortCopy(s, d, n);
        return;
    }
    const uint64_t head = (0 - Addr(d)) & 63;
    Below64(s, d, head);
    s += head;
    d += head;
    n -= head;
    for (; n >= 64; n -= 64, s += 64, d += 64) Stream64(s, d);
    Below64(s, d, n);
}

void ShortCopyRoutine(const uint8_t* s, uint8_t* d, uint64_t n) { ShortCopy(s, d, n); }

const CopyRoutine kRoutines[] = {
    {"short", ShortCopyRoutine, 1, 1, 0, 0, false},
    {"ascending", RunAscending, 1, 1, 128, 0, false},
    {"descending", RunDescending, 1, 1, 128, 0, false},
    {"aligned", RowAligned, 32, 32, 0, 0, false},
    {"aligned descending", RowAlignedDescending, 32, 32, 0, 0, false},
    {"unaligned", RowUnaligned, 1, 1, 64, 0, false},
    {"streaming aligned", StreamAligned, 64, 32, 0, 0, true},
    {"streaming", StreamGeneral, 1, 1, 0, 0, true},
};

// The page offset of the destination lies 0 to 159 bytes above the source's.
inline bool PageOffsetClose(const uint8_t* src, const uint8_t* dst) {
    const int64_t delta = int64_t(Addr(dst) & 0xFFF) - int64_t(Addr(src) & 0xFFF);
    return delta >= 0 && delta <= 159;
}

// Where the processor reports enhanced string moves, ordinary-store runs of
// at least this many bytes are one forward rep movsb: above the short-copy
// routine's lengths it beats the 256-bit block loops at every size (and
// far beyond the second-level cache, where the string move writes whole
// lines without reading them first), and it does not suffer the
// store-to-load aliasing the page-offset guard avoids.
constexpr uint64_t kStringRun = 0x8000;
// Rows of a strided image, per-row start-up included: from this length (at
// 1024 bytes the block loops are still faster in the caches, at 2048 the
// two methods are even, from 4096 on the string move is faster).
constexpr uint64_t kStringRow = 2048;

// rep movsb of n bytes, ascending (the direction flag is clear at every call
// boundary).
__attribute__((noinline)) void StringMove(const uint8_t* s, uint8_t* d, uint64_t n) {
    asm volatile("rep movsb" : "+S"(s), "+D"(d), "+c"(n) : : "memory");
}

Status CopyWith(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, uint64_t rowBytes, int32_t,
                int32_t height, bool, const CacheAnswer* given, int32_t strings, uint32_t* trace) {
    const uint64_t total = rowBytes * uint64_t(height);
    const bool contiguous = int64_t(srcStep) == int64_t(rowBytes) && int64_t(dstStep) == int64_t(rowBytes);
    bool stream = streaming::CopyWideAlways(total);
    if (!stream && contiguous) {
        Or(trace, copyfill::kTraceOneRun);
        if (total < 0x8000) {
            Or(trace, copyfill::kTraceShort);
            ShortCopy(src, dst, total);
            return StatusOk;
        }
        if (total > 0x400000) {
            const CacheAnswer a = Answer(given, trace);
            stream = streaming::CopyWideContiguous(total, a.query, a.size);
        }
        if (!stream) {
            if (total >= kStringRun && copyfill::StringOpsFast(strings)) {
                Or(trace, copyfill::kTraceStrings);
                StringMove(src, dst, total);
            } else if (PageOffsetClose(src, dst)) {
                Or(trace, copyfill::kTraceDescending);
                RunDescending(src, dst, total);
            } else {
                RunAscending(src, dst, total);
            }
            return StatusOk;
        }
    }
    if (stream) {
        Or(trace, copyfill::kTraceStreamed);
        if (contiguous) {
            Or(trace, copyfill::kTraceOneRun);
            StreamGeneral(src, dst, total);
        } else {
            const bool aligned = Addr(dst) % 64 == 0 && dstStep % 64 == 0 && rowBytes % 32 == 0;
            void (*const copy)(const uint8_t*, uint8_t*, uint64_t) = aligned ? StreamAligned : StreamGeneral;
            for (int64_t y = 0; y < height; ++y) copy(Row(src, srcStep, y), Row(dst, dstStep, y), rowBytes);
        }
        _mm_sfence();
        return StatusOk;
    }
    if (rowBytes < 512) {
        Or(trace, copyfill::kTraceShort);
        for (int64_t y = 0; y < height; ++y) ShortCopy(Row(src, srcStep, y), Row(dst, dstStep, y), rowBytes);
        return StatusOk;
    }
    if (total > 0x300000) {
        const CacheAnswer a = Answer(given, trace);
        stream = streaming::CopyWideStrided(rowBytes, total, a.query, a.size);
    }
    if (stream) {
        Or(trace, copyfill::kTraceStreamed);
        const bool aligned = Addr(dst) % 64 == 0 && dstStep % 64 == 0 && rowBytes % 32 == 0;
        void (*const copy)(const uint8_t*, uint8_t*, uint64_t) = aligned ? StreamAligned : StreamGeneral;
        for (int64_t y = 0; y < height; ++y) copy(Row(src, srcStep, y), Row(dst, dstStep, y), rowBytes);
        _mm_sfence();
        return StatusOk;
    }
    if (rowBytes >= kStringRow && copyfill::StringOpsFast(strings)) {
        Or(trace, copyfill::kTraceStrings);
        for (int64_t y = 0; y < height; ++y) StringMove(Row(src, srcStep, y), Row(dst, dstStep, y), rowBytes);
        return StatusOk;
    }
    if (Addr(dst) % 32 == 0 && dstStep % 32 == 0 && rowBytes % 32 == 0) {
        Or(trace, copyfill::kTraceAligned);
        if (srcStep == dstStep && PageOffsetClose(src, dst)) {
            Or(trace, copyfill::kTraceDescending);
            for (int64_t y = int64_t(height) - 1; y >= 0; --y)
                RowAlignedDescending(Row(src, srcStep, y), Row(dst, dstStep, y), rowBytes);
        } else {
            for (int64_t y = 0; y < height; ++y) RowAligned(Row(src, srcStep, y), Row(dst, dstStep, y), rowBytes);
        }
        return StatusOk;
    }
    for (int64_t y = 0; y < height; ++y) RowUnaligned(Row(src, srcStep, y), Row(dst, dstStep, y), rowBytes);
    return StatusOk;
}
#endif

Status CopyWithProcessor(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, uint64_t rowBytes,
                         int32_t width, int32_t height, bool onlyBelow32768, const CacheAnswer* given,
                         uint32_t* trace) {
    return CopyWith(src, srcStep, dst, dstStep, rowBytes, width, height, onlyBelow32768, given,
                    copyfill::kAskProcessor, trace);
}

const copyfill::CopyTierInternals kInternals = {CopyWithProcessor, kRoutines,
                                                int(sizeof(kRoutines) / sizeof(kRoutines[0])), CopyWith};

}  // namespace

const copyfill::CopyTierInternals& CopyInternals() { return kInternals; }

Status CopyImage8(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, ImageSize size) {
    if (src == nullptr || dst == nullptr) return StatusNullPointer;
    if (size.width < 1 || size.height < 1) return StatusSizeError;
    // Tier 0 takes the one-run shortcut only below 32768 in both dimensions.
    return CopyWith(src, srcStep, dst, dstStep, uint64_t(size.width), size.width, size.height, kTier == 0, nullptr,
                    copyfill::kAskProcessor, nullptr);
}

Status CopyImage32(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, ImageSize size) {
    if (src == nullptr || dst == nullptr) return StatusNullPointer;
    if (size.width < 1 || size.height < 1) return StatusSizeError;
    return CopyWith(src, srcStep, dst, dstStep, 4 * uint64_t(size.width), size.width, size.height, false, nullptr,
                    copyfill::kAskProcessor, nullptr);
}

}  // namespace PIXMILL_TIER_NS
}  // namespace pixmill
