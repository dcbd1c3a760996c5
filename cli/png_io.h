// PNG files through libpng's simplified interface, as BGRA pixels.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace pixmill::cli {

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> bgra;  // 4 x width x height bytes, rows contiguous
};

// Reads a PNG as BGRA (alpha 255 where the file has none). Throws on error.
Picture ReadPng(const std::string& path);
// Reads a PNG as three-byte pixels in B, G, R order. Throws on error.
std::vector<uint8_t> ReadPngBgr(const std::string& path, int* width, int* height);
// Writes BGRA pixels as an 8-bit RGBA PNG (RGB when every alpha is 255). Throws on error.
void WritePng(const std::string& path, const uint8_t* bgra, int width, int height);

}  // namespace pixmill::cli
