/*
 * Describes the frame layouts in one table and converts single frames between them and packed
 * BGRA. The lookups find a table row by enum value, by name or by file extension. FrameBytes gives
 * the buffer size for a layout, and DecodeFrame and EncodeFrame rely on it: they receive bare
 * pointers, so the caller must have allocated that many bytes. Both wrap the buffers in the
 * library's views, run one conversion over the given number of threads and turn a failing status
 * into an exception.
 */
#include "cli/formats.h"

#include <cstring>
#include <stdexcept>

#include "pixmill.hpp"

namespace pixmill::cli {
namespace {

// Lookups scan from the top and take the first match, so a name or extension should appear once.
// Extensions are lower case, start with a dot and are separated by single spaces, as
// FormatFromPath depends on that form.
const FormatInfo kFormats[] = {
    {Format::Png, "png", ".png", true, true, false, "PNG picture (8-bit, through libpng)"},
    {Format::Bgra, "bgra", ".bgra .argb", true, true, false, "raw BGRA, 4 bytes a pixel"},
    {Format::Nv12, "nv12", ".nv12", true, true, true, "raw NV12: Y plane, then interleaved Cb Cr (studio range)"},
    {Format::Nv21, "nv21", ".nv21", true, true, true, "raw NV21: Y plane, then interleaved Cr Cb (studio range)"},
    {Format::I420, "i420", ".i420 .yuv", true, true, true, "raw three-plane 4:2:0, Y Cb Cr planes (studio range)"},
    {Format::Yuv420Full, "yuv420full", ".yuvf", false, true, true,
     "raw three-plane 4:2:0 full-range analog YUV (encode only)"},
    {Format::Yuy2, "yuy2", ".yuy2 .yuyv", true, false, false, "raw packed 4:2:2 Y0 Cb Y1 Cr (written only from packed 4:2:2)"},
    {Format::Yvyu, "yvyu", ".yvyu", true, false, false, "raw packed 4:2:2 Y0 Cr Y1 Cb (written only from packed 4:2:2)"},
    {Format::Uyvy, "uyvy", ".uyvy", true, false, false, "raw packed 4:2:2 Cb Y0 Cr Y1 (written only from packed 4:2:2)"},
    {Format::Y4m, "y4m", ".y4m", true, true, true, "YUV4MPEG2 stream, 4:2:0, many frames"},
};

// Only negative statuses count as failure; anything else passes silently.
void Check(Status s, const char* what) {
    if (s < 0) throw std::runtime_error(std::string(what) + " failed with status " + std::to_string(s));
}

}  // namespace

// Throws when a value has no row, so a new Format needs one in the table. The reference points
// into static data and stays valid.
const FormatInfo& Info(Format f) {
    for (const auto& i : kFormats)
        if (i.format == f) return i;
    throw std::logic_error("format");
}

// The match is exact and case-sensitive. An unknown name gives a null pointer, which callers must
// test.
const FormatInfo* FindFormat(const std::string& name) {
    for (const auto& i : kFormats)
        if (name == i.name) return &i;
    return nullptr;
}

const FormatInfo* FormatFromPath(const std::string& path) {
    // Takes the text from the last dot on. If that dot belongs to a directory, as in "a.b/file",
    // the result is ".b/file", which matches no entry and ends in a null pointer.
    const size_t dot = path.rfind('.');
    if (dot == std::string::npos) return nullptr;
    std::string ext = path.substr(dot);
    for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
    for (const auto& i : kFormats) {
        // The spaces at both ends force whole-entry matches; without them ".nv1" would be found
        // inside ".nv12".
        const std::string list = std::string(" ") + i.extensions + " ";
        if (list.find(" " + ext + " ") != std::string::npos) return &i;
    }
    return nullptr;
}

std::string FormatTable() {
    std::string out;
    for (const auto& i : kFormats) {
        char line[200];
        std::snprintf(line, sizeof line, "  %-10s %-12s %s%s\n", i.name, i.extensions, i.description,
                      i.readable && i.writable ? "" : "");
        out += line;
    }
    return out;
}

size_t FrameBytes(Format f, int width, int height) {
    const size_t w = size_t(width), h = size_t(height);
    // Chroma sizes round up, so an odd edge still gets a sample. A 5 x 3 NV12 frame has 15 luma
    // bytes and 2 * 3 * 2 = 12 chroma bytes, 27 in all.
    const size_t cw = (w + 1) / 2, ch = (h + 1) / 2;
    switch (f) {
        case Format::Bgra: return 4 * w * h;
        case Format::Nv12:
        case Format::Nv21: return w * h + 2 * cw * ch;
        case Format::I420:
        case Format::Yuv420Full:
        // Counts the samples of one frame only; the text headers of a Y4M stream are not included.
        case Format::Y4m: return w * h + 2 * cw * ch;
        case Format::Yuy2:
        case Format::Yvyu:
        case Format::Uyvy: return 4 * cw * h;
        // A PNG has no fixed file size, so this is the size of its pixels once decoded to BGRA.
        case Format::Png: return 4 * w * h;
    }
    return 0;
}

void DecodeFrame(Format f, const uint8_t* data, int width, int height, uint8_t alpha, uint8_t* bgra,
                 int threads) {
    const BgraView out = BgraView::contiguous(bgra, width, height);
    const Threads bands{unsigned(threads)};
    // Rows hold whole four-byte groups, so a width of 5 takes 12 bytes. This must agree with the 4
    // * cw a row in FrameBytes.
    const int32_t packedStep = 4 * ((width + 1) / 2);
    Result r;
    switch (f) {
        case Format::Nv12: r = Nv12ToBgra(ConstNv12View::contiguous(data, width, height), out, alpha, bands); break;
        case Format::Nv21: r = Nv21ToBgra(ConstNv21View::contiguous(data, width, height), out, alpha, bands); break;
        case Format::I420:
        case Format::Y4m:
            r = YCbCr420ToBgra(ConstYuv420View::contiguous(data, width, height), out, alpha, bands);
            break;
        case Format::Yuy2: r = Yuy2ToBgra(ConstPacked422View(data, packedStep, width, height), out, alpha, bands); break;
        case Format::Yvyu: r = YvyuToBgra(ConstPacked422View(data, packedStep, width, height), out, alpha, bands); break;
        case Format::Uyvy: r = UyvyToBgra(ConstPacked422View(data, packedStep, width, height), out, alpha, bands); break;
        // The alpha argument plays no part here, as the data brings its own fourth byte.
        case Format::Bgra: r = CopyImage32(ConstBgraView::contiguous(data, width, height), out, bands); break;
        // Yuv420Full and Png end here, so callers must sort them out before asking for a decode.
        default: throw std::logic_error("not a decodable layout");
    }
    Check(r.status(), "decoding");
}

void EncodeFrame(Format f, const uint8_t* bgra, int width, int height, uint8_t* data, int threads) {
    const ConstBgraView in = ConstBgraView::contiguous(bgra, width, height);
    const Threads bands{unsigned(threads)};
    Result r;
    switch (f) {
        case Format::Nv12:
        case Format::Nv21: {
            const Nv12View out = Nv12View::contiguous(data, width, height);
            r = BgraToNv12(in, out, bands);
            // Runs only after a successful conversion; on failure the status goes straight to
            // Check below.
            if (f == Format::Nv21 && r.ok()) {  // NV21 is NV12 with each chroma pair reversed
                const PairPlaneView pairs = out.chroma();
                for (int32_t y = 0; y < height / 2; ++y) {
                    uint8_t* p = pairs.row(y);
                    for (int32_t j = 0; j < pairs.width(); ++j) std::swap(p[2 * j], p[2 * j + 1]);
                }
            }
            break;
        }
        case Format::I420:
        case Format::Y4m: r = BgraToYCbCr420(in, Yuv420View::contiguous(data, width, height), bands); break;
        case Format::Yuv420Full: r = BgraToYuv420(in, Yuv420View::contiguous(data, width, height), bands); break;
        case Format::Bgra: r = CopyImage32(in, BgraView::contiguous(data, width, height), bands); break;
        // The packed 4:2:2 layouts and Png have no encoder here and throw before anything is
        // written.
        default: throw std::logic_error("not an encodable layout");
    }
    Check(r.status(), "encoding");
}

}  // namespace pixmill::cli
