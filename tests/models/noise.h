// Model of AddUniformNoise4 per tier rounding, shared by the unit tests and the fuzzers.
#pragma once
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>
#include "pixmill.h"

namespace pixmill::test::noise_model {

struct Sums {
    int32_t s[3];
};

// The generator as written out step by step: rows top to bottom, pixels
// left to right, each pixel's three bytes updated before the next pixel is
// read. `fused` selects the rounding of tiers 4 and 5 for q0 and q1.
inline void Model(uint8_t* base, int32_t step, ImageSize size, uint8_t low, uint8_t high, uint32_t* seed, bool fused,
           std::vector<Sums>* sums = nullptr) {
    uint32_t z = *seed;
    uint32_t y = z * 69069u + 1013904243u;
    uint32_t x = y * 69069u + 1013904243u;
    uint32_t c = 0xFFFFFFFFu;
    uint32_t v = 2967153618u, w0 = 2061989128u, w2 = 3720418011u;
    const uint64_t scaleBits = 0x3DF0000000000007ull;
    double noiseScale;
    std::memcpy(&noiseScale, &scaleBits, 8);
    const double scale = double(int(high) - int(low)) * noiseScale;
    const double mean = double(int(high) + int(low)) * 0.5;
    for (int64_t row = 0; row < size.height; ++row) {
        uint8_t* p = base + row * int64_t(step);
        for (int64_t px = 0; px < size.width; ++px, p += 4) {
            const uint32_t t1 = y - x + c;
            const uint32_t b1 = int32_t(t1) < 0;
            const uint32_t xn = t1 - 18 * b1;
            const uint32_t t2 = z - y - b1;
            const uint32_t b2 = int32_t(t2) < 0;
            const uint32_t yn = t2 - 18 * b2;
            const uint32_t t3 = xn - z - b2;
            const uint32_t b3 = int32_t(t3) < 0;
            const uint32_t zn = t3 - 18 * b3;
            c = 0u - b3;
            x = xn;
            y = yn;
            z = zn;
            const int32_t s[3] = {int32_t(x + w0), int32_t(y + w2), int32_t(z + v)};
            if (sums) sums->push_back({{s[0], s[1], s[2]}});
            for (int k = 0; k < 3; ++k) {
                const double q = fused && k < 2 ? std::fma(double(s[k]), scale, mean) : double(s[k]) * scale + mean;
                const int sum = p[k] + int(std::nearbyint(q));
                p[k] = uint8_t(sum > 255 ? 255 : sum);
            }
            v = v * 2801775573u + 1285274869u;
            w0 = w0 * 2801775573u + 1285274869u;
            w2 = w2 * 2801775573u + 1285274869u;
        }
    }
    *seed = z;
}

}  // namespace pixmill::test::noise_model
