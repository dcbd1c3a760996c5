// The hardware seam: every cpuid and xgetbv the frame executes goes through a
// CpuidSource, so detection, tier selection and the cache query can be fed
// register tables in tests.
#pragma once
#include <cstdint>

namespace pixmill {

struct CpuidRegs {
    uint32_t eax, ebx, ecx, edx;
};

class CpuidSource {
public:
    virtual CpuidRegs Cpuid(uint32_t leaf, uint32_t subleaf) const = 0;
    virtual uint64_t Xgetbv(uint32_t index) const = 0;

protected:
    ~CpuidSource() = default;
};

// The processor this code runs on.
const CpuidSource& HardwareCpuid();

// True when leaf 0 spells the vendor the frame's vendor-specific paths expect.
bool IsExpectedVendor(const CpuidRegs& leaf0);

}  // namespace pixmill
