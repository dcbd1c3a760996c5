// Concurrency: every export called from many threads at once on disjoint
// destinations, and the first-call races of the frame (lazy initialisation
// of TierIndex, the feature cache and the cache-size query). Built with
// ThreadSanitizer in the TSan tree, where any report fails the run; the
// results are compared with a single-threaded run in every build.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "frame/cache.h"
#include "frame/features.h"
#include "frame/registry.h"
#include "pixmill.h"
#include "tests/fake_cpu.h"

// Runs a fixed table of export calls, first on one thread and then from many, and requires the
// same status and bytes each time. The table holds closures over constant shared sources, and each
// call gets its own output buffer, so the threads share only inputs and whatever state the library
// keeps. A spinning start line releases the threads together, and checks on their results run
// after the join on the launching thread. Some races can happen only once per process, so the
// program also spawns itself with a flag and judges the child by its exit code. The
// single-threaded answers must not be computed in that child before its threads have run, since
// computing them calls the library.
extern char** environ;

namespace {

constexpr int kThreads = 12;
// One frame is 70 * 18 = 1260 pixels, the n used in Jobs. Chroma planes are 35 x 9 = 315 bytes
// each, so both dimensions must stay even for the kW / 2 steps and the kH / 2 rows to be exact.
constexpr int32_t kW = 70, kH = 18;  // tails after every vector width; odd chroma width
constexpr ImageSize kSize{kW, kH};

std::vector<uint8_t> Pattern(size_t n, uint32_t seed) {
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i) {
        // Unsigned arithmetic wraps modulo 2^32, so a seed gives the same bytes on every run and
        // platform. The top byte is taken because the low bits of such a generator repeat after
        // short periods.
        seed = seed * 1664525u + 1013904223u;
        v[i] = uint8_t(seed >> 24);
    }
    return v;
}

// Read-only sources shared by every thread.
struct Sources {
    std::vector<uint8_t> bgra = Pattern(4 * kW * kH, 1);
    std::vector<uint8_t> rgb = Pattern(3 * kW * kH, 2);
    std::vector<uint8_t> gray = Pattern(kW * kH, 3);
    std::vector<uint8_t> packed = Pattern(2 * kW * kH, 4);
    std::vector<uint8_t> plane[4] = {Pattern(kW * kH, 5), Pattern(kW * kH, 6), Pattern(kW * kH, 7),
                                     Pattern(kW * kH, 8)};
    std::vector<uint8_t> chroma = Pattern(kW * kH / 2, 9);  // interleaved, kW bytes a row, kH / 2 rows
    std::vector<uint8_t> cb = Pattern(kW * kH / 4, 10), cr = Pattern(kW * kH / 4, 11);
};
const Sources& Src() {
    // Construction of a function-local static is itself synchronised. Jobs calls this while
    // building its table, so the sources exist before a test starts its threads, and they are
    // const from then on.
    static const Sources s;
    return s;
}

// One call of an export writing into `out` (initialised here first, so
// results depend on nothing but the call). Returns the status.
struct Job {
    const char* name;
    // Exact size of everything run may write, counted from out. RunJob puts its sentinels directly
    // after it, so too small a value makes a correct call look like an overrun.
    size_t bytes;
    std::function<Status(uint8_t* out)> run;
};

