// Model of CopyImage8 and CopyImage32 (a plain row copy), shared by the unit tests and the fuzzers.
#pragma once
#include <cstdint>
#include <cstring>

namespace pixmill::test::copy_model {

inline void ModelCopy(const uint8_t* src, int64_t srcStep, uint8_t* dst, int64_t dstStep, int64_t rowBytes, int height) {
    for (int64_t y = 0; y < height; ++y) std::memcpy(dst + y * dstStep, src + y * srcStep, size_t(rowBytes));
}

}  // namespace pixmill::test::copy_model
