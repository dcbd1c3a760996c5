// Export entries of the BGRA to 4:2:0 encoders.
#include "frame/dispatch.h"

// Ties each of the three encoders' per-tier builds to one exported entry; no pixels are touched
// here. Each export pairs a parameter list, which has to agree with the encoder's own signature,
// with the argument list passed on. Keep both in the same order: BgraToNv12's luma and chroma
// pointers share a type, as do its steps, so a swap would still compile.
PIXMILL_DECLARE_TIER_VARIANTS(BgraToYCbCr420)
PIXMILL_DECLARE_TIER_VARIANTS(BgraToYuv420)
PIXMILL_DECLARE_TIER_VARIANTS(BgraToNv12)

PIXMILL_DEFINE_EXPORT(BgraToYCbCr420,
                      (const uint8_t* src, int32_t srcStep, uint8_t* const* dstPlanes, const int32_t* dstSteps,
                       ImageSize size),
                      (src, srcStep, dstPlanes, dstSteps, size), PIXMILL_TIER_ENTRIES(BgraToYCbCr420))
PIXMILL_DEFINE_EXPORT(BgraToYuv420,
                      (const uint8_t* src, int32_t srcStep, uint8_t* const* dstPlanes, const int32_t* dstSteps,
                       ImageSize size),
                      (src, srcStep, dstPlanes, dstSteps, size), PIXMILL_TIER_ENTRIES(BgraToYuv420))
PIXMILL_DEFINE_EXPORT(BgraToNv12,
                      (const uint8_t* src, int32_t srcStep, uint8_t* dstLuma, int32_t dstLumaStep, uint8_t* dstChroma,
                       int32_t dstChromaStep, ImageSize size),
                      (src, srcStep, dstLuma, dstLumaStep, dstChroma, dstChromaStep, size),
                      PIXMILL_TIER_ENTRIES(BgraToNv12))
