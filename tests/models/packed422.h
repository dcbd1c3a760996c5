// Models of the packed 4:2:2 decoders (arithmetic and each tier's row split), shared by the unit tests and the fuzzers.
#pragma once
#include <cstdint>
#include <cstdlib>
#include <ostream>
#include "pixmill.h"

namespace pixmill::test::packed422_model {

// Predicts the output bytes of a packed 4:2:2 decode for a given ordinal and tier. Model walks the
// rows, and ModelRow asks PlanFor where the vector run ends and which arithmetic serves each side
// of that point. Samples then finds the Y, Cb and Cr of each pixel, and Convert applies the table,
// lane or truncated formula to them. Pixels are stored as b, g, r, alpha, and no state passes from
// one to the next.
constexpr int kYvyu = 14, kYuy2 = 15, kUyvy = 16;

// ---- arithmetic models -----------------------------------------------------

struct Bgr {
    int b, g, r;
    bool operator==(const Bgr& o) const { return b == o.b && g == o.g && r == o.r; }
};
inline std::ostream& operator<<(std::ostream& os, const Bgr& c) { return os << c.b << ", " << c.g << ", " << c.r; }

inline int Clamp255(int v) { return v < 0 ? 0 : v > 255 ? 255 : v; }
// floor(n / d) for d > 0, whatever the sign of n.
inline int64_t FloorDiv(int64_t n, int64_t d) { return n >= 0 ? n / d : -((-n + d - 1) / d); }

// Coefficients in units of 1/65536, so a kY of 76284 is about 1.164.
struct TableSet {
    int64_t kY, kR, kGb, kGr, kB;
};
constexpr TableSet kTableSetA{76284, 104595, 25690, 53281, 132186};
constexpr TableSet kTableSetB{76282, 104593, 25689, 53279, 132184};

// The 32768 is half the divisor, so the floor rounds to nearest. With set A, Y = 235 and neutral
// chroma (128) give 16738964 / 65536, which floors to 255.
inline Bgr TableModel(const TableSet& s, int Y, int Cb, int Cr) {
    const int64_t y = s.kY * (Y - 16) + 32768, cb = Cb - 128, cr = Cr - 128;
    return {Clamp255(int(FloorDiv(y + s.kB * cb, 65536))), Clamp255(int(FloorDiv(y - s.kGb * cb - s.kGr * cr, 65536))),
            Clamp255(int(FloorDiv(y + s.kR * cr, 65536)))};
}

// The biases of 16 and 128 are multiplied out into the constants, and no half is added. Y = 20
// with neutral chroma therefore gives 4, where TableModel with set A gives 5.
inline Bgr TruncatedModel(int Y, int Cb, int Cr) {
    return {Clamp255(int(FloorDiv(76284 * Y + 132186 * Cb - 18140365, 65536))),
            Clamp255(int(FloorDiv(76284 * Y - 25690 * Cb - 53281 * Cr + 8887730, 65536))),
            Clamp255(int(FloorDiv(76284 * Y + 104595 * Cr - 14608761, 65536)))};
}

// Centred sets subtract the biases before multiplying; the folded set leaves them at 0 and carries
// their effect in addB, addR and addG. Where the add is half of 2^shift (4 for 3, 8 for 4) the
// final shift rounds to nearest.
struct LaneSet {
    int yBias, cBias, kY, kB, kR, kGb, kGr, addB, addR, addG, shift;
    bool negatedGreen;
};
constexpr LaneSet kCentredSet1{16, 128, 4769, 8263, 6537, 1605, 3330, 4, 4, 4, 3, false};
constexpr LaneSet kCentredSet2{16, 128, 9535, 16523, 13074, 3211, 6660, 8, 8, 8, 4, false};
constexpr LaneSet kCentredSet3{16, 128, 4767, 8261, 6537, 1605, 3330, 0, 0, 0, 3, false};
constexpr LaneSet kFoldedSet3{0, 0, 4768, 8262, 6537, 1606, 3330, -2214, -1783, 1085, 3, false};
constexpr LaneSet kCentredSet4{16, 128, 9535, 16523, 13074, 3211, 6660, 8, 8, 8, 4, true};

// A product term: floor(v k / 512).
inline int P(int v, int k) { return int(FloorDiv(int64_t(v) * k, 512)); }

// Each product is floored on its own before the sum, so merging or reordering the multiplications
// would change results.
inline Bgr LaneModel(const LaneSet& s, int Y, int Cb, int Cr) {
    const int y = Y - s.yBias, cb = Cb - s.cBias, cr = Cr - s.cBias;
    const int yt = P(y, s.kY);
    const int b = yt + P(cb, s.kB) + s.addB;
    const int r = yt + P(cr, s.kR) + s.addR;
    // Flooring a negated product is not the same as subtracting a floored one: for cb = 1 and kGb
    // = 3211, P(cb, -kGb) is -7 while -P(cb, kGb) is -6.
    const int g = s.negatedGreen ? yt + P(cb, -s.kGb) + P(cr, -s.kGr) + s.addG
                                 : yt - P(cb, s.kGb) - P(cr, s.kGr) + s.addG;
    // Arithmetic shift right is a floor division by 2^shift.
    return {Clamp255(int(FloorDiv(b, 1 << s.shift))), Clamp255(int(FloorDiv(g, 1 << s.shift))),
            Clamp255(int(FloorDiv(r, 1 << s.shift)))};
}

struct Arith {
    const char* name;
    const TableSet* table;  // TableArithmetic with this set, or
    const LaneSet* lane;    // the lane arithmetic with this set, or (both null)
                            // TruncatedArithmetic
};
const Arith kA{"TableSetA", &kTableSetA, nullptr}, kB{"TableSetB", &kTableSetB, nullptr},
    kTrunc{"Truncated", nullptr, nullptr}, kC1{"CentredSet1", nullptr, &kCentredSet1},
    kC2{"CentredSet2", nullptr, &kCentredSet2}, kC3{"CentredSet3", nullptr, &kCentredSet3},
    kF3{"FoldedSet3", nullptr, &kFoldedSet3}, kC4{"CentredSet4", nullptr, &kCentredSet4};

inline Bgr Convert(const Arith& a, int Y, int Cb, int Cr) {
    if (a.table) return TableModel(*a.table, Y, Cb, Cr);
    if (a.lane) return LaneModel(*a.lane, Y, Cb, Cr);
    return TruncatedModel(Y, Cb, Cr);
}

// ---- row model -------------------------------------------------------------

// Each tier's run split and arithmetic, per export.
struct RowPlan {
    // Counted from the left edge. When it is 0, ModelRow never reads the vector pointer, which may
    // then be null.
    int vectorPixels;
    const Arith* vector;
    const Arith* tail;  // the pairs after the vector run and the odd last pixel
};

// For w = 29, by16 and by8 are 24 and by32 is 16. These counts are all even, so a pair sharing
// chroma is never split between two arithmetics.
inline RowPlan PlanFor(int ordinal, int tier, int w) {
    const int by16 = 16 * (w / 16) + (w % 16 >= 8 ? 8 : 0);
    const int by32 = 32 * (w / 32) + (w % 32 >= 16 ? 16 : 0);
    const int by8 = 8 * (w / 8);
    switch (ordinal) {
        case kYuy2:
            if (tier == 0) return {0, nullptr, &kA};
            if (tier <= 3) return {by16, &kC3, &kTrunc};
            return {by32, &kC1, &kB};
        case kYvyu:
            if (tier == 0) return {0, nullptr, &kA};
            if (tier <= 3) return {by16, &kF3, &kA};
            return {by32, &kC1, &kB};
        default:
            if (tier <= 3) return {by8, &kC4, &kB};
            return {by16, &kC2, &kB};  // 16-pixel blocks, then one of 8: 8 floor(W / 8)
    }
}

// Samples of pixel x of a row of width w.
inline void Samples(int ordinal, int tier, const uint8_t* s, int w, int x, int& Y, int& Cb, int& Cr) {
    // Both pixels of a complete pair read the same four-byte group and differ only in the luma
    // byte.
    if (x < 2 * (w / 2)) {
        const uint8_t* g = s + 4 * (x / 2);
        const int odd = x & 1;
        if (ordinal == kYuy2) Y = g[2 * odd], Cb = g[1], Cr = g[3];
        else if (ordinal == kYvyu) Y = g[2 * odd], Cr = g[1], Cb = g[3];
        else Cb = g[0], Y = g[1 + 2 * odd], Cr = g[2];
        return;
    }
    // Only one luma and one chroma byte are left here, so the other chroma normally comes from the
    // group before. At width 5, h is s + 8, and that byte is s[7] for kYuy2 and kYvyu or s[6] for
    // kUyvy.
    const uint8_t* h = s + 2 * x;  // the half group of the odd last pixel
    if (ordinal == kYuy2) {
        Y = h[0], Cb = h[1];
        // From tier 4 up, the one chroma byte serves as both Cb and Cr at every odd width, not
        // just at width 1.
        Cr = tier <= 3 ? h[-1] : h[1];  // tiers 0..3 never see width 1
    } else if (ordinal == kYvyu) {
        Y = h[0], Cr = h[1];
        Cb = w == 1 ? h[1] : h[-1];
    } else {
        Cb = h[0], Y = h[1];
        Cr = w == 1 ? h[0] : h[-2];
    }
}

inline void ModelRow(int ordinal, int tier, const uint8_t* s, uint8_t* d, int w, uint8_t alpha) {
    const RowPlan p = PlanFor(ordinal, tier, w);
    for (int x = 0; x < w; ++x) {
        int Y, Cb, Cr;
        Samples(ordinal, tier, s, w, x, Y, Cb, Cr);
        const Bgr c = Convert(x < p.vectorPixels ? *p.vector : *p.tail, Y, Cb, Cr);
        d[4 * x] = uint8_t(c.b), d[4 * x + 1] = uint8_t(c.g), d[4 * x + 2] = uint8_t(c.r), d[4 * x + 3] = alpha;
    }
}

// In these tiers Samples would read h[-1], which lies before the row at width 1. Model does not
// test for this itself, so its caller has to.
inline bool Refuses(int ordinal, int tier, int w) { return ordinal == kYuy2 && tier <= 3 && w == 1; }

inline void Model(int ordinal, int tier, const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, ImageSize size,
           uint8_t alpha) {
    // The 64-bit y keeps the product with the step from overflowing 32 bits.
    for (int64_t y = 0; y < size.height; ++y)
        ModelRow(ordinal, tier, src + y * srcStep, dst + y * dstStep, size.width, alpha);
}

}  // namespace pixmill::test::packed422_model
