/*
 * Finds the size in bytes of the largest data or unified cache through cpuid and remembers it in a
 * CacheState. QueryCacheSizeWith returns a stored answer if there is one; otherwise it checks the
 * vendor, walks leaf 4 or, where that leaf is not offered, matches leaf 2 against the descriptor
 * table, and publishes size and status. QueryCacheSize binds this to the real processor and one
 * process-wide state.
 */
#include "frame/cache.h"

namespace pixmill {

const CacheDescriptor CacheDescriptorTable[kCacheDescriptorRows + 1] = {
    {0xEC, 0x1800000}, {0xEB, 0x1200000}, {0x4D, 0x1000000}, {0xEA, 0xC00000}, {0x4C, 0xC00000},
    {0xE4, 0x800000},  {0xDE, 0x800000},  {0x4B, 0x800000},  {0x47, 0x800000}, {0x4E, 0x600000},
    {0x4A, 0x600000},  {0xE3, 0x400000},  {0xDD, 0x400000},  {0xD8, 0x400000}, {0x49, 0x400000},
    {0x29, 0x400000},  {0x46, 0x400000},  {0x48, 0x300000},  {0xE2, 0x200000}, {0xDC, 0x200000},
    {0xD7, 0x200000},  {0xD2, 0x200000},  {0x25, 0x200000},  {0x7D, 0x200000}, {0x85, 0x200000},
    {0x45, 0x200000},  {0xD6, 0x100000},  {0xD1, 0x100000},  {0x23, 0x100000}, {0x87, 0x100000},
    {0x7C, 0x100000},  {0x78, 0x100000},  {0x84, 0x100000},  {0x44, 0x100000}, {0xD0, 0x80000},
    {0x22, 0x80000},   {0x7B, 0x80000},   {0x80, 0x80000},   {0x86, 0x80000},  {0x3E, 0x80000},
    {0x7F, 0x80000},   {0x83, 0x80000},   {0x43, 0x80000},   {0x3D, 0x60000},  {0x21, 0x40000},
    {0x7A, 0x40000},   {0x82, 0x40000},   {0x3C, 0x40000},   {0x3F, 0x40000},  {0x42, 0x40000},
    {0x3A, 0x30000},   {0x79, 0x20000},   {0x39, 0x20000},   {0x3B, 0x20000},  {0x41, 0x20000},
    {0, 0},
};

// Rows form the outer loop, so table order, not byte order, picks the winner. With eax 0x00437D01
// the bytes are 0x7D, 0x43 and 0; row 0x7D comes first and gives 0x200000.
int32_t LookupCacheDescriptors(const CpuidRegs& leaf2, int rows) {
    if ((leaf2.eax & 0xFF) != 1) return 0;
    // Three bytes from eax, whose low byte is a count, plus four from each other register.
    uint8_t bytes[15];
    int n = 0;
    const uint32_t regs[4] = {leaf2.eax, leaf2.ebx, leaf2.ecx, leaf2.edx};
    for (int r = 0; r < 4; ++r) {
        if (regs[r] >> 31) continue;  // register holds no descriptors
        for (int b = (r == 0 ? 1 : 0); b < 4; ++b) bytes[n++] = uint8_t(regs[r] >> (8 * b));
    }
    // Stopping at the zero row also keeps null descriptor bytes from matching.
    for (int row = 0; row < rows && CacheDescriptorTable[row].descriptor != 0; ++row) {
        for (int i = 0; i < n; ++i) {
            if (bytes[i] == CacheDescriptorTable[row].descriptor) return CacheDescriptorTable[row].size;
        }
    }
    return 0;
}

Status QueryCacheSizeWith(const CpuidSource& cpu, CacheState& state, int32_t* size) {
    if (size == nullptr) return StatusNullPointer;
    // A final status is published after its size, so acquire the status first.
    const int32_t status = state.status.load(std::memory_order_acquire);
    // Status 1 means not measured yet. Threads that get past here together repeat the measurement
    // and store the same answer.
    if (status != 1) {
        *size = state.size.load(std::memory_order_relaxed);
        return status;
    }

    const CpuidRegs leaf0 = cpu.Cpuid(0, 0);
    if (leaf0.eax < 2 || !IsExpectedVendor(leaf0)) {
        // The size is not stored here, so a fresh state keeps reporting -1.
        state.status.store(StatusProcessorUnsupported, std::memory_order_release);
        *size = state.size.load(std::memory_order_relaxed);
        return StatusProcessorUnsupported;
    }
    int32_t found = 0;
    if (leaf0.eax >= 4) {
        for (uint32_t i = 0; i < 32; ++i) {
            const CpuidRegs r = cpu.Cpuid(4, i);
            const uint32_t type = r.eax & 0x1F;
            if (type == 0) break;
            if (type == 2) continue;  // instruction cache
            // line size x sets x partitions x ways, in 32-bit signed arithmetic
            const uint32_t line = (r.ebx & 0xFFF) + 1;
            const uint32_t partitions = ((r.ebx >> 12) & 0x3FF) + 1;
            const uint32_t ways = (r.ebx >> 22) + 1;
            // Leaf 4 gives each factor minus one: ebx 0x02C0003F and ecx 0x1FFF mean 64 x 8192 x 1
            // x 12 = 6291456 bytes.
            const int32_t bytes = int32_t(line * (r.ecx + 1u) * partitions * ways);
            if (bytes > found) found = bytes;
        }
    } else {
        found = LookupCacheDescriptors(cpu.Cpuid(2, 0), kCacheDescriptorRows);
    }
    const int32_t finalStatus = found > 0 ? StatusOk : StatusCacheSizeUnknown;
    if (found < 0) found = 0;
    state.size.store(found, std::memory_order_relaxed);
    state.status.store(finalStatus, std::memory_order_release);
    *size = found;
    return finalStatus;
}

namespace {
CacheState gCache;
}

Status QueryCacheSize(int32_t* size) { return QueryCacheSizeWith(HardwareCpuid(), gCache, size); }

}  // namespace pixmill
