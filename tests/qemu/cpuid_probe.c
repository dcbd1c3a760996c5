/* What an (emulated) processor reports and executes, measured independently
 * of the library.
 *
 *   cpuid_probe          prints "vendor=... maxleaf=N leaf4=BYTES": the vendor
 *                        string, the highest basic leaf and the largest data or
 *                        unified cache of the leaf-4 walk (line size x sets x
 *                        partitions x ways; -1 when there is no leaf 4)
 *   cpuid_probe ISA      executes one instruction of ISA (ssse3 sse41 avx avx2
 *                        fma bmi2 avx512) and prints "ran"; on a processor
 *                        without it the program dies of SIGILL
 */
#include <cpuid.h>
#include <immintrin.h>
#include <stdio.h>
#include <string.h>

static unsigned char buf[64];

#define ISA(name, isa, body) \
    __attribute__((target(isa), noinline)) static void Run_##name(void) { body; }
ISA(ssse3, "ssse3", __m128i v = _mm_loadu_si128((__m128i*)buf); _mm_storeu_si128((__m128i*)buf, _mm_shuffle_epi8(v, v)))
ISA(sse41, "sse4.1", __m128i v = _mm_loadu_si128((__m128i*)buf); _mm_storeu_si128((__m128i*)buf, _mm_cvtepu8_epi32(v)))
ISA(avx, "avx", __m256 v = _mm256_loadu_ps((float*)buf); _mm256_storeu_ps((float*)buf, _mm256_add_ps(v, v)))
ISA(avx2, "avx2", __m256i v = _mm256_loadu_si256((__m256i*)buf); _mm256_storeu_si256((__m256i*)buf, _mm256_add_epi32(v, v)))
ISA(fma, "fma", __m128 v = _mm_loadu_ps((float*)buf); _mm_storeu_ps((float*)buf, _mm_fmadd_ps(v, v, v)))
ISA(bmi2, "bmi2", unsigned w; memcpy(&w, buf, 4); w = _pdep_u32(w, 0xF0F0u); memcpy(buf, &w, 4))
ISA(avx512, "avx512f,avx512vl",
    __m256i v = _mm256_loadu_si256((__m256i*)buf); _mm256_storeu_si256((__m256i*)buf, _mm256_mask_add_epi32(v, 3, v, v)))

static int RunIsa(const char* name) {
    static const struct {
        const char* name;
        void (*run)(void);
    } kIsas[] = {{"ssse3", Run_ssse3}, {"sse41", Run_sse41}, {"avx", Run_avx},       {"avx2", Run_avx2},
                 {"fma", Run_fma},     {"bmi2", Run_bmi2},   {"avx512", Run_avx512}};
    for (size_t i = 0; i < sizeof kIsas / sizeof kIsas[0]; ++i) {
        if (strcmp(name, kIsas[i].name) == 0) {
            memset(buf, 3, sizeof buf);
            kIsas[i].run();
            printf("ran %s (%d)\n", name, buf[1]);
            return 0;
        }
    }
    fprintf(stderr, "unknown instruction set %s\n", name);
    return 2;
}

int main(int argc, char** argv) {
    if (argc > 1) return RunIsa(argv[1]);
    unsigned a, b, c, d;
    __cpuid_count(0, 0, a, b, c, d);
    const unsigned maxLeaf = a;
    char vendor[13];
    memcpy(vendor, &b, 4);
    memcpy(vendor + 4, &d, 4);
    memcpy(vendor + 8, &c, 4);
    vendor[12] = 0;
    long long largest = -1;
    if (maxLeaf >= 4) {
        largest = 0;
        for (unsigned i = 0; i < 32; ++i) {
            __cpuid_count(4, i, a, b, c, d);
            const unsigned type = a & 31;
            if (type == 0) break;
            if (type == 2) continue; /* instruction cache */
            const long long size = (long long)((b & 0xFFF) + 1) * (c + 1ull) * (((b >> 12) & 0x3FF) + 1) *
                                   ((b >> 22) + 1);
            if (size > largest) largest = size;
        }
    }
    printf("vendor=%s maxleaf=%u leaf4=%lld\n", vendor, maxLeaf, largest);
    return 0;
}
