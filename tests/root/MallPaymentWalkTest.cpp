// The whole client, headless, against the sandbox: what the mall's dialogs say a purchase costs is
// what the player's balance loses. The clothing tab's 水蓝上衣 (300 M) is offered at 小白's 8.5,
// 255 M, bought without H coins and worn; the mall's own label then shows 2745 M, the sandbox
// took as much, and a few seconds later the mall tells that the pet's discount is used for the
// day. The trousers' 150 M are then paid with the 1000 M voucher, which takes both of the
// player's two: the next buy dialog offers neither. Three coats in the bag, 1060 M, show the
// bag's 90 %, 954 M, and cost that. The flash sale sells its dress at 480 M twice, and a third
// time says the limit of two a player.
// A flash sale whose stock has gone: its purchase and its gift are each refused as sold out, and
// the balance stays. The treasure house, from the carnival hub: after the sample player's three refreshes of the
// day its refresh asks 100 M, takes them, and the next finds the devil on the board.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "2DControl/CtlButton.h"
#include "2DControl/CtlLabel.h"
#include "MrvUIMgr.h"
#include "StopsWalk.h"
#include "WalkSupport.h"
#include "platform/Gbk.h"
#include "state/hall/StateCommunityHall.h"
#include "state/shop/StateShop.h"
#include "testserver/TestServerProcess.h"

