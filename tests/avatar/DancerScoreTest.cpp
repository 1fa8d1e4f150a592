// The dancer's score record: miss milestones and the two rates.

#include <gtest/gtest.h>

#include "avatar/Dancer.h"

namespace {

// Checks a dancer's counters without a figure: the model is null, and fields are set directly
// before the methods are called. AddMisses returns the milestone in its low 16 bits; going from 18
// to 53 misses passes milestones 1 and 2 and reports the lower. With life at the floor of -150
// none is reported, though the misses are still added.
TEST(DancerScore, MissMilestonesAreTheLowestCrossedAndNoneAtTheFloor) {
    struct Case {
        uint32_t before, added;
        int32_t  life;
        uint32_t milestone;
    };
    const Case cases[] = {
        {9, 1, 0, 0},
        {10, 1, 0, DANCER_NO_MILESTONE},
        {8, 5, 0, 0},
        {18, 35, 0, 1},
        {49, 1, 0, 2},
        {99, 1, 0, 3},
        {100, 1, 0, DANCER_NO_MILESTONE},
        {5, 0, 0, DANCER_NO_MILESTONE},
        {9, 1, -150, DANCER_NO_MILESTONE},
        {9, 1, -149, 0},
    };
    for (const Case& c : cases) {
        CDancer dancer(0, nullptr);
        dancer.miss = c.before;
        dancer.life = c.life;
        EXPECT_EQ(dancer.AddMisses(c.added) & 0xFFFF, c.milestone) << c.before << " +" << c.added;
        EXPECT_EQ(dancer.miss, c.before + c.added) << "misses count at the floor too";
    }
}

TEST(DancerScore, RatesArePercentagesOfAllJudgements) {
    CDancer dancer(0, nullptr);
    EXPECT_EQ(dancer.GetHitRate(), 0.0) << "no judgement reaches no threshold";
    dancer.perfect = 90;
    dancer.cool    = 5;
    dancer.bad     = 3;
    dancer.miss    = 2;
    // There are 90 + 5 + 3 + 2 = 100 judgements: perfect and cool give 95 percent, perfect alone
    // 90.
    EXPECT_DOUBLE_EQ(dancer.GetHitRate(), 95.0);
    EXPECT_DOUBLE_EQ(dancer.GetPerfectRate(), 90.0);
    dancer.StampJudgeTime(1234);
    EXPECT_EQ(dancer.lastWarnTime, 1234u);
    dancer.gaugeThreshold[2] = 250;
    EXPECT_EQ(dancer.GetCounter(2), 250);
    EXPECT_EQ(dancer.GetCounter(3), 0);
    EXPECT_EQ(dancer.GetCounter(-1), 0);
}

}  // namespace
