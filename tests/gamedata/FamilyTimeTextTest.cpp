// The family screens' time texts: check-in values across the day's edges and the 32-bit wrap,
// texts of other shapes, the displays, and the board's title texts.

#include "gamedata/family/FamilyTimeText.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/Gbk.h"

namespace {

TEST(FamilyTimeText, SignedTodayFromMidnightOnAndNeverForAnEmptyText) {
    const uint32_t today = FamilyDateValue("20261217000000");
    struct Case {
        const char* text;
        bool        signedIn;
    };
    for (const Case& c :
         {Case{"20261217000000", true}, Case{"20261217235959", true}, Case{"20261216235959", false},
          Case{"20261130235959", false}, Case{"00000000000000", false},
          Case{"2026121700000", false}, Case{"2026121700000x", false}, Case{"", false}}) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(IsFamilySignedToday(FamilyTimeValue(c.text), today), c.signedIn);
    }
    EXPECT_EQ(FamilyDateValue("202612171200"), today) << "the board's 12 digits name the day too";
}

TEST(FamilyTimeText, ADayThatWrapsThe32BitValueStillCountsItsOwnSignIns) {
    // 9999-12-31 lies far past 2^32 seconds on the game's calendar: the values wrap, and a day
    // whose seconds cross the wrap keeps its order by the signed distance.
    for (const char* day : {"99991231", "20380119", "19700101"}) {
        SCOPED_TRACE(day);
        const std::string text  = std::string(day) + "000000";
        const uint32_t    today = FamilyDateValue(text);
        EXPECT_EQ(FamilyTimeValue(text), today);
        EXPECT_TRUE(IsFamilySignedToday(FamilyTimeValue(std::string(day) + "235959"), today));
        EXPECT_FALSE(IsFamilySignedToday(today - 1, today));
    }
}

TEST(FamilyTimeText, DisplaysCutWhereTheTextHoldsDigitsElseShowItWhole) {
    EXPECT_EQ(FamilyTimeDisplay("20261217093005", true), "2026-12-17  09:30");
    EXPECT_EQ(FamilyTimeDisplay("202612170930", true), "2026-12-17  09:30");
    EXPECT_EQ(FamilyTimeDisplay("202612170930", false), "2026-12-17");
    EXPECT_EQ(FamilyTimeDisplay("00000000000000", true), "0000-00-00  00:00");
    EXPECT_EQ(FamilyTimeDisplay("2026", true), "2026");
    EXPECT_EQ(FamilyTimeDisplay("", false), "");
}

TEST(FamilyTimeText, TitlesCutOnWholeCharactersAndSearchFoldsAsciiOnly) {
    const std::string twenty(20, 'a');
    EXPECT_EQ(FamilyTitlePreview(twenty), twenty);
    // 19 ASCII bytes, then a two-byte character at the 20th byte, then four more.
    const std::string wide = std::string(19, 'a') + Gbk("中") + "bcde";
    ASSERT_EQ(wide.size(), 25u);
    EXPECT_EQ(FamilyTitlePreview(wide), wide.substr(0, 21));

    EXPECT_EQ(FamilyReplyTitle("RE:hello"), "RE:hello");
    const std::string forty(40, 'x');
    EXPECT_EQ(FamilyReplyTitle(forty), "RE:" + forty.substr(0, 37));
    const std::string split = std::string(36, 'x') + Gbk("中");
    EXPECT_EQ(FamilyReplyTitle(split), "RE:" + std::string(36, 'x')) << "no half character";

    EXPECT_TRUE(FamilyTitleContains("xxABCxx", "abc"));
    EXPECT_FALSE(FamilyTitleContains(Gbk("中文"), "x"));
    // 0xC4 0xE3 is not an upper-case form of 0xE4 0xE3: only ASCII letters fold.
    EXPECT_FALSE(FamilyTitleContains("\xC4\xE3", "\xE4\xE3"));
}

TEST(FamilyTimeText, TheShareOfSignedInMembers) {
    EXPECT_EQ(FamilySignedScale(3, 12), "03/12");
    EXPECT_EQ(FamilySignedPercent(3, 12), 25);
    EXPECT_EQ(FamilySignedPercent(12, 12), 100);
    EXPECT_EQ(FamilySignedScale(0, 0), "00/00");
    EXPECT_EQ(FamilySignedPercent(0, 0), 0) << "no members: no division by zero";
}

}  // namespace
