// Export entry of the noise generator.
#include "frame/dispatch.h"

// Declares the tier variants of AddUniformNoise4 and defines its export, which passes its
// arguments on to the tier entries.
PIXMILL_DECLARE_TIER_VARIANTS(AddUniformNoise4)

PIXMILL_DEFINE_EXPORT(AddUniformNoise4,
                      (uint8_t* srcDst, int32_t srcDstStep, ImageSize size, uint8_t low, uint8_t high,
                       uint32_t* seed),
                      (srcDst, srcDstStep, size, low, high, seed), PIXMILL_TIER_ENTRIES(AddUniformNoise4))
