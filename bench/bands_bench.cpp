// Frames across cores: pixmill.hpp's banded decode (Nv12ToBgra), encode
// (BgraToNv12) and copy (CopyImage32) at 3840x2160 on 1, 2, 4 and 8 threads,
// beside the same bands split by hand around the C export, libyuv
// (NV12ToARGB, ARGBToNV12, ARGBCopy; its ARGB is B, G, R, A in memory) and
// memcpy in the same bands. Also one call at 64x64 through pixmill.hpp and
// through the C export, for the cost of the C++ layer.
//
// Names: <Operation>/<impl>/<W>x<H>/threads:<n>, impl hpp, hand, libyuv or
// memcpy. Wall-clock time (the threads' work is not on the caller's clock).
#include <benchmark/benchmark.h>
#include <libyuv.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "pixmill.hpp"

namespace {

struct Frame {
    int32_t w, h;
    std::vector<uint8_t> luma, pairs, bgra, out, outLuma, outPairs;
    Frame(int32_t width, int32_t height)
        : w(width), h(height), luma(size_t(w) * h), pairs(size_t(w) * (h / 2)), bgra(size_t(4) * w * h),
          out(bgra.size()), outLuma(luma.size()), outPairs(pairs.size()) {
        uint32_t s = 12345;
        auto next = [&] { return uint8_t((s = s * 1103515245u + 12345u) >> 24); };
        for (auto* v : {&luma, &pairs, &bgra, &out, &outLuma, &outPairs})
            for (uint8_t& b : *v) b = next();
    }
};

Frame& FrameOf(int32_t w) {
    static Frame small(64, 64), uhd(3840, 2160);
    return w == 64 ? small : uhd;
}

// Bands of whole row pairs, every band on a thread of its own, as a caller
// would write it around any row-pair converter.
template <typename Body>
void HandBands(int32_t height, int threads, const Body& body) {
    if (threads == 1) return body(0, height);
    const int32_t pairs = height / 2;
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t) {
        const int32_t first = 2 * int32_t(int64_t(pairs) * t / threads);
        const int32_t last = t + 1 == threads ? height : 2 * int32_t(int64_t(pairs) * (t + 1) / threads);
        pool.emplace_back([&body, first, last] { body(first, last - first); });
    }
    for (auto& th : pool) th.join();
}

enum class Op { Decode, Encode, Copy };
enum class Impl { Hpp, Hand, Libyuv, Memcpy };

void Run(benchmark::State& state, Op op, Impl impl, int32_t width, int threads) {
    Frame& f = FrameOf(width);
    const int32_t w = f.w, h = f.h;
    const pixmill::ConstNv12View nv12(f.luma.data(), w, f.pairs.data(), w, w, h);
    const pixmill::Nv12View nv12Out(f.outLuma.data(), w, f.outPairs.data(), w, w, h);
    const auto bgra = pixmill::ConstBgraView::contiguous(f.bgra.data(), w, h);
    const auto out = pixmill::BgraView::contiguous(f.out.data(), w, h);
    const pixmill::Threads n{unsigned(threads)};
    auto band = [&](int32_t y, int32_t rows) {
        const size_t luma = size_t(y) * w, pair = size_t(y / 2) * w, px = size_t(y) * 4 * w;
        switch (op) {
            case Op::Decode:
                if (impl == Impl::Libyuv)
                    libyuv::NV12ToARGB(f.luma.data() + luma, w, f.pairs.data() + pair, w, f.out.data() + px, 4 * w, w, rows);
                else
                    Nv12ToBgra(f.luma.data() + luma, w, f.pairs.data() + pair, w, f.out.data() + px, 4 * w, {w, rows}, 255);
                break;
            case Op::Encode:
                if (impl == Impl::Libyuv)
                    libyuv::ARGBToNV12(f.bgra.data() + px, 4 * w, f.outLuma.data() + luma, w, f.outPairs.data() + pair, w, w, rows);
                else
                    BgraToNv12(f.bgra.data() + px, 4 * w, f.outLuma.data() + luma, w, f.outPairs.data() + pair, w, {w, rows});
                break;
            case Op::Copy:
                if (impl == Impl::Libyuv)
                    libyuv::ARGBCopy(f.bgra.data() + px, 4 * w, f.out.data() + px, 4 * w, w, rows);
                else if (impl == Impl::Memcpy)
                    std::memcpy(f.out.data() + px, f.bgra.data() + px, size_t(4) * w * rows);
                else
                    CopyImage32(f.bgra.data() + px, 4 * w, f.out.data() + px, 4 * w, {w, rows});
                break;
        }
    };
    for (auto _ : state) {
        if (impl == Impl::Hpp) {
            pixmill::Result r;
            switch (op) {
                case Op::Decode: r = pixmill::Nv12ToBgra(nv12, out, 255, n); break;
                case Op::Encode: r = pixmill::BgraToNv12(bgra, nv12Out, n); break;
                case Op::Copy: r = pixmill::CopyImage32(bgra, out, n); break;
            }
            benchmark::DoNotOptimize(r);
        } else {
            HandBands(h, threads, band);
        }
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * w * h * 4);
}

int RegisterAll() {
    const struct {
        Op op;
        const char* name;
        std::vector<Impl> impls;
    } ops[] = {
        {Op::Decode, "Nv12ToBgra", {Impl::Hpp, Impl::Hand, Impl::Libyuv}},
        {Op::Encode, "BgraToNv12", {Impl::Hpp, Impl::Hand, Impl::Libyuv}},
        {Op::Copy, "CopyImage32", {Impl::Hpp, Impl::Hand, Impl::Libyuv, Impl::Memcpy}},
    };
    const char* implName[] = {"hpp", "hand", "libyuv", "memcpy"};
    for (const auto& o : ops) {
        for (Impl impl : o.impls) {
            // One call at 64x64: the C++ layer against the bare C export.
            if (impl == Impl::Hpp || impl == Impl::Hand) {
                const std::string name = std::string(o.name) + "/" + (impl == Impl::Hpp ? "hpp" : "c") + "/64x64/threads:1";
                benchmark::RegisterBenchmark(name.c_str(), [=](benchmark::State& s) { Run(s, o.op, impl, 64, 1); })
                    ->Unit(benchmark::kNanosecond);
            }
            for (int threads : {1, 2, 4, 8}) {
                const std::string name = std::string(o.name) + "/" + implName[int(impl)] + "/3840x2160/threads:" +
                                         std::to_string(threads);
                benchmark::RegisterBenchmark(name.c_str(), [=](benchmark::State& s) { Run(s, o.op, impl, 3840, threads); })
                    ->Unit(benchmark::kMicrosecond)
                    ->UseRealTime();
            }
        }
    }
    return 0;
}
const int registered = RegisterAll();

}  // namespace