const std::vector<Job>& Jobs() {
    static const std::vector<Job> jobs = [] {
        // The closures below outlive this local reference, but capturing it by reference binds
        // them to the static object inside Src, which lasts to the end of the program. init is a
        // true local and is therefore captured by copy.
        const Sources& s = Src();
        constexpr size_t n = size_t(kW) * kH;
        auto init = [](uint8_t* out, size_t bytes) { std::memset(out, 0x5A, bytes); };
        std::vector<Job> j;
        j.push_back({"SetPixels32", 4 * n, [](uint8_t* o) {
                         std::memset(o, 0, 4 * n);
                         return SetPixels32(0x11223344u, o, 4 * kW, kSize);
                     }});
        j.push_back({"CopyImage8", n, [&s, init](uint8_t* o) {
                         init(o, n);
                         return CopyImage8(s.gray.data(), kW, o, kW, kSize);
                     }});
        j.push_back({"CopyImage32", 4 * n, [&s, init](uint8_t* o) {
                         init(o, 4 * n);
                         return CopyImage32(s.bgra.data(), 4 * kW, o, 4 * kW, kSize);
                     }});
        j.push_back({"CopyChannel4To1", n, [&s, init](uint8_t* o) {
                         init(o, n);
                         // Starting two bytes in makes the call pick byte 2 of every pixel. The
                         // last byte read is at 4 * n - 2, still inside the source.
                         return CopyChannel4To1(s.bgra.data() + 2, 4 * kW, o, kW, kSize);
                     }});
        j.push_back({"MergePlanes4", 4 * n, [&s, init](uint8_t* o) {
                         init(o, 4 * n);
                         const uint8_t* p[4] = {s.plane[0].data(), s.plane[1].data(), s.plane[2].data(),
                                                s.plane[3].data()};
                         return MergePlanes4(p, kW, o, 4 * kW, kSize);
                     }});
        j.push_back({"SplitPlanes4", 4 * n, [&s, init](uint8_t* o) {
                         init(o, 4 * n);
                         // The four planes lie end to end in one buffer, at 0, 1260, 2520 and
                         // 3780, so a single comparison of 4 * n bytes covers them all.
                         uint8_t* p[4] = {o, o + n, o + 2 * n, o + 3 * n};
                         return SplitPlanes4(s.bgra.data(), 4 * kW, p, kW, kSize);
                     }});
        // This export works in place, so the source is first copied into the output and the shared
        // bytes stay unwritten. The four extra bytes hold the seed as the call leaves it, which
        // makes a wrong seed update fail the comparison just like a wrong pixel.
        j.push_back({"AddUniformNoise4", 4 * n + 4, [&s](uint8_t* o) {
                         std::memcpy(o, s.bgra.data(), 4 * n);
                         uint32_t seed = 12345;
                         const Status st = AddUniformNoise4(o, 4 * kW, kSize, 10, 200, &seed);
                         std::memcpy(o + 4 * n, &seed, 4);
                         return st;
                     }});
        // Builds the job body for the two exports with this signature. Luma fills the first 1260
        // bytes, and the two chroma planes of 315 bytes follow at 1260 and 1575, ending at n + n /
        // 2 = 1890.
        auto encode420 = [&s, init](decltype(&BgraToYuv420) fn) {
            return [&s, init, fn](uint8_t* o) {
                init(o, n + n / 2);
                uint8_t* p[3] = {o, o + n, o + n + n / 4};
                const int32_t steps[3] = {kW, kW / 2, kW / 2};
                return fn(s.bgra.data(), 4 * kW, p, steps, kSize);
            };
        };
        j.push_back({"BgraToYCbCr420", n + n / 2, encode420(&BgraToYCbCr420)});
        j.push_back({"BgraToYuv420", n + n / 2, encode420(&BgraToYuv420)});
        j.push_back({"BgraToNv12", n + n / 2, [&s, init](uint8_t* o) {
                         init(o, n + n / 2);
                         // The interleaved chroma has kW bytes a row and 9 rows, so it takes the
                         // 630 bytes after the luma plane.
                         return BgraToNv12(s.bgra.data(), 4 * kW, o, kW, o + n, kW, kSize);
                     }});
        auto decodeSemi = [&s, init](decltype(&Nv12ToBgra) fn) {
            return [&s, init, fn](uint8_t* o) {
                init(o, 4 * n);
                return fn(s.gray.data(), kW, s.chroma.data(), kW, o, 4 * kW, kSize, 255);
            };
        };
        j.push_back({"Nv12ToBgra", 4 * n, decodeSemi(&Nv12ToBgra)});
        j.push_back({"Nv21ToBgra", 4 * n, decodeSemi(&Nv21ToBgra)});
        j.push_back({"YCbCr420ToBgra", 4 * n, [&s, init](uint8_t* o) {
                         init(o, 4 * n);
                         const uint8_t* p[3] = {s.gray.data(), s.cb.data(), s.cr.data()};
                         const int32_t steps[3] = {kW, kW / 2, kW / 2};
                         return YCbCr420ToBgra(p, steps, o, 4 * kW, kSize, 200);
                     }});
        auto decodePacked = [&s, init](decltype(&Yuy2ToBgra) fn) {
            return [&s, init, fn](uint8_t* o) {
                init(o, 4 * n);
                return fn(s.packed.data(), 2 * kW, o, 4 * kW, kSize, 255);
            };
        };
        j.push_back({"YvyuToBgra", 4 * n, decodePacked(&YvyuToBgra)});
        j.push_back({"Yuy2ToBgra", 4 * n, decodePacked(&Yuy2ToBgra)});
        j.push_back({"UyvyToBgra", 4 * n, decodePacked(&UyvyToBgra)});
        j.push_back({"CopyPixels3To4", 4 * n, [&s, init](uint8_t* o) {
                         init(o, 4 * n);
                         return CopyPixels3To4(s.rgb.data(), 3 * kW, o, 4 * kW, kSize);
                     }});
        j.push_back({"SwapChannels3", 4 * n, [&s, init](uint8_t* o) {
                         init(o, 4 * n);  // four-byte pixels, byte 3 kept
                         // Entry k names the source byte that goes to byte k, so a pixel 1, 2, 3
                         // becomes 3, 1, 2. This order is not its own inverse, so applying it the
                         // wrong way round would give 2, 3, 1.
                         const int32_t order[3] = {2, 0, 1};
                         return SwapChannels3(s.bgra.data(), 4 * kW, o, 4 * kW, kSize, order);
                     }});
        j.push_back({"SwapChannels3To4", 4 * n, [&s, init](uint8_t* o) {
                         init(o, 4 * n);
                         // Entry 3 selects the fill value instead of a source byte: a pixel 1, 2,
                         // 3 becomes 3, 2, 1, 7.
                         const int32_t order[4] = {2, 1, 0, 3};
                         return SwapChannels3To4(s.rgb.data(), 3 * kW, o, 4 * kW, kSize, order, 7);
                     }});
        return j;
    }();
    return jobs;
}

