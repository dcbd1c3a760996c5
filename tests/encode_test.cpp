// The three 4:2:0 encoders in every tier against the reference models of
// their forms, on guarded images, plus the worked values that pin the
// models and the validation order of each export.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

#include "frame/features.h"
#include "tests/encode_models.h"
#include "tests/harness/guarded.h"
#include "tests/harness/tiers.h"

namespace pixmill::test {
namespace {

using PlanesFn = Status(const uint8_t*, int32_t, uint8_t* const*, const int32_t*, ImageSize);
using Nv12Fn = Status(const uint8_t*, int32_t, uint8_t*, int32_t, uint8_t*, int32_t, ImageSize);

struct Layout {
    const char* name;
    int srcPad, lumaPad, chromaPad;     // bytes added to each row length to form the step
    int srcSign, lumaSign, chromaSign;  // 1, -1, or 0 for a zero step
};
const Layout kLayouts[] = {
    {"tight", 0, 0, 0, 1, 1, 1},
    {"padded", 12, 3, 5, 1, 1, 1},
    {"negative", 4, 0, 2, -1, -1, -1},
    {"zero source step", 0, 1, 0, 0, 1, 1},
    {"zero destination steps", 8, 0, 0, 1, 0, 0},
};

// Sets every meaningful source byte to 0, 1, 254 or 255, so block sums reach
// the ends of their range.
void Extremes(GuardedImage& img, uint32_t seed) {
    Rng rng(seed);
    const uint8_t values[4] = {0, 1, 254, 255};
    for (int y = 0; y < img.height(); ++y)
        for (size_t i = 0; i < img.rowBytes(); ++i) img.row(y)[i] = values[rng.Next() >> 62];
}

// One call of export `ordinal` on guarded images of the converted extent only
// (the even rows, the even columns): the odd last column and row lie outside
// the source mapping, so reading them faults at the guard page (Place::End).
// Every accessible byte of every destination is compared with the model, which
// checks the written samples and the untouched sentinels at once.
using Filler = void (*)(GuardedImage&, uint32_t);
void RunCase(int ordinal, int tier, void* fn, int width, int height, const Layout& l, Place place, uint32_t seed,
             Filler fill = nullptr) {
    const int e = width & ~1, rows = height & ~1;
    const int chromaBytes = ordinal == 10 ? e : e / 2;
    GuardedImage src(4 * size_t(e), rows, int64_t(l.srcSign) * (4 * width + l.srcPad), place);
    GuardedImage luma(e, rows, int64_t(l.lumaSign) * (width + l.lumaPad), place);
    GuardedImage c1(chromaBytes, rows / 2, int64_t(l.chromaSign) * (chromaBytes + l.chromaPad), place);
    GuardedImage c2(ordinal == 10 ? 1 : chromaBytes, rows / 2, int64_t(l.chromaSign) * (chromaBytes + 2 * l.chromaPad),
                    place);
    src.Randomise(seed);
    if (fill) fill(src, seed);
    luma.Randomise(seed + 1);
    c1.Randomise(seed + 2);
    c2.Randomise(seed + 3);
    std::vector<uint8_t> srcCopy = src.Bytes(), wantLuma = luma.Bytes(), want1 = c1.Bytes(), want2 = c2.Bytes();
    const std::vector<uint8_t> untouched2 = c2.Bytes();
    const ImageSize size{width, height};
    Status got;
    if (ordinal == 10) {
        model::Convert(ordinal, tier, src.BaseIn(srcCopy), src.step(), luma.BaseIn(wantLuma), luma.step(),
                       c1.BaseIn(want1), c1.step(), c1.BaseIn(want1) + 1, c1.step(), 2, size);
        got =
            reinterpret_cast<Nv12Fn*>(fn)(src.base(), src.step(), luma.base(), luma.step(), c1.base(), c1.step(), size);
    } else {
        model::Convert(ordinal, tier, src.BaseIn(srcCopy), src.step(), luma.BaseIn(wantLuma), luma.step(),
                       c1.BaseIn(want1), c1.step(), c2.BaseIn(want2), c2.step(), 1, size);
        uint8_t* const planes[3] = {luma.base(), c1.base(), c2.base()};
        const int32_t steps[3] = {luma.step(), c1.step(), c2.step()};
        got = reinterpret_cast<PlanesFn*>(fn)(src.base(), src.step(), planes, steps, size);
    }
    const Status want = ((width | height) & 1) ? StatusOddSize : StatusOk;
    ASSERT_EQ(got, want) << "width " << width << " height " << height;
    const auto where = [&] {
        return std::string(l.name) + " width " + std::to_string(width) + " height " + std::to_string(height);
    };
    ASSERT_TRUE(luma.Bytes() == wantLuma) << "luma, " << where();
    ASSERT_TRUE(c1.Bytes() == want1) << "chroma 1, " << where();
    if (ordinal == 10)
        ASSERT_TRUE(c2.Bytes() == untouched2);
    else
        ASSERT_TRUE(c2.Bytes() == want2) << "chroma 2, " << where();
    ASSERT_TRUE(src.Bytes() == srcCopy) << "source written";
}

// Colours at the exact rounding boundaries of the integer scalar forms, where
// an offset or coefficient off by one changes the result: the luma numerator
// of each export, and for blocks of four equal pixels the Cb and Cr
// numerators, a multiple of 65536 (2^18 for the block sums). Each is solved
// for one channel through the inverse of its odd coefficient modulo 65536.
uint32_t InverseMod65536(uint32_t odd) {
    uint32_t x = odd;  // Newton steps double the correct low bits
    for (int i = 0; i < 5; ++i) x *= 2 - odd * x;
    return x & 0xFFFF;
}
const std::vector<std::array<uint8_t, 3>>& BoundaryColours() {
    static const std::vector<std::array<uint8_t, 3>> colours = [] {
        std::vector<std::array<uint8_t, 3>> c;
        const auto solve = [](int64_t rest, uint32_t coefficient) {  // x with coefficient * x + rest = 0 mod 65536
            return uint32_t((uint64_t(-rest) & 0xFFFF) * InverseMod65536(coefficient) & 0xFFFF);
        };
        for (int p = 0; p < 256; ++p)
            for (int q = 0; q < 256; ++q) {
                uint32_t x;
                // Studio luma, solved for R; Cb (SB = 4B ...) for R; Cr for B.
                if ((x = solve(6423 * p + 33030 * q + 1081344, 16843)) < 256)
                    c.push_back({uint8_t(p), uint8_t(q), uint8_t(x)});
                if ((x = solve(-(28770 * p - 19071 * q + 8396800), 9699)) < 256)
                    c.push_back({uint8_t(p), uint8_t(q), uint8_t(x)});
                if ((x = solve(-(28770 * p - 24117 * q + 8396800), 4653)) < 256)
                    c.push_back({uint8_t(x), uint8_t(q), uint8_t(p)});
                // Analog luma, solved for R.
                if ((x = solve(7471 * p + 38470 * q, 19595)) < 256) c.push_back({uint8_t(p), uint8_t(q), uint8_t(x)});
            }
        return c;
    }();
    return colours;
}
// Fills the source with 2 x 2 blocks of boundary colours, in order from `seed`.
void BoundaryBlocks(GuardedImage& img, uint32_t seed) {
    const auto& colours = BoundaryColours();
    size_t k = seed;
    for (int y = 0; y + 1 < img.height(); y += 2)
        for (size_t x = 0; x + 8 <= img.rowBytes(); x += 8, ++k) {
            const auto& c = colours[k % colours.size()];
            for (int dy = 0; dy < 2; ++dy)
                for (int dx = 0; dx < 8; dx += 4) std::memcpy(img.row(y + dy) + x + dx, c.data(), 3);
        }
}

class Encode : public TierTest {
protected:
    void* Fn(int ordinal) const { return Variant<void>(ordinal, GetParam()); }

