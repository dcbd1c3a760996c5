// SplitPlanes4 and MergePlanes4 in every tier against plain models, on
// guarded images; the streaming runs checked directly.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>

#include "copy/planes_streamed.h"
#include "frame/registry.h"
#include "tests/harness/guarded.h"
#include "tests/harness/tiers.h"
#include "tests/models/planes.h"

namespace pixmill::test {
namespace {

using SplitFn = Status(const uint8_t*, int32_t, uint8_t* const*, int32_t, ImageSize);
using MergeFn = Status(const uint8_t* const*, int32_t, uint8_t*, int32_t, ImageSize);
// Ordinals of the two exports, handed to V to fetch the variant of the tier under test. Swapping
// them would still compile, because the function type is given separately, and the call would go
// through the wrong signature.
constexpr int kSplit = 6, kMerge = 5;

using namespace ::pixmill::test::planes_model;

// Steps: the interleaved image's row is 4 * width bytes, a plane row width.
struct Layout {
    // Used only in the failure messages.
    const char* name;
    // With the padded layout a width of 10 gives a packed step of 40 + 12 = 52 and a plane step of
    // 10 + 3 = 13, so successive plane rows start at different alignments.
    int64_t packedPad, planePad;  // bytes added to the row length to form the step
    // The sign multiplies the whole padded length. With -1 each next row lies lower in memory, and
    // with 0 every row falls on the same bytes.
    int packedSign, planeSign;    // 1, -1, or 0 for a zero step
};
// The order matters: tests below pick entry 0 as the contiguous layout and entry 1 as the padded
// one by index.
const Layout kLayouts[] = {
    {"contiguous", 0, 0, 1, 1},          {"padded", 12, 3, 1, 1},
    {"packed padding only", 4, 0, 1, 1}, {"negative", 0, 0, -1, -1},
    {"zero packed step", 0, 5, 0, 1},    {"zero plane step", 8, 0, 1, 0},
};

// One interleaved image and four planes, each at its own placement.
struct Images {
    std::unique_ptr<GuardedImage> packed;
    std::array<std::unique_ptr<GuardedImage>, 4> planes;
    // Expected contents of the whole buffer. It starts as a copy of the random bytes, and the
    // model then writes its result into it, so every byte the model leaves alone must also survive
    // the real call.
    std::vector<uint8_t> packedWant;
    std::array<std::vector<uint8_t>, 4> planesWant;