struct Result {
    // Together with the empty byte vector this marks a slot nobody filled. It cannot equal a
    // finished run, whose vector holds at least the 64 sentinel bytes.
    Status status = -1000;
    std::vector<uint8_t> bytes;
    bool operator==(const Result& o) const { return status == o.status && bytes == o.bytes; }
};

// The output with 64 sentinel bytes after it, which must survive the call.
Result RunJob(const Job& job) {
    Result r;
    r.bytes.assign(job.bytes + 64, 0xC7);
    r.status = job.run(r.bytes.data());
    for (size_t i = job.bytes; i < job.bytes + 64; ++i) {
        if (r.bytes[i] != 0xC7) {
            std::fprintf(stderr, "%s wrote byte %zu past its %zu-byte output\n", job.name, i - job.bytes, job.bytes);
            // Aborting ends the whole process from whichever thread found the overrun. In a
            // --first-calls child the parent then sees death by a signal rather than an exit code.
            std::abort();
        }
    }
    return r;
}

// The single-threaded answers (computed once, with the library initialised).
const std::vector<Result>& Reference() {
    // The first caller runs every job on its own thread, which also initialises the library. Tests
    // therefore call this before they start threads, while FirstCalls must wait until its threads
    // are joined.
    static const std::vector<Result> ref = [] {
        std::vector<Result> v;
        for (const Job& job : Jobs()) v.push_back(RunJob(job));
        return v;
    }();
    return ref;
}

// Releases all waiting threads at once.
class StartLine {
public:
    explicit StartLine(int n) : waiting_(n) {}
    // Counts this thread in, then spins until the count reaches zero. Exactly n threads must
    // arrive: with fewer, those already here spin forever. The count is never restored, so each
    // round needs a new StartLine.
    void Arrive() {
        waiting_.fetch_sub(1, std::memory_order_acq_rel);
        while (waiting_.load(std::memory_order_acquire) > 0) std::this_thread::yield();
    }

private:
    std::atomic<int> waiting_;
};

