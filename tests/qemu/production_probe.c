/* The shipped form on an (emulated) processor: loads libpixmill.so and
 * libpixmill_tiers.so with dlopen, so their load hooks select the tier, and
 * calls the CopyPixels3To4 export of each (a load of TierIndex and a jump to
 * that tier's variant) on a small image checked against a plain copy.
 * Prints "tier=N exports=ok" (the tier the tier library selected at load).
 *
 * usage: production_probe libpixmill.so libpixmill_tiers.so */
#include <dlfcn.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include "pixmill.h"

typedef Status (*CopyFn)(const uint8_t*, int32_t, uint8_t*, int32_t, ImageSize);

/* 50 x 3 pixels, contiguous: one merged row of 150 pixels, enough for the
 * vector steps of every tier. */
enum { W = 50, H = 3 };

static int CallExport(void* lib, const char* which) {
    CopyFn fn = (CopyFn)dlsym(lib, "CopyPixels3To4");
    if (!fn) {
        fprintf(stderr, "%s: no CopyPixels3To4 export\n", which);
        return 0;
    }
    static uint8_t src[3 * W * H], dst[4 * W * H], want[4 * W * H];
    for (int i = 0; i < 3 * W * H; ++i) src[i] = (uint8_t)(i * 13 + 5);
    for (int i = 0; i < 4 * W * H; ++i) dst[i] = want[i] = (uint8_t)(i * 7 + 1);
    for (int p = 0; p < W * H; ++p) memcpy(want + 4 * p, src + 3 * p, 3);
    const ImageSize size = {W, H};
    if (fn(src, 3 * W, dst, 4 * W, size) != StatusOk || memcmp(dst, want, sizeof dst) != 0) {
        fprintf(stderr, "%s: CopyPixels3To4 gave wrong bytes\n", which);
        return 0;
    }
    return 1;
}

int main(int argc, char** argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: %s libpixmill.so libpixmill_tiers.so\n", argv[0]);
        return 2;
    }
    void* lib = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    void* tiers = dlopen(argv[2], RTLD_NOW | RTLD_LOCAL);
    if (!lib || !tiers) {
        fprintf(stderr, "dlopen: %s\n", dlerror());
        return 1;
    }
    int (*tierIndex)(void) = (int (*)(void))dlsym(tiers, "PixmillTestTierIndex");
    if (!tierIndex) return 1;
    const int tierAtLoad = tierIndex();
    const int ok = CallExport(lib, "libpixmill.so") && CallExport(tiers, "libpixmill_tiers.so");
    printf("tier=%d exports=%s\n", tierAtLoad, ok ? "ok" : "WRONG");
    return ok ? 0 : 1;
}
