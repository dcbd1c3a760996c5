// Export entries of the 4:2:0 decoders.
#include "frame/dispatch.h"

// Binds three 4:2:0 to BGRA decoders to their per-tier variants; no conversion happens here. The
// Nv12 and Nv21 exports have identical parameter lists, so types cannot reveal a mix-up: only the
// name given to PIXMILL_TIER_ENTRIES ties each export to its decoder. YCbCr420ToBgra instead takes
// its planes and steps as two arrays, which it forwards as pointers without reading an element
// here.
PIXMILL_DECLARE_TIER_VARIANTS(Nv12ToBgra)
PIXMILL_DECLARE_TIER_VARIANTS(Nv21ToBgra)
PIXMILL_DECLARE_TIER_VARIANTS(YCbCr420ToBgra)

PIXMILL_DEFINE_EXPORT(Nv12ToBgra,
                      (const uint8_t* srcLuma, int32_t srcLumaStep, const uint8_t* srcChroma, int32_t srcChromaStep,
                       uint8_t* dst, int32_t dstStep, ImageSize size, uint8_t alpha),
                      (srcLuma, srcLumaStep, srcChroma, srcChromaStep, dst, dstStep, size, alpha),
                      PIXMILL_TIER_ENTRIES(Nv12ToBgra))
PIXMILL_DEFINE_EXPORT(Nv21ToBgra,
                      (const uint8_t* srcLuma, int32_t srcLumaStep, const uint8_t* srcChroma, int32_t srcChromaStep,
                       uint8_t* dst, int32_t dstStep, ImageSize size, uint8_t alpha),
                      (srcLuma, srcLumaStep, srcChroma, srcChromaStep, dst, dstStep, size, alpha),
                      PIXMILL_TIER_ENTRIES(Nv21ToBgra))
PIXMILL_DEFINE_EXPORT(YCbCr420ToBgra,
                      (const uint8_t* const* srcPlanes, const int32_t* srcSteps, uint8_t* dst, int32_t dstStep,
                       ImageSize size, uint8_t alpha),
                      (srcPlanes, srcSteps, dst, dstStep, size, alpha), PIXMILL_TIER_ENTRIES(YCbCr420ToBgra))
