// The star record card on its sample layout: star paging, the bag's pages and tabs, renewing an
// expired item, the level bar at the top level, the level-up and release replies, and the stock
// request after every release reply.

#include "dialog/agency/RecordDlg.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <filesystem>
#include <memory>

#include "2DControl/CtlAvtShow.h"
#include "2DControl/CtlProgressBar.h"
#include "AgencyStarsFixture.h"
#include "CatalogueMsgs.h"
#include "gamedata/item/DressTables.h"
#include "gamedata/item/ItemInfoMgr.h"

namespace {

class RecordDlgTest : public CAgencyStarsFixture {
protected:
    RecordDlgTest() : CAgencyStarsFixture("RecordDlg") {
        // Levels 1 to 3 need 100, 200 and 300. Level 3 is the top simply because the table has no
        // row after it.
        for (int32_t level = 1; level <= 3; ++level) {
            m_star.SetStarLevelExp(level, level * 100);
        }
    }
    void Open() {
        m_dialog.Run();
        Settle();
        ASSERT_TRUE(m_dialog.IsCreated());
        m_sent.clear();
    }
    // Counts the visible selection buttons, one for each slot in use, so the result is the number
    // of items on the current page, at most BAG_SLOTS.
    int32_t BagItemsShown() {
        int32_t n = 0;
        for (int32_t s = 0; s < CRecordDlg::BAG_SLOTS; ++s) {
            n += Shown("Btn_RecordXuanZhong_" + std::to_string(s)) ? 1 : 0;
        }
        return n;
    }

    CRecordDlg m_dialog;
};

TEST_F(RecordDlgTest, StarPagingFollowsTheCountAndEachStarStartsItsBagAfresh) {
    OwnStars({{1, "Ann", 1, 0, 0}});
    Open();
    EXPECT_EQ(Text("Lab_RecordStarNickname"), "Ann");
    EXPECT_FALSE(Enabled("Btn_RecordPre"));
    EXPECT_FALSE(Enabled("Btn_RecordNext"));
    EXPECT_EQ(Text("Lab_RecordPageNum"), "1 / 1") << "an empty bag has one page";
    EXPECT_FALSE(Enabled("Btn_RecordPageLeft"));
    EXPECT_FALSE(Enabled("Btn_RecordPageRight"));

    // Adds Bob beside Ann; she stays the first star and remains on show.
    OwnStars({{2, "Bob", 1, 1, 0}});
    // Nine items are one more than the eight slots, so the second page holds a single one.
    for (int32_t i = 0; i < 9; ++i) {
        m_star.SetStarItem("Ann", 1, 5000 + i, 0, 10);
    }
    // The store was changed directly, so the card has to be told to read it again.
    m_dialog.RefreshRecord();
    EXPECT_EQ(Text("Lab_RecordPageNum"), "1 / 2");
    EXPECT_FALSE(Enabled("Btn_RecordPageLeft"));
    EXPECT_TRUE(Enabled("Btn_RecordPageRight"));
    EXPECT_EQ(BagItemsShown(), 8);
    Click("Btn_RecordPageRight");
    EXPECT_EQ(Text("Lab_RecordPageNum"), "2 / 2");
    EXPECT_EQ(BagItemsShown(), 1);
    EXPECT_FALSE(Enabled("Btn_RecordPageRight"));

    // The head tab filters by kind 0, which is a real kind and differs from ANY_KIND. The nine
    // items are of kind 1, so none remains.
    Click("Btn_RecordLabelTouBu");
    EXPECT_EQ(m_dialog.GetKindFilter(), 0);
    EXPECT_EQ(BagItemsShown(), 0) << "no head items";
    EXPECT_TRUE(Checked("Btn_RecordLabelTouBu"));

    EXPECT_TRUE(Enabled("Btn_RecordNext"));
    Click("Btn_RecordNext");
    EXPECT_EQ(Text("Lab_RecordStarNickname"), "Bob");
    // Both the page and the tab belong to the star being viewed. Kept over, they could point past
    // the end of Bob's bag or hide it.
    EXPECT_EQ(m_dialog.GetBagPage(), 0);
    EXPECT_EQ(m_dialog.GetKindFilter(), CVevivStarData::ANY_KIND);
    EXPECT_TRUE(Checked("Btn_RecordLabelAll"));
    EXPECT_FALSE(Checked("Btn_RecordLabelTouBu"));
    EXPECT_TRUE(Enabled("Btn_RecordPre"));
    EXPECT_FALSE(Enabled("Btn_RecordNext"));
}

TEST_F(RecordDlgTest, TheLevelBarAndUpgradeFollowTheLevelTable) {
    struct Case {
        int32_t     level;
        uint32_t    exp;
        bool        upgrade;
        const char* bar;
    } cases[] = {{1, 250, true, "250/200"}, {1, 150, false, "150/200"}, {3, 999, false, "0/0"}};
    // The bar is measured against the next level's row: a level 1 star needs the 200 of level 2,
    // so 250 is enough and 150 is not. Level 3 has no next row, so it shows "0/0" and offers no
    // upgrade even with 999.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        OwnStars({{1, "Ann", c.level, 0, c.exp}});
        // Opened once, when the first star is in place. The later cases change the same star and
        // depend on RefreshRecord().
        if (!m_dialog.IsCreated()) {
            Open();
        }
        m_dialog.RefreshRecord();
        EXPECT_EQ(Enabled("Btn_RecordUpgrade"), c.upgrade);
        const auto* const bar = m_ui.FindControlAs<Ctl2D::CCtlProgressBar>("Pro_RecordLevelUp");
        ASSERT_NE(bar, nullptr);
        EXPECT_EQ(bar->GetLabelText(), c.bar);
    }
}

