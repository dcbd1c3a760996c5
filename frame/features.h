// Processor measurement, tier selection and the global tier.
#pragma once
#include <atomic>
#include <cstdint>

#include "frame/cpuid.h"
#include "pixmill.h"

namespace pixmill {

// FeatureMask bits.
enum FeatureBit : uint64_t {
    kMmx = 1ull << 0,
    kSse = 1ull << 1,
    kSse2 = 1ull << 2,
    kSse3 = 1ull << 3,
    kSsse3 = 1ull << 4,
    kMovbe = 1ull << 5,
    kSse41 = 1ull << 6,
    kSse42 = 1ull << 7,
    kAvx = 1ull << 8,
    kOsAvx = 1ull << 9,
    kAes = 1ull << 10,
    kPclmul = 1ull << 11,
    kRdrand = 1ull << 13,
    kF16c = 1ull << 14,
    kAvx2Group = 1ull << 15,  // FMA, AVX2, BMI1 and BMI2 together
    kAdx = 1ull << 16,
    kRdseed = 1ull << 17,
    kPrefetchw = 1ull << 18,
    kSha = 1ull << 19,
    kAvx512F = 1ull << 20,
    kAvx512Cd = 1ull << 21,
    kAvx512Er = 1ull << 22,
    kAvx512Pf = 1ull << 23,
    kAvx512Bw = 1ull << 24,
    kAvx512Dq = 1ull << 25,
    kAvx512Vl = 1ull << 26,
    kAvx512Vbmi = 1ull << 27,
    kMpx = 1ull << 28,
    kAvx5124Fmaps = 1ull << 29,
    kAvx5124Vnniw = 1ull << 30,
    kManyCore = 1ull << 31,
    kAvx512Ifma = 1ull << 32,
    kOsAvx512 = 1ull << 33,
};

// Request bit that makes SelectTier use the request as it stands.
constexpr uint64_t kRequestUnchecked = 1ull << 63;

struct FeatureName {
    int bit;
    const char* name;
};
// The named bits in bit order (bit 12 and 34..63 have no name).
extern const FeatureName kFeatureNames[33];

// Pure measurement of a processor through the seam (no caching).
uint64_t DetectFeaturesFrom(const CpuidSource& cpu);

// Tier selection against a detected mask `detected` (read only when bit 63
// of the request is clear).
Status SelectTierFor(uint64_t request, uint64_t detected, int32_t* tier);

// Everything InitialiseLibrary does, through the seam: returns the status and
// writes the selected tier.
Status InitialiseFrom(const CpuidSource& cpu, uint64_t detected, int32_t* tier);

// Cached measurement of this processor.
uint64_t DetectFeatures();
Status QueryFeatures(uint64_t* mask, CpuidRegs* regs);
Status QueryFeaturesFrom(const CpuidSource& cpu, uint64_t detected, uint64_t* mask, CpuidRegs* regs);
Status SelectTier(uint64_t request, int32_t* tier);
Status InitialiseLibrary();

// String-operation features of leaf 7, kept outside the FeatureMask (whose
// bits and values are fixed): the copies and the fill use string moves and
// stores for long runs where the processor reports them fast.
enum StringFeature : uint32_t {
    kStringErms = 1u << 0,  // enhanced rep movsb/stosb: leaf 7, EBX bit 9
    kStringFsrm = 1u << 1,  // fast short rep movsb: leaf 7, EDX bit 4
};
// Pure measurement through the seam (leaf 7 only when leaf 0 offers it).
uint32_t StringFeaturesFrom(const CpuidSource& cpu);
// Cached measurement of this processor.
uint32_t StringFeatures();

// -1 until the first InitialiseLibrary, then 0..5 for the life of the process.
extern std::atomic<int32_t> TierIndex;

// Highest tier whose variants this processor can execute (ignores nothing:
// it is the tier InitialiseLibrary selects).
int32_t SupportedTier();

}  // namespace pixmill
