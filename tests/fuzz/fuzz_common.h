// Shared parts of the differential fuzzers: the input decoder, the argument
// generators (sizes, steps, placements), the runnable tiers and the failure
// report. Each fuzzer turns one input into one call of an export per tier on
// guarded images and compares every accessible byte and the status with the
// reference model of that tier.
#pragma once
#include <climits>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "tests/harness/guarded.h"
#include "tests/harness/tiers.h"

namespace pixmill::fuzz {

using test::GuardedImage;
using test::Place;
using test::TierCase;

// Reads the input front to back; past its end every read is zero, which
// always decodes to a valid, small case.
class Input {
public:
    Input(const uint8_t* data, size_t size) : d_(data), n_(size) {}
    uint8_t Byte() { return pos_ < n_ ? d_[pos_++] : 0; }
    uint32_t U32() {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v |= uint32_t(Byte()) << (8 * i);
        return v;
    }
    // lo..hi inclusive, from two bytes.
    int Int(int lo, int hi) {
        const uint32_t v = Byte() | uint32_t(Byte()) << 8;
        return lo + int(v % uint32_t(hi - lo + 1));
    }
    // True with probability 1/n (never for exhausted input).
    bool OneIn(int n) { return Byte() % n == n - 1; }

private:
    const uint8_t* d_;
    size_t n_;
    size_t pos_ = 0;
};

// A width or height: mostly 1..max, sometimes a refused value.
inline int32_t Dimension(Input& in, int max) {
    const uint8_t k = in.Byte();
    if (k >= 244) {
        static const int32_t kBad[] = {0, -1, -2, INT_MIN, INT_MIN + 1, -300, 0, -64, INT_MIN, 0, -1, -3};
        return kBad[k - 244];
    }
    return 1 + in.Int(0, max - 1);
}

// A row step for rows of `rowBytes` bytes: contiguous, padded, negative
// (tight or padded), zero (when the export defines it) or padded by whole
// cache lines. Never smaller in magnitude than the row, except zero.
inline int64_t Step(Input& in, int64_t rowBytes, bool zeroAllowed) {
    const uint8_t k = in.Byte() % 8;
    const int64_t pad = 1 + in.Byte() % 64;
    switch (k) {
        case 0:
        case 1: return rowBytes;
        case 2:
        case 3: return rowBytes + pad;
        case 4: return -rowBytes;
        case 5: return -(rowBytes + pad);
        case 6: return zeroAllowed ? 0 : rowBytes + 64 * (pad % 4 + 1);
        default: return rowBytes + 64 * (pad % 4 + 1);
    }
}

struct Placement {
    Place place;
    int offset;
};
// Guard page right after the last byte, right before the first, or row 0 at
// a chosen offset 0..63 from a 64-byte boundary.
inline Placement Where(Input& in) {
    const uint8_t k = in.Byte();
    switch (k % 3) {
        case 0: return {Place::End, 0};
        case 1: return {Place::Start, 0};
        default: return {Place::Offset, (k / 3) & 63};
    }
}

// One guarded image with the bytes it must hold after the call.
struct Image {
    std::unique_ptr<GuardedImage> g;
    std::vector<uint8_t> before, want;
    // An empty image (nothing may be touched) is one byte behind which the
    // pointer sits: any access faults in the guard page before it.
    bool empty = false;

    Image(size_t rowBytes, int height, int64_t step, Placement p, uint32_t seed) {
        if (rowBytes == 0 || height < 1) {
            empty = true;
            g = std::make_unique<GuardedImage>(1, 1, 1, Place::Start);
        } else {
            g = std::make_unique<GuardedImage>(rowBytes, height, step, p.place, p.offset);
        }
        g->Randomise(seed);
        before = g->Bytes();
        want = before;
    }
    uint8_t* base() const { return empty ? g->base() - 1 : g->base(); }
    int32_t step() const { return empty ? 0 : g->step(); }
    uint8_t* model() { return empty ? nullptr : g->BaseIn(want); }
    bool Same() const { return g->Bytes() == want; }
    bool Untouched() const { return g->Bytes() == before; }
};

// Every tier this processor runs: tiers 0..5 natively, the emulated tier 5.
inline const std::vector<TierCase>& RunnableTiers() {
    static const std::vector<TierCase> tiers = [] {
        std::vector<TierCase> v;
        for (const TierCase& c : test::AllTierCases())
            if (test::WhyNotRunnable(c).empty()) v.push_back(c);
        return v;
    }();
    return tiers;
}

template <typename Fn>
Fn* VariantFor(int ordinal, const TierCase& c) {
    Fn* f = test::Variant<Fn>(ordinal, c);
    if (f == nullptr) {
        std::fprintf(stderr, "pixmill fuzz: no variant of ordinal %d for tier %d%s\n", ordinal, c.tier,
                     c.emulated ? " (emulated)" : "");
        std::abort();
    }
    return f;
}

// The description of the current case, printed with any finding.
class Context {
public:
    void Set(const char* fmt, ...) __attribute__((format(printf, 2, 3))) {
        va_list ap;
        va_start(ap, fmt);
        std::vsnprintf(text_, sizeof text_, fmt, ap);
        va_end(ap);
    }
    const char* text() const { return text_; }

private:
    char text_[512] = "";
};

[[noreturn]] inline void Finding(const Context& ctx, const TierCase& c, const char* what) {
    std::fprintf(stderr, "pixmill fuzz finding: %s; tier %d%s; %s\n", what, c.tier, c.emulated ? " (emulated)" : "",
                 ctx.text());
    std::abort();
}

#define PIXMILL_FUZZ_EXPECT(cond, ctx, tierCase, what) \
    do {                                               \
        if (!(cond)) ::pixmill::fuzz::Finding(ctx, tierCase, what); \
    } while (0)

}  // namespace pixmill::fuzz
