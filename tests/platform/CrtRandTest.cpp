#include "platform/CrtRand.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

// The first numbers of the run time's sequence for its default seed and for seed 0.
TEST(CrtRand, MatchesTheRunTimeSequence) {
    CrtSrand(1);
    const int seed1[] = {41, 18467, 6334, 26500, 19169};
    for (const int expected : seed1) {
        EXPECT_EQ(CrtRand(), expected);
    }
    CrtSrand(0);
    const int seed0[] = {38, 7719, 21238, 2437, 8855};
    for (const int expected : seed0) {
        EXPECT_EQ(CrtRand(), expected);
    }
}

TEST(CrtRand, FollowsItsFormulaAndStaysInRange) {
    uint32_t state = 12345;
    CrtSrand(state);
    for (int i = 0; i < 1000; ++i) {
        state       = state * 214013u + 2531011u;
        const int r = CrtRand();
        ASSERT_EQ(r, static_cast<int>((state >> 16) & 0x7FFF));
        ASSERT_LE(r, CRT_RAND_MAX);
    }
}

TEST(CrtRand, EachThreadHasItsOwnState) {
    CrtSrand(7);
    const int mainFirst = CrtRand();
    int       other     = -1;
    std::thread([&] { other = CrtRand(); }).join();  // a new thread starts at seed 1
    EXPECT_EQ(other, 41);
    CrtSrand(7);
    EXPECT_EQ(CrtRand(), mainFirst);
}

}  // namespace
