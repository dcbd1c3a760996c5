// CopyImage8, CopyImage32 and SetPixels32 per tier beside memcpy / memset /
// a plain fill loop and libyuv, at 64x64, 1920x1080 and 3840x2160, with
// contiguous images and with a padded step ("...Padded" operations).
//
// Names: <Operation>/<impl>/<W>x<H>. The memcpy and memset rows copy or set
// the same bytes: one call for a contiguous image, one call per row for a
// padded one.
//
// Source and destination buffers of the copies start at the same page
// offset, which puts the upper tiers on their descending (page-offset guard)
// paths; the "...Shifted" copies move the destination 256 bytes further, out
// of the guard's range.
#include <benchmark/benchmark.h>
#include <libyuv.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "frame/features.h"
#include "frame/registry.h"
#include "pixmill.h"

namespace {

using CopyFn = Status(const uint8_t*, int32_t, uint8_t*, int32_t, ImageSize);
using FillFn = Status(uint32_t, uint8_t*, int32_t, ImageSize);

struct Size {
    int w, h;
};
const Size kSizes[] = {{64, 64}, {1920, 1080}, {3840, 2160}};
constexpr int kPad = 64;     // bytes added to each row for the padded step
constexpr int kShift = 256;  // destination page offset above the source's in "...Shifted"

// A 64-byte aligned, pre-touched buffer.
struct Buffer {
    uint8_t* p = nullptr;
    explicit Buffer(size_t n) {
        if (posix_memalign(reinterpret_cast<void**>(&p), 64, n)) std::abort();
        for (size_t i = 0; i < n; ++i) p[i] = uint8_t(i * 7);
    }
    ~Buffer() { std::free(p); }
    Buffer(const Buffer&) = delete;
    Buffer& operator=(const Buffer&) = delete;
};

// Runs `body(src, srcStep, dst, dstStep)` over an image of rowBytes x h.
void RunCopy(benchmark::State& state, int64_t rowBytes, int h, bool padded, bool shifted,
             const std::function<void(const uint8_t*, int, uint8_t*, int)>& body) {
    const int step = int(rowBytes + (padded ? kPad : 0));
    Buffer src(size_t(step) * h), dst(size_t(step) * h + kShift);
    uint8_t* const d = dst.p + (shifted ? kShift : 0);
    for (auto _ : state) {
        body(src.p, step, d, step);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * rowBytes * h);
}

void RunFill(benchmark::State& state, int64_t rowBytes, int h, bool padded,
             const std::function<void(uint8_t*, int)>& body) {
    const int step = int(rowBytes + (padded ? kPad : 0));
    Buffer dst(size_t(step) * h);
    for (auto _ : state) {
        body(dst.p, step);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * rowBytes * h);
}

std::string Name(const char* op, bool padded, const std::string& impl, Size s, bool shifted = false) {
    return std::string(op) + (padded ? "Padded" : "") + (shifted ? "Shifted" : "") + "/" + impl + "/" +
           std::to_string(s.w) + "x" + std::to_string(s.h);
}

void MemcpyRows(const uint8_t* s, int ss, uint8_t* d, int ds, int64_t rowBytes, int h, bool padded) {
    if (!padded) {
        std::memcpy(d, s, size_t(rowBytes) * h);
        return;
    }
    for (int y = 0; y < h; ++y) std::memcpy(d + int64_t(y) * ds, s + int64_t(y) * ss, size_t(rowBytes));
}

void RegisterCopies() {
    const int top = pixmill::SupportedTier();
    for (int ordinal : {2, 3}) {
        const char* op = ordinal == 2 ? "CopyImage8" : "CopyImage32";
        const int bpp = ordinal == 2 ? 1 : 4;
        for (int layout = 0; layout < 4; ++layout)
            for (Size sz : kSizes) {
                const bool padded = layout & 1, shifted = layout & 2;
                const int64_t rowBytes = int64_t(sz.w) * bpp;
                const int w = sz.w, h = sz.h;
                for (int tier = 0; tier <= top && tier <= 5; ++tier) {
                    CopyFn* fn = reinterpret_cast<CopyFn*>(TierVariant(ordinal, tier));
                    benchmark::RegisterBenchmark(
                        Name(op, padded, "tier" + std::to_string(tier), sz, shifted).c_str(),
                        [=](benchmark::State& st) {
                            RunCopy(st, rowBytes, h, padded, shifted, [&](const uint8_t* s, int ss, uint8_t* d, int ds) {
                                fn(s, ss, d, ds, {w, h});
                            });
                        });
                }
                benchmark::RegisterBenchmark(Name(op, padded, "memcpy", sz, shifted).c_str(), [=](benchmark::State& st) {
                    RunCopy(st, rowBytes, h, padded, shifted, [&](const uint8_t* s, int ss, uint8_t* d, int ds) {
                        MemcpyRows(s, ss, d, ds, rowBytes, h, padded);
                    });
                });
                benchmark::RegisterBenchmark(Name(op, padded, "libyuv", sz, shifted).c_str(), [=](benchmark::State& st) {
                    RunCopy(st, rowBytes, h, padded, shifted, [&](const uint8_t* s, int ss, uint8_t* d, int ds) {
                        if (bpp == 1)
                            libyuv::CopyPlane(s, ss, d, ds, w, h);
                        else
                            libyuv::ARGBCopy(s, ss, d, ds, w, h);
                    });
                });
            }
    }
}

void RegisterFills() {
    const int top = pixmill::SupportedTier();
    // Four equal bytes, so memset writes exactly what the fill writes.
    const uint32_t value = 0x5A5A5A5Au;
    for (bool padded : {false, true})
        for (Size sz : kSizes) {
            const int64_t rowBytes = int64_t(sz.w) * 4;
            const int w = sz.w, h = sz.h;
            for (int tier = 0; tier <= top && tier <= 5; ++tier) {
                FillFn* fn = reinterpret_cast<FillFn*>(TierVariant(1, tier));
                benchmark::RegisterBenchmark(Name("SetPixels32", padded, "tier" + std::to_string(tier), sz).c_str(),
                                             [=](benchmark::State& st) {
                                                 RunFill(st, rowBytes, h, padded,
                                                         [&](uint8_t* d, int ds) { fn(value, d, ds, {w, h}); });
                                             });
            }
            benchmark::RegisterBenchmark(Name("SetPixels32", padded, "memset", sz).c_str(), [=](benchmark::State& st) {
                RunFill(st, rowBytes, h, padded, [&](uint8_t* d, int ds) {
                    if (!padded) {
                        std::memset(d, 0x5A, size_t(rowBytes) * h);
                        return;
                    }
                    for (int y = 0; y < h; ++y) std::memset(d + int64_t(y) * ds, 0x5A, size_t(rowBytes));
                });
            });
            benchmark::RegisterBenchmark(Name("SetPixels32", padded, "scalar", sz).c_str(), [=](benchmark::State& st) {
                RunFill(st, rowBytes, h, padded, [&](uint8_t* d, int ds) {
                    for (int y = 0; y < h; ++y) {
                        uint32_t* row = reinterpret_cast<uint32_t*>(d + int64_t(y) * ds);
                        for (int x = 0; x < w; ++x) row[x] = value;
                    }
                });
            });
            benchmark::RegisterBenchmark(Name("SetPixels32", padded, "libyuv", sz).c_str(), [=](benchmark::State& st) {
                RunFill(st, rowBytes, h, padded,
                        [&](uint8_t* d, int ds) { libyuv::ARGBRect(d, ds, 0, 0, w, h, value); });
            });
        }
}

const bool kRegistered = [] {
    RegisterCopies();
    RegisterFills();
    return true;
}();

}  // namespace
