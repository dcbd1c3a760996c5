// When large writes bypass the caches. Pure functions of the sizes, steps,
// pointers and the cache-size answer (status q and size s of QueryCacheSize),
// so every threshold can be tested by table.
#pragma once
#include <cstdint>

#include "pixmill.h"

namespace pixmill::streaming {

// Number of significant bits of a positive value (0 for 0).
constexpr int SignificantBits(uint32_t v) {
    int n = 0;
    while (v) {
        ++n;
        v >>= 1;
    }
    return n;
}

// SetPixels32, tiers 0..3: total bytes written.
constexpr bool FillNarrow(uint64_t total, Status q, int32_t s) {
    return total > 0x80000 && q == StatusOk && total >= uint64_t(int64_t(s));
}

// SetPixels32, tiers 4 and 5. Images whose width and height need 32 or more
// significant bits together stream without asking the cache size.
constexpr bool FillWideUnqueried(int32_t width, int32_t height) {
    return SignificantBits(uint32_t(width)) + SignificantBits(uint32_t(height)) >= 32;
}
constexpr bool FillWide(int32_t width, int32_t height, Status q, int32_t s) {
    if (FillWideUnqueried(width, height)) return true;
    const uint64_t pixels = uint64_t(width) * uint64_t(height);
    return pixels > 0x180000 && q == StatusOk && pixels >= uint64_t(int64_t(s >> 2));
}

// CopyImage8/32, tier 0: decided once per call, applied to runs of 64+ bytes.
constexpr bool CopyTier0(uint64_t total) { return total > 0x100000; }

// CopyImage8/32, tiers 1 and 2: descriptorSize is the leaf-2 answer (0 when unknown).
constexpr bool CopyTier12(uint64_t run, uint64_t total, int32_t descriptorSize) {
    return run >= 64 && total > 0x20000 && descriptorSize > 0 && uint64_t(descriptorSize) < 2 * total;
}

// CopyImage8/32, tier 3.
constexpr bool CopyTier3(uint64_t rowBytes, uint64_t total, Status q, int32_t s) {
    return rowBytes >= 1024 && total > 0x200000 && q == StatusOk && 2 * total > uint64_t(int64_t(s)) &&
           rowBytes >= 128;
}

// CopyImage8/32, tiers 4 and 5. A total above 0x7FFFFFFF always streams.
constexpr bool CopyWideAlways(uint64_t total) { return total > 0x7FFFFFFF; }
constexpr bool CopyWideStrided(uint64_t rowBytes, uint64_t total, Status q, int32_t s) {
    if (CopyWideAlways(total)) return true;
    return rowBytes >= 512 && total > 0x300000 && q == StatusOk && total >= uint64_t(int64_t(s >> 1));
}
constexpr bool CopyWideContiguous(uint64_t total, Status q, int32_t s) {
    if (CopyWideAlways(total)) return true;
    return total > 0x400000 && q == StatusOk && total >= uint64_t(int64_t(s >> 1));
}

// MergePlanes4, tier 0: pixels = width x height of the (merged) image.
constexpr bool MergeTier0(uint64_t pixels, Status q, int32_t s) {
    return 8 * pixels > 524288 && q == StatusOk && 8 * pixels >= uint64_t(int64_t(s));
}
// MergePlanes4, tiers 1..5: the query is made only for width >= 512.
constexpr bool MergeQueries(int32_t width) { return width >= 512; }
constexpr bool MergeWide(uint64_t pixels, Status q, int32_t s) {
    return q == StatusOk && s != 0 && 4 * pixels > uint64_t(int64_t(s / 2));
}

// SplitPlanes4, tiers 2 and 3 (the alignment conditions are the caller's).
constexpr bool SplitTier23(bool merged, uint64_t pixels, Status q, int32_t s) {
    return merged && pixels > 786432 && q == StatusOk && 8 * pixels > uint64_t(int64_t(s));
}
// SplitPlanes4, tiers 4 and 5.
inline bool SplitWide(bool merged, uint64_t pixels, const void* const planes[4], Status q, int32_t s) {
    const uintptr_t p0 = reinterpret_cast<uintptr_t>(planes[0]);
    bool congruent = true;
    for (int c = 1; c < 4; ++c) congruent = congruent && (reinterpret_cast<uintptr_t>(planes[c]) % 64 == p0 % 64);
    return merged && pixels > 786432 && congruent && p0 % 4 == 0 && q == StatusOk &&
           pixels > uint64_t(int64_t(s >> 3));
}

}  // namespace pixmill::streaming
