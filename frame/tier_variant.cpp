// The two functions the test-only tier library adds to the exports.
#include "frame/features.h"
#include "frame/registry.h"
#include "pixmill.h"

extern "C" PIXMILL_API void* TierVariant(int ordinal, int tier) {
    // Keeps tier + 1 within 1..6, so neither the lazy entry nor the empty last entry is returned.
    if (ordinal < 1 || ordinal > 19 || tier < 0 || tier > 5) return nullptr;
    const void* const* table = pixmill::DispatchTableOf(ordinal);
    return table ? const_cast<void*>(table[tier + 1]) : nullptr;
}

// Cached features are kept, so the next initialisation selects again without repeating a finished
// measurement.
extern "C" PIXMILL_API void PixmillTestResetTierIndex(void) {
    pixmill::TierIndex.store(-1, std::memory_order_relaxed);
}

extern "C" PIXMILL_API int PixmillTestTierIndex(void) {
    return pixmill::TierIndex.load(std::memory_order_relaxed);
}
