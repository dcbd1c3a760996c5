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


// Each tier's own instruction set, which the audit must accept (a false
// alarm fails the self-test as surely as a missed fault).
namespace tier1 {
__attribute__((target("ssse3"))) NOINLINE void Ssse3(uint8_t* d, const uint8_t* s) {
    __m128i* p = reinterpret_cast<__m128i*>(d);
    const __m128i a = _mm_loadu_si128(p), b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
    __m128i v = _mm_shuffle_epi8(a, b);
    v = _mm_alignr_epi8(v, a, 5);
    v = _mm_hadd_epi16(v, _mm_abs_epi8(b));
    v = _mm_maddubs_epi16(v, _mm_mulhrs_epi16(a, _mm_sign_epi16(a, b)));
    _mm_storeu_si128(p, _mm_add_epi8(v, _mm_lddqu_si128(p)));
}
}  // namespace tier1
namespace tier2 {
__attribute__((target("sse4.2,popcnt"))) NOINLINE unsigned Sse42(uint8_t* d, const uint8_t* s, unsigned x) {
    __m128i* p = reinterpret_cast<__m128i*>(d);
    const __m128i a = _mm_loadu_si128(p), b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
    __m128i v = _mm_blendv_epi8(a, b, _mm_cmpgt_epi64(a, b));
    v = _mm_max_epu32(_mm_mullo_epi32(v, _mm_cvtepu8_epi32(b)), _mm_packus_epi32(a, b));
    v = _mm_insert_epi8(v, int(x), 3);
    _mm_storeu_si128(p, v);
    return unsigned(_mm_extract_epi32(v, 2)) + unsigned(_mm_popcnt_u32(x)) + _mm_crc32_u32(x, unsigned(_mm_testz_si128(a, b)));
}
}  // namespace tier2
namespace tier3 {
__attribute__((target("avx"))) NOINLINE void Avx(float* d, const float* s, int32_t* w) {
    __m256 a = _mm256_loadu_ps(d), b = _mm256_loadu_ps(s);
    __m256 v = _mm256_blendv_ps(_mm256_mul_ps(a, b), _mm256_add_ps(a, b), _mm256_cmp_ps(a, b, _CMP_LT_OQ));
    v = _mm256_permute2f128_ps(v, _mm256_permute_ps(v, 0x1B), 0x21);
    v = _mm256_insertf128_ps(v, _mm256_extractf128_ps(a, 1), 0);
    v = _mm256_add_ps(v, _mm256_broadcast_ss(s + 3));
    _mm256_storeu_ps(d, _mm256_xor_ps(v, _mm256_cvtepi32_ps(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(w)))));
    __m128i* q = reinterpret_cast<__m128i*>(w);
    const __m128i i = _mm_loadu_si128(q);  // 128-bit VEX integer operations
    _mm_storeu_si128(q, _mm_shuffle_epi8(_mm_mullo_epi32(i, i), i));
    if (_mm256_testz_si256(_mm256_castps_si256(a), _mm256_castps_si256(b))) w[0] = 1;
}
}  // namespace tier3
namespace tier5 {
__attribute__((target("avx2,fma,bmi,bmi2,avx512f,avx512vl,avx512bw,avx512dq,avx512cd")))
NOINLINE void Avx512Vl(int32_t* d, const int32_t* s, unsigned m) {
    __m256i* p = reinterpret_cast<__m256i*>(d);
    const __m256i a = _mm256_loadu_si256(p), b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s));
    __m256i v = _mm256_mask_add_epi32(a, __mmask8(m), a, b);
    v = _mm256_ternarylogic_epi32(v, a, b, 0x96);
    v = _mm256_mask_blend_epi8(__mmask32(m), v, _mm256_permutexvar_epi32(b, a));
    _mm256_storeu_si256(p, _mm256_maskz_mov_epi16(__mmask16(m >> 3), v));
}
}  // namespace tier5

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
