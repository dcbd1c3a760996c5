// Every family's shared cases (see tests/shared_cases/case.h). A family adds
// its header of rows and one line to kSharedCaseTables. Most headers are
// written by tests/shared_cases/make_cases.py from its byte models.
#pragma once
#include <iterator>

#include "tests/shared_cases/case.h"
#include "tests/shared_cases/channels.h"
#include "tests/shared_cases/copy_fill.h"
#include "tests/shared_cases/decode.h"
#include "tests/shared_cases/encode.h"
#include "tests/shared_cases/noise.h"
#include "tests/shared_cases/planes_swap.h"

namespace pixmill::cases {

struct CaseTable {
    const char* family;
    const Case* rows;
    size_t count;
};

inline constexpr CaseTable kSharedCaseTables[] = {
    {"channels", kChannelCases, std::size(kChannelCases)},
    {"copy and fill", kCopyFillCases, std::size(kCopyFillCases)},
    {"planes and swaps", kPlanesSwapCases, std::size(kPlanesSwapCases)},
    {"noise", kNoiseCases, std::size(kNoiseCases)},
    {"encoders", kEncodeCases, std::size(kEncodeCases)},
    {"decoders", kDecodeCases, std::size(kDecodeCases)},
};

}  // namespace pixmill::cases
