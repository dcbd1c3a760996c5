// AddUniformNoise4: uniform noise added in place to bytes 0..2 of four-byte
// pixels, from a subtract-with-borrow generator whose third word is the
// caller's seed, plus three linear congruential lanes.
//
// Compiled once per tier. Only the subtract-with-borrow chain is sequential:
// each step needs the previous one. The lanes, the int -> double conversions,
// the multiply-adds, the rounding and the byte updates of one pixel feed
// nothing that follows, so they run in vectors of kBlock pixels (4 in tiers
// 0 to 3, 8 in tiers 4 and 5) while the scalar chain runs one block ahead:
// the chain writes the words of block k + 1 into a small buffer, then the
// vector code finishes block k. The chain is written so that each of its
// three borrow tests costs two dependent single-cycle operations (a sign
// shift and an add), six per pixel, which bounds the speed of every tier.
//
// Arithmetic per tier (bit-exact, default rounding mode, no contraction):
//   tiers 0..3  q = s * scale + mean, product and sum each rounded
//   tiers 4, 5  q0, q1 fused multiply-add (one rounding), q2 as tiers 0..3
// then the conversion to integer rounds to nearest, ties to even.
//
// Vocabulary per tier:
//   tier 0  SSE2 only (also safe on processors without SSE3): 32-bit lane
//           products from two pmuludq, byte assembly with shifts
//   tier 1  SSSE3: pshufb assembles the bytes
//   tier 2  SSE4.1/4.2: pmulld advances the lanes
//   tier 3  AVX: the double arithmetic in 256-bit vectors (4 pixels a plane)
//   tier 4  AVX2 + FMA: 8-pixel blocks, 256-bit integer work, fused q0/q1;
//           BMI2 sarx for the chain's sign shifts
//   tier 5  AVX-512VL/BW at 256 bits: tier 4 plus masked loads/stores for
//           the last pixels of a row (no copy through a buffer)
//
// Rows are processed top to bottom and each row left to right, one pixel's
// bytes read, updated and written back before any later pixel's bytes are
// read, so overlapping rows (a step below 4 x width) see what earlier rows
// wrote. Only the bytes of width x 4 per row are touched; byte 3 is stored
// back unchanged.
#include <cstdint>
#include <cstring>

#include "frame/tier.h"
#include "pixmill.h"

