// Nv12ToBgra (11), Nv21ToBgra (12) and YCbCr420ToBgra (13) in every tier
// against the models of each tier's arithmetic and split, on guarded planes
// holding exactly the samples of whole pairs and row pairs, and their
// validation orders: 11 checks pointers then size, 12 size then pointers, 13
// the plane array and the destination, the size, the planes, then the step
// array.
#include "tests/fuzz/fuzz_common.h"
#include "tests/models/decode420.h"

using namespace pixmill::fuzz;
using namespace pixmill::test::decode420_model;
using pixmill::test::ModelArith;
using SemiFn = Status(const uint8_t*, int32_t, const uint8_t*, int32_t, uint8_t*, int32_t, ImageSize, uint8_t);
using PlanarFn = Status(const uint8_t* const*, const int32_t*, uint8_t*, int32_t, ImageSize, uint8_t);

// Decodes one 4:2:0 conversion and predicts its status according to the ordinal's own order of
// checks. Each runnable tier then gets fresh guarded planes, a model run with that tier's
// arithmetic, and the real call. Two branches handle interleaved chroma and separate planes, then
// meet in common checks of status, destination and untouched sources. A failed check aborts with
// the recorded case.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Input in(data, size);
    const int ordinal = 11 + in.Byte() % 3;
    const int32_t w = Dimension(in, 300), h = Dimension(in, 16);
    const int aw = w > 0 ? w : 4, ah = h > 0 ? h : 2;
    // Halving rounds down: a 5x3 image has 2 pairs and 1 row pair. A width or height of 1 gives
    // none, which makes the source images empty.
    const int pairs = aw / 2, rowPairs = ah / 2;
    // 11, 12: 1 luma, 2 chroma, 3 destination; 13: 1 plane array, 2
    // destination, 3..5 one plane, 6 the step array.
    const int nulls = in.OneIn(10) ? 1 + in.Byte() % (ordinal == 13 ? 6 : 3) : 0;
    const int64_t lumaStep = Step(in, aw, true), dstStep = Step(in, 4 * int64_t(aw), true);
    // Interleaved chroma takes two bytes per pair and a separate plane takes one, so the smallest
    // row differs by ordinal.
    const int64_t chromaStep = Step(in, ordinal == 13 ? pairs : 2 * pairs, true);
    const int64_t crStep = Step(in, pairs, true);
    Placement p[4];
    for (Placement& q : p) q = Where(in);
    const uint8_t alpha = in.Byte();
    const uint32_t seed = in.U32();
    const bool badSize = w < 1 || h < 1;
    const Status done = ((w | h) & 1) ? StatusOddSize : StatusOk;
    // Cases with two faults tell the orders apart. With width 0 and a null luma pointer, ordinal
    // 11 reports the pointer and ordinal 12 the size. For ordinal 13, width 0 gives a size error
    // with a null plane (3 to 5) but a pointer error with a null plane array (1).
    Status expect;
    if (ordinal == 11)
        expect = nulls ? StatusNullPointer : badSize ? StatusSizeError : done;
    else if (ordinal == 12)
        expect = badSize ? StatusSizeError : nulls ? StatusNullPointer : done;
    else
        expect = (nulls == 1 || nulls == 2) ? StatusNullPointer
                 : badSize ? StatusSizeError
                 : nulls ? StatusNullPointer
                         : done;
    Context ctx;
    ctx.Set("ordinal %d size %dx%d nulls %d steps %lld/%lld/%lld/%lld offsets %d/%d/%d/%d alpha %d", ordinal, w, h,
            nulls, (long long)lumaStep, (long long)chromaStep, (long long)crStep, (long long)dstStep, p[0].offset,
            p[1].offset, p[2].offset, p[3].offset, alpha);
    for (const TierCase& c : RunnableTiers()) {
        // The expected pixels depend on the tier, so the model has to run again inside the loop.
        const int t = c.tier;
        // For 5x3 this maps 4 luma bytes in each of 2 rows, so a read of the odd column or row can
        // reach a guard page.
        Image luma(2 * pairs, 2 * rowPairs, lumaStep, p[0], seed);
        Image chroma(ordinal == 13 ? pairs : 2 * pairs, rowPairs, chromaStep, p[1], seed + 1);
        // Built for all three ordinals but passed only to 13; for the others it merely has to
        // remain unchanged.
        Image cr(pairs, rowPairs, crStep, p[2], seed + 2);
        // Unlike the sources, the destination covers the full size, so the bytes of an odd last
        // column and row are compared as well.
        Image dst(4 * size_t(aw), ah, dstStep, p[3], seed + 3);
        // The models read from ordinary copies of the planes, not from guarded memory, and use the
        // same signed steps as the real call.
        const uint8_t* ch = chroma.model();
        const uint8_t* crm = cr.model();
        const int32_t cs = chroma.step(), crs = cr.step();
        Status got;
        if (ordinal != 13) {
            const bool nv21 = ordinal == 12;
            if (expect >= 0)
                ModelWalk(
                    luma.model(), luma.step(),
                    [&](int64_t i, int64_t j, int& cb, int& crv) {
                        // Row pair i and pair j select two neighbouring bytes. Nv12 stores Cb
                        // first and Nv21 stores Cr first, so the two reads below swap places.
                        const uint8_t* q = ch + i * cs + 2 * j;
                        cb = nv21 ? q[1] : q[0];
                        crv = nv21 ? q[0] : q[1];
                    },
                    dst.model(), dst.step(), {w, h}, alpha,
                    [&](int64_t j, int64_t n) { return SemiPlanarArith(t, nv21, j, n); });
            got = VariantFor<SemiFn>(ordinal, c)(nulls == 1 ? nullptr : luma.base(), luma.step(),
                                                 nulls == 2 ? nullptr : chroma.base(), chroma.step(),
                                                 nulls == 3 ? nullptr : dst.base(), dst.step(), {w, h}, alpha);
        } else {
            if (expect >= 0)
                ModelWalk(
                    luma.model(), luma.step(),
                    [&](int64_t i, int64_t j, int& cb, int& crv) {
                        cb = ch[i * cs + j];
                        crv = crm[i * crs + j];
                    },
                    dst.model(), dst.step(), {w, h}, alpha, [&](int64_t j, int64_t n) { return PlanarArith(t, j, n); });
            // Codes 3 to 5 clear a single entry while the array itself stays valid; codes 1 and 6
            // replace a whole array argument in the call below.
            const uint8_t* planes[3] = {nulls == 3 ? nullptr : luma.base(), nulls == 4 ? nullptr : chroma.base(),
                                        nulls == 5 ? nullptr : cr.base()};
            const int32_t steps[3] = {luma.step(), chroma.step(), cr.step()};
            got = VariantFor<PlanarFn>(13, c)(nulls == 1 ? nullptr : planes, nulls == 6 ? nullptr : steps,
                                              nulls == 2 ? nullptr : dst.base(), dst.step(), {w, h}, alpha);
        }
        // The status is compared exactly, so an odd size must be reported as such and not as plain
        // success.
        PIXMILL_FUZZ_EXPECT(got == expect, ctx, c, "status");
        PIXMILL_FUZZ_EXPECT(dst.Same(), ctx, c, "destination bytes");
        PIXMILL_FUZZ_EXPECT(luma.Untouched() && chroma.Untouched() && cr.Untouched(), ctx, c, "source written");
    }
    return 0;
}
