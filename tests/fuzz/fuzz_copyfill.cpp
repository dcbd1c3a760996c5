// SetPixels32 (1), CopyImage8 (2) and CopyImage32 (3) in every tier against
// their models and validation order (pointers, then size).
#include "tests/fuzz/fuzz_common.h"
#include "tests/models/copy.h"
#include "tests/models/fill.h"

using namespace pixmill::fuzz;
using CopyFn = Status(const uint8_t*, int32_t, uint8_t*, int32_t, ImageSize);
using FillFn = Status(uint32_t, uint8_t*, int32_t, ImageSize);

// Turns the input into one fill or copy, predicts its status from the null flags and the size, and
// runs it in each runnable tier on newly built guarded images. The fill and copy branches differ
// in signature and model but share the final checks of status and destination; copies are also
// checked for writes to the source. The first mismatch aborts with the description stored in the
// context.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Input in(data, size);
    const int ordinal = 1 + in.Byte() % 3;
    const int bpp = ordinal == 2 ? 1 : 4;
    // Rows up to 1100 bytes (the copies change strategy at 448, 512 and 1024).
    const int32_t w = Dimension(in, ordinal == 2 ? 1100 : 300), h = Dimension(in, 12);
    const int aw = w > 0 ? w : 3, ah = h > 0 ? h : 2;
    // Bit 0 stands for the source and bit 1 for the destination. A fill has no source, so its
    // value is fixed at 2 and no further input byte is read.
    const int nulls = in.OneIn(12) ? (ordinal == 1 ? 2 : 1 + in.Byte() % 3) : 0;
    const int64_t rowBytes = int64_t(bpp) * aw;
    // The source step is decoded for fills too, although they ignore it, which keeps the fields
    // that follow in the same order for all three ordinals.
    const int64_t srcStep = Step(in, rowBytes, true), dstStep = Step(in, rowBytes, true);
    const Placement sp = Where(in), dp = Where(in);
    const uint32_t value = in.U32(), seed = in.U32();
    const Status expect = nulls ? StatusNullPointer : (w < 1 || h < 1) ? StatusSizeError : StatusOk;
    Context ctx;
    ctx.Set("ordinal %d size %dx%d nulls %d steps %lld/%lld offsets %d/%d value %08x", ordinal, w, h, nulls,
            (long long)srcStep, (long long)dstStep, sp.offset, dp.offset, value);
    for (const TierCase& c : RunnableTiers()) {
        Image dst(size_t(rowBytes), ah, dstStep, dp, seed ^ 0x5555u);
        // Stays null for a fill, so the source may be touched only in the copy branch.
        std::unique_ptr<Image> src;
        if (ordinal != 1) src = std::make_unique<Image>(size_t(rowBytes), ah, srcStep, sp, seed);
        Status got;
        if (ordinal == 1) {
            if (expect == StatusOk) pixmill::test::fill_model::ModelFill(value, dst.model(), dst.step(), w, h);
            got = VariantFor<FillFn>(1, c)(value, nulls ? nullptr : dst.base(), dst.step(), {w, h});
        } else {
            // The model copies rows of bytes and needs no pixel size: 10 pixels are 10 bytes for
            // ordinal 2 and 40 for ordinal 3. It runs only when the size is valid, where rowBytes
            // comes from the real width.
            if (expect == StatusOk)
                pixmill::test::copy_model::ModelCopy(src->model(), src->step(), dst.model(), dst.step(), rowBytes, h);
            got = VariantFor<CopyFn>(ordinal, c)((nulls & 1) ? nullptr : src->base(), src->step(),
                                                 (nulls & 2) ? nullptr : dst.base(), dst.step(), {w, h});
            PIXMILL_FUZZ_EXPECT(src->Untouched(), ctx, c, "source written");
        }
        PIXMILL_FUZZ_EXPECT(got == expect, ctx, c, "status");
        PIXMILL_FUZZ_EXPECT(dst.Same(), ctx, c, "destination bytes");
    }
    return 0;
}
