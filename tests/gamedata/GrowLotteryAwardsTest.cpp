// The growth lottery's prize table: levels, one code for both genders or one each, and the lines
// it cannot use.

#include <gtest/gtest.h>

#include "gamedata/house/GrowLotteryAwards.h"

namespace {

TEST(GrowLotteryAwards, LevelsHoldTheirPrizesInFileOrder) {
    const GrowLotteryAwards awards = ParseGrowLotteryAwards(
        "Level 3\r\n100001 100002\r\n150000\r\n\r\nLevel 1\n7\tx\nLevel 4\n");
    ASSERT_EQ(awards.size(), 3u);
    ASSERT_EQ(awards.at(3).size(), 2u);
    EXPECT_EQ(awards.at(3)[0].For(true), 100001);
    EXPECT_EQ(awards.at(3)[0].For(false), 100002);
    EXPECT_EQ(awards.at(3)[1].For(true), 150000) << "one code serves both";
    EXPECT_EQ(awards.at(3)[1].For(false), 150000);
    EXPECT_TRUE(awards.at(1).empty()) << "\"7 x\" is no prize";
    EXPECT_TRUE(awards.at(4).empty());
}

TEST(GrowLotteryAwards, LinesItCannotUseAreSkipped) {
    struct Case {
        const char* text;
        size_t      prizesOfLevel2;
    };
    const Case cases[] = {
        {"100 200\nLevel 2\n300\n", 1},                  // a prize before any level
        {"Level\n300\nLevel 2\n300\n", 1},               // a level without its number
        {"Level two\nLevel 2\n12ab\n99999999999\n", 0},  // numbers that are none
        {"Level 2\n300 400 500\n", 1},                   // a third token is ignored
        {"", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const GrowLotteryAwards awards = ParseGrowLotteryAwards(c.text);
        const auto              level  = awards.find(2);
        EXPECT_EQ(level == awards.end() ? 0 : level->second.size(), c.prizesOfLevel2);
        EXPECT_LE(awards.size(), 1u);
    }
}

}  // namespace