TEST_F(RecordDlgTest, AnExpiredItemIsRenewedOnlyWhenTheShopSellsIt) {
    // Two dress items are known, but the catalogue below sells only 7101, under the shop number
    // 55.
    LoadStarDressTableText("7101 hat_manstar_hair.x\n7102 cap_manstar_hair.x\n");
    CItemInfoMgr catalogue;
    catalogue.OnMsg(CataloguePage({{55, 7101, "hat"}}, 0).Get());
    // Has to follow both loads, because it looks the dress codes up in the catalogue.
    RebuildStarItemLists(
        [&](int32_t code, CStarItem& out) { return catalogue.FindStarItem(code, out); });
    OwnStars({{1, "Ann", 1, 1, 0}});
    // The last 0 is the time left, which makes the item expired; the paging test gives 10 there.
    m_star.SetStarItem("Ann", 0, 7101, 0, 0);
    m_star.SetStarItem("Ann", 0, 7102, 0, 0);
    Open();
    ASSERT_EQ(BagItemsShown(), 2);
    EXPECT_TRUE(Shown("Lab_RecordQingXuFei_0"));

    Click("Btn_RecordXuanZhong_0");
    EXPECT_EQ(BoxText(), "要续费该物品 ?");
    AnswerBox(NOTICE_YES);
    CMsg* const buy = LastSent(MSG_STAR_ITEM_BUY);
    ASSERT_NE(buy, nullptr);
    std::string star;
    *buy >> star;
    EXPECT_EQ(star, "Ann");
    // The purchase names the shop's number 55, not the dress code 7101 that the bag holds.
    EXPECT_EQ(I32(*buy), 55);

    m_ui.CloseMessageBox();
    m_sent.clear();
    // 7102 is in the bag but not on sale, so the card can only point to the shop and must not send
    // a purchase.
    Click("Btn_RecordXuanZhong_1");
    EXPECT_EQ(BoxText(), "请去商城获得商品信息");
    EXPECT_TRUE(m_sent.empty());
}

TEST_F(RecordDlgTest, ReleasingTheLastStarReturnsToTheFirstAndEveryReplyAsksForTheStock) {
    OwnStars({{1, "Ann", 1, 0, 0}, {2, "Bob", 1, 1, 0}});
    Open();
    // Moves to index 1, which no longer exists once Bob is gone.
    Click("Btn_RecordNext");
    Click("Btn_RecordJieYue");
    AnswerBox(NOTICE_YES);
    CMsg* const release = LastSent(MSG_AGENCY_RELEASE_STAR);
    ASSERT_NE(release, nullptr);
    std::string name;
    *release >> name;
    EXPECT_EQ(name, "Bob");

    m_sent.clear();
    struct Reply {
        MsgWriter   body;
        const char* box;
    } replies[] = {
        {std::move(MsgWriter(MSG_AGENCY_RELEASE_STAR_RESULT).i32(2)), "明星状态错误"},
        {MsgWriter(MSG_AGENCY_RELEASE_STAR_RESULT), ""},  // short
        {std::move(MsgWriter(MSG_AGENCY_RELEASE_STAR_RESULT).i32(0)), "明星Bob, 解约成功"}};
    // The success has to come last, since it takes Bob away. It carries only the code, so the name
    // in its message comes from the card.
    for (Reply& r : replies) {
        // Closed first, so that BoxText() shows this reply's message; the short reply expects none
        // at all.
        m_ui.CloseMessageBox();
        Deliver(m_dialog, std::move(r.body));
        EXPECT_EQ(BoxText(), r.box);
    }
    // One request for each of the three replies, the refused and the short one included.
    EXPECT_EQ(CountSent(MSG_AGENCY_STOCK_REQUEST), 3u);
    EXPECT_EQ(m_star.GetStarCount("Me"), 1);
    EXPECT_EQ(m_dialog.GetStarIndex(), 0);
    EXPECT_EQ(Text("Lab_RecordStarNickname"), "Ann");
}

