// Guarded images: rows of meaningful bytes inside a private mapping, every
// other byte of the mapping a sentinel, and inaccessible pages around it.
//
// Comparing Bytes() with an expected copy checks the written pixels and the
// untouched sentinels in one go. Placement decides what a stray access hits:
//   Place::End    the last meaningful byte ends right before a PROT_NONE page,
//   Place::Start  the first meaningful byte starts right after one,
//   Place::Offset the row-0 pointer sits at `offset` modulo 64, and the
//                 inaccessible pages follow at the next page boundaries.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace pixmill::test {

enum class Place { End, Start, Offset };

class GuardedImage {
public:
    // rowBytes meaningful bytes per row, `height` rows, `step` bytes from one
    // row start to the next (any sign, zero included; rows may overlap).
    GuardedImage(size_t rowBytes, int height, int64_t step, Place place = Place::End, int offset = 0);
    ~GuardedImage();
    GuardedImage(const GuardedImage&) = delete;
    GuardedImage& operator=(const GuardedImage&) = delete;

    uint8_t* base() const { return base_; }  // first byte of row 0
    uint8_t* row(int y) const { return base_ + int64_t(y) * step_; }
    int32_t step() const { return int32_t(step_); }
    size_t rowBytes() const { return rowBytes_; }
    int height() const { return height_; }

    // Meaningful bytes from a pseudo-random stream; sentinels everywhere else.
    void Randomise(uint32_t seed);
    // Every byte of the accessible region (meaningful and sentinel).
    std::vector<uint8_t> Bytes() const;
    // The pointer in `copy` (a Bytes() copy) that corresponds to `p`.
    uint8_t* In(std::vector<uint8_t>& copy, const uint8_t* p) const;
    uint8_t* BaseIn(std::vector<uint8_t>& copy) const { return In(copy, base_); }
    // True when every byte outside the meaningful rows still holds its sentinel.
    bool SentinelsIntact() const;

private:
    size_t rowBytes_;
    int height_;
    int64_t step_;
    uint8_t* map_ = nullptr;     // whole mapping, guards included
    size_t mapBytes_ = 0;
    uint8_t* region_ = nullptr;  // accessible part
    size_t regionBytes_ = 0;
    uint8_t* base_ = nullptr;
    std::vector<bool> meaningful_;
};

// A deterministic byte stream for test data.
class Rng {
public:
    explicit Rng(uint64_t seed) : s_(seed * 0x9E3779B97F4A7C15ull + 1) {}
    uint64_t Next() {
        s_ ^= s_ << 13;
        s_ ^= s_ >> 7;
        s_ ^= s_ << 17;
        return s_;
    }
    uint8_t Byte() { return uint8_t(Next() >> 56); }
    int Int(int lo, int hi) { return lo + int(Next() % uint64_t(hi - lo + 1)); }

private:
    uint64_t s_;
};

}  // namespace pixmill::test
