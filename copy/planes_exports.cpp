// Export entries of the plane split and merge. MergePlanes4 has one variant
// for tiers 3 and 4: the tier-3 variant (AVX with 128-bit integer operations)
// fills both entries.
#include "frame/dispatch.h"

PIXMILL_DECLARE_TIER_VARIANTS(SplitPlanes4)
PIXMILL_DECLARE_TIER_VARIANTS(MergePlanes4)

PIXMILL_DEFINE_EXPORT(SplitPlanes4,
                      (const uint8_t* src, int32_t srcStep, uint8_t* const* dstPlanes, int32_t dstStep,
                       ImageSize size),
                      (src, srcStep, dstPlanes, dstStep, size), PIXMILL_TIER_ENTRIES(SplitPlanes4))
PIXMILL_DEFINE_EXPORT(MergePlanes4,
                      (const uint8_t* const* srcPlanes, int32_t srcStep, uint8_t* dst, int32_t dstStep,
                       ImageSize size),
                      (srcPlanes, srcStep, dst, dstStep, size), &pixmill::tier0::MergePlanes4,
                      &pixmill::tier1::MergePlanes4, &pixmill::tier2::MergePlanes4, &pixmill::tier3::MergePlanes4,
                      &pixmill::tier3::MergePlanes4, &pixmill::tier5::MergePlanes4)