TEST(Concurrency, EveryExportFromManyThreads) {
    const std::vector<Job>& jobs = Jobs();
    // The modulus 19 is written out wherever a job is picked. If Jobs grows, this number and those
    // must change together, or the added entries are never chosen.
    ASSERT_EQ(jobs.size(), 19u);
    const std::vector<Result>& ref = Reference();
    for (size_t e = 0; e < jobs.size(); ++e) ASSERT_EQ(ref[e].status, StatusOk) << jobs[e].name;
    constexpr int kRounds = 4;
    // results[t][k]: thread t's k-th call, export (t + k) % 19.
    std::vector<std::vector<Result>> results(kThreads);
    StartLine start(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            start.Arrive();
            // Each thread appends only to results[t], and the outer vector was sized beforehand,
            // so no lock is needed. At a given k the 12 threads are on 12 different exports, and
            // over 4 * 19 = 76 calls each thread runs every export four times.
            for (int k = 0; k < kRounds * 19; ++k) results[t].push_back(RunJob(jobs[(t + k) % 19]));
        });
    }
    for (std::thread& th : threads) th.join();
    for (int t = 0; t < kThreads; ++t) {
        for (int k = 0; k < kRounds * 19; ++k) {
            const int e = (t + k) % 19;
            EXPECT_TRUE(results[t][k] == ref[e]) << jobs[e].name << " differs in thread " << t << ", call " << k;
        }
    }
}

TEST(Concurrency, LazyInitialisationRace) {
    const std::vector<Job>& jobs = Jobs();
    // Reference must come before the tier index is read below: its calls ensure that the index has
    // been set, even when this test runs alone.
    const std::vector<Result>& ref = Reference();
    const int expectedTier = PixmillTestTierIndex();
    ASSERT_GE(expectedTier, 0);
    EXPECT_EQ(expectedTier, pixmill::SupportedTier());
    for (int round = 0; round < 24; ++round) {
        // The first export called sets the index again, so every round has to clear it, and may do
        // so only while no worker is running.
        PixmillTestResetTierIndex();
        ASSERT_EQ(PixmillTestTierIndex(), -1);
        std::vector<Result> results(kThreads);
        StartLine start(kThreads);
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t) {
            threads.emplace_back([&, t] {
                start.Arrive();
                // Shifting by the round changes which exports meet the unset index: in round 20
                // thread 0 runs export 1 and thread 11 runs export 12. Over the 24 rounds every
                // export takes part.
                results[t] = RunJob(jobs[(round + t) % 19]);
            });
        }
        for (std::thread& th : threads) th.join();
        EXPECT_EQ(PixmillTestTierIndex(), expectedTier) << "round " << round;
        for (int t = 0; t < kThreads; ++t) {
            const int e = (round + t) % 19;
            EXPECT_TRUE(results[t] == ref[e]) << jobs[e].name << " differs in round " << round << ", thread " << t;
        }
    }
}

// The fake processor's tables read without its call counter (which is not
// meant to be shared between threads).
class TableCpu final : public pixmill::CpuidSource {
public:
    explicit TableCpu(const pixmill::test::FakeCpu& f) : f_(f) {}
    pixmill::CpuidRegs Cpuid(uint32_t leaf, uint32_t subleaf) const override {
        // Only leaves 4 and 7 are looked up by subleaf here; for the others any subleaf finds the
        // entry stored under 0. A missing entry reads as zeros, which for leaf 4 is cache type 0,
        // the end of the cache list.
        if (leaf != 4 && leaf != 7) subleaf = 0;
        auto it = f_.leaves.find({leaf, subleaf});
        return it == f_.leaves.end() ? pixmill::CpuidRegs{0, 0, 0, 0} : it->second;
    }
    uint64_t Xgetbv(uint32_t) const override { return f_.xcr0; }

private:
    // Held by reference, so the FakeCpu must outlive this object and must not change while threads
    // query it.
    const pixmill::test::FakeCpu& f_;
};

pixmill::CpuidRegs Leaf4(uint32_t type, uint32_t line, uint32_t partitions, uint32_t ways, uint32_t sets) {
    // CPUID leaf 4 stores each count minus one: line size in bits 0 to 11, partitions in 12 to 21
    // and ways from 22 up, with the sets in the third register. The L3 below, (3, 64, 1, 15,
    // 32768), packs 63 and 14 << 22, then 32767, and means 64 * 1 * 15 * 32768 bytes = 30 MiB. An
    // argument of 0 would wrap and spill into the other fields.
    return {type, (line - 1) | (partitions - 1) << 12 | (ways - 1) << 22, sets - 1, 0};
}

