// The star agency's model: stars filed by name, id and state with their cursors, levels and
// name colours, the tables and rankings, and the star replies, each read whole before it
// changes anything; buying for a star goes through the password guard.

#include "gamedata/agency/VevivStarData.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "CapturedLinks.h"
#include "CatalogueMsgs.h"
#include "MsgWriter.h"
#include "TestSupport.h"
#include "gamedata/item/DressTables.h"
#include "gamedata/item/ItemInfoMgr.h"
#include "gamedata/player/SecurityPassword.h"
#include "net/MsgIds.h"
#include "platform/Gbk.h"

namespace {

struct WireStar {
    int32_t     id;
    std::string name;
    int32_t     gender = 0;
    int32_t     level  = 1;
    uint32_t    exp    = 0;
    int32_t     state  = 0;
};

MsgWriter StarList(const std::vector<WireStar>& stars, int32_t result = 0) {
    MsgWriter w(MSG_STAR_LIST);
    w.i32(result).i32(static_cast<int32_t>(stars.size()));
    for (const WireStar& s : stars) {
        w.i32(s.id).str(s.name);
        for (int i = 0; i < 6; ++i) {
            w.i32(0);  // six floats, zero either way
        }
        w.i32(s.gender).i32(s.level).i32(static_cast<int32_t>(s.exp)).i32(s.state);
    }
    return w;
}

struct WireItem {
    std::string star;
    int32_t     kind, code, worn, days;
};

MsgWriter StarDress(const std::vector<WireItem>& items, int32_t count = -1) {
    MsgWriter w(MSG_STAR_DRESS);
    w.i32(0);
    for (const int32_t code : {501, 502, 503, 504, 601, 602, 603, 604}) {
        w.i32(code);
    }
    w.i32(count >= 0 ? count : static_cast<int32_t>(items.size()));
    for (const WireItem& i : items) {
        w.str(i.star).i32(i.kind).i32(i.code).i32(i.worn).i32(i.days);
    }
    return w;
}

MsgWriter Result(uint16_t id, int32_t result) {
    MsgWriter w(id);
    w.i32(result);
    return w;
}

std::unique_ptr<CVevivStarInfo> Star(int32_t id, const std::string& name, int32_t state = 0) {
    auto star   = std::make_unique<CVevivStarInfo>();
    star->id    = id;
    star->name  = name;
    star->state = state;
    return star;
}

class StarData : public testing::Test {
protected:
    StarData() {
        ClearDressTables();
        guard.ResetSession();
        EXPECT_TRUE(stars.OnStarListAck(
            StarList({{1, "Ann", 0, 3, 40}, {2, "Bo", 1, 100, 9999}}).Get(), "me"));
    }
    ~StarData() override {
        guard.SetHooks({});
        guard.ResetSession();
        ClearDressTables();
    }
    std::vector<int32_t> Codes(int32_t index, int32_t worn) {
        std::vector<CVevivStarItem> items;
        stars.GetStarItemsByWorn(index, CVevivStarData::ANY_KIND, worn, items);
        std::vector<int32_t> codes;
        for (const CVevivStarItem& i : items) {
            codes.push_back(i.code);
        }
        return codes;
    }