namespace pixmill {
namespace PIXMILL_TIER_NS {
namespace noise {

constexpr uint32_t kSeedMul = 69069u;
constexpr uint32_t kSeedAdd = 1013904243u;
constexpr uint32_t kLaneMul = 2801775573u;
constexpr uint32_t kLaneAdd = 1285274869u;
constexpr uint32_t kLaneZ = 2967153618u;  // v, added to z
constexpr uint32_t kLaneX = 2061989128u;  // w0, added to x
constexpr uint32_t kLaneY = 3720418011u;  // w2, added to y
constexpr uint64_t kNoiseScaleBits = 0x3DF0000000000007ull;  // 2^-32 (1 + 7 2^-52)

#define PIXMILL_NOISE_INLINE inline __attribute__((always_inline))

#if PIXMILL_TIER >= 4
constexpr int kBlock = 8;
#else
constexpr int kBlock = 4;
#endif

// Lane value n pixels on: l(i + n) = mul * l(i) + add (mod 2^32).
struct Jump {
    uint32_t mul, add;
};
constexpr Jump LaneJump(int n) {
    Jump j{1u, 0u};
    for (int i = 0; i < n; ++i) j = Jump{j.mul * kLaneMul, j.add * kLaneMul + kLaneAdd};
    return j;
}
struct JumpTable {
    Jump j[kBlock + 1];
};
constexpr JumpTable MakeJumps() {
    JumpTable t{};
    for (int n = 0; n <= kBlock; ++n) t.j[n] = LaneJump(n);
    return t;
}
constexpr JumpTable kJumps = MakeJumps();

// The subtract-with-borrow chain. It keeps z, the borrow c and the
// differences d = y - x and e = z - y, so every step waits only for the
// borrow of the step before:
//   t1 = y - x + c        b1 = t1 < 0   x' = t1 - 18 b1
//   t2 = z - y - b1       b2 = t2 < 0   y' = t2 - 18 b2
//   t3 = x' - z - b2      b3 = t3 < 0   z' = t3 - 18 b3   c = -b3
// with the masks m = -b and the sums ordered so that the critical path is
// sign, add, sign, add, sign, add.
//
// The step is written in assembly: the compiler, short of registers beside
// the vector work, spilled the borrow to the stack (a store and a reload on
// the critical path) and added a register copy before every shift and mask.
// Here every value is computed into the register it lives in, the masks
// become the corrections in place (m & -18), the sums use lea, and with
// BMI2 the sign shifts are sarx: 19 integer instructions and three stores
// per pixel, six of them on the critical path. The words are stored through
// memory operands (stack addresses), so the step needs no pointer register.
#if defined(__BMI2__)
#define PIXMILL_NOISE_SIGN(dst, src) "sarxl %k[s], %k[" src "], %k[" dst "]\n\t"
#define PIXMILL_NOISE_SHIFT_OPERAND [s] "r"(31u)
#else
#define PIXMILL_NOISE_SIGN(dst, src) "movl %k[" src "], %k[" dst "]\n\tsarl $31, %k[" dst "]\n\t"
#define PIXMILL_NOISE_SHIFT_OPERAND
#endif
// One step; its words go to the memory operands xK, yK, zK.
#define PIXMILL_NOISE_STEP(K)                                                            \
    "leal (%q[d],%q[c]), %k[t1]\n\t"                              /* t1 = d + c      */ \
    PIXMILL_NOISE_SIGN("m1", "t1")                                /* m1              */ \
    "leal (%q[e],%q[m1]), %k[t2]\n\t"                             /* t2 = e + m1     */ \
    "andl $-18, %k[m1]\n\t"                                       /* k1              */ \
    PIXMILL_NOISE_SIGN("m2", "t2")                                /* m2              */ \
    "leal (%q[t1],%q[m1]), %k[x]\n\t"                             /* x' = t1 + k1    */ \
    "subl %k[z], %k[t1]\n\t"                                                             \
    "addl %k[m1], %k[t1]\n\t"                                                            \
    "addl %k[m2], %k[t1]\n\t"                                     /* t3              */ \
    "andl $-18, %k[m2]\n\t"                                       /* k2              */ \
    PIXMILL_NOISE_SIGN("c", "t1")                                 /* c = m3          */ \
    "leal (%q[t2],%q[m2]), %k[y]\n\t"                             /* y' = t2 + k2    */ \
    "subl %k[x], %k[t2]\n\t"                                                             \
    "leal (%q[t2],%q[m2]), %k[d]\n\t"                             /* d = t2 - x' + k2 */ \
    "movl %k[c], %k[m1]\n\t"                                                             \
    "andl $-18, %k[m1]\n\t"                                       /* k3              */ \
    "leal (%q[t1],%q[m1]), %k[z]\n\t"                             /* z' = t3 + k3    */ \
    "subl %k[y], %k[t1]\n\t"                                                             \
    "leal (%q[t1],%q[m1]), %k[e]\n\t"                             /* e = t3 - y' + k3 */ \
    "movl %k[x], %[x" #K "]\n\t"                                                         \
    "movl %k[y], %[y" #K "]\n\t"                                                         \
    "movl %k[z], %[z" #K "]\n\t"

#define PIXMILL_NOISE_REGS                                                                              \
    [d] "+r"(d), [e] "+r"(e), [z] "+r"(z), [c] "+r"(c), [t1] "=&r"(t1), [m1] "=&r"(m1), [t2] "=&r"(t2), \
        [m2] "=&r"(m2), [x] "=&r"(x), [y] "=&r"(y)
#define PIXMILL_NOISE_WORD(K, w, j) [x##K] "=m"((w).x[j]), [y##K] "=m"((w).y[j]), [z##K] "=m"((w).z[j])

struct alignas(32) Words {
    uint32_t x[kBlock], y[kBlock], z[kBlock];
};

struct Chain {
    uint32_t z, c, d, e;

    static Chain Seeded(uint32_t seed) {
        const uint32_t z = seed;
        const uint32_t y = z * kSeedMul + kSeedAdd;
        const uint32_t x = y * kSeedMul + kSeedAdd;
        return Chain{z, 0xFFFFFFFFu, y - x, z - y};
    }

