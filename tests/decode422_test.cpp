// Packed 4:2:2 decoders (YvyuToBgra, Yuy2ToBgra, UyvyToBgra) in every tier
// against per-pixel models of their arithmetic and of each tier's row split.
//
// The models below are written from the colour model's formulas alone (no
// library code): TableArithmetic with its two coefficient sets, the lane
// arithmetic with every constant set the packed decoders use, and the
// truncated form. Worked values pin the models; the models pin the tiers.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "decode/packed.h"
#include "tests/harness/guarded.h"
#include "tests/harness/layouts.h"
#include "tests/harness/tiers.h"
#include "tests/models/packed422.h"

namespace pixmill::test {
namespace {

using DecodeFn = Status(const uint8_t*, int32_t, uint8_t*, int32_t, ImageSize, uint8_t);

using namespace ::pixmill::test::packed422_model;
// ---- the models against the worked values ------------------------------------

TEST(PackedArithmetic, ModelsGiveTheWorkedValues) {
    struct Case {
        int Y, Cb, Cr;
        const Arith* a;
        Bgr want;
    };
    const Case cases[] = {
        // Black and white.
        {16, 128, 128, &kA, {0, 0, 0}}, {16, 128, 128, &kB, {0, 0, 0}}, {16, 128, 128, &kTrunc, {0, 0, 0}},
        {16, 128, 128, &kC1, {0, 0, 0}}, {16, 128, 128, &kC2, {0, 0, 0}}, {16, 128, 128, &kC3, {0, 0, 0}},
        {16, 128, 128, &kF3, {0, 0, 0}}, {16, 128, 128, &kC4, {0, 0, 0}},
        {235, 128, 128, &kA, {255, 255, 255}}, {235, 128, 128, &kB, {255, 255, 255}},
        {235, 128, 128, &kC1, {255, 255, 255}}, {235, 128, 128, &kC2, {255, 255, 255}},
        {235, 128, 128, &kTrunc, {254, 254, 254}}, {235, 128, 128, &kC3, {254, 254, 254}},
        {235, 128, 128, &kF3, {254, 255, 254}},
        // Reference conversions of the shared sets.
        {128, 128, 128, &kA, {130, 130, 130}}, {0, 255, 0, &kA, {238, 36, 0}}, {17, 129, 127, &kA, {3, 2, 0}},
        {184, 136, 91, &kA, {212, 222, 137}}, {184, 136, 91, &kB, {212, 222, 136}},
        {0, 255, 0, &kC1, {237, 36, 0}}, {184, 136, 91, &kC1, {212, 223, 136}},
        {184, 136, 91, &kC2, {212, 223, 136}}, {0, 255, 0, &kC2, {238, 36, 0}},
        // The packed decoders' sets.
        {67, 205, 135, &kA, {215, 23, 71}}, {67, 205, 135, &kB, {215, 23, 71}},
        {67, 205, 135, &kTrunc, {214, 23, 70}}, {67, 205, 135, &kC3, {214, 23, 70}},
        {67, 205, 135, &kF3, {214, 23, 70}}, {67, 205, 135, &kC1, {215, 24, 71}},
        {100, 129, 129, &kC4, {100, 96, 99}}, {100, 129, 129, &kC2, {100, 97, 99}},
        {100, 129, 129, &kB, {100, 97, 99}}, {100, 200, 200, &kA, {243, 11, 213}},
        {100, 200, 200, &kB, {243, 11, 213}},
        // All samples 0: green 136, but 135 in the sets without a rounding term.
        {0, 0, 0, &kA, {0, 136, 0}}, {0, 0, 0, &kB, {0, 136, 0}}, {0, 0, 0, &kC1, {0, 136, 0}},
        {0, 0, 0, &kC2, {0, 136, 0}}, {0, 0, 0, &kC4, {0, 136, 0}}, {0, 0, 0, &kC3, {0, 135, 0}},
        {0, 0, 0, &kF3, {0, 135, 0}}, {0, 0, 0, &kTrunc, {0, 135, 0}},
        // Y 255, Cb 0, Cr 255: 20, 225, 255, but blue 19 with CentredSet3.
        {255, 0, 255, &kA, {20, 225, 255}}, {255, 0, 255, &kB, {20, 225, 255}},
        {255, 0, 255, &kTrunc, {20, 225, 255}}, {255, 0, 255, &kC1, {20, 225, 255}},
        {255, 0, 255, &kC2, {20, 225, 255}}, {255, 0, 255, &kF3, {20, 225, 255}},
        {255, 0, 255, &kC4, {20, 225, 255}}, {255, 0, 255, &kC3, {19, 225, 255}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Convert(*c.a, c.Y, c.Cb, c.Cr), c.want) << c.a->name << " at " << c.Y << ", " << c.Cb << ", " << c.Cr;
}

// Every arithmetic stays within one level per channel of TableSetA, and the
// negated green form is never above the subtracted one and at most one below.
TEST(PackedArithmetic, ModelsStayWithinOneLevel) {
    const Arith* all[] = {&kB, &kTrunc, &kC1, &kC2, &kC3, &kF3, &kC4};
    for (int Y = 0; Y < 256; ++Y)
        for (int Cb = 0; Cb < 256; Cb += 5)
            for (int Cr = 0; Cr < 256; Cr += 5) {
                const Bgr ref = TableModel(kTableSetA, Y, Cb, Cr);
                for (const Arith* a : all) {
                    const Bgr c = Convert(*a, Y, Cb, Cr);
                    ASSERT_TRUE(std::abs(c.b - ref.b) <= 1 && std::abs(c.g - ref.g) <= 1 && std::abs(c.r - ref.r) <= 1)
                        << a->name << " at " << Y << ", " << Cb << ", " << Cr << ": " << c << " vs " << ref;
                }
                const Bgr sub = LaneModel(kCentredSet2, Y, Cb, Cr), neg = LaneModel(kCentredSet4, Y, Cb, Cr);
                ASSERT_TRUE(neg.b == sub.b && neg.r == sub.r && neg.g <= sub.g && neg.g >= sub.g - 1);
            }
}

// ---- the decoders ----------------------------------------------------------


class Packed422 : public TierTest {
protected:
    // Runs one call on guarded images against the model; the source rows are
    // 2W bytes and the destination rows 4W bytes, with guard pages as placed.
    void RunCase(int ordinal, int width, int height, const Layout& l, Place place, int srcOffset, int dstOffset,
                 uint8_t alpha) {
        DecodeFn* fn = V<DecodeFn>(ordinal);
        const int64_t srcStep = l.srcSign * (2 * int64_t(width) + l.srcPad);
        const int64_t dstStep = l.dstSign * (4 * int64_t(width) + l.dstPad);
        GuardedImage src(2 * size_t(width), height, srcStep, place, srcOffset);
        GuardedImage dst(4 * size_t(width), height, dstStep, place, dstOffset);
        src.Randomise(uint32_t(width * 131 + height + ordinal));
        dst.Randomise(uint32_t(width * 17 + srcOffset));
        std::vector<uint8_t> want = dst.Bytes();
        const std::vector<uint8_t> srcBefore = src.Bytes();
        std::vector<uint8_t> srcCopy = srcBefore;
        const ImageSize size{width, height};
        const bool refused = Refuses(ordinal, tier(), width);
        if (!refused) Model(ordinal, tier(), src.BaseIn(srcCopy), src.step(), dst.BaseIn(want), dst.step(), size, alpha);
        ASSERT_EQ(fn(src.base(), src.step(), dst.base(), dst.step(), size, alpha),
                  refused ? StatusSizeError : StatusOk)
            << "ordinal " << ordinal << " width " << width;
        ASSERT_TRUE(dst.Bytes() == want) << "ordinal " << ordinal << " " << l.name << " width " << width << " height "
                                         << height << " offsets " << srcOffset << ", " << dstOffset;
        ASSERT_TRUE(src.Bytes() == srcBefore) << "source written";
    }
};

TEST_P(Packed422, MatchesModelAtEveryWidth) {
    for (int ordinal : {kYvyu, kYuy2, kUyvy})
        for (const Layout& l : kLayouts)
            for (int width = 1; width <= 70; ++width) {
                // Guard pages right after the last and before the first
                // meaningful byte, both for source and destination.
                RunCase(ordinal, width, 2, l, Place::End, 0, 0, 0x80);
                RunCase(ordinal, width, 2, l, Place::Start, 0, 0, 0x3C);
            }
}

TEST_P(Packed422, MatchesModelAtAnyAlignment) {
    for (int ordinal : {kYvyu, kYuy2, kUyvy})
        for (int offset = 0; offset < 64; offset += 3)
            for (int width : {29, 45, 64, 67})
                RunCase(ordinal, width, 2, kLayouts[1], Place::Offset, offset, (offset * 7) & 63, 0xA7);
}

TEST_P(Packed422, LargeRowsMatchModel) {
    for (int ordinal : {kYvyu, kYuy2, kUyvy})
        for (int width : {255, 1001}) RunCase(ordinal, width, 2, kLayouts[0], Place::End, 0, 0, 0xFF);
}

// Contiguous images of several rows: rows that lie wholly in the vector run
// may be converted as one long row, rows that end in pairs or an odd pixel
// keep their own split (widths 24 and 40 of YUY2 and YVYU, 33 of all three).
TEST_P(Packed422, ContiguousImagesMatchModel) {
    for (int ordinal : {kYvyu, kYuy2, kUyvy})
        for (int width : {8, 16, 24, 33, 40, 48, 64, 1024})
            for (int height : {1, 3, 7}) RunCase(ordinal, width, height, kLayouts[0], Place::End, 0, 0, 0x55);
}

// The worked rows: pixel values given per tier group.
TEST_P(Packed422, WorkedRows) {
    struct Case {
        int ordinal;
        int tierLo, tierHi;
        std::vector<uint8_t> src;
        int width;
        std::vector<Bgr> want;  // pixel by pixel, or one value for every pixel
    };
    const std::vector<uint8_t> row16Yuy2 = [] {
        std::vector<uint8_t> v;
        for (int k = 0; k < 8; ++k) v.insert(v.end(), {67, 205, 67, 135});
        return v;
    }();
    const std::vector<uint8_t> row16Yvyu = [] {
        std::vector<uint8_t> v;
        for (int k = 0; k < 8; ++k) v.insert(v.end(), {67, 135, 67, 205});
        return v;
    }();
    const std::vector<uint8_t> row16Uyvy = [] {
        std::vector<uint8_t> v;
        for (int k = 0; k < 8; ++k) v.insert(v.end(), {205, 67, 135, 67});
        return v;
    }();
    const Case cases[] = {
        {kYuy2, 4, 5, {100, 200}, 1, {{243, 11, 213}}},
        {kYvyu, 0, 5, {100, 200}, 1, {{243, 11, 213}}},
        {kUyvy, 0, 5, {200, 100}, 1, {{243, 11, 213}}},
        {kYuy2, 0, 0, {90, 60, 91, 220, 100, 200}, 3, {{0, 38, 233}, {0, 39, 234}, {243, 0, 245}}},
        {kYuy2, 1, 3, {90, 60, 91, 220, 100, 200}, 3, {{0, 37, 232}, {0, 39, 234}, {242, 0, 244}}},
        {kYuy2, 4, 5, {90, 60, 91, 220, 100, 200}, 3, {{0, 38, 233}, {0, 39, 234}, {243, 11, 213}}},
        {kYvyu, 0, 5, {90, 60, 91, 220, 100, 200}, 3, {{255, 105, 0}, {255, 107, 0}, {255, 3, 213}}},
        {kUyvy, 0, 5, {60, 90, 220, 91, 200, 100}, 3, {{0, 38, 233}, {0, 39, 234}, {243, 0, 245}}},
        {kYuy2, 0, 0, row16Yuy2, 16, {{215, 23, 71}}},
        {kYuy2, 1, 3, row16Yuy2, 16, {{214, 23, 70}}},
        {kYuy2, 4, 5, row16Yuy2, 16, {{215, 24, 71}}},
        {kYvyu, 0, 0, row16Yvyu, 16, {{215, 23, 71}}},
        {kYvyu, 1, 3, row16Yvyu, 16, {{214, 23, 70}}},
        {kYvyu, 4, 5, row16Yvyu, 16, {{215, 24, 71}}},
        {kUyvy, 0, 3, row16Uyvy, 16, {{215, 23, 70}}},
        {kUyvy, 4, 5, row16Uyvy, 16, {{215, 24, 70}}},
    };
    for (const Case& c : cases) {
        if (tier() < c.tierLo || tier() > c.tierHi) continue;
        std::vector<uint8_t> dst(4 * c.width + 8, 0x5A);
        ASSERT_EQ(V<DecodeFn>(c.ordinal)(c.src.data(), 0, dst.data(), 0, {c.width, 1}, 128), StatusOk);
        for (int x = 0; x < c.width; ++x) {
            const Bgr want = c.want.size() == 1 ? c.want[0] : c.want[size_t(x)];
            EXPECT_EQ((Bgr{dst[4 * x], dst[4 * x + 1], dst[4 * x + 2]}), want)
                << "ordinal " << c.ordinal << " width " << c.width << " pixel " << x;
            EXPECT_EQ(dst[4 * x + 3], 128);
        }
        for (size_t i = 4 * size_t(c.width); i < dst.size(); ++i) ASSERT_EQ(dst[i], 0x5A);
    }
}

// Black converts to black wherever a pixel lies in its row.
TEST_P(Packed422, BlackEverywhere) {
    for (int ordinal : {kYvyu, kYuy2, kUyvy}) {
        const int width = 69;
        std::vector<uint8_t> src(2 * width);
        for (int i = 0; i < 2 * width; i += 2) {
            src[size_t(i)] = ordinal == kUyvy ? 128 : 16;
            src[size_t(i) + 1] = ordinal == kUyvy ? 16 : 128;
        }
        std::vector<uint8_t> dst(4 * width, 0x77);
        ASSERT_EQ(V<DecodeFn>(ordinal)(src.data(), 2 * width, dst.data(), 4 * width, {width, 1}, 9), StatusOk);
        for (int x = 0; x < width; ++x)
            ASSERT_EQ((Bgr{dst[4 * x], dst[4 * x + 1], dst[4 * x + 2]}), (Bgr{0, 0, 0})) << ordinal << " pixel " << x;
    }
}

// Checks in order: pointers, size, then (Yuy2ToBgra in tiers 0 to 3) width 1;
// a refused call writes nothing. Steps are not checked; no odd-size warning.
TEST_P(Packed422, Validation) {
    for (int ordinal : {kYvyu, kYuy2, kUyvy}) {
        DecodeFn* fn = V<DecodeFn>(ordinal);
        std::vector<uint8_t> srcBuf(64, 100), dstBuf(64, 0x5A);
        const std::vector<uint8_t> untouched = dstBuf;
        const uint8_t* s = srcBuf.data();
        uint8_t* d = dstBuf.data();
        struct Bad {
            const uint8_t* src;
            uint8_t* dst;
            ImageSize size;
            Status want;
        };
        const Bad bad[] = {
            {nullptr, d, {2, 1}, StatusNullPointer},  {s, nullptr, {2, 1}, StatusNullPointer},
            {nullptr, d, {0, 1}, StatusNullPointer},  {s, nullptr, {1, -1}, StatusNullPointer},
            {nullptr, d, {1, 1}, StatusNullPointer},  {s, d, {0, 1}, StatusSizeError},
            {s, d, {-2, 1}, StatusSizeError},         {s, d, {2, 0}, StatusSizeError},
            {s, d, {2, int32_t(0x80000000u)}, StatusSizeError}, {s, d, {1, 0}, StatusSizeError},
        };
        for (const Bad& c : bad) {
            EXPECT_EQ(fn(c.src, 4, c.dst, 8, c.size, 1), c.want)
                << "ordinal " << ordinal << " size " << c.size.width << " x " << c.size.height;
            EXPECT_TRUE(dstBuf == untouched) << "a refused call wrote";
        }
        const Status one = fn(s, 2, d, 4, {1, 2}, 1);
        if (Refuses(ordinal, tier(), 1)) {
            EXPECT_EQ(one, StatusSizeError) << "ordinal " << ordinal;
            EXPECT_TRUE(dstBuf == untouched) << "a refused call wrote";
        } else {
            EXPECT_EQ(one, StatusOk) << "ordinal " << ordinal;
        }
        EXPECT_EQ(fn(s, 0, d, 0, {3, 2}, 1), StatusOk);
        EXPECT_EQ(fn(s + 32, -8, d + 32, -16, {3, 2}, 1), StatusOk);
    }
}

// UyvyToBgra's aligned and unaligned row routines (tiers 0 to 3) give the
// same bytes, directly and through the export.
TEST_P(Packed422, UyvyAlignedEqualsUnaligned) {
    using RowFn = void(const uint8_t*, uint8_t*, int32_t, uint8_t);
    RowFn* aligned = nullptr;
    RowFn* unaligned = nullptr;
    switch (GetParam().emulated ? 5 : tier()) {
        case 0: aligned = tier0::UyvyRowAligned, unaligned = tier0::UyvyRowUnaligned; break;
        case 1: aligned = tier1::UyvyRowAligned, unaligned = tier1::UyvyRowUnaligned; break;
        case 2: aligned = tier2::UyvyRowAligned, unaligned = tier2::UyvyRowUnaligned; break;
        case 3: aligned = tier3::UyvyRowAligned, unaligned = tier3::UyvyRowUnaligned; break;
        default: break;
    }
    DecodeFn* fn = V<DecodeFn>(kUyvy);
    Rng rng(7);
    for (int width = 1; width <= 70; ++width) {
        const int srcStep = (2 * width + 15) / 16 * 16, dstStep = (4 * width + 15) / 16 * 16;
        alignas(64) uint8_t src[3 * 160 + 16];
        alignas(64) uint8_t dstA[3 * 288 + 16], dstU[3 * 288 + 32];
        for (auto& b : src) b = rng.Byte();
        std::memset(dstA, 0x11, sizeof dstA);
        std::memset(dstU, 0x11, sizeof dstU);
        // Aligned pointers and steps, then the same image one byte off.
        ASSERT_EQ(fn(src, srcStep, dstA, dstStep, {width, 3}, 0x42), StatusOk);
        ASSERT_EQ(fn(src, srcStep, dstU + 1, dstStep, {width, 3}, 0x42), StatusOk);
        ASSERT_EQ(std::memcmp(dstA, dstU + 1, size_t(2 * dstStep + 4 * width)), 0) << "width " << width;
        if (!aligned) continue;
        std::memset(dstA, 0x11, sizeof dstA);
        std::memset(dstU, 0x11, sizeof dstU);
        aligned(src, dstA, width, 0x42);
        unaligned(src, dstU + 4, width, 0x42);
        ASSERT_EQ(std::memcmp(dstA, dstU + 4, 4 * size_t(width)), 0) << "width " << width;
        std::vector<uint8_t> want(4 * size_t(width));
        ModelRow(kUyvy, tier(), src, want.data(), width, 0x42);
        ASSERT_EQ(std::memcmp(dstA, want.data(), want.size()), 0) << "width " << width;
        ASSERT_EQ(dstA[4 * width], 0x11);
    }
}

PIXMILL_ALL_TIERS(Packed422);

}  // namespace
}  // namespace pixmill::test
