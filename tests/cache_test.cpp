// The cache-size query through the seam, and the streaming decisions.
#include <gtest/gtest.h>

#include "frame/cache.h"
#include "frame/streaming.h"
#include "tests/fake_cpu.h"

namespace pixmill {
namespace {

using test::FakeCpu;

// Leaf-4 record: type (1 data, 2 instruction, 3 unified), line, partitions, ways, sets.
CpuidRegs Leaf4(uint32_t type, uint32_t line, uint32_t partitions, uint32_t ways, uint32_t sets) {
    // CPUID stores each field minus one: line size in EBX bits 0 to 11, partitions from bit 12,
    // ways from bit 22, and sets in ECX. The cache size is the product of the four, so (1, 64, 1,
    // 8, 64) describes 64 * 1 * 8 * 64 = 32768 bytes.
    return {type, (line - 1) | (partitions - 1) << 12 | (ways - 1) << 22, sets - 1, 0};
}

// Records become subleaves 0, 1, 2 and so on of leaf 4, in list order.
FakeCpu Leaf4Cpu(std::initializer_list<CpuidRegs> caches, const char* vendor = "GenuineOrvex") {
    FakeCpu cpu;
    cpu.SetVendor(vendor, 0x16);
    uint32_t i = 0;
    for (const CpuidRegs& r : caches) cpu.leaves[{4, i++}] = r;
    return cpu;
}

TEST(QueryCacheSize, LargestOfTheLeaf4Walk) {
    // 32 KiB L1 data, 32 KiB L1 instruction, 1 MiB L2, 33 MiB L3.
    FakeCpu cpu = Leaf4Cpu({Leaf4(1, 64, 1, 8, 64), Leaf4(2, 64, 1, 8, 64), Leaf4(3, 64, 1, 16, 1024),
                            Leaf4(3, 64, 1, 11, 49152)});
    CacheState state;
    int32_t size = 0;
    EXPECT_EQ(QueryCacheSizeWith(cpu, state, &size), StatusOk);
    EXPECT_EQ(size, 33 * 1024 * 1024);
    const int calls = cpu.cpuidCalls;
    // Cleared so that the next check proves the cached path writes the size again and does not
    // just leave the old one.
    size = 0;
    EXPECT_EQ(QueryCacheSizeWith(cpu, state, &size), StatusOk);
    EXPECT_EQ(size, 33 * 1024 * 1024);
    EXPECT_EQ(cpu.cpuidCalls, calls) << "a cached answer executes no cpuid";
}

TEST(QueryCacheSize, NullPointerLeavesTheCacheUnmeasured) {
    FakeCpu cpu = Leaf4Cpu({Leaf4(1, 64, 1, 8, 64)});
    CacheState state;
    // The null check must come before any cpuid and leave the state at 1, its unmeasured value, so
    // that the same state can still be measured by the valid call below.
    EXPECT_EQ(QueryCacheSizeWith(cpu, state, nullptr), StatusNullPointer);
    EXPECT_EQ(cpu.cpuidCalls, 0);
    EXPECT_EQ(state.status.load(), 1);
    int32_t size = 0;
    EXPECT_EQ(QueryCacheSizeWith(cpu, state, &size), StatusOk);
    EXPECT_EQ(size, 32768);
}

TEST(QueryCacheSize, OtherVendorAndOldProcessors) {
    // The first processor has a foreign vendor string. The second has the accepted vendor but 1 as
    // the other SetVendor argument, and is refused although its leaf 4 record is present.
    for (FakeCpu cpu : {Leaf4Cpu({Leaf4(1, 64, 1, 8, 64)}, "OtherVendorX"), [] {
             FakeCpu c = Leaf4Cpu({Leaf4(1, 64, 1, 8, 64)});
             c.SetVendor("GenuineOrvex", 1);
             return c;
         }()}) {
        CacheState state;
        // The second pass reuses the state, so a remembered failure must give the same status and
        // size as the first. Starting from 5 shows that -1 is really written.
        for (int call = 0; call < 2; ++call) {
            int32_t size = 5;
            EXPECT_EQ(QueryCacheSizeWith(cpu, state, &size), StatusProcessorUnsupported);
            EXPECT_EQ(size, -1);
        }
    }
}

// An unknown size reports 0, unlike the -1 of an unsupported processor, and repeats on the second
// call with the same state.
TEST(QueryCacheSize, OnlyAnInstructionCacheIsUnknown) {
    FakeCpu cpu = Leaf4Cpu({Leaf4(2, 64, 1, 8, 64)});
    CacheState state;
    for (int call = 0; call < 2; ++call) {
        int32_t size = 5;
        EXPECT_EQ(QueryCacheSizeWith(cpu, state, &size), StatusCacheSizeUnknown);
        EXPECT_EQ(size, 0);
    }
}

TEST(QueryCacheSize, Leaf2Descriptors) {
    struct Case {
        CpuidRegs leaf2;
        Status status;
        int32_t size;
    };
    // Each register holds four descriptor bytes, except that AL is a count. In the second case EBX
    // has bit 31 set, so its 0x49 is ignored and 0x3A in ECX gives 0x30000 (192 KiB).
    const Case cases[] = {
        // 0x2C (32 KiB L1, not listed), 0x7D (2 MiB) and 0x43 (512 KiB): the largest listed wins.
        {{0x43000001, 0x007D2C00, 0, 0}, StatusOk, 0x200000},
        // Descriptor bytes in AL are not descriptors; bit 31 empties a register.
        {{0x00000001, 0x80000049, 0x0000003A, 0}, StatusOk, 0x30000},
        {{0x00EC0001, 0, 0, 0}, StatusOk, 0x1800000},
        {{0x00EC0002, 0, 0, 0}, StatusCacheSizeUnknown, 0},  // AL must be 1
        {{0x00000001, 0, 0, 0x00F0F1F2}, StatusCacheSizeUnknown, 0},
    };
    for (const Case& c : cases) {
        FakeCpu cpu;
        cpu.SetVendor("GenuineOrvex", 2);
        cpu.leaves[{2, 0}] = c.leaf2;
        CacheState state;
        // Neither 0 nor a listed size, so the unknown cases also prove that 0 is written.
        int32_t size = -5;
        EXPECT_EQ(QueryCacheSizeWith(cpu, state, &size), c.status) << std::hex << c.leaf2.eax;
        EXPECT_EQ(size, c.size) << std::hex << c.leaf2.eax;
    }
}

TEST(CacheDescriptorTable, OrderedBySizeWithRowLimits) {
    // The table has one more row than kCacheDescriptorRows, and descriptor 0 marks that end. Sizes
    // never increase from row to row, so a lower row limit drops the smallest caches first.
    EXPECT_EQ(CacheDescriptorTable[kCacheDescriptorRows].descriptor, 0);
    for (int i = 1; i < kCacheDescriptorRows; ++i)
        EXPECT_LE(CacheDescriptorTable[i].size, CacheDescriptorTable[i - 1].size) << i;
    // Row 43 (0x3D, 384 KiB) is past the first 43 rows that the copy kernels use.
    const CpuidRegs only3d = {0x003D0001, 0, 0, 0};
    EXPECT_EQ(LookupCacheDescriptors(only3d, kCacheDescriptorRows), 0x60000);
    EXPECT_EQ(LookupCacheDescriptors(only3d, 43), 0);
    EXPECT_EQ(LookupCacheDescriptors({0x00430001, 0, 0, 0}, 43), 0x80000);
}

TEST(Streaming, Thresholds) {
    using namespace streaming;
    const int32_t S = 8 << 20;
    // SetPixels32 tiers 0..3
    EXPECT_FALSE(FillNarrow(0x80000, StatusOk, 0x1000));
    // The count must exceed 0x80000 and be no smaller than the cache: equal passes here, one less
    // fails on the next line.
    EXPECT_TRUE(FillNarrow(0x80001, StatusOk, 0x80001));
    EXPECT_FALSE(FillNarrow(0x80001, StatusOk, 0x80002));
    EXPECT_FALSE(FillNarrow(1ull << 40, StatusProcessorUnsupported, -1));
    // SetPixels32 tiers 4 and 5
    EXPECT_FALSE(FillWide(1536, 1024, StatusOk, 1));  // exactly 0x180000 pixels
    // The cache is compared with 4 bytes per pixel: 1537 * 1024 pixels are 6295552 bytes, which
    // may equal the cache size but not fall below it.
    EXPECT_TRUE(FillWide(1537, 1024, StatusOk, 4 * 1537 * 1024));
    EXPECT_FALSE(FillWide(1537, 1024, StatusOk, 4 * 1537 * 1024 + 4));
    EXPECT_FALSE(FillWide(4096, 4096, StatusProcessorUnsupported, -1));
    // A failed query does not rule out streaming for a huge image. The bit lengths of width and
    // height are added, and the unqueried form below changes its answer between 31 and 32 bits.
    EXPECT_TRUE(FillWide(65536, 32768, StatusProcessorUnsupported, -1));  // 17 + 16 bits
    EXPECT_FALSE(FillWideUnqueried(65535, 32767));                        // 16 + 15 bits
    EXPECT_TRUE(FillWideUnqueried(65536, 32767));
    // CopyImage tier 0, tiers 1/2, tier 3
    EXPECT_FALSE(CopyTier0(0x100000));
    EXPECT_TRUE(CopyTier0(0x100001));
    // The size must exceed half the cache, rounded down: 0x40001 / 2 is 0x20000 and passes, while
    // 0x40002 / 2 equals 0x20001 and fails. The next cases show a minimum of 64 for the first
    // argument, an exclusive floor of 0x20000, and a cache size of 0 refusing.
    EXPECT_TRUE(CopyTier12(64, 0x20001, 0x40001));
    EXPECT_FALSE(CopyTier12(64, 0x20001, 0x40002));
    EXPECT_FALSE(CopyTier12(63, 1 << 30, 0x40000));
    EXPECT_FALSE(CopyTier12(64, 0x20000, 0x100));
    EXPECT_FALSE(CopyTier12(64, 1 << 30, 0));
    EXPECT_TRUE(CopyTier3(1024, 0x200001, StatusOk, 0x400001));
    EXPECT_FALSE(CopyTier3(1024, 0x200001, StatusOk, 0x400002));
    EXPECT_FALSE(CopyTier3(1023, 1 << 30, StatusOk, 1));
    EXPECT_FALSE(CopyTier3(4096, 1 << 30, StatusCacheSizeUnknown, 0));
    // CopyImage tiers 4 and 5
    EXPECT_TRUE(CopyWideStrided(1, 0x80000000ull, StatusProcessorUnsupported, -1));
    // One below the 2^31 that streams whatever the row width and query status, so the 512 minimum
    // applies again.
    EXPECT_FALSE(CopyWideStrided(511, 0x7FFFFFFF, StatusOk, 1));
    // Equality with half the cache is enough here, unlike in tiers 1 to 3: 0x600002 / 2 is exactly
    // 0x300001.
    EXPECT_TRUE(CopyWideStrided(512, 0x300001, StatusOk, 0x600002));
    EXPECT_FALSE(CopyWideStrided(512, 0x300001, StatusOk, 0x600004));
    EXPECT_FALSE(CopyWideStrided(512, 0x300000, StatusOk, 2));
    // Half of S is 0x400000, one less than the size, and the size floor is that same value,
    // exclusive.
    EXPECT_TRUE(CopyWideContiguous(0x400001, StatusOk, S));
    EXPECT_FALSE(CopyWideContiguous(0x400000, StatusOk, 2));
    EXPECT_FALSE(CopyWideContiguous(0x7FFFFFFF, StatusProcessorUnsupported, -1));
    // MergePlanes4 and SplitPlanes4
    EXPECT_FALSE(MergeTier0(65536, StatusOk, 1));
    EXPECT_TRUE(MergeTier0(65537, StatusOk, 8 * 65537));
    EXPECT_FALSE(MergeTier0(65537, StatusOk, 8 * 65537 + 1));
    EXPECT_TRUE(MergeQueries(512));
    EXPECT_FALSE(MergeQueries(511));
    // Four planes of 1000 make 4000 bytes, which must exceed half the cache: 7999 / 2 rounds down
    // to 3999.
    EXPECT_TRUE(MergeWide(1000, StatusOk, 7999));
    EXPECT_FALSE(MergeWide(1000, StatusOk, 8001));  // 8001 / 2 = 4000
    EXPECT_FALSE(MergeWide(1 << 30, StatusCacheSizeUnknown, 0));
    EXPECT_TRUE(SplitTier23(true, 786433, StatusOk, 8 * 786433 - 1));
    EXPECT_FALSE(SplitTier23(true, 786432, StatusOk, 1));
    EXPECT_FALSE(SplitTier23(false, 1 << 30, StatusOk, 1));
    // The 64-byte alignment and 128-byte rows give the four planes the same offset within a
    // 64-byte block. Moving one plane by 1 breaks that, and moving all by 2 keeps them equal but
    // is still refused, so equal offsets alone are not enough.
    alignas(64) static uint8_t planes[4][128];
    const void* congruent[4] = {planes[0], planes[1], planes[2], planes[3]};
    const void* skewed[4] = {planes[0], planes[1] + 1, planes[2], planes[3]};
    const void* unaligned[4] = {planes[0] + 2, planes[1] + 2, planes[2] + 2, planes[3] + 2};
    EXPECT_TRUE(SplitWide(true, 786433, congruent, StatusOk, 8 * 786432));
    EXPECT_FALSE(SplitWide(true, 786433, congruent, StatusOk, 8 * 786433 + 7));
    EXPECT_FALSE(SplitWide(true, 786433, skewed, StatusOk, 8));
    EXPECT_FALSE(SplitWide(true, 786433, unaligned, StatusOk, 8));
}

}  // namespace
}  // namespace pixmill
