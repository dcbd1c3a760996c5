// The 4:2:0 decoders beside libyuv: NV12ToARGB, NV21ToARGB and I420ToARGB
// (libyuv's ARGB is B, G, R, A in memory, the same layout) at 64x64,
// 1920x1080 and 3840x2160, every tier this processor runs.
#include <benchmark/benchmark.h>
#include <libyuv.h>

#include <cstdint>
#include <string>
#include <vector>

#include "frame/features.h"
#include "frame/registry.h"
#include "pixmill.h"

namespace {

using SemiFn = Status(const uint8_t*, int32_t, const uint8_t*, int32_t, uint8_t*, int32_t, ImageSize, uint8_t);
using PlanarFn = Status(const uint8_t* const*, const int32_t*, uint8_t*, int32_t, ImageSize, uint8_t);

// A frame with tightly packed planes and plausible content.
struct Frame {
    // Declared ahead of the vectors because members are initialised in declaration order and the
    // plane sizes are computed from w and h; likewise cb comes before cr, which takes its size.
    int w, h;
    std::vector<uint8_t> luma, chroma, cb, cr, dst;
    // Chroma is halved both ways by integer division, so width and height must be even. At 64x64:
    // luma 4096 bytes, interleaved chroma 2048, cb and cr 1024 each, dst 16384.
    Frame(int width, int height)
        : w(width), h(height), luma(size_t(w) * h), chroma(size_t(w) * (h / 2)), cb(size_t(w / 2) * (h / 2)),
          cr(cb.size()), dst(size_t(4) * w * h) {
        uint32_t s = 12345;
        // Takes the top byte because the low bits of a generator modulo 2^32 repeat after short
        // periods. The seed is fixed, so each run decodes the same content, and the state carries
        // on from plane to plane, so the planes differ.
        auto next = [&] { return uint8_t((s = s * 1103515245u + 12345u) >> 24); };
        for (uint8_t& v : luma) v = next();
        for (uint8_t& v : chroma) v = next();
        for (uint8_t& v : cb) v = next();
        for (uint8_t& v : cr) v = next();
    }
};

// The frames are built together on the first call and then shared by the benchmarks, so tiers and
// libyuv work on the same memory. Width alone picks the frame, and a width other than 64 or 1920
// gets the 3840x2160 one; h is not looked at.
Frame& FrameOf(int w, int h) {
    static Frame small(64, 64), hd(1920, 1080), uhd(3840, 2160);
    return w == 64 ? small : w == 1920 ? hd : uhd;
}

// Counts only the BGRA output, four bytes per pixel: 16384 per iteration at 64x64. Input planes
// are left out, so these rates don't compare directly with benchmarks that count both sides.
void SetBytes(benchmark::State& state, const Frame& f) {
    state.SetBytesProcessed(int64_t(state.iterations()) * f.w * f.h * 4);
}

// `fn` travels as an untyped pointer so that one registration path serves both signatures; `body`
// must be the runner that casts it back to the right type. The libyuv runners ignore it and get
// null.
void Register(const std::string& op, const std::string& impl, int w, int h,
              void (*body)(benchmark::State&, Frame&, void*), void* fn) {
    const std::string name = op + "/" + impl + "/" + std::to_string(w) + "x" + std::to_string(h);
    benchmark::RegisterBenchmark(name.c_str(), [=](benchmark::State& state) {
        // Looked up when the benchmark runs, not at registration, and ahead of the timed loop in
        // `body`, so building the frames is not measured.
        Frame& f = FrameOf(w, h);
        body(state, f, fn);
        // Has to follow the body, since the iteration count is complete only once the loop has
        // ended.
        SetBytes(state, f);
    })->Unit(benchmark::kMicrosecond);
}

void RunSemi(benchmark::State& state, Frame& f, void* fn) {
    SemiFn* convert = reinterpret_cast<SemiFn*>(fn);
    for (auto _ : state) {
        // The chroma step equals the luma step: a row holds w / 2 pairs of two bytes, which is w
        // bytes again.
        convert(f.luma.data(), f.w, f.chroma.data(), f.w, f.dst.data(), 4 * f.w, {f.w, f.h}, 255);
        benchmark::ClobberMemory();
    }
}
void RunPlanar(benchmark::State& state, Frame& f, void* fn) {
    PlanarFn* convert = reinterpret_cast<PlanarFn*>(fn);
    // Planes and steps are matched by index, luma first, then Cb, then Cr. At width 1920 the steps
    // are 1920, 960 and 960.
    const uint8_t* planes[3] = {f.luma.data(), f.cb.data(), f.cr.data()};
    const int32_t steps[3] = {f.w, f.w / 2, f.w / 2};
    for (auto _ : state) {
        convert(planes, steps, f.dst.data(), 4 * f.w, {f.w, f.h}, 255);
        benchmark::ClobberMemory();
    }
}
void RunYuvNv12(benchmark::State& state, Frame& f, void*) {
    for (auto _ : state) {
        libyuv::NV12ToARGB(f.luma.data(), f.w, f.chroma.data(), f.w, f.dst.data(), 4 * f.w, f.w, f.h);
        benchmark::ClobberMemory();
    }
}
// Reads the same noise plane as the NV12 run; the formats differ only in which byte of a pair is
// Cb, so one buffer serves both.
void RunYuvNv21(benchmark::State& state, Frame& f, void*) {
    for (auto _ : state) {
        libyuv::NV21ToARGB(f.luma.data(), f.w, f.chroma.data(), f.w, f.dst.data(), 4 * f.w, f.w, f.h);
        benchmark::ClobberMemory();
    }
}
void RunYuvI420(benchmark::State& state, Frame& f, void*) {
    for (auto _ : state) {
        libyuv::I420ToARGB(f.luma.data(), f.w, f.cb.data(), f.w / 2, f.cr.data(), f.w / 2, f.dst.data(), 4 * f.w,
                           f.w, f.h);
        benchmark::ClobberMemory();
    }
}

int RegisterAll() {
    struct Op {
        const char* name;
        int ordinal;
        void (*ours)(benchmark::State&, Frame&, void*);
        void (*peer)(benchmark::State&, Frame&, void*);
    };
    // Each ordinal must go with the runner for its signature: 11 and 12 take a luma and a chroma
    // pointer (RunSemi), 13 takes an array of planes (RunPlanar). The compiler cannot catch a
    // mismatch, because the pointer passes through void*.
    const Op ops[] = {
        {"NV12ToARGB", 11, RunSemi, RunYuvNv12},
        {"NV21ToARGB", 12, RunSemi, RunYuvNv21},
        {"I420ToARGB", 13, RunPlanar, RunYuvI420},
    };
    const int best = pixmill::SupportedTier();
    const int sizes[3][2] = {{64, 64}, {1920, 1080}, {3840, 2160}};
    for (const Op& op : ops)
        for (const auto& sz : sizes) {
            Register(op.name, "libyuv", sz[0], sz[1], op.peer, nullptr);
            // The bound is inclusive: a supported tier of 3 registers tiers 0 to 3.
            for (int tier = 0; tier <= best; ++tier)
                Register(op.name, "tier" + std::to_string(tier), sz[0], sz[1], op.ours, TierVariant(op.ordinal, tier));
        }
    return 0;
}
const int registered = RegisterAll();

}  // namespace
