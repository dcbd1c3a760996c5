// YvyuToBgra (14), Yuy2ToBgra (15) and UyvyToBgra (16) in every tier against
// the models of each tier's arithmetic and row split, and their validation
// order (pointers, size, and width 1 refused by Yuy2ToBgra in tiers 0..3).
#include "tests/fuzz/fuzz_common.h"
#include "tests/models/packed422.h"

using namespace pixmill::fuzz;
using DecodeFn = Status(const uint8_t*, int32_t, uint8_t*, int32_t, ImageSize, uint8_t);

// Decodes one packed 4:2:2 conversion and runs it in each runnable tier, with guarded source and
// destination images rebuilt from the same seeds every time. The model receives the ordinal and
// the tier, because both influence the expected pixels. Status, destination bytes and an unchanged
// source are then checked in turn, and the first failure aborts with the recorded case.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Input in(data, size);
    const int ordinal = 14 + in.Byte() % 3;
    const int32_t w = Dimension(in, 300), h = Dimension(in, 12);
    const int aw = w > 0 ? w : 3, ah = h > 0 ? h : 2;
    const int nulls = in.OneIn(12) ? 1 + in.Byte() % 3 : 0;  // bit 0 source, bit 1 destination
    const int64_t srcStep = Step(in, 2 * int64_t(aw), true), dstStep = Step(in, 4 * int64_t(aw), true);
    const Placement sp = Where(in), dp = Where(in);
    const uint8_t alpha = in.Byte();
    const uint32_t seed = in.U32();
    Context ctx;
    ctx.Set("ordinal %d size %dx%d nulls %d steps %lld/%lld offsets %d/%d alpha %d", ordinal, w, h, nulls,
            (long long)srcStep, (long long)dstStep, sp.offset, dp.offset, alpha);
    for (const TierCase& c : RunnableTiers()) {
        // Computed inside the loop because the tier can change the answer: ordinal 15 with width 1
        // is a size error in tier 3 but succeeds in tier 4. Null pointers still come first.
        const Status expect = nulls ? StatusNullPointer
                              : (w < 1 || h < 1 || pixmill::test::packed422_model::Refuses(ordinal, c.tier, w))
                                  ? StatusSizeError
                                  : StatusOk;
        // A width of 3 maps 6 source bytes per row, which ends halfway through a four-byte group.
        // Reading the whole group at the end of the last row faults when the guard page follows
        // it.
        Image src(2 * size_t(aw), ah, srcStep, sp, seed), dst(4 * size_t(aw), ah, dstStep, dp, seed ^ 0x5555u);
        if (expect == StatusOk)
            pixmill::test::packed422_model::Model(ordinal, c.tier, src.model(), src.step(), dst.model(), dst.step(),
                                                  {w, h}, alpha);
        const Status got = VariantFor<DecodeFn>(ordinal, c)((nulls & 1) ? nullptr : src.base(), src.step(),
                                                             (nulls & 2) ? nullptr : dst.base(), dst.step(), {w, h},
                                                             alpha);
        PIXMILL_FUZZ_EXPECT(got == expect, ctx, c, "status");
        // The model is skipped for a refused call, so this then requires the destination to be
        // unchanged.
        PIXMILL_FUZZ_EXPECT(dst.Same(), ctx, c, "destination bytes");
        PIXMILL_FUZZ_EXPECT(src.Untouched(), ctx, c, "source written");
    }
    return 0;
}
