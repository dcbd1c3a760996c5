// Export entries of the channel swaps.
#include "frame/dispatch.h"

// Binds two channel swaps to their per-tier variants and holds no pixel code itself. Each export
// repeats its parameters as an argument list in the same order; srcStep and dstStep share a type,
// so the compiler would not notice them exchanged.
PIXMILL_DECLARE_TIER_VARIANTS(SwapChannels3)
PIXMILL_DECLARE_TIER_VARIANTS(SwapChannels3To4)

PIXMILL_DEFINE_EXPORT(SwapChannels3,
                      (const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, ImageSize size,
                       const int32_t* order),
                      (src, srcStep, dst, dstStep, size, order), PIXMILL_TIER_ENTRIES(SwapChannels3))
PIXMILL_DEFINE_EXPORT(SwapChannels3To4,
                      (const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, ImageSize size,
                       const int32_t* order, uint8_t fill),
                      (src, srcStep, dst, dstStep, size, order, fill), PIXMILL_TIER_ENTRIES(SwapChannels3To4))
