// Model of SetPixels32, shared by the unit tests and the fuzzers.
#pragma once
#include <cstdint>
#include <cstring>

namespace pixmill::test::fill_model {

inline void ModelFill(uint32_t value, uint8_t* dst, int64_t step, int64_t width, int height) {
    const uint8_t bytes[4] = {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24)};
    for (int64_t y = 0; y < height; ++y)
        for (int64_t x = 0; x < width; ++x) std::memcpy(dst + y * step + 4 * x, bytes, 4);
}

}  // namespace pixmill::test::fill_model
