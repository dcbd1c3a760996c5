// Nv12ToBgra, Nv21ToBgra and YCbCr420ToBgra in every tier against per-pixel
// models of each tier's arithmetic and split, on guarded planes.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "tests/decode_models.h"
#include "tests/harness/guarded.h"
#include "tests/harness/tiers.h"
#include "tests/models/decode420.h"

namespace pixmill {
#define PIXMILL_DECLARE_ROW_PAIR(ns)                                                                                  \
    namespace ns {                                                                                                    \
    void YCbCr420RowPair(bool aligned, const uint8_t* y0, const uint8_t* y1, const uint8_t* cbRow,                   \
                         const uint8_t* crRow, uint8_t* d0, uint8_t* d1, int32_t pairs, uint8_t alpha);              \
    }
PIXMILL_DECLARE_ROW_PAIR(tier0)
PIXMILL_DECLARE_ROW_PAIR(tier1)
PIXMILL_DECLARE_ROW_PAIR(tier2)
PIXMILL_DECLARE_ROW_PAIR(tier3)
PIXMILL_DECLARE_ROW_PAIR(tier4)
PIXMILL_DECLARE_ROW_PAIR(tier5)
#undef PIXMILL_DECLARE_ROW_PAIR
// The emulated tier 5 exists only when the build has the emulation.
namespace tier5emu {
__attribute__((weak)) void YCbCr420RowPair(bool aligned, const uint8_t* y0, const uint8_t* y1, const uint8_t* cbRow,
                                           const uint8_t* crRow, uint8_t* d0, uint8_t* d1, int32_t pairs,
                                           uint8_t alpha);
}
}  // namespace pixmill

namespace pixmill::test {
namespace {

using SemiFn = Status(const uint8_t*, int32_t, const uint8_t*, int32_t, uint8_t*, int32_t, ImageSize, uint8_t);
using PlanarFn = Status(const uint8_t* const*, const int32_t*, uint8_t*, int32_t, ImageSize, uint8_t);
using RowPairFn = void(bool, const uint8_t*, const uint8_t*, const uint8_t*, const uint8_t*, uint8_t*, uint8_t*,
                       int32_t, uint8_t);

constexpr int kNv12 = 11, kNv21 = 12, kPlanar = 13;

using namespace ::pixmill::test::decode420_model;

// ---- layouts ----------------------------------------------------------------------

// Planes in the order luma, chroma, destination.
struct Layout {
    const char* name;
    int64_t pad[3];  // bytes added to the row length to form the step
    int sign[3];     // 1, -1 or 0 (zero step)
};
const Layout kLayouts[] = {
    {"tight", {0, 0, 0}, {1, 1, 1}},
    {"padded", {7, 3, 9}, {1, 1, 1}},
    {"negative", {3, 0, 5}, {-1, -1, -1}},
    {"zero luma step", {5, 5, 5}, {0, 1, 1}},
    {"zero chroma step", {1, 1, 1}, {1, 0, 1}},
    {"zero destination step", {2, 2, 2}, {1, 1, 0}},
    {"mixed", {16, 1, 0}, {-1, 1, -1}},
};

int64_t StepOf(const Layout& l, int k, int64_t rowBytes) { return l.sign[k] * (rowBytes + l.pad[k]); }

// Sizes covering pair counts 1..40 (every split of every tier), odd and even
// widths and heights.
struct Size {
    int width, height;
};
std::vector<Size> Sizes() {
    std::vector<Size> s;
    for (int pairs = 1; pairs <= 40; ++pairs) s.push_back({2 * pairs + (pairs % 3 == 1), 2 + pairs % 4});
    return s;
}

class Decode420 : public TierTest {
protected:
    // One semi-planar call on guarded planes against the model: the luma
    // rows hold exactly the 2 x pairs bytes that may be read, the chroma rows
    // 2 x pairs bytes, the luma plane only the rows of whole row pairs, and
    // the destination the whole image (the odd column and row must stay).
    void CheckSemiPlanar(bool nv21, Size sz, const Layout& l, Place place, int offset, uint32_t seed) {
        SemiFn* fn = V<SemiFn>(nv21 ? kNv21 : kNv12);
        const int pairs = sz.width / 2, rowPairs = sz.height / 2;
        GuardedImage luma(2 * pairs, 2 * rowPairs, StepOf(l, 0, sz.width), place, offset);
        GuardedImage chroma(2 * pairs, rowPairs, StepOf(l, 1, 2 * pairs), place, (offset + 3) & 63);
        GuardedImage dst(4 * size_t(sz.width), sz.height, StepOf(l, 2, 4 * sz.width), place, (offset * 5) & 63);
        luma.Randomise(seed);
        chroma.Randomise(seed + 1);
        dst.Randomise(seed + 2);
        std::vector<uint8_t> want = dst.Bytes();
        const uint8_t alpha = uint8_t(seed * 37);
        const uint8_t* c = chroma.base();
        const int32_t cs = chroma.step();
        const int t = tier();
        const Status expect = ModelWalk(
            luma.base(), luma.step(),
            [&](int64_t i, int64_t j, int& cb, int& cr) {
                const uint8_t* p = c + i * cs + 2 * j;
                cb = nv21 ? p[1] : p[0];
                cr = nv21 ? p[0] : p[1];
            },
            dst.BaseIn(want), dst.step(), {sz.width, sz.height}, alpha,
            [&](int64_t j, int64_t n) { return SemiPlanarArith(t, nv21, j, n); });
        const std::vector<uint8_t> lumaBefore = luma.Bytes(), chromaBefore = chroma.Bytes();
        ASSERT_EQ(fn(luma.base(), luma.step(), c, cs, dst.base(), dst.step(), {sz.width, sz.height}, alpha), expect);
        ASSERT_TRUE(dst.Bytes() == want) << (nv21 ? "Nv21" : "Nv12") << " " << l.name << " " << sz.width << "x"
                                         << sz.height;
        ASSERT_TRUE(luma.Bytes() == lumaBefore && chroma.Bytes() == chromaBefore) << "source written";
    }

