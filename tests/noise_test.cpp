// AddUniformNoise4 in every tier against a per-pixel model of the generator,
// with the rounding of each tier, on guarded images.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "tests/harness/guarded.h"
#include "tests/harness/tiers.h"
#include "tests/models/noise.h"

namespace pixmill::test {
namespace {

using NoiseFn = Status(uint8_t*, int32_t, ImageSize, uint8_t, uint8_t, uint32_t*);
constexpr int kOrdinal = 7;

using namespace ::pixmill::test::noise_model;

class Noise : public TierTest {
protected:
    bool Fused() const { return tier() >= 4; }

    // One call on a guarded image against the model on a copy of the whole
    // mapped region (pixels, gaps and margins compared at once).
    void ExpectModel(int width, int height, int64_t step, uint8_t low, uint8_t high, uint32_t seed,
                     Place place = Place::End, int offset = 0) {
        const size_t rowBytes = 4 * size_t(width);
        GuardedImage img(rowBytes, height, step, place, offset);
        img.Randomise(seed ^ uint32_t(width * 977 + height));
        std::vector<uint8_t> want = img.Bytes();
        uint32_t wantSeed = seed, gotSeed = seed;
        Model(img.BaseIn(want), img.step(), {width, height}, low, high, &wantSeed, Fused());
        ASSERT_EQ(V<NoiseFn>(kOrdinal)(img.base(), img.step(), {width, height}, low, high, &gotSeed), StatusOk);
        ASSERT_TRUE(img.Bytes() == want) << width << "x" << height << " step " << step << " low " << int(low)
                                         << " high " << int(high) << " seed " << seed;
        ASSERT_EQ(gotSeed, wantSeed);
    }
};

// Worked values; every tier gives these bytes and seeds.
TEST_P(Noise, WorkedValues) {
    struct Case {
        std::vector<uint8_t> before;
        int width;
        uint8_t low, high;
        uint32_t seed;
        std::vector<uint8_t> after;
        uint32_t seedAfter;
    };
    const Case cases[] = {
        {{0, 0, 0, 0, 0, 0, 0, 255}, 2, 0, 255, 1, {227, 33, 26, 0, 131, 62, 245, 255}, 4052771753u},
        {{100, 100, 100, 100}, 1, 10, 10, 5, {110, 110, 110, 100}, 2007116822u},
        {{250, 5, 128, 7, 250, 5, 128, 7, 250, 5, 128, 7},
         3, 0, 20, 0, {250, 8, 132, 7, 255, 12, 143, 7, 255, 10, 143, 7}, 3400118845u},
    };
    for (const Case& c : cases) {
        for (bool model : {true, false}) {
            std::vector<uint8_t> img = c.before;
            uint32_t seed = c.seed;
            if (model)
                Model(img.data(), 4 * c.width, {c.width, 1}, c.low, c.high, &seed, Fused());
            else
                ASSERT_EQ(V<NoiseFn>(kOrdinal)(img.data(), 4 * c.width, {c.width, 1}, c.low, c.high, &seed),
                          StatusOk);
            EXPECT_EQ(img, c.after) << (model ? "model" : "variant") << ", seed " << c.seed;
            EXPECT_EQ(seed, c.seedAfter) << (model ? "model" : "variant") << ", seed " << c.seed;
        }
    }
}

// With low 55 and high 183 a sum of 318767104 gives exactly 128.5 when the
// product is rounded first, and just above it when fused: q0 and q1 are
// 128 in tiers 0..3 and 129 in tiers 4 and 5; q2 is 128 in every tier.
TEST_P(Noise, FusedRoundingOfQ0AndQ1Only) {
    struct Case {
        uint32_t seed;
        int pixel, byte;  // where the sum 318767104 occurs
    };
    const Case cases[] = {{860857093u, 1, 0}, {2432098152u, 2, 1}, {617262536u, 0, 2}};
    for (const Case& c : cases) {
        std::vector<uint8_t> model(12, 0), img(12, 0);
        std::vector<Sums> sums;
        uint32_t modelSeed = c.seed, seed = c.seed;
        Model(model.data(), 12, {3, 1}, 55, 183, &modelSeed, Fused(), &sums);
        ASSERT_EQ(sums[c.pixel].s[c.byte], 318767104) << "fixture seed " << c.seed;
        ASSERT_EQ(V<NoiseFn>(kOrdinal)(img.data(), 12, {3, 1}, 55, 183, &seed), StatusOk);
        const int expected = c.byte < 2 && tier() >= 4 ? 129 : 128;
        EXPECT_EQ(img[4 * c.pixel + c.byte], expected) << "byte " << c.byte;
        EXPECT_EQ(img, model);
        EXPECT_EQ(seed, modelSeed);
    }
}

// low == high: bytes 0..2 gain exactly that value (saturating), byte 3 stays,
// and the seed still advances as the generator does.
TEST_P(Noise, EqualLowAndHighAddAConstant) {
    for (int value : {0, 1, 77, 255}) {
        const int width = 19, height = 3;
        GuardedImage img(4 * width, height, 4 * width + 8);
        img.Randomise(uint32_t(value));
        std::vector<uint8_t> before = img.Bytes();
        uint32_t seed = 12345u + uint32_t(value), modelSeed = seed;
        std::vector<uint8_t> model = before;
        Model(img.BaseIn(model), img.step(), {width, height}, uint8_t(value), uint8_t(value), &modelSeed, Fused());
        ASSERT_EQ(V<NoiseFn>(kOrdinal)(img.base(), img.step(), {width, height}, uint8_t(value), uint8_t(value),
                                       &seed),
                  StatusOk);
        EXPECT_TRUE(img.Bytes() == model);
        EXPECT_EQ(seed, modelSeed);
        EXPECT_NE(seed, 12345u + uint32_t(value));
        std::vector<uint8_t> copy = before;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < 4 * width; ++x) {
                const uint8_t b = img.In(copy, img.row(y))[x];
                const int want = x % 4 == 3 ? b : std::min(255, b + value);
                ASSERT_EQ(img.row(y)[x], want) << "row " << y << " byte " << x << " value " << value;
            }
    }
}

// The added noise stays between the two values, in either order, and both
// orders follow the model.
TEST_P(Noise, NoiseWithinTheRange) {
    const struct {
        uint8_t low, high;
    } ranges[] = {{0, 255}, {20, 200}, {200, 20}, {255, 0}, {3, 4}, {100, 99}};
    for (const auto& r : ranges) {
        const int width = 37, height = 5;
        std::vector<uint8_t> img(size_t(4 * width * height), 0), model = img;
        uint32_t seed = 99u, modelSeed = 99u;
        Model(model.data(), 4 * width, {width, height}, r.low, r.high, &modelSeed, Fused());
        ASSERT_EQ(V<NoiseFn>(kOrdinal)(img.data(), 4 * width, {width, height}, r.low, r.high, &seed), StatusOk);
        EXPECT_EQ(img, model) << int(r.low) << ".." << int(r.high);
        EXPECT_EQ(seed, modelSeed);
        const int lo = std::min(r.low, r.high), hi = std::max(r.low, r.high);
        for (size_t i = 0; i < img.size(); ++i) {
            if (i % 4 == 3) {
                ASSERT_EQ(img[i], 0);
            } else {
                ASSERT_GE(img[i], lo);
                ASSERT_LE(img[i], hi);
            }
        }
    }
}

// Only z travels between calls: the next call re-derives y and x, resets the
// borrow and restarts the lanes. Two calls on the two halves of an image are
// two model runs chained through the seed, not one run over the whole.
TEST_P(Noise, SeedChainsOnlyZ) {
    const int width = 21, height = 6;
    const int32_t step = 4 * width;
    std::vector<uint8_t> img(size_t(step * height), 50), model = img, whole = img;
    uint32_t seed = 2024u, modelSeed = 2024u, wholeSeed = 2024u;
    NoiseFn* fn = V<NoiseFn>(kOrdinal);
    ASSERT_EQ(fn(img.data(), step, {width, 3}, 10, 90, &seed), StatusOk);
    ASSERT_EQ(fn(img.data() + 3 * step, step, {width, 3}, 10, 90, &seed), StatusOk);
    Model(model.data(), step, {width, 3}, 10, 90, &modelSeed, Fused());
    Model(model.data() + 3 * step, step, {width, 3}, 10, 90, &modelSeed, Fused());
    Model(whole.data(), step, {width, height}, 10, 90, &wholeSeed, Fused());
    EXPECT_EQ(img, model);
    EXPECT_EQ(seed, modelSeed);
    EXPECT_NE(img, whole);
    EXPECT_NE(seed, wholeSeed);
}

// Steps below 4 x width: rows overlap, and each pixel sees what earlier rows
// wrote (the model updates the same buffer row by row).
TEST_P(Noise, OverlappingRows) {
    for (int width : {1, 3, 4, 7, 8, 9, 17, 33})
        for (int64_t step : {int64_t(1), int64_t(2), int64_t(3), int64_t(4), int64_t(5), int64_t(4 * width - 4),
                             int64_t(4 * width - 1)})
            if (step >= 1 && step < 4 * width) ExpectModel(width, 5, step, 30, 220, uint32_t(width * 31 + step));
}

// Steps above 4 x width leave the gaps between rows untouched (sentinels
// compared with the model's copy), whatever the alignment of row 0.
TEST_P(Noise, GapsBetweenRowsUntouched) {
    for (int width : {1, 2, 5, 8, 13, 16, 31})
        for (int64_t pad : {1, 3, 4, 60})
            for (Place place : {Place::End, Place::Start}) ExpectModel(width, 4, 4 * width + pad, 0, 255, 7u, place);
    for (int offset = 0; offset < 64; offset += 5) ExpectModel(11, 3, 4 * 11 + 9, 5, 250, 3u, Place::Offset, offset);
}

// Random images, seeds, ranges and steps (contiguous, padded, overlapping).
TEST_P(Noise, RandomCasesMatchModel) {
    Rng rng(uint64_t(tier()) * 7919 + 1);
    for (int i = 0; i < 120; ++i) {
        const int width = i % 10 == 0 ? rng.Int(100, 400) : rng.Int(1, 40);
        const int height = rng.Int(1, 6);
        int64_t step = 4 * int64_t(width);
        switch (i % 3) {
            case 1: step += rng.Int(1, 40); break;
            case 2: step = rng.Int(1, 4 * width); break;
            default: break;
        }
        const uint8_t low = rng.Byte(), high = i % 7 == 0 ? low : rng.Byte();
        const uint32_t seed = uint32_t(rng.Next());
        ExpectModel(width, height, step, low, high, seed, i % 2 ? Place::End : Place::Offset, rng.Int(0, 63));
    }
}

TEST_P(Noise, Validation) {
    NoiseFn* fn = V<NoiseFn>(kOrdinal);
    uint8_t img[64];
    for (int i = 0; i < 64; ++i) img[i] = uint8_t(i);
    uint8_t before[64];
    std::memcpy(before, img, 64);
    uint32_t seed = 77u;
    const struct {
        uint8_t* image;
        int32_t step;
        ImageSize size;
        bool nullSeed;
        Status want;
    } cases[] = {
        {nullptr, 16, {4, 4}, false, StatusNullPointer},
        {img, 16, {4, 4}, true, StatusNullPointer},
        {nullptr, 0, {0, 4}, true, StatusNullPointer},  // pointers first
        {img, 16, {0, 4}, false, StatusSizeError},
        {img, 16, {4, 0}, false, StatusSizeError},
        {img, 16, {-1, 4}, false, StatusSizeError},
        {img, 16, {4, int32_t(0x80000000u)}, false, StatusSizeError},
        {img, 0, {0, 4}, false, StatusSizeError},  // size before step
        {img, 0, {4, 4}, false, StatusStepError},
        {img, -16, {4, 4}, false, StatusStepError},
        {img + 48, int32_t(0x80000000u), {4, 4}, false, StatusStepError},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(fn(c.image, c.step, c.size, 0, 255, c.nullSeed ? nullptr : &seed), c.want)
            << "step " << c.step << " size " << c.size.width << "x" << c.size.height;
        EXPECT_EQ(std::memcmp(img, before, 64), 0);
        EXPECT_EQ(seed, 77u);
    }
}

PIXMILL_ALL_TIERS(Noise);

}  // namespace
}  // namespace pixmill::test
