// Test-only lookup of the streaming runs by tier (see planes_streamed.h).
#include "copy/planes_streamed.h"

namespace pixmill {
namespace tier0 { MergeStreamedFn MergePlanes4Streamed; }
namespace tier1 { MergeStreamedFn MergePlanes4Streamed; }
namespace tier2 { SplitStreamedFn SplitPlanes4Streamed; MergeStreamedFn MergePlanes4Streamed; }
namespace tier3 { SplitStreamedFn SplitPlanes4Streamed; MergeStreamedFn MergePlanes4Streamed; }
namespace tier4 { SplitStreamedFn SplitPlanes4Streamed; }
namespace tier5 { SplitStreamedFn SplitPlanes4Streamed; MergeStreamedFn MergePlanes4Streamed; }
#ifdef PIXMILL_WITH_TIER5EMU
namespace tier5emu { SplitStreamedFn SplitPlanes4Streamed; MergeStreamedFn MergePlanes4Streamed; }
#endif

// Only takes addresses and runs nothing. It does not check the processor, so the caller must know
// that the tier's instructions are supported before calling through a pointer.
PlaneStreamRoutines PlaneStreamRoutinesOf(int tier, bool emulated) {
    // The flag is tested first and tier is then ignored: (2, true) never yields tier 2's pair.
    if (emulated) {
#ifdef PIXMILL_WITH_TIER5EMU
        return {&tier5emu::SplitPlanes4Streamed, &tier5emu::MergePlanes4Streamed};
#else
        return {nullptr, nullptr};
#endif
    }
    switch (tier) {
        // Test each pointer separately, since a null split can come with a usable merge.
        case 0: return {nullptr, &tier0::MergePlanes4Streamed};
        case 1: return {nullptr, &tier1::MergePlanes4Streamed};
        case 2: return {&tier2::SplitPlanes4Streamed, &tier2::MergePlanes4Streamed};
        case 3: return {&tier3::SplitPlanes4Streamed, &tier3::MergePlanes4Streamed};
        // The mixed pair mirrors the export table, where MergePlanes4 also fills its tier-4 entry
        // from tier 3.
        case 4: return {&tier4::SplitPlanes4Streamed, &tier3::MergePlanes4Streamed};
        case 5: return {&tier5::SplitPlanes4Streamed, &tier5::MergePlanes4Streamed};
        // A tier outside the table, such as -1 or 6, gives two nulls, not the nearest tier.
        default: return {nullptr, nullptr};
    }
}

}  // namespace pixmill
