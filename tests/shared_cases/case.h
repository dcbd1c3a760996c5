// Cases whose inputs and expected bytes are plain data, so the Linux unit
// tests and the Windows DLL test hold both builds to the same answers.
//
// A case names an export by ordinal, the buffers of its image arguments with
// their contents before the call and (for destinations) the whole buffer
// expected after it, the scalar arguments, and the expected status. The
// runner makes working copies of the buffers, calls the export (or one of its
// tier variants) through a pointer of the export's own type, and compares
// every buffer afterwards: destinations with their expected bytes (gaps
// between rows included), sources with their contents before the call.
//
// Families add a header of rows under tests/shared_cases/ and list it in
// tests/shared_cases.h; the callers below already cover all nineteen
// signatures. Only the standard library and pixmill.h are used, so the same
// code builds into the gtest suite and into the stand-alone Windows program.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "pixmill.h"

namespace pixmill::cases {

struct Bytes {
    const uint8_t* data = nullptr;
    size_t size = 0;
};

template <size_t N>
constexpr Bytes B(const uint8_t (&a)[N]) {
    return Bytes{a, N};
}

// One image argument (or one plane of a plane array).
struct Image {
    Bytes before;        // buffer contents before the call; no data: the pointer passed is null
    Bytes after;         // destinations: the whole buffer after the call; no data: unchanged
    int32_t step = 0;
    size_t origin = 0;   // offset in the buffer of the pointer passed (row 0, chosen channel)
};

constexpr Image Source(Bytes before, int32_t step, size_t origin = 0) { return Image{before, Bytes{}, step, origin}; }
constexpr Image Destination(Bytes before, Bytes after, int32_t step, size_t origin = 0) {
    return Image{before, after, step, origin};
}
// A destination the call must leave untouched (error statuses).
constexpr Image Untouched(Bytes before, int32_t step, size_t origin = 0) { return Image{before, Bytes{}, step, origin}; }
constexpr Image Null() { return Image{}; }

enum Flags : unsigned {
    kNullPlaneArray = 1u << 0,  // the srcPlanes / dstPlanes argument itself is null
    kNullOrder = 1u << 1,       // the channel-order pointer is null
    kNullSeed = 1u << 2,        // the seed pointer is null
    kInPlace = 1u << 3,         // src is passed as dst (ordinal 18); only dst[0] is given
};

inline constexpr unsigned kAllTiers = 0x3f;

struct Case {
    const char* what = "";
    int ordinal = 0;
    ImageSize size{0, 0};
    Status status = StatusOk;
    // Image arguments in parameter order: for plane arrays the planes in plane
    // order (and for step arrays the steps of those planes). Ordinal 7's
    // image, read and written, is dst[0]; ordinals 10 to 12 put luma in
    // plane 0 and chroma in plane 1.
    Image src[4];
    Image dst[4];
    // Scalar arguments in parameter order: the fill value (1), alpha (11 to
    // 16), low and high (7), the fill byte (19).
    uint32_t scalar[2] = {0, 0};
    int32_t order[4] = {0, 0, 0, 0};  // 18, 19
    uint32_t seed = 0, seedAfter = 0;  // 7
    unsigned flags = 0;
    // The tiers whose variants must give these answers (bit n: tier n). The
    // encoders, decoders and noise legitimately differ between tier groups;
    // such a case comes as one row per group, each with its own tiers.
    unsigned tiers = kAllTiers;
};

// The common shape (ordinals 2, 3, 4, 17 and, with alpha, 14 to 16).
constexpr Case SrcDst(const char* what, int ordinal, ImageSize size, Image src, Image dst,
                      Status status = StatusOk) {
    Case c;
    c.what = what;
    c.ordinal = ordinal;
    c.size = size;
    c.status = status;
    c.src[0] = src;
    c.dst[0] = dst;
    return c;
}

namespace detail {

// A working copy of a buffer, starting at a 64-byte boundary so that the
// origins of the cases fix the alignment of every pointer passed.
class Working {
public:
    void Assign(Bytes b) {
        raw_.assign(b.size + 64, 0);
        at_ = raw_.data() + ((64 - (reinterpret_cast<uintptr_t>(raw_.data()) & 63)) & 63);
        size_ = b.size;
        if (b.size) std::memcpy(at_, b.data, b.size);
    }
    uint8_t* data() { return at_; }
    const uint8_t* data() const { return at_; }
    size_t size() const { return size_; }

private:
    std::vector<uint8_t> raw_;
    uint8_t* at_ = nullptr;
    size_t size_ = 0;
};

struct Buffers {
    Working src[4], dst[4];
    const uint8_t* s[4] = {};
    uint8_t* d[4] = {};
    int32_t srcSteps[4] = {}, dstSteps[4] = {};
};

inline void Prepare(const Image (&images)[4], Working (&bufs)[4], int32_t (&steps)[4], uint8_t* (&ptrs)[4]) {
    for (int i = 0; i < 4; ++i) {
        steps[i] = images[i].step;
        ptrs[i] = nullptr;
        if (images[i].before.data == nullptr) continue;
        bufs[i].Assign(images[i].before);
        ptrs[i] = bufs[i].data() + images[i].origin;
    }
}

template <typename Fn>
Fn* As(void* fn) {
    return reinterpret_cast<Fn*>(fn);
}

// Calls `fn`, typed as export c.ordinal, on the working buffers.
inline bool Call(void* fn, const Case& c, Buffers& b, int32_t* order, uint32_t* seed, Status* status) {
    const uint8_t* const* srcPlanes = (c.flags & kNullPlaneArray) ? nullptr : b.s;
    uint8_t* const* dstPlanes = (c.flags & kNullPlaneArray) ? nullptr : b.d;
    const int32_t* ord = (c.flags & kNullOrder) ? nullptr : order;
    uint32_t* sd = (c.flags & kNullSeed) ? nullptr : seed;
    const uint8_t* src0 = (c.flags & kInPlace) ? b.d[0] : b.s[0];
    const int32_t srcStep0 = (c.flags & kInPlace) ? b.dstSteps[0] : b.srcSteps[0];
    const uint8_t a = uint8_t(c.scalar[0]);
    switch (c.ordinal) {
        case 1: *status = As<decltype(::SetPixels32)>(fn)(c.scalar[0], b.d[0], b.dstSteps[0], c.size); return true;
        case 2: *status = As<decltype(::CopyImage8)>(fn)(src0, srcStep0, b.d[0], b.dstSteps[0], c.size); return true;
        case 3: *status = As<decltype(::CopyImage32)>(fn)(src0, srcStep0, b.d[0], b.dstSteps[0], c.size); return true;
        case 4:
            *status = As<decltype(::CopyChannel4To1)>(fn)(src0, srcStep0, b.d[0], b.dstSteps[0], c.size);
            return true;
        case 5:
            *status = As<decltype(::MergePlanes4)>(fn)(srcPlanes, b.srcSteps[0], b.d[0], b.dstSteps[0], c.size);
            return true;
        case 6:
            *status = As<decltype(::SplitPlanes4)>(fn)(src0, srcStep0, dstPlanes, b.dstSteps[0], c.size);
            return true;
        case 7:
            *status = As<decltype(::AddUniformNoise4)>(fn)(b.d[0], b.dstSteps[0], c.size, uint8_t(c.scalar[0]),
                                                           uint8_t(c.scalar[1]), sd);
            return true;
        case 8:
            *status = As<decltype(::BgraToYCbCr420)>(fn)(src0, srcStep0, dstPlanes, b.dstSteps, c.size);
            return true;
        case 9:
            *status = As<decltype(::BgraToYuv420)>(fn)(src0, srcStep0, dstPlanes, b.dstSteps, c.size);
            return true;
        case 10:
            *status = As<decltype(::BgraToNv12)>(fn)(src0, srcStep0, b.d[0], b.dstSteps[0], b.d[1], b.dstSteps[1],
                                                     c.size);
            return true;
        case 11:
            *status = As<decltype(::Nv12ToBgra)>(fn)(b.s[0], b.srcSteps[0], b.s[1], b.srcSteps[1], b.d[0],
                                                     b.dstSteps[0], c.size, a);
            return true;
        case 12:
            *status = As<decltype(::Nv21ToBgra)>(fn)(b.s[0], b.srcSteps[0], b.s[1], b.srcSteps[1], b.d[0],
                                                     b.dstSteps[0], c.size, a);
            return true;
        case 13:
            *status = As<decltype(::YCbCr420ToBgra)>(fn)(srcPlanes, b.srcSteps, b.d[0], b.dstSteps[0], c.size, a);
            return true;
        case 14:
            *status = As<decltype(::YvyuToBgra)>(fn)(src0, srcStep0, b.d[0], b.dstSteps[0], c.size, a);
            return true;
        case 15:
            *status = As<decltype(::Yuy2ToBgra)>(fn)(src0, srcStep0, b.d[0], b.dstSteps[0], c.size, a);
            return true;
        case 16:
            *status = As<decltype(::UyvyToBgra)>(fn)(src0, srcStep0, b.d[0], b.dstSteps[0], c.size, a);
            return true;
        case 17:
            *status = As<decltype(::CopyPixels3To4)>(fn)(src0, srcStep0, b.d[0], b.dstSteps[0], c.size);
            return true;
        case 18:
            *status = As<decltype(::SwapChannels3)>(fn)(src0, srcStep0, b.d[0], b.dstSteps[0], c.size, ord);
            return true;
        case 19:
            *status = As<decltype(::SwapChannels3To4)>(fn)(src0, srcStep0, b.d[0], b.dstSteps[0], c.size, ord,
                                                           uint8_t(c.scalar[0]));
            return true;
        default: return false;
    }
}

inline std::string FirstDifference(const char* which, int i, const Working& got, Bytes want) {
    if (got.size() != want.size) return std::string(which) + " " + std::to_string(i) + ": size differs";
    for (size_t k = 0; k < want.size; ++k)
        if (got.data()[k] != want.data[k])
            return std::string(which) + " " + std::to_string(i) + " byte " + std::to_string(k) + ": got " +
                   std::to_string(got.data()[k]) + ", want " + std::to_string(want.data[k]);
    return "";
}

}  // namespace detail

// Whether case `c` holds for the variant of `tier` (0 to 5).
inline bool AppliesTo(const Case& c, int tier) { return tier >= 0 && tier <= 5 && (c.tiers >> tier & 1u) != 0; }

// Runs case `c` through `fn` (an export, or a tier variant of it), which
// runs the arithmetic of `tier`. Returns an empty string when status,
// destinations, sources and seed are as expected (or the row is for other
// tiers), else a description of the first difference.
inline std::string Run(const Case& c, void* fn, int tier) {
    if (!AppliesTo(c, tier)) return "";
    if (fn == nullptr) return "no function for ordinal " + std::to_string(c.ordinal);
    detail::Buffers b;
    uint8_t* srcPtrs[4];
    detail::Prepare(c.src, b.src, b.srcSteps, srcPtrs);
    for (int i = 0; i < 4; ++i) b.s[i] = srcPtrs[i];
    detail::Prepare(c.dst, b.dst, b.dstSteps, b.d);
    int32_t order[4];
    std::memcpy(order, c.order, sizeof order);
    uint32_t seed = c.seed;
    Status status = 0;
    if (!detail::Call(fn, c, b, order, &seed, &status)) return "unknown ordinal " + std::to_string(c.ordinal);
    if (status != c.status)
        return "status " + std::to_string(status) + ", want " + std::to_string(c.status);
    for (int i = 0; i < 4; ++i) {
        const Image& d = c.dst[i];
        if (d.before.data == nullptr) continue;
        const std::string diff = detail::FirstDifference("destination", i, b.dst[i], d.after.data ? d.after : d.before);
        if (!diff.empty()) return diff;
    }
    for (int i = 0; i < 4; ++i) {
        if (c.src[i].before.data == nullptr) continue;
        const std::string diff = detail::FirstDifference("source (written)", i, b.src[i], c.src[i].before);
        if (!diff.empty()) return diff;
    }
    if (c.ordinal == 7 && !(c.flags & kNullSeed) && seed != c.seedAfter)
        return "seed " + std::to_string(seed) + ", want " + std::to_string(c.seedAfter);
    return "";
}

}  // namespace pixmill::cases
