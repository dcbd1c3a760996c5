// Export entries of the channel copies.
#include "frame/dispatch.h"

// Each export below lists its parameters twice, once with types and once as bare names. Both lists
// must keep the parameter order of the tier functions when a signature changes.
PIXMILL_DECLARE_TIER_VARIANTS(CopyChannel4To1)
PIXMILL_DECLARE_TIER_VARIANTS(CopyPixels3To4)

PIXMILL_DEFINE_EXPORT(CopyChannel4To1,
                      (const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, ImageSize size),
                      (src, srcStep, dst, dstStep, size), PIXMILL_TIER_ENTRIES(CopyChannel4To1))
PIXMILL_DEFINE_EXPORT(CopyPixels3To4,
                      (const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, ImageSize size),
                      (src, srcStep, dst, dstStep, size), PIXMILL_TIER_ENTRIES(CopyPixels3To4))
