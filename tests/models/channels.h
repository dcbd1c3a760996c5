// Models of CopyPixels3To4 and CopyChannel4To1, shared by the unit tests and the fuzzers.
#pragma once
#include <cstdint>
#include <cstring>
#include "pixmill.h"

namespace pixmill::test::channels_model {

// The models walk rows 0..height-1 like the operations.
inline void ModelPixels3To4(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, ImageSize size) {
    for (int64_t y = 0; y < size.height; ++y)
        for (int64_t x = 0; x < size.width; ++x)
            std::memcpy(dst + y * dstStep + 4 * x, src + y * srcStep + 3 * x, 3);
}
inline void ModelChannel4To1(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, ImageSize size) {
    for (int64_t y = 0; y < size.height; ++y)
        for (int64_t x = 0; x < size.width; ++x) dst[y * dstStep + x] = src[y * srcStep + 4 * x];
}

}  // namespace pixmill::test::channels_model
