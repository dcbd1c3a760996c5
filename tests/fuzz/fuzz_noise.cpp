// AddUniformNoise4 (7) in every tier against the generator model with the
// tier's rounding, on any positive step (overlapping rows included: each
// pixel is read after the previous pixel's bytes are written), and its
// validation order (pointers, size, then a step below 1).
#include "tests/fuzz/fuzz_common.h"
#include "tests/models/noise.h"

using namespace pixmill::fuzz;
using NoiseFn = Status(uint8_t*, int32_t, ImageSize, uint8_t, uint8_t, uint32_t*);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Input in(data, size);
    const int32_t w = Dimension(in, 300), h = Dimension(in, 12);
    const int aw = w > 0 ? w : 3, ah = h > 0 ? h : 2;
    const int nulls = in.OneIn(12) ? 1 + in.Byte() % 3 : 0;  // bit 0 image, bit 1 seed
    int64_t step;
    if (in.OneIn(4))
        step = 1 + in.Int(0, 4 * aw - 1);  // overlapping rows
    else
        step = Step(in, 4 * int64_t(aw), true);
    const Placement p = Where(in);
    const uint8_t low = in.Byte(), high = in.Byte();
    const uint32_t seed = in.U32(), fill = in.U32();
    const Status expect = nulls ? StatusNullPointer
                          : (w < 1 || h < 1) ? StatusSizeError
                          : step < 1 ? StatusStepError
                                     : StatusOk;
    Context ctx;
    ctx.Set("size %dx%d nulls %d step %lld offset %d low %d high %d seed %u", w, h, nulls, (long long)step, p.offset,
            low, high, seed);
    for (const TierCase& c : RunnableTiers()) {
        Image img(4 * size_t(aw), ah, step, p, fill);
        uint32_t want = seed, got = seed;
        if (expect == StatusOk)
            pixmill::test::noise_model::Model(img.model(), img.step(), {w, h}, low, high, &want, c.tier >= 4);
        const Status s = VariantFor<NoiseFn>(7, c)((nulls & 1) ? nullptr : img.base(), img.step(), {w, h}, low, high,
                                                  (nulls & 2) ? nullptr : &got);
        PIXMILL_FUZZ_EXPECT(s == expect, ctx, c, "status");
        PIXMILL_FUZZ_EXPECT(img.Same(), ctx, c, "image bytes");
        PIXMILL_FUZZ_EXPECT(got == want, ctx, c, "seed");
    }
    return 0;
}
