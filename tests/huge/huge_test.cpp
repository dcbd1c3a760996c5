// Images beyond 32-bit lengths: a contiguous CopyImage8 and SetPixels32 over
// more than 4 GiB, and CopyChannel4To1, SplitPlanes4 and MergePlanes4 over
// more than 2^31 pixels, through the export (the tier this processor
// selects) and through every other tier it can run. Every byte of every
// destination is compared; each image ends at a PROT_NONE page and starts
// after sentinels.
//
// Sources are one period of random bytes in a memfd, mapped again and again
// to make a long image at the cost of one period of memory. The period is an
// odd number of pages, so a length cut at 2^31 or 2^32 (or any offset that
// is not a multiple of the period) shows as a mismatch. Destinations are
// private anonymous memory, dropped back to zero pages between runs.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "copy/copyfill_internal.h"
#include "frame/features.h"
#include "frame/registry.h"
#include "pixmill.h"

PIXMILL_DECLARE_COPYFILL_INTERNALS(tier0)
PIXMILL_DECLARE_COPYFILL_INTERNALS(tier1)
PIXMILL_DECLARE_COPYFILL_INTERNALS(tier2)
PIXMILL_DECLARE_COPYFILL_INTERNALS(tier3)
PIXMILL_DECLARE_COPYFILL_INTERNALS(tier4)

