#include <gtest/gtest.h>

#include "CapturedLinks.h"
#include "GbkBytes.h"
#include "MsgWriter.h"
#include "gamedata/player/HonourTitle.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "net/MsgIds.h"

namespace {

struct BadgeLine {
    int32_t code, current;
    uint8_t flag;
    int32_t target;
};

MsgWriter BadgeListMsg(const std::string& nickname, std::initializer_list<BadgeLine> lines) {
    MsgWriter w(MSG_BADGE_LIST);
    w.i32(0).str(nickname).u8(2).i32(static_cast<int32_t>(lines.size()));
    for (const BadgeLine& l : lines) {
        w.i32(l.code).i32(l.current).u8(l.flag).i32(l.target);
    }
    return w;
}

class BadgeBook : public ::testing::Test {
protected:
    void SetUp() override {
        // Two series: 500 (honours 100120, 100121) and 600 (honour 100130).
        mgr.ParseHonourInfo("100120 500 t1 x1\n100121 500 t2 x2\n100130 600 t3 x3\n");
    }
    std::vector<Badge> List(BadgeList list) const {
        const BadgeEntry* const entry = mgr.FindBadgeEntry("Ann");
        if (entry == nullptr) {
            return {};
        }
        switch (list) {
            case BadgeList::Progress:
                return entry->progress;
            case BadgeList::Worn:
                return entry->worn;
            case BadgeList::Earned:
                return entry->earned;
        }
        return {};
    }