struct CacheAnswer {
    Status status;
    int32_t size;
    bool operator==(const CacheAnswer& o) const { return status == o.status && size == o.size; }
};

// Threads released together into the query of one fresh CacheState.
void CacheRace(const pixmill::CpuidSource& cpu, CacheAnswer expected) {
    for (int round = 0; round < 24; ++round) {
        // Declared inside the loop so that every round starts with an unset state; one shared by
        // the rounds would be raced only in the first.
        pixmill::CacheState state;
        std::vector<CacheAnswer> got(kThreads);
        StartLine start(kThreads);
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t) {
            threads.emplace_back([&, t] {
                start.Arrive();
                // The preset -7 is neither of the sizes expected from the fake processors, so a
                // call that returns without writing the size is noticed.
                int32_t size = -7;
                const Status s = pixmill::QueryCacheSizeWith(cpu, state, &size);
                got[t] = {s, size};
            });
        }
        for (std::thread& th : threads) th.join();
        for (int t = 0; t < kThreads; ++t)
            EXPECT_TRUE(got[t] == expected) << "round " << round << ", thread " << t << ": status " << got[t].status
                                            << ", size " << got[t].size;
        int32_t size = -7;
        // Asks the same state once more after the race, since what the threads left behind must
        // give later callers the same answer.
        EXPECT_EQ(pixmill::QueryCacheSizeWith(cpu, state, &size), expected.status);
        EXPECT_EQ(size, expected.size);
    }
}

TEST(Concurrency, CacheQueryFirstCallRace) {
    {
        SCOPED_TRACE("this processor");
        pixmill::CacheState fresh;
        CacheAnswer expected{};
        // The expected answer comes from a state of its own on one thread, so the test also holds
        // on a processor where the query reports an error.
        expected.status = pixmill::QueryCacheSizeWith(pixmill::HardwareCpuid(), fresh, &expected.size);
        CacheRace(pixmill::HardwareCpuid(), expected);
    }
    // A CPUID vendor string is 12 characters, as both of these are. The cache tables are
    // identical, so the vendor alone decides between 30 MiB and the unsupported status with size
    // -1.
    for (const char* vendor : {"GenuineOrvex", "OtherVendorX"}) {
        SCOPED_TRACE(vendor);
        pixmill::test::FakeCpu fake;
        fake.SetVendor(vendor, 0x16);
        // 48 KiB L1 data, 32 KiB L1 instruction, 2 MiB L2, 30 MiB L3.
        const pixmill::CpuidRegs caches[] = {Leaf4(1, 64, 1, 12, 64), Leaf4(2, 64, 1, 8, 64),
                                             Leaf4(3, 64, 1, 16, 2048), Leaf4(3, 64, 1, 15, 32768)};
        for (uint32_t i = 0; i < 4; ++i) fake.leaves[{4, i}] = caches[i];
        const bool expectedVendor = std::strcmp(vendor, "GenuineOrvex") == 0;
        // The temporary TableCpu lives until this full expression ends, and CacheRace joins its
        // threads before returning, so no thread outlasts it.
        CacheRace(TableCpu(fake), expectedVendor ? CacheAnswer{StatusOk, 30 * 1024 * 1024}
                                                 : CacheAnswer{StatusProcessorUnsupported, -1});
    }
}

