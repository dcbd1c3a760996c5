// The cache size copy tiers 1 and 2 consult: the processor's leaf-2 cache
// descriptors, looked up in the first 43 rows of the descriptor table.
// Baseline code, measured once per process like QueryCacheSize.
#include "copy/copyfill_internal.h"

namespace pixmill {

int32_t CopyDescriptorCacheSizeWith(const CpuidSource& cpu, CacheState& state) {
    // A final status is published after its size.
    if (state.status.load(std::memory_order_acquire) != 1) return state.size.load(std::memory_order_relaxed);
    const CpuidRegs leaf0 = cpu.Cpuid(0, 0);
    int32_t found = 0;
    Status status = StatusProcessorUnsupported;
    if (leaf0.eax >= 2 && IsExpectedVendor(leaf0)) {
        found = LookupCacheDescriptors(cpu.Cpuid(2, 0), kCopyDescriptorRows);
        status = found > 0 ? StatusOk : StatusCacheSizeUnknown;
    }
    state.size.store(found, std::memory_order_relaxed);
    state.status.store(status, std::memory_order_release);
    return found;
}

namespace {
CacheState gDescriptorCache;
}

int32_t CopyDescriptorCacheSize() { return CopyDescriptorCacheSizeWith(HardwareCpuid(), gDescriptorCache); }

}  // namespace pixmill