    // Every width 2..40 and 62..66 (around each split of every tier), odd
    // heights, each layout, random pixels.
    void AcrossSplits(int ordinal) {
        void* fn = Fn(ordinal);
        ASSERT_NE(fn, nullptr);
        std::vector<int> widths;
        for (int w = 2; w <= 40; ++w) widths.push_back(w);
        for (int w = 62; w <= 66; ++w) widths.push_back(w);
        const int heights[] = {2, 3, 5};
        int n = 0;
        for (const Layout& l : kLayouts)
            for (int w : widths)
                for (int h : heights) {
                    const Place place = (w + h) % 2 ? Place::End : Place::Start;
                    RunCase(ordinal, tier(), fn, w, h, l, place, uint32_t(++n * 7919 + ordinal));
                    if (HasFatalFailure()) return;
                }
    }

    // Larger random and extreme images with a few rows.
    void Samples(int ordinal) {
        void* fn = Fn(ordinal);
        ASSERT_NE(fn, nullptr);
        const int sizes[][2] = {{200, 9}, {255, 6}, {1026, 4}, {97, 13}};
        uint32_t seed = 11;
        for (const auto& s : sizes)
            for (Filler extremes : {Filler(nullptr), Filler(Extremes)}) {
                RunCase(ordinal, tier(), fn, s[0], s[1], kLayouts[1], Place::End, ++seed, extremes);
                RunCase(ordinal, tier(), fn, s[0], s[1], kLayouts[2], Place::Start, ++seed, extremes);
                if (HasFatalFailure()) return;
            }
    }
};

// Every boundary colour once through the scalar form of every tier (width 2)
// and through the vector and scalar parts of a row (width 70).
TEST_P(Encode, RoundingBoundariesMatchModel) {
    const int blocks = int(BoundaryColours().size());
    ASSERT_GT(blocks, 500);
    for (int ordinal : {8, 9, 10}) {
        void* fn = Fn(ordinal);
        RunCase(ordinal, tier(), fn, 2, 2 * blocks, kLayouts[0], Place::End, 0, BoundaryBlocks);
        RunCase(ordinal, tier(), fn, 70, 2 * (blocks / 35 + 1), kLayouts[1], Place::Start, 3, BoundaryBlocks);
        if (HasFatalFailure()) return;
    }
}

TEST_P(Encode, YCbCr420MatchesModelAcrossSplits) { AcrossSplits(8); }
TEST_P(Encode, Yuv420MatchesModelAcrossSplits) { AcrossSplits(9); }
TEST_P(Encode, Nv12MatchesModelAcrossSplits) { AcrossSplits(10); }
TEST_P(Encode, LargerImagesMatchModel) {
    for (int ordinal : {8, 9, 10}) {
        Samples(ordinal);
        if (HasFatalFailure()) return;
    }
}

// ---- worked values --------------------------------------------------------

struct Converted {
    std::vector<uint8_t> y0, y1, c1, c2;  // luma rows 0 and 1; Cb/U and Cr/V of each block
};

// Converts a width x 2 BGRA image with tight steps.
Converted Convert2Rows(int ordinal, void* fn, int width, const std::vector<uint8_t>& bgra) {
    Converted out;
    out.y0.assign(width, 0);
    out.y1.assign(width, 0);
    out.c1.assign(width / 2, 0);
    out.c2.assign(width / 2, 0);
    Status s;
    if (ordinal == 10) {
        std::vector<uint8_t> c(width);
        std::vector<uint8_t> luma(2 * width);
        s = reinterpret_cast<Nv12Fn*>(fn)(bgra.data(), 4 * width, luma.data(), width, c.data(), width, {width, 2});
        std::memcpy(out.y0.data(), luma.data(), width);
        std::memcpy(out.y1.data(), luma.data() + width, width);
        for (int j = 0; j < width / 2; ++j) {
            out.c1[j] = c[2 * j];
            out.c2[j] = c[2 * j + 1];
        }
    } else {
        std::vector<uint8_t> luma(2 * width);
        uint8_t* const planes[3] = {luma.data(), out.c1.data(), out.c2.data()};
        const int32_t steps[3] = {width, width / 2, width / 2};
        s = reinterpret_cast<PlanesFn*>(fn)(bgra.data(), 4 * width, planes, steps, {width, 2});
        std::memcpy(out.y0.data(), luma.data(), width);
        std::memcpy(out.y1.data(), luma.data() + width, width);
    }
    EXPECT_EQ(s, StatusOk);
    return out;
}
std::vector<uint8_t> UniformImage(int width, int b, int g, int r) {
    std::vector<uint8_t> v(8 * size_t(width));
    for (int p = 0; p < 2 * width; ++p) {
        v[4 * p] = uint8_t(b);
        v[4 * p + 1] = uint8_t(g);
        v[4 * p + 2] = uint8_t(r);
        v[4 * p + 3] = uint8_t(p * 37);  // alpha is ignored
    }
    return v;
}

struct Worked {
    int b, g, r;
    int y, c1, c2;  // -1: not checked
};
void ExpectUniform(int ordinal, void* fn, int width, const Worked& w, const char* form) {
    const Converted c = Convert2Rows(ordinal, fn, width, UniformImage(width, w.b, w.g, w.r));
    const auto what = [&] {
        return std::string(form) + " (" + std::to_string(w.b) + "," + std::to_string(w.g) + "," + std::to_string(w.r) +
               ") width " + std::to_string(width);
    };
    for (int x = 0; x < width && w.y >= 0; ++x) {
        EXPECT_EQ(c.y0[x], w.y) << what() << " column " << x;
        EXPECT_EQ(c.y1[x], w.y) << what() << " column " << x;
    }
    for (int j = 0; j < width / 2 && w.c1 >= 0; ++j) {
        EXPECT_EQ(c.c1[j], w.c1) << what() << " block " << j;
        EXPECT_EQ(c.c2[j], w.c2) << what() << " block " << j;
    }
}

// Width 2 is below every vector split (scalar form in every tier); width 16
// lies wholly in the vector form of tiers 1 to 5.
TEST_P(Encode, YCbCr420WorkedValues) {
    void* fn = Fn(8);
    const bool vec = tier() >= 1, wide = tier() >= 4;
    for (int w : {2, 16}) {
        const bool v = vec && w == 16;
        ExpectUniform(8, fn, w, {0, 0, 0, 16, 128, 128}, "black");
        ExpectUniform(8, fn, w, {255, 255, 255, 235, 128, 128}, "white");
        ExpectUniform(8, fn, w, {0, 3, 70, v ? 35 : 36, -1, -1}, "luma of (0, 3, 70)");
        ExpectUniform(8, fn, w, {0, 2, 24, -1, v ? 124 : 123, v && wide ? 138 : 137}, "chroma of (0, 2, 24)");
    }
}

TEST_P(Encode, Yuv420WorkedValues) {
    void* fn = Fn(9);
    for (int w : {2, 16}) {
        const bool v = tier() >= 1 && w == 16;
        ExpectUniform(9, fn, w, {255, 255, 255, v ? 254 : 255, 128, 128}, "white");
        ExpectUniform(9, fn, w, {0, 0, 0, 0, 128, 128}, "black");
    }
}

// Rows of the table of equal blocks: the binary32, vector and integer scalar
// results. Tier 0 is binary32 at every width; tiers 1 to 5 use the vector form
// at width 8 and the integer scalar form at width 2.
TEST_P(Encode, Nv12WorkedValues) {
    void* fn = Fn(10);
    struct Row {
        int b, g, r;
        int f[3], v[3], s[3];
    };
    const Row rows[] = {
        {0, 0, 0, {16, 128, 128}, {16, 128, 128}, {16, 128, 128}},
        {255, 255, 255, {235, 128, 128}, {235, 128, 128}, {235, 128, 128}},
        {0, 0, 7, {18, 127, 131}, {17, 127, 131}, {18, 127, 131}},
        {0, 255, 140, {181, 33, 96}, {180, 33, 95}, {180, 33, 95}},
        {0, 0, 14, {20, 126, 134}, {19, 125, 134}, {20, 126, 134}},
    };
    for (const Row& r : rows)
        for (int w : {2, 8}) {
            const int* want = tier() == 0 ? r.f : w == 8 ? r.v : r.s;
            ExpectUniform(10, fn, w, {r.b, r.g, r.r, want[0], want[1], want[2]}, "nv12");
        }
}

// (40, 26, 68): the two addition orders of the binary32 luma (tier 0) differ.
TEST(EncodeNv12Tier0, LumaOrderOfBlockPixel0) {
    void* fn = TierVariant(10, 0);
    for (int w : {2, 8, 10, 18}) {
        const Converted c = Convert2Rows(10, fn, w, UniformImage(w, 40, 26, 68));
        for (int x = 0; x < w; ++x) {
            EXPECT_EQ(c.y0[x], x % 2 == 0 ? 50 : 51) << "width " << w << " column " << x;
            EXPECT_EQ(c.y1[x], 51) << "width " << w << " column " << x;
        }
    }
}

// Colours whose forms differ show the split column by column.
TEST_P(Encode, SplitColumnsShowInWorkedColours) {
    const int t = tier();
    {  // BgraToYCbCr420, (0, 3, 70): vector luma 35, scalar 36.
        const int width = 22;
        const int vectorEnd = t == 0 ? 0 : t <= 3 ? 20 : 16;
        const Converted c = Convert2Rows(8, Fn(8), width, UniformImage(width, 0, 3, 70));
        for (int x = 0; x < width; ++x) EXPECT_EQ(c.y0[x], x < vectorEnd ? 35 : 36) << "column " << x;
    }
    {  // BgraToYuv420, white: vector luma 254, scalar 255.
        const int width = 30;
        const int vectorEnd = t == 0 ? 0 : 16;
        const Converted c = Convert2Rows(9, Fn(9), width, UniformImage(width, 255, 255, 255));
        for (int x = 0; x < width; ++x) EXPECT_EQ(c.y1[x], x < vectorEnd ? 254 : 255) << "column " << x;
    }
    if (t >= 1) {  // BgraToNv12 width 10, (0, 0, 7): columns 0..7 vector (17), 8 and 9 scalar (18).
        const Converted c = Convert2Rows(10, Fn(10), 10, UniformImage(10, 0, 0, 7));
        for (int x = 0; x < 10; ++x) EXPECT_EQ(c.y0[x], x < 8 ? 17 : 18) << "column " << x;
    }
}

// The models themselves against the worked values.
TEST(EncodeModels, WorkedValues) {
    using namespace model;
    EXPECT_EQ(StudioScalar(Uniform(0, 3, 70)).y[0], 36);
    EXPECT_EQ(StudioVector(Uniform(0, 3, 70), false).y[0], 35);
    EXPECT_EQ(StudioVector(Uniform(0, 3, 70), true).y[0], 35);
    const Out s = StudioScalar(Uniform(0, 2, 24)), v13 = StudioVector(Uniform(0, 2, 24), false),
              v45 = StudioVector(Uniform(0, 2, 24), true);
    EXPECT_EQ(s.c1, 123);
    EXPECT_EQ(s.c2, 137);
    EXPECT_EQ(v13.c1, 124);
    EXPECT_EQ(v13.c2, 137);
    EXPECT_EQ(v45.c1, 124);
    EXPECT_EQ(v45.c2, 138);
    EXPECT_EQ(AnalogScalar(Uniform(255, 255, 255)).y[0], 255);
    EXPECT_EQ(AnalogVector(Uniform(255, 255, 255)).y[0], 254);
    const Out f = Nv12Float(Uniform(40, 26, 68));
    EXPECT_EQ(f.y[0], 50);
    EXPECT_EQ(f.y[1], 51);
    EXPECT_EQ(f.y[3], 51);
    const Out nv = Nv12Vector(Uniform(0, 255, 140));
    EXPECT_EQ(nv.y[0], 180);
    EXPECT_EQ(nv.c1, 33);
    EXPECT_EQ(nv.c2, 95);
}

// ---- validation -----------------------------------------------------------

TEST_P(Encode, YCbCr420Validation) {
    auto* fn = V<PlanesFn>(8);
    std::vector<uint8_t> src(4 * 16, 9), y(16, 1), cb(4, 2), cr(4, 3);
    uint8_t* planes[3] = {y.data(), cb.data(), cr.data()};
    const int32_t steps[3] = {4, 2, 2};
    const auto untouched = [&] {
        return y == std::vector<uint8_t>(16, 1) && cb == std::vector<uint8_t>(4, 2) && cr == std::vector<uint8_t>(4, 3);
    };
    EXPECT_EQ(fn(nullptr, 16, planes, steps, {4, 4}), StatusNullPointer);
    EXPECT_EQ(fn(src.data(), 16, nullptr, steps, {4, 4}), StatusNullPointer);
    for (int k = 0; k < 3; ++k) {
        uint8_t* p = planes[k];
        planes[k] = nullptr;
        EXPECT_EQ(fn(src.data(), 16, planes, steps, {4, 4}), StatusNullPointer) << "plane " << k;
        EXPECT_EQ(fn(src.data(), 16, planes, steps, {1, 4}), StatusNullPointer) << "plane " << k;  // pointers first
        planes[k] = p;
    }
    for (ImageSize bad :
         {ImageSize{1, 4}, ImageSize{4, 1}, ImageSize{0, 4}, ImageSize{4, -2}, ImageSize{4, int32_t(0x80000000u)}})
        EXPECT_EQ(fn(src.data(), 16, planes, steps, bad), StatusSizeError) << bad.width << "x" << bad.height;
    EXPECT_TRUE(untouched());
    EXPECT_EQ(fn(src.data(), 16, planes, steps, {2, 2}), StatusOk);
    EXPECT_EQ(fn(src.data(), 16, planes, steps, {3, 2}), StatusOddSize);
    EXPECT_EQ(fn(src.data(), 16, planes, steps, {2, 3}), StatusOddSize);
}

TEST_P(Encode, Yuv420Validation) {
    auto* fn = V<PlanesFn>(9);
    std::vector<uint8_t> src(4 * 16, 9), y(16, 1), u(4, 2), v(4, 3);
    uint8_t* planes[3] = {y.data(), u.data(), v.data()};
    const int32_t steps[3] = {4, 2, 2};
    const auto untouched = [&] {
        return y == std::vector<uint8_t>(16, 1) && u == std::vector<uint8_t>(4, 2) && v == std::vector<uint8_t>(4, 3);
    };
    EXPECT_EQ(fn(nullptr, 16, planes, steps, {4, 4}), StatusNullPointer);
    EXPECT_EQ(fn(src.data(), 16, nullptr, steps, {4, 4}), StatusNullPointer);
    EXPECT_EQ(fn(nullptr, 16, planes, steps, {0, 4}), StatusNullPointer);
    for (int k = 0; k < 3; ++k) {
        uint8_t* p = planes[k];
        planes[k] = nullptr;
        EXPECT_EQ(fn(src.data(), 16, planes, steps, {4, 4}), StatusNullPointer) << "plane " << k;
        EXPECT_EQ(fn(src.data(), 16, planes, steps, {0, 4}), StatusSizeError) << "plane " << k;  // size first
        planes[k] = p;
    }
    for (ImageSize bad : {ImageSize{0, 4}, ImageSize{4, 0}, ImageSize{-1, 4}, ImageSize{4, int32_t(0x80000000u)}})
        EXPECT_EQ(fn(src.data(), 16, planes, steps, bad), StatusSizeError) << bad.width << "x" << bad.height;
    // Width or height 1: nothing to convert.
    for (ImageSize one : {ImageSize{1, 4}, ImageSize{4, 1}, ImageSize{1, 1}})
        EXPECT_EQ(fn(src.data(), 16, planes, steps, one), StatusOddSize) << one.width << "x" << one.height;
    EXPECT_TRUE(untouched());
    EXPECT_EQ(fn(src.data(), 16, planes, steps, {2, 2}), StatusOk);
}

TEST_P(Encode, Nv12Validation) {
    auto* fn = V<Nv12Fn>(10);
    std::vector<uint8_t> src(4 * 16, 9), y(16, 1), c(8, 2);
    const auto untouched = [&] { return y == std::vector<uint8_t>(16, 1) && c == std::vector<uint8_t>(8, 2); };
    EXPECT_EQ(fn(nullptr, 16, y.data(), 4, c.data(), 4, {4, 4}), StatusNullPointer);
    EXPECT_EQ(fn(src.data(), 16, nullptr, 4, c.data(), 4, {4, 4}), StatusNullPointer);
    EXPECT_EQ(fn(src.data(), 16, y.data(), 4, nullptr, 4, {4, 4}), StatusNullPointer);
    EXPECT_EQ(fn(src.data(), 16, y.data(), 4, nullptr, 4, {0, 4}), StatusNullPointer);  // pointers first
    for (ImageSize bad : {ImageSize{0, 4}, ImageSize{4, 0}, ImageSize{-1, 4}, ImageSize{4, int32_t(0x80000000u)}})
        EXPECT_EQ(fn(src.data(), 16, y.data(), 4, c.data(), 4, bad), StatusSizeError);
    for (ImageSize one : {ImageSize{1, 4}, ImageSize{4, 1}, ImageSize{1, 1}})
        EXPECT_EQ(fn(src.data(), 16, y.data(), 4, c.data(), 4, one), StatusOddSize) << one.width << "x" << one.height;
    EXPECT_TRUE(untouched());
    EXPECT_EQ(fn(src.data(), 16, y.data(), 4, c.data(), 4, {2, 2}), StatusOk);
}

PIXMILL_ALL_TIERS(Encode);

// The exports reach the variant of the selected tier.
TEST(EncodeExports, DispatchToTheSelectedTier) {
    const int width = 34;
    std::vector<uint8_t> src(4 * width * 2);
    Rng rng(5);
    for (auto& b : src) b = rng.Byte();
    const int tier = SupportedTier();
    for (int ordinal : {8, 9, 10}) {
        const Converted viaExport = Convert2Rows(ordinal,
                                                 ordinal == 8   ? reinterpret_cast<void*>(&::BgraToYCbCr420)
                                                 : ordinal == 9 ? reinterpret_cast<void*>(&::BgraToYuv420)
                                                                : reinterpret_cast<void*>(&::BgraToNv12),
                                                 width, src);
        const Converted viaTier = Convert2Rows(ordinal, TierVariant(ordinal, tier), width, src);
        EXPECT_TRUE(viaExport.y0 == viaTier.y0 && viaExport.y1 == viaTier.y1 && viaExport.c1 == viaTier.c1 &&
                    viaExport.c2 == viaTier.c2)
            << "ordinal " << ordinal;
    }
}

}  // namespace
}  // namespace pixmill::test
