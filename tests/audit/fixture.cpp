// Small libraries the audit must accept or reject: one clean library with a
// function per tier in that tier's instruction set, and libraries that each
// plant one fault (the fault's name is the macro AUDIT_FAULT_<name>).
#include <immintrin.h>

#include <cstdint>

#define NOINLINE __attribute__((noinline))

namespace pixmill {

#if defined(AUDIT_CLEAN)
namespace tier0 {
namespace {
NOINLINE void AddBytes(uint8_t* d, const uint8_t* s) {
    __m128i* p = reinterpret_cast<__m128i*>(d);
    _mm_storeu_si128(p, _mm_add_epi8(_mm_loadu_si128(p), _mm_loadu_si128(reinterpret_cast<const __m128i*>(s))));
}
}  // namespace
void Entry0(uint8_t* d, const uint8_t* s) { AddBytes(d, s); }
}  // namespace tier0
// Tier 4 by a target attribute, so the rest of this library stays baseline.
#define TIER4 __attribute__((target("avx2,fma")))
namespace tier4 {
template <int N>
TIER4 NOINLINE void AddLanes(uint8_t* d, const uint8_t* s) {
    __m256i* p = reinterpret_cast<__m256i*>(d);
    _mm256_storeu_si256(p, _mm256_add_epi32(_mm256_loadu_si256(p),
                                            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + N))));
}
TIER4 void Entry4(uint8_t* d, const uint8_t* s) { AddLanes<0>(d, s); }
TIER4 NOINLINE double FusedStep(double a, double b, double c) {
    return _mm_cvtsd_f64(_mm_fmadd_sd(_mm_set_sd(a), _mm_set_sd(b), _mm_set_sd(c)));
}
}  // namespace tier4
#endif

#if defined(AUDIT_FAULT_SSSE3_IN_TIER0)  // compiled with -mssse3
namespace tier0 {
NOINLINE void Shuffle(uint8_t* d, const uint8_t* s) {
    __m128i* p = reinterpret_cast<__m128i*>(d);
    _mm_storeu_si128(p, _mm_shuffle_epi8(_mm_loadu_si128(p), _mm_loadu_si128(reinterpret_cast<const __m128i*>(s))));
}
}  // namespace tier0
#endif

#if defined(AUDIT_FAULT_VEX_IN_TIER0)  // compiled with -mavx
namespace tier0 {
namespace {
NOINLINE void AddWords(uint8_t* d, const uint8_t* s) {
    __m128i* p = reinterpret_cast<__m128i*>(d);
    _mm_storeu_si128(p, _mm_add_epi16(_mm_loadu_si128(p), _mm_loadu_si128(reinterpret_cast<const __m128i*>(s))));
}
}  // namespace
void Entry(uint8_t* d, const uint8_t* s) { AddWords(d, s); }
}  // namespace tier0
#endif

#if defined(AUDIT_FAULT_SSE41_IN_TIER1)  // compiled with -msse4.1
namespace tier1 {
NOINLINE void Widen(int32_t* d, const uint8_t* s) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d),
                     _mm_cvtepu8_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s))));
}
}  // namespace tier1
#endif

#if defined(AUDIT_FAULT_AVX2_IN_TIER3)  // compiled with -mavx2
namespace tier3 {
NOINLINE void AddLanes(uint8_t* d, const uint8_t* s) {
    __m256i* p = reinterpret_cast<__m256i*>(d);
    _mm256_storeu_si256(p, _mm256_add_epi32(_mm256_loadu_si256(p),
                                            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s))));
}
}  // namespace tier3
#endif

#if defined(AUDIT_FAULT_EVEX_IN_TIER4)  // compiled with -mavx512f -mavx512vl
namespace tier4 {
NOINLINE void MaskedAdd(int32_t* d, const int32_t* s, unsigned m) {
    __m256i* p = reinterpret_cast<__m256i*>(d);
    _mm256_storeu_si256(p, _mm256_mask_add_epi32(_mm256_loadu_si256(p), __mmask8(m), _mm256_loadu_si256(p),
                                                 _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s))));
}
}  // namespace tier4
#endif

#if defined(AUDIT_FAULT_ZMM_IN_TIER5)  // compiled with -mavx512f
namespace tier5 {
NOINLINE void AddWide(int32_t* d, const int32_t* s) {
    _mm512_storeu_si512(d, _mm512_add_epi32(_mm512_loadu_si512(d), _mm512_loadu_si512(s)));
}
}  // namespace tier5
#endif

#if defined(AUDIT_FAULT_VEX_OUTSIDE)  // compiled with -mavx
NOINLINE void FrameHelper(uint8_t* d, const uint8_t* s) {
    __m128i* p = reinterpret_cast<__m128i*>(d);
    _mm_storeu_si128(p, _mm_add_epi8(_mm_loadu_si128(p), _mm_loadu_si128(reinterpret_cast<const __m128i*>(s))));
}
#endif

}  // namespace pixmill
