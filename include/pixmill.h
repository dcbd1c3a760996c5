/* pixmill: SIMD image primitives for x86-64.
 *
 * Every function works on caller-owned memory described by a base pointer, a
 * signed row step in bytes and one ImageSize shared by all images of the call.
 * Arguments are validated in a fixed order before anything is written; a
 * negative result means nothing was written, a positive one is a warning.
 * The library measures the processor once and routes every call to the
 * variant of the best instruction-set tier the machine supports.
 */
#ifndef PIXMILL_H
#define PIXMILL_H

#include <stdint.h>

#if defined(_WIN32)
   /* PIXMILL_STATIC: linking the static archive instead of the DLL. */
#  if defined(PIXMILL_BUILDING) || defined(PIXMILL_STATIC)
#    define PIXMILL_API
#  else
#    define PIXMILL_API __declspec(dllimport)
#  endif
#else
#  define PIXMILL_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Width and height of the region processed, passed by value as one 64-bit
 * argument (width in the low half). Both halves are signed. */
typedef struct ImageSize {
    int32_t width;
    int32_t height;
} ImageSize;

typedef int32_t Status;

enum {
    StatusOk = 0,
    StatusOddSize = 35,                /* warning: odd width or height of a 4:2:0 format */
    StatusSizeError = -6,
    StatusNullPointer = -8,
    StatusStepError = -16,
    StatusChannelOrderError = -60,
    /* produced by the runtime frame only, never returned by an image function */
    StatusOtherVendor = 20,
    StatusProcessorUnsupported = 36,
    StatusCacheSizeUnknown = 37,
    StatusFeatureAbsent = 49,
    StatusTierFeaturesIncomplete = 51
};

/* 1 */ PIXMILL_API Status SetPixels32(uint32_t value, uint8_t* dst, int32_t dstStep, ImageSize size);
/* 2 */ PIXMILL_API Status CopyImage8(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep,
                                      ImageSize size);
/* 3 */ PIXMILL_API Status CopyImage32(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep,
                                       ImageSize size);
/* 4 */ PIXMILL_API Status CopyChannel4To1(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep,
                                           ImageSize size);
/* 5 */ PIXMILL_API Status MergePlanes4(const uint8_t* const* srcPlanes, int32_t srcStep, uint8_t* dst,
                                        int32_t dstStep, ImageSize size);
/* 6 */ PIXMILL_API Status SplitPlanes4(const uint8_t* src, int32_t srcStep, uint8_t* const* dstPlanes,
                                        int32_t dstStep, ImageSize size);
/* 7 */ PIXMILL_API Status AddUniformNoise4(uint8_t* srcDst, int32_t srcDstStep, ImageSize size, uint8_t low,
                                            uint8_t high, uint32_t* seed);
/* 8 */ PIXMILL_API Status BgraToYCbCr420(const uint8_t* src, int32_t srcStep, uint8_t* const* dstPlanes,
                                          const int32_t* dstSteps, ImageSize size);
/* 9 */ PIXMILL_API Status BgraToYuv420(const uint8_t* src, int32_t srcStep, uint8_t* const* dstPlanes,
                                        const int32_t* dstSteps, ImageSize size);
/* 10 */ PIXMILL_API Status BgraToNv12(const uint8_t* src, int32_t srcStep, uint8_t* dstLuma, int32_t dstLumaStep,
                                       uint8_t* dstChroma, int32_t dstChromaStep, ImageSize size);
/* 11 */ PIXMILL_API Status Nv12ToBgra(const uint8_t* srcLuma, int32_t srcLumaStep, const uint8_t* srcChroma,
                                       int32_t srcChromaStep, uint8_t* dst, int32_t dstStep, ImageSize size,
                                       uint8_t alpha);
/* 12 */ PIXMILL_API Status Nv21ToBgra(const uint8_t* srcLuma, int32_t srcLumaStep, const uint8_t* srcChroma,
                                       int32_t srcChromaStep, uint8_t* dst, int32_t dstStep, ImageSize size,
                                       uint8_t alpha);
/* 13 */ PIXMILL_API Status YCbCr420ToBgra(const uint8_t* const* srcPlanes, const int32_t* srcSteps, uint8_t* dst,
                                           int32_t dstStep, ImageSize size, uint8_t alpha);
/* 14 */ PIXMILL_API Status YvyuToBgra(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep,
                                       ImageSize size, uint8_t alpha);
/* 15 */ PIXMILL_API Status Yuy2ToBgra(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep,
                                       ImageSize size, uint8_t alpha);
/* 16 */ PIXMILL_API Status UyvyToBgra(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep,
                                       ImageSize size, uint8_t alpha);
/* 17 */ PIXMILL_API Status CopyPixels3To4(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep,
                                           ImageSize size);
/* 18 */ PIXMILL_API Status SwapChannels3(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep,
                                          ImageSize size, const int32_t* order);
/* 19 */ PIXMILL_API Status SwapChannels3To4(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep,
                                             ImageSize size, const int32_t* order, uint8_t fill);

#ifdef __cplusplus
}
#endif

#endif /* PIXMILL_H */
