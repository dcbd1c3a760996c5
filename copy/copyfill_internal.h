// Internals of the image copies and the fill shared by the per-tier sources,
// the export entries and the tests.
//
// Every tier defines CopyInternals() and FillInternals(): the whole-image
// paths with the cache answer as a parameter (so a test can hand them an
// answer that makes them stream on a processor whose cache query fails) and
// the row routines of the tier, which tests call directly.
#pragma once
#include <cstdint>

#include "frame/cache.h"
#include "frame/features.h"
#include "pixmill.h"

namespace pixmill {

// What the streaming decisions consult. Production asks the processor
// lazily, only once a call's sizes pass the thresholds that do not depend on
// the cache size; a test passes an answer of its own.
struct CacheAnswer {
    Status query;            // status of QueryCacheSize (0 when a size is known)
    int32_t size;            // its size
    int32_t descriptorSize;  // copy tiers 1 and 2: leaf-2 descriptor answer, 0 when unknown
};

// The cache size copy tiers 1 and 2 consult: the leaf-2 descriptors matched
// against the first 43 rows of CacheDescriptorTable (down to 512 KiB), on a
// processor of the expected vendor whose highest basic leaf is at least 2;
// 0 when unknown. Measured once per process (state holds status 1 until then).
constexpr int kCopyDescriptorRows = 43;
int32_t CopyDescriptorCacheSizeWith(const CpuidSource& cpu, CacheState& state);
int32_t CopyDescriptorCacheSize();

namespace copyfill {

// Paths a call took, reported to tests through the trace argument.
enum Trace : uint32_t {
    kTraceOneRun = 1u << 0,      // contiguous image handled as one run
    kTraceStreamed = 1u << 1,    // streaming stores used (and a fence issued)
    kTraceDescending = 1u << 2,  // page-offset guard: copied in descending order
    kTraceShort = 1u << 3,       // tiers 4/5: short-copy routine
    kTraceAligned = 1u << 4,     // tiers 4/5: aligned 32-byte-multiple rows
    kTraceQueried = 1u << 5,     // the cache answer was consulted
    kTraceStrings = 1u << 6,     // tiers 4/5: string moves or stores (rep movsb, rep stosd)
};

// The string features (kStringErms, kStringFsrm) a call assumes; kAskProcessor
// takes the processor's (StringFeatures()), read only on the paths that can
// use them.
constexpr int32_t kAskProcessor = -1;

// Whether the string features a call assumes (the given ones, or the
// processor's) make long string moves and stores fast.
inline bool StringOpsFast(int32_t strings) {
    const uint32_t f = strings == kAskProcessor ? StringFeatures() : uint32_t(strings);
    return (f & kStringErms) != 0;
}

using CopyRowFn = void(const uint8_t* src, uint8_t* dst, uint64_t n);
// Fills n bytes (a multiple of 4) with the value, byte 0 of the value at dst.
using FillRowFn = void(uint8_t* dst, uint64_t n, uint32_t value);

// A row routine with the conditions under which the tier calls it.
template <typename Fn>
struct Routine {
    const char* name;
    Fn* fn;
    uint32_t dstAlign;        // dst is a multiple of this
    uint32_t lengthMultiple;  // n is a multiple of this
    uint64_t minLength;       // n is at least this
    uint64_t maxLength;       // n is at most this (0: no limit)
    bool streams;             // uses streaming stores (the caller fences)
};
using CopyRoutine = Routine<CopyRowFn>;
using FillRoutine = Routine<FillRowFn>;

// CopyImage8 and CopyImage32 come down to rows of rowBytes bytes;
// onlyBelow32768 is the tier-0 CopyImage8 limit on its one-run shortcut
// (width and height both below 32768).
using CopyWithFn = Status(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, uint64_t rowBytes,
                          int32_t width, int32_t height, bool onlyBelow32768, const CacheAnswer* answer,
                          uint32_t* trace);
using FillWithFn = Status(uint32_t value, uint8_t* dst, int32_t dstStep, ImageSize size, const CacheAnswer* answer,
                          uint32_t* trace);
// The same paths with the string features given (or kAskProcessor).
using CopyWithStringsFn = Status(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep,
                                 uint64_t rowBytes, int32_t width, int32_t height, bool onlyBelow32768,
                                 const CacheAnswer* answer, int32_t strings, uint32_t* trace);
using FillWithStringsFn = Status(uint32_t value, uint8_t* dst, int32_t dstStep, ImageSize size,
                                 const CacheAnswer* answer, int32_t strings, uint32_t* trace);

struct CopyTierInternals {
    CopyWithFn* copyWith;  // with the processor's string features
    const CopyRoutine* routines;
    int routineCount;
    CopyWithStringsFn* copyWithStrings;
};
struct FillTierInternals {
    FillWithFn* fillWith;  // with the processor's string features
    const FillRoutine* routines;
    int routineCount;
    FillWithStringsFn* fillWithStrings;
};

}  // namespace copyfill
}  // namespace pixmill

#define PIXMILL_DECLARE_COPYFILL_INTERNALS(NS)                     \
    namespace pixmill {                                            \
    namespace NS {                                                 \
    const copyfill::CopyTierInternals& CopyInternals();            \
    const copyfill::FillTierInternals& FillInternals();            \
    }                                                              \
    }
