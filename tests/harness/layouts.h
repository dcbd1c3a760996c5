// Step layouts for tests of one source and one destination image: each step
// is the row length plus a pad, with a sign (1, -1, or 0 for a zero step).
#pragma once
#include <cstdint>

namespace pixmill::test {

struct Layout {
    const char* name;
    int64_t srcPad, dstPad;  // bytes added to each row length to form the step
    int srcSign, dstSign;    // 1, -1, or 0 for a zero step
};

inline constexpr Layout kLayouts[] = {
    {"contiguous", 0, 0, 1, 1}, {"padded", 5, 13, 1, 1}, {"negative", 3, 0, -1, -1},
    {"zero source step", 0, 7, 0, 1}, {"zero destination step", 2, 0, 1, 0},
};

}  // namespace pixmill::test
