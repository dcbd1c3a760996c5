// CopyImage8 and CopyImage32 in every tier against a plain row copy, on
// guarded images; the row routines (streaming ones included) called
// directly; the whole paths with a cache answer that makes them stream; the
// page-offset guard; the string moves of tiers 4 and 5 with and without the
// processor's fast-string feature; the leaf-2 cache size of tiers 1 and 2.
#include <gtest/gtest.h>
#include <xmmintrin.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "frame/features.h"
#include "tests/copyfill_internals.h"
#include "tests/fake_cpu.h"
#include "tests/harness/guarded.h"
#include "tests/harness/tiers.h"
#include "tests/models/copy.h"

namespace pixmill::test {
namespace {

using CopyFn = Status(const uint8_t*, int32_t, uint8_t*, int32_t, ImageSize);
using copyfill::kTraceDescending;
using copyfill::kTraceStreamed;

using namespace ::pixmill::test::copy_model;

struct Layout {
    const char* name;
    int64_t srcPad, dstPad;  // bytes added to the row length to form the step
    int srcSign, dstSign;    // 1, -1, or 0 for a zero step
    bool equalAligned;       // both steps the row length rounded up to 32, plus 32
};
const Layout kLayouts[] = {
    {"contiguous", 0, 0, 1, 1, false},       {"padded", 5, 13, 1, 1, false},
    {"equal aligned steps", 0, 0, 1, 1, true}, {"negative", 3, 0, -1, -1, false},
    {"zero source step", 0, 7, 0, 1, false}, {"zero destination step", 2, 0, 1, 0, false},
};

// One guarded call of `fn` for rowBytes bytes per row (bpp bytes per pixel)
// compared with the model, destination sentinels and source included.
void RunCase(CopyFn* fn, int bpp, int64_t rowBytes, int height, const Layout& l, Place srcPlace, int srcOffset,
             Place dstPlace, int dstOffset) {
    const int64_t aligned = (rowBytes + 31) / 32 * 32 + 32;
    const int64_t srcStep = l.srcSign * (l.equalAligned ? aligned : rowBytes + l.srcPad);
    const int64_t dstStep = l.dstSign * (l.equalAligned ? aligned : rowBytes + l.dstPad);
    GuardedImage src(size_t(rowBytes), height, srcStep, srcPlace, srcOffset);
    GuardedImage dst(size_t(rowBytes), height, dstStep, dstPlace, dstOffset);
    src.Randomise(uint32_t(rowBytes * 131 + height + srcOffset));
    dst.Randomise(uint32_t(rowBytes * 17 + dstOffset));
    std::vector<uint8_t> want = dst.Bytes();
    const std::vector<uint8_t> srcBefore = src.Bytes();
    std::vector<uint8_t> srcCopy = srcBefore;
    ModelCopy(src.BaseIn(srcCopy), src.step(), dst.BaseIn(want), dst.step(), rowBytes, height);
    const ImageSize size{int32_t(rowBytes / bpp), height};
    ASSERT_EQ(fn(src.base(), src.step(), dst.base(), dst.step(), size), StatusOk);
    ASSERT_TRUE(dst.Bytes() == want) << l.name << " rowBytes " << rowBytes << " height " << height << " offsets "
                                     << srcOffset << "/" << dstOffset;
    ASSERT_TRUE(src.Bytes() == srcBefore) << "source written";
}

// Row lengths around every block size and class boundary of the tiers.
std::vector<int64_t> RowLengths() {
    std::vector<int64_t> v;
    for (int64_t n = 1; n <= 70; ++n) v.push_back(n);
    for (int64_t n : {127, 128, 129, 255, 256, 257, 447, 448, 449, 511, 512, 513, 1023, 1024, 1025}) v.push_back(n);
    return v;
}

class CopyImage : public TierTest {
protected:
    const copyfill::CopyTierInternals& Internals() {
        const copyfill::CopyTierInternals* in = CopyInternalsFor(GetParam());
        EXPECT_NE(in, nullptr);
        return *in;
    }
    bool Wide() const { return tier() >= 4; }
};

TEST_P(CopyImage, RowsMatchModel) {
    int round = 0;
    for (int ordinal : {2, 3}) {
        CopyFn* fn = V<CopyFn>(ordinal);
        const int bpp = ordinal == 2 ? 1 : 4;
        std::vector<int64_t> lengths = RowLengths();
        if (bpp == 4) {  // widths 1 to 70 pixels, then the byte lengths that are whole pixels
            std::vector<int64_t> pixels;
            for (int64_t w = 1; w <= 70; ++w) pixels.push_back(4 * w);
            for (int64_t n : lengths)
                if (n % 4 == 0 && n > 280) pixels.push_back(n);
            lengths = pixels;
        }
        for (int64_t n : lengths) {
            for (const Layout& l : kLayouts)
                for (int height : {1, 3}) {
                    ++round;
                    const Place edge = height == 1 ? Place::End : Place::Start;
                    RunCase(fn, bpp, n, height, l, edge, 0, edge, 0);
                    RunCase(fn, bpp, n, height, l, Place::Offset, round & 63, Place::Offset, (round * 37 + 5) & 63);
                }
        }
    }
}

// Images past the tiers' run and row thresholds (one run of 32 KiB and
// more, rows of 512 bytes and more) at a few alignments.
TEST_P(CopyImage, LargeImagesMatchModel) {
    struct Case {
        int64_t rowBytes;
        int height;
    };
    const Case cases[] = {{600, 64}, {1024, 40}, {2061, 20}, {4096, 9}, {32767, 1}, {32768, 1}, {40000, 2}};
    for (int ordinal : {2, 3}) {
        CopyFn* fn = V<CopyFn>(ordinal);
        const int bpp = ordinal == 2 ? 1 : 4;
        for (const Case& c : cases) {
            const int64_t n = c.rowBytes / bpp * bpp;
            for (const Layout& l : kLayouts) {
                RunCase(fn, bpp, n, c.height, l, Place::End, 0, Place::Start, 0);
                for (int offset : {3, 32}) RunCase(fn, bpp, n, c.height, l, Place::Offset, 17, Place::Offset, offset);
            }
        }
    }
}

// Every source and every destination offset modulo 64, paired differently
// for each length.
TEST_P(CopyImage, EveryAlignment) {
    CopyFn* fn = V<CopyFn>(2);
    int k = 0;
    for (int64_t n : {15, 63, 64, 127, 200, 600, 1025}) {
        ++k;
        for (int offset = 0; offset < 64; ++offset)
            for (int layout : {0, 1, 2})
                RunCase(fn, 1, n, 2, kLayouts[layout], Place::Offset, offset, Place::Offset,
                        (offset * 37 + 11 * k) & 63);
    }
}

TEST_P(CopyImage, Validation) {
    uint8_t buf[64] = {};
    const uint8_t before[64] = {};
    for (int ordinal : {2, 3}) {
        CopyFn* fn = V<CopyFn>(ordinal);
        EXPECT_EQ(fn(nullptr, 4, buf, 4, {1, 1}), StatusNullPointer);
        EXPECT_EQ(fn(buf, 4, nullptr, 4, {1, 1}), StatusNullPointer);
        EXPECT_EQ(fn(nullptr, 4, nullptr, 4, {0, 0}), StatusNullPointer);  // pointers before size
        EXPECT_EQ(fn(buf, 4, buf + 32, 4, {0, 1}), StatusSizeError);
        EXPECT_EQ(fn(buf, 4, buf + 32, 4, {1, 0}), StatusSizeError);
        EXPECT_EQ(fn(buf, 4, buf + 32, 4, {-1, 5}), StatusSizeError);
        EXPECT_EQ(fn(buf, 4, buf + 32, 4, {1, int32_t(0x80000000u)}), StatusSizeError);
        EXPECT_EQ(std::memcmp(buf, before, 64), 0) << "written on error";
    }
}

// Every row routine of the tier, streaming ones included (production never
// streams on a processor whose vendor check fails), at the lengths and
// alignments it is called with.
TEST_P(CopyImage, RowRoutinesCopyExactly) {
    const copyfill::CopyTierInternals& in = Internals();
    std::vector<int64_t> lengths = RowLengths();
    for (int64_t n : {0, 2047, 4096 + 31, 32768 + 96}) lengths.push_back(n);
    for (int r = 0; r < in.routineCount; ++r) {
        const copyfill::CopyRoutine& routine = in.routines[r];
        for (int64_t n : lengths) {
            if (n % routine.lengthMultiple || uint64_t(n) < routine.minLength ||
                (routine.maxLength && uint64_t(n) > routine.maxLength))
                continue;
            const size_t rowBytes = size_t(n ? n : 1);  // a 1-byte row around an empty copy
            // The guard pages right after and right before the row, then
            // destination offsets modulo 64 the routine accepts.
            std::vector<std::pair<Place, int>> placements = {{Place::End, 0}, {Place::Start, 0}};
            for (int offset = 0; offset < 64; offset += (routine.dstAlign > 1 ? int(routine.dstAlign) : 9))
                placements.push_back({Place::Offset, offset});
            for (const auto& [place, offset] : placements) {
                GuardedImage src(rowBytes, 1, 0, place, (offset * 5 + 3) & 63);
                GuardedImage dst(rowBytes, 1, 0, place, offset);
                if (reinterpret_cast<uintptr_t>(dst.base()) % routine.dstAlign) continue;
                src.Randomise(uint32_t(n + offset));
                dst.Randomise(uint32_t(n * 3 + r));
                std::vector<uint8_t> want = dst.Bytes();
                std::vector<uint8_t> srcCopy = src.Bytes();
                std::memcpy(dst.BaseIn(want), src.BaseIn(srcCopy), size_t(n));
                routine.fn(src.base(), dst.base(), uint64_t(n));
                if (routine.streams) _mm_sfence();
                ASSERT_TRUE(dst.Bytes() == want) << routine.name << " length " << n << " destination offset "
                                                 << (reinterpret_cast<uintptr_t>(dst.base()) & 63);
            }
        }
    }
}

// Buffers with sentinel margins for images too large for quick guarded pages:
// `offset` bytes past a 64-byte boundary, 64 bytes or more of margin around.
struct Big {
    std::vector<uint8_t> bytes;
    uint8_t* p;
    Big(int64_t span, size_t offset, uint32_t seed) : bytes(size_t(span) + 256) {
        Rng rng(seed);
        for (size_t i = 0; i + 8 <= bytes.size(); i += 8) {
            const uint64_t v = rng.Next();
            std::memcpy(&bytes[i], &v, 8);
        }
        uint8_t* b = bytes.data() + 64;
        b += (64 - reinterpret_cast<uintptr_t>(b) % 64) % 64;
        p = b + offset;
    }
    uint8_t* at() const { return p; }
    uint8_t* In(std::vector<uint8_t>& copy) const { return copy.data() + (p - bytes.data()); }
};

// The whole path of each tier, told that the cache is small, streams large
// images and gives the bytes of a plain copy; told that the query failed it
// does not stream (tier 0 decides from the total alone).
TEST_P(CopyImage, ForcedStreamingMatchesModel) {
    const copyfill::CopyTierInternals& in = Internals();
    struct Case {
        const char* name;
        int64_t rowBytes;
        int64_t srcStep, dstStep;
        size_t srcOffset, dstOffset;
    };
    const int height = 2100;
    const Case cases[] = {
        {"contiguous", 2100, 2100, 2100, 3, 5},
        {"padded", 2100, 2107, 2113, 0, 13},
        {"aligned", 2112, 2112 + 32, 2176, 7, 0},
    };
    const CacheAnswer small{StatusOk, 4096, 4096};
    const CacheAnswer failed{StatusProcessorUnsupported, -1, 0};
    for (const Case& c : cases) {
        Big src(c.srcStep * height, c.srcOffset, 1);
        for (const CacheAnswer* answer : {&small, &failed}) {
            Big dst(c.dstStep * height, c.dstOffset, 2);
            std::vector<uint8_t> want = dst.bytes;
            uint8_t* d = dst.at();
            ModelCopy(src.at(), c.srcStep, dst.In(want), c.dstStep, c.rowBytes, height);
            uint32_t trace = 0;
            ASSERT_EQ(in.copyWith(src.at(), int32_t(c.srcStep), d, int32_t(c.dstStep), uint64_t(c.rowBytes),
                                  int32_t(c.rowBytes), height, false, answer, &trace),
                      StatusOk);
            ASSERT_TRUE(dst.bytes == want) << c.name;
            const bool expectStream = answer == &small || tier() == 0;
            EXPECT_EQ((trace & kTraceStreamed) != 0, expectStream) << c.name;
        }
    }
}

// Tiers 4 and 5 with and without the processor's enhanced string moves:
// the same bytes on guarded images, the string move exactly where its
// thresholds admit it (one run of 32 KiB and more, rows of 2048 bytes and
// more), nothing outside the rows.
TEST_P(CopyImage, StringMovesMatchBlockCopies) {
    const copyfill::CopyTierInternals& in = Internals();
    struct Case {
        const char* name;
        int64_t rowBytes, srcStep, dstStep;
        int height;
        bool strings;  // the string move applies (tiers 4 and 5)
    };
    const Case cases[] = {
        {"run just below 32 KiB", 32767, 32767, 32767, 1, false},
        {"run of 32 KiB", 32768, 32768, 32768, 1, true},
        {"run of many rows", 1000, 1000, 1000, 41, true},
        {"rows of 2047", 2047, 2050, 2100, 9, false},
        {"rows of 2048", 2048, 2048 + 64, 2048 + 64, 9, true},
        {"rows of 5001", 5001, 5003, 5010, 7, true},
        {"bottom-up rows", 2048, -2048 - 16, -2048 - 16, 5, true},
        {"zero source step", 2500, 0, 2600, 4, true},
    };
    const CacheAnswer failed{StatusProcessorUnsupported, -1, 0};
    int round = 0;
    for (const Case& c : cases)
        for (int32_t strings : {0, int32_t(kStringErms), int32_t(kStringErms | kStringFsrm), int32_t(kStringFsrm)})
            for (int offsets : {0, 1}) {
                ++round;
                const Place place = offsets ? Place::Offset : Place::End;
                GuardedImage src(size_t(c.rowBytes), c.height, c.srcStep, place, offsets ? 7 + round % 50 : 0);
                GuardedImage dst(size_t(c.rowBytes), c.height, c.dstStep, offsets ? Place::Offset : Place::Start,
                                 offsets ? (round * 13) % 64 : 0);
                src.Randomise(uint32_t(round));
                dst.Randomise(uint32_t(round + 500));
                std::vector<uint8_t> want = dst.Bytes();
                std::vector<uint8_t> srcCopy = src.Bytes();
                ModelCopy(src.BaseIn(srcCopy), src.step(), dst.BaseIn(want), dst.step(), c.rowBytes, c.height);
                uint32_t trace = 0;
                ASSERT_EQ(in.copyWithStrings(src.base(), src.step(), dst.base(), dst.step(), uint64_t(c.rowBytes),
                                             int32_t(c.rowBytes), c.height, false, &failed, strings, &trace),
                          StatusOk);
                ASSERT_TRUE(dst.Bytes() == want) << c.name << " strings " << strings << " offsets " << offsets;
                const bool expect = Wide() && c.strings && (strings & kStringErms);
                EXPECT_EQ((trace & copyfill::kTraceStrings) != 0, expect) << c.name << " strings " << strings;
            }
}

// The page offset of the destination 0 to 159 bytes above the source's
// makes tiers 4 and 5 copy in descending order, with the same bytes, when
// they copy with 256-bit blocks; a forward string move, which has no
// aliasing stall to avoid, takes its place where the processor reports
// enhanced string moves.
TEST_P(CopyImage, PageOffsetGuard) {
    const copyfill::CopyTierInternals& in = Internals();
    struct Case {
        const char* name;
        int64_t rowBytes, step;
        int height;
        size_t dstPageOffset;
        bool stringMove;  // long enough for the string move
    };
    const Case cases[] = {
        {"contiguous", 40000, 40000, 1, 515, true},       // one run over 32 KiB
        {"contiguous rows", 1000, 1000, 40, 2048, true},  // one run of many rows
        {"equal aligned steps", 1024, 1088, 6, 512, false},
        {"long equal aligned steps", 2048, 2112, 6, 512, true},
    };
    const size_t bytes = 22 * 4096;  // whole pages: both areas start on a page
    std::vector<uint8_t> storage(2 * bytes + 4096);
    uint8_t* const srcArea = storage.data() + ((0 - reinterpret_cast<uintptr_t>(storage.data())) & 4095);
    uint8_t* const dstArea = srcArea + bytes;
    for (const Case& c : cases) {
        for (int delta : {0, 1, 31, 32, 64, 100, 159, 160, 161, 300, -1, -32, -160}) {
            const size_t srcPageOffset = size_t(int64_t(c.dstPageOffset) - delta) & 0xFFF;
            uint8_t* const s = srcArea + 4096 + srcPageOffset;
            uint8_t* const d = dstArea + 4096 + c.dstPageOffset;
            Rng rng(uint64_t(delta + 1000));
            for (size_t i = 0; i < bytes; ++i) srcArea[i] = rng.Byte();
            for (size_t i = 0; i < bytes; ++i) dstArea[i] = uint8_t(i * 7);
            std::vector<uint8_t> want(dstArea, dstArea + bytes);
            ModelCopy(s, c.step, want.data() + (d - dstArea), c.step, c.rowBytes, c.height);
            for (int32_t strings : {0, int32_t(kStringErms)}) {
                for (size_t i = 0; i < bytes; ++i) dstArea[i] = uint8_t(i * 7);
                uint32_t trace = 0;
                ASSERT_EQ(in.copyWithStrings(s, int32_t(c.step), d, int32_t(c.step), uint64_t(c.rowBytes),
                                             int32_t(c.rowBytes), c.height, false, nullptr, strings, &trace),
                          StatusOk);
                ASSERT_EQ(std::memcmp(dstArea, want.data(), bytes), 0) << c.name << " delta " << delta;
                if (!Wide()) continue;
                const bool moved = strings != 0 && c.stringMove;
                EXPECT_EQ((trace & copyfill::kTraceStrings) != 0, moved) << c.name << delta;
                EXPECT_EQ((trace & kTraceDescending) != 0, !moved && delta >= 0 && delta <= 159) << c.name << delta;
            }
        }
    }
}

// A full-HD frame, contiguous four-byte pixels and padded one-byte rows.
TEST_P(CopyImage, FullHdFrame) {
    const int w = 1920, h = 1080;
    Big src(int64_t(4) * w * h, 0, 5);
    {
        Big dst(int64_t(4) * w * h, 0, 6);
        std::vector<uint8_t> want = dst.bytes;
        ModelCopy(src.at(), 4 * w, dst.In(want), 4 * w, 4 * w, h);
        ASSERT_EQ(V<CopyFn>(3)(src.at(), 4 * w, dst.at(), 4 * w, {w, h}), StatusOk);
        ASSERT_TRUE(dst.bytes == want);
    }
    {
        Big dst(int64_t(2048) * h, 3, 7);
        std::vector<uint8_t> want = dst.bytes;
        ModelCopy(src.at(), 2000, dst.In(want), 2048, w, h);
        ASSERT_EQ(V<CopyFn>(2)(src.at(), 2000, dst.at(), 2048, {w, h}), StatusOk);
        ASSERT_TRUE(dst.bytes == want);
    }
}

PIXMILL_ALL_TIERS(CopyImage);

// The leaf-2 cache size of copy tiers 1 and 2.
TEST(CopyDescriptorCacheSize, LooksUpTheFirst43RowsOnTheExpectedVendor) {
    struct Case {
        const char* vendor;
        uint32_t maxLeaf;
        CpuidRegs leaf2;
        int32_t want;
    };
    const Case cases[] = {
        {"GenuineOrvex", 2, {0x4D000001, 0, 0, 0}, 0x1000000},     // 16 MiB, byte 3 of EAX
        {"GenuineOrvex", 4, {0x00000001, 0x43, 0x3D, 0}, 0x80000},  // the 512 KiB row is within the 43
        {"GenuineOrvex", 2, {0x00000001, 0x3D3A21, 0, 0}, 0},       // 384 KiB and below: past the 43 rows
        {"GenuineOrvex", 2, {0x4D000001, 0, 0, 0x80000000}, 0x1000000},
        {"GenuineOrvex", 2, {0x80000001, 0x4D, 0, 0}, 0x1000000},  // EAX flagged empty, EBX still read
        {"GenuineOrvex", 2, {0x00000001, 0x8000004D, 0, 0}, 0},    // EBX flagged empty
        {"GenuineOrvex", 2, {0x4D000002, 0, 0, 0}, 0},     // AL is not 1
        {"GenuineOrvex", 1, {0x4D000001, 0, 0, 0}, 0},     // leaf 2 not offered
        {"AuthenticAMD", 2, {0x4D000001, 0, 0, 0}, 0},     // another vendor
    };
    for (const Case& c : cases) {
        FakeCpu cpu;
        cpu.SetVendor(c.vendor, c.maxLeaf);
        cpu.leaves[{2, 0}] = c.leaf2;
        CacheState state;
        const int32_t expect = c.want;
        EXPECT_EQ(CopyDescriptorCacheSizeWith(cpu, state), expect) << c.vendor << " " << std::hex << c.leaf2.eax;
        const int calls = cpu.cpuidCalls;
        EXPECT_EQ(CopyDescriptorCacheSizeWith(cpu, state), expect);
        EXPECT_EQ(cpu.cpuidCalls, calls) << "measured twice";
    }
}

}  // namespace
}  // namespace pixmill::test
