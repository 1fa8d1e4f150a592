// The star-agency data as far as the shop uses it: the own star list and the stars' dress read
// from the server, checked before they change anything; buying for a star through the password
// guard; and the purchase result's texts.

#include "gamedata/VevivStarData.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "CatalogueMsgs.h"
#include "MsgWriter.h"
#include "TestSupport.h"
#include "gamedata/DressTables.h"
#include "gamedata/ItemInfoMgr.h"
#include "gamedata/SecurityPassword.h"
#include "net/MsgIds.h"

namespace {

struct WireStar {
    int32_t     id;
    std::string name;
    int32_t     gender;
};

MsgWriter StarList(const std::vector<WireStar>& stars, int32_t result = 0) {
    MsgWriter w(MSG_STAR_LIST);
    w.i32(result).i32(static_cast<int32_t>(stars.size()));
    for (const WireStar& s : stars) {
        w.i32(s.id).str(s.name);
        for (int i = 0; i < 6; ++i) {
            w.i32(0);  // six floats, zero either way
        }
        w.i32(s.gender).i32(3).i32(0).i32(0);
    }
    return w;
}

struct WireItem {
    std::string star;
    int32_t     kind, code, worn, days;
};

MsgWriter StarDress(const std::vector<WireItem>& items) {
    MsgWriter w(MSG_STAR_FOLLOW_UP);
    w.i32(0);
    for (const int32_t code : {501, 502, 503, 504, 601, 602, 603, 604}) {
        w.i32(code);
    }
    w.i32(static_cast<int32_t>(items.size()));
    for (const WireItem& i : items) {
        w.str(i.star).i32(i.kind).i32(i.code).i32(i.worn).i32(i.days);
    }
    return w;
}

MsgWriter BuyResult(int32_t result, const std::string& star = "", int32_t goods = 0) {
    MsgWriter w(MSG_STAR_ITEM_BUY_RESULT);
    w.i32(result);
    if (result == 0) {
        w.str(star).i32(1).i32(goods).i32(1).i32(30);
    }
    return w;
}

class StarData : public testing::Test {
protected:
    StarData() {
        ClearDressTables();
        guard.ResetSession();
        stars.OnStarList(StarList({{1, "Ann", 0}, {2, "Bo", 1}}).Get(), "me");
    }
    ~StarData() override {
        guard.SetHooks({});
        guard.ResetSession();
        ClearDressTables();
    }
    std::vector<std::pair<int32_t, int32_t>> Worn(const char* name) {
        std::vector<std::pair<int32_t, int32_t>> out;
        for (int32_t i = 0; i < stars.GetStarCount("me"); ++i) {
            if (stars.GetStar("me", i)->name == name) {
                stars.GetStarItems(*stars.GetStar("me", i), 255, 1, out);
            }
        }
        return out;
    }

    CSecurityPassword& guard = CSecurityPassword::GetInstance();
    CapturedLinks      links;
    CVevivStarData     stars;
};

TEST_F(StarData, TheOwnStarsAndTheirDressComeFromTheServer) {
    ASSERT_EQ(stars.GetStarCount("me"), 2);
    EXPECT_EQ(stars.GetStarCount("other"), 0);
    EXPECT_EQ(stars.GetStar("me", 1)->gender, 1);
    EXPECT_EQ(stars.GetStar("me", 2), nullptr);
    EXPECT_EQ(stars.GetStar("me", -1), nullptr);

    stars.OnFollowUp(
        StarDress({{"Ann", 1, 7001, 1, 5}, {"Ann", 3, 7003, 0, 5}, {"Nobody", 1, 7, 1, 5}}).Get());
    EXPECT_EQ(stars.GetDefaultPart(1, 0), 501) << "the male defaults come first";
    EXPECT_EQ(stars.GetDefaultPart(0, 3), 604);
    EXPECT_EQ(stars.GetDefaultPart(7, 3), 604) << "any other gender value is female";
    EXPECT_EQ(stars.GetDefaultPart(1, 4), 0);
    EXPECT_EQ(Worn("Ann"), (std::vector<std::pair<int32_t, int32_t>>{{1, 7001}}));

    // A list that lacks a star keeps it; a listed one replaces it and keeps its items.
    stars.OnStarList(StarList({{9, "Ann", 1}}).Get(), "me");
    ASSERT_EQ(stars.GetStarCount("me"), 2);
    EXPECT_EQ(stars.GetStar("me", 0)->id, 9);
    EXPECT_EQ(Worn("Ann").size(), 1u);

    // Refused, short or over-counted replies change nothing.
    stars.OnStarList(StarList({{3, "Cy", 0}}, 1).Get(), "me");
    MsgWriter overCounted(MSG_STAR_LIST);
    overCounted.i32(0).i32(1000).i32(5);
    stars.OnStarList(overCounted.Get(), "me");
    MsgWriter cut = StarList({{3, "Cy", 0}});
    CMsg      shortList(MSG_STAR_LIST);
    shortList.WriteData(cut.Get().GetBody(), cut.Get().GetBodySize() - 2);
    stars.OnStarList(shortList, "me");
    EXPECT_EQ(stars.GetStarCount("me"), 2);
    EXPECT_EQ(stars.GetStarListCount(), 5u);
}

TEST_F(StarData, BuyingForAStarGoesThroughThePasswordGuard) {
    EXPECT_TRUE(CSecurityPassword::IsGuardedId(MSG_STAR_ITEM_BUY));
    links.sent.clear();  // the list's follow-up request
    EXPECT_FALSE(stars.BuyForStar(0, "Ann"));
    EXPECT_FALSE(stars.BuyForStar(-3, "Ann"));
    EXPECT_TRUE(links.sent.empty());

    guard.m_hasPassword           = 1;
    int                   dialogs = 0;
    SecurityPasswordHooks hooks;
    hooks.openDialog  = [&] { ++dialogs; };
    hooks.accountName = [] { return std::string("acct"); };
    guard.SetHooks(std::move(hooks));
    EXPECT_TRUE(stars.BuyForStar(77, "Ann"));
    EXPECT_TRUE(links.sent.empty()) << "held for the password";
    EXPECT_EQ(dialogs, 1);
    std::string password = "pw";
    guard.OnDialogOk(password);
    for (int i = 0; i < 2; ++i) {  // a repeated answer sends nothing more
        MsgWriter verify(MSG_SECURITY_PASSWORD_RESULT);
        verify.u8(0);
        guard.OnVerifyResult(verify.Get());
    }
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

    struct {
        MsgWriter   reply;
        const char* text;
    } cases[] = {
        {BuyResult(0, "Ann", 55), "购买或续费成功,请去背包查看"},
        {BuyResult(0, "Ann", 56), "该物品ID错误,请去商城购买"},
        {BuyResult(0, "Stranger", 55), nullptr},
        {BuyResult(1), "该人物未找到"},
        {BuyResult(2), "账号余额不足"},
        {BuyResult(3), nullptr},
        {MsgWriter(MSG_STAR_ITEM_BUY_RESULT), nullptr},
    };
    for (auto& c : cases) {
        const char* const text = stars.OnStarItemBuyAck(c.reply.Get());
        EXPECT_STREQ(text, c.text);
    }
    EXPECT_EQ(Worn("Ann"), (std::vector<std::pair<int32_t, int32_t>>{{1, 7101}}));
}

}  // namespace
