// Ordinal -> dispatch table, for the test-only tier library and tools.
#pragma once

namespace pixmill {
// The eight entries of an export's table; null for an ordinal not built.
const void* const* DispatchTableOf(int ordinal);
// Tier-5 logic compiled for this processor with emulated AVX-512 (test builds only).
void* EmulatedTier5Variant(int ordinal);
bool Tier5EmulationBuilt();
}  // namespace pixmill

extern "C" {
// Entry tier + 1 of the export's table; null when the ordinal is not 1..19
// (or not built) or the tier is not 0..5.
void* TierVariant(int ordinal, int tier);
// Puts TierIndex back to -1 so the next call goes through lazy initialisation.
void PixmillTestResetTierIndex(void);
// The current TierIndex (-1 before initialisation).
int PixmillTestTierIndex(void);
}
