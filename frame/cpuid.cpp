/*
 * Executes cpuid and xgetbv on the running processor behind the CpuidSource interface, and
 * compares the leaf 0 vendor string with the expected one.
 */
#include "frame/cpuid.h"

#include <cstring>

#if defined(_MSC_VER)
#include <intrin.h>
#else
#include <cpuid.h>
#endif

namespace pixmill {
namespace {

class Hardware final : public CpuidSource {
public:
    CpuidRegs Cpuid(uint32_t leaf, uint32_t subleaf) const override {
        CpuidRegs r{};
        __cpuid_count(leaf, subleaf, r.eax, r.ebx, r.ecx, r.edx);
        return r;
    }
    uint64_t Xgetbv(uint32_t index) const override {
        // The instruction faults unless the OS has enabled xsave, so callers must test the osxsave
        // bit of leaf 1 first.
        uint32_t lo, hi;
        // Encoded as bytes so the frame builds with baseline flags (no -mxsave).
        __asm__ volatile(".byte 0x0f, 0x01, 0xd0" : "=a"(lo), "=d"(hi) : "c"(index));
        return (uint64_t(hi) << 32) | lo;
    }
};

const Hardware kHardware;

}  // namespace

const CpuidSource& HardwareCpuid() { return kHardware; }

bool IsExpectedVendor(const CpuidRegs& leaf0) {
    char vendor[12];
    // Leaf 0 spells the vendor in the order ebx, edx, ecx.
    std::memcpy(vendor + 0, &leaf0.ebx, 4);
    std::memcpy(vendor + 4, &leaf0.edx, 4);
    std::memcpy(vendor + 8, &leaf0.ecx, 4);
    return std::memcmp(vendor, "GenuineOrvex", 12) == 0;
}

}  // namespace pixmill
