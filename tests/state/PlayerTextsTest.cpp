// The summary texts the lobby and the hall share: win rate, experience bar and entrance lines.

#include "state/PlayerTexts.h"

#include <gtest/gtest.h>

#include <climits>

#include "gamedata/player/PlayerInfo.h"
#include "platform/Gbk.h"

TEST(PlayerTexts, WinRateAndExperienceBar) {
    const struct {
        int32_t     wins, draws, losses, battleWins, battleLosses;
        const char* rate;
    } rates[] = {
        {0, 0, 0, 0, 0, "0.00%"},
        {3, 0, 1, 0, 0, "75.00%"},
        {1, 1, 0, 1, 1, "50.00%"},
        {INT_MAX, 0, 0, INT_MAX, 0, "100.00%"},
    };
    for (const auto& r : rates) {
        CPlayerInfo p;
        p.danceWins    = r.wins;
        p.danceDraws   = r.draws;
        p.danceLosses  = r.losses;
        p.battleWins   = r.battleWins;
        p.battleLosses = r.battleLosses;
        EXPECT_EQ(WinRateText(p), r.rate) << r.rate;
    }

    const struct {
        int32_t experience, level, percent;
    } bars[] = {
        {0, 1, 0},      {100, 1, 50},  {400, 2, 50},  {599, 2, 99},  // cut towards zero
        {50, -1, 25},   // a hidden level counts as the first
        {ExperienceOfLevel(198), 198, 100},  // the top level has nothing left to fill
        {0, 500, 0},    // past the table: no division by an empty span
        {0, 0, 0},      // level 0 counts as the first: no division by an empty span
    };
    for (const auto& b : bars) {
        EXPECT_EQ(ExperiencePercent(b.experience, b.level), b.percent)
            << b.experience << " at level " << b.level;
    }
}

TEST(PlayerTexts, TheFirstTierHoldingTheFameGivesTheLine) {
    const EntranceTier tiers[] = {
        {10, 19, "a", "b", 1, false, false},
        {20, 29, "c", "d", 2, true, true},
    };
    EXPECT_FALSE(MakeEntranceLine(tiers, 9, "N"));
    EXPECT_FALSE(MakeEntranceLine(tiers, 30, "N"));
    const auto low = MakeEntranceLine(tiers, 19, "N");
    ASSERT_TRUE(low);
    EXPECT_EQ(GbkToUtf8(low->text), "aN(知名度19b");
    EXPECT_FALSE(low->allChat);
    const auto high = MakeEntranceLine(tiers, 20, "%s");
    ASSERT_TRUE(high);
    EXPECT_EQ(GbkToUtf8(high->text), "c%s(知名度20d");
    EXPECT_EQ(high->colour, 2u);
    EXPECT_TRUE(high->bold);
    EXPECT_TRUE(high->allChat);
}
