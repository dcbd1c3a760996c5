// Runs behaviour tests over every tier. Each parameterised test is
// instantiated for tiers 0..5 and for the emulated tier 5; a tier this
// processor cannot execute is reported as skipped (never as a pass), and the
// program ends with a line naming the tiers that ran and those skipped.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frame/registry.h"
#include "pixmill.h"

namespace pixmill::test {

struct TierCase {
    int tier;
    bool emulated;  // tier-5 logic built for this processor with emulated AVX-512
};

const std::vector<TierCase>& AllTierCases();
std::string TierCaseName(const ::testing::TestParamInfo<TierCase>& info);
// Why `c` cannot run here, or empty when it can.
std::string WhyNotRunnable(const TierCase& c);
void RecordTierRun(const TierCase& c);
void RecordTierSkip(const TierCase& c);

// The variant of export `ordinal` for a tier case, typed as the export.
template <typename Fn>
Fn* Variant(int ordinal, const TierCase& c) {
    void* p = c.emulated ? EmulatedTier5Variant(ordinal) : TierVariant(ordinal, c.tier);
    return reinterpret_cast<Fn*>(p);
}

class TierTest : public ::testing::TestWithParam<TierCase> {
protected:
    void SetUp() override {
        const std::string why = WhyNotRunnable(GetParam());
        if (!why.empty()) {
            RecordTierSkip(GetParam());
            GTEST_SKIP() << why;
        }
        RecordTierRun(GetParam());
    }
    int tier() const { return GetParam().tier; }
    template <typename Fn>
    Fn* V(int ordinal) const {
        Fn* f = Variant<Fn>(ordinal, GetParam());
        EXPECT_NE(f, nullptr) << "no variant for ordinal " << ordinal;
        return f;
    }
};

}  // namespace pixmill::test

// Instantiates a TierTest-derived fixture over every tier case.
#define PIXMILL_ALL_TIERS(Fixture)                                                                    \
    INSTANTIATE_TEST_SUITE_P(Tiers, Fixture, ::testing::ValuesIn(::pixmill::test::AllTierCases()), \
                             ::pixmill::test::TierCaseName)
