// Packed 4:2:2 decoders (YvyuToBgra, Yuy2ToBgra, UyvyToBgra): internal row
// routines that tests call directly.
#pragma once
#include <cstdint>

namespace pixmill {
// UyvyToBgra's two row routines of tiers 0 to 3, one row of `width` pixels:
// the aligned one needs `src` and `dst` at multiples of 16, the unaligned one
// takes any address; both give the same bytes.
#define PIXMILL_DECLARE_UYVY_ROWS(NS)                                                   \
    namespace NS {                                                                      \
    void UyvyRowAligned(const uint8_t* src, uint8_t* dst, int32_t width, uint8_t alpha);   \
    void UyvyRowUnaligned(const uint8_t* src, uint8_t* dst, int32_t width, uint8_t alpha); \
    }
PIXMILL_DECLARE_UYVY_ROWS(tier0)
PIXMILL_DECLARE_UYVY_ROWS(tier1)
PIXMILL_DECLARE_UYVY_ROWS(tier2)
PIXMILL_DECLARE_UYVY_ROWS(tier3)
#undef PIXMILL_DECLARE_UYVY_ROWS
}  // namespace pixmill