namespace {

using pixmill::CacheAnswer;
namespace copyfill = pixmill::copyfill;

const copyfill::CopyTierInternals& CopyInternals(int tier) {
    switch (tier) {
        case 1: return pixmill::tier1::CopyInternals();
        case 2: return pixmill::tier2::CopyInternals();
        default: return pixmill::tier3::CopyInternals();
    }
}
const copyfill::FillTierInternals& FillInternals(int tier) {
    switch (tier) {
        case 0: return pixmill::tier0::FillInternals();
        case 1: return pixmill::tier1::FillInternals();
        case 2: return pixmill::tier2::FillInternals();
        case 3: return pixmill::tier3::FillInternals();
        default: return pixmill::tier4::FillInternals();
    }
}

// A cache answer under which the large copies and fills stream (this
// processor's own query may leave them unstreamed).
constexpr CacheAnswer kStreamingAnswer{StatusOk, 8 << 20, 8 << 20};

// Anonymous memory of the process now (the destinations; the repeated
// sources are one period each), in MiB.
long AnonMiB() {
    FILE* f = std::fopen("/proc/self/status", "r");
    if (!f) return -1;
    char line[256];
    long kb = -1;
    while (std::fgets(line, sizeof line, f))
        if (std::sscanf(line, "RssAnon: %ld kB", &kb) == 1) break;
    std::fclose(f);
    return kb < 0 ? -1 : kb / 1024;
}

constexpr uint64_t kPage = 4096;
constexpr uint64_t kPeriodPages = 4099;  // odd: no power of two is a multiple of the period
constexpr uint64_t kPeriod = kPeriodPages * kPage;
constexpr uint64_t k2G = uint64_t(1) << 31, k4G = uint64_t(1) << 32;

uint64_t RoundUp(uint64_t n, uint64_t m) { return (n + m - 1) / m * m; }

// A long read-only source: one period repeated; the image ends at a
// PROT_NONE page. Byte i of the image is Period()[(Phase() + i) % kPeriod].
class RepeatedSource {
public:
    RepeatedSource(uint64_t bytes, uint32_t seed) {
        pattern_.resize(kPeriod);
        uint64_t x = 0x9E3779B97F4A7C15ull * (seed + 1);
        for (uint64_t i = 0; i < kPeriod; i += 8) {
            x ^= x << 13;
            x ^= x >> 7;
            x ^= x << 17;
            std::memcpy(&pattern_[i], &x, 8);
        }
        fd_ = memfd_create("pixmill-huge-source", 0);
        if (fd_ < 0 || ftruncate(fd_, kPeriod) != 0 || pwrite(fd_, pattern_.data(), kPeriod, 0) != ssize_t(kPeriod))
            throw std::runtime_error("memfd");
        const uint64_t copies = (bytes + kPeriod - 1) / kPeriod;
        mapped_ = copies * kPeriod + kPage;
        base_ = static_cast<uint8_t*>(mmap(nullptr, mapped_, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0));
        if (base_ == MAP_FAILED) throw std::runtime_error("reserve");
        for (uint64_t c = 0; c < copies; ++c) {
            if (mmap(base_ + c * kPeriod, kPeriod, PROT_READ, MAP_SHARED | MAP_FIXED, fd_, 0) == MAP_FAILED)
                throw std::runtime_error("map period");
        }
        image_ = base_ + copies * kPeriod - bytes;
        phase_ = (copies * kPeriod - bytes) % kPeriod;
    }
    ~RepeatedSource() {
        munmap(base_, mapped_);
        close(fd_);
    }
    const uint8_t* Image() const { return image_; }
    uint64_t Phase() const { return phase_; }
    const uint8_t* Period() const { return pattern_.data(); }

private:
    uint64_t mapped_ = 0, phase_ = 0;
    int fd_ = -1;
    uint8_t* base_ = nullptr;
    const uint8_t* image_ = nullptr;
    std::vector<uint8_t> pattern_;
};

// A destination: a sentinel page, the image ending at a PROT_NONE page.
class Destination {
public:
    explicit Destination(uint64_t bytes) {
        writable_ = kPage + RoundUp(bytes, kPage);
        base_ = static_cast<uint8_t*>(
            mmap(nullptr, writable_ + kPage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0));
        if (base_ == MAP_FAILED) throw std::runtime_error("destination");
        mprotect(base_ + writable_, kPage, PROT_NONE);
        madvise(base_, writable_, MADV_HUGEPAGE);
        image_ = base_ + writable_ - bytes;
        Reset();
    }
    ~Destination() { munmap(base_, writable_ + kPage); }
    // Back to zero pages, sentinels before the image.
    void Reset() {
        madvise(base_, writable_, MADV_DONTNEED);
        std::memset(base_, 0xA5, size_t(image_ - base_));
    }
    uint8_t* Image() const { return image_; }
    bool SentinelsHeld() const {
        for (const uint8_t* p = base_; p < image_; ++p)
            if (*p != 0xA5) return false;
        return true;
    }

private:
    uint64_t writable_ = 0;
    uint8_t* base_ = nullptr;
    uint8_t* image_ = nullptr;
};

// Compares got[0..n) with expect[(phase + i) % period]; returns the first
// differing index or -1. Two threads, one half each.
int64_t FirstMismatchPart(const uint8_t* got, uint64_t begin, uint64_t end, const uint8_t* expect, uint64_t period,
                          uint64_t phase) {
    uint64_t i = begin;
    while (i < end) {
        const uint64_t at = (phase + i) % period;
        const uint64_t len = std::min(period - at, end - i);
        if (std::memcmp(got + i, expect + at, len) != 0) {
            for (uint64_t k = 0; k < len; ++k)
                if (got[i + k] != expect[at + k]) return int64_t(i + k);
        }
        i += len;
    }
    return -1;
}

int64_t FirstMismatch(const uint8_t* got, uint64_t n, const uint8_t* expect, uint64_t period, uint64_t phase) {
    const uint64_t half = n / 2;
    int64_t second = -1;
    std::thread t([&] { second = FirstMismatchPart(got, half, n, expect, period, phase); });
    const int64_t first = FirstMismatchPart(got, 0, half, expect, period, phase);
    t.join();
    return first >= 0 ? first : second;
}

std::string Where(int64_t i, const uint8_t* got, const uint8_t* expect, uint64_t period, uint64_t phase) {
    if (i < 0) return "every byte as expected";
    char b[160];
    std::snprintf(b, sizeof b, "first difference at byte %lld (%s 2^31, %s 2^32): got %u, expected %u",
                  (long long)i, uint64_t(i) < k2G ? "below" : "above", uint64_t(i) < k4G ? "below" : "above",
                  got[i], expect[(phase + uint64_t(i)) % period]);
    return b;
}

// The runs of one export: the export itself (tier `selected`), then every
// other tier this processor executes, through TierVariant.
template <typename Fn>
std::vector<std::pair<std::string, Fn*>> Runs(Fn* exported, int ordinal) {
    std::vector<std::pair<std::string, Fn*>> runs;
    const int selected = pixmill::SupportedTier();
    runs.push_back({"export (tier " + std::to_string(selected) + ")", exported});
    for (int t = 0; t <= selected; ++t) {
        if (t == selected) continue;
        runs.push_back({"tier " + std::to_string(t), reinterpret_cast<Fn*>(TierVariant(ordinal, t))});
    }
    // Tier-5 logic with emulated AVX-512, where tier 5 itself cannot run.
    if (selected < 5 && pixmill::Tier5EmulationBuilt())
        runs.push_back({"tier 5 (emulated)", reinterpret_cast<Fn*>(pixmill::EmulatedTier5Variant(ordinal))});
    return runs;
}

struct Timer {
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    double Seconds() const {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
};

TEST(HugeImages, CopyImage8ContiguousBeyond4GiB) {
    // 65552 x 65600 bytes = 4 GiB + 5 MiB; 2^31 and 2^32 fall inside rows.
    const ImageSize size{65552, 65600};
    const uint64_t n = uint64_t(size.width) * uint64_t(size.height);
    ASSERT_GT(n, k4G);
    RepeatedSource src(n, 1);
    Destination dst(n);
    auto check = [&](const std::string& name, auto call) {
        dst.Reset();
        Timer timer;
        EXPECT_EQ(call(), StatusOk) << name;
        const double seconds = timer.Seconds();
        const int64_t bad = FirstMismatch(dst.Image(), n, src.Period(), kPeriod, src.Phase());
        EXPECT_EQ(bad, -1) << name << ": " << Where(bad, dst.Image(), src.Period(), kPeriod, src.Phase());
        EXPECT_TRUE(dst.SentinelsHeld()) << name;
        std::printf("CopyImage8 %dx%d %s: %.2f s\n", size.width, size.height, name.c_str(), seconds);
    };
    for (auto& [name, fn] : Runs(&CopyImage8, 2)) {
        ASSERT_NE(fn, nullptr) << name;
        check(name, [&, fn = fn] { return fn(src.Image(), size.width, dst.Image(), size.width, size); });
    }
    // Tiers 1 to 3 stream only with a cache answer (tier 0 always streams
    // here, tiers 4 and 5 above 0x7FFFFFFF bytes).
    for (int t = 1; t <= std::min(3, pixmill::SupportedTier()); ++t) {
        uint32_t trace = 0;
        check("tier " + std::to_string(t) + " streaming", [&] {
            return CopyInternals(t).copyWith(src.Image(), size.width, dst.Image(), size.width, uint64_t(size.width),
                                             size.width, size.height, true, &kStreamingAnswer, &trace);
        });
        EXPECT_TRUE(trace & copyfill::kTraceStreamed) << "tier " << t << " did not stream";
    }
    std::printf("CopyImage8: %ld MiB anonymous memory\n", AnonMiB());
}

TEST(HugeImages, SetPixels32Beyond4GiB) {
    // 32800 x 32800 pixels: width and height have 32 significant bits
    // together (tiers 4 and 5 stream without a cache answer); 65535 x 16400
    // has 31 (they ask the cache answer). Both are 4 GiB + a little.
    for (const ImageSize size : {ImageSize{32800, 32800}, ImageSize{65535, 16400}}) {
        const uint64_t n = 4 * uint64_t(size.width) * uint64_t(size.height);
        ASSERT_GT(n, k4G);
        Destination dst(n);
        const uint32_t value = 0xC3B2A190u;
        std::vector<uint8_t> expect(kPage);
        for (uint64_t i = 0; i < kPage; i += 4) std::memcpy(&expect[i], &value, 4);
        auto check = [&](const std::string& name, auto call) {
            dst.Reset();
            Timer timer;
            EXPECT_EQ(call(), StatusOk) << name;
            const double seconds = timer.Seconds();
            const int64_t bad = FirstMismatch(dst.Image(), n, expect.data(), kPage, 0);
            EXPECT_EQ(bad, -1) << name << " " << size.width << "x" << size.height << ": "
                               << Where(bad, dst.Image(), expect.data(), kPage, 0);
            EXPECT_TRUE(dst.SentinelsHeld()) << name;
            std::printf("SetPixels32 %dx%d %s: %.2f s\n", size.width, size.height, name.c_str(), seconds);
        };
        for (auto& [name, fn] : Runs(&SetPixels32, 1)) {
            ASSERT_NE(fn, nullptr) << name;
            check(name, [&, fn = fn] { return fn(value, dst.Image(), 4 * size.width, size); });
        }
        // The streaming fills of tiers 0 to 3 (and of tier 4 for the
        // 31-bit shape) need a cache answer.
        const bool wideStreamsAnyway = size.width == 32800;
        for (int t = 0; t <= std::min(wideStreamsAnyway ? 3 : 4, pixmill::SupportedTier()); ++t) {
            uint32_t trace = 0;
            check("tier " + std::to_string(t) + " streaming", [&] {
                return FillInternals(t).fillWith(value, dst.Image(), 4 * size.width, size, &kStreamingAnswer, &trace);
            });
            EXPECT_TRUE(trace & copyfill::kTraceStreamed) << "tier " << t << " did not stream";
        }
        std::printf("SetPixels32: %ld MiB anonymous memory\n", AnonMiB());
    }
}

// 40000 x 53700 = 2^31 + 516352 pixels; the 2^31st pixel falls inside a row.
constexpr ImageSize kManyPixels{40000, 53700};
constexpr uint64_t kPixels = uint64_t(kManyPixels.width) * uint64_t(kManyPixels.height);
static_assert(kPixels > (uint64_t(1) << 31) && kPixels % 16 == 0, "");

// Channel c of a period of four-byte pixels (the period holds kPeriod / 4 pixels).
std::vector<uint8_t> Channel(const uint8_t* period, int c) {
    std::vector<uint8_t> v(kPeriod / 4);
    for (uint64_t k = 0; k < v.size(); ++k) v[k] = period[4 * k + c];
    return v;
}

TEST(HugeImages, CopyChannel4To1Beyond2G) {
    RepeatedSource src(4 * kPixels, 2);
    ASSERT_EQ(src.Phase() % 4, 0u);
    Destination dst(kPixels);
    const int c = 3;  // the source pointer starts at the channel
    const std::vector<uint8_t> expect = Channel(src.Period(), c);
    const uint64_t phase = src.Phase() / 4;
    for (auto& [name, fn] : Runs(&CopyChannel4To1, 4)) {
        ASSERT_NE(fn, nullptr) << name;
        dst.Reset();
        // The last pixel's channel 3 is the image's last byte; the call
        // reads nothing after it.
        Timer timer;
        EXPECT_EQ(fn(src.Image() + c, 4 * kManyPixels.width, dst.Image(), kManyPixels.width, kManyPixels), StatusOk)
            << name;
        const double call = timer.Seconds();
        const int64_t bad = FirstMismatch(dst.Image(), kPixels, expect.data(), expect.size(), phase);
        EXPECT_EQ(bad, -1) << name << ": " << Where(bad, dst.Image(), expect.data(), expect.size(), phase);
        EXPECT_TRUE(dst.SentinelsHeld()) << name;
        std::printf("CopyChannel4To1 %dx%d %s: %.2f s\n", kManyPixels.width, kManyPixels.height, name.c_str(), call);
    }
    std::printf("CopyChannel4To1: %ld MiB anonymous memory\n", AnonMiB());
}

TEST(HugeImages, SplitPlanes4Beyond2G) {
    RepeatedSource src(4 * kPixels, 3);
    std::vector<std::unique_ptr<Destination>> planes;
    for (int c = 0; c < 4; ++c) planes.push_back(std::make_unique<Destination>(kPixels));
    std::vector<std::vector<uint8_t>> expect;
    for (int c = 0; c < 4; ++c) expect.push_back(Channel(src.Period(), c));
    const uint64_t phase = src.Phase() / 4;
    for (auto& [name, fn] : Runs(&SplitPlanes4, 6)) {
        ASSERT_NE(fn, nullptr) << name;
        for (auto& p : planes) p->Reset();
        uint8_t* const dst[4] = {planes[0]->Image(), planes[1]->Image(), planes[2]->Image(), planes[3]->Image()};
        Timer timer;
        EXPECT_EQ(fn(src.Image(), 4 * kManyPixels.width, dst, kManyPixels.width, kManyPixels), StatusOk) << name;
        const double call = timer.Seconds();
        for (int c = 0; c < 4; ++c) {
            const int64_t bad = FirstMismatch(dst[c], kPixels, expect[c].data(), expect[c].size(), phase);
            EXPECT_EQ(bad, -1) << name << ", plane " << c << ": "
                               << Where(bad, dst[c], expect[c].data(), expect[c].size(), phase);
            EXPECT_TRUE(planes[c]->SentinelsHeld()) << name << ", plane " << c;
        }
        std::printf("SplitPlanes4 %dx%d %s: %.2f s\n", kManyPixels.width, kManyPixels.height, name.c_str(), call);
    }
    std::printf("SplitPlanes4: %ld MiB anonymous memory\n", AnonMiB());
}

TEST(HugeImages, MergePlanes4Beyond2G) {
    std::vector<std::unique_ptr<RepeatedSource>> planes;
    for (int c = 0; c < 4; ++c) planes.push_back(std::make_unique<RepeatedSource>(kPixels, 10 + c));
    const uint64_t phase = planes[0]->Phase();
    // Destination byte j is expect[(4 * phase + j) % (4 * kPeriod)].
    std::vector<uint8_t> expect(4 * kPeriod);
    for (uint64_t k = 0; k < kPeriod; ++k)
        for (int c = 0; c < 4; ++c) expect[4 * k + c] = planes[c]->Period()[k];
    Destination dst(4 * kPixels);
    const uint8_t* const src[4] = {planes[0]->Image(), planes[1]->Image(), planes[2]->Image(), planes[3]->Image()};
    for (auto& [name, fn] : Runs(&MergePlanes4, 5)) {
        ASSERT_NE(fn, nullptr) << name;
        dst.Reset();
        Timer timer;
        EXPECT_EQ(fn(src, kManyPixels.width, dst.Image(), 4 * kManyPixels.width, kManyPixels), StatusOk) << name;
        const double call = timer.Seconds();
        const int64_t bad = FirstMismatch(dst.Image(), 4 * kPixels, expect.data(), expect.size(), 4 * phase);
        EXPECT_EQ(bad, -1) << name << ": " << Where(bad, dst.Image(), expect.data(), expect.size(), 4 * phase);
        EXPECT_TRUE(dst.SentinelsHeld()) << name;
        std::printf("MergePlanes4 %dx%d %s: %.2f s\n", kManyPixels.width, kManyPixels.height, name.c_str(), call);
    }
    std::printf("MergePlanes4: %ld MiB anonymous memory\n", AnonMiB());
}

}  // namespace
