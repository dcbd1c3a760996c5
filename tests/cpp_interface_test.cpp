// pixmill.hpp: every function against its C export on the same images (same
// bytes, same status), views that disagree refused before any write, the
// statuses as error codes, and the views and owning images themselves. The
// banded forms are tested in tests/tsan/bands_test.cpp.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <system_error>
#include <vector>

#include "tests/cpp_cases.h"

namespace pixmill::test {
namespace {

// Runs the C++ wrappers over small frames and compares them with the C exports or with known
// answers. One table, Apis(), drives the first two tests: each entry offers the C call, the C++
// call and the banded call on a Frame, which supplies the images and returns their bytes for
// comparison. Refusal tests snapshot those bytes first and compare them after the calls, so a
// refused call that wrote something fails. The remaining tests check error codes, Result, view
// arithmetic and owning images against values worked out by hand.
TEST(CppInterface, EveryFunctionMatchesItsExport) {
    const FrameShape shapes[] = {
        {37, 11, 37, 11},                      // odd both ways: tails and the odd-size warning
        {64, 8, 64, 8},                        // even
        {37, 11, 37, 11, true},                // bottom-up (negative steps)
        {2, 2, 2, 2},   {1, 1, 1, 1},          // the smallest, below some exports' minimum
        {0, 4, 0, 4},   {5, -1, 5, -1},        // refused sizes
        {9, 4, 9, 4, false, false, true},      // null sources
    };
    for (const FrameShape& s : shapes) {
        for (const Api& api : Apis()) {
            // Both frames are built from the same shape and must start with identical bytes, since
            // the comparison below covers their whole contents and not just the destination.
            Frame viaC(s), viaCpp(s);
            const Status want = api.c(viaC);
            const Result got = api.cpp(viaCpp);
            EXPECT_EQ(got.status(), want) << api.name << " " << s.width << "x" << s.height;
            EXPECT_TRUE(viaCpp.Bytes() == viaC.Bytes()) << api.name << " " << s.width << "x" << s.height;
        }
    }
}

TEST(CppInterface, ViewsOfDifferentSizesAreRefusedBeforeWriting) {
    // The first two numbers and the last two disagree in width only, in height only, and in both,
    // with the second size smaller as well as larger.
    const FrameShape shapes[] = {{20, 6, 19, 6}, {20, 6, 20, 8}, {20, 6, 21, 5}};
    for (const FrameShape& s : shapes) {
        for (const Api& api : Apis()) {
            // An entry working on a single image has no second view to disagree with, so it cannot
            // produce this status.
            if (api.oneImage) continue;
            Frame f(s);
            const std::vector<uint8_t> before = f.Bytes();
            EXPECT_EQ(api.cpp(f).code(), StatusCode::ViewSizeMismatch) << api.name;
            EXPECT_EQ(api.banded(f, Threads(4)).code(), StatusCode::ViewSizeMismatch) << api.name << " banded";
            EXPECT_TRUE(f.Bytes() == before) << api.name;
        }
    }
}

TEST(CppInterface, PlaneLayoutsThatDoNotFitAreRefused) {
    Frame f({20, 6, 20, 6});
    // One snapshot serves all the refused calls below; the comparison after them fails if any one
    // of them wrote.
    const std::vector<uint8_t> before = f.Bytes();
    // A pair plane of 9 pairs (half of 20 is 10), a chroma plane of 2 rows
    // (half of 6 is 3), four planes with two different steps.
    const ConstNv12View narrow(f.nvS.luma(), f.nvS.chroma().cols(0, 9));
    EXPECT_EQ(Nv12ToBgra(narrow, f.bgraD, 255).code(), StatusCode::ViewSizeMismatch);
    EXPECT_EQ(Nv21ToBgra(narrow, f.bgraD, 255, Threads(3)).code(), StatusCode::ViewSizeMismatch);
    // Only plane 1 is cut; plane 2 keeps its 3 rows, so checking a single chroma plane would not
    // be enough in general.
    const Yuv420View shortChroma(f.yuvD.plane(0), f.yuvD.plane(1).rows(0, 2), f.yuvD.plane(2));
    EXPECT_EQ(BgraToYCbCr420(f.bgraS, shortChroma).code(), StatusCode::ViewSizeMismatch);
    EXPECT_EQ(BgraToYuv420(f.bgraS, shortChroma, Threads(2)).code(), StatusCode::ViewSizeMismatch);
    std::array<ConstPlaneView, 4> planes = f.planesS;
    // Data and size stay as they were, so the step alone must cause the refusal.
    planes[3] = ConstPlaneView(planes[3].data(), planes[3].step() + 1, planes[3].size());
    EXPECT_EQ(MergePlanes4(planes, f.bgraD).code(), StatusCode::ViewSizeMismatch);
    EXPECT_TRUE(f.Bytes() == before);
    // Odd sizes accept chroma rounded either way.
    Frame odd({21, 7, 21, 7});
    // For 21x7 the halves are 10.5 and 3.5; this view takes the rounded-down 10x3. The call must
    // run and report the odd size, not a mismatch.
    const ConstNv12View floor(odd.nvS.luma(), odd.nvS.chroma().rows(0, 3).cols(0, 10));
    EXPECT_TRUE(Nv12ToBgra(floor, odd.bgraD, 255).oddSize());
}

TEST(CppInterface, ChannelOutsideZeroToThreeIsAChannelError) {
    Frame f({8, 2, 8, 2});
    const std::vector<uint8_t> before = f.Bytes();
    // The nearest values on either side of the valid range 0 to 3.
    for (int channel : {-1, 4}) {
        EXPECT_EQ(CopyChannel4To1(f.bgraS, channel, f.planeD).code(), StatusCode::ChannelOrderError);
        EXPECT_EQ(CopyChannel4To1(f.bgraS, channel, f.planeD, Threads(2)).code(), StatusCode::ChannelOrderError);
    }
    EXPECT_TRUE(f.Bytes() == before);
}

TEST(CppInterface, TheCategoryNamesEveryStatus) {
    // The loop below checks just the rows listed here, so a new status needs its own row to be
    // covered.
    const struct {
        Status value;
        const char* name;
    } statuses[] = {
        {StatusOk, "StatusOk"},
        {StatusOddSize, "StatusOddSize"},
        {StatusSizeError, "StatusSizeError"},
        {StatusNullPointer, "StatusNullPointer"},
        {StatusStepError, "StatusStepError"},
        {StatusChannelOrderError, "StatusChannelOrderError"},
        {StatusOtherVendor, "StatusOtherVendor"},
        {StatusProcessorUnsupported, "StatusProcessorUnsupported"},
        {StatusCacheSizeUnknown, "StatusCacheSizeUnknown"},
        {StatusFeatureAbsent, "StatusFeatureAbsent"},
        {StatusTierFeaturesIncomplete, "StatusTierFeaturesIncomplete"},
        {static_cast<Status>(StatusCode::ViewSizeMismatch), "ViewSizeMismatch"},
    };
    EXPECT_STREQ(StatusCategory().name(), "pixmill");
    for (const auto& s : statuses) {
        const std::string message = StatusCategory().message(s.value);
        // rfind with position 0 can match only at the start, making this a prefix test. The colon
        // keeps a longer name from passing for a shorter one.
        EXPECT_EQ(message.rfind(std::string(s.name) + ":", 0), 0u) << message;
    }
    EXPECT_EQ(StatusCategory().message(12345), "unknown pixmill status 12345");
    // The image errors are invalid arguments in the portable sense.
    EXPECT_EQ(make_error_code(StatusCode::NullPointer), std::errc::invalid_argument);
    EXPECT_EQ(make_error_code(StatusCode::ViewSizeMismatch), std::errc::invalid_argument);
    // Comparison with std::errc goes through the category's mapping to portable conditions, not
    // through equal numbers. This status must stay outside invalid_argument.
    EXPECT_NE(make_error_code(StatusCode::CacheSizeUnknown), std::errc::invalid_argument);
    const std::error_code fromEnum = StatusCode::StepError;  // an error-code enum
    EXPECT_EQ(fromEnum.value(), StatusStepError);
}

TEST(CppInterface, WarningIsDoneNotAnError) {
    BgraImage out(3, 3);
    PlaneImage luma(3, 3);
    Image<2> pairs(2, 2);
    // The 2x2 pair plane is 3x3 halved and rounded up, so the views agree and the odd size is all
    // there is to report.
    const Result warned = Nv12ToBgra(ConstNv12View(luma.view(), pairs.view()), out, 255);
    EXPECT_EQ(warned.status(), StatusOddSize);
    EXPECT_TRUE(warned.ok() && warned.warning() && warned.oddSize() && bool(warned));
    EXPECT_FALSE(warned.error());
    EXPECT_NO_THROW(warned.check());

    // The null luma view still claims 3x3, so the sizes agree and the null pointer is what gets
    // reported.
    const Result failed = Nv12ToBgra(ConstNv12View(ConstPlaneView(nullptr, 3, 3, 3), pairs.view()), out, 255);
    EXPECT_FALSE(failed.ok() || bool(failed) || failed.warning());
    EXPECT_EQ(failed.error(), make_error_code(StatusCode::NullPointer));
    try {
        failed.check();
        // Reached only if check() returns; without it a missing exception would pass unnoticed.
        ADD_FAILURE() << "no exception";
    } catch (const std::system_error& e) {
        EXPECT_EQ(e.code(), make_error_code(StatusCode::NullPointer));
    }
    EXPECT_TRUE(Result().ok() && !Result().warning() && !Result().error());
}

TEST(CppInterface, ViewsDescribeBandsCropsAndBottomUpImages) {
    std::vector<uint8_t> buffer(4 * 5 * 4);
    // The 80 bytes hold 0 to 79, all different, so a row copied from the wrong place cannot
    // compare equal by chance.
    for (size_t i = 0; i < buffer.size(); ++i) buffer[i] = uint8_t(i);
    const ConstBgraView v = ConstBgraView::contiguous(buffer, 5, 4);
    EXPECT_EQ(v.step(), 20);
    EXPECT_EQ(v.rows(1, 2).data(), buffer.data() + 20);
    EXPECT_EQ(v.rows(1, 2).height(), 2);
    EXPECT_EQ(v.cols(2, 3).data(), buffer.data() + 8);
    EXPECT_EQ(v.cols(2, 3).width(), 3);
    // Flipping points at the last row, 3 x 20 = 60, and negates the step; flipping again must lead
    // back to the first row.
    EXPECT_EQ(v.flipped().data(), buffer.data() + 60);
    EXPECT_EQ(v.flipped().step(), -20);
    EXPECT_EQ(v.flipped().flipped().data(), v.data());
    EXPECT_THROW(v.rows(3, 2), std::out_of_range);
    EXPECT_THROW(v.rows(-1, 1), std::out_of_range);
    EXPECT_THROW(v.cols(4, 2), std::out_of_range);
    // 5x5 pixels need 100 bytes, but the buffer has 80.
    EXPECT_THROW(ConstBgraView::contiguous(buffer, 5, 5), std::length_error);
    // No buffer length is given here; the row itself is too long, since 2^30 pixels of 4 bytes
    // make 2^32 bytes, beyond a 32-bit step.
    EXPECT_THROW(ConstBgraView::contiguous(buffer.data(), 1 << 30, 1), std::length_error);
    // Column 1 would split a pair of pixels that share their chroma.
    EXPECT_THROW(ConstPacked422View(buffer.data(), 20, 10, 4).cols(1, 2), std::invalid_argument);

    // Copying through a flipped view turns the image upside down.
    BgraImage out(5, 4);
    ASSERT_TRUE(CopyImage32(v.flipped(), out).ok());
    // Only the 20 pixel bytes of each row are compared, because the owned image's rows carry
    // padding.
    for (int y = 0; y < 4; ++y) EXPECT_EQ(std::memcmp(out.row(y), v.row(3 - y), 20), 0) << y;

    // 4:2:0 bands start at an even row and take their chroma rows along.
    std::vector<uint8_t> nv12(7 * 5 + 2 * 4 * 3);
    const Nv12View nv = Nv12View::contiguous(nv12, 7, 5);
    EXPECT_EQ(nv.chroma().data(), nv12.data() + 35);
    EXPECT_EQ(nv.chroma().width(), 4);
    EXPECT_EQ(nv.chroma().height(), 3);
    // Luma row 2 belongs to chroma row 1, which starts 4 pairs x 2 bytes = 8 bytes into the chroma
    // plane. Three luma rows need two chroma rows.
    EXPECT_EQ(nv.rows(2, 3).chroma().data(), nv12.data() + 35 + 8);
    EXPECT_EQ(nv.rows(2, 3).chroma().height(), 2);
    EXPECT_EQ(nv.rows(2, 2).chroma().height(), 1);
    EXPECT_THROW(nv.rows(1, 2), std::invalid_argument);
    // The start row 4 is even, so it is the end, row 6 of 5, that is refused, with a different
    // exception from the odd start above.
    EXPECT_THROW(Nv12View::contiguous(nv12.data(), 7, 5).rows(4, 2), std::out_of_range);
    std::vector<uint8_t> small(nv12.size() - 1);
    EXPECT_THROW(Nv12View::contiguous(small, 7, 5), std::length_error);
    std::vector<uint8_t> i420(7 * 5 + 2 * 4 * 3);
    const Yuv420View yuv = Yuv420View::contiguous(i420, 7, 5);
    EXPECT_EQ(yuv.plane(1).data(), i420.data() + 35);
    // Each chroma plane takes 4 x 3 = 12 bytes, so the third plane starts at 35 + 12 = 47.
    EXPECT_EQ(yuv.plane(2).data(), i420.data() + 47);
    EXPECT_EQ(yuv.rows(4, 1).plane(2).data(), i420.data() + 47 + 8);
}

TEST(CppInterface, OwnedImagesHavePaddedAlignedZeroedRows) {
    for (int32_t w : {1, 16, 17, 100}) {
        BgraImage img(w, 3);
        EXPECT_EQ(img.step() % 64, 0);
        EXPECT_GE(img.step(), 4 * w);
        // The step is the row length rounded up to the next multiple of 64 and no further: widths
        // 1, 16, 17 and 100 give 64, 64, 128 and 448.
        EXPECT_LT(img.step(), 4 * w + 64);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(img.data()) % 64, 0u);
        // Runs to the step rather than the width, so the padding must be zero too.
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < img.step(); ++x) EXPECT_EQ(img.row(y)[x], 0);
        BgraImage moved(std::move(img));
        // A moved-from image must give up its pointer, or two owners would hold the same memory.
        EXPECT_EQ(img.data(), nullptr);
        EXPECT_EQ(moved.width(), w);
        ASSERT_TRUE(SetPixels32(0x01020304u, moved).ok());
        // The value lies in memory low byte first, as 4, 3, 2, 1, so the last byte of the last
        // pixel is 1.
        EXPECT_EQ(moved.row(2)[4 * w - 1], 1);
    }
    EXPECT_THROW(BgraImage(-1, 2), std::invalid_argument);
    Yuv420Image yuv(5, 3);
    // Chroma of a 5x3 image is rounded up to 3x2.
    EXPECT_EQ(yuv.view().plane(1).width(), 3);
    EXPECT_EQ(yuv.view().plane(2).height(), 2);
    Nv12Image nv(5, 3);
    EXPECT_EQ(nv.view().chroma().width(), 3);
    BgraImage src(5, 3);
    EXPECT_TRUE(BgraToNv12(src, nv).oddSize());
    EXPECT_TRUE(BgraToYCbCr420(src, yuv, Threads(2)).oddSize());
}

}  // namespace
}  // namespace pixmill::test
