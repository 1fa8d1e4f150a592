// The mall's star section on the sample layout: the player's stars one at a time, their dress,
// the page of star items and its scroll range, trying an item on a star, and buying one for it.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "2DControl/CtlLabel.h"
#include "2DControl/CtlScrollBar.h"
#include "MsgWriter.h"
#include "ShopFixture.h"
#include "dialog/notice/NoticeDlg.h"
#include "gamedata/agency/VevivStarData.h"
#include "gamedata/item/DressTables.h"
#include "net/MsgIds.h"
#include "state/shop/StateShop.h"

namespace {

// Men's star items, in the page's order: shoes without a product id, a hair, a hand item
// (part 5) and nine coats; women's: two hairs.
constexpr int32_t HAIR  = 7101;
constexpr int32_t HAND  = 7102;
// The nine coats take the codes 7200 to 7208; the constructor builds their table lines and page
// records from this base, with the product ids 10 to 18.
constexpr int32_t COATS = 7200;

class ShopStar : public CShopFixture {
protected:
    ShopStar() {
        // The star data shows its results in the UI manager's box, as the root connects it.
        GameLinks links  = GetGameLinks();
        // Only this one link is replaced: the others are copied from the current set and put back
        // unchanged. The lambda keeps the fixture's pointer, so it may run only while the fixture
        // lives. The text goes through "%s" so that a percent sign in a result is not read as a
        // format.
        links.messageBox = [this](int kind, const std::string& text) {
            m_ui.OpenMessageBox(kind, 0, 0, 0);
            m_ui.SetMessageText("%s", text.c_str());
        };
        SetGameLinks(std::move(links));
        std::string table =
            "7001 s_manstar_shoes.x\n7101 a_manstar_hair.x\n7102 b_manstar_hand.x\n"
            "7301 c_womanstar_hair.x\n7302 d_womanstar_hair.x\n";
        // A record starts with the product id and the item code, then the name. The shoes have
        // product id 0, which the last test needs; the hair's 50 comes back as "50 MB" in its
        // price label.
        std::vector<PageRecord> records = {{0, 7001, "shoes"},
                                           {1, HAIR, "hair", 1, 50},
                                           {2, HAND, "fan", 1},
                                           {3, 7301},
                                           {4, 7302}};
        for (int32_t i = 0; i < 9; ++i) {
            table += std::to_string(COATS + i) + " c" + std::to_string(i) + "_manstar_coat.x\n";
            records.push_back({10 + i, COATS + i});
        }
        LoadStarDressTableText(table);
        BuildCatalogue(records);
    }
    // Builds the star list and the dress replies and hands both straight to the star data, without
    // going through the shop. Star ids count up from 1 in the order of the list. The tests call it
    // before Open().
    void GiveStars(const std::vector<std::pair<std::string, int32_t>>& list) {
        MsgWriter w(MSG_STAR_LIST);
        w.i32(0).i32(static_cast<int32_t>(list.size()));
        int32_t id = 1;
        for (const auto& [name, gender] : list) {
            w.i32(id++).str(name);
            // Ten numbers follow each name, and only the one at index 6 is set: the gender, 1 for
            // a man and 0 for a woman.
            for (int i = 0; i < 10; ++i) {
                w.i32(i == 6 ? gender : 0);
            }
        }
        m_stars.OnStarListAck(w.Get(), "player");
        MsgWriter dress(MSG_STAR_DRESS);
        dress.i32(0);
        // The first four codes dress men and the last four women: Ann (gender 1) gets 501 in slot
        // 1, Bea (gender 0) gets 601.
        for (const int32_t code : {501, 502, 503, 504, 601, 602, 603, 604}) {
            dress.i32(code);
        }
        dress.i32(0);
        m_stars.OnStarDressAck(dress.Get());
    }
    // Needs a current star, since the record is null without one; tests assert that first or give
    // stars before opening the section.
    int32_t Worn(size_t slot) { return m_shop->GetStarRecord()->worn[slot]; }
    int32_t ScrollMax() {
        return m_ui.FindControlAs<Ctl2D::CCtlScrollBar>("star_scroll")->GetMaximum();
    }
    void        Answer(int32_t button) { m_ui.GetMessageBox()->Answer(button); }
    // The label's GBK text is turned into UTF-8 to compare with the literals here. A missing
    // control gives "?", so the comparison fails readably instead of using a null pointer.
    std::string LabelText(const std::string& name) {
        const auto* const label = m_ui.FindControlAs<Ctl2D::CCtlLabel>(name);
        return label != nullptr ? GbkToUtf8(label->GetText()) : "?";
    }

