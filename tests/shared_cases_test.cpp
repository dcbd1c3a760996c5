// The shared cases (tests/shared_cases.h) on every tier this processor runs;
// the Windows DLL test runs the same rows through the DLL.
#include <gtest/gtest.h>

#include "tests/harness/tiers.h"
#include "tests/shared_cases.h"

namespace pixmill::test {
namespace {

class SharedCases : public TierTest {};

TEST_P(SharedCases, EveryRow) {
    for (const cases::CaseTable& table : cases::kSharedCaseTables)
        for (size_t i = 0; i < table.count; ++i) {
            const cases::Case& c = table.rows[i];
            void* fn = V<void>(c.ordinal);
            EXPECT_EQ(cases::Run(c, fn, tier()), "") << table.family << ": " << c.what;
        }
}

PIXMILL_ALL_TIERS(SharedCases);

}  // namespace
}  // namespace pixmill::test
