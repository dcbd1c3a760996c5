// The decoders' colour model: the saturation table, the scalar table and lane
// arithmetic of decode/colour_model.h against the test's own models and the
// documented reference conversions, and every set against TableSetA over all
// 2^24 (Y, Cb, Cr) triples.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "decode/colour_model.h"
#include "tests/decode_models.h"
#include "tests/harness/guarded.h"

namespace pixmill::test {
namespace {

TEST(ColourModel, SaturationTableLayoutAndOrigin) {
    const uint8_t* t = decode::kSaturationTable.v;
    ASSERT_EQ(sizeof(decode::kSaturationTable), 1000u);
    for (int i = 0; i < 370; ++i) ASSERT_EQ(t[i], 0) << i;
    for (int i = 0; i < 256; ++i) ASSERT_EQ(t[370 + i], i) << i;
    for (int i = 626; i < 1000; ++i) ASSERT_EQ(t[i], 255) << i;
    ASSERT_EQ(decode::kSaturationOrigin, t + 370);
    for (int k = decode::kSaturationLow; k <= decode::kSaturationHigh; ++k)
        ASSERT_EQ(decode::kSaturationOrigin[k], Clamp255(k)) << k;
}

// The library's scalar forms, one pixel.
Bgr LibTable(const decode::TableSet& s, int y, int cb, int cr) {
    uint8_t px[3];
    decode::TableConvert(s, y, cb, cr, px);
    return {px[0], px[1], px[2]};
}
Bgr LibLane(const decode::LaneSet& s, int y, int cb, int cr) {
    uint8_t px[3];
    decode::LaneConvert(s, y, cb, cr, px);
    return {px[0], px[1], px[2]};
}

struct SetPair {
    ModelArith model;
    Bgr (*lib)(int, int, int);
};
const SetPair kSets[] = {
    {Table(kModelTableA), [](int y, int b, int r) { return LibTable(decode::TableSetA, y, b, r); }},
    {Table(kModelTableB), [](int y, int b, int r) { return LibTable(decode::TableSetB, y, b, r); }},
    {Lane(kModelFolded1), [](int y, int b, int r) { return LibLane(decode::FoldedSet1, y, b, r); }},
    {Lane(kModelFolded2), [](int y, int b, int r) { return LibLane(decode::FoldedSet2, y, b, r); }},
    {Lane(kModelCentred1), [](int y, int b, int r) { return LibLane(decode::CentredSet1, y, b, r); }},
    {Lane(kModelCentred2), [](int y, int b, int r) { return LibLane(decode::CentredSet2, y, b, r); }},
};

const char* NameOf(const SetPair& s) { return s.model.table ? s.model.table->name : s.model.lane->name; }
void PrintTo(const SetPair& s, std::ostream* os) { *os << NameOf(s); }

// Reference conversions, in the order of kSets.
TEST(ColourModel, ReferenceConversions) {
    struct Case {
        int y, cb, cr;
        Bgr want[6];
    };
    const Case cases[] = {
        {16, 128, 128, {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}}},
        {0, 0, 0, {{0, 136, 0}, {0, 136, 0}, {0, 136, 0}, {0, 135, 0}, {0, 136, 0}, {0, 136, 0}}},
        {255, 0, 255, {{20, 225, 255}, {20, 225, 255}, {20, 225, 255}, {20, 225, 255}, {20, 225, 255}, {20, 225, 255}}},
        {235, 128, 128,
         {{255, 255, 255}, {255, 255, 255}, {255, 255, 255}, {255, 254, 255}, {255, 255, 255}, {255, 255, 255}}},
        {128, 128, 128,
         {{130, 130, 130}, {130, 130, 130}, {130, 131, 130}, {130, 130, 130}, {130, 130, 130}, {130, 130, 130}}},
        {0, 255, 0, {{238, 36, 0}, {238, 36, 0}, {238, 36, 0}, {238, 35, 0}, {237, 36, 0}, {238, 36, 0}}},
        {17, 129, 127, {{3, 2, 0}, {3, 2, 0}, {3, 2, 0}, {3, 1, 0}, {3, 2, 0}, {3, 2, 0}}},
        {184, 136, 91,
         {{212, 222, 137}, {212, 222, 136}, {212, 223, 136}, {212, 222, 136}, {212, 223, 136}, {212, 223, 136}}},
    };
    for (const Case& c : cases)
        for (size_t s = 0; s < 6; ++s) {
            const Bgr m = kSets[s].model(c.y, c.cb, c.cr), l = kSets[s].lib(c.y, c.cb, c.cr);
            EXPECT_TRUE(m == c.want[s]) << "model, set " << s << " at " << c.y << "," << c.cb << "," << c.cr << ": "
                                        << m.b << "," << m.g << "," << m.r;
            EXPECT_TRUE(l == c.want[s]) << "library, set " << s << " at " << c.y << "," << c.cb << "," << c.cr << ": "
                                        << l.b << "," << l.g << "," << l.r;
        }
}

// The library's scalar forms equal the models on a sample of triples and on
// every extreme (each sample at 0, 1, 127, 128, 254 or 255).
TEST(ColourModel, ScalarFormsMatchModels) {
    std::vector<int> edge = {0, 1, 16, 127, 128, 235, 240, 254, 255};
    Rng rng(7);
    for (const SetPair& s : kSets) {
        for (int y : edge)
            for (int cb : edge)
                for (int cr : edge) ASSERT_TRUE(s.lib(y, cb, cr) == s.model(y, cb, cr)) << y << "," << cb << "," << cr;
        for (int i = 0; i < 20000; ++i) {
            const int y = rng.Byte(), cb = rng.Byte(), cr = rng.Byte();
            ASSERT_TRUE(s.lib(y, cb, cr) == s.model(y, cb, cr)) << y << "," << cb << "," << cr;
        }
    }
}

// Every set within one level per channel of TableSetA for all 2^24 triples.
// Blue depends on (Y, Cb) and red on (Y, Cr) only, so they are checked over
// 2^16 pairs; green over all triples, from per-sample terms.
struct Terms {
    std::vector<int> y, b, gCb, gCr, r;
    int shift;
};

Terms TermsOf(const ModelArith& a) {
    Terms t{std::vector<int>(256), std::vector<int>(256), std::vector<int>(256), std::vector<int>(256),
            std::vector<int>(256), 0};
    if (a.table) {
        const TableModelSet& s = *a.table;
        t.shift = 16;
        for (int v = 0; v < 256; ++v) {
            t.y[v] = s.kY * (v - 16) + 32768;
            t.b[v] = s.kCbToB * (v - 128);
            t.gCb[v] = -s.kCbToG * (v - 128);
            t.gCr[v] = -s.kCrToG * (v - 128);
            t.r[v] = s.kCrToR * (v - 128);
        }
    } else {
        const LaneModelSet& s = *a.lane;
        t.shift = s.shift;
        for (int v = 0; v < 256; ++v) {
            const int c = v - s.chromaBias;
            t.y[v] = LaneTermModel(v - s.yBias, s.kY);
            t.b[v] = LaneTermModel(c, s.kB) + s.addB;
            t.r[v] = LaneTermModel(c, s.kR) + s.addR;
            t.gCb[v] = (s.negatedGreen ? LaneTermModel(c, -s.kGb) : -LaneTermModel(c, s.kGb)) + s.addG;
            t.gCr[v] = s.negatedGreen ? LaneTermModel(c, -s.kGr) : -LaneTermModel(c, s.kGr);
        }
    }
    return t;
}

inline int Out(int v, int shift) { return Clamp255(FloorDiv(v, int64_t(1) << shift)); }

// Largest difference per channel (blue, green, red) from TableSetA.
Bgr LargestDifference(const ModelArith& a) {
    const Terms ref = TermsOf(Table(kModelTableA)), t = TermsOf(a);
    Bgr worst{0, 0, 0};
    for (int y = 0; y < 256; ++y)
        for (int c = 0; c < 256; ++c) {
            worst.b = std::max(worst.b, std::abs(Out(t.y[y] + t.b[c], t.shift) - Out(ref.y[y] + ref.b[c], 16)));
            worst.r = std::max(worst.r, std::abs(Out(t.y[y] + t.r[c], t.shift) - Out(ref.y[y] + ref.r[c], 16)));
        }
    // Sums fit 32 bits, so >> is the floor division here.
    for (int y = 0; y < 256; ++y)
        for (int cb = 0; cb < 256; ++cb) {
            const int u = t.y[y] + t.gCb[cb], w = ref.y[y] + ref.gCb[cb];
            int d = 0;
            for (int cr = 0; cr < 256; ++cr) {
                const int mine = Clamp255((u + t.gCr[cr]) >> t.shift);
                const int want = Clamp255((w + ref.gCr[cr]) >> 16);
                d = std::max(d, std::abs(mine - want));
            }
            worst.g = std::max(worst.g, d);
        }
    return worst;
}

// One test per set, so each stays short under sanitizers and emulation.
class ColourModelExhaustive : public ::testing::TestWithParam<SetPair> {};

TEST_P(ColourModelExhaustive, WithinOneLevelOfTableSetA) {
    const Bgr d = LargestDifference(GetParam().model);
    EXPECT_LE(d.b, 1);
    EXPECT_LE(d.g, 1);
    EXPECT_LE(d.r, 1);
}

// Every set but TableSetA itself.
INSTANTIATE_TEST_SUITE_P(Sets, ColourModelExhaustive, ::testing::ValuesIn(std::begin(kSets) + 1, std::end(kSets)),
                         [](const ::testing::TestParamInfo<SetPair>& info) { return std::string(NameOf(info.param)); });

}  // namespace
}  // namespace pixmill::test
