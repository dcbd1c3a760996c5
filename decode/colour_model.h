// The decoders' colour model: BT.601 studio-range YCbCr to 8-bit B, G, R, in
// the fixed-point forms every decoder of this folder shares.
//
// Interface (usable from any source, per-tier or baseline):
//
//   Data (namespace pixmill::decode, constant, built into the program's data):
//     kSaturationTable      1000 bytes: 370 x 0, then 0..255, then 374 x 255.
//     kSaturationOrigin     pointer to element 370; kSaturationOrigin[k] is k
//                           clamped to 0..255 for k in -370..629.
//     TableSet              TableArithmetic multipliers (scaled by 65536):
//                           TableSetA, TableSetB.
//     LaneSet               LaneArithmetic constant set: Y bias, chroma bias,
//                           kY, kB, kR, kGb, kGr, addB, addR, addG, shift and
//                           the green form (GreenForm::Subtracted or Negated).
//                           FoldedSet1, FoldedSet2, CentredSet1, CentredSet2.
//                           More sets are plain `inline constexpr LaneSet`
//                           values (see the end of the set list).
//
//   Scalar arithmetic (static inline: every translation unit, and so every
//   tier object, gets its own copy; no instance is shared across tiers):
//     TableChroma(set, Cb, Cr)            -> TableTerms  chroma products, once per pair
//     TableLumaTerm(set, Y)               -> int32_t     kY (Y - 16) + 32768
//     TableOffsets(luma, terms)           -> TableOffset blue, green, red offsets (>> 16)
//     TablePixel(luma, terms, px)         px[0..2] = B, G, R through kSaturationOrigin
//     TableConvert(set, Y, Cb, Cr, px)    the three above for one pixel
//     LaneChroma(set, Cb, Cr)             -> LaneTerms   chroma products + add constants
//     LaneLumaTerm(set, Y)                -> int32_t     P(Y - Y bias, kY)
//     LanePixel(set, luma, terms, px)     px[0..2] = B, G, R (shift, saturate)
//     LaneConvert(set, Y, Cb, Cr, px)     the three above for one pixel
//     LaneProduct(v, k)                   floor(v k / 512), the multiply-high term
//
// The vector form of LaneArithmetic is decode/lane_arithmetic.h (per tier).
#pragma once
#include <cstdint>