    // The words of the next four steps go to x[j..j+3], y[..], z[..] of w.
    // With kHold the block the vector code finishes next, behind, is an
    // operand too, though untouched, so its loads stay after these steps.
    // Blocks of four hold: hoisted to just after its own stores, a 128-bit
    // load of words stored one by one cannot be forwarded and waits for the
    // stores to reach the cache (tier 3 lost 3 cycles per pixel that way).
    // Blocks of eight do not: held, the vector work of tiers 4 and 5 no
    // longer interleaves with the chain (about a cycle per pixel lost, even
    // when held behind the first four steps only).
    template <bool kHold>
    PIXMILL_NOISE_INLINE void Four(Words& w, int j, Words& behind) {
        uint32_t t1, m1, t2, m2, x, y;
        if (kHold) {
            __asm__(PIXMILL_NOISE_STEP(0) PIXMILL_NOISE_STEP(1) PIXMILL_NOISE_STEP(2) PIXMILL_NOISE_STEP(3)
                    : PIXMILL_NOISE_REGS, PIXMILL_NOISE_WORD(0, w, j), PIXMILL_NOISE_WORD(1, w, j + 1),
                      PIXMILL_NOISE_WORD(2, w, j + 2), PIXMILL_NOISE_WORD(3, w, j + 3), "+m"(behind)
                    : PIXMILL_NOISE_SHIFT_OPERAND
                    : "cc");
        } else {
            __asm__(PIXMILL_NOISE_STEP(0) PIXMILL_NOISE_STEP(1) PIXMILL_NOISE_STEP(2) PIXMILL_NOISE_STEP(3)
                    : PIXMILL_NOISE_REGS, PIXMILL_NOISE_WORD(0, w, j), PIXMILL_NOISE_WORD(1, w, j + 1),
                      PIXMILL_NOISE_WORD(2, w, j + 2), PIXMILL_NOISE_WORD(3, w, j + 3)
                    : PIXMILL_NOISE_SHIFT_OPERAND
                    : "cc");
        }
    }
    // The words of the next kBlock steps go to w.
    PIXMILL_NOISE_INLINE void Block(Words& w, Words& behind) {
#if PIXMILL_TIER >= 4
        Four<false>(w, 0, behind);
        Four<false>(w, 4, behind);
#else
        Four<true>(w, 0, behind);
#endif
    }
    // The words of the next step go to x[j], y[j], z[j] of w.
    PIXMILL_NOISE_INLINE void Step(Words& w, int j, Words& behind) {
        uint32_t t1, m1, t2, m2, x, y;
        __asm__(PIXMILL_NOISE_STEP(0)
                : PIXMILL_NOISE_REGS, PIXMILL_NOISE_WORD(0, w, j), "+m"(behind)
                : PIXMILL_NOISE_SHIFT_OPERAND
                : "cc");
    }
};

// ---- vector vocabulary --------------------------------------------------

#if PIXMILL_TIER >= 4
using IVec = __m256i;
inline IVec LoadWords(const uint32_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
inline void StoreWords(uint32_t* p, IVec v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }
inline IVec Zero() { return _mm256_setzero_si256(); }
inline IVec Splat(uint32_t v) { return _mm256_set1_epi32(int32_t(v)); }
inline IVec Add32(IVec a, IVec b) { return _mm256_add_epi32(a, b); }
inline IVec MulLow32(IVec a, IVec b) { return _mm256_mullo_epi32(a, b); }
inline IVec LaneStart(uint32_t l0) {
    uint32_t v[kBlock];
    for (int j = 0; j < kBlock; ++j) v[j] = kJumps.j[j].mul * l0 + kJumps.j[j].add;
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(v));
}
#else
using IVec = __m128i;
inline IVec LoadWords(const uint32_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
inline void StoreWords(uint32_t* p, IVec v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
inline IVec Zero() { return _mm_setzero_si128(); }
inline IVec Splat(uint32_t v) { return _mm_set1_epi32(int32_t(v)); }
inline IVec Add32(IVec a, IVec b) { return _mm_add_epi32(a, b); }
#if PIXMILL_TIER >= 2
inline IVec MulLow32(IVec a, IVec b) { return _mm_mullo_epi32(a, b); }
#else
// Low 32 bits of the four products from the two 32 x 32 -> 64 multiplies.
inline IVec MulLow32(IVec a, IVec b) {
    const __m128i even = _mm_mul_epu32(a, b);
    const __m128i odd = _mm_mul_epu32(_mm_srli_epi64(a, 32), _mm_srli_epi64(b, 32));
    return _mm_unpacklo_epi32(_mm_shuffle_epi32(even, _MM_SHUFFLE(0, 0, 2, 0)),
                              _mm_shuffle_epi32(odd, _MM_SHUFFLE(0, 0, 2, 0)));
}
#endif
inline IVec LaneStart(uint32_t l0) {
    uint32_t v[kBlock];
    for (int j = 0; j < kBlock; ++j) v[j] = kJumps.j[j].mul * l0 + kJumps.j[j].add;
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(v));
}
#endif

// The three lanes for the next kBlock pixels.
struct Lanes {
    IVec x, y, z;  // w0, w2, v

    static Lanes AtEntry() { return Lanes{LaneStart(kLaneX), LaneStart(kLaneY), LaneStart(kLaneZ)}; }
    inline void Advance(IVec mul, IVec add) {
        x = Add32(MulLow32(x, mul), add);
        y = Add32(MulLow32(y, mul), add);
        z = Add32(MulLow32(z, mul), add);
    }
};

// scale and mean, broadcast.
struct Affine {
#if PIXMILL_TIER >= 3
    __m256d scale, mean;
#else
    __m128d scale, mean;
#endif
};

// Rounded q of four or eight sums: q = s * scale + mean, then to integer.
#if PIXMILL_TIER >= 4
template <bool kFused>
inline __m128i Quarter(__m128i s, const Affine& a) {
    const __m256d d = _mm256_cvtepi32_pd(s);
    const __m256d q = kFused ? _mm256_fmadd_pd(d, a.scale, a.mean) : _mm256_add_pd(_mm256_mul_pd(d, a.scale), a.mean);
    return _mm256_cvtpd_epi32(q);
}
template <bool kFused>
inline IVec Noise(IVec s, const Affine& a) {
    const __m128i lo = Quarter<kFused>(_mm256_castsi256_si128(s), a);
    const __m128i hi = Quarter<kFused>(_mm256_extracti128_si256(s, 1), a);
    return _mm256_set_m128i(hi, lo);
}
#elif PIXMILL_TIER == 3
inline IVec Noise(IVec s, const Affine& a) {
    const __m256d d = _mm256_cvtepi32_pd(s);
    return _mm256_cvtpd_epi32(_mm256_add_pd(_mm256_mul_pd(d, a.scale), a.mean));
}
#else
inline IVec Noise(IVec s, const Affine& a) {
    const __m128d lo = _mm_cvtepi32_pd(s);
    const __m128d hi = _mm_cvtepi32_pd(_mm_shuffle_epi32(s, _MM_SHUFFLE(1, 0, 3, 2)));
    const __m128i qlo = _mm_cvtpd_epi32(_mm_add_pd(_mm_mul_pd(lo, a.scale), a.mean));
    const __m128i qhi = _mm_cvtpd_epi32(_mm_add_pd(_mm_mul_pd(hi, a.scale), a.mean));
    return _mm_unpacklo_epi64(qlo, qhi);
}
#endif

// q0, q1, q2 of each pixel (each 0..255 in a 32-bit lane) into the pixel
// word q0 | q1 << 8 | q2 << 16, byte 3 zero.
//
// Tiers 4 and 5 share the packs and the byte shuffle. Two shifts and one
// vpternlogd in tier 5 (three instructions in place of four) measured the
// same, 6.1 to 6.5 cycles per pixel at 1920x1080: the vector work is off
// the chain's critical path, so it does not pay for a tier of its own.
#if PIXMILL_TIER >= 4
inline IVec Assemble(IVec q0, IVec q1, IVec q2) {
    // Per 128-bit half: q0 x4, q1 x4, q2 x4, zero x4 as bytes, then
    // interleaved into pixels.
    const __m256i b = _mm256_packus_epi16(_mm256_packs_epi32(q0, q1), _mm256_packs_epi32(q2, _mm256_setzero_si256()));
    const __m256i order = _mm256_setr_epi8(0, 4, 8, -128, 1, 5, 9, -128, 2, 6, 10, -128, 3, 7, 11, -128, 0, 4, 8,
                                           -128, 1, 5, 9, -128, 2, 6, 10, -128, 3, 7, 11, -128);
    return _mm256_shuffle_epi8(b, order);
}
#elif PIXMILL_TIER >= 1
inline IVec Assemble(IVec q0, IVec q1, IVec q2) {
    const __m128i b = _mm_packus_epi16(_mm_packs_epi32(q0, q1), _mm_packs_epi32(q2, _mm_setzero_si128()));
    const __m128i order = _mm_setr_epi8(0, 4, 8, -128, 1, 5, 9, -128, 2, 6, 10, -128, 3, 7, 11, -128);
    return _mm_shuffle_epi8(b, order);
}
#else
inline IVec Assemble(IVec q0, IVec q1, IVec q2) {
    return _mm_or_si128(_mm_or_si128(q0, _mm_slli_epi32(q1, 8)), _mm_slli_epi32(q2, 16));
}
#endif

// The noise words of one block: sums of generator words and lanes, rounded.
inline IVec NoiseWords(const Words& w, const Lanes& l, const Affine& a) {
    const IVec s0 = Add32(LoadWords(w.x), l.x);
    const IVec s1 = Add32(LoadWords(w.y), l.y);
    const IVec s2 = Add32(LoadWords(w.z), l.z);
#if PIXMILL_TIER >= 4
    return Assemble(Noise<true>(s0, a), Noise<true>(s1, a), Noise<false>(s2, a));
#else
    return Assemble(Noise(s0, a), Noise(s1, a), Noise(s2, a));
#endif
}

// Saturating byte add: min(255, byte + q); the zero byte 3 keeps alpha.
#if PIXMILL_TIER >= 4
inline void AddFull(uint8_t* p, IVec n) {
    __m256i* v = reinterpret_cast<__m256i*>(p);
    _mm256_storeu_si256(v, _mm256_adds_epu8(_mm256_loadu_si256(v), n));
}
#else
inline void AddFull(uint8_t* p, IVec n) {
    __m128i* v = reinterpret_cast<__m128i*>(p);
    _mm_storeu_si128(v, _mm_adds_epu8(_mm_loadu_si128(v), n));
}
#endif

// The first n < kBlock pixels only.
#if PIXMILL_TIER >= 5
inline void AddPart(uint8_t* p, IVec n, int count) {
    const __mmask8 m = __mmask8((1u << count) - 1);
    const __m256i px = _mm256_maskz_loadu_epi32(m, p);
    _mm256_mask_storeu_epi32(p, m, _mm256_adds_epu8(px, n));
}
#else
inline void AddPart(uint8_t* p, IVec n, int count) {
    alignas(32) uint8_t tmp[4 * kBlock];
    std::memcpy(tmp, p, size_t(4 * count));
    AddFull(tmp, n);
    std::memcpy(p, tmp, size_t(4 * count));
}
#endif

// Bytes of the n pixels at p, block words w, lanes for those pixels; then
// the lanes move on by n.
PIXMILL_NOISE_INLINE void Finish(const Words& w, uint8_t* p, int n, Lanes& lanes, const Affine& a) {
    const IVec noise = NoiseWords(w, lanes, a);
    if (n == kBlock) {
        AddFull(p, noise);
        lanes.Advance(Splat(kJumps.j[kBlock].mul), Splat(kJumps.j[kBlock].add));
    } else {
        AddPart(p, noise, n);
        lanes.Advance(Splat(kJumps.j[n].mul), Splat(kJumps.j[n].add));
    }
}

Affine MakeAffine(uint8_t low, uint8_t high) {
    double noiseScale;
    std::memcpy(&noiseScale, &kNoiseScaleBits, sizeof noiseScale);
    const double scale = double(int(high) - int(low)) * noiseScale;
    const double mean = double(int(high) + int(low)) * 0.5;
#if PIXMILL_TIER >= 3
    return Affine{_mm256_set1_pd(scale), _mm256_set1_pd(mean)};
#else
    return Affine{_mm_set1_pd(scale), _mm_set1_pd(mean)};
#endif
}

// Full blocks behind full blocks, the inside of a row: pairs turns of two
// blocks, so each buffer stays at its own address; the pending block is in
// words[1] at pending, the first new one goes to words[0] for the pixels at
// p. A function of its own, so the rest of Run (short blocks, the masked
// tail of tier 5) does not change the registers and the schedule of this
// loop: inlined into Run, the same loop ran about 0.4 cycles per pixel
// slower in tier 5 than in tier 4 (6.6 to 6.7 against 6.0 to 6.3 at
// 1920x1080); here both run at 6.3 to 6.4.
__attribute__((noinline)) void Inside(Chain& chain, Words (&words)[2], Lanes& lanesIo, const Affine& affine,
                                      uint8_t* pending, uint8_t* p, int64_t pairs) {
    Chain g = chain;
    Lanes lanes = lanesIo;
    const Affine a = affine;
    do {
        g.Block(words[0], words[1]);
        Finish(words[1], pending, kBlock, lanes, a);
        g.Block(words[1], words[0]);
        Finish(words[0], p, kBlock, lanes, a);
        pending = p + 4 * kBlock;
        p += 8 * kBlock;
    } while (--pairs > 0);
    chain = g;
    lanesIo = lanes;
}

// Runs the generator over the rows, the chain one block ahead of the vector
// work: a segment (at most kBlock pixels inside one row) has its chain words
// computed, then the segment before it is finished; the inside of each row
// goes through Inside.
void Run(uint8_t* base, int32_t step, int64_t width, int64_t height, uint8_t low, uint8_t high, uint32_t* seed) {
    Chain g = Chain::Seeded(*seed);
    const Affine a = MakeAffine(low, high);
    Lanes lanes = Lanes::AtEntry();
    // Cleared so that the unused lanes of a first short block hold defined
    // words (cleared by vector stores: an aggregate initialiser may become
    // one 512-bit store in tier 5).
    Words words[2];
    for (Words& w : words) {
        StoreWords(w.x, Zero());
        StoreWords(w.y, Zero());
        StoreWords(w.z, Zero());
    }
    uint8_t* pendingP = nullptr;
    int pendingN = 0;
    int cur = 0;
    // Contiguous images are one long row.
    const bool contiguous = int64_t(step) == 4 * width;
    const int64_t rows = contiguous ? 1 : height;
    const int64_t rowPixels = contiguous ? width * height : width;
    for (int64_t r = 0; r < rows; ++r) {
        uint8_t* p = base + int64_t(step) * r;
        for (int64_t n = rowPixels; n > 0;) {
            if (pendingN == kBlock && cur == 0 && n >= 2 * kBlock) {
                const int64_t pairs = n / (2 * kBlock);
                Inside(g, words, lanes, a, pendingP, p, pairs);
                pendingP = p + int64_t(4 * kBlock) * (2 * pairs - 1);
                p += int64_t(8 * kBlock) * pairs;
                n -= int64_t(2 * kBlock) * pairs;
                if (n == 0) break;
            }
            const int count = n >= kBlock ? kBlock : int(n);
            Words& w = words[cur];
            if (count == kBlock) {
                g.Block(w, words[cur ^ 1]);
            } else {
                for (int j = 0; j < count; ++j) g.Step(w, j, words[cur ^ 1]);
            }
            if (pendingN != 0) Finish(words[cur ^ 1], pendingP, pendingN, lanes, a);
            pendingP = p;
            pendingN = count;
            cur ^= 1;
            p += 4 * count;
            n -= count;
        }
    }
    Finish(words[cur ^ 1], pendingP, pendingN, lanes, a);
    *seed = g.z;
}

}  // namespace noise

Status AddUniformNoise4(uint8_t* srcDst, int32_t srcDstStep, ImageSize size, uint8_t low, uint8_t high,
                        uint32_t* seed) {
    if (srcDst == nullptr || seed == nullptr) return StatusNullPointer;
    if (size.width < 1 || size.height < 1) return StatusSizeError;
    if (srcDstStep < 1) return StatusStepError;
    noise::Run(srcDst, srcDstStep, size.width, size.height, low, high, seed);
    return StatusOk;
}

}  // namespace PIXMILL_TIER_NS
}  // namespace pixmill
