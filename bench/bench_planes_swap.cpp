// SplitPlanes4, MergePlanes4, SwapChannels3 and SwapChannels3To4 in every
// tier this processor runs, beside the closest libyuv functions.
//
// Names: <Operation>/<impl>/<W>x<H>; the Padded operations use steps a
// 64-byte (interleaved) or 16-byte (plane) pad longer than the row.
#include <benchmark/benchmark.h>
#include <libyuv.h>

#include <cstdint>
#include <string>
#include <vector>

#include "frame/features.h"
#include "frame/registry.h"
#include "pixmill.h"

namespace {

using SplitFn = Status(const uint8_t*, int32_t, uint8_t* const*, int32_t, ImageSize);
using MergeFn = Status(const uint8_t* const*, int32_t, uint8_t*, int32_t, ImageSize);
using Swap3Fn = Status(const uint8_t*, int32_t, uint8_t*, int32_t, ImageSize, const int32_t*);
using Swap3To4Fn = Status(const uint8_t*, int32_t, uint8_t*, int32_t, ImageSize, const int32_t*, uint8_t);

struct Frame {
    int w, h;
};
// In packed 4-byte form these frames take 16,384, 8,294,400 and 33,177,600 bytes, so the runs
// range from a picture that fits in small caches to one that mostly streams from memory.
const Frame kFrames[] = {{64, 64}, {1920, 1080}, {3840, 2160}};

// Page-aligned buffers (vector storage of 64-byte aligned blocks).
struct alignas(64) Block {
    // Its size equals its alignment, so consecutive blocks leave no gaps and the vector can be
    // used as one flat byte array.
    uint8_t b[64];
};
struct Buffer {
    std::vector<Block> blocks;
    // Rounds up to whole blocks, so 65 bytes take two. The fill cycles through all 256 byte
    // values, because 131 is odd: bytes 0, 1 and 2 become 7, 138 and 13. Bytes past the requested
    // count stay zero.
    explicit Buffer(size_t bytes) : blocks((bytes + 63) / 64) {
        uint8_t* p = data();
        for (size_t i = 0; i < bytes; ++i) p[i] = uint8_t(i * 131 + 7);
    }
    uint8_t* data() { return blocks.data()->b; }
};

struct Geometry {
    int w, h;
    int32_t packed, plane, rgb;  // steps
    // All steps are in bytes. At width 1920 the packed, plane and rgb steps are 7680, 1920 and
    // 5760 unpadded, and 7744, 1984 and 5808 padded.
    Geometry(Frame f, bool padded)
        : w(f.w), h(f.h), packed(4 * f.w + (padded ? 64 : 0)), plane(f.w + (padded ? 64 : 0)),
          rgb(3 * f.w + (padded ? 48 : 0)) {}
};

void SetBytes(benchmark::State& state, const Geometry& g, int bytesPerPixel) {
    // The cast comes first so the product is formed in 64 bits; a 3840x2160 frame at 8 bytes a
    // pixel is already 66,355,200 bytes per iteration. Padding bytes are not counted.
    state.SetBytesProcessed(int64_t(state.iterations()) * g.w * g.h * bytesPerPixel);
}

// impl < 0: libyuv.
void BenchSplit(benchmark::State& state, int impl, Frame f, bool padded) {
    const Geometry g(f, padded);
    Buffer src(size_t(g.packed) * g.h), planes(4 * size_t(g.plane) * g.h);
    uint8_t* p[4];
    // The four planes lie back to back in one buffer, each taking step times height bytes, so at
    // 1920x1080 unpadded they start 2,073,600 bytes apart.
    for (int c = 0; c < 4; ++c) p[c] = planes.data() + size_t(c) * g.plane * g.h;
    // SplitFn must match the real signature of the function behind number 6, because the cast
    // removes any check by the compiler.
    auto* fn = impl >= 0 ? reinterpret_cast<SplitFn*>(TierVariant(6, impl)) : nullptr;
    for (auto _ : state) {
        if (fn)
            fn(src.data(), g.packed, p, g.plane, {g.w, g.h});
        else  // memory order B, G, R, A: planes 0..3
            libyuv::SplitARGBPlane(src.data(), g.packed, p[2], g.plane, p[1], g.plane, p[0], g.plane, p[3],
                                   g.plane, g.w, g.h);
        // Makes the compiler assume that memory is read here, so the stores of an iteration cannot
        // be dropped as unused.
        benchmark::ClobberMemory();
    }
    // Four bytes read and four written per pixel.
    SetBytes(state, g, 8);
}

void BenchMerge(benchmark::State& state, int impl, Frame f, bool padded) {
    const Geometry g(f, padded);
    Buffer dst(size_t(g.packed) * g.h), planes(4 * size_t(g.plane) * g.h);
    const uint8_t* p[4];
    // Here the planes are the source, laid out as in BenchSplit; libyuv takes them in the order R,
    // G, B, A, hence p[2] first in its call.
    for (int c = 0; c < 4; ++c) p[c] = planes.data() + size_t(c) * g.plane * g.h;
    auto* fn = impl >= 0 ? reinterpret_cast<MergeFn*>(TierVariant(5, impl)) : nullptr;
    for (auto _ : state) {
        if (fn)
            fn(p, g.plane, dst.data(), g.packed, {g.w, g.h});
        else
            libyuv::MergeARGBPlane(p[2], g.plane, p[1], g.plane, p[0], g.plane, p[3], g.plane, dst.data(), g.packed,
                                   g.w, g.h);
        benchmark::ClobberMemory();
    }
    SetBytes(state, g, 8);
}

// Order (2, 1, 0) with byte 3 kept; libyuv's shuffle of the same bytes.
void BenchSwap3(benchmark::State& state, int impl, Frame f, bool padded) {
    const Geometry g(f, padded);
    Buffer src(size_t(g.packed) * g.h), dst(size_t(g.packed) * g.h);
    const int32_t order[3] = {2, 1, 0};
    // Each group of four entries is the order 2, 1, 0, 3 plus the offset of its pixel, so the
    // second pixel reads bytes 6, 5, 4 and 7.
    static const uint8_t kShuffle[16] = {2, 1, 0, 3, 6, 5, 4, 7, 10, 9, 8, 11, 14, 13, 12, 15};
    auto* fn = impl >= 0 ? reinterpret_cast<Swap3Fn*>(TierVariant(18, impl)) : nullptr;
    for (auto _ : state) {
        if (fn)
            fn(src.data(), g.packed, dst.data(), g.packed, {g.w, g.h}, order);
        else
            libyuv::ARGBShuffle(src.data(), g.packed, dst.data(), g.packed, kShuffle, g.w, g.h);
        benchmark::ClobberMemory();
    }
    SetBytes(state, g, 8);
}

// Order (2, 1, 0, 3) with fill 255, which is libyuv's RAW to ARGB.
void BenchSwap3To4(benchmark::State& state, int impl, Frame f, bool padded) {
    const Geometry g(f, padded);
    Buffer src(size_t(g.rgb) * g.h), dst(size_t(g.packed) * g.h);
    // Entry 3 lies past the three source bytes, so that output byte comes from the fill value, as
    // libyuv's alpha of 255 does.
    const int32_t order[4] = {2, 1, 0, 3};
    auto* fn = impl >= 0 ? reinterpret_cast<Swap3To4Fn*>(TierVariant(19, impl)) : nullptr;
    for (auto _ : state) {
        if (fn)
            fn(src.data(), g.rgb, dst.data(), g.packed, {g.w, g.h}, order, 255);
        else
            libyuv::RAWToARGB(src.data(), g.rgb, dst.data(), g.packed, g.w, g.h);
        benchmark::ClobberMemory();
    }
    // Three bytes read and four written per pixel.
    SetBytes(state, g, 7);
}

using BenchFn = void(benchmark::State&, int, Frame, bool);

int Register() {
    const struct {
        const char* name;
        BenchFn* fn;
    } ops[] = {{"SplitPlanes4", BenchSplit},
               {"MergePlanes4", BenchMerge},
               {"SwapChannels3", BenchSwap3},
               {"SwapChannels3To4", BenchSwap3To4}};
    const int top = pixmill::SupportedTier();
    for (const auto& op : ops)
        for (bool padded : {false, true})
            for (const Frame& f : kFrames) {
                const std::string size = std::to_string(f.w) + "x" + std::to_string(f.h);
                const std::string name = std::string(op.name) + (padded ? "Padded" : "");
                // Starts at -1 so that libyuv is registered beside the tiers; a top tier of 3
                // gives five entries for each operation, padding and size.
                for (int impl = -1; impl <= top; ++impl) {
                    const std::string implName = impl < 0 ? "libyuv" : "tier" + std::to_string(impl);
                    // Copied out of the local table, which is gone by the time a benchmark runs;
                    // the lambda below captures everything by value for the same reason.
                    BenchFn* fn = op.fn;
                    benchmark::RegisterBenchmark(
                        (name + "/" + implName + "/" + size).c_str(),
                        [fn, impl, f, padded](benchmark::State& s) { fn(s, impl, f, padded); });
                }
            }
    return 0;
}
// Initialising this constant runs the registration before main. It relies on kFrames having
// constant initialisers, so the sizes are ready by then.
const int kRegistered = Register();

}  // namespace
