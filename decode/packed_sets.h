// Constant sets and arithmetic that only the packed 4:2:2 decoders use, in the
// terms of decode/colour_model.h.
#pragma once
#include <cstdint>

#include "decode/colour_model.h"

namespace pixmill::decode {

// Lane sets without a rounding term: every channel rounds down.
//                                     yB   cB    kY    kB    kR   kGb   kGr   addB   addR  addG  sh
inline constexpr LaneSet CentredSet3{16, 128, 4767, 8261, 6537, 1605, 3330, 0, 0, 0, 3, GreenForm::Subtracted};
inline constexpr LaneSet FoldedSet3{0, 0, 4768, 8262, 6537, 1606, 3330, -2214, -1783, 1085, 3, GreenForm::Subtracted};
// CentredSet2 with green in the negated form (UyvyToBgra, tiers 0 to 3).
inline constexpr LaneSet CentredSet4{16, 128, 9535, 16523, 13074, 3211, 6660, 8, 8, 8, 4, GreenForm::Negated};

// TruncatedArithmetic and TableArithmetic in one form for 32-bit lanes: each
// offset is (kY Y + k Cb + k' Cr + constant) >> 16 with uncentred samples.
struct WideSet {
    int32_t kY, kB, kR, kGb, kGr;  // Cb to B, Cr to R, Cb to G, Cr to G
    int32_t cB, cG, cR;            // the centring (and rounding) terms
};

// TruncatedArithmetic: TableSetA's multipliers, the centring terms of the
// three-decimal coefficients, no rounding half.
inline constexpr WideSet TruncatedSet{76284, 132186, 104595, 25690, 53281, -18140365, 8887730, -14608761};

// A TableArithmetic set with its biases and rounding half folded in.
constexpr WideSet FoldTableSet(const TableSet& s) {
    return {s.kY,
            s.kBb,
            s.kRr,
            s.kGb,
            s.kGr,
            32768 - 16 * s.kY - 128 * s.kBb,
            32768 - 16 * s.kY + 128 * s.kGb + 128 * s.kGr,
            32768 - 16 * s.kY - 128 * s.kRr};
}

// Chroma parts of one pair, shared by both pixels.
struct WideTerms {
    int32_t b, g, r;
};
static inline WideTerms WideChroma(const WideSet& s, int cb, int cr) {
    return {s.kB * cb + s.cB, s.cG - s.kGb * cb - s.kGr * cr, s.kR * cr + s.cR};
}
// One pixel through the saturation table.
static inline void WidePixel(const WideSet& s, int y, const WideTerms& c, uint8_t* px) {
    const int32_t l = s.kY * y;
    px[0] = kSaturationOrigin[(l + c.b) >> 16];
    px[1] = kSaturationOrigin[(l + c.g) >> 16];
    px[2] = kSaturationOrigin[(l + c.r) >> 16];
}

}  // namespace pixmill::decode
