// The per-tier internals of the copies and the fill (whole-image paths with
// a cache answer of the test's choosing, and the row routines), looked up
// for a tier case of the harness.
#pragma once
#include "copy/copyfill_internal.h"
#include "tests/harness/tiers.h"

PIXMILL_DECLARE_COPYFILL_INTERNALS(tier0)
PIXMILL_DECLARE_COPYFILL_INTERNALS(tier1)
PIXMILL_DECLARE_COPYFILL_INTERNALS(tier2)
PIXMILL_DECLARE_COPYFILL_INTERNALS(tier3)
PIXMILL_DECLARE_COPYFILL_INTERNALS(tier4)
PIXMILL_DECLARE_COPYFILL_INTERNALS(tier5)

// The emulated tier 5 exists only when the build has the emulation.
namespace pixmill::tier5emu {
__attribute__((weak)) const copyfill::CopyTierInternals& CopyInternals();
__attribute__((weak)) const copyfill::FillTierInternals& FillInternals();
}  // namespace pixmill::tier5emu

namespace pixmill::test {

inline const copyfill::CopyTierInternals* CopyInternalsFor(const TierCase& c) {
    if (c.emulated) {
        const copyfill::CopyTierInternals& (*f)() = &tier5emu::CopyInternals;
        return f ? &f() : nullptr;
    }
    switch (c.tier) {
        case 0: return &tier0::CopyInternals();
        case 1: return &tier1::CopyInternals();
        case 2: return &tier2::CopyInternals();
        case 3: return &tier3::CopyInternals();
        case 4: return &tier4::CopyInternals();
        case 5: return &tier5::CopyInternals();
        default: return nullptr;
    }
}

inline const copyfill::FillTierInternals* FillInternalsFor(const TierCase& c) {
    if (c.emulated) {
        const copyfill::FillTierInternals& (*f)() = &tier5emu::FillInternals;
        return f ? &f() : nullptr;
    }
    switch (c.tier) {
        case 0: return &tier0::FillInternals();
        case 1: return &tier1::FillInternals();
        case 2: return &tier2::FillInternals();
        case 3: return &tier3::FillInternals();
        case 4: return &tier4::FillInternals();
        case 5: return &tier5::FillInternals();
        default: return nullptr;
    }
}

}  // namespace pixmill::test
