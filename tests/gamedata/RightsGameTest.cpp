// The nobles game's state: its readers against bodies written from the message tables (counts
// held against the body, replies that replace rather than append), the timers, the row and
// paging indexes, and the log lines with wire names as plain arguments.

#include "gamedata/activity/RightsGame.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "MsgWriter.h"
#include "net/Msg.h"
#include "platform/Gbk.h"

namespace rights_game_test {
namespace {

// Replies are written under id 1; the readers take any.

MsgWriter State(int32_t role, int32_t confuse = 0, int32_t confuseBought = 0) {
    MsgWriter b(1);
    b.i32(role).i32(confuse).i32(confuseBought).i32(4).i32(1).i32(5).i32(6).i32(7).i32(8);
    return b;
}

// A noble's details: interactions, slots, the servants, shield seconds 9, points, shields 2, log.
MsgWriter NobleDetails(int32_t interactions, int32_t slots,
                       const std::vector<CRightsGame::Servant>& servants, int32_t points = 0,
                       const std::vector<CRightsGame::Entry>& log = {}) {
    MsgWriter b(1);
    b.i32(interactions).i32(slots).i32(static_cast<int32_t>(servants.size()));
    for (const auto& s : servants) {
        b.str(s.name).i32(s.timer);
    }
    b.u32(9).i32(points).i32(2).i32(static_cast<int32_t>(log.size()));
    for (const auto& e : log) {
        b.i32(e.type).str(e.first);
        if (e.type == 4) {
            b.str(e.second);
        }
    }
    return b;
}

MsgWriter ServantDetails(const std::string& noble, uint32_t timer) {
    MsgWriter b(1);
    b.i32(0).i32(3).i32(0).str(noble).u32(timer).u32(0).i32(0).i32(0).i32(0);
    return b;
}

CRightsGame Noble(const std::vector<CRightsGame::Servant>& servants, int32_t interactions = 0) {
    CRightsGame game;
    EXPECT_TRUE(game.ReadState(State(CRightsGame::ROLE_NOBLE).Get()));
    EXPECT_TRUE(game.ReadDetails(NobleDetails(interactions, 3, servants).Get()));
    return game;
}

CRightsGame WithRescueList(int32_t names) {
    CRightsGame game;
    MsgWriter   b(1);
    b.i32(names);
    for (int32_t i = 0; i < names; ++i) {
        b.str("F" + std::to_string(i)).str("N" + std::to_string(i));
    }
    b.i32(0);
    std::vector<CRightsGame::Entry> news;
    EXPECT_TRUE(game.ReadRescueList(b.Get(), news));
    return game;
}

// Each rescue list brings the news anew; pushed news and own entries keep the newest up to
// the limit, however many the server sends.
TEST(RightsGame, EachRescueListReplacesTheNewsAndPushedEntriesKeepTheNewest) {
    const auto list = [](int32_t first, int32_t count) {
        MsgWriter b(1);
        b.i32(0).i32(count);
        for (int32_t i = 0; i < count; ++i) {
            b.i32(20).str("n" + std::to_string(first + i));  // type 20: one name
        }
        return b;
    };
    CRightsGame                     game;
    std::vector<CRightsGame::Entry> news;
    for (int32_t n = 0; n < 30; ++n) {
        ASSERT_TRUE(game.ReadRescueList(list(n * 5000, 5000).Get(), news));
    }
    ASSERT_EQ(game.GetNews().size(), CRightsGame::LOG_LIMIT);
    EXPECT_EQ(game.GetNews().back().first, "n149999");
    EXPECT_EQ(news.size(), CRightsGame::LOG_LIMIT) << "the page shows what is kept";
    ASSERT_TRUE(game.ReadRescueList(list(7, 2).Get(), news));
    ASSERT_EQ(game.GetNews().size(), 2u) << "the last list alone";
    EXPECT_EQ(game.GetNews().front().first, "n7");

    for (int32_t n = 0; n < 3 * static_cast<int32_t>(CRightsGame::LOG_LIMIT); ++n) {
        game.AddNews({20, "p" + std::to_string(n), {}});
        game.AddOwnEntry({3, "o" + std::to_string(n), {}});
    }
    EXPECT_EQ(game.GetNews().size(), CRightsGame::LOG_LIMIT);
    EXPECT_EQ(game.GetOwnLog().size(), CRightsGame::LOG_LIMIT);
    EXPECT_EQ(game.GetNews().back().first, "p2999");
    EXPECT_EQ(game.GetOwnLog().front().first, "o2000");
}

TEST(RightsGame, TheStateTakesNineValuesAndTheHallsTwoMoreWhenTheyCome) {
    CRightsGame game;
    EXPECT_TRUE(game.ReadState(State(2, 11, 3).Get()));
    EXPECT_EQ(game.GetRole(), 2);
    EXPECT_EQ(game.GetConfuse(), 11);
    EXPECT_EQ(game.GetConfuseBought(), 3);
    EXPECT_EQ(game.GetRescue(), 4);
    EXPECT_EQ(game.GetConfusePotions(), 5);
    EXPECT_EQ(game.GetSoberPotions(), 6);
    EXPECT_EQ(game.HallRecord()[9], 0);

    MsgWriter hall = State(1);
    hall.i32(5).i32(4);
    EXPECT_TRUE(game.ReadState(hall.Get()));
    EXPECT_EQ(game.HallRecord(), (std::array<int32_t, 11>{1, 0, 0, 4, 1, 5, 6, 7, 8, 5, 4}));

    MsgWriter shortBody(1);
    shortBody.i32(3).i32(1).i32(1).i32(1).i32(1).i32(1).i32(1).i32(1);  // eight
    EXPECT_FALSE(game.ReadState(shortBody.Get()));
    EXPECT_EQ(game.GetRole(), 1);
}

TEST(RightsGame, TheMenusTargetTakesThreeValuesAndAShortOneChangesNothing) {
    CRightsGame game;
    MsgWriter   target(1);
    target.i32(3).i32(6).i32(2);
    EXPECT_TRUE(game.ReadTarget(target.Get()));
    EXPECT_EQ(game.GetTarget().role, 3);
    EXPECT_EQ(game.GetTarget().confused, 6);
    EXPECT_EQ(game.GetTarget().rescued, 2);
    MsgWriter shortBody(1);
    shortBody.i32(1).i32(0);
    EXPECT_FALSE(game.ReadTarget(shortBody.Get()));
    EXPECT_EQ(game.GetTarget().role, 3);
}

TEST(RightsGame, ASecondDetailsReplyReplacesTheServantsAndTheOwnLog) {
    CRightsGame game;
    game.ReadState(State(CRightsGame::ROLE_NOBLE).Get());
    const std::vector<CRightsGame::Servant> two = {{"A", 100}, {"B", 200}};
    const std::vector<CRightsGame::Entry>   log = {{2, "A", ""}, {4, "X", "Y"}};
    for (int pass = 0; pass < 2; ++pass) {
        ASSERT_TRUE(game.ReadDetails(NobleDetails(1, 3, two, 760, log).Get()));
    }
    ASSERT_EQ(game.GetServants().size(), 2u);
    EXPECT_EQ(game.GetServants()[1].name, "B");
    ASSERT_EQ(game.GetOwnLog().size(), 2u);
    EXPECT_EQ(game.GetOwnLog()[1].second, "Y");
    EXPECT_EQ(game.GetServantCount(), 2);
    EXPECT_EQ(game.GetScore(), 760);
    EXPECT_EQ(game.GetShields(), 2);
    EXPECT_EQ(game.GetShieldSeconds(), 9u);
}

TEST(RightsGame, CountsTheBodyCannotHoldChangeNothing) {
    const struct {
        const char* what;
        MsgWriter   body;
    } cases[] = {
        {"a servant count past the body",
         MsgWriter(1).i32(0).i32(3).i32(1000).str("A").i32(5).u32(0).i32(0).i32(0).i32(0)},
        {"a negative servant count",
         MsgWriter(1).i32(0).i32(3).i32(-1).u32(0).i32(0).i32(0).i32(0)},
        {"a log count past the body",
         MsgWriter(1).i32(0).i32(3).i32(0).u32(0).i32(0).i32(0).i32(50).i32(1).str("A")},
        {"a negative log count", MsgWriter(1).i32(0).i32(3).i32(0).u32(0).i32(0).i32(0).i32(-2)},
        {"a log entry cut short",
         MsgWriter(1).i32(0).i32(3).i32(0).u32(0).i32(0).i32(0).i32(2).i32(1).str("A").i32(4).str(
             "B")},
        {"no shield seconds", MsgWriter(1).i32(0).i32(3).i32(0)},
    };
    for (auto c : cases) {
        SCOPED_TRACE(c.what);
        CRightsGame game = Noble({{"Kept", 50}}, 2);
        EXPECT_FALSE(game.ReadDetails(c.body.Get()));
        ASSERT_EQ(game.GetServants().size(), 1u);
        EXPECT_EQ(game.GetServants()[0].name, "Kept");
        EXPECT_EQ(game.GetInteractions(), 2);
    }
    CRightsGame                     game = WithRescueList(2);
    std::vector<CRightsGame::Entry> news;
    EXPECT_FALSE(game.ReadRescueList(MsgWriter(1).i32(99).str("A").str("B").i32(0).Get(), news));
    EXPECT_FALSE(game.ReadRescueList(MsgWriter(1).i32(0).i32(30).i32(1).str("A").Get(), news));
    EXPECT_EQ(game.GetRescueList().size(), 2u);
}

TEST(RightsGame, AServantsCountdownShowsItsTimeAndIsCappedAMinuteShort) {
    const struct {
        uint32_t    sent, stored;
        const char* text;
    } cases[] = {
        {3725, 3725, "01:02:06"},
        {152479, 152419, "42:20:20"},
        {152419, 152419, "42:20:20"},
        {152420, 152360, "42:19:21"},
        {CRightsGame::NO_COUNTDOWN, CRightsGame::NO_COUNTDOWN, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sent);
        CRightsGame game;
        game.ReadState(State(CRightsGame::ROLE_SERVANT).Get());
        ASSERT_TRUE(game.ReadDetails(ServantDetails("Lord", c.sent).Get()));
        EXPECT_EQ(game.GetFreedomTimer(), c.stored);
        EXPECT_EQ(game.CountdownText(), c.text);
        EXPECT_EQ(game.GetNobleName(), "Lord");
        EXPECT_FALSE(game.TakeOwnFreedom());
    }
    CRightsGame game;
    game.ReadState(State(CRightsGame::ROLE_SERVANT).Get());
    game.ReadDetails(ServantDetails("Lord", 0).Get());
    EXPECT_TRUE(game.TakeOwnFreedom());
    EXPECT_FALSE(game.TakeOwnFreedom());
    EXPECT_EQ(game.CountdownText(), "");
}

TEST(RightsGame, AServantsTimerAtZeroIsReportedOnce) {
    CRightsGame game = Noble({{"A", 5}, {"B", 0}});
    EXPECT_EQ(game.TakeDueServants(), std::vector<std::string>{"B"});
    EXPECT_TRUE(game.TakeDueServants().empty());
    EXPECT_EQ(game.GetServants()[1].timer, static_cast<int32_t>(CRightsGame::NO_COUNTDOWN));
}

TEST(RightsGame, RowsFollowTheRoleTheInteractionsAndTheServantCount) {
    const struct {
        int32_t             role, interactions, servants;
        std::array<bool, 3> rows;
    } cases[] = {
        {2, 5, 2, {true, true, false}},
        {2, 6, 2, {false, false, false}},
        {2, 0, 3, {true, true, true}},
        {3, 0, 2, {false, false, false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.role) + "/" + std::to_string(c.interactions));
        CRightsGame game;
        game.ReadState(State(c.role).Get());
        std::vector<CRightsGame::Servant> servants(c.servants, {"S", 9});
        MsgWriter                         b = NobleDetails(c.interactions, 3, servants);
        if (c.role == 3) {
            b = ServantDetails("Lord", 9);
        }
        ASSERT_TRUE(game.ReadDetails(b.Get()));
        for (int32_t row = 0; row < 3; ++row) {
            EXPECT_EQ(game.RowEnabled(row), c.rows[row]) << row;
        }
    }
    CRightsGame servant;
    servant.ReadState(State(3).Get());
    EXPECT_TRUE(servant.CanCurse());
    servant.ReadDetails(
        MsgWriter(1).i32(6).i32(3).i32(0).str("Lord").u32(9).u32(0).i32(0).i32(0).i32(0).Get());
    EXPECT_FALSE(servant.CanCurse());
}

TEST(RightsGame, ReleaseAndRowsHoldTheirIndexesToTheList) {
    CRightsGame game = Noble({{"A", 1}, {"B", 2}, {"C", 3}, {"D", 4}});
    game.SetFirstServantRow(2);
    ASSERT_NE(game.ServantAtRow(1), nullptr);
    EXPECT_EQ(game.ServantAtRow(1)->name, "D");
    EXPECT_EQ(game.ServantAtRow(2), nullptr);  // past the list
    EXPECT_EQ(game.ServantAtRow(-1), nullptr);
    game.RememberRelease("C", 2);
    EXPECT_TRUE(game.OnReleased());
    EXPECT_EQ(game.GetServants().size(), 3u);
    EXPECT_EQ(game.GetServantCount(), 3);
    EXPECT_FALSE(game.OnReleased());  // nothing remembered now: nothing removed
    game.RememberRelease("Z", 7);
    EXPECT_FALSE(game.OnReleased());
    EXPECT_EQ(game.GetServants().size(), 3u);
}

TEST(RightsGame, RescuePagesHoldNineAndARescueKeepsThePageInRange) {
    CRightsGame none = WithRescueList(0);
    EXPECT_EQ(none.RescuePageCount(), 1);
    EXPECT_EQ(none.GetRescuePage(), 1);
    EXPECT_EQ(none.RescueIndexAtRow(0), -1);

    CRightsGame game = WithRescueList(10);
    game.ReadState(State(CRightsGame::ROLE_FREE).Get());
    EXPECT_EQ(game.RescuePageCount(), 2);
    game.SetRescuePage(5);
    EXPECT_EQ(game.GetRescuePage(), 2);
    EXPECT_EQ(game.RescueIndexAtRow(0), 9);
    EXPECT_EQ(game.RescueIndexAtRow(1), -1);
    game.RememberRescue(game.RescueIndexAtRow(0));
    EXPECT_EQ(game.GetPendingRescueName(), "F9");
    EXPECT_TRUE(game.OnRescued());
    EXPECT_EQ(game.RescuePageCount(), 1);
    EXPECT_EQ(game.GetRescuePage(), 1);
    EXPECT_EQ(game.GetRescue(), 3);
    EXPECT_EQ(game.GetSoberPotions(), 5);
    EXPECT_FALSE(game.OnRescued());  // no row remembered: the list stays
    EXPECT_EQ(game.GetRescueList().size(), 9u);
}

TEST(RightsGame, LogLinesTakeWireNamesAsPlainArguments) {
    CRightsGame game;
    game.ReadState(State(CRightsGame::ROLE_SERVANT).Get());
    game.ReadDetails(ServantDetails("Lord", 99).Get());
    const struct {
        CRightsGame::Entry entry;
        const char*        line;
    } own[] = {
        {{4, "Saved", "Hero"}, "【解救】Hero解救了你的侍从Saved。"},
        {{10, "%s%d%n", ""}, "%s%d%n"},
        {{21, "ignored", ""}, "【互动】你在Lord的鞋子里放了一只蟑螂，他吓的魂飞魄散。你经验+1000"},
        {{33, "Boss", ""}, "【互动】Boss派你去做家教，辅导的学生差500分考进清华。Boss经验+1000"},
        {{0, "A", ""}, ""},
        {{51, "A", ""}, ""},
    };
    for (const auto& c : own) {
        SCOPED_TRACE(c.entry.type);
        EXPECT_EQ(game.OwnLine(c.entry), Gbk(c.line));
    }
    const CRightsGame::Entry rescued{9, "Friend", "Helper"};
    EXPECT_EQ(CRightsGame::NewsLine(rescued, true),
              Gbk("【解救】Helper大发慈悲解救了奄奄一息的Friend。"));
    EXPECT_EQ(CRightsGame::NewsLine(rescued, false),
              Gbk("【解救】Friend大发慈悲解救了奄奄一息的Helper。"));
    EXPECT_EQ(CRightsGame::NewsLine({10, "A", ""}, false), "");
}

TEST(RightsGame, EntriesCarryASecondNameOnlyForTheirTypes) {
    const struct {
        bool    news;
        int32_t type;
        bool    second;
    } cases[] = {{false, 4, true}, {false, 5, false}, {true, 9, true}, {true, 10, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.news) + "/" + std::to_string(c.type));
        MsgWriter b(1);
        b.i32(c.type).str("One").str("Two").i32(77);
        CMsg&              msg = b.Get();
        CRightsGame::Entry entry;
        ASSERT_TRUE(c.news ? CRightsGame::ReadNewsEntry(msg, entry)
                           : CRightsGame::ReadOwnEntry(msg, entry));
        EXPECT_EQ(entry.second, c.second ? "Two" : "");
        std::string next;
        if (!c.second) {
            msg >> next;  // the text left for the next reader
            EXPECT_EQ(next, "Two");
        }
    }
}

TEST(RightsGame, TheLastTormentIsTheOneItsResultNames) {
    CRightsGame game = Noble({{"First", 9}, {"Second", 9}});
    game.RememberTorment("First", 12);
    game.RememberTorment("Second", 15);
    EXPECT_EQ(game.PendingTormentLine(),
              Gbk("【互动】你派Second挑大粪，他一不小心滑倒在粪池。你经验+1000"));
}

TEST(RightsGame, ThePurchaseQuestionClimbsToFiftyThousand) {
    const struct {
        bool        rescue;
        int32_t     bought;
        const char* text;
    } cases[] = {
        {false, 0, "这是你今天第1次购买迷惑次数，是否花费5000G币购买一次"},
        {false, 4, "这是你今天第5次购买迷惑次数，是否花费50000G币购买一次"},
        {false, 7, "这是你今天第8次购买迷惑次数，是否花费50000G币购买一次"},
        {true, 3, "这是你今天第4次购买解救次数，是否花费30000G币购买一次"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CRightsGame::PurchaseQuestion(c.rescue, c.bought), Gbk(c.text)) << c.bought;
    }
}

TEST(RightsGame, ACombinedRefreshReadsTheServantsOfTheRoleItBrings) {
    CRightsGame game = Noble({{"Old", 9}});
    MsgWriter   b    = State(CRightsGame::ROLE_NOBLE);
    b.i32(1).i32(4).i32(2).str("A").i32(7).str("B").i32(8).u32(0);
    ASSERT_TRUE(game.ReadRefresh(b.Get()));
    ASSERT_EQ(game.GetServants().size(), 2u);
    EXPECT_EQ(game.GetServants()[0].name, "A");
    EXPECT_EQ(game.GetSlots(), 4);

    MsgWriter servant = State(CRightsGame::ROLE_SERVANT);
    servant.i32(0).i32(0).i32(0).str("Lord").u32(3725).u32(0);
    ASSERT_TRUE(game.ReadRefresh(servant.Get()));
    EXPECT_EQ(game.GetRole(), CRightsGame::ROLE_SERVANT);
    EXPECT_EQ(game.CountdownText(), "01:02:06");

    MsgWriter cut = State(CRightsGame::ROLE_FREE);
    cut.i32(0).i32(0);
    EXPECT_FALSE(game.ReadRefresh(cut.Get()));
    EXPECT_EQ(game.GetRole(), CRightsGame::ROLE_SERVANT);
}

}  // namespace
}  // namespace rights_game_test

// The panel's nobles page and the carnival's game box the same refusals.
TEST(RightsGame, ARefusedPurchaseNamesItsReasonOrTheUnknownErrorAndOneCodeSaysNothing) {
    EXPECT_STREQ(CRightsGame::ShopRefusalText(-3), "G币/M币/积分不足 请检查");
    EXPECT_STREQ(CRightsGame::ShopRefusalText(-99), "未知错误");
    EXPECT_EQ(CRightsGame::ShopRefusalText(-20), nullptr) << "the server has told the player";
    EXPECT_STREQ(CRightsGame::RescueRefusalText(-5), "您今天的解救次数已用完");
    EXPECT_EQ(CRightsGame::RescueRefusalText(-4), nullptr);
}
