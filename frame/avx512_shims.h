// AVX-512 intrinsics the emulation library lacks, for the emulated tier 5
// only: byte-exact stand-ins that touch exactly the bytes of the set mask
// bits, so guard pages catch the same out-of-range accesses as the hardware
// would (masked-off lanes are never accessed, as on the hardware).
#pragma once
#include <cstdint>
#include <cstring>

namespace pixmill::emu {

template <int kLanes, int kLaneBytes, typename Vec>
inline void MaskStore(void* p, uint64_t mask, Vec v) {
    unsigned char bytes[sizeof(Vec)];
    std::memcpy(bytes, &v, sizeof(Vec));
    for (int i = 0; i < kLanes; ++i)
        if (mask >> i & 1) std::memcpy(static_cast<unsigned char*>(p) + i * kLaneBytes, bytes + i * kLaneBytes, kLaneBytes);
}

template <int kLanes, int kLaneBytes, typename Vec>
inline Vec MaskLoad(Vec src, uint64_t mask, const void* p) {
    unsigned char bytes[sizeof(Vec)];
    std::memcpy(bytes, &src, sizeof(Vec));
    for (int i = 0; i < kLanes; ++i)
        if (mask >> i & 1) std::memcpy(bytes + i * kLaneBytes, static_cast<const unsigned char*>(p) + i * kLaneBytes, kLaneBytes);
    Vec v;
    std::memcpy(&v, bytes, sizeof(Vec));
    return v;
}

}  // namespace pixmill::emu

#define _mm_mask_storeu_epi8(p, m, v) ::pixmill::emu::MaskStore<16, 1, __m128i>((p), (m), (v))
#define _mm256_mask_storeu_epi8(p, m, v) ::pixmill::emu::MaskStore<32, 1, __m256i>((p), (m), (v))
#define _mm_mask_storeu_epi16(p, m, v) ::pixmill::emu::MaskStore<8, 2, __m128i>((p), (m), (v))
#define _mm256_mask_storeu_epi16(p, m, v) ::pixmill::emu::MaskStore<16, 2, __m256i>((p), (m), (v))
#define _mm_mask_storeu_epi32(p, m, v) ::pixmill::emu::MaskStore<4, 4, __m128i>((p), (m), (v))
#define _mm256_mask_storeu_epi32(p, m, v) ::pixmill::emu::MaskStore<8, 4, __m256i>((p), (m), (v))
#define _mm_maskz_loadu_epi8(m, p) ::pixmill::emu::MaskLoad<16, 1, __m128i>(_mm_setzero_si128(), (m), (p))
#define _mm256_maskz_loadu_epi8(m, p) ::pixmill::emu::MaskLoad<32, 1, __m256i>(_mm256_setzero_si256(), (m), (p))
#define _mm_maskz_loadu_epi16(m, p) ::pixmill::emu::MaskLoad<8, 2, __m128i>(_mm_setzero_si128(), (m), (p))
#define _mm256_maskz_loadu_epi16(m, p) ::pixmill::emu::MaskLoad<16, 2, __m256i>(_mm256_setzero_si256(), (m), (p))
#define _mm_maskz_loadu_epi32(m, p) ::pixmill::emu::MaskLoad<4, 4, __m128i>(_mm_setzero_si128(), (m), (p))
#define _mm256_maskz_loadu_epi32(m, p) ::pixmill::emu::MaskLoad<8, 4, __m256i>(_mm256_setzero_si256(), (m), (p))
#define _mm_mask_loadu_epi8(s, m, p) ::pixmill::emu::MaskLoad<16, 1, __m128i>((s), (m), (p))
#define _mm256_mask_loadu_epi8(s, m, p) ::pixmill::emu::MaskLoad<32, 1, __m256i>((s), (m), (p))
