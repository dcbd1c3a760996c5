/*
 * Times nineteen library exports on one picture size and prints a table row for each. After the
 * arguments are read and the library is initialised, three shared buffers are allocated and a list
 * of closures over them is built. Each closure is called once untimed to see whether it succeeds,
 * then repeatedly until the requested time has passed. The buffers carry over from one case to the
 * next, so a later case may read what an earlier one wrote.
 */
#include "cli/bench.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "frame/features.h"
#include "pixmill.h"

namespace pixmill::cli {
namespace {

struct Case {
    int ordinal;
    const char* name;
    double bytesPerPixel;  // bytes read plus written per pixel
    // The closures hold references to locals of Bench, so a Case must not outlive that call.
    std::function<Status()> call;
};

}  // namespace

// Returns 2 for bad arguments and 0 otherwise, even when some exports failed; those show only as
// "failed" rows.
int Bench(int argc, char** argv) {
    int w = 1920, h = 1080;
    double seconds = 0.25;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // A size that does not parse or is out of range falls through to the usage message. The
        // lower bound of 2 keeps the halved chroma steps above zero, and the upper bound limits
        // each buffer to 1 GiB.
        if (a == "--size" && i + 1 < argc && std::sscanf(argv[i + 1], "%dx%d", &w, &h) == 2 && w >= 2 && h >= 2 &&
            w <= 16384 && h <= 16384) {
            ++i;
        } else if (a == "--seconds" && i + 1 < argc) {
            // Text that is not a number gives 0, which still measures one call per export.
            seconds = std::atof(argv[++i]);
        } else {
            std::fprintf(stderr, "usage: pixmill bench [--size WxH] [--seconds S per export]\n");
            return 2;
        }
    }
    // Comes before the first export call and before TierIndex is read for the heading.
    InitialiseLibrary();
    const size_t n = size_t(w) * h;
    // Four bytes a pixel is the largest layout used, so every case fits. In the cases a is only
    // read, b holds planes or a plain destination, and c receives packed pixels.
    std::vector<uint8_t> a(n * 4, 0x55), b(n * 4, 0xAA), c(n * 4, 0x33);
    // The shifted term changes the pattern every 512 bytes: bytes 0 and 1 are 0 and 7, while byte
    // 512 is 1 rather than 0 again.
    for (size_t i = 0; i < a.size(); ++i) a[i] = uint8_t(i * 7 + (i >> 9));
    uint8_t* p4[4] = {b.data(), b.data() + n, b.data() + 2 * n, b.data() + 3 * n};
    const uint8_t* cp4[4] = {p4[0], p4[1], p4[2], p4[3]};
    // A full luma plane followed by two quarter-size chroma planes; at 1920x1080 they start at 0,
    // 2,073,600 and 2,592,000.
    uint8_t* p3[3] = {b.data(), b.data() + n, b.data() + n + n / 4};
    const uint8_t* cp3[3] = {p3[0], p3[1], p3[2]};
    const int32_t steps3[3] = {w, w / 2, w / 2};
    const int32_t order3[3] = {2, 1, 0}, order4[4] = {2, 1, 0, 3};
    uint32_t seed = 1;
    const ImageSize size{w, h};
    // The third value counts traffic: 4:2:0 to or from BGRA is 1.5 + 4 = 5.5 bytes, and packed
    // 4:2:2 to BGRA is 2 + 4 = 6.
    const std::vector<Case> cases = {
        {1, "SetPixels32", 4, [&] { return SetPixels32(0x80402010u, b.data(), 4 * w, size); }},
        {2, "CopyImage8", 2, [&] { return CopyImage8(a.data(), w, b.data(), w, size); }},
        {3, "CopyImage32", 8, [&] { return CopyImage32(a.data(), 4 * w, b.data(), 4 * w, size); }},
        {4, "CopyChannel4To1", 5, [&] { return CopyChannel4To1(a.data() + 3, 4 * w, b.data(), w, size); }},
        {5, "MergePlanes4", 8, [&] { return MergePlanes4(cp4, w, c.data(), 4 * w, size); }},
        {6, "SplitPlanes4", 8, [&] { return SplitPlanes4(a.data(), 4 * w, p4, w, size); }},
        {7, "AddUniformNoise4", 8, [&] { return AddUniformNoise4(c.data(), 4 * w, size, 0, 16, &seed); }},
        {8, "BgraToYCbCr420", 5.5, [&] { return BgraToYCbCr420(a.data(), 4 * w, p3, steps3, size); }},
        {9, "BgraToYuv420", 5.5, [&] { return BgraToYuv420(a.data(), 4 * w, p3, steps3, size); }},
        {10, "BgraToNv12", 5.5,
         [&] { return BgraToNv12(a.data(), 4 * w, b.data(), w, b.data() + n, w, size); }},
        {11, "Nv12ToBgra", 5.5, [&] { return Nv12ToBgra(a.data(), w, a.data() + n, w, c.data(), 4 * w, size, 255); }},
        {12, "Nv21ToBgra", 5.5, [&] { return Nv21ToBgra(a.data(), w, a.data() + n, w, c.data(), 4 * w, size, 255); }},
        {13, "YCbCr420ToBgra", 5.5, [&] { return YCbCr420ToBgra(cp3, steps3, c.data(), 4 * w, size, 255); }},
        {14, "YvyuToBgra", 6, [&] { return YvyuToBgra(a.data(), 2 * w, c.data(), 4 * w, size, 255); }},
        {15, "Yuy2ToBgra", 6, [&] { return Yuy2ToBgra(a.data(), 2 * w, c.data(), 4 * w, size, 255); }},
        {16, "UyvyToBgra", 6, [&] { return UyvyToBgra(a.data(), 2 * w, c.data(), 4 * w, size, 255); }},
        {17, "CopyPixels3To4", 7, [&] { return CopyPixels3To4(a.data(), 3 * w, c.data(), 4 * w, size); }},
        {18, "SwapChannels3", 8, [&] { return SwapChannels3(a.data(), 4 * w, c.data(), 4 * w, size, order3); }},
        {19, "SwapChannels3To4", 7,
         [&] { return SwapChannels3To4(a.data(), 3 * w, c.data(), 4 * w, size, order4, 255); }},
    };
    std::printf("pixmill bench: %dx%d, tier %d\n\n", w, h, TierIndex.load());
    std::printf("%-3s %-18s %12s %12s %10s\n", "#", "export", "us/call", "Mpixel/s", "GB/s");
    for (const Case& k : cases) {
        using Clock = std::chrono::steady_clock;
        // This untimed call also brings code and buffers into the caches before the clock starts;
        // a negative status skips the row.
        if (k.call() < 0) {
            std::printf("%-3d %-18s failed\n", k.ordinal, k.name);
            continue;
        }
        long calls = 0;
        const auto start = Clock::now();
        double elapsed = 0;
        // The body runs before the time is tested, so calls is at least 1 and the division below
        // is defined.
        do {
            k.call();
            ++calls;
            elapsed = std::chrono::duration<double>(Clock::now() - start).count();
        } while (elapsed < seconds);
        const double perCall = elapsed / double(calls);
        // At 1920x1080, a call of 1000 us gives 2073.6 Mpixel/s, and 16.59 GB/s for an export that
        // moves 8 bytes a pixel.
        std::printf("%-3d %-18s %12.1f %12.1f %10.2f\n", k.ordinal, k.name, perCall * 1e6, double(n) / perCall / 1e6,
                    double(n) * k.bytesPerPixel / perCall / 1e9);
    }
    std::printf("\nGB/s counts the bytes each export reads and writes per pixel.\n");
    return 0;
}

}  // namespace pixmill::cli
