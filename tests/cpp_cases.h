// Shared by the C++ interface tests: one frame of every image layout the
// exports take (padded rows, optionally bottom-up or with zero destination
// steps, random bytes everywhere), and every export called three ways on
// it: through the C function, through pixmill.hpp, and banded.
#pragma once
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "pixmill.hpp"

namespace pixmill::test {

// Builds one set of random test images and a table of calls on them, so that the same operation
// can be run through the C function, the C++ wrapper and the banded wrapper and the outcomes
// compared byte for byte. A FrameShape fixes the sizes and oddities, a Frame allocates and fills
// its buffers from it in the constructor, and each entry of Apis() runs one call on the views of
// the Frame it is handed. Entries write into that frame, so each way of calling needs a Frame of
// its own, built from an equal shape and seed.
struct FrameShape {
    int32_t width, height;     // of the sources
    int32_t dstWidth, dstHeight;  // of the destinations (differ only to test mismatches)
    bool bottomUp = false;     // every view flipped: negative steps
    bool zeroDstStep = false;  // every destination row the same row
    bool nullSources = false;  // every source pointer null
};

class Frame {
public:
    // Each image made here appends a buffer to mem_ and moves seed_ on, so equal shapes and seeds
    // give equal frames, while adding or reordering images changes the bytes of those that follow.
    explicit Frame(const FrameShape& s, uint32_t seed = 1) : shape(s), seed_(seed) {
        const int32_t w = s.width, h = s.height, dw = s.dstWidth, dh = s.dstHeight;
        // The last argument is the gap after each row. Sources and destinations used together have
        // different gaps, so a mixed-up step shows: at width 34 bgraS steps by 4 * 34 + 3 = 139
        // bytes and bgraD by 141.
        bgraS = Src<4>(w, h, 3);
        px3S = Src<3>(w, h, 1);
        planeS = Src<1>(w, h, 7);
        for (auto& p : planesS) p = Src<1>(w, h, 2);
        packedS = Src<2, Packed422Tag>(w, h, 6);
        // C++ leaves open which of the two arguments is evaluated first, so luma may come before
        // or after chroma in mem_. Compare frames with each other, not with stored bytes.
        nvS = ConstNv12View(Src<1>(w, h, 5), Src<2>(Half(w), Half(h), 3));
        yuvS = ConstYuv420View(Src<1>(w, h, 4), Src<1>(Half(w), Half(h), 1), Src<1>(Half(w), Half(h), 2));
        bgraD = Dst<4>(dw, dh, 5);
        planeD = Dst<1>(dw, dh, 3);
        for (auto& p : planesD) p = Dst<1>(dw, dh, 9);
        nvD = Nv12View(Dst<1>(dw, dh, 2), Dst<2>(Half(dw), Half(dh), 7));
        yuvD = Yuv420View(Dst<1>(dw, dh, 1), Dst<1>(Half(dw), Half(dh), 4), Dst<1>(Half(dw), Half(dh), 8));
    }
    // The views point into this object's own buffers; those of a copy would still point into the
    // first frame.
    Frame(const Frame&) = delete;
    Frame& operator=(const Frame&) = delete;

    // Every byte of every image, gaps between rows included, and the seed.
    std::vector<uint8_t> Bytes() const {
        std::vector<uint8_t> all;
        // Sources are included as well as destinations, so a stray write to a source, a row gap or
        // the spare bytes at the end of a buffer makes two frames differ.
        for (const auto& m : mem_) all.insert(all.end(), m.begin(), m.end());
        for (int i = 0; i < 4; ++i) all.push_back(uint8_t(noiseSeed >> (8 * i)));
        return all;
    }
    // This is the source size. The C functions take a single size and cannot notice a smaller
    // destination, so shapes with mismatched sizes suit only the C++ calls of the two-image
    // entries.
    ImageSize size() const { return ImageSize{shape.width, shape.height}; }

    FrameShape shape;
    uint32_t noiseSeed = 12345;
    ConstBgraView bgraS;
    ConstPixel3View px3S;
    ConstPlaneView planeS;
    std::array<ConstPlaneView, 4> planesS;
    ConstPacked422View packedS;
    ConstNv12View nvS;
    ConstYuv420View yuvS;
    BgraView bgraD;
    PlaneView planeD;
    std::array<PlaneView, 4> planesD;
    Nv12View nvD;
    Yuv420View yuvD;

private:
    // Chroma sizes round up, so 15 rows give 8 and 1 gives 1. Zero and negative sizes pass through
    // unchanged: halving -1 this way would give 0 and lose the sign.
    static int32_t Half(int32_t n) { return n > 0 ? (n + 1) / 2 : n; }