namespace pixmill::decode {

// ---- SaturationTable -------------------------------------------------------

struct SaturationBytes {
    uint8_t v[1000];
};

constexpr SaturationBytes MakeSaturationBytes() {
    SaturationBytes t{};
    for (int i = 0; i < 1000; ++i) t.v[i] = uint8_t(i < 370 ? 0 : i - 370 > 255 ? 255 : i - 370);
    return t;
}

// Evaluated by the compiler: the bytes are part of the program's read-only data.
inline constexpr SaturationBytes kSaturationTable = MakeSaturationBytes();
inline constexpr const uint8_t* kSaturationOrigin = kSaturationTable.v + 370;
inline constexpr int kSaturationLow = -370;   // lowest valid offset from the origin
inline constexpr int kSaturationHigh = 629;   // highest valid offset from the origin

static_assert(kSaturationTable.v[369] == 0 && kSaturationTable.v[370] == 0 && kSaturationTable.v[371] == 1);
static_assert(kSaturationTable.v[625] == 255 && kSaturationTable.v[624] == 254 && kSaturationTable.v[999] == 255);

// ---- TableArithmetic -------------------------------------------------------

// Multipliers: the model coefficients scaled by 65536.
struct TableSet {
    int32_t kY;   // Y
    int32_t kRr;  // Cr to R
    int32_t kGb;  // Cb to G
    int32_t kGr;  // Cr to G
    int32_t kBb;  // Cb to B
};

inline constexpr TableSet TableSetA{76284, 104595, 25690, 53281, 132186};
inline constexpr TableSet TableSetB{76282, 104593, 25689, 53279, 132184};

// Chroma products of one chroma pair, shared by every pixel the pair covers.
struct TableTerms {
    int32_t b, g, r;
};
struct TableOffset {
    int32_t b, g, r;
};

static inline TableTerms TableChroma(const TableSet& s, int cbSample, int crSample) {
    const int32_t cb = cbSample - 128, cr = crSample - 128;
    return {s.kBb * cb, -s.kGb * cb - s.kGr * cr, s.kRr * cr};
}
// kY (Y - 16) plus the half that makes the final shift round half up.
static inline int32_t TableLumaTerm(const TableSet& s, int y) { return s.kY * (y - 16) + 32768; }
// Offsets into the saturation table (arithmetic shifts: floor division).
static inline TableOffset TableOffsets(int32_t luma, const TableTerms& c) {
    return {(luma + c.b) >> 16, (luma + c.g) >> 16, (luma + c.r) >> 16};
}
static inline void TablePixel(int32_t luma, const TableTerms& c, uint8_t* px) {
    const TableOffset o = TableOffsets(luma, c);
    px[0] = kSaturationOrigin[o.b];
    px[1] = kSaturationOrigin[o.g];
    px[2] = kSaturationOrigin[o.r];
}
static inline void TableConvert(const TableSet& s, int y, int cb, int cr, uint8_t* px) {
    TablePixel(TableLumaTerm(s, y), TableChroma(s, cb, cr), px);
}

// ---- LaneArithmetic constant sets ------------------------------------------

// How a set forms green: Y term - P(cb, kGb) - P(cr, kGr) + addG (subtracted)
// or Y term + P(cb, -kGb) + P(cr, -kGr) + addG (negated). The floor of a
// negative product is not the negation of the floor of the positive one, so
// the two forms differ.
enum class GreenForm : uint8_t { Subtracted, Negated };

struct LaneSet {
    int16_t yBias;       // subtracted from Y
    int16_t chromaBias;  // subtracted from Cb and Cr
    int16_t kY, kB, kR, kGb, kGr;
    int16_t addB, addR, addG;
    int shift;  // 3 or 4 fraction bits
    GreenForm green;
};

//                                    yB  cB    kY     kB     kR    kGb   kGr   addB   addR  addG  sh
inline constexpr LaneSet FoldedSet1{0, 0, 4769, 8263, 6537, 1605, 3330, -2211, -1779, 1089, 3, GreenForm::Subtracted};
inline constexpr LaneSet FoldedSet2{0, 0, 4768, 8262, 6537, 1606, 3330, -2210, -1779, 1084, 3, GreenForm::Subtracted};
inline constexpr LaneSet CentredSet1{16, 128, 4769, 8263, 6537, 1605, 3330, 4, 4, 4, 3, GreenForm::Subtracted};
inline constexpr LaneSet CentredSet2{16, 128, 9535, 16523, 13074, 3211, 6660, 8, 8, 8, 4, GreenForm::Subtracted};
// Sets of further decoders follow here as plain data.

// ---- LaneArithmetic, scalar form -------------------------------------------

// floor(v k / 512): the high 16 bits of (v * 128) * k, as the vector
// multiply-high forms it.
static inline int32_t LaneProduct(int32_t v, int32_t k) { return (int32_t(int16_t(v * 128)) * k) >> 16; }

// Chroma products of one chroma pair with the set's add constants.
struct LaneTerms {
    int32_t b, g, r;
};

static inline LaneTerms LaneChroma(const LaneSet& s, int cbSample, int crSample) {
    const int32_t cb = cbSample - s.chromaBias, cr = crSample - s.chromaBias;
    const int32_t g = s.green == GreenForm::Subtracted
                          ? s.addG - LaneProduct(cb, s.kGb) - LaneProduct(cr, s.kGr)
                          : LaneProduct(cb, -s.kGb) + LaneProduct(cr, -s.kGr) + s.addG;
    return {LaneProduct(cb, s.kB) + s.addB, g, LaneProduct(cr, s.kR) + s.addR};
}
static inline int32_t LaneLumaTerm(const LaneSet& s, int y) { return LaneProduct(y - s.yBias, s.kY); }
static inline uint8_t SaturateByte(int32_t v) { return uint8_t(v < 0 ? 0 : v > 255 ? 255 : v); }
static inline void LanePixel(const LaneSet& s, int32_t luma, const LaneTerms& c, uint8_t* px) {
    px[0] = SaturateByte((luma + c.b) >> s.shift);
    px[1] = SaturateByte((luma + c.g) >> s.shift);
    px[2] = SaturateByte((luma + c.r) >> s.shift);
}
static inline void LaneConvert(const LaneSet& s, int y, int cb, int cr, uint8_t* px) {
    LanePixel(s, LaneLumaTerm(s, y), LaneChroma(s, cb, cr), px);
}

}  // namespace pixmill::decode
