// Export entries of the image copies and the fill.
#include "frame/dispatch.h"

// Declares the tier variants of three operations, then passes each one's signature, forwarded
// arguments and tier entries to the export macro. Parameters and arguments are written out
// separately, so a signature change must update both lists in the same order.
PIXMILL_DECLARE_TIER_VARIANTS(SetPixels32)
PIXMILL_DECLARE_TIER_VARIANTS(CopyImage8)
PIXMILL_DECLARE_TIER_VARIANTS(CopyImage32)

PIXMILL_DEFINE_EXPORT(SetPixels32, (uint32_t value, uint8_t* dst, int32_t dstStep, ImageSize size),
                      (value, dst, dstStep, size), PIXMILL_TIER_ENTRIES(SetPixels32))
PIXMILL_DEFINE_EXPORT(CopyImage8,
                      (const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, ImageSize size),
                      (src, srcStep, dst, dstStep, size), PIXMILL_TIER_ENTRIES(CopyImage8))
PIXMILL_DEFINE_EXPORT(CopyImage32,
                      (const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, ImageSize size),
                      (src, srcStep, dst, dstStep, size), PIXMILL_TIER_ENTRIES(CopyImage32))
