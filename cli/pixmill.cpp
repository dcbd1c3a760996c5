// pixmill: the command-line face of the library.
#include <cstdio>
#include <cstring>
#include <string>

#include "cli/bench.h"
#include "cli/convert.h"
#include "cli/demo.h"
#include "frame/cache.h"
#include "frame/cpuid.h"
#include "frame/features.h"

namespace {

// Serves both a missing and an unknown command. The text goes to stderr, and the returned 2
// becomes the exit code.
int Usage() {
    std::fprintf(stderr,
                 "usage: pixmill <command> [arguments]\n"
                 "  demo     run a built-in test picture through every conversion (writes PNGs)\n"
                 "  convert  INPUT OUTPUT: convert pictures and raw video frames (--help for more)\n"
                 "  info     what this processor offers, the tier that runs and the cache size\n"
                 "  bench    throughput of every export on this processor's tier\n");
    return 2;
}

// Values without a case give "?"; Info prints the number beside the name, so such a status can
// still be identified.
const char* StatusName(Status s) {
    switch (s) {
        case StatusOk: return "ok";
        case StatusOtherVendor: return "other vendor";
        case StatusProcessorUnsupported: return "processor unsupported";
        case StatusCacheSizeUnknown: return "cache size unknown";
        case StatusFeatureAbsent: return "feature state not saved by the OS";
        case StatusTierFeaturesIncomplete: return "tier features incomplete";
        case StatusNullPointer: return "null pointer";
        default: return "?";
    }
}

int Info() {
    using namespace pixmill;
    const CpuidRegs leaf0 = HardwareCpuid().Cpuid(0, 0);
    // Twelve vendor characters plus a zero byte, so the array prints as a string. The text lies in
    // EBX, EDX, ECX order, not in register order.
    char vendor[13] = {};
    std::memcpy(vendor, &leaf0.ebx, 4);
    std::memcpy(vendor + 4, &leaf0.edx, 4);
    std::memcpy(vendor + 8, &leaf0.ecx, 4);
    const uint64_t mask = DetectFeatures();
    std::printf("vendor:    %s\n", vendor);
    std::printf("features:  0x%llx\n          ", static_cast<unsigned long long>(mask));
    // Counts the columns used, starting after the ten-space indent. Each name costs its length
    // plus one space: at column 70 a seven-letter name reaches 78 and stays, an eight-letter name
    // would reach 79 and wraps.
    int column = 10;
    for (const FeatureName& f : kFeatureNames) {
        if (!(mask >> f.bit & 1)) continue;
        const int len = int(std::strlen(f.name)) + 1;
        if (column + len > 78) {
            std::printf("\n          ");
            column = 10;
        }
        std::printf(" %s", f.name);
        column += len;
    }
    std::printf("\n");
    // Stands in its own statement ahead of the TierIndex read, because the evaluation order of
    // function arguments is unspecified.
    const Status init = InitialiseLibrary();
    std::printf("tier:      %d (status %d, %s)\n", TierIndex.load(), init, StatusName(init));
    int32_t size = 0;
    const Status cache = QueryCacheSize(&size);
    std::printf("cache:     %d bytes (status %d, %s)\n", size, cache, StatusName(cache));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return Usage();
    const std::string command = argv[1];
    if (command == "info") return Info();
    // Dropping the program name leaves the command itself as argv[0], with its arguments from
    // argv[1] on.
    if (command == "convert") return pixmill::cli::Convert(argc - 1, argv + 1);
    if (command == "demo") return pixmill::cli::Demo(argc - 1, argv + 1);
    if (command == "bench") return pixmill::cli::Bench(argc - 1, argv + 1);
    return Usage();
}
