// The banded forms of pixmill.hpp: for every export with independent rows,
// every thread count from 1 to 16 and heights that do not divide evenly,
// exactly the bytes and the status of one call of the C export. Also run
// in the ThreadSanitizer tree, where any report fails the run.
#include <gtest/gtest.h>

#include <vector>

#include "tests/cpp_cases.h"

namespace pixmill::test {
namespace {

void ExpectBandsAsOneCall(const FrameShape& s) {
    for (const Api& api : Apis()) {
        if (!api.banded) continue;
        Frame once(s);
        const Status want = api.c(once);
        const std::vector<uint8_t> wantBytes = once.Bytes();
        for (unsigned threads = 1; threads <= 16; ++threads) {
            Frame banded(s);
            EXPECT_EQ(api.banded(banded, Threads(threads)).status(), want)
                << api.name << " " << s.width << "x" << s.height << " on " << threads;
            EXPECT_TRUE(banded.Bytes() == wantBytes)
                << api.name << " " << s.width << "x" << s.height << " on " << threads;
        }
    }
}

TEST(Bands, SameBytesAndStatusAsOneCall) {
    const FrameShape shapes[] = {
        {37, 51, 37, 51},        // odd both ways: 25 row pairs and a last odd row
        {40, 34, 40, 34},        // even, 17 row pairs
        {38, 23, 38, 23, true},  // bottom-up
        {21, 3, 21, 3},          // fewer row pairs than threads
        {1, 9, 1, 9},            // width 1: too narrow for some exports, not split
    };
    for (const FrameShape& s : shapes) ExpectBandsAsOneCall(s);
}

// Destination rows on top of one another cannot be written at the same
// time; refused calls must not be split either.
TEST(Bands, OverlappingRowsAndRefusedCallsAreOneCall) {
    const FrameShape shapes[] = {
        {24, 13, 24, 13, false, true},   // zero destination steps
        {24, 13, 24, 13, false, false, true},  // null sources
        {0, 13, 0, 13},
    };
    for (const FrameShape& s : shapes) ExpectBandsAsOneCall(s);
}

}  // namespace
}  // namespace pixmill::test
