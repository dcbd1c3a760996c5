// Test-only access to the streaming runs of SplitPlanes4 and MergePlanes4.
//
// Production streams only when the cache-size query succeeds, which it never
// does on a processor whose vendor check fails; these entries run one merged
// run with streaming stores (and the closing store fence) directly.
#pragma once
#include <cstdint>

namespace pixmill {

// One run of n pixels. Split: tiers 2 and 3 need the source and the four
// planes 16-byte aligned; tiers 4 and 5 need the planes equal modulo 64.
using SplitStreamedFn = void(const uint8_t* src, uint8_t* const* planes, int64_t n);
using MergeStreamedFn = void(const uint8_t* const* planes, uint8_t* dst, int64_t n);

struct PlaneStreamRoutines {
    SplitStreamedFn* split;  // null in tiers 0 and 1, which never stream a split
    MergeStreamedFn* merge;  // tier 4 runs tier 3's
};

// Tier 0..5, or the emulated tier 5 (all null when it was not built).
PlaneStreamRoutines PlaneStreamRoutinesOf(int tier, bool emulated);

}  // namespace pixmill
