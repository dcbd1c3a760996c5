// SwapChannels3 and SwapChannels3To4 in every tier against plain models, on
// guarded images, in place, and through their validation orders.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <vector>

#include "tests/harness/guarded.h"
#include "tests/harness/tiers.h"
#include "tests/models/swap.h"

namespace pixmill::test {
namespace {

using Swap3Fn = Status(const uint8_t*, int32_t, uint8_t*, int32_t, ImageSize, const int32_t*);
using Swap3To4Fn = Status(const uint8_t*, int32_t, uint8_t*, int32_t, ImageSize, const int32_t*, uint8_t);
constexpr int kSwap3 = 18, kSwap3To4 = 19;

using namespace ::pixmill::test::swap_model;

struct Layout {
    const char* name;
    int64_t srcPad, dstPad;
    int srcSign, dstSign;
};
const Layout kLayouts[] = {
    {"contiguous", 0, 0, 1, 1},
    {"padded by whole pixels", 8, 12, 1, 1},
    {"padded by odd bytes", 3, 5, 1, 1},
    {"negative", 4, 0, -1, -1},
    {"source padded only", 16, 0, 1, 1},
};

std::vector<int> Widths() {
    std::vector<int> w;
    for (int i = 1; i <= 70; ++i) w.push_back(i);
    for (int i : {95, 96, 97, 127, 128, 129, 203}) w.push_back(i);
    return w;
}

const int32_t kOrders3[][3] = {{2, 1, 0}, {0, 1, 2}, {0, 0, 0}, {1, 2, 0}, {2, 0, 1}, {1, 1, 2}, {2, 2, 2}, {0, 2, 1}};
const int32_t kOrders4[][4] = {
    {2, 1, 0, 3},     {0, 1, 2, 4},  {4, 0, 1, 2}, {3, 3, 3, 3}, {4, 5, 6, INT_MAX}, {0, 0, 0, 0},
    {1, 3, 2, 7},     {2, 1, 0, 100}, {3, 2, 1, 0}, {0, 1, 2, 2}, {4, 3, 0, 1},      {5, 1, 3, 2},
    {INT_MAX, 2, 2, 1},
};

class Swap : public TierTest {
protected:
    // src and dst of one case; an in-place case uses one image for both.
    // dstPlace and dstRowBytes, when given, place the destination and set
    // its meaningful bytes per row (by default the other end to the source's
    // guard page, and 4 * width).
    void CheckSwap3(int width, int height, const Layout& l, Place place, int srcOffset, int dstOffset,
                    const int32_t* order, bool inPlace, const Place* dstPlace = nullptr, size_t dstRowBytes = 0) {
        Swap3Fn* fn = V<Swap3Fn>(kSwap3);
        const int64_t srcStep = l.srcSign * (4 * int64_t(width) + l.srcPad);
        const int64_t dstStep = inPlace ? srcStep : l.dstSign * (4 * int64_t(width) + l.dstPad);
        GuardedImage src(4 * size_t(width), height, srcStep, place, srcOffset);
        GuardedImage dst(dstRowBytes ? dstRowBytes : 4 * size_t(width), height, dstStep,
                         dstPlace ? *dstPlace : place == Place::End ? Place::Start : place, dstOffset);
        src.Randomise(uint32_t(width * 31 + height));
        dst.Randomise(uint32_t(width * 7 + 1));
        GuardedImage& out = inPlace ? src : dst;
        std::vector<uint8_t> srcWant = src.Bytes(), want = out.Bytes();
        ModelSwap3(inPlace ? out.BaseIn(want) : src.BaseIn(srcWant), srcStep, out.BaseIn(want), out.step(),
                   {width, height}, order);
        ASSERT_EQ(fn(src.base(), int32_t(srcStep), out.base(), out.step(), {width, height}, order), StatusOk);
        ASSERT_TRUE(out.Bytes() == want) << l.name << " width " << width << " height " << height << " order "
                                         << order[0] << order[1] << order[2] << (inPlace ? " in place" : "")
                                         << " offsets " << srcOffset << "/" << dstOffset;
        if (!inPlace) ASSERT_TRUE(src.Bytes() == srcWant) << "source written";
    }

