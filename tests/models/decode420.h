// Per-tier split and walk of the 4:2:0 decoders, shared by the unit tests and the fuzzers.
#pragma once
#include <cstdint>
#include "pixmill.h"
#include "tests/decode_models.h"

namespace pixmill::test::decode420_model {

// ---- the per-tier split of a row pair of n pairs ----------------------------------

inline ModelArith SemiPlanarArith(int tier, bool nv21, int64_t j, int64_t n) {
    if (tier == 0) return Table(kModelTableA);
    if (tier <= 3) return Lane(nv21 ? kModelFolded2 : kModelFolded1);
    return j < 8 * (n / 8) ? Lane(kModelCentred1) : Table(kModelTableA);
}
inline ModelArith PlanarArith(int tier, int64_t j, int64_t n) {
    if (tier == 0) return j < 4 * (n / 4) ? Lane(kModelCentred2) : Table(kModelTableA);
    return Lane(kModelFolded1);
}

inline void PutPixel(uint8_t* p, const Bgr& c, uint8_t alpha) {
    p[0] = uint8_t(c.b);
    p[1] = uint8_t(c.g);
    p[2] = uint8_t(c.r);
    p[3] = alpha;
}

// The walk: row pairs, pairs in increasing order, rows 2i and 2i + 1.
// chroma(i, j, cb, cr) reads the samples of pair j of chroma row i.
template <typename ChromaAt, typename ArithAt>
inline Status ModelWalk(const uint8_t* luma, int32_t lumaStep, ChromaAt chroma, uint8_t* dst, int32_t dstStep,
                 ImageSize size, uint8_t alpha, ArithAt arith) {
    const int64_t n = size.width / 2;
    for (int64_t i = 0; i < size.height / 2; ++i)
        for (int64_t j = 0; j < n; ++j) {
            int cb, cr;
            chroma(i, j, cb, cr);
            const ModelArith a = arith(j, n);
            for (int64_t row = 2 * i; row < 2 * i + 2; ++row)
                for (int64_t col = 2 * j; col < 2 * j + 2; ++col)
                    PutPixel(dst + row * dstStep + 4 * col, a(luma[row * lumaStep + col], cb, cr), alpha);
        }
    return (size.width % 2 || size.height % 2) ? StatusOddSize : StatusOk;
}

}  // namespace pixmill::test::decode420_model
