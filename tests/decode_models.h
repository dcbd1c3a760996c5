// Test-side models of the decoders' colour arithmetic, written from the
// documented constants independently of decode/colour_model.h: one pixel at a
// time, with plain integer arithmetic.
#pragma once
#include <cstdint>

namespace pixmill::test {

// Converts one Y, Cb, Cr triple to clamped 8-bit blue, green and red in one of two integer
// arithmetics. TableModel sums full-width products and floors once, while LaneModel floors each
// product before summing, so their results can differ. Table and Lane bind a coefficient set into
// a ModelArith, whose call runs the matching model.
struct Bgr {
    int b, g, r;
    bool operator==(const Bgr& o) const { return b == o.b && g == o.g && r == o.r; }
};

inline int Clamp255(int v) { return v < 0 ? 0 : v > 255 ? 255 : v; }

// TableArithmetic: 16 fraction bits, multipliers scaled by 65536.
struct TableModelSet {
    const char* name;
    int kY, kCrToR, kCbToG, kCrToG, kCbToB;
};
inline constexpr TableModelSet kModelTableA{"TableSetA", 76284, 104595, 25690, 53281, 132186};
inline constexpr TableModelSet kModelTableB{"TableSetB", 76282, 104593, 25689, 53279, 132184};

inline Bgr TableModel(const TableModelSet& s, int y, int cb, int cr) {
    // Adding half of 65536 here makes the later floor round all three channels to nearest: Y 128
    // with neutral chroma gives 8576576, hence 130.
    const int64_t yy = int64_t(s.kY) * (y - 16) + 32768;
    const int64_t b = yy + int64_t(s.kCbToB) * (cb - 128);
    const int64_t g = yy - int64_t(s.kCbToG) * (cb - 128) - int64_t(s.kCrToG) * (cr - 128);
    const int64_t r = yy + int64_t(s.kCrToR) * (cr - 128);
    // Floor division by 65536.
    auto fl = [](int64_t v) { return int(v >= 0 ? v / 65536 : -((-v + 65535) / 65536)); };
    return {Clamp255(fl(b)), Clamp255(fl(g)), Clamp255(fl(r))};
}

// LaneArithmetic: P(v, k) = floor(v k / 512) in 16-bit lanes.
struct LaneModelSet {
    const char* name;
    int yBias, chromaBias, kY, kB, kR, kGb, kGr, addB, addR, addG, shift;
    bool negatedGreen;
};
// Folded sets take raw samples, so their addends absorb the biases: black has blue 149 + 2065 -
// 2211 = 3, which shifts to 0.
inline constexpr LaneModelSet kModelFolded1{"FoldedSet1", 0, 0, 4769, 8263, 6537, 1605, 3330, -2211, -1779, 1089, 3,
                                            false};
inline constexpr LaneModelSet kModelFolded2{"FoldedSet2", 0, 0, 4768, 8262, 6537, 1606, 3330, -2210, -1779, 1084, 3,
                                            false};
inline constexpr LaneModelSet kModelCentred1{"CentredSet1", 16, 128, 4769, 8263, 6537, 1605, 3330, 4, 4, 4, 3, false};
inline constexpr LaneModelSet kModelCentred2{"CentredSet2", 16, 128, 9535, 16523, 13074, 3211, 6660, 8, 8, 8, 4,
                                             false};

// Requires d > 0. Plain division truncates towards zero, but -1605 / 512 has to give -4, not -3.
inline int FloorDiv(int64_t v, int64_t d) { return int(v >= 0 ? v / d : -((-v + d - 1) / d)); }
inline int LaneTermModel(int v, int k) { return FloorDiv(int64_t(v) * k, 512); }

inline Bgr LaneModel(const LaneModelSet& s, int y, int cb, int cr) {
    const int yt = LaneTermModel(y - s.yBias, s.kY);
    const int c = cb - s.chromaBias, e = cr - s.chromaBias;
    const int b = yt + LaneTermModel(c, s.kB) + s.addB;
    const int r = yt + LaneTermModel(e, s.kR) + s.addR;
    // Flooring a negated product differs from subtracting a floored one: c = 1 with kGb 1605
    // contributes -4 here, but -3 in the other branch.
    const int g = s.negatedGreen ? yt + LaneTermModel(c, -s.kGb) + LaneTermModel(e, -s.kGr) + s.addG
                                 : yt - LaneTermModel(c, s.kGb) - LaneTermModel(e, s.kGr) + s.addG;
    return {Clamp255(FloorDiv(b, 1 << s.shift)), Clamp255(FloorDiv(g, 1 << s.shift)),
            Clamp255(FloorDiv(r, 1 << s.shift))};
}

// One arithmetic and set.
struct ModelArith {
    // At least one pointer must be set, since a null table makes the call dereference lane.
    const TableModelSet* table;  // null for a lane set
    const LaneModelSet* lane;
    Bgr operator()(int y, int cb, int cr) const { return table ? TableModel(*table, y, cb, cr) : LaneModel(*lane, y, cb, cr); }
};
// Stores the address of the set, which must outlive the result.
inline ModelArith Table(const TableModelSet& s) { return {&s, nullptr}; }
inline ModelArith Lane(const LaneModelSet& s) { return {nullptr, &s}; }

}  // namespace pixmill::test
