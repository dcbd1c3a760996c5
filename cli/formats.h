// The layouts pixmill converts between, and one frame's conversion to and
// from BGRA through the library.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace pixmill::cli {

enum class Format { Png, Bgra, Nv12, Nv21, I420, Yuv420Full, Yuy2, Yvyu, Uyvy, Y4m };

struct FormatInfo {
    Format format;
    const char* name;        // as given to --from / --to
    const char* extensions;  // space separated, with the dot
    bool readable;           // can be converted to BGRA
    bool writable;           // can be produced from BGRA
    bool subsampled420;      // chroma per 2 x 2 block: needs even sizes
    const char* description;
};

const FormatInfo& Info(Format f);
const FormatInfo* FindFormat(const std::string& name);     // by name
const FormatInfo* FormatFromPath(const std::string& path);  // by extension
std::string FormatTable();                                  // for --help

// Bytes of one raw frame of `f` (for Y4M: of the frame data after "FRAME\n").
size_t FrameBytes(Format f, int width, int height);

// One frame in raw layout `f` (NV12, NV21, I420, YUY2, YVYU, UYVY; Y4M as
// I420) to contiguous BGRA, in `threads` bands of row pairs. Throws on a
// library error.
void DecodeFrame(Format f, const uint8_t* data, int width, int height, uint8_t alpha, uint8_t* bgra,
                 int threads);
// Contiguous BGRA to raw layout `f` (NV12, NV21, I420, full-range YUV 4:2:0, Y4M as I420).
void EncodeFrame(Format f, const uint8_t* bgra, int width, int height, uint8_t* data, int threads);

}  // namespace pixmill::cli
