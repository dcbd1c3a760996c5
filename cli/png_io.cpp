/*
 * Loads PNG files into tightly packed B, G, R(, A) bytes and writes such pixels back through
 * libpng's png_image calls. Both readers share one routine and differ only in pixel format and
 * bytes per pixel. The writer first looks at every alpha byte it needs to, then picks a three- or
 * four-byte layout. Failures become exceptions that carry the path and libpng's message.
 */
#include "cli/png_io.h"

#include <png.h>

#include <stdexcept>

namespace pixmill::cli {
namespace {

// `bpp` must be the byte count of one pixel in `format`, since it sizes both the buffer and the
// row stride. Width and height are set only on success.
std::vector<uint8_t> Read(const std::string& path, uint32_t format, int bpp, int* width, int* height) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        throw std::runtime_error(path + ": not a readable PNG (" + image.message + ")");
    // A side of exactly 32768 passes. The widest row is then 4 x 32768 = 131072 bytes, so the
    // stride fits an int.
    if (image.width > 1u << 15 || image.height > 1u << 15) {
        // A successful begin holds libpng state that the finish call would release; leaving early
        // must free it here.
        png_image_free(&image);
        throw std::runtime_error(path + ": PNG larger than 32768 x 32768 is not supported");
    }
    image.format = format;
    std::vector<uint8_t> pixels(size_t(bpp) * image.width * image.height);
    if (!png_image_finish_read(&image, nullptr, pixels.data(), int(bpp * image.width), nullptr)) {
        const std::string message = image.message;
        png_image_free(&image);
        throw std::runtime_error(path + ": truncated or damaged PNG (" + message + ")");
    }
    *width = int(image.width);
    *height = int(image.height);
    return pixels;
}

}  // namespace

Picture ReadPng(const std::string& path) {
    Picture p;
    p.bgra = Read(path, PNG_FORMAT_BGRA, 4, &p.width, &p.height);
    return p;
}

std::vector<uint8_t> ReadPngBgr(const std::string& path, int* width, int* height) {
    return Read(path, PNG_FORMAT_BGR, 3, width, height);
}

void WritePng(const std::string& path, const uint8_t* bgra, int width, int height) {
    bool opaque = true;
    for (size_t i = 3; i < size_t(width) * height * 4 && opaque; i += 4) opaque = bgra[i] == 255;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = uint32_t(width);
    image.height = uint32_t(height);
    image.format = PNG_FORMAT_BGRA;
    // Declared outside the branch because `data` may point into it until the write.
    std::vector<uint8_t> bgr;
    const void* data = bgra;
    int stride = 4 * width;
    if (opaque) {  // smaller files: drop the constant alpha
        image.format = PNG_FORMAT_BGR;
        bgr.resize(size_t(width) * height * 3);
        for (size_t i = 0, n = size_t(width) * height; i < n; ++i) {
            bgr[3 * i] = bgra[4 * i];
            bgr[3 * i + 1] = bgra[4 * i + 1];
            bgr[3 * i + 2] = bgra[4 * i + 2];
        }
        data = bgr.data();
        stride = 3 * width;
    }
    if (!png_image_write_to_file(&image, path.c_str(), 0, data, stride, nullptr))
        throw std::runtime_error(path + ": cannot write PNG (" + image.message + ")");
}

}  // namespace pixmill::cli
