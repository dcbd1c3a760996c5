// Models of SwapChannels3 and SwapChannels3To4, shared by the unit tests and the fuzzers.
#pragma once
#include <cstdint>
#include <cstring>
#include "pixmill.h"

namespace pixmill::test::swap_model {

// Each pixel's selected bytes are read before any of them is written, so the
// model is also the in-place model.
inline void ModelSwap3(const uint8_t* src, int64_t srcStep, uint8_t* dst, int64_t dstStep, ImageSize size,
                const int32_t* order) {
    for (int64_t y = 0; y < size.height; ++y)
        for (int64_t x = 0; x < size.width; ++x) {
            const uint8_t* s = src + y * srcStep + 4 * x;
            uint8_t* d = dst + y * dstStep + 4 * x;
            const uint8_t b[3] = {s[order[0]], s[order[1]], s[order[2]]};
            std::memcpy(d, b, 3);
        }
}
inline void ModelSwap3To4(const uint8_t* src, int64_t srcStep, uint8_t* dst, int64_t dstStep, ImageSize size,
                   const int32_t* order, uint8_t fill) {
    for (int64_t y = 0; y < size.height; ++y)
        for (int64_t x = 0; x < size.width; ++x)
            for (int k = 0; k < 4; ++k) {
                uint8_t& d = dst[y * dstStep + 4 * x + k];
                if (order[k] <= 2)
                    d = src[y * srcStep + 3 * x + order[k]];
                else if (order[k] == 3)
                    d = fill;
            }
}

}  // namespace pixmill::test::swap_model