    void CheckSwap3To4(int width, int height, const Layout& l, Place place, int srcOffset, int dstOffset,
                       const int32_t* order, uint8_t fill) {
        Swap3To4Fn* fn = V<Swap3To4Fn>(kSwap3To4);
        const int64_t srcStep = l.srcSign * (3 * int64_t(width) + l.srcPad);
        const int64_t dstStep = l.dstSign * (4 * int64_t(width) + l.dstPad);
        GuardedImage src(3 * size_t(width), height, srcStep, place, srcOffset);
        GuardedImage dst(4 * size_t(width), height, dstStep, place == Place::End ? Place::Start : place, dstOffset);
        src.Randomise(uint32_t(width * 13 + height));
        dst.Randomise(uint32_t(width * 5 + 2));
        std::vector<uint8_t> srcWant = src.Bytes(), want = dst.Bytes();
        ModelSwap3To4(src.BaseIn(srcWant), srcStep, dst.BaseIn(want), dstStep, {width, height}, order, fill);
        ASSERT_EQ(fn(src.base(), src.step(), dst.base(), dst.step(), {width, height}, order, fill), StatusOk);
        ASSERT_TRUE(dst.Bytes() == want) << l.name << " width " << width << " height " << height << " order "
                                         << order[0] << "," << order[1] << "," << order[2] << "," << order[3]
                                         << " offsets " << srcOffset << "/" << dstOffset;
        ASSERT_TRUE(src.Bytes() == srcWant) << "source written";
    }
};

// Guard pages after the last byte of the source and before the first byte of
// the destination (and the other way round), each layout, every width,
// orders taken in turn.
TEST_P(Swap, Swap3MatchesModel) {
    int i = 0;
    for (const Layout& l : kLayouts)
        for (int width : Widths())
            for (Place place : {Place::End, Place::Start})
                CheckSwap3(width, 1 + width % 3, l, place, 0, 0, kOrders3[i++ % 8], false);
}

TEST_P(Swap, Swap3InPlace) {
    int i = 0;
    for (const Layout* l : {&kLayouts[0], &kLayouts[2], &kLayouts[3]})
        for (int width : Widths()) {
            CheckSwap3(width, 1 + width % 3, *l, width % 2 ? Place::End : Place::Start, 0, 0, kOrders3[0], true);
            CheckSwap3(width, 2, *l, Place::Offset, (width * 4) & 63, 0, kOrders3[1 + i++ % 7], true);
        }
}

// The same pointer with unequal steps: row 0 is swapped in place, every
// later row reads its own source row (rows are walked in order, so a
// destination row that is a later source row is read after it was written).
TEST_P(Swap, Swap3SamePointerUnequalSteps) {
    Swap3Fn* fn = V<Swap3Fn>(kSwap3);
    for (int width : {5, 16, 37})
        for (int64_t pad : {0, 3, 12})
            for (const int32_t* order : {kOrders3[0], kOrders3[3]}) {
                const int height = 4;
                const int64_t step = 4 * width + pad;
                GuardedImage img(4 * size_t(width), 2 * height - 1, step, Place::End);
                img.Randomise(uint32_t(width + pad));
                std::vector<uint8_t> want = img.Bytes();
                ModelSwap3(img.BaseIn(want), step, img.BaseIn(want), 2 * step, {width, height}, order);
                ASSERT_EQ(fn(img.base(), int32_t(step), img.base(), int32_t(2 * step), {width, height}, order),
                          StatusOk);
                ASSERT_TRUE(img.Bytes() == want) << width << " " << pad << " " << order[0];
            }
}

// All 27 orders; source and destination at every offset modulo 64, whole
// pixel and odd steps (tier 0's exchange needs 4-byte multiples).
TEST_P(Swap, Swap3EveryOrderAndAlignment) {
    for (int e0 = 0; e0 < 3; ++e0)
        for (int e1 = 0; e1 < 3; ++e1)
            for (int e2 = 0; e2 < 3; ++e2) {
                const int32_t order[3] = {e0, e1, e2};
                for (int width : {16, 37}) {
                    CheckSwap3(width, 3, kLayouts[0], Place::Offset, 20, 36, order, false);
                    CheckSwap3(width, 3, kLayouts[2], Place::Offset, 1, 6, order, false);
                    CheckSwap3(width, 2, kLayouts[1], Place::Offset, 8, 8, order, true);
                }
            }
    for (int offset = 0; offset < 64; ++offset)
        for (int width : {21, 40})
            for (const int32_t* order : {kOrders3[0], kOrders3[3]}) {
                CheckSwap3(width, 2, kLayouts[1], Place::Offset, offset, (offset * 5 + 4) & 63, order, false);
                CheckSwap3(width, 2, kLayouts[0], Place::Offset, offset, 0, order, true);
            }
}

// Tier 5 stores bytes 0 to 2 of each pixel under a byte mask and never
// reads or writes byte 3 of a destination pixel: each destination row ends
// at byte 2 of its last pixel, which the guard page follows in the last
// row, and byte 3 of the other rows' last pixels is a sentinel. With every
// width up to 70 the last pixel takes every position of the full and of the
// masked blocks, so a block that touched byte 3 anywhere faults or breaks a
// sentinel. (Tiers 1 to 4 may store byte 3 back and are not held to it.)
TEST_P(Swap, Swap3Tier5LeavesByte3Alone) {
    if (tier() != 5) GTEST_SKIP() << "tiers 1 to 4 may read byte 3 and store it back";
    const Place end = Place::End;
    int i = 0;
    for (const Layout& l : kLayouts)
        for (int width : Widths())
            CheckSwap3(width, 1 + width % 3, l, Place::Start, 0, 0, kOrders3[i++ % 8], false, &end,
                       4 * size_t(width) - 1);
}

// Tier 0 exchanges in a loop of its own only below 160000 bytes; the larger
// image takes the byte loop.
TEST_P(Swap, Swap3LargeImage) {
    Swap3Fn* fn = V<Swap3Fn>(kSwap3);
    const int w = 200, h = 201;
    std::vector<uint8_t> src(4 * w * h), dst(4 * w * h, 0x5C), want(dst);
    Rng rng(3);
    for (uint8_t& b : src) b = rng.Byte();
    ModelSwap3(src.data(), 4 * w, want.data(), 4 * w, {w, h}, kOrders3[0]);
    ASSERT_EQ(fn(src.data(), 4 * w, dst.data(), 4 * w, {w, h}, kOrders3[0]), StatusOk);
    ASSERT_TRUE(dst == want);
}

TEST_P(Swap, Swap3To4MatchesModel) {
    int i = 0;
    const int orders = int(sizeof kOrders4 / sizeof kOrders4[0]);
    for (const Layout& l : kLayouts)
        for (int width : Widths())
            for (Place place : {Place::End, Place::Start})
                {
                    ++i;
                    CheckSwap3To4(width, 1 + width % 3, l, place, 0, 0, kOrders4[(i - 1) % orders], uint8_t(i * 37));
                }
}

TEST_P(Swap, Swap3To4EveryOrderAndAlignment) {
    for (const auto& order : kOrders4)
        for (int width : {12, 13, 16, 25, 33, 48}) {
            CheckSwap3To4(width, 3, kLayouts[0], Place::Offset, 5, 16, order, 0xE1);
            CheckSwap3To4(width, 2, kLayouts[2], Place::Offset, 0, 3, order, 0x1E);
        }
    for (int offset = 0; offset < 64; ++offset)
        for (int width : {19, 40})
            for (const int32_t* order : {kOrders4[0], kOrders4[2], kOrders4[6]})
                CheckSwap3To4(width, 2, kLayouts[1], Place::Offset, offset, (offset * 3) & 63, order, 0x77);
}

// Worked values pin the models.
TEST_P(Swap, WorkedValues) {
    Swap3Fn* swap3 = V<Swap3Fn>(kSwap3);
    Swap3To4Fn* swap4 = V<Swap3To4Fn>(kSwap3To4);
    uint8_t px[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    const int32_t rev[3] = {2, 1, 0}, zeros[3] = {0, 0, 0};
    ASSERT_EQ(swap3(px, 8, px, 8, {2, 1}, rev), StatusOk);
    EXPECT_EQ(std::vector<uint8_t>(px, px + 8), (std::vector<uint8_t>{3, 2, 1, 4, 7, 6, 5, 8}));
    uint8_t out[8] = {9, 9, 9, 9, 9, 9, 9, 9};
    ASSERT_EQ(swap3(px, 8, out, 8, {2, 1}, zeros), StatusOk);
    EXPECT_EQ(std::vector<uint8_t>(out, out + 8), (std::vector<uint8_t>{3, 3, 3, 9, 7, 7, 7, 9}));

    const uint8_t rgb[6] = {10, 20, 30, 40, 50, 60};
    const int32_t bgrFill[4] = {2, 1, 0, 3}, allFill[4] = {3, 3, 3, 3}, keepAll[4] = {4, 5, 6, INT_MAX};
    uint8_t wide[8] = {1, 1, 1, 1, 1, 1, 1, 1};
    ASSERT_EQ(swap4(rgb, 6, wide, 8, {2, 1}, bgrFill, 255), StatusOk);
    EXPECT_EQ(std::vector<uint8_t>(wide, wide + 8), (std::vector<uint8_t>{30, 20, 10, 255, 60, 50, 40, 255}));
    ASSERT_EQ(swap4(rgb, 6, wide, 8, {2, 1}, allFill, 7), StatusOk);
    EXPECT_EQ(std::vector<uint8_t>(wide, wide + 8), std::vector<uint8_t>(8, 7));
    ASSERT_EQ(swap4(rgb, 6, wide, 8, {2, 1}, keepAll, 0), StatusOk);
    EXPECT_EQ(std::vector<uint8_t>(wide, wide + 8), std::vector<uint8_t>(8, 7));
}

TEST_P(Swap, ValidationOrders) {
    Swap3Fn* swap3 = V<Swap3Fn>(kSwap3);
    Swap3To4Fn* swap4 = V<Swap3To4Fn>(kSwap3To4);
    uint8_t src[64] = {1}, dst[64] = {};
    const uint8_t dstBefore[64] = {};
    const int32_t ok3[3] = {2, 1, 0}, ok4[4] = {2, 1, 0, 3};
    const ImageSize good{4, 2}, bad{0, 2};

    // SwapChannels3: pointers, steps, size, order pointer, order entries.
    EXPECT_EQ(swap3(nullptr, 16, dst, 16, good, ok3), StatusNullPointer);
    EXPECT_EQ(swap3(src, 16, nullptr, 0, bad, nullptr), StatusNullPointer);
    EXPECT_EQ(swap3(src, 0, dst, 16, bad, ok3), StatusStepError);  // steps before size
    EXPECT_EQ(swap3(src, 16, dst, 0, {4, -2}, nullptr), StatusStepError);
    EXPECT_EQ(swap3(src, 16, dst, 16, bad, nullptr), StatusSizeError);  // size before order
    EXPECT_EQ(swap3(src, 16, dst, 16, {4, int32_t(0x80000000u)}, ok3), StatusSizeError);
    EXPECT_EQ(swap3(src, 16, dst, 16, good, nullptr), StatusNullPointer);
    for (int k = 0; k < 3; ++k)
        for (int32_t v : {3, -1, INT_MAX, INT_MIN}) {
            int32_t order[3] = {0, 1, 2};
            order[k] = v;
            EXPECT_EQ(swap3(src, 16, dst, 16, good, order), StatusChannelOrderError) << k << " " << v;
        }
    EXPECT_EQ(swap3(src, -16, dst, -16, good, nullptr), StatusNullPointer);

    // SwapChannels3To4: pointers (order included), size, steps, entries.
    EXPECT_EQ(swap4(src, 12, dst, 16, good, nullptr, 0), StatusNullPointer);
    EXPECT_EQ(swap4(nullptr, 0, dst, 0, bad, ok4, 0), StatusNullPointer);
    EXPECT_EQ(swap4(src, 12, nullptr, 16, good, ok4, 0), StatusNullPointer);
    EXPECT_EQ(swap4(src, 0, dst, 16, bad, ok4, 0), StatusSizeError);  // size before steps
    EXPECT_EQ(swap4(src, 12, dst, 0, {4, 0}, ok4, 0), StatusSizeError);
    EXPECT_EQ(swap4(src, 0, dst, 16, good, ok4, 0), StatusStepError);
    EXPECT_EQ(swap4(src, 12, dst, 0, good, ok4, 0), StatusStepError);
    const int32_t negStep[4] = {-1, 1, 0, 3};
    EXPECT_EQ(swap4(src, 0, dst, 16, good, negStep, 0), StatusStepError);  // steps before entries
    for (int k = 0; k < 4; ++k) {
        int32_t order[4] = {0, 3, 4, INT_MAX};
        order[k] = k % 2 ? -1 : INT_MIN;
        EXPECT_EQ(swap4(src, 12, dst, 16, good, order, 0), StatusChannelOrderError) << k;
    }
    EXPECT_EQ(std::memcmp(dst, dstBefore, 64), 0);
    EXPECT_EQ(src[0], 1);
}

PIXMILL_ALL_TIERS(Swap);

}  // namespace
}  // namespace pixmill::test
