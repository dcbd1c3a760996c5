// Processor measurement, tier selection, the feature query and dispatch.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "frame/features.h"
#include "frame/registry.h"
#include "tests/fake_cpu.h"

namespace pixmill {
namespace {

using test::FakeCpu;

// Feeds invented CPUID register values through feature detection and checks the mask, tier and
// status that come out, then checks the feature query and the per-tier function table. Most cases
// start from Processor, which fills a FakeCpu with a baseline that a test can then alter leaf by
// leaf before calling a ...From function. A few checks instead use the real processor, where the
// expected value is another library call rather than a constant. The lazy dispatch test depends on
// the shared TierIndex and therefore resets it first.
constexpr uint32_t kBase = (1u << 23) | (1u << 25) | (1u << 26);  // MMX, SSE, SSE2
constexpr uint32_t kSse3 = 1u << 0, kSsse3 = 1u << 9, kSse41 = 1u << 19, kSse42 = 1u << 20;
constexpr uint32_t kFma = 1u << 12, kOsxsave = 1u << 27, kAvxBit = 1u << 28;
constexpr uint32_t kAvx2 = (1u << 5) | (1u << 3) | (1u << 8);  // AVX2, BMI1, BMI2
// These are leaf 7 EBX bits, whereas kOsxsave and kAvxBit belong to leaf 1 ECX. kCd and kAvxBit
// are both bit 28, and kEr and kOsxsave both bit 27, so a constant passed in the wrong argument of
// Processor compiles and sets a different feature.
constexpr uint32_t kF = 1u << 16, kCd = 1u << 28, kEr = 1u << 27, kPf = 1u << 26;
constexpr uint32_t kBw = 1u << 30, kDq = 1u << 17, kVl = 1u << 31;
constexpr uint32_t kUpTo42 = kSse3 | kSsse3 | kSse41 | kSse42;

// Register values are listed as EAX, EBX, ECX, EDX. MMX, SSE and SSE2 are present in each
// processor built here, and the highest basic leaf is 0xD, so leaf 7 is offered unless a test
// calls SetVendor again with a lower limit.
FakeCpu Processor(uint32_t ecx1, uint32_t ebx7, uint64_t xcr0, const char* vendor = "GenuineOrvex") {
    FakeCpu cpu;
    cpu.SetVendor(vendor, 0xD);
    cpu.leaves[{1, 0}] = {0x000306C3, 0, ecx1, kBase};
    cpu.leaves[{7, 0}] = {0, ebx7, 0, 0};
    cpu.leaves[{0x80000000u, 0}] = {0x80000008u, 0, 0, 0};
    cpu.xcr0 = xcr0;
    return cpu;
}

struct Sample {
    const char* what;
    FakeCpu cpu;
    int32_t tier;
    Status status;
};

TEST(SelectTier, SampleProcessors) {
    // FMA is left out so that a row can offer AVX2 without it; that row must stop at tier 3.
    const uint32_t avx = kUpTo42 | kOsxsave | kAvxBit;
    // The last Processor argument is XCR0: 7 enables x87, SSE and AVX state, 0xE7 adds the AVX-512
    // state, and 1 leaves x87 alone. With the full AVX2 group, XCR0 7 gives tier 4, but XCR0 1
    // drops to tier 2 with StatusFeatureAbsent. Another vendor keeps tier 4 and differs in status
    // alone.
    const Sample samples[] = {
        {"SSE2 only", Processor(0, 0, 0), 0, StatusOk},
        {"up to SSE4.2", Processor(kUpTo42, 0, 0), 2, StatusOk},
        {"SSSE3 and SSE4.1 without SSE4.2", Processor(kSse3 | kSsse3 | kSse41, 0, 0), 1, StatusOk},
        {"AVX with its state saved", Processor(avx, 0, 7), 3, StatusOk},
        {"AVX, AVX2, BMI1/2 without FMA", Processor(avx, kAvx2, 7), 3, StatusOk},
        {"AVX2 group", Processor(avx | kFma, kAvx2, 7), 4, StatusOk},
        {"AVX2 group, AVX state not saved", Processor(avx | kFma, kAvx2, 1), 2, StatusFeatureAbsent},
        {"AVX-512 F CD BW DQ VL, ZMM state saved", Processor(avx | kFma, kAvx2 | kF | kCd | kBw | kDq | kVl, 0xE7),
         5, StatusOk},
        {"AVX-512 F CD BW DQ VL, no ZMM state", Processor(avx | kFma, kAvx2 | kF | kCd | kBw | kDq | kVl, 7), 4,
         StatusFeatureAbsent},
        {"AVX-512 F CD ER PF", Processor(avx | kFma, kAvx2 | kF | kCd | kEr | kPf, 0xE7), 4, StatusOk},
        {"AVX2 group of another vendor", Processor(avx | kFma, kAvx2, 7, "OtherVendorX"), 4, StatusOtherVendor},
    };
    for (const Sample& s : samples) {
        // Starts outside the valid tiers, so a call that fails to store a tier cannot pass by
        // accident.
        int32_t tier = -1;
        const Status status = InitialiseFrom(s.cpu, DetectFeaturesFrom(s.cpu), &tier);
        EXPECT_EQ(tier, s.tier) << s.what;
        EXPECT_EQ(status, s.status) << s.what;
    }
}

TEST(DetectFeatures, MaskBitsFromRegisters) {
    FakeCpu cpu = Processor(kUpTo42 | kOsxsave | kAvxBit | kFma | (1u << 22) | (1u << 25) | (1u << 1) | (1u << 30) |
                                (1u << 29),
                            kAvx2 | (1u << 19) | (1u << 18) | (1u << 29) | kF | (1u << 21) | (1u << 14), 0xE7);
    // Processor zeroes ECX and EDX of leaf 7, so these bits have to be added afterwards.
    cpu.leaves[{7, 0}].ecx = 1u << 1;                  // VBMI
    cpu.leaves[{7, 0}].edx = (1u << 3) | (1u << 2);    // 4FMAPS, 4VNNIW
    // This leaf counts because Processor reports 0x80000008 as the highest extended leaf.
    cpu.leaves[{0x80000001u, 0}] = {0, 0, 1u << 8, 0};  // PREFETCHW
    const uint64_t m = DetectFeaturesFrom(cpu);
    uint64_t want = 0;
    // Bits 12, 21 to 26 and 31 are absent from the list. Because the whole mask is compared, a
    // stray extra bit fails the test just as a missing one does.
    for (int bit : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 14, 15, 16, 17, 18, 19, 20, 27, 28, 29, 30, 32, 33})
        want |= 1ull << bit;
    EXPECT_EQ(m, want);
}

TEST(DetectFeatures, LeafLimitsGateTheirBits) {
    FakeCpu cpu = Processor(kUpTo42 | kFma, kAvx2 | kF | kCd | kBw | kDq | kVl, 0xE7);
    cpu.leaves[{0x80000001u, 0}] = {0, 0, 1u << 8, 0};
    // Processor has already filled leaf 7 with AVX2 and AVX-512 bits; lowering the limit from 0xD
    // to 6 must be enough to have them ignored.
    cpu.SetVendor("GenuineOrvex", 6);  // leaf 7 not reported
    // The highest extended leaf is now 0x80000000, one short of the leaf that carries the
    // PREFETCHW bit set above.
    cpu.leaves[{0x80000000u, 0}] = {0x80000000u, 0, 0, 0};
    const uint64_t m = DetectFeaturesFrom(cpu);
    EXPECT_EQ(m & (kAvx2Group | kAvx512F | kOsAvx512 | kPrefetchw), 0u);
    // Bit 31: family field 0xB, model field 1.
    cpu.leaves[{1, 0}].eax = 0x00000B10;
    // In 0xB10, bits 8 to 11 hold the family 0xB and bits 4 to 7 the model 1. The default
    // signature 0x306C3 has family 6 and model field 0xC instead.
    EXPECT_NE(DetectFeaturesFrom(cpu) & kManyCore, 0u);
    // OS-AVX needs OSXSAVE and AVX before XCR0 is even consulted.
    FakeCpu noOsxsave = Processor(kUpTo42 | kAvxBit, 0, 7);
    // AVX is reported and XCR0 is 7, so the missing OSXSAVE bit is the sole reason for the
    // expected zero.
    EXPECT_EQ(DetectFeaturesFrom(noOsxsave) & kOsAvx, 0u);
}

TEST(SelectTier, RulesAndStatuses) {
    struct Case {
        uint64_t request, detected;
        int32_t tier;
        Status status;
    };
    // Sets bits 0 to 62 and leaves bit 63 clear, since that bit marks an unchecked request and is
    // not a feature.
    const uint64_t full = ~0ull >> 1;
    // The tier follows the highest group requested, and the status tells whether what lies below
    // it is complete. 0x1F sets bits 0 to 4 and gives tier 1; 0x13 lacks bits 2 and 3, so it keeps
    // tier 1 but reports StatusTierFeaturesIncomplete. 0x3 lacks bit 2 and reaches no higher
    // group, hence StatusProcessorUnsupported with tier 0.
    const Case cases[] = {
        {0x7, full, 0, StatusOk},
        {0xF, full, 0, StatusOk},
        {0x1F, full, 1, StatusOk},
        {0x13, full, 1, StatusTierFeaturesIncomplete},  // SSSE3 without SSE2
        {0x3F, full, 1, StatusOk},
        {0xDF, full, 2, StatusOk},
        {0x1DF | kOsAvx, full, 3, StatusOk},
        {0x81DF | kOsAvx, full, 4, StatusOk},
        {0x3, full, 0, StatusProcessorUnsupported},
        {0x0, full, 0, StatusProcessorUnsupported},
        {0x7 | (1ull << 40), full & ~(1ull << 40), 0, StatusFeatureAbsent},  // asked for absent bit
        // Bit 63: the request is used unchanged, even AVX without OS support.
        {kRequestUnchecked | 0x1DF, 0, 3, StatusOk},
        {kRequestUnchecked | 0x73081DF, 0, 5, StatusOk},
        {kRequestUnchecked | 0xF00000, 0, 4, StatusTierFeaturesIncomplete},
    };
    for (const Case& c : cases) {
        // No row expects -7, so the tier must be written even when the status reports a failure.
        int32_t tier = -7;
        EXPECT_EQ(SelectTierFor(c.request, c.detected, &tier), c.status) << std::hex << c.request;
        EXPECT_EQ(tier, c.tier) << std::hex << c.request;
    }
}

TEST(QueryFeatures, TagSelectsTheLeaf) {
    FakeCpu cpu = Processor(kUpTo42, 0, 0);
    cpu.leaves[{7, 3}] = {11, 22, 33, 44};
    uint64_t mask;
    // The mask is both input and output: its eight bytes carry the tag in, without a terminator,
    // and the feature mask comes back in the same variable.
    std::memcpy(&mask, "getinfoa", 8);
    // The registers are in-out as well: EAX 7 and ECX 3 choose leaf 7, subleaf 3, whose values
    // then replace them.
    CpuidRegs regs{7, 0, 3, 0};
    EXPECT_EQ(QueryFeaturesFrom(cpu, 0x1234, &mask, &regs), StatusOk);
    EXPECT_EQ(mask, 0x1234u);
    EXPECT_EQ(regs.eax, 11u);
    EXPECT_EQ(regs.edx, 44u);

    mask = 0;  // no tag: leaf 1 whatever the caller asked
    // The previous call overwrote the registers, so the request for leaf 7 is set up again to show
    // that it is ignored without the tag.
    regs = {7, 0, 3, 0};
    EXPECT_EQ(QueryFeaturesFrom(cpu, 0x1234, &mask, &regs), StatusOk);
    EXPECT_EQ(regs.ecx, kUpTo42);
    EXPECT_EQ(regs.edx, kBase);

    EXPECT_EQ(QueryFeaturesFrom(cpu, 1, nullptr, &regs), StatusNullPointer);
    // The mask pointer is required, but the registers may be null when the caller wants the mask
    // alone.
    EXPECT_EQ(QueryFeatures(&mask, nullptr), StatusOk);
    EXPECT_EQ(mask, DetectFeatures());
}

TEST(Dispatch, LazyInitialisationThenDirect) {
    // This program links the archive without the load hook, so TierIndex may
    // still be unset here; the call must give its result either way.
    PixmillTestResetTierIndex();
    // An assertion that ends the test, because the lazy path below is exercised only while the
    // index is unset.
    ASSERT_EQ(TierIndex.load(), -1);
    const uint8_t src[6] = {1, 2, 3, 4, 5, 6};
    // The fourth byte of each destination pixel holds a marker, 0xAA or 0xBB, which must survive:
    // the copy writes three bytes and skips one.
    uint8_t dst[8] = {9, 9, 9, 0xAA, 9, 9, 9, 0xBB};
    EXPECT_EQ(CopyPixels3To4(src, 6, dst, 8, {2, 1}), StatusOk);
    const uint8_t want[8] = {1, 2, 3, 0xAA, 4, 5, 6, 0xBB};
    EXPECT_EQ(std::memcmp(dst, want, 8), 0);
    // The call itself must have stored the tier, not merely used it.
    EXPECT_EQ(TierIndex.load(), SupportedTier());
}

TEST(Dispatch, TierVariantBounds) {
    for (int t = 0; t <= 5; ++t) {
        EXPECT_NE(TierVariant(4, t), nullptr);
        EXPECT_NE(TierVariant(17, t), nullptr);
    }
    // Values just outside the tiers 0 to 5, and ordinals outside the table, must yield null rather
    // than an out-of-range read.
    EXPECT_EQ(TierVariant(4, -1), nullptr);
    EXPECT_EQ(TierVariant(4, 6), nullptr);
    EXPECT_EQ(TierVariant(0, 0), nullptr);
    EXPECT_EQ(TierVariant(20, 0), nullptr);
    // Every tier entry is a variant of its own (ordinal 5 excepted, below).
    for (int ordinal : {4, 17}) {
        // Compares the 15 distinct pairs of tiers, so two tiers sharing one function by mistake
        // are caught.
        for (int a = 0; a <= 5; ++a)
            for (int b = a + 1; b <= 5; ++b) EXPECT_NE(TierVariant(ordinal, a), TierVariant(ordinal, b));
    }
    // Ordinal 5 may have no dispatch table, in which case there is nothing to compare; where it
    // has one, tiers 3 and 4 share an entry.
    if (DispatchTableOf(5) != nullptr) EXPECT_EQ(TierVariant(5, 3), TierVariant(5, 4));
}

// The string features come from leaf 7 EBX bit 9 and EDX bit 4, only when
// leaf 0 offers leaf 7, and never show in the FeatureMask.
TEST(StringFeatures, Leaf7BitsOutsideTheMask) {
    struct Case {
        const char* what;
        uint32_t maxLeaf, ebx7, edx7, want;
    };
    // The row with all register bits set shows that neighbouring bits add nothing to the result.
    // The last row has both bits set but a limit of 6, so it must give 0.
    const Case cases[] = {
        {"neither", 0xD, kAvx2, 0, 0},
        {"ERMS", 0xD, kAvx2 | (1u << 9), 0, kStringErms},
        {"FSRM", 0xD, kAvx2, 1u << 4, kStringFsrm},
        {"both", 0xD, kAvx2 | (1u << 9), 1u << 4, kStringErms | kStringFsrm},
        {"both, neighbours set", 0xD, ~0u, ~0u, kStringErms | kStringFsrm},
        {"leaf 7 not offered", 6, kAvx2 | (1u << 9), 1u << 4, 0},
    };
    for (const Case& c : cases) {
        FakeCpu cpu = Processor(kUpTo42 | kFma, c.ebx7, 7);
        cpu.SetVendor("GenuineOrvex", c.maxLeaf);
        cpu.leaves[{7, 0}].edx = c.edx7;
        EXPECT_EQ(StringFeaturesFrom(cpu), c.want) << c.what;
        // A copy that differs in just the two string bits; equal masks for both processors prove
        // that those bits do not leak into the mask.
        FakeCpu plain = cpu;
        plain.leaves[{7, 0}].ebx &= ~(1u << 9);
        plain.leaves[{7, 0}].edx &= ~(1u << 4);
        EXPECT_EQ(DetectFeaturesFrom(cpu), DetectFeaturesFrom(plain)) << c.what;
    }
    EXPECT_EQ(StringFeatures(), StringFeaturesFrom(HardwareCpuid()));
    // A repeated call must agree with the first.
    EXPECT_EQ(StringFeatures(), StringFeatures());
}

}  // namespace
}  // namespace pixmill
