// Size of the largest data or unified cache, measured once per process.
#pragma once
#include <atomic>
#include <cstdint>

#include "frame/cpuid.h"
#include "pixmill.h"

namespace pixmill {

struct CacheDescriptor {
    uint8_t descriptor;
    int32_t size;
};

// Leaf-2 descriptors ordered by size, largest first, ending with {0, 0}.
constexpr int kCacheDescriptorRows = 55;
extern const CacheDescriptor CacheDescriptorTable[kCacheDescriptorRows + 1];

// First `rows` rows of the table scanned against the descriptor bytes of a
// leaf-2 answer; the first match is the largest cache listed. 0 when none.
int32_t LookupCacheDescriptors(const CpuidRegs& leaf2, int rows);

// The process-wide answer: size -1 and status 1 until measured.
struct CacheState {
    std::atomic<int32_t> size{-1};
    std::atomic<int32_t> status{1};
};

Status QueryCacheSizeWith(const CpuidSource& cpu, CacheState& state, int32_t* size);
Status QueryCacheSize(int32_t* size);

}  // namespace pixmill