    void CheckPlanar(Size sz, const Layout& l, Place place, int offset, uint32_t seed) {
        PlanarFn* fn = V<PlanarFn>(kPlanar);
        const int pairs = sz.width / 2, rowPairs = sz.height / 2;
        GuardedImage luma(2 * pairs, 2 * rowPairs, StepOf(l, 0, sz.width), place, offset);
        GuardedImage cb(pairs, rowPairs, StepOf(l, 1, pairs), place, (offset + 1) & 63);
        GuardedImage cr(pairs, rowPairs, -StepOf(l, 1, pairs + 3), place, (offset + 9) & 63);
        GuardedImage dst(4 * size_t(sz.width), sz.height, StepOf(l, 2, 4 * sz.width), place, offset);
        luma.Randomise(seed);
        cb.Randomise(seed + 1);
        cr.Randomise(seed + 2);
        dst.Randomise(seed + 3);
        std::vector<uint8_t> want = dst.Bytes();
        const uint8_t alpha = uint8_t(seed * 11);
        const int t = tier();
        const Status expect = ModelWalk(
            luma.base(), luma.step(),
            [&](int64_t i, int64_t j, int& b, int& r) {
                b = cb.row(int(i))[j];
                r = cr.row(int(i))[j];
            },
            dst.BaseIn(want), dst.step(), {sz.width, sz.height}, alpha,
            [&](int64_t j, int64_t n) { return PlanarArith(t, j, n); });
        const uint8_t* planes[3] = {luma.base(), cb.base(), cr.base()};
        const int32_t steps[3] = {luma.step(), cb.step(), cr.step()};
        ASSERT_EQ(fn(planes, steps, dst.base(), dst.step(), {sz.width, sz.height}, alpha), expect);
        ASSERT_TRUE(dst.Bytes() == want) << l.name << " " << sz.width << "x" << sz.height << " offset " << offset;
    }
};

TEST_P(Decode420, SemiPlanarMatchesModel) {
    uint32_t seed = 1;
    for (bool nv21 : {false, true})
        for (const Layout& l : kLayouts)
            for (const Size& sz : Sizes())
                for (Place place : {Place::End, Place::Start}) CheckSemiPlanar(nv21, sz, l, place, 0, seed++);
}

// Long rows, and a call whose destination is large enough (16 MiB) for the
// wide runs to write the two rows of a row pair one after the other, with the
// run of 8 and the table pairs after them; a zero destination step keeps the
// alternating order.
TEST_P(Decode420, LongRowsAndLargeImagesMatchModel) {
    uint32_t seed = 500;
    for (const Layout& l : kLayouts)
        for (int width : {2090, 4177}) {
            CheckSemiPlanar(false, {width, 4}, l, Place::End, 0, seed++);
            CheckPlanar({width, 3}, l, Place::Start, 0, seed++);
        }
    for (int k : {0, 5, 6}) {
        const Layout& l = kLayouts[k];  // tight, zero destination step, mixed (negative destination step)
        CheckSemiPlanar(true, {4177, 1011}, l, Place::Start, 0, seed++);
        CheckPlanar({4177, 1010}, l, Place::End, 0, seed++);
    }
}

TEST_P(Decode420, SemiPlanarAnyAlignment) {
    uint32_t seed = 99;
    for (bool nv21 : {false, true})
        for (int offset = 0; offset < 64; offset += 5)
            for (int width : {33, 64})
                CheckSemiPlanar(nv21, {width, 4}, kLayouts[1], Place::Offset, offset, seed++);
}

TEST_P(Decode420, PlanarMatchesModel) {
    uint32_t seed = 7;
    for (const Layout& l : kLayouts)
        for (const Size& sz : Sizes())
            for (Place place : {Place::End, Place::Start}) CheckPlanar(sz, l, place, 0, seed++);
}

// Aligned row pairs take the aligned converter (16-byte aligned rows and
// steps), the others the unaligned one; both match the model.
TEST_P(Decode420, PlanarAlignedAndUnalignedRows) {
    uint32_t seed = 300;
    for (int offset : {0, 16, 32, 1, 8, 24})
        for (int width : {16, 32, 38, 57, 64, 90}) {
            // Luma and destination steps multiples of 16.
            const Layout l{"aligned", {(16 - width % 16) % 16, 2, (16 - 4 * width % 16) % 16}, {1, 1, 1}};
            CheckPlanar({width, 4}, l, Place::Offset, offset, seed++);
        }
}

// The two converters directly: the same bytes on 16-byte aligned rows.
TEST_P(Decode420, PlanarConvertersAgree) {
    RowPairFn* const fns[] = {tier0::YCbCr420RowPair, tier1::YCbCr420RowPair, tier2::YCbCr420RowPair,
                              tier3::YCbCr420RowPair, tier4::YCbCr420RowPair, tier5::YCbCr420RowPair};
    RowPairFn* fn = GetParam().emulated ? tier5emu::YCbCr420RowPair : fns[tier()];
    if (fn == nullptr) GTEST_SKIP() << "the emulated tier 5 is not built";
    Rng rng(5);
    alignas(64) uint8_t y[2][96], c[2][48], a[2][384], u[2][384];
    for (int pairs = 1; pairs <= 40; ++pairs) {
        for (auto& row : y)
            for (uint8_t& v : row) v = rng.Byte();
        for (auto& row : c)
            for (uint8_t& v : row) v = rng.Byte();
        std::memset(a, 0x5A, sizeof a);
        std::memset(u, 0x5A, sizeof u);
        fn(true, y[0], y[1], c[0], c[1], a[0], a[1], pairs, 200);
        fn(false, y[0], y[1], c[0], c[1], u[0], u[1], pairs, 200);
        ASSERT_EQ(std::memcmp(a, u, sizeof a), 0) << pairs;
        for (int k = 0; k < 2; ++k)
            for (int col = 0; col < 2 * pairs; ++col) {
                const ModelArith m = PlanarArith(tier(), col / 2, pairs);
                const Bgr want = m(y[k][col], c[0][col / 2], c[1][col / 2]);
                ASSERT_TRUE((Bgr{a[k][4 * col], a[k][4 * col + 1], a[k][4 * col + 2]} == want)) << pairs << " " << col;
            }
    }
}

// ---- worked values ----------------------------------------------------------------

// One row pair of `pairs` identical pairs: every pixel's B, G, R.
std::vector<Bgr> SemiPlanarUniform(SemiFn* fn, int pairs, int luma, int first, int second) {
    std::vector<uint8_t> y(2 * pairs, uint8_t(luma)), c(2 * pairs), d(8 * pairs * 2, 0);
    for (int j = 0; j < pairs; ++j) {
        c[2 * j] = uint8_t(first);
        c[2 * j + 1] = uint8_t(second);
    }
    EXPECT_EQ(fn(y.data(), 0, c.data(), 0, d.data(), 8 * pairs, {2 * pairs, 2}, 9), StatusOk);
    std::vector<Bgr> out;
    for (int p = 0; p < 4 * pairs; ++p) {
        out.push_back({d[4 * p], d[4 * p + 1], d[4 * p + 2]});
        EXPECT_EQ(d[4 * p + 3], 9);
    }
    return out;
}

TEST_P(Decode420, SemiPlanarWorkedValues) {
    SemiFn* nv12 = V<SemiFn>(kNv12);
    SemiFn* nv21 = V<SemiFn>(kNv21);
    for (int pairs : {1, 4, 8, 16, 25}) {
        // The same bytes mean different colours to the two exports.
        for (const Bgr& p : SemiPlanarUniform(nv12, pairs, 145, 54, 34)) ASSERT_TRUE((p == Bgr{1, 255, 0})) << p.b << "," << p.g << "," << p.r;
        for (const Bgr& p : SemiPlanarUniform(nv21, pairs, 145, 54, 34)) ASSERT_TRUE((p == Bgr{0, 247, 32}));
        // White: NV21 green 254 in tiers 1 to 3.
        for (const Bgr& p : SemiPlanarUniform(nv12, pairs, 235, 128, 128)) ASSERT_TRUE((p == Bgr{255, 255, 255}));
        const int g = tier() >= 1 && tier() <= 3 ? 254 : 255;
        for (const Bgr& p : SemiPlanarUniform(nv21, pairs, 235, 128, 128)) ASSERT_TRUE((p == Bgr{255, g, 255}));
    }
    // Luma 0, Cb 255, Cr 0: blue 237 with CentredSet1, 238 otherwise; tiers
    // 4 and 5 use CentredSet1 for 8 x floor(n / 8) pairs.
    for (int pairs : {7, 8, 16, 25})
        for (bool isNv21 : {false, true}) {
            const std::vector<Bgr> px =
                isNv21 ? SemiPlanarUniform(nv21, pairs, 0, 0, 255) : SemiPlanarUniform(nv12, pairs, 0, 255, 0);
            for (int p = 0; p < 4 * pairs; ++p) {
                const int pair = (p % (2 * pairs)) / 2;
                const bool centred = tier() >= 4 && pair < 8 * (pairs / 8);
                ASSERT_EQ(px[p].b, centred ? 237 : 238) << "pairs " << pairs << " pixel " << p;
            }
        }
}

TEST_P(Decode420, PlanarWorkedValues) {
    PlanarFn* fn = V<PlanarFn>(kPlanar);
    auto run = [&](int pairs, int luma, int cbv, int crv) {
        std::vector<uint8_t> y(2 * pairs, uint8_t(luma)), cb(pairs, uint8_t(cbv)), cr(pairs, uint8_t(crv));
        std::vector<uint8_t> d(8 * pairs * 2);
        const uint8_t* planes[3] = {y.data(), cb.data(), cr.data()};
        const int32_t steps[3] = {0, 0, 0};
        EXPECT_EQ(fn(planes, steps, d.data(), 8 * pairs, {2 * pairs, 2}, 1), StatusOk);
        std::vector<Bgr> out;
        for (int p = 0; p < 4 * pairs; ++p) out.push_back({d[4 * p], d[4 * p + 1], d[4 * p + 2]});
        return out;
    };
    for (int pairs : {1, 3, 4, 5, 8, 13}) {
        const std::vector<Bgr> a = run(pairs, 184, 136, 91), b = run(pairs, 128, 128, 128);
        for (int p = 0; p < 4 * pairs; ++p) {
            const int pair = (p % (2 * pairs)) / 2;
            const bool tableTail = tier() == 0 && pair >= 4 * (pairs / 4);
            ASSERT_TRUE((a[p] == (tableTail ? Bgr{212, 222, 137} : Bgr{212, 223, 136}))) << pairs << " " << p;
            ASSERT_TRUE((b[p] == (tier() == 0 ? Bgr{130, 130, 130} : Bgr{130, 131, 130}))) << pairs << " " << p;
        }
    }
}

// ---- validation and degenerate sizes --------------------------------------------

TEST_P(Decode420, SemiPlanarValidationOrder) {
    SemiFn* nv12 = V<SemiFn>(kNv12);
    SemiFn* nv21 = V<SemiFn>(kNv21);
    uint8_t y[8] = {}, c[8] = {}, d[64];
    std::memset(d, 0xEE, sizeof d);
    const int32_t neg = int32_t(0x80000000u);
    struct Case {
        bool nullLuma, nullChroma, nullDst;
        ImageSize size;
        Status nv12, nv21;
    };
    const Case cases[] = {
        {true, false, false, {2, 2}, StatusNullPointer, StatusNullPointer},
        {false, true, false, {2, 2}, StatusNullPointer, StatusNullPointer},
        {false, false, true, {2, 2}, StatusNullPointer, StatusNullPointer},
        {false, false, false, {0, 2}, StatusSizeError, StatusSizeError},
        {false, false, false, {2, 0}, StatusSizeError, StatusSizeError},
        {false, false, false, {-2, 2}, StatusSizeError, StatusSizeError},
        {false, false, false, {2, neg}, StatusSizeError, StatusSizeError},
        // A null pointer with a bad size: NV12 checks pointers first, NV21 the size.
        {true, false, false, {0, 2}, StatusNullPointer, StatusSizeError},
        {false, true, false, {2, -1}, StatusNullPointer, StatusSizeError},
        {false, false, true, {0, 0}, StatusNullPointer, StatusSizeError},
    };
    for (const Case& k : cases) {
        const uint8_t* ly = k.nullLuma ? nullptr : y;
        const uint8_t* lc = k.nullChroma ? nullptr : c;
        uint8_t* ld = k.nullDst ? nullptr : d;
        EXPECT_EQ(nv12(ly, 2, lc, 2, ld, 8, k.size, 0), k.nv12);
        EXPECT_EQ(nv21(ly, 2, lc, 2, ld, 8, k.size, 0), k.nv21);
    }
    for (uint8_t v : d) ASSERT_EQ(v, 0xEE);
}

TEST_P(Decode420, PlanarValidationOrder) {
    PlanarFn* fn = V<PlanarFn>(kPlanar);
    uint8_t y[8] = {}, cb[4] = {}, cr[4] = {}, d[64];
    std::memset(d, 0xEE, sizeof d);
    const int32_t steps[3] = {2, 1, 1};
    const uint8_t* ok[3] = {y, cb, cr};
    for (int k = 0; k < 3; ++k) {
        const uint8_t* planes[3] = {y, cb, cr};
        planes[k] = nullptr;
        EXPECT_EQ(fn(planes, steps, d, 8, {2, 2}, 0), StatusNullPointer) << k;
        // The size is checked before the plane pointers.
        EXPECT_EQ(fn(planes, steps, d, 8, {0, 2}, 0), StatusSizeError) << k;
        EXPECT_EQ(fn(planes, steps, d, 8, {2, -2}, 0), StatusSizeError) << k;
    }
    EXPECT_EQ(fn(nullptr, steps, d, 8, {0, 2}, 0), StatusNullPointer);
    EXPECT_EQ(fn(ok, steps, nullptr, 8, {0, 2}, 0), StatusNullPointer);
    EXPECT_EQ(fn(ok, steps, d, 8, {2, 0}, 0), StatusSizeError);
    EXPECT_EQ(fn(ok, nullptr, d, 8, {2, 2}, 0), StatusNullPointer);  // no step array: refused, not read
    for (uint8_t v : d) ASSERT_EQ(v, 0xEE);
}

// A width or height of 1 leaves no pair or no row pair: nothing is read or
// written (the planes are empty guarded regions) and the result is 35.
TEST_P(Decode420, WidthOrHeightOneWritesNothing) {
    SemiFn* nv12 = V<SemiFn>(kNv12);
    SemiFn* nv21 = V<SemiFn>(kNv21);
    PlanarFn* planar = V<PlanarFn>(kPlanar);
    for (Size sz : {Size{1, 1}, Size{1, 6}, Size{7, 1}, Size{40, 1}}) {
        GuardedImage src(1, 1, 1, Place::Start);  // any read lands in the guard page before it
        GuardedImage dst(4 * size_t(sz.width), sz.height, 4 * sz.width, Place::End);
        dst.Randomise(3);
        const std::vector<uint8_t> before = dst.Bytes();
        const uint8_t* p = src.base() - 1;
        EXPECT_EQ(nv12(p, 0, p, 0, dst.base(), dst.step(), {sz.width, sz.height}, 0), StatusOddSize);
        EXPECT_EQ(nv21(p, 0, p, 0, dst.base(), dst.step(), {sz.width, sz.height}, 0), StatusOddSize);
        const uint8_t* planes[3] = {p, p, p};
        const int32_t steps[3] = {0, 0, 0};
        EXPECT_EQ(planar(planes, steps, dst.base(), dst.step(), {sz.width, sz.height}, 0), StatusOddSize);
        EXPECT_TRUE(dst.Bytes() == before) << sz.width << "x" << sz.height;
    }
}

PIXMILL_ALL_TIERS(Decode420);

}  // namespace
}  // namespace pixmill::test
