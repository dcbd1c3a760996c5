/* Time of one call of every export at one size, through the exports (the
 * dispatch included), for the Python benchmark's overhead figures.
 * Usage: c_calls WIDTH HEIGHT CALLS; prints "Export nanoseconds" lines, the
 * best of 25 runs of CALLS calls each (short runs: the best one is the least disturbed on a shared machine). */
#include <pixmill.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

/* Times one call of each listed export on the monotonic clock and prints a line for each. The main
   function parses the image size and call count, allocates and fills shared buffers, then hands
   each call to TIME, which reads Now before and after a run of calls. The timed calls share those
   buffers, so what one writes can be what a later one reads, and their order decides the data some
   of them see. */
static double Now(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1e9 + t.tv_nsec;
}

/* Works only where a local named calls is in scope, and evaluates the call argument afresh on each
   pass. With calls at 1000, a run of 50000 ns counts as 50.0. The status is discarded, so a call
   that returns early with an error is timed like any other. */
#define TIME(name, call)                                         \
    do {                                                         \
        double best = 1e300;                                     \
        for (int run = 0; run < 25; ++run) {                      \
            double t0 = Now();                                   \
            for (long i = 0; i < calls; ++i) (void)(call);       \
            double t = (Now() - t0) / calls;                     \
            if (t < best) best = t;                              \
        }                                                        \
        printf("%s %.1f\n", name, best);                         \
    } while (0)

int main(int argc, char** argv) {
    if (argc != 4) {
        fprintf(stderr, "usage: c_calls WIDTH HEIGHT CALLS\n");
        return 2;
    }
    int w = atoi(argv[1]), h = atoi(argv[2]);
    long calls = atol(argv[3]);
    ImageSize size = {w, h};
    /* The cast comes before the product, so w * h is computed in size_t and not in int. */
    size_t n = (size_t)w * h;
    uint8_t* a = malloc(4 * n);
    uint8_t* b = malloc(4 * n);
    uint8_t* p[4];
    for (int i = 0; i < 4; ++i) p[i] = malloc(n);
    if (!a || !b || !p[0] || !p[1] || !p[2] || !p[3]) return 1;
    /* Filling the buffers here also touches their pages, which keeps first-use page faults out of
       the timed runs. */
    for (size_t i = 0; i < 4 * n; ++i) a[i] = (uint8_t)(i * 7 + 3);
    memset(b, 0, 4 * n);
    for (int i = 0; i < 4; ++i) memset(p[i], 128, n);
    /* C does not implicitly convert uint8_t** to a pointer to const uint8_t*, hence a second array
       over the same planes. */
    const uint8_t* cp[4] = {p[0], p[1], p[2], p[3]};
    int32_t st3[3] = {w, w / 2, w / 2};
    int32_t order3[3] = {2, 1, 0}, order4[4] = {2, 1, 0, 3};
    uint32_t seed = 1;

    TIME("SetPixels32", SetPixels32(0x80402010u, b, 4 * w, size));
    TIME("CopyImage8", CopyImage8(a, w, b, w, size));
    TIME("CopyImage32", CopyImage32(a, 4 * w, b, 4 * w, size));
    TIME("CopyChannel4To1", CopyChannel4To1(a, 4 * w, p[0], w, size));
    TIME("MergePlanes4", MergePlanes4(cp, w, b, 4 * w, size));
    TIME("SplitPlanes4", SplitPlanes4(a, 4 * w, p, w, size));
    TIME("AddUniformNoise4", AddUniformNoise4(b, 4 * w, size, 0, 9, &seed));
    TIME("BgraToYCbCr420", BgraToYCbCr420(a, 4 * w, p, st3, size));
    TIME("BgraToYuv420", BgraToYuv420(a, 4 * w, p, st3, size));
    TIME("BgraToNv12", BgraToNv12(a, 4 * w, p[0], w, p[1], w, size));
    TIME("Nv12ToBgra", Nv12ToBgra(p[0], w, p[1], w, b, 4 * w, size, 255));
    TIME("Nv21ToBgra", Nv21ToBgra(p[0], w, p[1], w, b, 4 * w, size, 255));
    TIME("YCbCr420ToBgra", YCbCr420ToBgra(cp, st3, b, 4 * w, size, 255));
    TIME("YvyuToBgra", YvyuToBgra(a, 2 * w, b, 4 * w, size, 255));
    TIME("Yuy2ToBgra", Yuy2ToBgra(a, 2 * w, b, 4 * w, size, 255));
    TIME("UyvyToBgra", UyvyToBgra(a, 2 * w, b, 4 * w, size, 255));
    TIME("CopyPixels3To4", CopyPixels3To4(a, 3 * w, b, 4 * w, size));
    TIME("SwapChannels3", SwapChannels3(a, 4 * w, b, 4 * w, size, order3));
    TIME("SwapChannels3To4", SwapChannels3To4(a, 3 * w, b, 4 * w, size, order4, 255));
    return 0;
}