TEST_F(RecordDlgTest, ALevelUpReplyUpdatesTheStarItNames) {
    OwnStars({{1, "Ann", 1, 0, 0}});
    Open();
    // Ann has 0 experience, short of the 200 for level 2, yet the request goes out: the handler
    // leaves that decision to the server.
    Click("Btn_RecordUpgrade");
    ASSERT_NE(LastSent(MSG_AGENCY_STAR_LEVEL_UP), nullptr);

    // A name that is a format is shown as it is.
    OwnStars({{2, "%s%n", 1, 0, 0}});
    MsgWriter up(MSG_AGENCY_STAR_LEVEL_UP_RESULT);
    // Result, name, new level, then the three abilities. They are floats sent as their bit
    // patterns, hence the bit_cast; a plain cast would deliver the integer 10.
    up.i32(0).str("%s%n").i32(2).i32(std::bit_cast<int32_t>(10.0f)).i32(0).i32(0);
    Deliver(m_dialog, std::move(up));
    EXPECT_EQ(BoxText(), "明星%s%n, 升级成功,当前等级为:2 级");
    // Ann is the star on show, so this proves that the reply is applied by its name and not by the
    // current page.
    EXPECT_EQ(m_star.FindStar("Me", "%s%n")->level, 2);
    EXPECT_FLOAT_EQ(m_star.FindStar("Me", "%s%n")->singing, 10.0f);

    m_ui.CloseMessageBox();
    MsgWriter ghost(MSG_AGENCY_STAR_LEVEL_UP_RESULT);
    ghost.i32(0).str("Nobody").i32(9).i32(0).i32(0).i32(0);
    Deliver(m_dialog, std::move(ghost));
    EXPECT_EQ(BoxText(), "") << "a star not found shows nothing";
    Deliver(m_dialog, std::move(MsgWriter(MSG_AGENCY_STAR_LEVEL_UP_RESULT).i32(2)));
    EXPECT_EQ(BoxText(), "经验不够");
}

TEST_F(RecordDlgTest, WithoutStarsEveryActionDoesNothing) {
    Open();
    for (const char* button : {"Btn_RecordUpgrade", "Btn_RecordJieYue", "Btn_RecordXuanZhong_0",
                               "Btn_RecordDress_0", "Btn_RecordNext", "Btn_RecordPageRight"}) {
        Click(button);
    }
    // Even without a star the release reply asks for the stock. That makes it the only request in
    // the test, so the clicks above sent nothing.
    Deliver(m_dialog, std::move(MsgWriter(MSG_AGENCY_RELEASE_STAR_RESULT).i32(0)));
    EXPECT_EQ(SentIds(), std::vector<uint16_t>{MSG_AGENCY_STOCK_REQUEST});
    EXPECT_EQ(BoxText(), "");
}

// The card frames its figure with the avatar view values: the file's when it reads, else the
// ones held before.
TEST_F(RecordDlgTest, TheFigureIsFramedByTheAvatarViewValues) {
    const std::filesystem::path file = m_dir.Path() / "Datas" / "avtDemo.txt";
    struct Case {
        const char*          name;
        const char*          text;  // nullptr: no file
        std::array<float, 4> framing;
    };
    const Case cases[] = {
        {"no file: the values held", nullptr, CVevivStarData::DEFAULT_AVATAR_VIEW},
        {"the file's four numbers", "1.5 -2  30\t4\r\n", {1.5f, -2.0f, 30.0f, 4.0f}},
        {"a broken line keeps the last ones", "7 8 x 9\n", {1.5f, -2.0f, 30.0f, 4.0f}},
    };
    // The order of the cases matters: the third expects the values that the second left in the
    // store. Its line starts with two good numbers, but none is taken, as the four count only
    // together.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.text != nullptr) {
            std::filesystem::create_directories(file.parent_path());
            WriteWholeFile(file, c.text);
        }
        // A new card for each case, so that the file is read again on opening.
        auto card = std::make_unique<CRecordDlg>();
        card->Run();
        Settle();
        ASSERT_TRUE(card->IsCreated());
        const auto* const view = m_ui.FindControlAs<Ctl2D::CCtlAvtShow>("Avt_RecordVevivStar");
        ASSERT_NE(view, nullptr);
        const Vec3 offset = view->GetRootOffset();
        // The first three values are the figure's offset and the fourth is its scale.
        EXPECT_EQ((std::array<float, 4>{offset.x, offset.y, offset.z, view->rootScale}), c.framing);
        EXPECT_EQ(m_star.GetAvatarView(), c.framing);
        // Closed before the card goes out of scope at the end of the case.
        Click("Btn_RecordClose");
    }
}

TEST_F(RecordDlgTest, ClosingRebuildsTheStreetFigures) {
    int32_t rebuilt = 0;
    // The callback holds a reference to a local, so it must not run after the test body; closing
    // within the test covers that. The count also shows that one close calls it exactly once.
    m_dialog.SetOnClose([&] { ++rebuilt; });
    Open();
    Click("Btn_RecordClose");
    EXPECT_EQ(rebuilt, 1);
}

}  // namespace
