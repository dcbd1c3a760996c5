// Models of SplitPlanes4 and MergePlanes4, shared by the unit tests and the fuzzers.
#pragma once
#include <cstdint>
#include "pixmill.h"

namespace pixmill::test::planes_model {

// Rows 0..height-1 in order, like the operations.
inline void ModelSplit(const uint8_t* src, int64_t srcStep, uint8_t* const planes[4], int64_t dstStep, ImageSize size) {
    for (int64_t y = 0; y < size.height; ++y)
        for (int64_t x = 0; x < size.width; ++x)
            for (int c = 0; c < 4; ++c) planes[c][y * dstStep + x] = src[y * srcStep + 4 * x + c];
}
inline void ModelMerge(const uint8_t* const planes[4], int64_t srcStep, uint8_t* dst, int64_t dstStep, ImageSize size) {
    for (int64_t y = 0; y < size.height; ++y)
        for (int64_t x = 0; x < size.width; ++x)
            for (int c = 0; c < 4; ++c) dst[y * dstStep + 4 * x + c] = planes[c][y * srcStep + x];
}

}  // namespace pixmill::test::planes_model
