/*
 * Decides which tier cases this processor can run and keeps the tally printed at the end.
 * TierTest::SetUp asks WhyNotRunnable, then records the case as run or skipped; both sets are
 * shared under gMutex. A listener registered during static initialisation prints them when the
 * test program ends.
 */
#include "tests/harness/tiers.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>

#include "frame/features.h"

namespace pixmill::test {
namespace {

std::mutex gMutex;
// Sets, because many tests record the same tier and each label should print once.
std::set<std::string> gRan, gSkipped;

std::string Label(const TierCase& c) {
    return c.emulated ? "tier5emu" : "tier" + std::to_string(c.tier);
}

// Prints which tiers executed and which were skipped once the run ends.
class TierReport : public ::testing::EmptyTestEventListener {
    void OnTestProgramEnd(const ::testing::UnitTest&) override {
        std::lock_guard<std::mutex> lock(gMutex);
        std::string ran, skipped;
        for (const auto& s : gRan) ran += " " + s;
        // A label found in both sets is listed as executed only.
        for (const auto& s : gSkipped)
            if (!gRan.count(s)) skipped += " " + s;
        std::printf("[ tiers    ] executed:%s\n", ran.empty() ? " none" : ran.c_str());
        std::printf("[ tiers    ] skipped:%s\n", skipped.empty() ? " none" : skipped.c_str());
    }
};

// Append hands the listener to GoogleTest, which deletes it.
const bool kRegistered = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new TierReport);
    return true;
}();

}  // namespace

const std::vector<TierCase>& AllTierCases() {
    static const std::vector<TierCase> cases = {{0, false}, {1, false}, {2, false}, {3, false},
                                                {4, false}, {5, false}, {5, true}};
    return cases;
}

// The label becomes part of the test name, so the two tier-5 cases need different ones.
std::string TierCaseName(const ::testing::TestParamInfo<TierCase>& info) { return Label(info.param); }

std::string WhyNotRunnable(const TierCase& c) {
    const int supported = SupportedTier();
    if (c.emulated) {
        if (!Tier5EmulationBuilt()) return "tier-5 emulation not built";
        // PIXMILL_TEST_TIER5EMU=1 runs the emulated tier 5 beside the native
        // one, so its logic is checked on an AVX-512 processor too.
        const char* force = std::getenv("PIXMILL_TEST_TIER5EMU");
        // With native tier 5 the emulation runs only on request. Without the variable, support 5
        // gives this reason, 4 runs the emulation, and 3 reaches the next refusal.
        if (supported >= 5 && !(force && std::strcmp(force, "1") == 0)) return "tier 5 runs natively here";
        if (supported < 4) return "the emulated tier 5 needs an AVX2 processor";
        return "";
    }
    // On a processor supporting tier 4, cases 0..4 run and native tier 5 gets this reason.
    if (c.tier > supported)
        return "processor runs tiers up to " + std::to_string(supported) + " only";
    return "";
}

void RecordTierRun(const TierCase& c) {
    std::lock_guard<std::mutex> lock(gMutex);
    gRan.insert(Label(c));
}
void RecordTierSkip(const TierCase& c) {
    std::lock_guard<std::mutex> lock(gMutex);
    gSkipped.insert(Label(c));
}

}  // namespace pixmill::test
