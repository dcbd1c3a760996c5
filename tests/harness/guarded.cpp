/*
 * Maps a block of pages for one test image, closes the first and last page, and places the rows in
 * between. A bit per accessible byte records whether it belongs to a row; filling and checking
 * both rely on that map and on Sentinel(), which recomputes the expected filler from the index, so
 * no second copy is stored. The platform differences stay in a few small page functions.
 */
#include "tests/harness/guarded.h"

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#else
#include <sys/mman.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace pixmill::test {
namespace {

#ifdef _WIN32
size_t PageSize() {
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    return size_t(info.dwPageSize);
}
// The whole range readable and writable; pages are protected one by one.
void* MapPages(size_t bytes) { return VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE); }
void GuardPage(void* page, size_t bytes) {
    // VirtualProtect fails without a place to store the previous protection, even though the value
    // is not used.
    DWORD old;
    VirtualProtect(page, bytes, PAGE_NOACCESS, &old);
}
// MEM_RELEASE requires a size of 0 and the address VirtualAlloc returned, hence the ignored
// parameter.
void UnmapPages(void* p, size_t) { VirtualFree(p, 0, MEM_RELEASE); }
#else
size_t PageSize() { return size_t(sysconf(_SC_PAGESIZE)); }
void* MapPages(size_t bytes) {
    void* m = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    // mmap reports failure with MAP_FAILED, which is not null; converting it lets the constructor
    // test for null on either platform.
    return m == MAP_FAILED ? nullptr : m;
}
void GuardPage(void* page, size_t bytes) { mprotect(page, bytes, PROT_NONE); }
void UnmapPages(void* p, size_t bytes) { munmap(p, bytes); }
#endif
size_t RoundUp(size_t v, size_t a) { return (v + a - 1) / a * a; }
// The i >> 8 term stops the pattern repeating every 256 bytes: index 0 gives 0xA5, index 256 gives
// 0xA4.
uint8_t Sentinel(size_t i) { return uint8_t(0xA5 ^ (i * 29) ^ (i >> 8)); }

}  // namespace

GuardedImage::GuardedImage(size_t rowBytes, int height, int64_t step, Place place, int offset)
    : rowBytes_(rowBytes), height_(height), step_(step) {
    if (height < 1) throw std::invalid_argument("height");
    // Span of the meaningful bytes relative to row 0.
    const int64_t first = std::min<int64_t>(0, int64_t(height - 1) * step);
    // With 3 rows of 8 bytes and step -10, first is -20 and last is 8, a span of 28; step 10 gives
    // 0 and 28, the same span.
    const int64_t last = std::max<int64_t>(0, int64_t(height - 1) * step) + int64_t(rowBytes);  // one past
    const size_t span = size_t(last - first);
    const size_t page = PageSize();
    const size_t slack = 128;  // sentinel bytes around the span in Offset placement
    // The added 1 leaves at least one sentinel byte: a 4096-byte span with 4096-byte pages takes
    // two pages.
    regionBytes_ = RoundUp(span + (place == Place::Offset ? 2 * slack : 0) + 1, page);
    mapBytes_ = regionBytes_ + 2 * page;
    void* m = MapPages(mapBytes_);
    if (m == nullptr) throw std::runtime_error("mmap");
    map_ = static_cast<uint8_t*>(m);
    region_ = map_ + page;
    GuardPage(map_, page);
    GuardPage(region_ + regionBytes_, page);

    uint8_t* lo;  // address of the first meaningful byte
    switch (place) {
        case Place::End: lo = region_ + regionBytes_ - span; break;
        case Place::Start: lo = region_; break;
        default: {
            uint8_t* b = region_ + slack - first;  // row 0 with `slack` bytes before the span
            // Moves row 0 forward by 0..63 bytes until its address matches offset modulo 64. From
            // remainder 10 to offset 3 the shift is 57. The slack after the span absorbs it.
            b += (size_t(offset) - (reinterpret_cast<uintptr_t>(b) & 63)) & 63;
            lo = b + first;
            break;
        }
    }
    // For a negative step first is below zero, so row 0 lies above the lowest meaningful byte.
    base_ = lo - first;
    meaningful_.assign(regionBytes_, false);
    for (int y = 0; y < height; ++y) {
        const size_t at = size_t(row(y) - region_);
        std::fill(meaningful_.begin() + at, meaningful_.begin() + at + rowBytes, true);
    }
    for (size_t i = 0; i < regionBytes_; ++i) region_[i] = Sentinel(i);
}

GuardedImage::~GuardedImage() { UnmapPages(map_, mapBytes_); }

void GuardedImage::Randomise(uint32_t seed) {
    Rng rng(seed);
    // Random bytes are drawn for meaningful positions alone, in address order, so one seed gives
    // the same pixels under any placement.
    for (size_t i = 0; i < regionBytes_; ++i) region_[i] = meaningful_[i] ? rng.Byte() : Sentinel(i);
}

std::vector<uint8_t> GuardedImage::Bytes() const { return std::vector<uint8_t>(region_, region_ + regionBytes_); }

// `copy` must have the region's full size and `p` must point into the region, since only the
// distance from region_ is carried over.
uint8_t* GuardedImage::In(std::vector<uint8_t>& copy, const uint8_t* p) const {
    return copy.data() + (p - region_);
}

bool GuardedImage::SentinelsIntact() const {
    for (size_t i = 0; i < regionBytes_; ++i)
        if (!meaningful_[i] && region_[i] != Sentinel(i)) return false;
    return true;
}

}  // namespace pixmill::test
