#include "cli/formats.h"

#include <atomic>
#include <cstring>
#include <stdexcept>

#include "pixmill.h"

namespace pixmill::cli {
namespace {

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

void Check(Status s, const char* what) {
    if (s < 0) throw std::runtime_error(std::string(what) + " failed with status " + std::to_string(s));
}

// Bands run on several threads; the first failure is reported after the join.
struct BandStatus {
    std::atomic<int> worst{0};
    void Note(Status s) {
        if (s < 0) worst.store(s);
    }
};

}  // namespace

const FormatInfo& Info(Format f) {
    for (const auto& i : kFormats)
        if (i.format == f) return i;
    throw std::logic_error("format");
}

const FormatInfo* FindFormat(const std::string& name) {
    for (const auto& i : kFormats)
        if (name == i.name) return &i;
    return nullptr;
}

const FormatInfo* FormatFromPath(const std::string& path) {
    const size_t dot = path.rfind('.');
    if (dot == std::string::npos) return nullptr;
    std::string ext = path.substr(dot);
    for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
    for (const auto& i : kFormats) {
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
    const size_t cw = (w + 1) / 2, ch = (h + 1) / 2;
    switch (f) {
        case Format::Bgra: return 4 * w * h;
        case Format::Nv12:
        case Format::Nv21: return w * h + 2 * cw * ch;
        case Format::I420:
        case Format::Yuv420Full:
        case Format::Y4m: return w * h + 2 * cw * ch;
        case Format::Yuy2:
        case Format::Yvyu:
        case Format::Uyvy: return 4 * cw * h;
        case Format::Png: return 4 * w * h;
    }
    return 0;
}

void DecodeFrame(Format f, const uint8_t* data, int width, int height, uint8_t alpha, uint8_t* bgra,
                 int threads) {
    const int32_t w = width, cw = (width + 1) / 2;
    const int32_t dstStep = 4 * w;
    const uint8_t* luma = data;
    const uint8_t* chroma = data + size_t(w) * height;
    BandStatus status;
    ForEachBand(height, threads, [&](int y0, int rows) {
        uint8_t* dst = bgra + size_t(y0) * dstStep;
        const ImageSize size{w, rows};
        switch (f) {
            case Format::Nv12:
                status.Note(Nv12ToBgra(luma + size_t(y0) * w, w, chroma + size_t(y0 / 2) * 2 * cw, 2 * cw, dst,
                                       dstStep, size, alpha));
                break;
            case Format::Nv21:
                status.Note(Nv21ToBgra(luma + size_t(y0) * w, w, chroma + size_t(y0 / 2) * 2 * cw, 2 * cw, dst,
                                       dstStep, size, alpha));
                break;
            case Format::I420:
            case Format::Y4m: {
                const uint8_t* cb = chroma;
                const uint8_t* cr = chroma + size_t(cw) * ((height + 1) / 2);
                const uint8_t* planes[3] = {luma + size_t(y0) * w, cb + size_t(y0 / 2) * cw, cr + size_t(y0 / 2) * cw};
                const int32_t steps[3] = {w, cw, cw};
                status.Note(YCbCr420ToBgra(planes, steps, dst, dstStep, size, alpha));
                break;
            }
            case Format::Yuy2:
                status.Note(Yuy2ToBgra(data + size_t(y0) * 4 * cw, 4 * cw, dst, dstStep, size, alpha));
                break;
            case Format::Yvyu:
                status.Note(YvyuToBgra(data + size_t(y0) * 4 * cw, 4 * cw, dst, dstStep, size, alpha));
                break;
            case Format::Uyvy:
                status.Note(UyvyToBgra(data + size_t(y0) * 4 * cw, 4 * cw, dst, dstStep, size, alpha));
                break;
            case Format::Bgra:
                status.Note(CopyImage32(data + size_t(y0) * dstStep, dstStep, dst, dstStep, size));
                break;
            default: throw std::logic_error("not a decodable layout");
        }
    });
    Check(status.worst.load(), "decoding");
}

void EncodeFrame(Format f, const uint8_t* bgra, int width, int height, uint8_t* data, int threads) {
    const int32_t w = width, cw = (width + 1) / 2, ch = (height + 1) / 2;
    const int32_t srcStep = 4 * w;
    uint8_t* luma = data;
    uint8_t* chroma = data + size_t(w) * height;
    BandStatus status;
    ForEachBand(height, threads, [&](int y0, int rows) {
        const uint8_t* src = bgra + size_t(y0) * srcStep;
        const ImageSize size{w, rows};
        switch (f) {
            case Format::Nv12:
            case Format::Nv21:
                status.Note(BgraToNv12(src, srcStep, luma + size_t(y0) * w, w, chroma + size_t(y0 / 2) * 2 * cw,
                                       2 * cw, size));
                if (f == Format::Nv21) {  // NV21 is NV12 with each chroma pair reversed
                    for (int r = y0 / 2; r < (y0 + rows) / 2; ++r) {
                        uint8_t* p = chroma + size_t(r) * 2 * cw;
                        for (int j = 0; j < cw; ++j) std::swap(p[2 * j], p[2 * j + 1]);
                    }
                }
                break;
            case Format::I420:
            case Format::Y4m:
            case Format::Yuv420Full: {
                uint8_t* planes[3] = {luma + size_t(y0) * w, chroma + size_t(y0 / 2) * cw,
                                      chroma + size_t(cw) * ch + size_t(y0 / 2) * cw};
                const int32_t steps[3] = {w, cw, cw};
                status.Note(f == Format::Yuv420Full ? BgraToYuv420(src, srcStep, planes, steps, size)
                                                    : BgraToYCbCr420(src, srcStep, planes, steps, size));
                break;
            }
            case Format::Bgra:
                status.Note(CopyImage32(src, srcStep, data + size_t(y0) * srcStep, srcStep, size));
                break;
            default: throw std::logic_error("not an encodable layout");
        }
    });
    Check(status.worst.load(), "encoding");
}

}  // namespace pixmill::cli