    CSecurityPassword& guard = CSecurityPassword::GetInstance();
    CapturedLinks      links;
    CVevivStarData     stars;
};

TEST_F(StarData, AListKeepsUnlistedStarsAndReplacesNamesakes) {
    ASSERT_EQ(stars.GetStarCount("me"), 2);
    stars.OnStarDressAck(StarDress({{"Ann", 0, 7001, 1, 5}}).Get());
    EXPECT_TRUE(stars.OnStarListAck(StarList({{9, "Ann", 0, 4}}).Get(), "me"));
    ASSERT_EQ(stars.GetStarCount("me"), 2) << "Bo was not listed and stays";
    EXPECT_EQ(stars.FindStarById(1), nullptr) << "the old Ann is gone";
    CVevivStarInfo* const ann = stars.FindStarById(9);
    ASSERT_NE(ann, nullptr);
    EXPECT_EQ(ann->level, 4);
    EXPECT_EQ(ann->worn[1], 7001) << "a relisted star keeps its clothes until the next dress";
    EXPECT_EQ(stars.GetStarPosition(2), 1);

    // Refused, short or over-counted lists change nothing.
    MsgWriter overCounted(MSG_STAR_LIST);
    overCounted.i32(0).i32(1000).i32(5);
    CMsg bad[] = {StarList({{3, "Cy"}}, 1).Get(), overCounted.Get(),
                  StarList({{3, "Cy"}}).Truncated(2)};
    for (CMsg& msg : bad) {
        EXPECT_FALSE(stars.OnStarListAck(msg, "me"));
    }
    EXPECT_EQ(stars.GetStarCount("me"), 2);

    CVevivStarData fresh;
    MsgWriter      longName = StarList({{5, "ABCDEFGHIJ" + Gbk("一二三四五")}});
    ASSERT_TRUE(fresh.OnStarListAck(longName.Get(), "me"));
    EXPECT_EQ(fresh.GetStarAt("me", 0)->name, "ABCDEFGHIJ" + Gbk("一二三四")) << "19 bytes, whole";
}

TEST_F(StarData, PastTheLimitNewStarsAreRefusedAndNamesakesStillReplace) {
    std::vector<WireStar> list;
    for (int32_t i = 0; i < 1200; ++i) {
        list.push_back({100 + i, "s" + std::to_string(i)});
    }
    ASSERT_TRUE(stars.OnStarListAck(StarList(list).Get(), "me"));
    const auto limit = static_cast<int32_t>(CVevivStarData::STAR_LIMIT);
    ASSERT_EQ(stars.GetStarCount("me"), limit);
    EXPECT_NE(stars.FindStar("me", "Ann"), nullptr) << "what came first is kept";
    EXPECT_EQ(stars.FindStarById(100 + 1199), nullptr);
    EXPECT_TRUE(stars.OnStarListAck(StarList({{5000, "Ann", 0, 7}}).Get(), "me"));
    ASSERT_NE(stars.FindStarById(5000), nullptr) << "a namesake replaces the held star";
    EXPECT_EQ(stars.GetStarCount("me"), limit);
    stars.AddStar("pal", Star(6000, "Cy"));
    EXPECT_NE(stars.FindStar("pal", "Cy"), nullptr) << "each agency has its own limit";
}

TEST_F(StarData, StarsAreFiledOnceUnderNameIdAndStateAndCursorsNeverDangle) {
    stars.AddStar("pal", Star(11, "Kim", 2));
    stars.AddStar("pal", Star(12, "Lee", 2));
    stars.AddStar("pal", Star(13, "Max", 0));
    CVevivStarInfo* out = nullptr;
    EXPECT_FALSE(stars.NextStarOfState("pal", 3, out)) << "no star in state 3";
    std::vector<std::string> producing;
    while (stars.NextStarOfState("pal", 2, out)) {
        producing.push_back(out->name);
    }
    EXPECT_EQ(producing, (std::vector<std::string>{"Kim", "Lee"}));

    ASSERT_EQ(stars.GetStarInState("pal", 2, 1)->name, "Lee");
    EXPECT_EQ(stars.GetNextStarInState("pal"), nullptr) << "the last of its state";
    EXPECT_EQ(stars.GetPrevStarInState("pal")->name, "Kim");
    EXPECT_EQ(stars.GetPrevStarInState("pal"), nullptr);
    EXPECT_EQ(stars.GetStarInState("pal", 2, 2), nullptr);

    stars.SetStarState("pal", "Kim", 0);  // the browse cursor's star leaves the state
    EXPECT_EQ(stars.GetCursorStar("pal"), nullptr);
    EXPECT_EQ(stars.GetStarCountInState("pal", 0), 2);
    ASSERT_TRUE(stars.NextStarOfState("pal", 0, out));
    stars.RemoveStarByName("pal", out->name);  // and the enumeration's
    std::vector<std::string> idle;
    while (stars.NextStarOfState("pal", 0, out)) {
        idle.push_back(out->name);
    }
    EXPECT_EQ(idle.size(), 1u);

    // An id moving to another star takes the old holder out; the id index follows.
    stars.AddStar("pal2", Star(12, "Neo"));
    EXPECT_EQ(stars.FindStar("pal", "Lee"), nullptr);
    EXPECT_EQ(stars.FindStarById(12)->name, "Neo");
    stars.RemoveStarById("pal2", 12);
    EXPECT_EQ(stars.FindStarById(12), nullptr);
    EXPECT_EQ(stars.GetStarPosition(12), -1);
    stars.SetStarStateById(12, 1);  // absent: nothing
    stars.ClearAgencies();
    EXPECT_EQ(stars.GetStarCount("me"), 0);
    EXPECT_EQ(stars.FindStarById(2), nullptr);
}

TEST_F(StarData, LevelsStopAtTheCapAndAtTheTablesEnd) {
    for (int32_t level = 1; level <= 101; ++level) {
        stars.SetStarLevelExp(level, level * 10);
    }
    stars.SetStarLevelExp(4, 40);
    uint32_t exp = 0, needed = 0;
    ASSERT_TRUE(stars.GetStarExpProgress(0, exp, needed));  // Ann, level 3, 40
    EXPECT_EQ(needed, 40u);
    EXPECT_TRUE(stars.CanStarLevelUp(0));
    EXPECT_FALSE(stars.CanStarLevelUp(1)) << "level 100 is the cap, whatever the table lists";
    EXPECT_FALSE(stars.GetStarExpProgress(1, exp, needed)) << "level 101 is the last row";
    EXPECT_FALSE(stars.CanStarLevelUp(2));
    EXPECT_TRUE(stars.AnyStarCanLevelUp());
}

TEST(StarNameColor, GrowthPicksOneOfSixColoursAsTheSumIsShown) {
    struct Case {
        float   sum;
        int32_t index;
    };
    for (const Case& c : {Case{2.9f, 0}, Case{3.0f, 0}, Case{3.1f, 1}, Case{4.0f, 1}, Case{7.1f, 5},
                          Case{8.0f, 5}, Case{8.5f, 5}, Case{1e30f, 5}, Case{-4.0f, 0}}) {
        SCOPED_TRACE(c.sum);
        EXPECT_EQ(CVevivStarData::GetStarNameColorIndex(c.sum), c.index);
    }
    CVevivStarInfo star;
    star.growth = {1.0f, 1.0f, 1.1f};
    EXPECT_EQ(CVevivStarData::GetStarNameColor(star), 0xFF3CFF65u);
}

TEST_F(StarData, TablesAndRankingsAnswerNothingOutsideTheirRows) {
    stars.AddShopLevelRow({1, 100, 5, 2, 1});
    std::array<int32_t, 4> row{};
    ASSERT_TRUE(stars.GetShopLevelRow(1, row));
    EXPECT_EQ(row, (std::array<int32_t, 4>{100, 5, 2, 1}));
    for (const int32_t outside : {0, 2, -1}) {
        EXPECT_FALSE(stars.GetShopLevelRow(outside, row));
        EXPECT_EQ(stars.GetShopLevelValue2(outside), 0);
        EXPECT_EQ(stars.GetShopLevelValue3(outside), 0);
    }
    EXPECT_EQ(stars.GetShopLevelValue3(1), 5);

    EXPECT_FALSE(stars.SetMoneyRankEntry(1, 0, "", "500")) << "no name: dropped";
    EXPECT_TRUE(stars.SetMoneyRankEntry(1, 0, "Ann", "500"));
    stars.SetLevelRankEntry(1, 0, "", "7");
    CStarRankEntry entry;
    ASSERT_TRUE(stars.GetRankEntry(CVevivStarData::RANK_LEVEL, 0, entry)) << "kept";
    EXPECT_EQ(entry.rank, "1");
    EXPECT_FALSE(stars.GetRankEntry(CVevivStarData::RANK_MONEY, 1, entry));
    stars.SetRankTotal(CVevivStarData::RANK_MONEY, 21);
    EXPECT_EQ(stars.GetRankPageCount(CVevivStarData::RANK_MONEY), 3);
    stars.SetOwnRank(CVevivStarData::RANK_MONEY, {0, "22", "me", "1"});
    EXPECT_TRUE(stars.IsOwnRankOutsideList(CVevivStarData::RANK_MONEY));

    stars.SetCustomerName(0, "Zoe");
    std::string name;
    EXPECT_TRUE(stars.GetCustomerName(0, name));
    EXPECT_FALSE(stars.GetCustomerName(1, name));
}

TEST_F(StarData, TheDressDressesTheOwnStarsAndTakesOffWhatRanOut) {
    links.sent.clear();
    stars.OnStarDressAck(StarDress({{"Ann", 1, 7001, 1, 5},
                                    {"Ann", 101, 7003, 0, 5},
                                    {"Bo", 7, 7007, 1, 0},
                                    {"Nobody", 1, 7, 1, 0}})
                             .Get());
    EXPECT_EQ(stars.GetDefaultDressItem(1, 0), 501) << "the male defaults come first";
    EXPECT_EQ(stars.GetDefaultDressItem(0, 3), 604);
    EXPECT_EQ(stars.GetDefaultDressItem(1, 4), 0);
    const CVevivStarInfo* const ann = stars.GetStarAt("me", 0);
    EXPECT_EQ(ann->worn[1], 601) << "female default head";
    EXPECT_EQ(ann->worn[2], 7001) << "her coat, worn";
    EXPECT_EQ(stars.GetStarAt("me", 1)->worn[5], 504) << "male default shoes";
    EXPECT_EQ(Codes(0, 1), std::vector<int32_t>{7001});
    EXPECT_EQ(Codes(0, 0), std::vector<int32_t>{7003});
    ASSERT_EQ(links.SentIds(), std::vector<uint16_t>{MSG_STAR_TAKE_OFF_ITEM})
        << "Bo's run-out item; the unknown star's is not asked for";
    EXPECT_EQ(links.sent[0].body,
              std::vector<uint8_t>({'B', 'o', 0, 0x5F, 0x1B, 0, 0, 7, 0, 0, 0}));

    // A count past the body changes nothing and sends nothing.
    links.sent.clear();
    stars.OnStarDressAck(StarDress({{"Ann", 1, 7009, 1, 0}}, 2).Get());
    EXPECT_TRUE(links.sent.empty());
    EXPECT_EQ(Codes(0, 1), std::vector<int32_t>{7001});

    // The record dialog's selected star puts an item on and takes it off.
    stars.SetSelectedStar(0);
    stars.RequestWearItem(7003, 101, "Ann");
    EXPECT_EQ(links.sent.back().flag, 1);
    stars.OnWearItemAck(Result(MSG_STAR_WEAR_ITEM_RESULT, 0).Get());
    EXPECT_EQ(Codes(0, 1), std::vector<int32_t>{7003}) << "the coat of the same part comes off";
    stars.RequestTakeOffItem(7003, 101, "Ann");
    EXPECT_EQ(links.sent.back().flag, 0);
    stars.OnTakeOffItemAck(Result(MSG_STAR_TAKE_OFF_ITEM_RESULT, 0).Get());
    EXPECT_TRUE(Codes(0, 1).empty());
    stars.OnWearItemAck(Result(MSG_STAR_WEAR_ITEM_RESULT, 2).Get());
    EXPECT_EQ(links.boxes, std::vector<std::string>{"1:" + Gbk("请续费")});
}

TEST_F(StarData, BuyingForAStarGoesThroughThePasswordGuard) {
    EXPECT_TRUE(CSecurityPassword::IsGuardedId(MSG_STAR_ITEM_BUY));
    links.sent.clear();
    stars.RequestBuyStarItem(0, "Ann");
    stars.RequestBuyStarItem(-3, "Ann");
    EXPECT_TRUE(links.sent.empty());
    EXPECT_EQ(links.boxes.size(), 2u);
    EXPECT_EQ(links.boxes[0], "1:" + Gbk("请去商城获得商品信息"));

    guard.m_hasPassword           = 1;
    int                   dialogs = 0;
    SecurityPasswordHooks hooks;
    hooks.openDialog  = [&] { ++dialogs; };
    hooks.accountName = [] { return std::string("acct"); };
    guard.SetHooks(std::move(hooks));
    stars.RequestBuyStarItem(77, "Ann");
    EXPECT_TRUE(links.sent.empty()) << "held for the password";
    EXPECT_EQ(dialogs, 1);
    std::string password = "pw";
    guard.OnDialogOk(password);
    MsgWriter verify(MSG_SECURITY_PASSWORD_RESULT);
    verify.u8(0);
    guard.OnVerifyResult(verify.Get());
    ASSERT_EQ(links.sent.size(), 2u);
    EXPECT_EQ(links.sent[1].id, MSG_STAR_ITEM_BUY);
    EXPECT_EQ(links.sent[1].flag, 0);
    EXPECT_EQ(links.sent[1].body, std::vector<uint8_t>({'A', 'n', 'n', 0, 77, 0, 0, 0}));
}

TEST_F(StarData, APurchaseResultSaysWhatHappenedToTheOwnStar) {
    LoadStarDressTableText("7101 hat_manstar_hair.x\n");
    CItemInfoMgr catalogue;
    catalogue.OnMsg(CataloguePage({{55, 7101, "hat"}}, 0).Get());
    RebuildStarItemLists(
        [&](int32_t code, CStarItem& out) { return catalogue.FindStarItem(code, out); });

    const auto bought = [](int32_t result, const std::string& star = "", int32_t goods = 0) {
        MsgWriter w(MSG_STAR_ITEM_BUY_RESULT);
        w.i32(result);
        if (result == 0) {
            w.str(star).i32(1).i32(goods).i32(1).i32(30);
        }
        return w;
    };
    struct {
        CMsg        reply;
        const char* text;
    } cases[] = {
        {bought(0, "Ann", 55).Get(), "购买或续费成功,请去背包查看"},
        {bought(0, "Ann", 56).Get(), "该物品ID错误,请去商城购买"},
        {bought(0, "Stranger", 55).Get(), nullptr},
        {bought(1).Get(), "该人物未找到"},
        {bought(2).Get(), "账号余额不足"},
        {bought(3).Get(), nullptr},
        {CMsg(MSG_STAR_ITEM_BUY_RESULT), nullptr},
        {bought(0, "Ann", 55).Truncated(1), nullptr},
    };
    for (auto& c : cases) {
        links.boxes.clear();
        stars.OnBuyStarItemAck(c.reply);
        EXPECT_EQ(links.boxes, c.text != nullptr ? std::vector<std::string>{"1:" + Gbk(c.text)}
                                                 : std::vector<std::string>{});
    }
    EXPECT_EQ(Codes(0, 1), std::vector<int32_t>{7101});
}

}  // namespace
