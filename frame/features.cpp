/*
 * Measures the processor, turns the resulting feature mask into a tier and publishes that tier in
 * TierIndex for the dispatch tables. The functions ending in From or For work on a given
 * CpuidSource or mask, while the others bind them to the hardware and to the process-wide caches.
 * InitialiseLibrary is the path that joins them: detect, select, store.
 */
#include "frame/features.h"

#include <cstring>

namespace pixmill {

// Constant-initialised, so even a call made before any constructor has run reads -1 and reaches
// the lazy entry.
std::atomic<int32_t> TierIndex{-1};

// The index equals the bit only up to 11; bit 12 is skipped, so entry 12 holds bit 13.
const FeatureName kFeatureNames[33] = {
    {0, "MMX"},          {1, "SSE"},           {2, "SSE2"},          {3, "SSE3"},
    {4, "SSSE3"},        {5, "MOVBE"},         {6, "SSE4.1"},        {7, "SSE4.2"},
    {8, "AVX"},          {9, "OS-AVX"},        {10, "AES"},          {11, "PCLMULQDQ"},
    {13, "RDRAND"},      {14, "F16C"},         {15, "AVX2+FMA+BMI"}, {16, "ADX"},
    {17, "RDSEED"},      {18, "PREFETCHW"},    {19, "SHA"},          {20, "AVX512F"},
    {21, "AVX512CD"},    {22, "AVX512ER"},     {23, "AVX512PF"},     {24, "AVX512BW"},
    {25, "AVX512DQ"},    {26, "AVX512VL"},     {27, "AVX512VBMI"},   {28, "MPX"},
    {29, "AVX512_4FMAPS"}, {30, "AVX512_4VNNIW"}, {31, "MANYCORE1"}, {32, "AVX512IFMA"},
    {33, "OS-AVX512"},
};

namespace {

constexpr bool Bit(uint32_t reg, int n) { return (reg >> n) & 1u; }

struct Rule {
    // All of these bits must be in the request for the rule to match.
    uint64_t condition;
    int32_t tier;
    // Bits a complete tier should have; a missing one changes the status but not the tier.
    uint64_t requirement;
};

// Selection rules 1..10, first match wins.
constexpr Rule kRules[] = {
    {0x7300000, 5, 0x73081DF}, {0xF00000, 4, 0xF081DF}, {kAvx2Group, 4, 0x81DF}, {kAvx, 3, 0x1DF},
    {kSse42, 2, 0xDF},         {kSse41, 1, 0x5F},       {kMovbe, 1, 0x3F},      {kSsse3, 1, 0x1F},
    {kSse3, 0, 0xF},           {kSse2, 0, 0x7},
};

// The feature cache: mask published before the flag.
std::atomic<uint64_t> gDetectedMask{0};
// A separate flag is needed because a mask of 0 cannot tell "nothing found" from "not measured".
std::atomic<uint32_t> gDetectedFlag{0};

// The string features with kStringKnown set once measured (one word, so a
// reader sees the bits together with the flag).
constexpr uint32_t kStringKnown = 1u << 31;
std::atomic<uint32_t> gStringFeatures{0};

}  // namespace

uint64_t DetectFeaturesFrom(const CpuidSource& cpu) {
    const uint32_t maxBasic = cpu.Cpuid(0, 0).eax;
    const uint32_t maxExtended = cpu.Cpuid(0x80000000u, 0).eax;
    const CpuidRegs l1 = cpu.Cpuid(1, 0);

    uint64_t m = 0;
    if (Bit(l1.edx, 23)) m |= kMmx;
    if (Bit(l1.edx, 25)) m |= kSse;
    if (Bit(l1.edx, 26)) m |= kSse2;
    if (Bit(l1.ecx, 0)) m |= kSse3;
    if (Bit(l1.ecx, 9)) m |= kSsse3;
    if (Bit(l1.ecx, 22)) m |= kMovbe;
    if (Bit(l1.ecx, 19)) m |= kSse41;
    if (Bit(l1.ecx, 20)) m |= kSse42;
    if (Bit(l1.ecx, 28)) m |= kAvx;
    const bool osxsave = Bit(l1.ecx, 27);
    // XCR0 bits 1 and 2 show that the OS saves the SSE and AVX registers. The osxsave test must
    // come first, since xgetbv faults without it.
    if (osxsave && Bit(l1.ecx, 28) && (cpu.Xgetbv(0) & 6) == 6) m |= kOsAvx;
    if (Bit(l1.ecx, 25)) m |= kAes;
    if (Bit(l1.ecx, 1)) m |= kPclmul;
    if (Bit(l1.ecx, 30)) m |= kRdrand;
    if (Bit(l1.ecx, 29)) m |= kF16c;
    const bool fma = Bit(l1.ecx, 12);

    if (maxBasic >= 7) {
        const CpuidRegs l7 = cpu.Cpuid(7, 0);
        if (Bit(l7.ebx, 19)) m |= kAdx;
        if (Bit(l7.ebx, 18)) m |= kRdseed;
        if (Bit(l7.ebx, 29)) m |= kSha;
        // XCR0 bits 5..7 cover the opmask registers and the two parts of the ZMM state; all three
        // are required.
        if (osxsave && (cpu.Xgetbv(0) & 0xE0) == 0xE0) m |= kOsAvx512;
        if (Bit(l7.ebx, 16)) m |= kAvx512F;
        if (Bit(l7.ebx, 28)) m |= kAvx512Cd;
        if (Bit(l7.ebx, 27)) m |= kAvx512Er;
        if (Bit(l7.ebx, 26)) m |= kAvx512Pf;
        if (Bit(l7.ebx, 30)) m |= kAvx512Bw;
        if (Bit(l7.ebx, 17)) m |= kAvx512Dq;
        if (Bit(l7.ebx, 31)) m |= kAvx512Vl;
        if (Bit(l7.ecx, 1)) m |= kAvx512Vbmi;
        if (Bit(l7.ebx, 14)) m |= kMpx;
        if (Bit(l7.edx, 3)) m |= kAvx5124Fmaps;
        if (Bit(l7.edx, 2)) m |= kAvx5124Vnniw;
        if (Bit(l7.ebx, 21)) m |= kAvx512Ifma;
        // A single bit stands for the four features, so it stays clear if one of them is missing.
        if (fma && Bit(l7.ebx, 5) && Bit(l7.ebx, 3) && Bit(l7.ebx, 8)) m |= kAvx2Group;
    }
    if (maxExtended >= 0x80000001u) {
        if (Bit(cpu.Cpuid(0x80000001u, 0).ecx, 8)) m |= kPrefetchw;
    }
    // Compares only base family and base model; stepping and the extended fields are masked off,
    // so 0xB11 matches too.
    if ((l1.eax & 0xFF0) == 0xB10) m |= kManyCore;
    return m;
}

// First drops requested bits whose register state the OS does not save, then takes the first
// matching rule. A request of 0x81DF with OS-AVX detected skips the two AVX-512 rules, matches
// kAvx2Group and gives tier 4, with StatusOk if all its bits are detected.
Status SelectTierFor(uint64_t request, uint64_t detected, int32_t* tier) {
    *tier = 0;
    Status warning = StatusOk;
    if (request & kRequestUnchecked) {
        request &= ~kRequestUnchecked;
    } else {
        const uint64_t d = detected;
        if ((request & (kAvx | kAvx2Group)) && !(d & kOsAvx)) {
            request &= ~(kAvx | kAvx2Group);
            warning = StatusFeatureAbsent;
        }
        // Bits 20..27, 29 and 30; bit 28 is MPX, which does not use the AVX-512 state.
        constexpr uint64_t kAvx512StateBits = 0x6FF00000;
        if ((request & kAvx512StateBits) && !(d & kOsAvx512)) {
            request &= ~kAvx512StateBits;
            warning = StatusFeatureAbsent;
        }
        // Other undetected bits only raise the warning; they stay in the request and still take
        // part in the rules.
        if (request & ~d) warning = StatusFeatureAbsent;
    }

    // Stands when no rule matches, for example for a request of 0, which also leaves tier 0.
    Status result = StatusProcessorUnsupported;
    int32_t chosen = 0;
    for (const Rule& rule : kRules) {
        if ((request & rule.condition) == rule.condition) {
            chosen = rule.tier;
            result = (rule.requirement & ~request) == 0 ? StatusOk : StatusTierFeaturesIncomplete;
            break;
        }
    }
    // A warning replaces the rule's own status, but the chosen tier is still written.
    if (warning != StatusOk) result = warning;
    *tier = chosen;
    return result;
}

Status QueryFeaturesFrom(const CpuidSource& cpu, uint64_t detected, uint64_t* mask, CpuidRegs* regs) {
    if (mask == nullptr) return StatusNullPointer;
    uint64_t onEntry;
    // The mask is input as well as output, so its entry value must be saved before it is
    // overwritten. If it equals the tag, regs supplies the leaf and subleaf to query.
    std::memcpy(&onEntry, mask, sizeof onEntry);
    std::memcpy(mask, &detected, sizeof detected);
    if (regs == nullptr) return StatusOk;
    constexpr uint64_t kTag = 0x616F666E69746567ull;  // "getinfoa"
    if (onEntry == kTag) {
        *regs = cpu.Cpuid(regs->eax, regs->ecx);
    } else {
        *regs = cpu.Cpuid(1, 0);
    }
    return StatusOk;
}

Status InitialiseFrom(const CpuidSource& cpu, uint64_t detected, int32_t* tier) {
    uint64_t mask = 0;
    QueryFeaturesFrom(cpu, detected, &mask, nullptr);
    const Status s = SelectTierFor(mask, detected, tier);
    // Another vendor changes only the status; the tier selected from its features remains in use.
    return IsExpectedVendor(cpu.Cpuid(0, 0)) ? s : StatusOtherVendor;
}

uint64_t DetectFeatures() {
    // Acquire pairs with the release store below, so a reader that sees the flag also sees the
    // mask.
    if (gDetectedFlag.load(std::memory_order_acquire)) return gDetectedMask.load(std::memory_order_relaxed);
    const uint64_t m = DetectFeaturesFrom(HardwareCpuid());
    gDetectedMask.store(m, std::memory_order_relaxed);
    gDetectedFlag.store(1, std::memory_order_release);
    return m;
}

uint32_t StringFeaturesFrom(const CpuidSource& cpu) {
    if (cpu.Cpuid(0, 0).eax < 7) return 0;
    const CpuidRegs l7 = cpu.Cpuid(7, 0);
    uint32_t f = 0;
    if (Bit(l7.ebx, 9)) f |= kStringErms;
    if (Bit(l7.edx, 4)) f |= kStringFsrm;
    return f;
}

uint32_t StringFeatures() {
    uint32_t f = gStringFeatures.load(std::memory_order_relaxed);
    // The known bit marks even an empty result as measured, and is stripped before returning.
    if (f & kStringKnown) return f & ~kStringKnown;
    f = StringFeaturesFrom(HardwareCpuid());
    gStringFeatures.store(f | kStringKnown, std::memory_order_relaxed);
    return f;
}

Status QueryFeatures(uint64_t* mask, CpuidRegs* regs) {
    return QueryFeaturesFrom(HardwareCpuid(), DetectFeatures(), mask, regs);
}

Status SelectTier(uint64_t request, int32_t* tier) {
    // The detected mask is only needed when the request is checked.
    return SelectTierFor(request, (request & kRequestUnchecked) ? 0 : DetectFeatures(), tier);
}

Status InitialiseLibrary() {
    int32_t tier = 0;
    const Status s = InitialiseFrom(HardwareCpuid(), DetectFeatures(), &tier);
    // Stored whatever the status, because LazyInit calls the export again and would recurse
    // forever if the index stayed -1.
    TierIndex.store(tier, std::memory_order_relaxed);
    return s;
}

int32_t SupportedTier() {
    int32_t tier = 0;
    SelectTierFor(DetectFeatures(), DetectFeatures(), &tier);
    return tier;
}

}  // namespace pixmill