// ---- First calls of a fresh process -------------------------------------
//
// A child process (this program with --first-calls) releases its threads
// together into the frame before anything has been measured: TierIndex -1,
// the feature cache and the process-wide cache answer unset. Each thread
// calls DetectFeatures, QueryCacheSize and an export; all must agree.
int FirstCalls() {
    // Exit code 2 says that the process was not fresh and the race would prove nothing; 1 means
    // some thread saw a wrong answer, 0 that all agreed.
    if (PixmillTestTierIndex() != -1) {
        std::fprintf(stderr, "TierIndex already set\n");
        return 2;
    }
    const std::vector<Job>& jobs = Jobs();  // builds the sources, touches no library state
    struct Seen {
        uint64_t features = 0;
        Status cacheStatus = 0;
        int32_t cacheSize = 0;
        int32_t supported = 0;
        Result result;
    };
    std::vector<Seen> seen(kThreads);
    StartLine start(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            start.Arrive();
            Seen& s = seen[t];
            // Different orders, so each first call is raced by the others.
            switch (t % 3) {
                case 0:
                    s.result = RunJob(jobs[t % 19]);
                    s.features = pixmill::DetectFeatures();
                    s.cacheStatus = pixmill::QueryCacheSize(&s.cacheSize);
                    break;
                case 1:
                    s.features = pixmill::DetectFeatures();
                    s.cacheStatus = pixmill::QueryCacheSize(&s.cacheSize);
                    s.result = RunJob(jobs[t % 19]);
                    break;
                default:
                    s.cacheStatus = pixmill::QueryCacheSize(&s.cacheSize);
                    s.result = RunJob(jobs[t % 19]);
                    s.features = pixmill::DetectFeatures();
                    break;
            }
            s.supported = pixmill::SupportedTier();
        });
    }
    for (std::thread& th : threads) th.join();
    int failures = 0;
    const uint64_t features = pixmill::DetectFeaturesFrom(pixmill::HardwareCpuid());
    // A separate state makes the expected cache answer independent of the process-wide one the
    // threads have just raced on. Everything expected is worked out after the join, because doing
    // it earlier could initialise what the threads are meant to find unset.
    pixmill::CacheState fresh;
    int32_t cacheSize = 0;
    const Status cacheStatus = pixmill::QueryCacheSizeWith(pixmill::HardwareCpuid(), fresh, &cacheSize);
    const std::vector<Result>& ref = Reference();
    for (int t = 0; t < kThreads; ++t) {
        const Seen& s = seen[t];
        if (s.features != features || s.cacheStatus != cacheStatus || s.cacheSize != cacheSize ||
            s.supported != PixmillTestTierIndex() || !(s.result == ref[t % 19])) {
            std::fprintf(stderr, "thread %d: features %llx/%llx, cache %d %d/%d %d, tier %d/%d, %s %s\n", t,
                         (unsigned long long)s.features, (unsigned long long)features, s.cacheStatus, s.cacheSize,
                         cacheStatus, cacheSize, s.supported, PixmillTestTierIndex(), jobs[t % 19].name,
                         s.result == ref[t % 19] ? "same" : "differs");
            ++failures;
        }
    }
    return failures ? 1 : 0;
}

std::string gSelf;

TEST(Concurrency, FirstCallsOfFreshProcesses) {
    for (int run = 0; run < 8; ++run) {
        char arg0[] = "pixmill_concurrency_tests";
        char arg1[] = "--first-calls";
        char* argv[] = {arg0, arg1, nullptr};
        pid_t pid = 0;
        // Spawning starts a new program image with unset statics, where a plain fork would inherit
        // whatever earlier tests had initialised. The child shares this process's stderr, so its
        // messages show up in the test output, and passing environ hands on settings such as the
        // sanitizer's options.
        ASSERT_EQ(posix_spawn(&pid, gSelf.c_str(), nullptr, nullptr, argv, environ), 0);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        // The exit status has a meaning only after a normal exit, so a child ended by a signal, as
        // by the abort in RunJob, must stop the test here.
        ASSERT_TRUE(WIFEXITED(status)) << "run " << run << " ended by a signal";
        EXPECT_EQ(WEXITSTATUS(status), 0) << "run " << run;
    }
}

}  // namespace

int main(int argc, char** argv) {
    // Checked before GoogleTest starts, so a child runs the race alone and does not run the tests,
    // which would spawn further children.
    if (argc > 1 && std::strcmp(argv[1], "--first-calls") == 0) return FirstCalls();
    char self[4096];
    // The link gives the program's full path whatever the working directory or argv[0]. readlink
    // adds no terminating zero, so gSelf is assigned by length.
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return 3;
    gSelf.assign(self, size_t(n));
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
