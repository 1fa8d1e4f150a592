// The mall's flash sale on the sample layout, with the client clock driven by hand: the sale's
// state (59003) on the panel, the phase and its countdown (59005) with the polls it makes, and
// the buy and gift buttons with their refusals and dialogs.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "2DControl/CtlAvtShow.h"
#include "2DControl/CtlButton.h"
#include "2DControl/CtlLabel.h"
#include "ShopBuyFixture.h"
#include "dialog/shop/ShopDlg.h"
#include "dialog/shop/ShopGiftDlg.h"
#include "dialog/shop/ShopPetGiftDlg.h"
#include "net/MsgIds.h"
#include "platform/Gbk.h"
#include "state/shop/StateShop.h"

namespace {

using shopbuy::ShopBuy;

// Ids of the sale's two products, not item codes: OpenWith puts them in the catalogue and the
// messages refer to them. A test changes the item code behind an id without touching the messages.
constexpr int32_t PRODUCT = 100, NEXT_PRODUCT = 101;

// The defaults are chosen so that each derived label has its own source: 10 in total less 6
// remaining is 4 sold, and the list price 100 less 80 is 20 saved.
struct SaleFields {
    uint32_t product = PRODUCT, remaining = 6, canBuy = 2, total = 10, price = 80;
    uint32_t next = NEXT_PRODUCT, nextRemaining = 5, nextCount = 3, nextPrice = 40;
};

// Builds a full reply. All nine fields follow the result and phase whatever their values, so a
// refusal built here still carries products that must not be taken.
CMsg SaleState(int32_t result, uint8_t phase, const SaleFields& f = {}) {
    MsgWriter w(MSG_FLASH_SALE_INFO);
    w.i32(result).u8(phase);
    // The list is in wire order, nextRemaining before nextCount. Their defaults differ (5 and 3),
    // so reading them swapped would show in the panel's labels.
    for (const uint32_t v : {f.product, f.remaining, f.canBuy, f.total, f.price, f.next,
                             f.nextRemaining, f.nextCount, f.nextPrice}) {
        w.i32(static_cast<int32_t>(v));
    }
    return w.Get();
}

// Builds the phase message, whose length depends on the phase: phase 3 carries seconds, the
// selling phase adds product and remaining, and phase 8 ends after the phase byte.
CMsg Phase(uint8_t phase, int32_t seconds = 0, uint32_t product = PRODUCT, uint32_t remaining = 0) {
    MsgWriter w(MSG_FLASH_SALE_STATE);
    w.i32(0).u8(phase);
    if (phase <= CStateShop::FLASH_SELLING) {
        w.i32(seconds);
    }
    if (phase == CStateShop::FLASH_SELLING) {
        w.i32(static_cast<int32_t>(product)).i32(static_cast<int32_t>(remaining));
    }
    return w.Get();
}

class ShopFlash : public ShopBuy {
protected:
    // A catalogue of the sale's products (a woman's coat for 100, a man's cap for 50) and
    // the mall opened on it.
    void OpenWith(int32_t code = 30002, int32_t listPrice = 100) {
        // Code 30002 is shown as a woman's item and 30001 as a man's. A listPrice of 0 reaches the
        // case where no percentage can be worked out.
        std::vector<PageRecord> records = {{PRODUCT, code, "coat", 1, listPrice},
                                           {NEXT_PRODUCT, 30001, "cap", 1, 50}};
        // Only the current product gets a period. The next one keeps the record's default, which
        // the panel shows as permanent.
        records[0].days                 = 30;
        BuildCatalogue(records);
        OpenShop(nullptr);
    }
    // A missing label gives "?", so it cannot pass for an empty one where a test expects "". The
    // label's GBK text is converted to compare with the UTF-8 literals here.
    std::string Text(const std::string& name) {
        const auto* const label = m_ui.FindControlAs<Ctl2D::CCtlLabel>(name);
        return label != nullptr ? GbkToUtf8(label->GetText()) : "?";
    }
    // Counts over everything recorded so far, so a test that wants the requests of one span clears
    // m_net->sent first.
    size_t Sent(uint16_t id) const {
        const std::vector<uint16_t> ids = m_net->SentIds();
        return static_cast<size_t>(std::count(ids.begin(), ids.end(), id));
    }
};

TEST(ShopFlashTexts, PercentAndCountdown) {
    const struct {
        // The figure is tenths of the list price: 80 * 10 / 100 gives 8.0. A special price above
        // the list price is not capped (15.0), and a list price of 0 gives no text instead of a
        // division by zero.
        uint32_t    special, list;
        const char* text;
    } percents[] = {{80, 100, "8.0折"}, {0, 100, "0.0折"}, {150, 100, "15.0折"}, {80, 0, ""}};
    for (const auto& c : percents) {
        SCOPED_TRACE(std::to_string(c.special) + " of " + std::to_string(c.list));
        EXPECT_EQ(GbkToUtf8(ShopFlashPercentText(c.special, c.list)), c.text);
    }
    // 3725 seconds are 1 hour, 2 minutes and 5 seconds. Negative counts stop at zero, and hours
    // are not wrapped into days, so 300 hours stay 300.
    const struct {
        int64_t     seconds;
        const char* text;
    } countdowns[] = {{3725, "01:02:05"},
                      {0, "00:00:00"},
                      {-5, "00:00:00"},
                      {300 * 3600, "300:00:00"},
                      {59, "00:00:59"}};
    for (const auto& c : countdowns) {
        SCOPED_TRACE(c.seconds);
        EXPECT_EQ(ShopFlashCountdownText(c.seconds), c.text);
    }
}

TEST_F(ShopFlash, ThePanelShowsTheSaleAndKeepsItThroughRefusalsAndTheEndOfTheSale) {
    OpenWith();
    Deliver(SaleState(0, 7));
    EXPECT_EQ(m_shop->GetFlashCanBuy(), 2u);
    // Next product's figures are worked out like the current one's: 40 of 50 is 8.0 and saves 10.
    // The purchase limits and stock come straight from the reply.
    const struct {
        const char* control;
        const char* text;
    } shown[] = {
        {"ProductName", "coat(女)"}, {"ProductLv", "LV1"},
        {"SpecialPrice", "80M"},     {"PriceNum", "80"},
        {"Price", "100M"},           {"Percent", "8.0折"},
        {"CashSave", "20"},          {"ProductCashSave", "20"},
        {"CanBuyCount", "2"},        {"ProductSaled", "4"},
        {"ProductLeave", "6"},       {"NextProductName", "cap(男)"},
        {"NextProductTime", "永久"}, {"NextProductBuyCount", "3件"},
        {"NextSpecialPrice", "40M"}, {"NextPrice", "50M"},
        {"NextPercent", "8.0折"},    {"NextCashSave", "10"},
        {"NextProductLeave", "5"},
    };
    for (const auto& c : shown) {
        EXPECT_EQ(Text(c.control), c.text) << c.control;
    }
    EXPECT_TRUE(Shown("PriceX"));
    EXPECT_TRUE(Shown("NextPriceX"));
    EXPECT_FALSE(Shown("SpecialBuyWin")) << "nothing makes the panel take the screen";

    // A refusal, a short reply and the end of the sale leave the products as they were.
    SaleFields other;
    // The refused reply names another product at another price, so any field taken from it would
    // show in the checks below.
    other.product = NEXT_PRODUCT;
    other.price   = 1;
    Deliver(SaleState(-1, 7, other));
    MsgWriter shortReply(MSG_FLASH_SALE_INFO);
    // Result and phase are good but only the first of nine fields follows. The product must still
    // be the old one afterwards, so the fields have to be read in full before any is stored.
    shortReply.i32(0).u8(7).i32(NEXT_PRODUCT);
    Deliver(shortReply.Get());
    EXPECT_EQ(m_shop->GetFlashSale().phase, 7);
    EXPECT_EQ(m_shop->GetFlashSale().product, static_cast<uint32_t>(PRODUCT));
    EXPECT_EQ(m_shop->GetFlashSale().specialPrice, 80u);

    // Unlike the cut reply above, this one is accepted with nothing after the phase: phase 8 is
    // stored, while the product and its labels stay.
    MsgWriter over(MSG_FLASH_SALE_INFO);
    over.i32(0).u8(8);
    Deliver(over.Get());
    EXPECT_EQ(m_shop->GetFlashSale().phase, 8);
    EXPECT_EQ(m_shop->GetFlashSale().product, static_cast<uint32_t>(PRODUCT));
    EXPECT_EQ(Text("Percent"), "8.0折");
    EXPECT_EQ(BoxText(), "") << "the no-sale notice belongs to a first show, which never comes";
}

TEST_F(ShopFlash, AListPriceOfNothingShowsNoPercent) {
    // With a list price of 0 the percentage is left empty, but the saving is still worked out, and
    // as a signed number: 0 - 80 is -80.
    OpenWith(30002, 0);
    Deliver(SaleState(0, 7));
    EXPECT_EQ(Text("Percent"), "");
    EXPECT_EQ(Text("CashSave"), "-80");
}

TEST_F(ShopFlash, APhaseChangeIsAcknowledgedOnceAndANegativeCountRunsFromItsSize) {
    OpenWith();
    Deliver(Phase(3, -3725));
    // The same phase again is not a change, so the count of acknowledgements stays at one.
    Deliver(Phase(3, -3725));
    EXPECT_EQ(Sent(MSG_FLASH_SALE_PHASE_SEEN), 1u);
    // The windows and countdown are brought up to date by a frame. 20 ms is less than a second, so
    // the full 01:02:05 is still shown.
    Step(20);
    EXPECT_TRUE(Shown("SpecialWaitingWin"));
    EXPECT_FALSE(Shown("SpecialBuyingWin"));
    EXPECT_EQ(Text("SpecialWaitLabel"), "01:02:05");
    // 1020 ms have now passed, one whole second off 3725. The three startTime labels show the same
    // time split up, without leading zeros.
    Step(1000);
    EXPECT_EQ(Text("SpecialWaitLabel"), "01:02:04");
    EXPECT_EQ(Text("startTimeH"), "1");
    EXPECT_EQ(Text("startTimeM"), "2");
    EXPECT_EQ(Text("startTimeS"), "4");

    // Sent messages were not cleared, so the second acknowledgement brings the total to 2. The
    // selling phase also carries the stock, which replaces the remaining count without a new sale
    // reply.
    Deliver(Phase(7, 60, PRODUCT, 4));
    EXPECT_EQ(Sent(MSG_FLASH_SALE_PHASE_SEEN), 2u);
    Step(20);
    EXPECT_TRUE(Shown("SpecialBuyingWin"));
    EXPECT_FALSE(Shown("SpecialWaitingWin"));
    EXPECT_EQ(Text("SpecialBuyingLabel"), "00:01:00");
    EXPECT_EQ(Text("ProductLeave"), "4");
    EXPECT_EQ(m_shop->GetFlashSale().remaining, 4u);
}

TEST_F(ShopFlash, ACountdownPastNothingAsksOnceASecondAndThePollComesEveryFifteen) {
    OpenWith();
    Deliver(Phase(7, 2, PRODUCT, 3));
    // Drops the acknowledgement and anything sent on opening, leaving only what the frames below
    // send.
    m_net->sent.clear();
    // Two seconds of sale, then three past the end: a request in each of those seconds.
    for (int frame = 0; frame < 50; ++frame) {
        // 50 frames of 100 ms make 5 seconds: 2 of countdown and 3 beyond it, hence three polls.
        // The span is too short for the regular poll to add to them.
        Step(100);
    }
    EXPECT_EQ(Text("SpecialBuyingLabel"), "00:00:00");
    EXPECT_EQ(Sent(MSG_FLASH_SALE_POLL), 3u);

    // The sale over: no countdown to chase, only the regular poll.
    Deliver(Phase(8));
    m_net->sent.clear();
    // 310 frames make 31 seconds, which hold two polls fifteen seconds apart. A countdown still
    // being chased would send about thirty.
    for (int frame = 0; frame < 310; ++frame) {
        Step(100);
    }
    EXPECT_EQ(Sent(MSG_FLASH_SALE_POLL), 2u);
    EXPECT_FALSE(Shown("SpecialBuyingWin"));
    EXPECT_FALSE(Shown("SpecialWaitingWin"));
}

TEST_F(ShopFlash, TheButtonsWaitForTheSaleAndOpenTheDialogsAtItsPrice) {
    OpenWith(30001);  // a man's cap; the player is a man
    // The reply is complete except that the sale is not in its selling phase, so only the phase
    // can be the reason for the refusals.
    Deliver(SaleState(0, 3));
    ClickOn("SpecialBuy");
    EXPECT_EQ(BoxText(), "该商品的抢购时间未到，请稍候再试");
    // Closed so that the next text read is the gift button's own refusal and not this one left on
    // screen.
    m_ui.CloseMessageBox();
    ClickOn("SpecialSend");
    EXPECT_EQ(BoxText(), "该商品的抢购时间未到，请稍候再试");
    m_ui.CloseMessageBox();
    EXPECT_EQ(m_shop->GetDialog(ShopDialog::Buy), nullptr);
    EXPECT_EQ(m_shop->GetDialog(ShopDialog::Gift), nullptr);

    Deliver(SaleState(0, 7));
    ClickOn("SpecialBuy");
    // The cast gives null both for an empty dialog slot and for a dialog of another class, and the
    // assertion stops the test before it is used.
    const auto* const buy = dynamic_cast<CShopDlg*>(m_shop->GetDialog(ShopDialog::Buy));
    ASSERT_NE(buy, nullptr);
    // The dialog takes the sale's 80, not the catalogue's list price of 100.
    EXPECT_EQ(buy->GetFixedPrice(), 80);
    ClickOn("SpecialSend");
    const auto* const gift = dynamic_cast<CShopGiftDlg*>(m_shop->GetDialog(ShopDialog::Gift));
    ASSERT_NE(gift, nullptr);
    EXPECT_EQ(gift->GetFixedPrice(), 80);
}

TEST_F(ShopFlash, AnotherGendersProductCanBeGivenButNotBought) {
    // Gender 0 makes the player a woman, while code 30001 is a man's. The phase is the selling one
    // below, so gender alone decides.
    Local().gender = 0;
    OpenWith(30001);
    Deliver(SaleState(0, 7));
    ClickOn("SpecialBuy");
    EXPECT_EQ(BoxText(), "不能购买异性玩家的商品");
    EXPECT_EQ(m_shop->GetDialog(ShopDialog::Buy), nullptr);
    m_ui.CloseMessageBox();
    ClickOn("SpecialSend");
    EXPECT_NE(dynamic_cast<CShopGiftDlg*>(m_shop->GetDialog(ShopDialog::Gift)), nullptr);
}

TEST_F(ShopFlash, APetIsGivenThroughThePetGiftDialog) {
    // Code 1000001 is a pet, so the same gift button must fill the PetGift slot and leave the
    // ordinary Gift slot empty.
    OpenWith(1000001);
    Deliver(SaleState(0, 7));
    ClickOn("SpecialSend");
    const auto* const gift = dynamic_cast<CShopPetGiftDlg*>(m_shop->GetDialog(ShopDialog::PetGift));
    ASSERT_NE(gift, nullptr);
    EXPECT_EQ(gift->GetFixedPrice(), 80);
    EXPECT_EQ(m_shop->GetDialog(ShopDialog::Gift), nullptr);
}

// A click on a product of the sale tries it on: clothes on the figure of their gender, with the
// pet's preview put away; a pet on the pet's preview.
TEST_F(ShopFlash, AClickOnAProductTriesItOn) {
    OpenWith();
    Deliver(SaleState(0, 7));
    // The first product is a woman's and the second a man's, so the second click also has to
    // switch the figure on show.
    const struct {
        const char* button;
        int32_t     product, code;
    } cases[] = {{"SpecialProduct", PRODUCT, 30002}, {"NextSpecialProduct", NEXT_PRODUCT, 30001}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        ClickOn(c.button);
        const CItemInfo* const item = m_catalogue.FindProduct(c.product);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(m_shop->GetShownGender(), item->gender & 1);
        EXPECT_FALSE(m_ui.FindControl("AvtPet")->IsShownFlag());
        bool worn = false;
        // The slot an item goes to is not fixed here: all 21 slots of the figure are searched for
        // its code.
        for (size_t slot = 0; slot < 21; ++slot) {
            worn = worn || m_shop->GetWorn(item->gender & 1, slot) == static_cast<uint32_t>(c.code);
        }
        EXPECT_TRUE(worn);
    }
    // Ends the first mall before OpenWith builds the pet's catalogue and opens another.
    m_shop.reset();

    OpenWith(1000001);
    Deliver(SaleState(0, 7));
    ClickOn("SpecialProduct");
    ASSERT_NE(m_shop->GetPreviewPet(), nullptr);
    EXPECT_EQ(m_shop->GetPreviewPet()->kind, 1000001);
}

TEST_F(ShopFlash, AProductsViewGrowsAndTurnsUnderThePointerOnlyForAKnownProduct) {
    OpenWith();
    Deliver(SaleState(0, 7));
    const struct {
        const char* button;
        const char* view;
    } cases[] = {{"SpecialProduct", "avtSpecialProduct"},
                 {"NextSpecialProduct", "avtNextSpecialProduct"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        auto* const button = m_ui.FindControlAs<Ctl2D::CCtlButton>(c.button);
        auto* const view   = m_ui.FindControlAs<Ctl2D::CCtlAvtShow>(c.view);
        ASSERT_NE(button, nullptr);
        ASSERT_NE(view, nullptr);
        // The starting scale belongs to the layout, so growth is measured from it and leaving must
        // return to it.
        const float scale = view->m_scaleX;
        // The hover argument is 0 on entering and 1 on leaving. Growth by 0.07 is immediate, with
        // no frame stepped.
        button->m_onHover.Invoke(button, 0);
        EXPECT_FLOAT_EQ(view->m_scaleX, scale + 0.07f);
        EXPECT_GE(view->autoTurnLast, 0);
        // Stands for a view already turned, since no frame runs here; leaving must set it back to
        // 0 and stop the turning.
        view->yaw = 1.0f;
        button->m_onHover.Invoke(button, 1);
        EXPECT_FLOAT_EQ(view->m_scaleX, scale);
        EXPECT_FLOAT_EQ(view->yaw, 0.0f);
        EXPECT_LT(view->autoTurnLast, 0);
    }

    // A product the catalogue does not hold grows but does not turn.
    SaleFields unknown;
    // No catalogue record has id 999. The loop left this view idle with a negative autoTurnLast,
    // so a turn wrongly started would be seen.
    unknown.product = 999;
    Deliver(SaleState(0, 7, unknown));
    auto* const button = m_ui.FindControlAs<Ctl2D::CCtlButton>("SpecialProduct");
    auto* const view   = m_ui.FindControlAs<Ctl2D::CCtlAvtShow>("avtSpecialProduct");
    button->m_onHover.Invoke(button, 0);
    EXPECT_LT(view->autoTurnLast, 0);
}

}  // namespace
