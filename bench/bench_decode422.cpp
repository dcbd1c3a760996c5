// Packed 4:2:2 decoders beside libyuv: Yuy2ToBgra and YvyuToBgra against
// YUY2ToARGB (libyuv has no YVYU decoder; YUY2 is its nearest peer),
// UyvyToBgra against UYVYToARGB. libyuv's ARGB is B, G, R, A in memory.
#include <benchmark/benchmark.h>
#include <libyuv.h>

#include <cstdint>
#include <string>
#include <vector>

#include "frame/features.h"
#include "frame/registry.h"
#include "pixmill.h"

namespace {

using DecodeFn = Status(const uint8_t*, int32_t, uint8_t*, int32_t, ImageSize, uint8_t);
using PeerFn = int(const uint8_t*, int, uint8_t*, int, int, int);

// Frames on 64-byte boundaries, as video frames usually are.
struct Buffer {
    // Allocates 64 spare bytes and moves p up to the next boundary. An address with remainder 16
    // moves by 48; remainder 0 gives 64, which the outer % 64 turns back into 0. The shift is at
    // most 63, so n bytes still fit.
    explicit Buffer(size_t n) : bytes(n), storage(n + 64) {
        const uintptr_t at = reinterpret_cast<uintptr_t>(storage.data());
        p = storage.data() + ((64 - at % 64) % 64);
    }
    uint8_t* data() const { return p; }
    size_t size() const { return bytes; }
    size_t bytes;
    std::vector<uint8_t> storage;
    // Points into `storage`, so a copied Buffer would still refer to the original's memory; Frame
    // therefore constructs its two in place.
    uint8_t* p;
};

struct Frame {
    int w, h;
    Buffer src, dst;
    // Packed 4:2:2 averages two bytes per pixel, BGRA takes four: 8192 bytes in and 16384 out at
    // 64x64.
    Frame(int width, int height) : w(width), h(height), src(size_t(2) * width * height), dst(size_t(4) * width * height) {
        uint32_t x = 12345;
        for (size_t i = 0; i < src.size(); ++i) src.data()[i] = uint8_t((x = x * 1103515245u + 12345u) >> 24);
        for (size_t i = 0; i < dst.size(); ++i) dst.data()[i] = 0;
    }
};

void Count(benchmark::State& state, const Frame& f) {
    // Counts source and destination together, six bytes per pixel, or 24576 per iteration at
    // 64x64.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(f.src.size() + f.dst.size()));
}

void RunTier(benchmark::State& state, int ordinal, int tier, int w, int h) {
    // Each run builds its own frame before the loop, so allocation and filling stay out of the
    // timing.
    Frame f(w, h);
    auto* fn = reinterpret_cast<DecodeFn*>(TierVariant(ordinal, tier));
    for (auto _ : state) {
        // Consuming the returned status keeps the call's result from being discarded as unused.
        benchmark::DoNotOptimize(fn(f.src.data(), 2 * w, f.dst.data(), 4 * w, {w, h}, 255));
        benchmark::ClobberMemory();
    }
    Count(state, f);
}

// Both libyuv decoders used here share this signature, so a typed pointer is enough and no cast is
// needed.
void RunPeer(benchmark::State& state, PeerFn* fn, int w, int h) {
    Frame f(w, h);
    for (auto _ : state) {
        benchmark::DoNotOptimize(fn(f.src.data(), 2 * w, f.dst.data(), 4 * w, w, h));
        benchmark::ClobberMemory();
    }
    Count(state, f);
}

const bool kRegistered = [] {
    struct Op {
        const char* name;
        int ordinal;
        PeerFn* peer;
    };
    // The YVYU row's peer reads the two chroma bytes in the opposite order, so its colours differ
    // from YvyuToBgra's; only the timings can be compared, not the pixels.
    const Op ops[] = {{"Yuy2ToBgra", 15, libyuv::YUY2ToARGB},
                      {"YvyuToBgra", 14, libyuv::YUY2ToARGB},
                      {"UyvyToBgra", 16, libyuv::UYVYToARGB}};
    const int sizes[][2] = {{64, 64}, {1920, 1080}, {3840, 2160}};
    const int top = pixmill::SupportedTier();
    // `op` is a reference into a local array, but the [=] lambdas below copy the struct itself, so
    // nothing dangles after registration. The name it holds is a string literal.
    for (const Op& op : ops)
        for (const auto& s : sizes) {
            const int w = s[0], h = s[1];
            const std::string dims = "/" + std::to_string(w) + "x" + std::to_string(h);
            // Stops at the lower of the supported tier and 5.
            for (int t = 0; t <= top && t <= 5; ++t)
                benchmark::RegisterBenchmark((std::string(op.name) + "/tier" + std::to_string(t) + dims).c_str(),
                                             [=](benchmark::State& st) { RunTier(st, op.ordinal, t, w, h); });
            benchmark::RegisterBenchmark((std::string(op.name) + "/libyuv" + dims).c_str(),
                                         [=](benchmark::State& st) { RunPeer(st, op.peer, w, h); });
        }
    return true;
}();

}  // namespace