    template <int K, typename Tag = void>
    BasicView<uint8_t, K, Tag> Make(int32_t w, int32_t h, int pad, bool zeroStep) {
        const int32_t step = zeroStep ? 0 : K * (w > 0 ? w : 0) + pad;
        const int32_t rows = zeroStep ? 1 : (h > 0 ? h : 0);
        // Room for all rows plus one more row and a byte. With K 4, width 5, height 3 and pad 3
        // the step is 23 and the size 69 + 20 + 1 = 90; with a zero step it is 0 + 20 + 1 = 21.
        // The final byte keeps the buffer non-empty for empty images, so their pointer is not
        // null.
        mem_.emplace_back(size_t(step) * rows + size_t(K) * (w > 0 ? w : 0) + 1);
        std::vector<uint8_t>& m = mem_.back();
        for (auto& b : m) {
            // Unsigned arithmetic wraps modulo 2^32. The top byte is taken because the low bits of
            // such a generator repeat after short periods.
            seed_ = seed_ * 1664525u + 1013904223u;
            b = uint8_t(seed_ >> 24);
        }
        BasicView<uint8_t, K, Tag> v(m.data(), step, w, h);
        // A zero step has no direction and an image without rows has no last row to start from, so
        // neither is flipped. With both flags set, sources run bottom-up while destinations keep
        // step 0.
        return shape.bottomUp && !zeroStep && h > 0 ? v.flipped() : v;
    }
    // The buffer is made and filled even when the pointer is then replaced by null, so seed_ and
    // the layout of Bytes() do not depend on nullSources. The null view keeps the step and size,
    // leaving the pointer as the one difference.
    template <int K, typename Tag = void>
    BasicView<const uint8_t, K, Tag> Src(int32_t w, int32_t h, int pad) {
        const BasicView<const uint8_t, K, Tag> v = Make<K, Tag>(w, h, pad, false);
        return shape.nullSources ? BasicView<const uint8_t, K, Tag>(nullptr, v.step(), w, h) : v;
    }
    template <int K, typename Tag = void>
    BasicView<uint8_t, K, Tag> Dst(int32_t w, int32_t h, int pad) {
        return Make<K, Tag>(w, h, pad, shape.zeroDstStep);
    }

