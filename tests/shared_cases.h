// Every family's shared cases (see tests/shared_cases/case.h). A family adds
// its header of rows and one line to kSharedCaseTables.
#pragma once
#include <iterator>

#include "tests/shared_cases/case.h"
#include "tests/shared_cases/channels.h"

namespace pixmill::cases {

struct CaseTable {
    const char* family;
    const Case* rows;
    size_t count;
};

inline constexpr CaseTable kSharedCaseTables[] = {
    {"channels", kChannelCases, std::size(kChannelCases)},
};

}  // namespace pixmill::cases