    // Fills sources and destinations alike with seeded bytes and snapshots them before any call.
    // Two objects built with the same arguments must start out identical, which the streaming test
    // relies on when it compares their buffers.
    Images(int width, int height, const Layout& l, Place place, int packedOffset, const int planeOffsets[4],
           uint32_t seed) {
        // Computed in 64 bits, with the sign applied last. Width 5 in the padded layout gives 4 *
        // 5 + 12 = 32, and in the negative layout -20.
        const int64_t packedStep = l.packedSign * (4 * int64_t(width) + l.packedPad);
        const int64_t planeStep = l.planeSign * (int64_t(width) + l.planePad);
        packed = std::make_unique<GuardedImage>(4 * size_t(width), height, packedStep, place, packedOffset);
        packed->Randomise(seed);
        packedWant = packed->Bytes();
        for (int c = 0; c < 4; ++c) {
            // Alternate guard sides between the planes.
            const Place p = place == Place::Offset ? place : (c % 2 ? Place::Start : Place::End);
            // For Place::End and Place::Start alike, planes 0 and 2 go to the end and 1 and 3 to
            // the start, so between those two places only the interleaved image moves.
            planes[c] = std::make_unique<GuardedImage>(size_t(width), height, planeStep, p, planeOffsets[c]);
            // Each plane gets its own seed, for example 71, 72, 73 and 74 for seed 10, so that
            // exchanged planes show up as a mismatch.
            planes[c]->Randomise(seed * 7 + uint32_t(c) + 1);
            planesWant[c] = planes[c]->Bytes();
        }
    }
    // The pointers are borrowed from the images and are valid only while this object lives.
    std::array<uint8_t*, 4> PlanePointers() const {
        return {planes[0]->base(), planes[1]->base(), planes[2]->base(), planes[3]->base()};
    }
    // Covers sources as well as destinations. The model never writes to the source's expected
    // copy, so a call that alters its own input fails here too.
    bool Same() const {
        if (packed->Bytes() != packedWant) return false;
        for (int c = 0; c < 4; ++c)
            if (planes[c]->Bytes() != planesWant[c]) return false;
        return true;
    }
};

// Runs the model on the expected copies and the function on the guarded images, then compares
// everything. A failed ASSERT leaves only this helper, so the caller's loops go on to the next
// case.
void CheckSplit(SplitFn* fn, int width, int height, const Layout& l, Place place, int packedOffset,
                const int planeOffsets[4]) {
    Images im(width, height, l, place, packedOffset, planeOffsets, uint32_t(width * 977 + height));
    uint8_t* want[4];
    // BaseIn gives the place in the copied buffer that matches the image's base pointer, so the
    // model can use the same steps as the real call, negative ones included.
    for (int c = 0; c < 4; ++c) want[c] = im.planes[c]->BaseIn(im.planesWant[c]);
    const ImageSize size{width, height};
    // Plane 0's step serves for all four planes, since the constructor builds them with one common
    // step.
    ModelSplit(im.packed->BaseIn(im.packedWant), im.packed->step(), want, im.planes[0]->step(), size);
    const std::array<uint8_t*, 4> p = im.PlanePointers();
    ASSERT_EQ(fn(im.packed->base(), im.packed->step(), p.data(), im.planes[0]->step(), size), StatusOk);
    ASSERT_TRUE(im.Same()) << l.name << " width " << width << " height " << height << " offset " << packedOffset;
}

// Mirror of CheckSplit: the planes are the input, and the model writes into the interleaved
// image's expected copy.
void CheckMerge(MergeFn* fn, int width, int height, const Layout& l, Place place, int packedOffset,
                const int planeOffsets[4]) {
    Images im(width, height, l, place, packedOffset, planeOffsets, uint32_t(width * 389 + height));
    const uint8_t* src[4];
    for (int c = 0; c < 4; ++c) src[c] = im.planes[c]->BaseIn(im.planesWant[c]);
    const ImageSize size{width, height};
    ModelMerge(src, im.planes[0]->step(), im.packed->BaseIn(im.packedWant), im.packed->step(), size);
    const std::array<uint8_t*, 4> p = im.PlanePointers();
    const uint8_t* const planes[4] = {p[0], p[1], p[2], p[3]};
    ASSERT_EQ(fn(planes, im.planes[0]->step(), im.packed->base(), im.packed->step(), size), StatusOk);
    ASSERT_TRUE(im.Same()) << l.name << " width " << width << " height " << height << " offset " << packedOffset;
}

// The run from 1 to 70 meets every remainder of a 64-pixel block. The longer widths sit on and
// beside 96 and 128, or leave a short tail after many blocks, as 515 = 8 * 64 + 3 does.
std::vector<int> Widths() {
    std::vector<int> w;
    for (int i = 1; i <= 70; ++i) w.push_back(i);
    for (int i : {95, 96, 97, 127, 128, 129, 200, 515}) w.push_back(i);
    return w;
}

class Planes : public TierTest {};

// Guard pages after the last and before the first byte of every image, each
// layout, every width; plane pointers as mmap places them (page aligned).
TEST_P(Planes, SplitMatchesModelOnGuardedImages) {
    SplitFn* split = V<SplitFn>(kSplit);
    const int zero[4] = {0, 0, 0, 0};
    // The height cycles with the width through 1, 2 and 3: width 9 gives one row, 10 gives two and
    // 11 gives three. With 6 layouts, 78 widths and 2 places this makes 936 calls.
    for (const Layout& l : kLayouts)
        for (int width : Widths())
            for (Place place : {Place::End, Place::Start}) CheckSplit(split, width, 1 + width % 3, l, place, 0, zero);
}

TEST_P(Planes, MergeMatchesModelOnGuardedImages) {
    MergeFn* merge = V<MergeFn>(kMerge);
    const int zero[4] = {0, 0, 0, 0};
    for (const Layout& l : kLayouts)
        for (int width : Widths())
            for (Place place : {Place::End, Place::Start}) CheckMerge(merge, width, 1 + width % 3, l, place, 0, zero);
}

// Every offset of the interleaved image modulo 64 with planes at unequal
// alignments (one odd), and planes equal modulo 64.
TEST_P(Planes, EveryAlignment) {
    SplitFn* split = V<SplitFn>(kSplit);
    MergeFn* merge = V<MergeFn>(kMerge);
    for (int offset = 0; offset < 64; ++offset) {
        // Offset 5 gives 5, 6, 23 and 58. The mask wraps values past 63, so offset 63 puts plane 1
        // at 0.
        const int mixed[4] = {offset, (offset + 1) & 63, (offset * 3 + 8) & 63, 63 - offset};
        const int equal[4] = {offset, offset, offset, offset};
        for (int width : {13, 97}) {
            for (const Layout* l : {&kLayouts[0], &kLayouts[1]}) {
                CheckSplit(split, width, 2, *l, Place::Offset, offset, mixed);
                CheckMerge(merge, width, 2, *l, Place::Offset, offset, mixed);
            }
            // A pixel is four bytes in the interleaved image and one in a plane, so a packed
            // offset of four times the plane offset lets both reach a 64-byte boundary at the same
            // pixel. At offset 20 the packed offset is 80 & 63 = 16, and after 44 pixels the
            // planes stand at 64 and the image at 192.
            CheckSplit(split, width, 3, kLayouts[0], Place::Offset, (offset * 4) & 63, equal);
            CheckMerge(merge, width, 3, kLayouts[0], Place::Offset, (offset * 4) & 63, equal);
        }
    }
}

// With a zero plane step, split writes each row over the one before, so the rows must be handled
// from top to bottom for the last to remain. Merge then reads that single row for every output
// row.
TEST_P(Planes, ZeroStepsKeepTheLastOrRepeatTheFirstRow) {
    SplitFn* split = V<SplitFn>(kSplit);
    MergeFn* merge = V<MergeFn>(kMerge);
    const int w = 37, h = 4;
    std::vector<uint8_t> packed(4 * w * h);
    for (size_t i = 0; i < packed.size(); ++i) packed[i] = uint8_t(i * 7 + 3);
    std::array<std::vector<uint8_t>, 4> planes;
    // One row per plane is enough, because the step passed is 0.
    for (auto& p : planes) p.assign(w, 0);
    uint8_t* const out[4] = {planes[0].data(), planes[1].data(), planes[2].data(), planes[3].data()};
    ASSERT_EQ(split(packed.data(), 4 * w, out, 0, {w, h}), StatusOk);
    for (int c = 0; c < 4; ++c)
        for (int x = 0; x < w; ++x) ASSERT_EQ(planes[c][x], packed[4 * w * (h - 1) + 4 * x + c]);
    std::vector<uint8_t> merged(4 * w * h, 0);
    const uint8_t* const in[4] = {planes[0].data(), planes[1].data(), planes[2].data(), planes[3].data()};
    ASSERT_EQ(merge(in, 0, merged.data(), 4 * w, {w, h}), StatusOk);
    // Depends on the split above: the planes still hold the last packed row, so all four merged
    // rows must equal it.
    for (int y = 0; y < h; ++y)
        ASSERT_EQ(std::memcmp(merged.data() + 4 * w * y, packed.data() + 4 * w * (h - 1), 4 * w), 0) << y;
}

// Split then merge with the same planes and steps gives the image back, for
// contiguous and padded planes alike.
TEST_P(Planes, SplitThenMergeRoundTrip) {
    SplitFn* split = V<SplitFn>(kSplit);
    MergeFn* merge = V<MergeFn>(kMerge);
    const int w = 61, h = 5;
    for (int planeStep : {w, w + 9}) {
        std::vector<uint8_t> packed(4 * w * h), back(4 * w * h, 0);
        Rng rng{uint64_t(planeStep)};
        for (uint8_t& b : packed) b = rng.Byte();
        std::vector<uint8_t> planes(4 * size_t(planeStep) * h + 3);
        // One spare byte separates neighbouring planes, which gives them different alignments.
        // With step 61 they start at 0, 306, 612 and 918, and the last ends at 1223, the exact
        // size of the buffer.
        uint8_t* const p[4] = {planes.data(), planes.data() + planeStep * h + 1, planes.data() + 2 * planeStep * h + 2,
                               planes.data() + 3 * planeStep * h + 3};
        ASSERT_EQ(split(packed.data(), 4 * w, p, planeStep, {w, h}), StatusOk);
        const uint8_t* const q[4] = {p[0], p[1], p[2], p[3]};
        ASSERT_EQ(merge(q, planeStep, back.data(), 4 * w, {w, h}), StatusOk);
        ASSERT_EQ(back, packed) << planeStep;
    }
}

// Above every streaming threshold (production decides not to stream on this
// machine, the bytes must be the same either way).
TEST_P(Planes, LargeContiguousImages) {
    SplitFn* split = V<SplitFn>(kSplit);
    MergeFn* merge = V<MergeFn>(kMerge);
    const int w = 1024, h = 769;  // 787456 pixels
    const size_t n = size_t(w) * h;
    std::vector<uint8_t> packed(4 * n), planes(4 * n), back(4 * n, 0);
    Rng rng(5);
    for (uint8_t& b : packed) b = rng.Byte();
    uint8_t* const p[4] = {planes.data(), planes.data() + n, planes.data() + 2 * n, planes.data() + 3 * n};
    ASSERT_EQ(split(packed.data(), 4 * w, p, w, {w, h}), StatusOk);
    // Samples the split directly, since a channel mix-up that merge undoes would pass the round
    // trip. The final comparison covers the bytes skipped here.
    for (size_t i = 0; i < n; i += 997)
        for (int c = 0; c < 4; ++c) ASSERT_EQ(p[c][i], packed[4 * i + c]) << i;
    const uint8_t* const q[4] = {p[0], p[1], p[2], p[3]};
    ASSERT_EQ(merge(q, w, back.data(), 4 * w, {w, h}), StatusOk);
    ASSERT_TRUE(back == packed);
}

TEST_P(Planes, ValidationWritesNothing) {
    SplitFn* split = V<SplitFn>(kSplit);
    MergeFn* merge = V<MergeFn>(kMerge);
    // Buffers 0 to 3 are the planes and buffer 4 is the interleaved image. All five are compared
    // with the copy at the end, after every rejected call.
    std::array<std::array<uint8_t, 64>, 5> buf{};
    const auto before = buf;
    uint8_t* const full[4] = {buf[0].data(), buf[1].data(), buf[2].data(), buf[3].data()};
    const uint8_t* const cfull[4] = {full[0], full[1], full[2], full[3]};
    for (int missing = 0; missing < 4; ++missing) {
        uint8_t* p[4] = {full[0], full[1], full[2], full[3]};
        const uint8_t* q[4] = {full[0], full[1], full[2], full[3]};
        p[missing] = nullptr;
        q[missing] = nullptr;
        EXPECT_EQ(split(buf[4].data(), 16, p, 4, {4, 2}), StatusNullPointer) << missing;
        EXPECT_EQ(merge(q, 4, buf[4].data(), 16, {4, 2}), StatusNullPointer) << missing;
        // Pointer checks come before the size check.
        EXPECT_EQ(split(buf[4].data(), 16, p, 4, {0, 2}), StatusNullPointer) << missing;
        EXPECT_EQ(merge(q, 4, buf[4].data(), 16, {4, -1}), StatusNullPointer) << missing;
    }
    EXPECT_EQ(split(nullptr, 16, full, 4, {4, 2}), StatusNullPointer);
    // A null plane array is reported even when the size is invalid as well.
    EXPECT_EQ(split(buf[4].data(), 16, nullptr, 4, {0, 0}), StatusNullPointer);
    EXPECT_EQ(merge(nullptr, 4, buf[4].data(), 16, {0, 2}), StatusNullPointer);
    EXPECT_EQ(merge(cfull, 4, nullptr, 16, {4, 2}), StatusNullPointer);
    // Zero and negative values in either dimension, down to the smallest int32_t as a height.
    for (ImageSize bad : {ImageSize{0, 2}, ImageSize{4, 0}, ImageSize{-4, 2}, ImageSize{4, int32_t(0x80000000u)}}) {
        EXPECT_EQ(split(buf[4].data(), 16, full, 4, bad), StatusSizeError);
        EXPECT_EQ(merge(cfull, 4, buf[4].data(), 16, bad), StatusSizeError);
    }
    EXPECT_TRUE(buf == before);
}

// The streaming runs themselves, on guarded runs: the same bytes as the
// ordinary call, nothing outside the run touched.
TEST_P(Planes, StreamingRunsEqualOrdinaryOnes) {
    // Fetches the streaming routines themselves, so that they run whatever the ordinary call would
    // decide, even on runs of a single pixel.
    const PlaneStreamRoutines r = PlaneStreamRoutinesOf(tier(), GetParam().emulated);
    ASSERT_NE(r.merge, nullptr);
    if (tier() >= 2) ASSERT_NE(r.split, nullptr);
    SplitFn* split = V<SplitFn>(kSplit);
    MergeFn* merge = V<MergeFn>(kMerge);
    // Tiers 2 and 3 stream only with every pointer 16-byte aligned, tiers 4
    // and 5 with the planes equal modulo 64 (plane 0 4-byte aligned).
    const int splitOffsets[] = {0, 16, 48, 4, 36, 60};
    for (int n : {1, 31, 32, 33, 64, 65, 127, 128, 200, 1000, 4099}) {
        for (int offset : splitOffsets) {
            // Leaves offsets 0, 16 and 48 for these tiers, in line with their alignment condition.
            if (tier() <= 3 && offset % 16) continue;
            const int po[4] = {offset, offset, offset, offset};
            // The split routine is required only from tier 2 up, so lower tiers may have none.
            if (r.split) {
                // Both objects get the same seed and placement, so their buffers can be compared
                // whole, including the bytes around the run.
                Images streamed(n, 1, kLayouts[0], Place::Offset, offset, po, uint32_t(n));
                Images ordinary(n, 1, kLayouts[0], Place::Offset, offset, po, uint32_t(n));
                const auto ps = streamed.PlanePointers(), pn = ordinary.PlanePointers();
                r.split(streamed.packed->base(), ps.data(), n);
                ASSERT_EQ(split(ordinary.packed->base(), 4 * n, pn.data(), n, {n, 1}), StatusOk);
                uint8_t* want[4];
                for (int c = 0; c < 4; ++c) want[c] = ordinary.planes[c]->BaseIn(ordinary.planesWant[c]);
                ModelSplit(ordinary.packed->BaseIn(ordinary.packedWant), 4 * n, want, n, {n, 1});
                // Ties the ordinary result to the model first. The streamed planes are then
                // compared with the ordinary ones, and so with the model too.
                ASSERT_TRUE(ordinary.Same()) << n;
                for (int c = 0; c < 4; ++c)
                    ASSERT_TRUE(streamed.planes[c]->Bytes() == ordinary.planes[c]->Bytes()) << n << " " << offset;
            }
        }
        // Merge: the destination at any 4-byte offset and off it.
        for (int offset : {0, 4, 20, 52, 3}) {
            // The source planes sit at unequal offsets, unlike in the split, because here only the
            // destination's alignment is varied. Destination offsets 4, 20 and 52 reach a 64-byte
            // boundary after 15, 11 and 3 whole pixels, while offset 3 never does, since 3 + 4k is
            // odd.
            const int po[4] = {5, 17, 0, 33};
            Images streamed(n, 1, kLayouts[0], Place::Offset, offset, po, uint32_t(n + 1));
            Images ordinary(n, 1, kLayouts[0], Place::Offset, offset, po, uint32_t(n + 1));
            const auto ps = streamed.PlanePointers(), pn = ordinary.PlanePointers();
            const uint8_t* const qs[4] = {ps[0], ps[1], ps[2], ps[3]};
            const uint8_t* const qn[4] = {pn[0], pn[1], pn[2], pn[3]};
            r.merge(qs, streamed.packed->base(), n);
            ASSERT_EQ(merge(qn, n, ordinary.packed->base(), 4 * n, {n, 1}), StatusOk);
            const uint8_t* src[4];
            for (int c = 0; c < 4; ++c) src[c] = ordinary.planes[c]->BaseIn(ordinary.planesWant[c]);
            ModelMerge(src, n, ordinary.packed->BaseIn(ordinary.packedWant), 4 * n, {n, 1});
            ASSERT_TRUE(ordinary.Same()) << n;
            ASSERT_TRUE(streamed.packed->Bytes() == ordinary.packed->Bytes()) << n << " " << offset;
        }
    }
}

PIXMILL_ALL_TIERS(Planes);

// Tiers 3 and 4 of MergePlanes4 share one variant; every other pair of tier
// entries of these exports is a variant of its own.
TEST(PlaneAndSwapTables, SharedAndDistinctVariants) {
    EXPECT_EQ(TierVariant(5, 3), TierVariant(5, 4));
    for (int ordinal : {5, 6, 18, 19})
        for (int a = 0; a < 6; ++a) {
            ASSERT_NE(TierVariant(ordinal, a), nullptr);
            // Starting at a + 1 visits each pair of tiers once, 15 pairs per ordinal.
            for (int b = a + 1; b < 6; ++b) {
                // The shared pair has to be skipped, or the inequality below would contradict the
                // equality checked above.
                if (ordinal == 5 && a == 3 && b == 4) continue;
                EXPECT_NE(TierVariant(ordinal, a), TierVariant(ordinal, b)) << ordinal << ": " << a << ", " << b;
            }
        }
}

}  // namespace
}  // namespace pixmill::test
