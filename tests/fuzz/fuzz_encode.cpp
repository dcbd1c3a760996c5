// BgraToYCbCr420 (8), BgraToYuv420 (9) and BgraToNv12 (10) in every tier
// against the models of each tier's forms and split, on guarded images of
// the converted extent only (the odd last column and row lie outside the
// source mapping), and their validation orders: 8 checks the source, the
// plane array and every plane, then a size below 2; 9 the source and the
// array, the size, then the planes; 10 its three pointers, then the size.
#include "tests/encode_models.h"
#include "tests/fuzz/fuzz_common.h"

using namespace pixmill::fuzz;
using PlanesFn = Status(const uint8_t*, int32_t, uint8_t* const*, const int32_t*, ImageSize);
using Nv12Fn = Status(const uint8_t*, int32_t, uint8_t*, int32_t, uint8_t*, int32_t, ImageSize);

// Decodes one conversion from BGRA to 4:2:0 planes, derives the status from the ordinal's order of
// checks, and repeats the call in each runnable tier. The model fills the expected bytes of the
// luma and chroma images before the variant writes the guarded ones. Ordinal 10 uses a single
// interleaved chroma image, while 8 and 9 use two planes passed through an array. The checks at
// the end serve both forms, and a mismatch aborts the run.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Input in(data, size);
    const int ordinal = 8 + in.Byte() % 3;
    const int32_t w = Dimension(in, 300), h = Dimension(in, 16);
    const int aw = w > 0 ? w : 4, ah = h > 0 ? h : 2;
    // Clearing the lowest bit gives the converted extent: 5 becomes 4, and 1 becomes 0, which
    // leaves nothing to convert.
    const int e = aw & ~1, rows = ah & ~1;
    const int chromaBytes = ordinal == 10 ? e : e / 2;
    // 8, 9: 1 source, 2 plane array, 3..5 one plane; 10: 1 source, 2 luma, 3 chroma.
    const int nulls = in.OneIn(10) ? 1 + in.Byte() % (ordinal == 10 ? 3 : 5) : 0;
    const int64_t srcStep = Step(in, 4 * int64_t(aw), true), lumaStep = Step(in, aw, true);
    // The step is based on the whole pairs in the row: for width 5, at least 4 bytes when
    // interleaved and 2 for a separate plane, apart from the zero step.
    const int64_t step1 = Step(in, ordinal == 10 ? 2 * (aw / 2) : aw / 2, true);
    const int64_t step2 = Step(in, aw / 2, true);
    Placement p[4];
    for (Placement& q : p) q = Where(in);
    const uint32_t seed = in.U32();
    // A 1x4 image is a size error for ordinal 8. Ordinals 9 and 10 accept it and return
    // StatusOddSize, although no whole pair exists.
    const bool badSize = ordinal == 8 ? (w < 2 || h < 2) : (w < 1 || h < 1);
    const Status done = ((w | h) & 1) ? StatusOddSize : StatusOk;
    // Ordinal 9 looks at the size between the plane array and the planes. A null plane together
    // with width 0 is therefore a size error there, but a null pointer error for ordinal 8.
    Status expect;
    if (ordinal == 9)
        expect = (nulls == 1 || nulls == 2) ? StatusNullPointer
                 : badSize ? StatusSizeError
                 : nulls ? StatusNullPointer
                         : done;
    else
        expect = nulls ? StatusNullPointer : badSize ? StatusSizeError : done;
    Context ctx;
    ctx.Set("ordinal %d size %dx%d nulls %d steps %lld/%lld/%lld/%lld offsets %d/%d/%d/%d", ordinal, w, h, nulls,
            (long long)srcStep, (long long)lumaStep, (long long)step1, (long long)step2, p[0].offset, p[1].offset,
            p[2].offset, p[3].offset);
    for (const TierCase& c : RunnableTiers()) {
        // Rows hold e pixels, although the steps were derived from the full width, so the odd last
        // column falls outside the bytes the source image owns.
        Image src(4 * size_t(e), rows, srcStep, p[0], seed), luma(e, rows, lumaStep, p[1], seed + 1);
        Image c1(chromaBytes, rows / 2, step1, p[2], seed + 2);
        // Ordinal 10 has no third plane; a one-byte-wide image takes its place so that the final
        // check can run without a special case.
        Image c2(ordinal == 10 ? 1 : chromaBytes, rows / 2, step2, p[3], seed + 3);
        // An extent of zero makes the images empty and their model pointers null, so the model
        // must be skipped even though the expected status is not an error.
        const bool writes = expect >= 0 && e > 0 && rows > 0;
        Status got;
        if (ordinal == 10) {
            // Both chroma outputs lie in one image: the second starts one byte after the first,
            // and the spacing of 2 interleaves them. The separate planes below use a spacing of 1.
            if (writes)
                pixmill::test::model::Convert(10, c.tier, src.model(), src.step(), luma.model(), luma.step(),
                                              c1.model(), c1.step(), c1.model() + 1, c1.step(), 2, {w, h});
            got = VariantFor<Nv12Fn>(10, c)(nulls == 1 ? nullptr : src.base(), src.step(),
                                            nulls == 2 ? nullptr : luma.base(), luma.step(),
                                            nulls == 3 ? nullptr : c1.base(), c1.step(), {w, h});
        } else {
            if (writes)
                pixmill::test::model::Convert(ordinal, c.tier, src.model(), src.step(), luma.model(), luma.step(),
                                              c1.model(), c1.step(), c2.model(), c2.step(), 1, {w, h});
            uint8_t* const planes[3] = {nulls == 3 ? nullptr : luma.base(), nulls == 4 ? nullptr : c1.base(),
                                        nulls == 5 ? nullptr : c2.base()};
            // The step array is always valid here, since no null code of ordinals 8 and 9 refers
            // to it.
            const int32_t steps[3] = {luma.step(), c1.step(), c2.step()};
            got = VariantFor<PlanesFn>(ordinal, c)(nulls == 1 ? nullptr : src.base(), src.step(),
                                                   nulls == 2 ? nullptr : planes, steps, {w, h});
        }
        PIXMILL_FUZZ_EXPECT(got == expect, ctx, c, "status");
        // After a refused call the expected bytes equal the initial ones, so these checks also
        // prove that nothing was written.
        PIXMILL_FUZZ_EXPECT(luma.Same(), ctx, c, "luma bytes");
        PIXMILL_FUZZ_EXPECT(c1.Same(), ctx, c, "chroma 1 bytes");
        PIXMILL_FUZZ_EXPECT(c2.Same(), ctx, c, "chroma 2 bytes");
        PIXMILL_FUZZ_EXPECT(src.Untouched(), ctx, c, "source written");
    }
    return 0;
}
