// MergePlanes4 (5) and SplitPlanes4 (6) in every tier against their models
// and validation order (the image pointer, the plane array, each plane, then
// the size).
#include "tests/fuzz/fuzz_common.h"
#include "tests/models/planes.h"

using namespace pixmill::fuzz;
using SplitFn = Status(const uint8_t*, int32_t, uint8_t* const*, int32_t, ImageSize);
using MergeFn = Status(const uint8_t* const*, int32_t, uint8_t*, int32_t, ImageSize);

// One input byte stream fixes the whole call: direction, size, null argument, steps and
// placements. The expected status is worked out once from those values. Each runnable tier then
// gets fresh images, the model works on their model() bytes while the tier's variant works on
// base(), and status and bytes are checked.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Input in(data, size);
    const bool split = in.Byte() & 1;
    const int ordinal = split ? 6 : 5;
    const int32_t w = Dimension(in, 320), h = Dimension(in, 12);
    // A width or height below 1 still needs real buffers, so 3 and 2 stand in for allocation only;
    // the call itself receives the unchanged w and h.
    const int aw = w > 0 ? w : 3, ah = h > 0 ? h : 2;
    // 0 none; 1 the interleaved image; 2 the plane array; 3..6 one plane.
    const int nulls = in.OneIn(10) ? 1 + in.Byte() % 6 : 0;
    const int64_t packedStep = Step(in, 4 * int64_t(aw), true), planeStep = Step(in, aw, true);
    Placement pp = Where(in), qp[4];
    for (Placement& p : qp) p = Where(in);
    const uint32_t seed = in.U32();
    // A null outranks a bad size: nulls 4 with w 0 expects StatusNullPointer, not StatusSizeError.
    const Status expect = nulls ? StatusNullPointer : (w < 1 || h < 1) ? StatusSizeError : StatusOk;
    Context ctx;
    ctx.Set("ordinal %d size %dx%d nulls %d steps %lld/%lld offsets %d/%d,%d,%d,%d", ordinal, w, h, nulls,
            (long long)packedStep, (long long)planeStep, pp.offset, qp[0].offset, qp[1].offset, qp[2].offset,
            qp[3].offset);
    for (const TierCase& c : RunnableTiers()) {
        Image packed(4 * size_t(aw), ah, packedStep, pp, seed);
        std::unique_ptr<Image> planes[4];
        // The seed differs per plane, so planes taken in the wrong order do not hold the same
        // bytes.
        for (int k = 0; k < 4; ++k) planes[k] = std::make_unique<Image>(aw, ah, planeStep, qp[k], seed * 7 + k + 1);
        uint8_t* q[4];
        uint8_t* m[4];
        for (int k = 0; k < 4; ++k) {
            // Values 3..6 select planes 0..3; nulls 5, for example, clears q[2] alone.
            q[k] = nulls == 3 + k ? nullptr : planes[k]->base();
            m[k] = planes[k]->model();
        }
        uint8_t* img = nulls == 1 ? nullptr : packed.base();
        Status got;
        if (split) {
            // With an error expected the model is not run, so the model bytes stay as built.
            if (expect == StatusOk)
                pixmill::test::planes_model::ModelSplit(packed.model(), packed.step(), m, planes[0]->step(), {w, h});
            got = VariantFor<SplitFn>(6, c)(img, packed.step(), nulls == 2 ? nullptr : q, planes[0]->step(), {w, h});
        } else {
            if (expect == StatusOk)
                pixmill::test::planes_model::ModelMerge(m, planes[0]->step(), packed.model(), packed.step(), {w, h});
            // Copies the entries after the null was chosen, so a cleared plane reaches the merge
            // too.
            const uint8_t* const cq[4] = {q[0], q[1], q[2], q[3]};
            got = VariantFor<MergeFn>(5, c)(nulls == 2 ? nullptr : cq, planes[0]->step(), img, packed.step(), {w, h});
        }
        PIXMILL_FUZZ_EXPECT(got == expect, ctx, c, "status");
        PIXMILL_FUZZ_EXPECT(packed.Same(), ctx, c, split ? "interleaved source written" : "interleaved bytes");
        for (int k = 0; k < 4; ++k)
            PIXMILL_FUZZ_EXPECT(planes[k]->Same(), ctx, c, split ? "plane bytes" : "plane source written");
    }
    return 0;
}
