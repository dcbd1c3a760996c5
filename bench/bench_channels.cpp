// CopyPixels3To4 beside libyuv RGB24ToARGB and CopyChannel4To1 beside libyuv
// ARGBExtractAlpha, contiguous images at three sizes, every tier this
// processor runs. RGB24ToARGB writes alpha 255 where CopyPixels3To4 keeps the
// destination's byte 3 (a read-modify-write), so the peer does less work.
#include <benchmark/benchmark.h>
#include <libyuv.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "frame/features.h"
#include "frame/registry.h"
#include "pixmill.h"

namespace {

using CopyFn = Status(const uint8_t*, int32_t, uint8_t*, int32_t, ImageSize);

// The copy functions take a step and an ImageSize of their own; this plain pair of ints is what
// the names and buffer sizes are worked out from.
struct Size {
    int width, height;
};
const Size kSizes[] = {{64, 64}, {1920, 1080}, {3840, 2160}};

struct Buffer {
    // aligned_alloc wants a size that is a multiple of the alignment, so n is rounded up to the
    // next 64: n = 100 gives 163 / 64 = 2 blocks, 128 bytes.
    explicit Buffer(size_t n) : bytes(static_cast<uint8_t*>(std::aligned_alloc(64, (n + 63) / 64 * 64))) {
        // Writing each byte up front brings the pages in before the timed loop, so first-touch
        // page faults are not charged to the copy.
        for (size_t i = 0; i < n; ++i) bytes.get()[i] = uint8_t(i * 7 + 3);
    }
    uint8_t* get() const { return bytes.get(); }
    // Memory from aligned_alloc has to go back through free, so unique_ptr's default delete would
    // be wrong here.
    struct Free {
        void operator()(uint8_t* p) const { std::free(p); }
    };
    std::unique_ptr<uint8_t, Free> bytes;
};

// One benchmark: src bytes per pixel sbpp, destination dbpp; `run` copies
// the whole image once.
template <typename Run>
void Register(const std::string& name, Size s, int sbpp, int dbpp, Run run) {
    // The lambda runs long after Register has returned, so sizes and `run` are captured by value.
    benchmark::RegisterBenchmark(name.c_str(), [=](benchmark::State& state) {
        Buffer src(size_t(s.width) * s.height * sbpp), dst(size_t(s.width) * s.height * dbpp);
        for (auto _ : state) {
            run(src.get(), s.width * sbpp, dst.get(), s.width * dbpp, s);
            // Makes the compiler treat the destination as read, so the stores of each pass have to
            // happen.
            benchmark::ClobberMemory();
        }
        // Counts bytes read plus bytes written: a 3 to 4 copy at 64x64 is 4096 * 7 = 28672 per
        // iteration. Starting from int64_t keeps the whole product in 64 bits.
        state.SetBytesProcessed(int64_t(state.iterations()) * s.width * s.height * (sbpp + dbpp));
    })->Unit(benchmark::kMicrosecond);
}

std::string Label(Size s) { return std::to_string(s.width) + "x" + std::to_string(s.height); }

// Initialising this constant does the registration as a side effect, before main starts running
// benchmarks.
const bool kRegistered = [] {
    const int supported = pixmill::SupportedTier();
    for (Size s : kSizes) {
        for (int t = 0; t <= supported; ++t) {
            // The cast switches off type checking, so the ordinal given to TierVariant must name
            // an operation with exactly the CopyFn signature; 17 and 4 both do.
            auto* p34 = reinterpret_cast<CopyFn*>(TierVariant(17, t));
            auto* c41 = reinterpret_cast<CopyFn*>(TierVariant(4, t));
            const std::string tier = "/tier" + std::to_string(t) + "/";
            Register("CopyPixels3To4" + tier + Label(s), s, 3, 4,
                     [p34](const uint8_t* src, int ss, uint8_t* dst, int ds, Size z) {
                         p34(src, ss, dst, ds, {z.width, z.height});
                     });
            // Channel 3 (alpha), the peer's channel.
            Register("CopyChannel4To1" + tier + Label(s), s, 4, 1,
                     [c41](const uint8_t* src, int ss, uint8_t* dst, int ds, Size z) {
                         // Starting at byte 3 and moving four bytes per pixel reads offsets 3, 7,
                         // 11 and so on. The row step is still that of the whole image.
                         c41(src + 3, ss, dst, ds, {z.width, z.height});
                     });
        }
        Register("CopyPixels3To4/libyuv/" + Label(s), s, 3, 4,
                 [](const uint8_t* src, int ss, uint8_t* dst, int ds, Size z) {
                     libyuv::RGB24ToARGB(src, ss, dst, ds, z.width, z.height);
                 });
        Register("CopyChannel4To1/libyuv/" + Label(s), s, 4, 1,
                 [](const uint8_t* src, int ss, uint8_t* dst, int ds, Size z) {
                     libyuv::ARGBExtractAlpha(src, ss, dst, ds, z.width, z.height);
                 });
    }
    return true;
}();

}  // namespace
