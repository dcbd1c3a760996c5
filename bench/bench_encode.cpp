// The BGRA to 4:2:0 encoders in every tier this processor runs, beside
// libyuv: BgraToYCbCr420 against ARGBToI420, BgraToYuv420 against
// ARGBToJ420 (full range; ARGBToI420 also shown as libyuv_i420) and
// BgraToNv12 against ARGBToNV12. libyuv's ARGB is B, G, R, A in memory,
// the same byte order as BGRA here.
#include <benchmark/benchmark.h>
#include <libyuv.h>

#include <cstdint>
#include <string>
#include <vector>

#include "frame/features.h"
#include "frame/registry.h"
#include "pixmill.h"

namespace {

using PlanesFn = Status(const uint8_t*, int32_t, uint8_t* const*, const int32_t*, ImageSize);
using Nv12Fn = Status(const uint8_t*, int32_t, uint8_t*, int32_t, uint8_t*, int32_t, ImageSize);

// Holds the outputs for both layouts, so one type serves the planar and the NV12 runs. u must stay
// declared ahead of v, which copies its size. At 64x64: src 16384 bytes, y 4096, u and v 1024
// each, uv 2048.
struct Frame {
    int w, h;
    std::vector<uint8_t> src, y, u, v, uv;
    Frame(int width, int height)
        : w(width),
          h(height),
          src(size_t(4) * width * height),
          y(size_t(width) * height),
          u(size_t(width / 2) * (height / 2)),
          v(u.size()),
          uv(size_t(width) * (height / 2)) {
        uint32_t s = 12345;
        // Only the source needs content. The vectors zero the output planes on construction, so
        // their pages are already touched when timing starts.
        for (auto& b : src) {
            s = s * 1664525u + 1013904223u;
            b = uint8_t(s >> 24);
        }
    }
};

// Counts the BGRA input alone, so a rate here is source bytes consumed: 1920 * 1080 * 4 = 8294400
// per iteration. The tiers and libyuv are counted alike, which keeps their rows comparable.
void Account(benchmark::State& state, const Frame& f) {
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(f.src.size()));
}

// Serves both planar encoders; `ordinal` must be one whose function has the PlanesFn signature,
// which holds for the 8 and 9 registered below.
void Planes(benchmark::State& state, int ordinal, int tier, int w, int h) {
    Frame f(w, h);
    auto* fn = reinterpret_cast<PlanesFn*>(TierVariant(ordinal, tier));
    // The order is Y, U, V, and each step belongs to the plane at the same index. The chroma steps
    // are w / 2, matching the tight packing in Frame.
    uint8_t* const planes[3] = {f.y.data(), f.u.data(), f.v.data()};
    const int32_t steps[3] = {w, w / 2, w / 2};
    for (auto _ : state) {
        benchmark::DoNotOptimize(fn(f.src.data(), 4 * w, planes, steps, {w, h}));
        benchmark::ClobberMemory();
    }
    Account(state, f);
}

void Nv12(benchmark::State& state, int tier, int w, int h) {
    Frame f(w, h);
    auto* fn = reinterpret_cast<Nv12Fn*>(TierVariant(10, tier));
    for (auto _ : state) {
        // The interleaved plane has w / 2 pairs per row, so its step is w, the same as luma's.
        benchmark::DoNotOptimize(fn(f.src.data(), 4 * w, f.y.data(), w, f.uv.data(), w, {w, h}));
        benchmark::ClobberMemory();
    }
    Account(state, f);
}

// The converter is a template argument, so each instantiation is an ordinary function taking
// (state, w, h) and can be registered just like the tier runners. A converter has to match this
// parameter list exactly to be accepted.
template <int (*Convert)(const uint8_t*, int, uint8_t*, int, uint8_t*, int, uint8_t*, int, int, int)>
void LibyuvPlanes(benchmark::State& state, int w, int h) {
    Frame f(w, h);
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            Convert(f.src.data(), 4 * w, f.y.data(), w, f.u.data(), w / 2, f.v.data(), w / 2, w, h));
        benchmark::ClobberMemory();
    }
    Account(state, f);
}

// Kept apart from LibyuvPlanes because NV12 has two destination planes where that template passes
// three.
void LibyuvNv12(benchmark::State& state, int w, int h) {
    Frame f(w, h);
    for (auto _ : state) {
        benchmark::DoNotOptimize(libyuv::ARGBToNV12(f.src.data(), 4 * w, f.y.data(), w, f.uv.data(), w, w, h));
        benchmark::ClobberMemory();
    }
    Account(state, f);
}

// Registration happens while this constant is initialised; the value itself carries no
// information.
const bool kRegistered = [] {
    const int sizes[][2] = {{64, 64}, {1920, 1080}, {3840, 2160}};
    const int top = pixmill::SupportedTier();
    for (const auto& s : sizes) {
        const int w = s[0], h = s[1];
        const std::string dims = "/" + std::to_string(w) + "x" + std::to_string(h);
        for (int t = 0; t <= top; ++t) {
            const std::string impl = "/tier" + std::to_string(t);
            // The arguments after the function are stored by value and handed to it after the
            // state on each run, so Planes receives ordinal 8, then t, w and h. Their order must
            // follow its parameter list.
            benchmark::RegisterBenchmark(("BgraToYCbCr420" + impl + dims).c_str(), Planes, 8, t, w, h);
            benchmark::RegisterBenchmark(("BgraToYuv420" + impl + dims).c_str(), Planes, 9, t, w, h);
            benchmark::RegisterBenchmark(("BgraToNv12" + impl + dims).c_str(), Nv12, t, w, h);
        }
        benchmark::RegisterBenchmark(("BgraToYCbCr420/libyuv" + dims).c_str(), LibyuvPlanes<libyuv::ARGBToI420>, w, h);
        benchmark::RegisterBenchmark(("BgraToYuv420/libyuv" + dims).c_str(), LibyuvPlanes<libyuv::ARGBToJ420>, w, h);
        // Runs the same conversion as the BgraToYCbCr420/libyuv row, listed again under this
        // operation so that a filter on BgraToYuv420 shows both peers.
        benchmark::RegisterBenchmark(("BgraToYuv420/libyuv_i420" + dims).c_str(), LibyuvPlanes<libyuv::ARGBToI420>, w,
                                     h);
        benchmark::RegisterBenchmark(("BgraToNv12/libyuv" + dims).c_str(), LibyuvNv12, w, h);
    }
    return true;
}();

}  // namespace