    CapturedLinks  links;
    CPlayerInfoMgr mgr;
};

TEST_F(BadgeBook, ProgressFromTheBadgeList) {
    struct Case {
        const char*        what;
        BadgeLine          line;
        std::vector<Badge> progress;
        std::vector<Badge> earned;
        std::vector<Badge> worn;
    };
    const Case cases[] = {
        {"3 of 10, worn",
         {100120, 3, 1, 10},
         {{500, 30, 1}, {500, 0, 0}, {600, 0, 0}},
         {},
         {{500, 30, 1}}},
        {"10 of 10",
         {100120, 10, 0, 10},
         {{100120, 100, 0}, {500, 0, 0}, {600, 0, 0}},
         {{100120, 100, 0}},
         {}},
        {"0 of 0 is complete",
         {100130, 0, 0, 0},
         {{500, 0, 0}, {500, 0, 0}, {100130, 100, 0}},
         {{100130, 100, 0}},
         {}},
        {"29 of 100 is 29 percent, not a hair less",
         {100130, 29, 0, 100},
         {{500, 0, 0}, {500, 0, 0}, {600, 29, 0}},
         {},
         {}},
        {"57 of 100", {100130, 57, 0, 100}, {{500, 0, 0}, {500, 0, 0}, {600, 57, 0}}, {}, {}},
        {"negative current", {100130, -4, 0, 10}, {{500, 0, 0}, {500, 0, 0}, {600, 0, 0}}, {}, {}},
        {"a code of no series", {999, 10, 1, 10}, {{500, 0, 0}, {500, 0, 0}, {600, 0, 0}}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MsgWriter list = BadgeListMsg("Ann", {c.line});
        mgr.OnBadgeList(list.Get());
        EXPECT_EQ(List(BadgeList::Progress), c.progress);
        EXPECT_EQ(List(BadgeList::Earned), c.earned);
        EXPECT_EQ(List(BadgeList::Worn), c.worn);
        uint8_t kind = 0;
        EXPECT_TRUE(mgr.GetBadgeOwnerKind("Ann", kind));
        EXPECT_EQ(kind, 2);
    }
    // The book is kept by the exact nickname.
    int32_t count = 0;
    EXPECT_FALSE(mgr.GetWornBadgeCount("ann", count));
}

TEST_F(BadgeBook, FailedShortAndOverlongListsChangeNothing) {
    MsgWriter first = BadgeListMsg("Ann", {{100120, 3, 1, 10}});
    mgr.OnBadgeList(first.Get());

    MsgWriter unknown(MSG_BADGE_LIST);
    unknown.i32(-1);
    mgr.OnBadgeList(unknown.Get());
    ASSERT_EQ(links.boxes.size(), 1u);
    EXPECT_EQ(links.boxes[0], "1:" + IconvGbk("玩家信息错误"));
    MsgWriter other(MSG_BADGE_LIST);
    other.i32(3).str("Ann");
    mgr.OnBadgeList(other.Get());

    MsgWriter second = BadgeListMsg("Ann", {{100120, 10, 0, 10}});
    CMsg      cut    = second.Truncated(1);
    mgr.OnBadgeList(cut);
    MsgWriter lying(MSG_BADGE_LIST);
    lying.i32(0).str("Ann").u8(0).i32(1 << 28).i32(100120).i32(10).u8(0).i32(10);
    mgr.OnBadgeList(lying.Get());

    EXPECT_EQ(List(BadgeList::Progress),
              (std::vector<Badge>{{500, 30, 1}, {500, 0, 0}, {600, 0, 0}}));
    EXPECT_EQ(links.boxes.size(), 1u);
}

// Badge lists of ever new names keep one book a player the client may know, and a forgotten
// player's book goes with his record.
TEST_F(BadgeBook, BooksStayWithinTheirLimitAndGoWithAForgottenPlayer) {
    CPlayerInfo ann;
    SetText(ann.nickname, "Ann");
    mgr.AddPlayer(ann, false, false);
    mgr.OnBadgeList(BadgeListMsg("Ann", {{100120, 3, 1, 10}}).Get());
    mgr.RemovePlayer("Ann");
    EXPECT_EQ(mgr.FindBadgeEntry("Ann"), nullptr);

    const int32_t limit = static_cast<int32_t>(CPlayerInfoMgr::BADGE_BOOK_LIMIT);
    for (int32_t i = 0; i <= limit; ++i) {
        mgr.OnBadgeList(BadgeListMsg("p" + std::to_string(i), {}).Get());
    }
    EXPECT_NE(mgr.FindBadgeEntry("p" + std::to_string(limit - 1)), nullptr);
    EXPECT_EQ(mgr.FindBadgeEntry("p" + std::to_string(limit)), nullptr) << "past the limit";
    mgr.OnBadgeList(BadgeListMsg("p0", {{100120, 10, 1, 10}}).Get());
    EXPECT_EQ(mgr.FindBadgeEntry("p0")->earned.size(), 1u) << "a kept book is still renewed";
}

TEST_F(BadgeBook, WornBadges) {
    int32_t count = 0;
    EXPECT_FALSE(mgr.SetWornBadge("Ann", 100168, 1));  // no book yet
    mgr.ResetBadgeEntry("Ann");
    EXPECT_TRUE(mgr.SetWornBadge("Ann", 100168, 1));
    EXPECT_TRUE(mgr.SetWornBadge("Ann", 555, 1));
    // One special badge at most: wearing another takes the first off.
    EXPECT_TRUE(mgr.SetWornBadge("Ann", 100169, 1));
    EXPECT_EQ(List(BadgeList::Worn), (std::vector<Badge>{{555, 100, 1}, {100169, 100, 1}}));
    EXPECT_FALSE(mgr.SetWornBadge("Ann", 100170, 0));  // not worn
    EXPECT_TRUE(mgr.SetWornBadge("Ann", 555, 0));
    ASSERT_TRUE(mgr.GetWornBadgeCount("Ann", count));
    EXPECT_EQ(count, 1);

    MsgWriter worn(MSG_WORN_BADGES);
    worn.str("Ann").u8(0).i32(2).i32(100169).i32(0).u8(0).i32(0).i32(777).i32(0).u8(1).i32(0);
    mgr.OnWornBadges(worn.Get());
    EXPECT_EQ(mgr.m_badgesChanged, 1);
    EXPECT_EQ(List(BadgeList::Worn), (std::vector<Badge>{{777, 100, 1}}));

    int32_t code = 0, percent = 0;
    EXPECT_TRUE(mgr.GetBadge("Ann", 0, 1, code, percent));
    EXPECT_EQ(code, 777);
    EXPECT_FALSE(mgr.GetBadge("Ann", 1, 1, code, percent));
    EXPECT_FALSE(mgr.GetBadge("Ann", 0, 3, code, percent));
    EXPECT_FALSE(mgr.GetBadge("Ann", -1, 0, code, percent));
    EXPECT_TRUE(mgr.FindBadgePercent("Ann", 0, 600, percent));
    EXPECT_EQ(percent, 0);
    EXPECT_FALSE(mgr.FindBadgePercent("Ann", 2, 600, percent));

    EXPECT_TRUE(CPlayerInfoMgr::IsSpecialItemCode(102028));
    EXPECT_FALSE(CPlayerInfoMgr::IsSpecialItemCode(100173));
    EXPECT_TRUE(CPlayerInfoMgr::IsSpecialItemCodeB(101273));
    EXPECT_TRUE(CPlayerInfoMgr::IsSpecialItemCodeB(101307));
    EXPECT_FALSE(CPlayerInfoMgr::IsSpecialItemCodeB(101283));
}

TEST(HonourTitle, PuzzleLevels) {
    struct Case {
        int32_t count;
        uint8_t level;
    };
    const Case cases[] = {{0, 1},   {4, 1},   {5, 2},   {29, 2},     {30, 3}, {99, 3},
                          {100, 4}, {299, 4}, {300, 5}, {100000, 5}, {-1, 0}};
    for (const Case c : cases) {
        SCOPED_TRACE(c.count);
        CPlayerInfo player;
        player.puzzleCount = c.count;
        EXPECT_EQ(CHonourTitle(&player, CHonourTitle::KIND_PUZZLE).GetLevel(), c.level);
    }
    CPlayerInfo player;
    EXPECT_EQ(CHonourTitle(&player, 12345).GetLevel(), 0);
    EXPECT_EQ(CHonourTitle(&player, 12345).FindTable(), nullptr);
}

TEST(HonourTitle, TitleBytes) {
    struct Case {
        int         titleByte;
        const char* title;  // null: no title
    };
    const Case cases[] = {
        {180, "不显示"}, {181, "碎片收集者"}, {183, "爱拼才会赢"}, {184, "拼图达人"},
        {185, ""},       {186, nullptr},      {199, nullptr},      {200, nullptr},
        {0, nullptr},    {1, nullptr},        {179, nullptr},      {255, nullptr},
    };
    for (const Case c : cases) {
        SCOPED_TRACE(c.titleByte);
        CPlayerInfo player;
        player.titleByte = static_cast<uint8_t>(c.titleByte);
        const HonourTitleRow* const row =
            CHonourTitle(&player, CHonourTitle::KIND_PUZZLE).GetWornTitle();
        if (c.title == nullptr) {
            EXPECT_EQ(row, nullptr);
        } else {
            ASSERT_NE(row, nullptr);
            EXPECT_EQ(row->title, IconvGbk(c.title));
        }
    }
}

}  // namespace
