// CopyChannel4To1 (4) and CopyPixels3To4 (17) in every tier against their
// models and validation order (pointers, then size).
#include "tests/fuzz/fuzz_common.h"
#include "tests/models/channels.h"

using namespace pixmill::fuzz;
using CopyFn = Status(const uint8_t*, int32_t, uint8_t*, int32_t, ImageSize);

// Decodes the input into one call, works out the status it must return, and makes that call in
// each runnable tier. Fresh guarded images are built per tier from the same seeds; the model
// writes its result into the expected bytes, and the variant then runs on the guarded memory. A
// mismatch aborts with the case description, so returning 0 means that the tiers agreed. The order
// of the reads from the input defines its format, so changing it alters what saved inputs mean.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Input in(data, size);
    const bool to1 = in.Byte() & 1;
    const int ordinal = to1 ? 4 : 17;
    const int32_t w = Dimension(in, 320), h = Dimension(in, 12);
    const int aw = w > 0 ? w : 3, ah = h > 0 ? h : 2;  // what is mapped for a refused size
    const int channel = to1 ? in.Byte() % 4 : 0;
    const int nulls = in.OneIn(12) ? 1 + in.Byte() % 3 : 0;  // bit 0 source, bit 1 destination
    const int srcBpp = to1 ? 4 : 3, dstBpp = to1 ? 1 : 4;
    const int64_t srcStep = Step(in, int64_t(srcBpp) * aw, true), dstStep = Step(in, int64_t(dstBpp) * aw, true);
    const Placement sp = Where(in), dp = Where(in);
    const uint32_t seed = in.U32();
    // A null pointer outranks a bad size, so a case with both must report StatusNullPointer.
    const Status expect = nulls ? StatusNullPointer : (w < 1 || h < 1) ? StatusSizeError : StatusOk;
    Context ctx;
    ctx.Set("ordinal %d size %dx%d channel %d nulls %d steps %lld/%lld offsets %d/%d", ordinal, w, h, channel, nulls,
            (long long)srcStep, (long long)dstStep, sp.offset, dp.offset);
    // The source is read from the chosen byte of pixel 0 to that of the last pixel.
    const size_t srcRow = to1 ? 4 * size_t(aw - 1) + 1 : 3 * size_t(aw);
    for (const TierCase& c : RunnableTiers()) {
        // For a width of 5, the 4-to-1 source row is 4 * 4 + 1 = 17 bytes, not 20. With the guard
        // page at the end, reading the last pixel's remaining three bytes faults.
        Image src(srcRow, ah, srcStep, sp, seed), dst(size_t(dstBpp) * aw, ah, dstStep, dp, seed ^ 0x5555u);
        // A refused call skips the model, so the expected bytes stay as they were and any write by
        // the variant is reported.
        if (expect == StatusOk) {
            if (to1)
                pixmill::test::channels_model::ModelChannel4To1(src.model(), src.step(), dst.model(), dst.step(), {w, h});
            else
                pixmill::test::channels_model::ModelPixels3To4(src.model(), src.step(), dst.model(), dst.step(), {w, h});
        }
        const Status got = VariantFor<CopyFn>(ordinal, c)((nulls & 1) ? nullptr : src.base(), src.step(),
                                                           (nulls & 2) ? nullptr : dst.base(), dst.step(), {w, h});
        PIXMILL_FUZZ_EXPECT(got == expect, ctx, c, "status");
        PIXMILL_FUZZ_EXPECT(dst.Same(), ctx, c, "destination bytes");
        PIXMILL_FUZZ_EXPECT(src.Untouched(), ctx, c, "source written");
    }
    return 0;
}
