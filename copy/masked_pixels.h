// Tier 5's byte-masked pixel stores, shared by the channel copies and the
// channel swaps: bytes 0 to 2 of each four-byte destination pixel are
// stored under a mask, so bytes a pixel keeps are never read or written.
#pragma once
#include <cstdint>

#include "frame/tier.h"

#if PIXMILL_TIER == 5
namespace pixmill {
namespace PIXMILL_TIER_NS {
namespace masked {

// Bytes 0 to 2 of each of the 8 pixels of a 32-byte block.
constexpr __mmask32 kColourBytes = __mmask32(0x77777777u);

// Destination prefetch distance: a store that leaves bytes of its block
// alone does not start the fetch of its cache line early the way a full
// store does, so without the hint an image far larger than the cache runs
// about a third slower. The hint never faults and is no access of the bytes
// it names. Images whose destination fits the inner caches (below
// kPrefetchFrom bytes) run without it: there the hints only cost issue slots.
constexpr int kStorePrefetch = 1024;
constexpr int64_t kPrefetchFrom = int64_t(1) << 20;

// Up to 8 three-byte pixels (k from 1 to 8) under a mask that stops at the
// last source byte, dwords 0-3 | 2-5 of the 24 bytes: pixels 0-3 at byte 0
// of the lower lane, pixels 4-7 at byte 4 of the upper.
inline __m256i LoadPixels3(const uint8_t* s, int64_t k) {
    return _mm256_permutevar8x32_epi32(_mm256_maskz_loadu_epi8(__mmask32((1u << (3 * k)) - 1), s),
                                       _mm256_setr_epi32(0, 1, 2, 3, 2, 3, 4, 5));
}

}  // namespace masked
}  // namespace PIXMILL_TIER_NS
}  // namespace pixmill
#endif
