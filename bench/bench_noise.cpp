// AddUniformNoise4 per tier at 64x64, 1920x1080 and 3840x2160 beside a plain
// scalar loop of the same generator.
//
// Besides pixels per second, every run reports cycles_per_px (with the clock
// measured once by a loop of dependent adds) and chain_bound: the latency
// bound of the subtract-with-borrow chain, six dependent single-cycle integer
// operations per pixel (sign, add for each of the three borrows), divided by
// the measured cycles per pixel; 1.0 means the run goes as fast as the chain
// allows.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "frame/features.h"
#include "frame/registry.h"
#include "pixmill.h"
#include "tests/models/noise.h"

namespace {

using NoiseFn = Status(uint8_t*, int32_t, ImageSize, uint8_t, uint8_t, uint32_t*);
struct Size {
    int width, height;
};
constexpr Size kSizes[] = {{64, 64}, {1920, 1080}, {3840, 2160}};
constexpr double kChainOpsPerPixel = 6.0;

// The generator written out as it reads, one pixel at a time (the rounding of
// tiers 0 to 3: product and sum each rounded): the tests' model.
Status PlainNoise(uint8_t* srcDst, int32_t step, ImageSize size, uint8_t low, uint8_t high, uint32_t* seed) {
    pixmill::test::noise_model::Model(srcDst, step, size, low, high, seed, false);
    return StatusOk;
}

// Cycles per second, from a chain of dependent adds (one cycle each).
double ClockHz() {
    static const double hz = [] {
        double best = 0;
        for (int r = 0; r < 5; ++r) {
            const int64_t n = 20000000;
            uint64_t a = 0;
            const auto t0 = std::chrono::steady_clock::now();
            for (int64_t i = 0; i < n; ++i) {
                __asm__ volatile("add $1, %0\n\tadd $1, %0\n\tadd $1, %0\n\tadd $1, %0" : "+r"(a));
            }
            const auto t1 = std::chrono::steady_clock::now();
            benchmark::DoNotOptimize(a);
            const double hzNow = 4.0 * double(n) / std::chrono::duration<double>(t1 - t0).count();
            if (hzNow > best) best = hzNow;
        }
        return best;
    }();
    return hz;
}

void RunNoise(benchmark::State& state, NoiseFn* fn, Size sz) {
    const int width = sz.width, height = sz.height;
    std::vector<uint8_t> img(size_t(4) * width * height);
    for (size_t i = 0; i < img.size(); ++i) img[i] = uint8_t(i * 131 + (i >> 9));
    // The plain loop must produce tier 0's bytes, or its figure means nothing.
    {
        std::vector<uint8_t> a(4 * 1000, 7), b = a;
        uint32_t sa = 5, sb = 5;
        reinterpret_cast<NoiseFn*>(TierVariant(7, 0))(a.data(), 400, {100, 10}, 3, 200, &sa);
        PlainNoise(b.data(), 400, {100, 10}, 3, 200, &sb);
        if (a != b || sa != sb) {
            state.SkipWithError("plain loop differs from tier 0");
            return;
        }
    }
    const double hz = ClockHz();
    uint32_t seed = 1;
    const auto t0 = std::chrono::steady_clock::now();
    for (auto _ : state) {
        fn(img.data(), 4 * width, {width, height}, 0, 8, &seed);
        benchmark::ClobberMemory();
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    const double pixels = double(state.iterations()) * width * height;
    state.SetItemsProcessed(int64_t(pixels));
    const double cyclesPerPixel = seconds * hz / pixels;
    state.counters["cycles_per_px"] = cyclesPerPixel;
    state.counters["chain_bound"] = kChainOpsPerPixel / cyclesPerPixel;
    state.counters["clock_GHz"] = hz * 1e-9;
}

// With --benchmark_repetitions: the least disturbed run on a shared machine.
double Min(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }

const bool kRegistered = [] {
    for (const Size sz : kSizes) {
        const std::string size = "/" + std::to_string(sz.width) + "x" + std::to_string(sz.height);
        benchmark::RegisterBenchmark(("AddUniformNoise4/scalar" + size).c_str(),
                                     [sz](benchmark::State& s) { RunNoise(s, PlainNoise, sz); })
            ->Unit(benchmark::kMicrosecond)
            ->ComputeStatistics("min", Min);
        for (int tier = 0; tier <= pixmill::SupportedTier(); ++tier) {
            NoiseFn* fn = reinterpret_cast<NoiseFn*>(TierVariant(7, tier));
            benchmark::RegisterBenchmark(("AddUniformNoise4/tier" + std::to_string(tier) + size).c_str(),
                                         [fn, sz](benchmark::State& s) { RunNoise(s, fn, sz); })
                ->Unit(benchmark::kMicrosecond)
                ->ComputeStatistics("min", Min);
        }
    }
    return true;
}();

}  // namespace
