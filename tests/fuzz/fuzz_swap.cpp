// SwapChannels3 (18, also in place) and SwapChannels3To4 (19) in every tier
// against their models and validation orders: 18 checks pointers, steps
// (zero refused), size, the order pointer, then entries 0..2; 19 checks the
// pointers with the order pointer, size, steps, then entries (negative refused).
#include "tests/fuzz/fuzz_common.h"
#include "tests/models/swap.h"

using namespace pixmill::fuzz;
using Swap3Fn = Status(const uint8_t*, int32_t, uint8_t*, int32_t, ImageSize, const int32_t*);
using Swap3To4Fn = Status(const uint8_t*, int32_t, uint8_t*, int32_t, ImageSize, const int32_t*, uint8_t);

namespace {
// An order entry: mostly in range, sometimes any value.
int32_t Entry(Input& in, int range) {
    // The 16 byte values 240..255 each pick one table slot, so the table must keep exactly 16
    // entries. Lower bytes are reduced by range: 239 gives 2 for range 3 and 4 for range 5.
    const uint8_t k = in.Byte();
    if (k >= 240) {
        static const int32_t kOdd[] = {-1, INT_MIN, 3, 4, INT_MAX, -2, 5, 255, 256, -256, 1000, INT_MIN + 1,
                                       2,  0,       1, 3};
        return kOdd[k - 240];
    }
    return k % range;
}
}  // namespace

// Decodes one call, derives its expected status by the ordinal's own check order, then repeats the
// call on newly built images for each runnable tier. The model runs just when success is expected.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Input in(data, size);
    const bool wide = in.Byte() & 1;
    const int ordinal = wide ? 19 : 18;
    // In place is limited to ordinal 18, whose source and destination pixels are both four bytes;
    // ordinal 19 goes from three bytes to four. For 19 the test short-circuits and takes nothing
    // from the input here.
    const bool inPlace = !wide && in.OneIn(4);
    const int32_t w = Dimension(in, 320), h = Dimension(in, 12);
    // Keeps the buffers non-empty for a refused size; w and h still go to the call as drawn.
    const int aw = w > 0 ? w : 3, ah = h > 0 ? h : 2;
    // 0 none; bit 0 source, bit 1 destination, bit 2 order.
    const int nulls = in.OneIn(12) ? 1 + in.Byte() % 7 : 0;
    const int srcBpp = wide ? 3 : 4;
    const int64_t srcStep = Step(in, int64_t(srcBpp) * aw, true);
    // One buffer has one step, so an in-place run reuses the source's instead of drawing another.
    const int64_t dstStep = inPlace ? srcStep : Step(in, 4 * int64_t(aw), true);
    const Placement sp = Where(in), dp = Where(in);
    int32_t order[4];
    // Four entries are drawn for both ordinals, but 18 is judged on the first three alone.
    for (int k = 0; k < 4; ++k) order[k] = Entry(in, wide ? 5 : 3);  // 19: 4 and above keep the byte
    const uint8_t fill = in.Byte();
    const uint32_t seed = in.U32();

    // The bits combine: nulls 5 clears both the source and the order pointer.
    const bool nullImage = (nulls & 1) || (nulls & 2), nullOrder = nulls & 4;
    const bool zeroStep = srcStep == 0 || dstStep == 0, badSize = w < 1 || h < 1;
    Status expect = StatusOk;
    if (!wide) {
        bool badEntry = false;
        for (int k = 0; k < 3; ++k) badEntry |= order[k] < 0 || order[k] > 2;
        // The order of these tests is what is being checked. With only the order pointer null and
        // w 0, ordinal 18 expects StatusSizeError, because size comes before the order pointer,
        // while 19 expects StatusNullPointer.
        expect = nullImage ? StatusNullPointer
                 : zeroStep ? StatusStepError
                 : badSize ? StatusSizeError
                 : nullOrder ? StatusNullPointer
                 : badEntry ? StatusChannelOrderError
                            : StatusOk;
    } else {
        bool badEntry = false;
        // No upper limit applies here: INT_MAX is accepted and -1 is refused.
        for (int k = 0; k < 4; ++k) badEntry |= order[k] < 0;
        // Size precedes steps, the reverse of 18: a zero step with a zero width gives
        // StatusSizeError here and StatusStepError there.
        expect = (nullImage || nullOrder) ? StatusNullPointer
                 : badSize ? StatusSizeError
                 : zeroStep ? StatusStepError
                 : badEntry ? StatusChannelOrderError
                            : StatusOk;
    }
    Context ctx;
    ctx.Set("ordinal %d%s size %dx%d nulls %d steps %lld/%lld offsets %d/%d order %d,%d,%d,%d fill %d", ordinal,
            inPlace ? " in place" : "", w, h, nulls, (long long)srcStep, (long long)dstStep, sp.offset, dp.offset,
            order[0], order[1], order[2], order[3], fill);
    for (const TierCase& c : RunnableTiers()) {
        Image src(size_t(srcBpp) * aw, ah, srcStep, sp, seed);
        std::unique_ptr<Image> dstImage;
        // A different seed gives the destination its own starting bytes rather than the source's
        // stream. In place, dstImage stays null and dst refers to src.
        if (!inPlace) dstImage = std::make_unique<Image>(4 * size_t(aw), ah, dstStep, dp, seed ^ 0x5555u);
        Image& dst = inPlace ? src : *dstImage;
        const uint8_t* s = (nulls & 1) ? nullptr : src.base();
        uint8_t* d = (nulls & 2) ? nullptr : dst.base();
        const int32_t* o = nullOrder ? nullptr : order;
        Status got;
        if (!wide) {
            // In place, both model pointers are the same, so the model has to handle overlapping
            // source and destination as well.
            if (expect == StatusOk)
                pixmill::test::swap_model::ModelSwap3(src.model(), src.step(), dst.model(), dst.step(), {w, h}, order);
            got = VariantFor<Swap3Fn>(18, c)(s, src.step(), d, dst.step(), {w, h}, o);
        } else {
            if (expect == StatusOk)
                pixmill::test::swap_model::ModelSwap3To4(src.model(), src.step(), dst.model(), dst.step(), {w, h},
                                                         order, fill);
            got = VariantFor<Swap3To4Fn>(19, c)(s, src.step(), d, dst.step(), {w, h}, o, fill);
        }
        PIXMILL_FUZZ_EXPECT(got == expect, ctx, c, "status");
        PIXMILL_FUZZ_EXPECT(dst.Same(), ctx, c, "destination bytes");
        // In place the source is the destination and is meant to change, so this check applies to
        // separate images alone.
        if (!inPlace) PIXMILL_FUZZ_EXPECT(src.Untouched(), ctx, c, "source written");
    }
    return 0;
}