    CVevivStarData m_stars;
};

TEST_F(ShopStar, WithoutStarsThePreviewStaysEmptyAndNextDoesNothing) {
    Open();
    ClickOn("Shop_9");
    EXPECT_TRUE(Shown("win_VevivStar"));
    EXPECT_EQ(m_shop->GetStarRecord(), nullptr);
    EXPECT_FALSE(Enabled("BtnStarLeft"));
    EXPECT_TRUE(Enabled("BtnStarRight"));
    ClickOn("BtnStarRight");
    EXPECT_EQ(m_shop->GetStarIndex(), 0);
    EXPECT_EQ(m_shop->GetStarRecord(), nullptr);
    // The catalogue holds star items for both genders, yet without a star not even the first cell
    // is filled.
    EXPECT_FALSE(Shown("StarBuynormal_1"));
}

// The two stars differ in gender, so one step to the right must change the default dress, the item
// list and the scroll range together.
TEST_F(ShopStar, StarsAreDressedOneAtATimeAndForgetWhatWasTried) {
    GiveStars({{"Ann", 1}, {"Bea", 0}});
    Open();
    ClickOn("Shop_9");
    ASSERT_NE(m_shop->GetStarRecord(), nullptr);
    EXPECT_FALSE(Enabled("BtnStarLeft"));
    EXPECT_TRUE(Enabled("BtnStarRight"));
    EXPECT_EQ(Worn(1), 501) << "the male default hair";
    // A man's default codes follow the slot: 900001 for slot 0 and 900005 for slot 4. The woman's
    // slot 4 below is six higher, 900011.
    EXPECT_EQ(Worn(0), 900001);
    EXPECT_EQ(Worn(4), 900005);
    // Twelve men's items: a page of eight and two more rows.
    EXPECT_EQ(ScrollMax(), 2);
    EXPECT_TRUE(Shown("StarBuynormal_8"));
    EXPECT_EQ(LabelText("StarNamenormal_2"), "hair");
    EXPECT_EQ(LabelText("StarPricenormal_2"), "50 MB");

    ClickOn("StarBagcancel_2");  // the hair
    EXPECT_EQ(Worn(1), HAIR);
    // A copy is taken because the record's worn array is read again after the next click and must
    // be compared with its earlier content.
    const std::vector<int32_t> before(std::begin(m_shop->GetStarRecord()->worn),
                                      std::end(m_shop->GetStarRecord()->worn));
    ClickOn("StarBagcancel_3");  // the hand item: no part of the star's
    EXPECT_EQ(std::vector<int32_t>(std::begin(m_shop->GetStarRecord()->worn),
                                   std::end(m_shop->GetStarRecord()->worn)),
              before);

    // Calls the bar's handler directly with position 1. Shoes, hair and fan have names of their
    // own, so "item" in the first cell means that a coat has moved there.
    m_ui.FindControlAs<Ctl2D::CCtlScrollBar>("star_scroll")->m_onPosition.Invoke(nullptr, 1);
    EXPECT_TRUE(Shown("StarBuynormal_8"));
    EXPECT_EQ(LabelText("StarNamenormal_1"), "item") << "the page starts a row further";

    ClickOn("BtnStarRight");
    EXPECT_EQ(m_shop->GetStarIndex(), 1);
    EXPECT_TRUE(Enabled("BtnStarLeft"));
    EXPECT_FALSE(Enabled("BtnStarRight"));
    EXPECT_EQ(Worn(1), 601) << "the tried hair is forgotten";
    EXPECT_EQ(Worn(4), 900011);
    EXPECT_EQ(ScrollMax(), 0) << "two items: nothing to scroll";
    EXPECT_TRUE(Shown("StarBuynormal_2"));
    EXPECT_FALSE(Shown("StarBuynormal_3"));
    // On the last star the button is disabled, and a click neither wraps round to the first star
    // nor runs past the end.
    ClickOn("BtnStarRight");
    EXPECT_EQ(m_shop->GetStarIndex(), 1);
}

TEST_F(ShopStar, BuyingForAStarAsksFirstAndSendsOnlyOnYes) {
    GiveStars({{"Ann", 1}});
    Open();
    ClickOn("Shop_9");
    // Counts the buy requests alone, because opening the shop sends messages of its own.
    const auto bought = [&] {
        size_t n = 0;
        for (const uint16_t id : m_net->SentIds()) {
            n += id == MSG_STAR_ITEM_BUY ? 1 : 0;
        }
        return n;
    };
    for (const int32_t answer : {NOTICE_NO, NOTICE_CLOSE}) {
        ClickOn("StarBuynormal_2");
        EXPECT_EQ(BoxKind(), 6);
        EXPECT_EQ(BoxText(), "是否要为 Ann 购买 hair ？购买的道具只能给此明星一人使用。");
        Answer(answer);
        EXPECT_EQ(bought(), 0u);
    }
    ClickOn("StarBuynormal_2");
    Answer(NOTICE_YES);
    ASSERT_EQ(bought(), 1u);
    // The reads work on a copy. Clear() keeps the content here: the name and then the product are
    // still read from the body after it.
    CMsg request = m_net->sent.back();
    request.Clear();
    std::string name;
    uint32_t    product = 0;
    request >> name;
    MsgReadDword(request, product);
    EXPECT_EQ(name, "Ann");
    // The request carries the product id from the hair's page record, 1, and not its item code
    // 7101.
    EXPECT_EQ(product, 1u);

    // The reply is the star data's; the shop shows what it says.
    MsgWriter reply(MSG_STAR_ITEM_BUY_RESULT);
    reply.i32(2);
    Deliver(reply.Get());
    EXPECT_EQ(BoxText(), "账号余额不足");
}

TEST_F(ShopStar, AnItemWithoutAProductIdIsNotBought) {
    GiveStars({{"Ann", 1}});
    Open();
    ClickOn("Shop_9");
    ASSERT_EQ(LabelText("StarNamenormal_1"), "shoes");
    // Drops what opening the shop sent, so that the final check sees only what the click and the
    // answer send.
    m_net->sent.clear();
    ClickOn("StarBuynormal_1");
    // The question still comes up for an item without a product id; the refusal replaces it only
    // after Yes.
    Answer(NOTICE_YES);
    EXPECT_EQ(BoxText(), "请去商城获得商品信息");
    EXPECT_TRUE(m_net->sent.empty());
}

}  // namespace
