// CopyPixels3To4 and CopyChannel4To1 in every tier against a plain model,
// on guarded images.
#include <gtest/gtest.h>

#include <cstring>

#include "tests/harness/guarded.h"
#include "tests/harness/layouts.h"
#include "tests/harness/tiers.h"
#include "tests/models/channels.h"

namespace pixmill::test {
namespace {

using CopyFn = Status(const uint8_t*, int32_t, uint8_t*, int32_t, ImageSize);

using namespace ::pixmill::test::channels_model;


// srcBytesPerPixel bytes per source pixel (source rows read up to
// readBytes(width)), dstBytesPerPixel per destination pixel.
using ModelFn = void(const uint8_t*, int32_t, uint8_t*, int32_t, ImageSize);
void RunCase(CopyFn* fn, ModelFn* model, int width, int height, const Layout& l, Place place, int offset,
             size_t srcRowBytes, size_t dstRowBytes, int srcBpp, int dstBpp, int channel) {
    const int64_t srcStep = l.srcSign * (int64_t(width) * srcBpp + l.srcPad);
    const int64_t dstStep = l.dstSign * (int64_t(width) * dstBpp + l.dstPad);
    GuardedImage src(srcRowBytes, height, srcStep, place, offset);
    GuardedImage dst(dstRowBytes, height, dstStep, place, (offset * 7) & 63);
    src.Randomise(uint32_t(width * 131 + height));
    dst.Randomise(uint32_t(width * 17 + offset));
    std::vector<uint8_t> want = dst.Bytes();
    std::vector<uint8_t> srcCopy = src.Bytes();
    const ImageSize size{width, height};
    model(src.BaseIn(srcCopy) - channel, src.step(), dst.BaseIn(want), dst.step(), size);
    ASSERT_EQ(fn(src.base() - channel, src.step(), dst.base(), dst.step(), size), StatusOk);
    ASSERT_TRUE(dst.Bytes() == want) << l.name << " width " << width << " height " << height << " offset "
                                     << offset;
    ASSERT_TRUE(src.Bytes() == srcCopy) << "source written";
}

class Channels : public TierTest {};

TEST_P(Channels, Pixels3To4MatchesModel) {
    CopyFn* fn = V<CopyFn>(17);
    for (const Layout& l : kLayouts)
        for (int width = 1; width <= 70; ++width)
            for (int height : {1, 3}) {
                const Place place = width % 2 ? Place::End : Place::Start;
                RunCase(fn, ModelPixels3To4, width, height, l, place, 0, 3 * width, 4 * width, 3, 4, 0);
                RunCase(fn, ModelPixels3To4, width, height, l, Place::Offset, (width * 5) & 63, 3 * width,
                        4 * width, 3, 4, 0);
            }
}

TEST_P(Channels, Pixels3To4EveryAlignment) {
    CopyFn* fn = V<CopyFn>(17);
    for (int offset = 0; offset < 64; ++offset)
        for (int width : {13, 29, 64})
            RunCase(fn, ModelPixels3To4, width, 2, kLayouts[1], Place::Offset, offset, 3 * width, 4 * width, 3,
                    4, 0);
}

// No tier reads or writes a destination row past byte 2 of its last pixel:
// the row ends there, right before the guard page in the last row and
// before a sentinel in the others. Every width up to 70 puts the last pixel
// at every position of a block; tier 5, which never touches byte 3 of any
// pixel, would fault or break a sentinel if a block stored it.
TEST_P(Channels, Pixels3To4EndsAtByte2OfTheLastPixel) {
    CopyFn* fn = V<CopyFn>(17);
    for (const Layout& l : kLayouts)
        for (int width = 1; width <= 70; ++width)
            for (int height : {1, 2}) {
                RunCase(fn, ModelPixels3To4, width, height, l, Place::End, 0, 3 * width, 4 * width - 1, 3, 4, 0);
                RunCase(fn, ModelPixels3To4, width, height, l, Place::Offset, (width * 12) & 63, 3 * width,
                        4 * width - 1, 3, 4, 0);
            }
}

TEST_P(Channels, Channel4To1MatchesModel) {
    CopyFn* fn = V<CopyFn>(4);
    // The source row is read from the chosen byte of pixel 0 to that of the
    // last pixel: 4 (width - 1) + 1 bytes, which the guard page follows.
    for (int channel = 0; channel < 4; ++channel)
        for (const Layout& l : kLayouts)
            for (int width = 1; width <= 70; ++width) {
                const int64_t srcStep = l.srcSign * (4 * int64_t(width) + l.srcPad);
                const int64_t dstStep = l.dstSign * (int64_t(width) + l.dstPad);
                for (int height : {1, 3}) {
                    for (Place place : {Place::End, Place::Start}) {
                        GuardedImage src(4 * (width - 1) + 1, height, srcStep, place);
                        GuardedImage dst(width, height, dstStep, place);
                        src.Randomise(uint32_t(width + 100 * channel));
                        dst.Randomise(uint32_t(width * 3 + height));
                        std::vector<uint8_t> want = dst.Bytes();
                        std::vector<uint8_t> srcCopy = src.Bytes();
                        // src.base() is the chosen byte of pixel 0.
                        ModelChannel4To1(src.BaseIn(srcCopy), src.step(), dst.BaseIn(want), dst.step(),
                                         {width, height});
                        ASSERT_EQ(fn(src.base(), src.step(), dst.base(), dst.step(), {width, height}), StatusOk);
                        ASSERT_TRUE(dst.Bytes() == want) << l.name << " width " << width << " channel " << channel;
                    }
                }
            }
}

TEST_P(Channels, Channel4To1SelectsTheChannel) {
    CopyFn* fn = V<CopyFn>(4);
    std::vector<uint8_t> src(4 * 40);
    for (size_t i = 0; i < src.size(); ++i) src[i] = uint8_t(i);
    for (int c = 0; c < 4; ++c) {
        std::vector<uint8_t> dst(40, 0);
        ASSERT_EQ(fn(src.data() + c, 0, dst.data(), 0, {40, 1}), StatusOk);
        for (int x = 0; x < 40; ++x) ASSERT_EQ(dst[x], uint8_t(4 * x + c));
    }
}

TEST_P(Channels, Validation) {
    uint8_t buf[64] = {};
    const uint8_t before[64] = {};
    for (int ordinal : {4, 17}) {
        CopyFn* fn = V<CopyFn>(ordinal);
        EXPECT_EQ(fn(nullptr, 4, buf, 4, {1, 1}), StatusNullPointer);
        EXPECT_EQ(fn(buf, 4, nullptr, 4, {1, 1}), StatusNullPointer);
        EXPECT_EQ(fn(nullptr, 4, buf, 4, {0, 1}), StatusNullPointer);  // pointers first
        EXPECT_EQ(fn(buf, 4, buf + 32, 4, {0, 1}), StatusSizeError);
        EXPECT_EQ(fn(buf, 4, buf + 32, 4, {1, 0}), StatusSizeError);
        EXPECT_EQ(fn(buf, 4, buf + 32, 4, {1, int32_t(0x80000000u)}), StatusSizeError);
        EXPECT_EQ(fn(buf, 4, buf + 32, 4, {-3, 2}), StatusSizeError);
        EXPECT_EQ(std::memcmp(buf, before, 64), 0);
        EXPECT_EQ(fn(buf, 0, buf + 32, 0, {2, 2}), StatusOk);  // zero steps accepted
    }
}

PIXMILL_ALL_TIERS(Channels);

}  // namespace
}  // namespace pixmill::test
