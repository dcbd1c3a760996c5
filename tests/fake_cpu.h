// A processor made of register tables, fed through the cpuid seam.
#pragma once
#include <cstring>
#include <map>
#include <utility>

#include "frame/cpuid.h"

namespace pixmill::test {

// Answers cpuid and xgetbv queries from values a test sets beforehand, counting the cpuid calls; a
// leaf missing from the table reads as four zeros.
class FakeCpu final : public CpuidSource {
public:
    std::map<std::pair<uint32_t, uint32_t>, CpuidRegs> leaves;
    uint64_t xcr0 = 0;
    mutable int cpuidCalls = 0;

    CpuidRegs Cpuid(uint32_t leaf, uint32_t subleaf) const override {
        ++cpuidCalls;
        // Only leaves 4 and 7 have sub-leaves.
        if (leaf != 4 && leaf != 7) subleaf = 0;
        // Leaf 1 with sub-leaf 5 looks up {1, 0}, so an entry stored as {1, 5} is never found.
        auto it = leaves.find({leaf, subleaf});
        return it == leaves.end() ? CpuidRegs{0, 0, 0, 0} : it->second;
    }
    uint64_t Xgetbv(uint32_t) const override { return xcr0; }

    void SetVendor(const char* vendor12, uint32_t maxBasic) {
        CpuidRegs r{maxBasic, 0, 0, 0};
        // Leaf 0 spells the vendor in the order ebx, edx, ecx: "abcdefghijkl" gives "abcd",
        // "efgh", "ijkl". Exactly twelve bytes are read, with no terminator needed.
        std::memcpy(&r.ebx, vendor12, 4);
        std::memcpy(&r.edx, vendor12 + 4, 4);
        std::memcpy(&r.ecx, vendor12 + 8, 4);
        leaves[{0, 0}] = r;
    }
};

}  // namespace pixmill::test
