// Export entries of the packed 4:2:2 decoders.
#include "frame/dispatch.h"

// Each decoder is named twice, first to declare its tier variants and then to define the export
// that lists them as entries, so the declarations come first. The parenthesised argument list
// repeats the parameter names in signature order; both steps are int32_t, so swapping them would
// still compile.
PIXMILL_DECLARE_TIER_VARIANTS(YvyuToBgra)
PIXMILL_DECLARE_TIER_VARIANTS(Yuy2ToBgra)
PIXMILL_DECLARE_TIER_VARIANTS(UyvyToBgra)

PIXMILL_DEFINE_EXPORT(YvyuToBgra,
                      (const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, ImageSize size,
                       uint8_t alpha),
                      (src, srcStep, dst, dstStep, size, alpha), PIXMILL_TIER_ENTRIES(YvyuToBgra))
PIXMILL_DEFINE_EXPORT(Yuy2ToBgra,
                      (const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, ImageSize size,
                       uint8_t alpha),
                      (src, srcStep, dst, dstStep, size, alpha), PIXMILL_TIER_ENTRIES(Yuy2ToBgra))
PIXMILL_DEFINE_EXPORT(UyvyToBgra,
                      (const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, ImageSize size,
                       uint8_t alpha),
                      (src, srcStep, dst, dstStep, size, alpha), PIXMILL_TIER_ENTRIES(UyvyToBgra))
