// SetPixels32 in every tier against a plain per-pixel fill, on guarded
// images at every destination alignment; the row routines (streaming ones
// included) called directly; the whole path with a cache answer that makes
// it stream; the string stores of tiers 4 and 5 with and without the
// processor's fast-string feature.
#include <gtest/gtest.h>
#include <xmmintrin.h>

#include <cstring>
#include <vector>

#include "frame/features.h"
#include "tests/copyfill_internals.h"
#include "tests/harness/guarded.h"
#include "tests/harness/tiers.h"
#include "tests/models/fill.h"

namespace pixmill::test {
namespace {

using FillFn = Status(uint32_t, uint8_t*, int32_t, ImageSize);
using copyfill::kTraceOneRun;
using copyfill::kTraceStreamed;

using namespace ::pixmill::test::fill_model;

struct Layout {
    const char* name;
    int64_t pad;  // bytes added to the row length to form the step
    int sign;     // 1, -1, or 0 for a zero step
};
const Layout kLayouts[] = {{"contiguous", 0, 1}, {"padded", 3, 1}, {"negative", 8, -1}, {"zero step", 0, 0}};

void RunCase(FillFn* fn, uint32_t value, int width, int height, const Layout& l, Place place, int offset) {
    GuardedImage dst(size_t(4) * width, height, l.sign * (4 * int64_t(width) + l.pad), place, offset);
    dst.Randomise(uint32_t(width * 11 + height + offset));
    std::vector<uint8_t> want = dst.Bytes();
    ModelFill(value, dst.BaseIn(want), dst.step(), width, height);
    ASSERT_EQ(fn(value, dst.base(), dst.step(), {width, height}), StatusOk);
    ASSERT_TRUE(dst.Bytes() == want) << l.name << " width " << width << " height " << height << " offset "
                                     << offset;
}

std::vector<int> Widths() {
    std::vector<int> v;
    for (int w = 1; w <= 70; ++w) v.push_back(w);
    for (int w : {127, 128, 129, 255, 256, 257, 1000}) v.push_back(w);
    return v;
}

class SetPixels32Test : public TierTest {
protected:
    const copyfill::FillTierInternals& Internals() {
        const copyfill::FillTierInternals* in = FillInternalsFor(GetParam());
        EXPECT_NE(in, nullptr);
        return *in;
    }
};

TEST_P(SetPixels32Test, MatchesModel) {
    FillFn* fn = V<FillFn>(1);
    int round = 0;
    for (int width : Widths())
        for (const Layout& l : kLayouts)
            for (int height : {1, 3}) {
                ++round;
                const uint32_t value = 0x9E3779B9u * uint32_t(round);
                RunCase(fn, value, width, height, l, Place::End, 0);
                RunCase(fn, value, width, height, l, Place::Start, 0);
                RunCase(fn, value, width, height, l, Place::Offset, (round * 13) & 63);
            }
}

// Every destination offset modulo 64: the bytes keep their order relative
// to each row start whatever the alignment.
TEST_P(SetPixels32Test, EveryAlignment) {
    FillFn* fn = V<FillFn>(1);
    for (int width : {1, 3, 15, 16, 17, 40, 100})
        for (int offset = 0; offset < 64; ++offset)
            for (int layout : {0, 1}) RunCase(fn, 0x44332211u + uint32_t(offset), width, 2, kLayouts[layout],
                                             Place::Offset, offset);
}

TEST_P(SetPixels32Test, OnePixelGetsExactlyFourBytesInOrder) {
    FillFn* fn = V<FillFn>(1);
    for (int offset = 0; offset < 4; ++offset) {
        uint8_t buf[12];
        std::memset(buf, 0x5A, sizeof buf);
        ASSERT_EQ(fn(0xDDCCBBAAu, buf + 4 + offset, 4, {1, 1}), StatusOk);
        uint8_t want[12];
        std::memset(want, 0x5A, sizeof want);
        want[4 + offset] = 0xAA;
        want[5 + offset] = 0xBB;
        want[6 + offset] = 0xCC;
        want[7 + offset] = 0xDD;
        EXPECT_EQ(std::memcmp(buf, want, sizeof buf), 0) << "offset " << offset;
    }
}

TEST_P(SetPixels32Test, Validation) {
    FillFn* fn = V<FillFn>(1);
    uint8_t buf[64] = {};
    const uint8_t before[64] = {};
    EXPECT_EQ(fn(1, nullptr, 4, {1, 1}), StatusNullPointer);
    EXPECT_EQ(fn(1, nullptr, 4, {0, -1}), StatusNullPointer);  // pointer before size
    EXPECT_EQ(fn(1, buf, 4, {0, 1}), StatusSizeError);
    EXPECT_EQ(fn(1, buf, 4, {1, 0}), StatusSizeError);
    EXPECT_EQ(fn(1, buf, 4, {-4, 2}), StatusSizeError);
    EXPECT_EQ(fn(1, buf, 4, {1, int32_t(0x80000000u)}), StatusSizeError);
    EXPECT_EQ(std::memcmp(buf, before, 64), 0) << "written on error";
}

// Every row routine, the streaming ones included, at every alignment.
TEST_P(SetPixels32Test, RowRoutinesFillExactly) {
    const copyfill::FillTierInternals& in = Internals();
    std::vector<int64_t> lengths;
    for (int64_t n = 4; n <= 300; n += 4) lengths.push_back(n);
    for (int64_t n : {508, 512, 1020, 4100, 8192}) lengths.push_back(n);
    for (int r = 0; r < in.routineCount; ++r) {
        const copyfill::FillRoutine& routine = in.routines[r];
        for (int64_t n : lengths) {
            for (int offset = 0; offset < 64; offset += (n > 300 ? 1 : 5)) {
                GuardedImage dst(size_t(n), 1, 0, Place::Offset, offset);
                dst.Randomise(uint32_t(n + offset));
                std::vector<uint8_t> want = dst.Bytes();
                const uint32_t value = 0x01020304u * uint32_t(offset + 1) + uint32_t(n);
                ModelFill(value, dst.BaseIn(want), 0, n / 4, 1);
                routine.fn(dst.base(), uint64_t(n), value);
                if (routine.streams) _mm_sfence();
                ASSERT_TRUE(dst.Bytes() == want) << routine.name << " length " << n << " offset " << offset;
            }
            for (Place place : {Place::End, Place::Start}) {
                GuardedImage dst(size_t(n), 1, 0, place);
                std::vector<uint8_t> want = dst.Bytes();
                ModelFill(0xA1B2C3D4u, dst.BaseIn(want), 0, n / 4, 1);
                routine.fn(dst.base(), uint64_t(n), 0xA1B2C3D4u);
                if (routine.streams) _mm_sfence();
                ASSERT_TRUE(dst.Bytes() == want) << routine.name << " length " << n;
            }
        }
    }
}

// Large buffers with sentinel margins: `offset` bytes past a 64-byte boundary.
struct Big {
    std::vector<uint8_t> bytes;
    uint8_t* p;
    Big(int64_t span, size_t offset) : bytes(size_t(span) + 256) {
        for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = uint8_t(i * 13 + (i >> 9));
        uint8_t* b = bytes.data() + 64;
        b += (64 - reinterpret_cast<uintptr_t>(b) % 64) % 64;
        p = b + offset;
    }
    uint8_t* In(std::vector<uint8_t>& copy) const { return copy.data() + (p - bytes.data()); }
};

// The whole path of each tier, told the cache is small, streams large fills
// with the same bytes; told the query failed, it does not.
TEST_P(SetPixels32Test, ForcedStreamingMatchesModel) {
    const copyfill::FillTierInternals& in = Internals();
    const int width = 1300, height = 1250;  // more than 0x180000 pixels
    struct Case {
        const char* name;
        int64_t step;
        size_t offset;
    };
    const Case cases[] = {{"contiguous", 4 * width, 0}, {"padded", 4 * width + 6, 1}, {"odd start", 4 * width, 3}};
    const CacheAnswer small{StatusOk, 4096, 0};
    const CacheAnswer failed{StatusProcessorUnsupported, -1, 0};
    for (const Case& c : cases)
        for (const CacheAnswer* answer : {&small, &failed}) {
            Big dst(c.step * height, c.offset);
            std::vector<uint8_t> want = dst.bytes;
            ModelFill(0x80FF017Fu, dst.In(want), c.step, width, height);
            uint32_t trace = 0;
            ASSERT_EQ(in.fillWith(0x80FF017Fu, dst.p, int32_t(c.step), {width, height}, answer, &trace), StatusOk);
            ASSERT_TRUE(dst.bytes == want) << c.name;
            EXPECT_EQ((trace & kTraceStreamed) != 0, answer == &small) << c.name;
            EXPECT_EQ((trace & kTraceOneRun) != 0, c.step == 4 * width) << c.name;
        }
}

// Tiers 4 and 5 with and without the processor's enhanced string stores:
// the same bytes on guarded images at every start phase, the string store
// exactly where its thresholds admit it (one run of 1 MiB and more; rows of
// 4 KiB and more in a fill of 4 MiB and more), nothing outside the rows.
TEST_P(SetPixels32Test, StringStoresMatchVectorStores) {
    const copyfill::FillTierInternals& in = Internals();
    struct Case {
        const char* name;
        int width, height;
        int64_t pad;  // step = sign x (4 x width + pad)
        int sign;
        bool strings;  // the string store applies (tiers 4 and 5)
    };
    const Case cases[] = {
        {"run just below 1 MiB", 65535, 4, 0, 1, false},
        {"run of 1 MiB", 65536, 4, 0, 1, true},
        {"rows of 4 KiB, 4 MiB", 1024, 1024, 8, 1, true},
        {"rows of 4 KiB, under 4 MiB", 1024, 1023, 8, 1, false},
        {"rows under 4 KiB", 1023, 1100, 4, 1, false},
        {"bottom-up rows", 1201, 900, 12, -1, true},
        {"zero step", 262144, 4, 0, 0, true},
    };
    const CacheAnswer failed{StatusProcessorUnsupported, -1, 0};
    for (const Case& c : cases)
        for (int32_t strings : {0, int32_t(kStringErms), int32_t(kStringFsrm)})
            for (int offset : {0, 1, 2, 3, 35}) {
                GuardedImage dst(size_t(4) * c.width, c.height, c.sign * (4 * int64_t(c.width) + c.pad),
                                 offset ? Place::Offset : Place::End, offset);
                dst.Randomise(uint32_t(c.width + offset));
                std::vector<uint8_t> want = dst.Bytes();
                ModelFill(0x80FF017Fu, dst.BaseIn(want), dst.step(), c.width, c.height);
                uint32_t trace = 0;
                ASSERT_EQ(in.fillWithStrings(0x80FF017Fu, dst.base(), dst.step(), {c.width, c.height}, &failed,
                                             strings, &trace),
                          StatusOk);
                ASSERT_TRUE(dst.Bytes() == want) << c.name << " strings " << strings << " offset " << offset;
                const bool expect = tier() >= 4 && c.strings && (strings & kStringErms);
                EXPECT_EQ((trace & copyfill::kTraceStrings) != 0, expect) << c.name << " strings " << strings;
            }
}

TEST_P(SetPixels32Test, FullHdFrame) {
    FillFn* fn = V<FillFn>(1);
    const int w = 1920, h = 1080;
    for (int64_t step : {int64_t(4) * w, int64_t(4) * w + 100}) {
        Big dst(step * h, 2);
        std::vector<uint8_t> want = dst.bytes;
        ModelFill(0xFF102030u, dst.In(want), step, w, h);
        ASSERT_EQ(fn(0xFF102030u, dst.p, int32_t(step), {w, h}), StatusOk);
        ASSERT_TRUE(dst.bytes == want);
    }
}

PIXMILL_ALL_TIERS(SetPixels32Test);

}  // namespace
}  // namespace pixmill::test