namespace {

// A step that expects the server to have logged `line`: its output comes in on a thread of its
// own, a moment after its reply.
std::function<void()> Logged(CTestServer& server, const char* line) {
    return [&server, line] {
        EXPECT_TRUE(server.WaitForOutput(line, 5000)) << line << "\n" << server.GetOutput();
    };
}

class MallPaymentWalk : public CStopsWalk {};

// A click on row `row` of the option list `list`, which stands open.
void ClickRow(const char* list, size_t row) {
    const auto* const combo = g_pMrvUIMgr->FindControlAs<Ctl2D::CCtlComboButton>(list);
    ASSERT_NE(combo, nullptr) << list;
    ASSERT_LT(row, combo->GetItems().size()) << list;
    PushClick(ControlCentre(*combo->GetItems()[row]));
}

std::string LabelText(const char* name) {
    const auto* const label = g_pMrvUIMgr->FindControlAs<Ctl2D::CCtlLabel>(name);
    return label != nullptr ? GbkToUtf8(label->GetText()) : std::string();
}

TEST_F(MallPaymentWalk, TheBalanceFallsByWhatTheDialogsSay) {
    CTestServer server(TestServerScript::Sandbox(),
                       {.runTimeoutMs = 0,
                        .params       = QuietWalkParams({{"level_reward", "0"},
                                                         {"notices", "0"},
                                                         {"mall_news", "0"},
                                                         {"flash_wait_s", "0"}}),
                        .testClock    = true});
    ASSERT_NE(server.GetPort(), 0) << server.GetOutput();

    const auto calm   = [this] { return Calm(); };
    const auto boxed  = [this](const char* text) { return BoxSaying(text) != nullptr && Boxed(); };
    const auto hall   = [] { return Current<CStateCommunityHall>(); };
    const auto shop   = [] { return Current<CStateShop>(); };
    const auto buying = [&] {
        return shop() != nullptr && DialogOpen(shop()->GetDialog(ShopDialog::Buy)) && calm();
    };
    // Back on the mall, the dialogs gone, its label showing what is left.
    const auto closed = [&] {
        return shop() != nullptr && shop()->GetDialog(ShopDialog::Buy) == nullptr &&
               shop()->GetDialog(ShopDialog::ShoppingBag) == nullptr && calm();
    };
    const auto left       = [&](const char* m) { return closed() && LabelText("Mmine") == m; };
    const auto gridFilled = [&] {
        const ItemList* const list = shop() != nullptr ? shop()->GetShownList() : nullptr;
        if (list == nullptr) {
            return false;
        }
        const auto page = std::min<int32_t>(static_cast<int32_t>(list->size()),
                                            CStateShop::GRID_CELLS);
        return page > 0 && shop()->GetCellsLoaded() >= page && calm();
    };
    const auto flashOpen = [&] {
        return Shown("SpecialBuyWin") && ControlTakesClicks("SpecialBuy") && calm();
    };
    const auto bagOpen = [&] {
        return shop() != nullptr && DialogOpen(shop()->GetDialog(ShopDialog::ShoppingBag)) &&
               calm();
    };
    const auto shown = [&](const char* control) {
        return [&, control] { return Shown(control) && calm(); };
    };
    // clang-format off
    const std::vector<Stop> STOPS = {
        {nullptr, [&] { return HallSquareArrived() && calm(); }, {Click("hallrank")}},
        {nullptr,
         [&] {
             const Ctl2D::CCtlStatic* const menu = g_pMrvUIMgr->GetLayerRoot(UI_LAYER_POPMENU);
             return menu->IsShownFlag() && menu->HasChildren() && calm();
         },
         {Click("Apply_Pop1")}},
        {nullptr, [&] { return hall() != nullptr && hall()->GetPage() == 3 && calm(); },
         {Click("shop1")}},
        {nullptr,
         [&] {
             return Running(STATE_SHOP) && shop() != nullptr &&
                    !shop()->IsCellLoadingSuppressed() && calm();
         },
         {Click("Shop_1")}},
        {"the mall's tops", gridFilled, {Click("buynormal_2")}},
        {nullptr, buying,
         {[] {
              EXPECT_EQ(LabelText("ItemName"), "水蓝上衣");
              EXPECT_NE(LabelText("CurPrice").find("255M"), std::string::npos)
                  << LabelText("CurPrice");
              EXPECT_EQ(LabelText("M_count"), "2745 M");
          },
          Click("ok")}},
        // No H coins: the M coins pay it all.
        {nullptr, [&] { return boxed("H币"); }, {Click("Dialog-Cancel")}},
        {nullptr, [&] { return boxed("是否要立即穿戴"); }, {Click("Dialog-Yes")}},
        {nullptr, [&] { return left("2745"); }, {Logged(server, "mall buy 32: 0, 2745 M")}},
        {nullptr, [&] { return boxed("无法再次使用伙伴打折"); }, {Click("Dialog-Close")}},
        // The trousers at their price now, 150 M for 30 days, paid with the 1000 M voucher.
        {nullptr, calm, {Click("under")}},
        {"the mall's trousers", [&] { return gridFilled() && shop()->GetCategory() == 3000; },
         {Click("buynormal_1")}},
        {nullptr, buying,
         {[] {
              EXPECT_EQ(LabelText("ItemName"), "紫色长裤");
              EXPECT_NE(LabelText("CurPrice").find("150M"), std::string::npos)
                  << LabelText("CurPrice");
          },
          Click("payment")}},
        {nullptr, shown("payment_list"), {[] { ClickRow("payment_list", 2); }}},
        {nullptr, shown("djq"), {Click("djq2")}},
        {nullptr, [&] { return boxed("代金券总额大于购买物品金额，不找零"); },
         {Click("Dialog-OK")}},
        {nullptr, [&] { return boxed("是否要立即穿戴"); }, {Click("Dialog-Yes")}},
        {nullptr, [&] { return left("2745"); },
         {Logged(server, "mall buy 43: 0, 2745 M"), Click("buynormal_1")}},
        {nullptr, buying, {Click("payment")}},
        {nullptr, shown("payment_list"), {[] { ClickRow("payment_list", 2); }}},
        {nullptr, shown("djq"),
         {[] {
              EXPECT_FALSE(ControlTakesClicks("djq1")) << "no voucher is left";
              EXPECT_FALSE(ControlTakesClicks("djq2")) << "no voucher is left";
          },
          Click("cancle"), Click("cancel")}},
        // Three coats in the bag: 260, 300 and 500 M, 1060 M, at the bag's 90 %.
        {nullptr, closed, {Click("upper")}},
        {"the mall's tops again", [&] { return gridFilled() && shop()->GetCategory() == 2000; },
         {Click("shoppingbag_1"), Click("shoppingbag_2"), Click("shoppingbag_3"),
          Click("gouwuche")}},
        {nullptr, bagOpen,
         {[] {
              EXPECT_EQ(LabelText("M_Total"), "1060");
              EXPECT_EQ(LabelText("M_discount"), "954");
              EXPECT_EQ(LabelText("M_count"), "1791");
          },
          Click("ok")}},
        {nullptr, [&] { return boxed("购买成功 请去我的小屋查收"); }, {Click("Dialog-Close")}},
        {nullptr, [&] { return left("1791"); },
         {Logged(server, "mall list 3: 0, 1791 M"), Click("Shop_29")}},
        {nullptr, flashOpen, {Click("SpecialBuy")}},
        {nullptr, buying, {[] { EXPECT_EQ(LabelText("M_count"), "1311 M"); }, Click("ok")}},
        {nullptr, [&] { return boxed("是否要立即穿戴"); }, {Click("Dialog-Yes")}},
        {nullptr, [&] { return left("1311") && flashOpen(); }, {Click("SpecialBuy")}},
        {nullptr, buying, {Click("ok")}},
        {nullptr, [&] { return boxed("是否要立即穿戴"); }, {Click("Dialog-Yes")}},
        {nullptr, [&] { return left("831") && flashOpen(); }, {Click("SpecialBuy")}},
        {nullptr, buying, {Click("ok")}},
        {nullptr, [&] { return boxed("每人限购2件，请等待下件商品"); }, {Click("Dialog-Close")}},
        {nullptr, [&] { return left("831"); }, {Logged(server, "mall flash buy 50: -103, 831 M")}},
    };
    // clang-format on
    CHallApproach approach;
    WalkStops(server, STOPS, [&approach](int settled) { return approach.Step(settled); });
}

TEST_F(MallPaymentWalk, ASoldOutFlashSaleRefusesItsPurchaseAndItsGift) {
    CTestServer server(TestServerScript::Sandbox(),
                       {.runTimeoutMs = 0,
                        .params       = QuietWalkParams({{"level_reward", "0"},
                                                         {"notices", "0"},
                                                         {"mall_news", "0"},
                                                         {"flash_wait_s", "0"},
                                                         {"flash_stock", "0"}}),
                        .testClock    = true});
    ASSERT_NE(server.GetPort(), 0) << server.GetOutput();

    const auto calm  = [this] { return Calm(); };
    const auto boxed = [this](const char* text) { return BoxSaying(text) != nullptr && Boxed(); };
    const auto hall  = [] { return Current<CStateCommunityHall>(); };
    const auto shop  = [] { return Current<CStateShop>(); };
    const auto open  = [&](ShopDialog slot) {
        return [&, slot] {
            return shop() != nullptr && DialogOpen(shop()->GetDialog(slot)) && calm();
        };
    };
    const auto flashOpen = [&] {
        return shop() != nullptr && shop()->GetDialog(ShopDialog::Buy) == nullptr &&
               shop()->GetDialog(ShopDialog::Gift) == nullptr && Shown("SpecialBuyWin") &&
               ControlTakesClicks("SpecialBuy") && LabelText("Mmine") == "3000" && calm();
    };
    constexpr const char* SOLD_OUT = "本件商品已经售罄，欢迎你抢购下一件商品";
    // clang-format off
    const std::vector<Stop> STOPS = {
        {nullptr, [&] { return HallSquareArrived() && calm(); }, {Click("hallrank")}},
        {nullptr,
         [&] {
             const Ctl2D::CCtlStatic* const menu = g_pMrvUIMgr->GetLayerRoot(UI_LAYER_POPMENU);
             return menu->IsShownFlag() && menu->HasChildren() && calm();
         },
         {Click("Apply_Pop1")}},
        {nullptr, [&] { return hall() != nullptr && hall()->GetPage() == 3 && calm(); },
         {Click("shop1")}},
        {nullptr,
         [&] {
             return Running(STATE_SHOP) && shop() != nullptr &&
                    !shop()->IsCellLoadingSuppressed() && calm();
         },
         {Click("Shop_29")}},
        {nullptr, flashOpen, {Click("SpecialBuy")}},
        {nullptr, open(ShopDialog::Buy), {Click("ok")}},
        {nullptr, [&] { return boxed(SOLD_OUT); }, {Click("Dialog-Close")}},
        {nullptr, flashOpen, {Click("SpecialSend")}},
        {nullptr, open(ShopDialog::Gift),
         {Click("PlayerName"), [] { PushText("小白"); }, Click("ok")}},
        {nullptr, [&] { return boxed(SOLD_OUT); }, {Click("Dialog-Close")}},
        {nullptr, [&] { return shop() != nullptr && LabelText("Mmine") == "3000" && calm(); },
         {Logged(server, "mall flash buy 50: -102, 3000 M"), Logged(server, "mall flash gift 50: -102, 3000 M")}},
    };
    // clang-format on
    CHallApproach approach;
    WalkStops(server, STOPS, [&approach](int settled) { return approach.Step(settled); });
}

TEST_F(MallPaymentWalk, TheTreasureHousesRefreshCostsWhatItsBoxSays) {
    CTestServer server(TestServerScript::Sandbox(),
                       {.runTimeoutMs = 0,
                        .params       = QuietWalkParams({{"level_reward", "0"}, {"notices", "0"}}),
                        .testClock    = true});
    ASSERT_NE(server.GetPort(), 0) << server.GetOutput();

    const auto calm = [this] { return Calm(); };
    const auto hall = [] { return Current<CStateCommunityHall>(); };
    // A hall dialog's control taking clicks, its opening over.
    const auto open = [&](const char* control) {
        return [&, control] {
            return hall() != nullptr && ControlTakesClicks(control) &&
                   !g_pMrvUIMgr->IsAnyEffectUnderway();
        };
    };
    const auto asked = [&] {
        return Shown("WinMainNoticeOK2") && ControlTakesClicks("Noticeokok2") &&
               LabelText("NoticeokTip21") == "刷新需要消耗100M币";
    };
    // clang-format off
    const std::vector<Stop> STOPS = {
        {nullptr, [&] { return HallSquareArrived() && calm(); }, {Click("hallrank")}},
        {nullptr, [&] { return Shown("Apply_Pop3") && calm(); }, {Click("Apply_Pop3")}},
        {nullptr, open("RefineCheck"), {Click("RefineCheck")}},
        // The board has come (its login days read) before the refresh is priced, and the
        // first refresh is paid before the second is asked for: the button takes clicks
        // throughout.
        {nullptr, [&] { return open("Refresh")() && LabelText("numday") == "012"; },
         {Click("Refresh")}},
        {nullptr, asked, {Click("Noticeokok2")}},
        {nullptr,
         [&] {
             return open("Refresh")() &&
                    server.GetOutput().find("treasure refresh: 0, 100 M") != std::string::npos;
         },
         {Click("Refresh")}},
        {nullptr, asked, {Click("Noticeokok2")}},
        {nullptr, [&] { return Shown("WinMainDevil1") && ControlTakesClicks("Devilok1"); },
         {Logged(server, "treasure refresh: -1")}},
    };
    // clang-format on
    CHallApproach approach;
    WalkStops(server, STOPS, [&approach](int settled) { return approach.Step(settled); });
}

}  // namespace