    uint32_t seed_;
    // Growing the outer vector moves the inner ones, which keep their storage, so views made
    // earlier stay valid. The inner vectors must not be resized afterwards.
    std::vector<std::vector<uint8_t>> mem_;
};

// The C arguments of the views.
inline const uint8_t* Ch(const uint8_t* p, int c) { return p == nullptr ? nullptr : p + c; }

struct Api {
    const char* name;
    std::function<Status(Frame&)> c;
    std::function<Result(Frame&)> cpp;
    // An empty std::function throws when called, so test it first.
    std::function<Result(Frame&, Threads)> banded;  // empty for the noise
    bool oneImage;  // no second view to disagree with
};

// The table is built once, on first use, and holds no state between calls. The three callables of
// an entry must pass the same constants, or their results differ for reasons unrelated to the
// wrappers.
inline const std::vector<Api>& Apis() {
    static const std::array<int32_t, 3> kOrder3{2, 0, 1};
    // Entries 3 and 4 lie beyond the source channels 0 to 2, so this order is more than a
    // permutation.
    static const std::array<int32_t, 4> kOrder4{2, 4, 3, 0};
    static const std::vector<Api> apis = {
        {"SetPixels32", [](Frame& f) { return ::SetPixels32(0x11223344u, f.bgraD.data(), f.bgraD.step(), f.bgraD.size()); },
         [](Frame& f) { return SetPixels32(0x11223344u, f.bgraD); },
         [](Frame& f, Threads t) { return SetPixels32(0x11223344u, f.bgraD, t); }, true},
        {"CopyImage8", [](Frame& f) { return ::CopyImage8(f.planeS.data(), f.planeS.step(), f.planeD.data(), f.planeD.step(), f.size()); },
         [](Frame& f) { return CopyImage8(f.planeS, f.planeD); },
         [](Frame& f, Threads t) { return CopyImage8(f.planeS, f.planeD, t); }, false},
        {"CopyImage32", [](Frame& f) { return ::CopyImage32(f.bgraS.data(), f.bgraS.step(), f.bgraD.data(), f.bgraD.step(), f.size()); },
         [](Frame& f) { return CopyImage32(f.bgraS, f.bgraD); },
         [](Frame& f, Threads t) { return CopyImage32(f.bgraS, f.bgraD, t); }, false},
        {"CopyChannel4To1", [](Frame& f) { return ::CopyChannel4To1(Ch(f.bgraS.data(), 2), f.bgraS.step(), f.planeD.data(), f.planeD.step(), f.size()); },
         [](Frame& f) { return CopyChannel4To1(f.bgraS, 2, f.planeD); },
         [](Frame& f, Threads t) { return CopyChannel4To1(f.bgraS, 2, f.planeD, t); }, false},
        {"MergePlanes4",
         [](Frame& f) {
             const uint8_t* const p[4] = {f.planesS[0].data(), f.planesS[1].data(), f.planesS[2].data(), f.planesS[3].data()};
             // One step serves all four planes because the constructor gives them the same width
             // and gap.
             return ::MergePlanes4(p, f.planesS[0].step(), f.bgraD.data(), f.bgraD.step(), f.size());
         },
         [](Frame& f) { return MergePlanes4(f.planesS, f.bgraD); },
         [](Frame& f, Threads t) { return MergePlanes4(f.planesS, f.bgraD, t); }, false},
        {"SplitPlanes4",
         [](Frame& f) {
             uint8_t* const p[4] = {f.planesD[0].data(), f.planesD[1].data(), f.planesD[2].data(), f.planesD[3].data()};
             return ::SplitPlanes4(f.bgraS.data(), f.bgraS.step(), p, f.planesD[0].step(), f.size());
         },
         [](Frame& f) { return SplitPlanes4(f.bgraS, f.planesD); },
         [](Frame& f, Threads t) { return SplitPlanes4(f.bgraS, f.planesD, t); }, false},
        {"AddUniformNoise4",
         [](Frame& f) { return ::AddUniformNoise4(f.bgraD.data(), f.bgraD.step(), f.bgraD.size(), 3, 40, &f.noiseSeed); },
         [](Frame& f) { return AddUniformNoise4(f.bgraD, 3, 40, f.noiseSeed); }, nullptr, true},
        {"BgraToYCbCr420",
         [](Frame& f) {
             uint8_t* const p[3] = {f.yuvD.plane(0).data(), f.yuvD.plane(1).data(), f.yuvD.plane(2).data()};
             // Each plane needs its own step: at destination width 5 they are 5 + 1 = 6, 3 + 4 = 7
             // and 3 + 8 = 11.
             const int32_t s[3] = {f.yuvD.plane(0).step(), f.yuvD.plane(1).step(), f.yuvD.plane(2).step()};
             return ::BgraToYCbCr420(f.bgraS.data(), f.bgraS.step(), p, s, f.size());
         },
         [](Frame& f) { return BgraToYCbCr420(f.bgraS, f.yuvD); },
         [](Frame& f, Threads t) { return BgraToYCbCr420(f.bgraS, f.yuvD, t); }, false},
        {"BgraToYuv420",
         [](Frame& f) {
             uint8_t* const p[3] = {f.yuvD.plane(0).data(), f.yuvD.plane(1).data(), f.yuvD.plane(2).data()};
             const int32_t s[3] = {f.yuvD.plane(0).step(), f.yuvD.plane(1).step(), f.yuvD.plane(2).step()};
             return ::BgraToYuv420(f.bgraS.data(), f.bgraS.step(), p, s, f.size());
         },
         [](Frame& f) { return BgraToYuv420(f.bgraS, f.yuvD); },
         [](Frame& f, Threads t) { return BgraToYuv420(f.bgraS, f.yuvD, t); }, false},
        {"BgraToNv12",
         [](Frame& f) {
             return ::BgraToNv12(f.bgraS.data(), f.bgraS.step(), f.nvD.luma().data(), f.nvD.luma().step(),
                                 f.nvD.chroma().data(), f.nvD.chroma().step(), f.size());
         },
         [](Frame& f) { return BgraToNv12(f.bgraS, f.nvD); },
         [](Frame& f, Threads t) { return BgraToNv12(f.bgraS, f.nvD, t); }, false},
        {"Nv12ToBgra",
         [](Frame& f) {
             return ::Nv12ToBgra(f.nvS.luma().data(), f.nvS.luma().step(), f.nvS.chroma().data(), f.nvS.chroma().step(),
                                 f.bgraD.data(), f.bgraD.step(), f.size(), 200);
         },
         [](Frame& f) { return Nv12ToBgra(f.nvS, f.bgraD, 200); },
         [](Frame& f, Threads t) { return Nv12ToBgra(f.nvS, f.bgraD, 200, t); }, false},
        {"Nv21ToBgra",
         [](Frame& f) {
             // Reads the same nvS buffers as the Nv12ToBgra entry; random bytes serve either
             // chroma order.
             return ::Nv21ToBgra(f.nvS.luma().data(), f.nvS.luma().step(), f.nvS.chroma().data(), f.nvS.chroma().step(),
                                 f.bgraD.data(), f.bgraD.step(), f.size(), 17);
         },
         [](Frame& f) { return Nv21ToBgra(f.nvS, f.bgraD, 17); },
         [](Frame& f, Threads t) { return Nv21ToBgra(f.nvS, f.bgraD, 17, t); }, false},
        {"YCbCr420ToBgra",
         [](Frame& f) {
             const uint8_t* const p[3] = {f.yuvS.plane(0).data(), f.yuvS.plane(1).data(), f.yuvS.plane(2).data()};
             const int32_t s[3] = {f.yuvS.plane(0).step(), f.yuvS.plane(1).step(), f.yuvS.plane(2).step()};
             return ::YCbCr420ToBgra(p, s, f.bgraD.data(), f.bgraD.step(), f.size(), 99);
         },
         [](Frame& f) { return YCbCr420ToBgra(f.yuvS, f.bgraD, 99); },
         [](Frame& f, Threads t) { return YCbCr420ToBgra(f.yuvS, f.bgraD, 99, t); }, false},
        {"YvyuToBgra", [](Frame& f) { return ::YvyuToBgra(f.packedS.data(), f.packedS.step(), f.bgraD.data(), f.bgraD.step(), f.size(), 1); },
         [](Frame& f) { return YvyuToBgra(f.packedS, f.bgraD, 1); },
         [](Frame& f, Threads t) { return YvyuToBgra(f.packedS, f.bgraD, 1, t); }, false},
        {"Yuy2ToBgra", [](Frame& f) { return ::Yuy2ToBgra(f.packedS.data(), f.packedS.step(), f.bgraD.data(), f.bgraD.step(), f.size(), 2); },
         [](Frame& f) { return Yuy2ToBgra(f.packedS, f.bgraD, 2); },
         [](Frame& f, Threads t) { return Yuy2ToBgra(f.packedS, f.bgraD, 2, t); }, false},
        {"UyvyToBgra", [](Frame& f) { return ::UyvyToBgra(f.packedS.data(), f.packedS.step(), f.bgraD.data(), f.bgraD.step(), f.size(), 3); },
         [](Frame& f) { return UyvyToBgra(f.packedS, f.bgraD, 3); },
         [](Frame& f, Threads t) { return UyvyToBgra(f.packedS, f.bgraD, 3, t); }, false},
        {"CopyPixels3To4", [](Frame& f) { return ::CopyPixels3To4(f.px3S.data(), f.px3S.step(), f.bgraD.data(), f.bgraD.step(), f.size()); },
         [](Frame& f) { return CopyPixels3To4(f.px3S, f.bgraD); },
         [](Frame& f, Threads t) { return CopyPixels3To4(f.px3S, f.bgraD, t); }, false},
        {"SwapChannels3",
         [](Frame& f) { return ::SwapChannels3(f.bgraS.data(), f.bgraS.step(), f.bgraD.data(), f.bgraD.step(), f.size(), kOrder3.data()); },
         [](Frame& f) { return SwapChannels3(f.bgraS, f.bgraD, kOrder3); },
         [](Frame& f, Threads t) { return SwapChannels3(f.bgraS, f.bgraD, kOrder3, t); }, false},
        {"SwapChannels3 in place",
         [](Frame& f) { return ::SwapChannels3(f.bgraD.data(), f.bgraD.step(), f.bgraD.data(), f.bgraD.step(), f.bgraD.size(), kOrder3.data()); },
         [](Frame& f) { return SwapChannels3(f.bgraD, f.bgraD, kOrder3); },
         [](Frame& f, Threads t) { return SwapChannels3(f.bgraD, f.bgraD, kOrder3, t); }, true},
        {"SwapChannels3To4",
         [](Frame& f) { return ::SwapChannels3To4(f.px3S.data(), f.px3S.step(), f.bgraD.data(), f.bgraD.step(), f.size(), kOrder4.data(), 9); },
         [](Frame& f) { return SwapChannels3To4(f.px3S, f.bgraD, kOrder4, 9); },
         [](Frame& f, Threads t) { return SwapChannels3To4(f.px3S, f.bgraD, kOrder4, 9, t); }, false},
    };
    return apis;
}

}  // namespace pixmill::test
