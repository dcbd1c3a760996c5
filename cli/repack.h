// Moves samples between YUV layouts without a colour conversion: the 4:2:0
// layouts (I420, Y4M frames, NV12, NV21) among themselves, the packed 4:2:2
// layouts (YUY2, YVYU, UYVY) among themselves, and packed 4:2:2 to 4:2:0
// (luma as it is, each chroma sample the rounded average (a + b + 1) / 2 of
// the two rows' samples; an odd last row's chroma as it is).
#pragma once
#include <cstdint>

#include "cli/formats.h"

namespace pixmill::cli {

// True when `RepackFrame` can produce `to` from `from`.
bool CanRepack(Format from, Format to);

// One frame of `from` at `src` to `to` at `dst` (FrameBytes(to, ...) bytes).
// Any width and height: 4:2:0 chroma planes are ceil(w/2) x ceil(h/2), packed
// rows ceil(w/2) groups of four bytes. Throws on a library error.
void RepackFrame(Format from, const uint8_t* src, Format to, uint8_t* dst, int width, int height);

}  // namespace pixmill::cli
