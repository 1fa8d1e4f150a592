// The mall's buy and gift dialogs on their sample layouts over the mall: the controls each
// finds, the price options under the discount rules, the requests' bytes through the security
// password, the refusals, and the grid's buy, gift and bag buttons.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "2DControl/CtlAvtShow.h"
#include "2DControl/CtlButton.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/CtlListCtrl.h"
#include "2DControl/CtlScrollBar.h"
#include "2DControl/CtlTip.h"
#include "MsgWriter.h"
#include "ShopBuyFixture.h"
#include "dialog/notice/NoticeDlg.h"
#include "dialog/shop/ShopBuyAllDlg.h"
#include "dialog/shop/ShopDlg.h"
#include "dialog/shop/ShopGiftDlg.h"
#include "dialog/shop/ShopOnsaleDlg.h"
#include "dialog/shop/ShopPackDlg.h"
#include "dialog/shop/ShopPackGiftDlg.h"
#include "dialog/shop/ShopPetGiftDlg.h"
#include "dialog/shop/ShoppingBagDlg.h"
#include "gamedata/item/ItemInfo.h"
#include "gamedata/item/MyItemList.h"
#include "gamedata/player/SecurityPassword.h"
#include "gamedata/social/FriendNameList.h"
#include "net/Msg.h"
#include "net/MsgIds.h"
#include "platform/Gbk.h"

namespace {

using namespace shopbuy;

// --- layouts ----------------------------------------------------------------------------------

TEST_F(ShopBuy, EveryDialogFindsTheControlsItLooksForInItsLayout) {
    // The shop has to be open before the loop runs, because the lambdas in the table take m_shop
    // by reference and read it only when they are called. The dialogs get raw pointers to the two
    // items and the pack, so those are declared ahead of the table and live until the test ends.
    OpenShop();
    const auto item = Item(30002, 5, {Option(11, 100)});
    const auto pet  = Item(1000006, 41000, {Option(12, 100)});
    const auto pack = Pack(14000, 2);
    const struct {
        const char*                                    name;
        std::function<std::unique_ptr<CShopDlgBase>()> make;
        const char*                                    layout;
        std::vector<std::string>                       missing;
    } CASES[] = {
        {"buy",
         [&] { return std::make_unique<CShopDlg>(false, item.get(), m_shop.get(), false, 0, 0); },
         "ShopDlg\\ShopDlg.xml",
         {}},
        {"pet",
         [&] { return std::make_unique<CShopDlg>(true, pet.get(), m_shop.get(), false, 0, 0); },
         "ShopDlg\\ShopPetDlg.xml",
         {}},
        {"gold leaves",
         [&] { return std::make_unique<CShopDlg>(false, item.get(), m_shop.get(), true, 0, 0); },
         "ShopDlg\\JinBiNormalBuy.xml",
         {}},
        // The pet flag chooses the pet controls, the gold-leaf flag the layout, which has none.
        {"gold-leaf pet",
         [&] { return std::make_unique<CShopDlg>(true, pet.get(), m_shop.get(), true, 0, 0); },
         "ShopDlg\\JinBiNormalBuy.xml",
         {"buypet", "namepet", "nameok", "namecansel", "Petname", "function"}},
        {"gift",
         [&] { return std::make_unique<CShopGiftDlg>(item.get(), m_shop.get(), 0); },
         "ShopDlg\\ShopGiftDlg.xml",
         {}},
        {"pet gift",
         [&] { return std::make_unique<CShopPetGiftDlg>(pet.get(), m_shop.get(), 0); },
         "ShopDlg\\ShopPetGift.xml",
         {}},
        {"pack",
         [&] { return std::make_unique<CShopPackDlg>(pack.get(), m_shop.get(), 0); },
         "ShopDlg\\ShopPackDlg.xml",
         {}},
        {"pack gift",
         [&] { return std::make_unique<CShopPackGiftDlg>(pack.get(), m_shop.get()); },
         "ShopDlg\\ShopPackGiftDlg.xml",
         {}},
        {"sale",
         [&] { return std::make_unique<CShopOnsaleDlg>(item.get(), m_shop.get()); },
         "ShopDlg\\ShopOnsaleDlg.xml",
         {}},
        {"buy-all",
         [&] {
             // Tried turns the one item into the fixed-size array the constructor takes, with null
             // pointers in the places after it.
             return std::make_unique<CShopBuyAllDlg>(nullptr, Tried({item.get()}), m_shop.get());
         },
         "ShopDlg\\ShopBuyAllDlg.xml",
         {}},
        {"bag",
         [&] {
             // The percent and the threshold come first, then the bulletin, and only then the
             // items and the packs.
             return std::make_unique<CShoppingBagDlg>(90, 1000, "",
                                                      std::vector<const CItemInfo*>{item.get()},
                                                      std::vector<const CSetInfo*>{}, m_shop.get());
         },
         "ShopDlg\\ShoppingBagDlg.xml",
         {}},
    };
    // All the kinds run in the Buy slot, whatever slot the shop itself would give them, since only
    // the layout and its controls matter here. A dialog is built when its turn comes, so two of
    // them never compete for the same control names.
    for (const auto& c : CASES) {
        SCOPED_TRACE(c.name);
        CShopDlgBase& dialog = Run(ShopDialog::Buy, c.make());
        EXPECT_EQ(dialog.GetLayout(), c.layout);
        EXPECT_FALSE(dialog.IsClosed());
        // The vectors are compared element by element, so a new entry in a missing list must stand
        // at the place where the dialog reports it, not just be present.
        EXPECT_EQ(dialog.GetMissingControls(), c.missing);
    }
}

// An ordinary purchase has a third payment row, the voucher row at index 2 that other tests
// choose. The pet and gold-leaf dialogs stop at two rows, so code that touches index 2 must first
// know which kind it has.
TEST_F(ShopBuy, VoucherRowsAndButtonsFollowTheLayoutAndTheVoucherCount) {
    OpenShop();
    const auto item = Item(30002, 5, {Option(11, 600)});
    const auto pet  = Item(1000006, 41000, {Option(12, 100)});
    const struct {
        bool     pet, goldLeaf;
        uint32_t rows;
    } KINDS[] = {{false, false, 3}, {true, false, 2}, {false, true, 2}};
    for (const auto& k : KINDS) {
        SCOPED_TRACE(testing::Message() << "pet " << k.pet << ", gold leaves " << k.goldLeaf);
        Buy(k.pet ? *pet : *item, k.pet, k.goldLeaf);
        const auto* const rows = m_ui.FindControlAs<Ctl2D::CCtlComboButton>("payment_list");
        ASSERT_NE(rows, nullptr);
        EXPECT_EQ(rows->GetItemCount(), k.rows);
    }
    // The count is not a simple threshold: 1 enables the first button, 2 enables both, but 3
    // enables neither. A check such as "count >= 1" would pass the first three rows and fail the
    // last.
    const struct {
        uint8_t count;
        bool    first, second;
    } COUNTS[] = {{0, false, false}, {1, true, false}, {2, true, true}, {3, false, false}};
    for (const auto& c : COUNTS) {
        SCOPED_TRACE(static_cast<int>(c.count));
        // The count arrives before the dialog is opened, so the buttons are read from a dialog
        // that starts out with it. A new dialog per pass keeps the state of the previous count out
        // of the result.
        Deliver(VoucherCount(c.count));
        Buy(*item);
        EXPECT_EQ(Enabled("djq1"), c.first);
        EXPECT_EQ(Enabled("djq2"), c.second);
    }
}

// Pack gives the same count of 3 to its empty slots too and marks them only by the code
// 0x7fffffff. The hidden num_3 therefore proves that the code decides whether a slot is empty, not
// the count.
TEST_F(ShopBuy, APackShowsItsCountsOnlyInThePackages) {
    OpenShop();
    for (const int32_t category : {14000, 10000}) {
        SCOPED_TRACE(category);
        const auto pack = Pack(category, 3);
        Run(ShopDialog::PackBuy, std::make_unique<CShopPackDlg>(pack.get(), m_shop.get(), 0));
        EXPECT_EQ(Shown("num_1"), category == 14000);
        // Outside category 14000 the label is blank as well as hidden, so no old count can show
        // through if it is made visible later.
        EXPECT_EQ(Text("num_1"), category == 14000 ? "x 3" : "");
        EXPECT_FALSE(Shown("num_3")) << "an empty slot has no count";
        auto* const preview = m_ui.FindControlAs<Ctl2D::CCtlAvtShow>("AvatarItem2");
        ASSERT_NE(preview, nullptr);
        EXPECT_EQ(Text("ItemName"), "礼包");
    }
}

// The same two friends arrive twice while the gift dialog is open. The list must be rebuilt or
// merged to two rows, and a click on row 1 must still give "bob", which is then traced into the
// first bytes of the gift request.
TEST_F(ShopBuy, TwoFriendListsLeaveEachFriendOnce) {
    CFriendNameList friends;
    MsgWriter       list(MSG_FRIEND_LIST);
    // The second number has to match the number of entries the loop appends, here two; an entry is
    // a name, a 16-bit and a 32-bit number.
    list.i32(0).i32(2);
    for (const char* name : {"ann", "bob"}) {
        list.str(name).u16(0).i32(0);
    }
    friends.OnMsg(list.Get());
    OpenShop();
    const auto item = Item(30002, 5, {Option(11, 100)});
    Run(ShopDialog::Gift, std::make_unique<CShopGiftDlg>(item.get(), m_shop.get(), 0));
    Deliver(list.Get());
    Deliver(list.Get());
    auto* const names = m_ui.FindControlAs<Ctl2D::CCtlReportList>("Friend_List");
    ASSERT_NE(names, nullptr);
    ASSERT_EQ(names->GetItemCount(), 2);
    // Selecting the row and raising its click event together stand in for a mouse click; the
    // recipient is never typed, so the name in the request can come only from this row.
    names->SelectItem(1);
    names->m_onRowClick.Invoke(names, 1);
    Type("Content", "hi");
    ClickOn("ok");
    ASSERT_EQ(Sent(MSG_SHOP_GIFT).size(), 1u);
    const std::vector<uint8_t> gift = Body(Sent(MSG_SHOP_GIFT)[0]);
    const std::vector<uint8_t> name = MsgWriter().str("bob").Body();
    // Without this length check, a request shorter than the name would make begin() + name.size()
    // on the next line run past the end of the buffer.
    ASSERT_GE(gift.size(), name.size());
    EXPECT_EQ(std::vector<uint8_t>(gift.begin(), gift.begin() + name.size()), name);
}

// --- the price options ------------------------------------------------------------------------

TEST_F(ShopBuy, PricesFollowTheDiscountRules) {
    // W is counted in tenths of the price, so 10 is full price. With W at 8 the 200 of option 11
    // becomes 160 and leaves 840 of the 1000 the fixture gives. The last row repeats section 3 at
    // level 12 to show that the full price there comes from the low level, not from the section
    // alone.
    const struct {
        const char* name;
        int32_t     card;     // the discount card
        int         level;    // the player's level
        uint8_t     upgrade;  // percent
        int32_t     mode;     // the shop section
        uint8_t     currency;
        float       discount;  // W
        std::string price;     // CurPrice
        int32_t     balance;   // the balance label of the currency after paying
    } CASES[] = {
        // A card of factor 0.0 keeps G coins at full price and makes M coins free.
        {"card 0.0, G", 100069, 1, 0, 0, CURRENCY_G, 10.0f, "30天  200G", 800},
        {"card 0.0, M", 100069, 1, 0, 0, CURRENCY_M, 0.0f, "30天  0M", 1000},
        {"card 5.0, M", 100783, 1, 0, 0, CURRENCY_M, 5.0f, "30天  100M", 900},
        // A low level buying from section 3 pays full price whatever the upgrade discount.
        {"level 5, 80 %, section 3", 0, 5, 80, 3, CURRENCY_M, 10.0f, "30天  200M", 800},
        {"level 5, 80 %, section 0", 0, 5, 80, 0, CURRENCY_M, 8.0000001f, "30天  160M", 840},
        {"level 12, 80 %", 0, 12, 80, 3, CURRENCY_M, 8.0000001f, "30天  160M", 840},
    };
    for (const auto& c : CASES) {
        SCOPED_TRACE(c.name);
        // The player outlives a pass of the loop, so card, upgrade and level are all written each
        // time, zeros included; otherwise a card from an earlier row would still lower the price
        // in a later one.
        Local().discountCardCode = c.card;
        Local().upgradeDiscount  = c.upgrade;
        SetLevel(c.level);
        OpenShop();
        if (c.currency == CURRENCY_G) {
            ClickOn("G");
        }
        Deliver(PetDiscount(0, 100));  // the card's factor, no pet
        // Two options are offered, and nobody picks one: the dialog must start on the first, so
        // option 11 and its 200 are expected and never the 500 of option 12.
        const auto      item   = Item(30002, 5, {Option(11, 200), Option(12, 500)}, c.currency);
        const CShopDlg& dialog = Buy(*item, false, false, c.mode);
        EXPECT_FLOAT_EQ(dialog.GetDiscount(), c.discount);
        EXPECT_EQ(dialog.GetOptionId(), 11);
        EXPECT_EQ(dialog.GetOptionCount(), 2);
        EXPECT_EQ(Text("CurPrice"), c.price);
        // The balance shown is what would be left after paying, in the currency of the item: 1000
        // - 100 gives "900 M" for the card of factor 5.0.
        EXPECT_EQ(Text(c.currency == CURRENCY_G ? "G_count" : "M_count"),
                  std::to_string(c.balance) + (c.currency == CURRENCY_G ? " G" : " M"));
    }
}

// With half price at level 3, the timed option of 300 is listed at 150, while the permanent one,
// marked by -1 days, keeps its full price in the list. The CurPrice label does not follow that
// exception: for the same permanent option it shows the halved price, so the two texts are
// expected to differ.
TEST_F(ShopBuy, APermanentOptionKeepsItsFullPriceInTheListOfALowLevel) {
    Local().upgradeDiscount = 50;
    SetLevel(3);
    OpenShop();
    const auto item = Item(30002, 5, {Option(11, 200, -1), Option(12, 300)});
    Buy(*item);
    const auto* const rows = m_ui.FindControlAs<Ctl2D::CCtlComboButton>("price_list");
    ASSERT_NE(rows, nullptr);
    EXPECT_EQ(rows->GetItems()[0]->GetText(), item->FormatPriceText(0, 10.0f));
    // 100M would be the halved price of the 200 option. Searching for it guards against a
    // FormatPriceText that ignores its factor, which would satisfy the comparison above unnoticed.
    EXPECT_EQ(GbkToUtf8(rows->GetItems()[0]->GetText()).find("100M"), std::string::npos);
    EXPECT_EQ(GbkToUtf8(rows->GetItems()[1]->GetText()), "30天  150M");
    EXPECT_EQ(Text("CurPrice"), GbkToUtf8(item->FormatPriceText(0, 5.0000001f)));
}

// With no option to preselect, the id stays 0, the price label stays blank and nothing is taken
// off the balance, so it reads the full 1000.
TEST_F(ShopBuy, AnEmptyOptionListLeavesThePriceAndTheOptionAlone) {
    OpenShop();
    const auto      item   = Item(30002, 5, {});
    const CShopDlg& dialog = Buy(*item);
    EXPECT_EQ(dialog.GetOptionCount(), 0);
    EXPECT_EQ(dialog.GetOptionId(), 0);
    EXPECT_EQ(Text("CurPrice"), "");
    EXPECT_EQ(Text("M_count"), "1000 M");
    // A row past the options changes nothing either.
    Choose("price_list", 3);
    EXPECT_EQ(dialog.GetOptionId(), 0);
}

// The first row meets all the conditions at once and each later row breaks exactly one of them:
// the factor, the category (0 and 200 both fail) or the days. Keep that shape when adding a row,
// or a failure no longer says which condition went wrong.
TEST_F(ShopBuy, TheVoucherRowOpensOnlyForAFullPriceTimedPieceOfClothing) {
    const struct {
        const char* name;
        int32_t     petDiscount;  // the pet discount in tenths (5022), 0 none
        int32_t     category;
        int16_t     days;
        bool        open;
    } CASES[] = {
        {"full price", 0, 5, 30, true},  {"factor 9.9", 99, 5, 30, false},
        {"category 0", 0, 0, 30, false}, {"category 200", 0, 200, 30, false},
        {"permanent", 0, 5, -1, false},
    };
    for (const auto& c : CASES) {
        SCOPED_TRACE(c.name);
        OpenShop();
        // The pet is in place and carried before the discount arrives. 99 tenths make a factor of
        // 9.9, so even the smallest step below full price shuts the voucher row.
        if (c.petDiscount != 0) {
            auto pet  = std::make_unique<CAvatarInfo>();
            pet->kind = 1000006;
            Local().SetPet(0, std::move(pet));
            Local().SetCarriedPet(0);
            Deliver(PetDiscount(0, c.petDiscount));
        }
        const auto        item   = Item(30002, c.category, {Option(11, 600, c.days)});
        const CShopDlg&   dialog = Buy(*item);
        const auto* const rows   = m_ui.FindControlAs<Ctl2D::CCtlComboButton>("payment_list");
        ASSERT_NE(rows, nullptr);
        EXPECT_EQ(!rows->GetItems()[2]->IsDisabled(), c.open);
        // The voucher base is the price that vouchers may be set against: the full 600 while the
        // row is open and 0 as soon as it is shut.
        EXPECT_EQ(dialog.GetVoucherBase(), c.open ? 600 : 0);
        // Taking the pet away keeps its discount from shutting the row in the next passes, which
        // must fail through their own category or days.
        Local().ClearCarriedPet();
    }
}

// The same item in the same shop is priced twice: 85 tenths give a buyer 8.5, while the gift
// dialog stays at 10.0 and 200M.
TEST_F(ShopBuy, AGiftUnderThePetDiscountPaysFullPrice) {
    auto pet  = std::make_unique<CAvatarInfo>();
    pet->kind = 1000006;
    Local().SetPet(0, std::move(pet));
    Local().SetCarriedPet(0);
    OpenShop();
    Deliver(PetDiscount(0, 85));
    // This makes the comparison meaningful: if the pet discount were not in force, the gift's full
    // price would prove nothing.
    ASSERT_TRUE(m_shop->IsPetDiscountActive());
    const auto item = Item(30002, 5, {Option(11, 200)});
    EXPECT_FLOAT_EQ(Buy(*item).GetDiscount(), 8.5f);
    const auto& gift =
        Run(ShopDialog::Gift, std::make_unique<CShopGiftDlg>(item.get(), m_shop.get(), 0));
    EXPECT_FLOAT_EQ(gift.GetDiscount(), 10.0f);
    EXPECT_EQ(Text("CurPrice"), "30天  200M");
}

// The fixed price of 300 replaces the option's 600 in both the label and the balance, 1000 - 300 =
// 700, and the price button is disabled because there is nothing left to choose. The label also
// names the pack count of 2 and the option's 30 days.
TEST_F(ShopBuy, AFixedPriceShowsItselfAndBuysTheProductWithoutAQuestion) {
    OpenShop();
    auto item       = Item(30002, 5, {Option(11, 600)});
    item->packCount = 2;
    Buy(*item, false, false, 0, 300);
    EXPECT_EQ(Text("CurPrice"), "2个装  30天  300M");
    EXPECT_EQ(Text("M_count"), "700 M");
    EXPECT_FALSE(Enabled("price"));
    ClickOn("ok");
    EXPECT_EQ(m_ui.GetMessageBox(), nullptr);
    ASSERT_EQ(Sent(MSG_FLASH_SALE_BUY).size(), 1u);
    // The request names the product by the item's record, 7000 + 30002 % 1000 = 7002, and not by
    // option 11 as an ordinary purchase does.
    EXPECT_EQ(Body(Sent(MSG_FLASH_SALE_BUY)[0]), MsgWriter().i32(item->recordId).Body());
}

// --- buying -----------------------------------------------------------------------------------

TEST_F(ShopBuy, TheHCoinQuestionChoosesThePaymentAndEitherAnswerBuys) {
    OpenShop();
    const auto item = Item(30002, 5, {Option(11, 200)});
    for (const int32_t answer : {1, 2}) {
        SCOPED_TRACE(answer);
        // The shop stays open across both passes, so the first purchase has to be cleared out or
        // the count of one below would fail on the second.
        m_net->sent.clear();
        Buy(*item);
        ClickOn("ok");
        EXPECT_EQ(BoxKind(), 3);
        EXPECT_EQ(BoxText(), CShopDlg::HCoinQuestion());
        EXPECT_TRUE(Sent(MSG_SHOP_BUY).empty());
        Answer(answer);
        ASSERT_EQ(Sent(MSG_SHOP_BUY).size(), 1u);
        EXPECT_EQ(Body(Sent(MSG_SHOP_BUY)[0]),
                  MsgWriter().i32(11).u8(0).u8(0).i32(answer == 1 ? 1 : 0).Body());
        // Gone steps up to 50 frames of 20 ms, so a false here means that the dialog was still
        // there after a full second without a reply.
        EXPECT_FALSE(Gone(ShopDialog::Buy)) << "open until the reply";
    }
}

// Cancel is called directly in place of the Escape key; the other two ways click a button. All
// must end in a closed dialog, and the empty list covers messages of every kind, not just
// purchases.
TEST_F(ShopBuy, EscapeCancelAndCloseLeaveWithoutBuying) {
    const auto item = Item(30002, 5, {Option(11, 200)});
    for (const char* way : {"Escape", "cancel", "close"}) {
        SCOPED_TRACE(way);
        OpenShop();
        CShopDlg& dialog = Buy(*item);
        if (std::string(way) == "Escape") {
            dialog.Cancel();
        } else {
            ClickOn(way);
        }
        EXPECT_TRUE(Gone(ShopDialog::Buy));
        EXPECT_TRUE(m_net->sent.empty());
    }
}

// One dialog goes through both payments, as no reply arrives to close it. That lets the second
// half prove that a voucher picked earlier does not leak into a later purchase.
TEST_F(ShopBuy, AVoucherGoesOnlyWithTheVoucherPayment) {
    OpenShop();
    Deliver(VoucherCount(2));
    const auto item   = Item(30002, 5, {Option(11, 1200)});
    CShopDlg&  dialog = Buy(*item);
    Choose("payment_list", 2);
    EXPECT_TRUE(Shown("djq"));
    ClickOn("djq2");
    // The text names the part the vouchers do not cover: 200 of the 1200, so djq2 counts for 1000.
    EXPECT_EQ(BoxText(), "代金券总额小于购买物品金额，仍需扣除200M币，是否继续");
    Answer(1);
    ASSERT_EQ(Sent(MSG_SHOP_BUY).size(), 1u);
    // The voucher kind travels in the byte after the first flag, and the request ends there: 4 + 1
    // + 1 = 6 bytes, with no H-coin number behind it.
    EXPECT_EQ(Body(Sent(MSG_SHOP_BUY)[0]), MsgWriter().i32(11).u8(0).u8(2).Body());
    // Sending uses the choice up, so the kind is back to 0 while the dialog still waits for its
    // reply.
    EXPECT_EQ(dialog.GetVoucherKind(), 0);

    // A voucher declined, then the player pays: no voucher goes with it.
    m_net->sent.clear();
    ClickOn("djq1");
    Answer(2);
    EXPECT_EQ(dialog.GetVoucherKind(), 0) << "declining lets the voucher go";
    Choose("payment_list", 0);
    ClickOn("ok");
    Answer(1);
    ASSERT_EQ(Sent(MSG_SHOP_BUY).size(), 1u);
    // Ten bytes are the six of the voucher request plus the 32-bit answer to the H-coin question,
    // which shows that the ordinary payment was used. Byte 5 is the voucher kind and has to be 0.
    EXPECT_EQ(Body(Sent(MSG_SHOP_BUY)[0]).size(), 10u);
    EXPECT_EQ(Body(Sent(MSG_SHOP_BUY)[0])[5], 0);
}

// The option id 202102 alone makes this an event purchase; the item is otherwise the ordinary one.
// Only activity kind 2 lets it through to the H-coin question, and kind 1 has a refusal text of
// its own.
TEST_F(ShopBuy, EventOptionsAreRefusedOutsideTheirPeriods) {
    const auto item = Item(30002, 5, {Option(202102, 200)});
    const struct {
        uint8_t     kind;
        const char* buy;  // null: the H-coin question
    } CASES[] = {
        {0, "不在活动期间！"}, {1, "不在情人节活动期间!"}, {2, nullptr}, {3, "不在活动期间！"}};
    for (const auto& c : CASES) {
        SCOPED_TRACE(static_cast<int>(c.kind));
        // The activity is set before the shop and its dialogs open, so all of them see the kind of
        // the current row.
        m_config.SetFestiveKind(c.kind);
        OpenShop();
        Buy(*item);
        ClickOn("ok");
        EXPECT_EQ(BoxText(), c.buy != nullptr ? c.buy : CShopDlg::HCoinQuestion());
        // A refused purchase closes the dialog, but the H-coin question leaves it open, because
        // the player has yet to answer.
        EXPECT_EQ(Gone(ShopDialog::Buy), c.buy != nullptr);
        m_ui.CloseMessageBox();
        // As a gift it is refused whatever the activity.
        Run(ShopDialog::Gift, std::make_unique<CShopGiftDlg>(item.get(), m_shop.get(), 0));
        Type("PlayerName", "ann");
        ClickOn("ok");
        EXPECT_EQ(BoxText(), "请购买后在游戏结束时赠送!");
        EXPECT_TRUE(Gone(ShopDialog::Gift));
        EXPECT_TRUE(Sent(MSG_SHOP_GIFT).empty());
    }
}

// Option 101250 is refused to a buyer of gender 1, whom the text calls male. As a gift the same
// option gets a different text and no request, even with a recipient filled in.
TEST_F(ShopBuy, OneGenderOptionsAreRefusedToTheOtherAndAsGifts) {
    OpenShop();
    Local().gender  = 1;
    const auto item = Item(30002, 5, {Option(101250, 200)});
    Buy(*item);
    ClickOn("ok");
    EXPECT_EQ(BoxText(), "男生购买无效!");
    m_ui.CloseMessageBox();
    Run(ShopDialog::Gift, std::make_unique<CShopGiftDlg>(item.get(), m_shop.get(), 0));
    Type("PlayerName", "ann");
    ClickOn("ok");
    EXPECT_EQ(BoxText(), "此物品无法赠送!");
    EXPECT_TRUE(Sent(MSG_SHOP_GIFT).empty());
}

// The limit is 149 bytes, and 150 is already too long. The length is checked before the recipient:
// with no name and 150 bytes the length notice appears, and the missing name is reported only once
// the text fits.
TEST_F(ShopBuy, GiftMessagesAreCheckedBeforeTheScreenLocks) {
    const struct {
        const char* recipient;
        size_t      bytes;
        const char* box;  // null: sent
    } CASES[] = {
        {"ann", 149, nullptr},
        {"ann", 150, "留言字数太长"},
        {"", 150, "留言字数太长"},
        {"", 10, "请输入受赠者昵称"},
    };
    const auto item = Item(30002, 5, {Option(11, 200)});
    for (const bool pet : {false, true}) {
        for (const auto& c : CASES) {
            SCOPED_TRACE(testing::Message() << (pet ? "pet " : "") << c.recipient << c.bytes);
            OpenShop();
            // The cast gives both branches the base type, so one reference can serve the pet and
            // the ordinary gift dialog; the two sets of expectations are the same.
            CShopDlgBase& gift =
                pet ? static_cast<CShopDlgBase&>(
                          Run(ShopDialog::PetGift,
                              std::make_unique<CShopPetGiftDlg>(item.get(), m_shop.get(), 0)))
                    : Run(ShopDialog::Gift,
                          std::make_unique<CShopGiftDlg>(item.get(), m_shop.get(), 0));
            Type("PlayerName", c.recipient);
            Type("Title", "t");
            Type("Content", std::string(c.bytes, 'a'));
            ClickOn("ok");
            EXPECT_EQ(BoxText(), c.box != nullptr ? c.box : "");
            // The lock must come after the checks. If a refused gift locked the screen, the player
            // could not correct the text, as no request is out whose reply would unlock it.
            EXPECT_EQ(gift.IsScreenLocked(), c.box == nullptr);
            ASSERT_EQ(Sent(MSG_SHOP_GIFT).size(), c.box != nullptr ? 0u : 1u);
            if (c.box == nullptr) {
                EXPECT_EQ(Body(Sent(MSG_SHOP_GIFT)[0]), MsgWriter()
                                                            .str("ann")
                                                            .str("t")
                                                            .str(std::string(149, 'a'))
                                                            .i32(11)
                                                            .u8(0)
                                                            .Body());
            }
        }
    }
}

// Lengths are counted in GBK bytes, 4 to 12 allowed: six Chinese characters make 12 bytes and
// pass, 13 letters do not. Symbols are refused at the start and in the middle, but the search must
// step by whole characters, or the second byte of a two-byte character would be taken for a
// symbol. An empty name has its own text instead of the "too short" one.
TEST_F(ShopBuy, PartnerNamesAreCheckedWholeBeforeThePetIsBought) {
    const struct {
        std::string name;  // UTF-8
        const char* box;   // null: the H-coin question
    } CASES[] = {
        {"abcdefghijkl", nullptr},
        {"六个汉字名字", nullptr},  // 12 bytes
        {"abcd", nullptr},
        {"丂丂", nullptr},  // trail bytes of "@" are no symbol
        {"abcdefghijklm", "伙伴名过长 "},
        {"abc", "伙伴名过短 "},
        {"", "伙伴名不能为空! "},
        {"$abc", "伙伴名含有非法字符 "},
        {"a$bc", "伙伴名含有非法字符 "},
    };
    const auto pet = Item(1000006, 41000, {Option(12, 100)});
    for (const auto& c : CASES) {
        SCOPED_TRACE(c.name);
        OpenShop();
        Buy(*pet, true);
        EXPECT_EQ(Text("function"), "购物折扣 ");
        // For a pet, ok does not buy yet: it swaps the buy panel for the naming panel, and nameok
        // then checks the name and asks the H-coin question.
        ClickOn("ok");
        EXPECT_TRUE(Shown("namepet"));
        EXPECT_FALSE(Shown("buypet"));
        Type("Petname", *Utf8ToGbk(c.name));
        ClickOn("nameok");
        EXPECT_EQ(BoxText(), c.box != nullptr ? c.box : CShopDlg::HCoinQuestion());
        if (c.box == nullptr) {
            Answer(1);
            ASSERT_EQ(Sent(MSG_SHOP_BUY).size(), 1u);
            // The request is the ordinary purchase with the name added behind the H-coin number,
            // in GBK as it was typed.
            EXPECT_EQ(Body(Sent(MSG_SHOP_BUY)[0]),
                      MsgWriter().i32(12).u8(0).u8(0).i32(1).str(*Utf8ToGbk(c.name)).Body());
        }
        // Closing the box keeps the text of this name from being read as the result of the next
        // one.
        m_ui.CloseMessageBox();
    }
}

// With 300 M the option of 500 shows a balance of -200, and going back to the one of 100 must
// clear the shortage again. The check therefore has to use the current option, not remember that a
// dearer one was looked at.
TEST_F(ShopBuy, TheMoneyCheckFollowsTheOptionChosenLast) {
    Local().mMoney = 300;
    const auto pet = Item(1000006, 41000, {Option(12, 100), Option(13, 500)});
    OpenShop();
    CShopDlg& dialog = Buy(*pet, true);
    Choose("price_list", 1);
    EXPECT_EQ(Text("M_count"), "-200 M");
    Choose("price_list", 0);
    EXPECT_EQ(dialog.GetOptionId(), 12);
    ClickOn("ok");
    EXPECT_EQ(BoxText(), "") << "the cheaper option is paid";
    EXPECT_TRUE(Shown("namepet"));

    // Dearer than the balance: refused, and no naming step behind the closing dialog.
    OpenShop();
    Buy(*pet, true);
    Choose("price_list", 1);
    ClickOn("ok");
    // The money is checked at ok, before the naming step. That is why the naming panel must still
    // be hidden once the dialog has gone.
    EXPECT_EQ(BoxText(), "G币/M币/积分不足 请检查");
    EXPECT_TRUE(Gone(ShopDialog::Buy));
    EXPECT_EQ(BoxText(), "G币/M币/积分不足 请检查") << "the refusal outlasts the dialog";
    EXPECT_FALSE(Shown("namepet"));
}

TEST_F(ShopBuy, WithThePasswordOnEachRequestIsHeldAndSentOnce) {
    const auto item = Item(30002, 5, {Option(11, 200)});
    const auto pack = Pack(14000, 1);
    // Each request function goes up to the click that would send. The fixed price of 50 is what
    // turns the second gift into a flash-sale gift, the friend's name in the bill comes with
    // payment row 1, and the pack has no question to answer.
    const struct {
        const char*           name;
        uint16_t              id;
        std::function<void()> request;
    } CASES[] = {
        {"purchase", MSG_SHOP_BUY,
         [&] {
             Buy(*item);
             ClickOn("ok");
             Answer(2);
         }},
        {"bill", MSG_SHOP_BILL,
         [&] {
             Buy(*item);
             Choose("payment_list", 1);
             Type("PlayerName", "ann");
             ClickOn("ok");
         }},
        {"gift", MSG_SHOP_GIFT,
         [&] {
             Run(ShopDialog::Gift, std::make_unique<CShopGiftDlg>(item.get(), m_shop.get(), 0));
             Type("PlayerName", "ann");
             ClickOn("ok");
         }},
        {"flash-sale gift", MSG_FLASH_SALE_GIFT,
         [&] {
             Run(ShopDialog::Gift, std::make_unique<CShopGiftDlg>(item.get(), m_shop.get(), 50));
             Type("PlayerName", "ann");
             ClickOn("ok");
         }},
        {"pack", MSG_SHOP_BUY,
         [&] {
             Run(ShopDialog::PackBuy, std::make_unique<CShopPackDlg>(pack.get(), m_shop.get(), 0));
             ClickOn("ok");
         }},
    };
    CSecurityPassword& guard = CSecurityPassword::GetInstance();
    for (const auto& c : CASES) {
        SCOPED_TRACE(c.name);
        // Purchase and pack use the same message id, so it matters that OpenShop empties the sent
        // list on each pass; otherwise the pack would count the earlier purchase.
        OpenShop();
        // The guard is a singleton and keeps its state from one case to the next. The reset comes
        // first and the password flag after it, so that each request meets a guard that has a
        // password and has not been passed yet.
        guard.ResetSession();
        guard.m_hasPassword = 1;
        c.request();
        EXPECT_TRUE(Sent(c.id).empty());
        // Held means that the request is neither sent nor lost. After the right password it must
        // go out exactly once, and the guard must be empty, or a later password would send it
        // again.
        EXPECT_TRUE(guard.HasHeld());
        PassThePassword(guard);
        EXPECT_EQ(Sent(c.id).size(), 1u);
        EXPECT_FALSE(guard.HasHeld());
    }
}

// The result message does not say which dialog it is for, so a dialog may act on it only after
// sending a request. The pack dialog here has sent nothing and must ignore even a result of 0.
TEST_F(ShopBuy, OnlyTheDialogAwaitingAResultReadsIt) {
    OpenShop();
    const auto item = Item(30002, 5, {Option(11, 200)});
    const auto pack = Pack(14000, 1);
    Run(ShopDialog::PackBuy, std::make_unique<CShopPackDlg>(pack.get(), m_shop.get(), 0));
    Deliver(IntsMsg(MSG_SHOP_BOUGHT, {0}));
    EXPECT_FALSE(Gone(ShopDialog::PackBuy)) << "it asked for nothing";
    // Opening a null dialog empties the slot, so the pack dialog cannot take part in the results
    // that follow.
    m_shop->OpenDialog(ShopDialog::PackBuy, nullptr);

    const CShopDlg& buy = Buy(*item);
    ClickOn("ok");
    Answer(1);
    // A short result is not read.
    Deliver(CMsg(MSG_SHOP_BOUGHT));
    // An empty message leaves the dialog waiting; treating it as a reply would end the wait with
    // no result to go by.
    EXPECT_TRUE(buy.AwaitsResult());
    EXPECT_FALSE(Gone(ShopDialog::Buy));
    // A full result of -1 ends the wait and closes the dialog too, so closing does not depend on
    // the purchase having succeeded.
    Deliver(IntsMsg(MSG_SHOP_BOUGHT, {-1}));
    EXPECT_TRUE(Gone(ShopDialog::Buy));
}

// --- buying several items ---------------------------------------------------------------------

class ShopMultiBuy : public ShopBuy {
protected:
    // The dialog layouts and the 1000 of each coin are already in place, since the base
    // constructor runs first. The tip layout is added for the tests that read a button's tip, and
    // the shop is opened once here, so tests that loop must clear the sent list themselves.
    ShopMultiBuy() {
        Install("Tips/sample.xml");
        OpenShop();
    }

    // An item of its own record and code, whose options cost the prices given.
    const CItemInfo& Make(uint8_t currency, std::vector<int32_t> prices) {
        // Codes count up from 30100 with the items made so far, and an option id is the code times
        // ten plus its index. The second option of the first item is thus 301001, and ids stay
        // distinct as long as an item has at most ten prices.
        std::vector<CItemPriceOption> options;
        const auto                    code = static_cast<int32_t>(30100 + m_items.size());
        for (const int32_t price : prices) {
            options.push_back(Option(code * 10 + static_cast<int32_t>(options.size()), price));
        }
        m_items.push_back(Item(code, 5, std::move(options), currency));
        // The reference stays good when more items are made: the vector may move its pointers, but
        // not the items they own.
        return *m_items.back();
    }
    // Tried keeps only the first TRIED items and drops the rest without a word, so a longer list
    // would test fewer rows than it seems to.
    CShopBuyAllDlg& BuyAll(const std::vector<const CItemInfo*>& items) {
        return Run(ShopDialog::BuyAll,
                   std::make_unique<CShopBuyAllDlg>(nullptr, Tried(items), m_shop.get()));
    }
    // The defaults give 90 percent from 1000 M on, so small bags in the tests carry no discount
    // unless they ask for a lower threshold.
    CShoppingBagDlg& Bag(const std::vector<const CItemInfo*>& items, uint8_t percent = 90,
                         int32_t threshold = 1000, const std::string& bulletin = "") {
        return Run(ShopDialog::ShoppingBag,
                   std::make_unique<CShoppingBagDlg>(percent, threshold, bulletin, items,
                                                     std::vector<const CSetInfo*>{}, m_shop.get()));
    }
    Ctl2D::CCtlScrollBar& Scroll() {
        auto* const bar = m_ui.FindControlAs<Ctl2D::CCtlScrollBar>("ItemScroll");
        EXPECT_NE(bar, nullptr);
        return *bar;
    }
    // The new position is set and the bar's event is then raised by hand with the same value, the
    // way a drag would reach the dialog.
    void ScrollTo(int32_t position) {
        Scroll().SetPosition(position);
        Scroll().m_onPosition.Invoke(&Scroll(), position);
    }
    // A control that is not found counts as unticked, so a false result does not prove that the
    // box is there.
    bool Ticked(const std::string& name) {
        const auto* const box = m_ui.FindControlAs<Ctl2D::CCtl3StateButton>(name);
        return box != nullptr && box->IsChecked();
    }
    std::string Totals() {
        return Text("M_Total") + "/" + Text("G_Total") + " left " + Text("M_count") + "/" +
               Text("G_count");
    }

    // Owns what Make returns, while the dialogs hold plain pointers; its size also decides the
    // next item's code, so removing an item would make a code repeat.
    std::vector<std::unique_ptr<CItemInfo>> m_items;
};

// Five places hold two usable items: the null, the points item and the gold-leaf item are skipped,
// and the G item moves up to row 1.
TEST_F(ShopMultiBuy, OnlyGAndMItemsMakeRowsAndThreeShowOverTheScrollBar) {
    const CItemInfo&      m      = Make(CURRENCY_M, {100, 300});
    const CItemInfo&      g      = Make(CURRENCY_G, {50});
    // Item stores the options of any currency other than M in optionsG, so these two items do have
    // options. They are left out because of their currency, not because their lists are empty.
    auto                  points = Item(30190, 5, {Option(91, 10)}, CURRENCY_POINTS);
    auto                  leaves = Item(30191, 5, {Option(92, 10)}, CURRENCY_GOLD_LEAF);
    const CShopBuyAllDlg& dialog = BuyAll({&m, nullptr, points.get(), &g, leaves.get()});
    ASSERT_EQ(dialog.GetRows().size(), 2u);
    const CPlayerInfoPage& first = dialog.GetRows()[0];
    EXPECT_EQ(GbkToUtf8(first.name), "外套");
    ASSERT_EQ(first.choices.size(), 2u);
    EXPECT_EQ(first.choices[1].optionId, m.optionsM[1].recordId);
    EXPECT_EQ(first.choices[1].price, 300);
    EXPECT_EQ(first.choices[1].text, m.FormatPriceText(1, 10.0f));
    EXPECT_EQ(first.selected, 0u);
    EXPECT_EQ(first.checked, 1);
    EXPECT_EQ(dialog.GetRows()[1].currency, CURRENCY_G);
    EXPECT_TRUE(Shown("WinItem1"));
    EXPECT_FALSE(Shown("WinItem2")) << "no third row";
    EXPECT_EQ(Text("ItemName1"), "外套");
    EXPECT_EQ(Text("CurPrice0"), "30天  100M");

    // The last position is the number of rows less the three that show, so 7 rows end at 4. Row i
    // costs 100 + i, and at the end of the bar the third place must show the last row, 106M for 7
    // rows.
    const struct {
        size_t  rows;
        int32_t last;  // the scroll bar's last position
    } CASES[] = {{3, 0}, {4, 1}, {7, 4}};
    for (const auto& c : CASES) {
        SCOPED_TRACE(c.rows);
        std::vector<const CItemInfo*> items;
        for (size_t i = 0; i < c.rows; ++i) {
            items.push_back(&Make(CURRENCY_M, {100 + static_cast<int32_t>(i)}));
        }
        BuyAll(items);
        EXPECT_EQ(Scroll().GetMinimum(), 0);
        EXPECT_EQ(Scroll().GetMaximum(), c.last);
        EXPECT_TRUE(Shown("WinItem2"));
        ScrollTo(c.last);
        EXPECT_EQ(Text("CurPrice2"), "30天  " + std::to_string(100 + c.rows - 1) + "M");
    }
}

// Row numbers and bag indexes part ways after the skipped points item: row 1 is bag index 2. A
// preview that used the row number as a bag index would show the wrong item, while names and
// prices could still look right.
TEST_F(ShopMultiBuy, EachBagRowShowsItsOwnItemPastItemsThatMadeNoRow) {
    const CItemInfo& g      = Make(CURRENCY_G, {50});
    auto             points = Item(30190, 5, {Option(91, 10)}, CURRENCY_POINTS);
    const CItemInfo& m1     = Make(CURRENCY_M, {100});
    const CItemInfo& m2     = Make(CURRENCY_M, {200});
    const CItemInfo& m3     = Make(CURRENCY_M, {300});
    Bag({&g, points.get(), &m1, &m2, &m3});
    const auto shown = [&](int n) {
        const auto* const preview =
            m_ui.FindControlAs<Ctl2D::CCtlAvtShow>("ItemShow" + std::to_string(n));
        return preview != nullptr ? preview->lastItemCode : -1;
    };
    EXPECT_EQ(shown(0), g.code);
    EXPECT_EQ(shown(1), m1.code) << "not the points item at the bag's index 1";
    EXPECT_EQ(shown(2), m2.code);
    // Four rows allow one step. Place 0 then shows row 1 and place 2 shows row 3, so the scroll
    // position has to be added to the place before the item is looked up.
    ScrollTo(1);
    EXPECT_EQ(shown(0), m1.code);
    EXPECT_EQ(shown(2), m3.code);
    EXPECT_EQ(Text("CurPrice2"), "30天  300M");
}

TEST_F(ShopMultiBuy, TotalsFollowTheTicksAndTheChosenOptions) {
    const CItemInfo& m = Make(CURRENCY_M, {100, 300});
    const CItemInfo& g = Make(CURRENCY_G, {50});
    BuyAll({&m, &g});
    EXPECT_EQ(Totals(), "100/50 left 900/950");
    // One row's option list open at a time.
    ClickOn("price1");
    ClickOn("price0");
    EXPECT_TRUE(Shown("price_list0"));
    EXPECT_FALSE(Shown("price_list1"));
    Choose("price_list0", 1);
    EXPECT_EQ(Text("CurPrice0"), "30天  300M");
    EXPECT_FALSE(Shown("price_list0"));
    EXPECT_EQ(Totals(), "300/50 left 700/950");
    // Unticking the G row takes its 50 off the total and gives the 50 back to the balance, while
    // the M side stays untouched.
    ClickOn("select1");
    EXPECT_EQ(Totals(), "300/0 left 700/1000");
    // A row the list does not have changes nothing; one past the row's options takes the first.
    Choose("price_list0", 6);
    EXPECT_EQ(Totals(), "300/0 left 700/1000");
    // Row 4 exists in the list control, but the item has two options only, so the choice falls
    // back to the 100 M one and the balance returns to 900.
    Choose("price_list0", 4);
    EXPECT_EQ(Text("CurPrice0"), "30天  100M");
    EXPECT_EQ(Totals(), "100/0 left 900/1000");
}

// Three prices of 2,000,000,000 add up to 6,000,000,000, past what 32 bits hold. The sum must be
// kept in 64 bits and cut to the 32-bit limits only for the labels, at the upper end for the total
// and at the lower end for the balance.
TEST_F(ShopMultiBuy, TotalsAddUpInSixtyFourBitsAndTheLabelsHoldTheirRange) {
    constexpr int32_t DEAR = 2'000'000'000;
    const CItemInfo&  a    = Make(CURRENCY_M, {DEAR});
    const CItemInfo&  b    = Make(CURRENCY_M, {DEAR});
    const CItemInfo&  c    = Make(CURRENCY_M, {DEAR});
    BuyAll({&a, &b, &c});
    const std::string most  = std::to_string(std::numeric_limits<int32_t>::max());
    const std::string least = std::to_string(std::numeric_limits<int32_t>::min());
    EXPECT_EQ(Totals(), most + "/0 left " + least + "/1000");
    // The bag's percent of a dear price does not wrap either.
    Bag({&a}, 90, 0);
    EXPECT_EQ(Text("M_discount"), "1800000000");
    EXPECT_EQ(Text("M_count"), std::to_string(1000 - 1'800'000'000));
}

// The M total is 300 + 200 = 500, so a threshold of 500 counts as reached and 501 does not. The
// total labels keep the full amounts and only the balance uses the lowered ones: 1000 - 450 = 550
// M and 1000 - 90 = 910 G. The G side gets the discount with a total of just 100, so the M total
// decides for both.
TEST_F(ShopMultiBuy, TheBagDiscountAppliesFromItsThresholdOn) {
    const CItemInfo& m1 = Make(CURRENCY_M, {300});
    const CItemInfo& m2 = Make(CURRENCY_M, {200});
    const CItemInfo& g  = Make(CURRENCY_G, {100});
    const struct {
        int32_t     threshold;
        bool        shown;
        std::string totals;
    } CASES[] = {
        {501, false, "500/100 left 500/900"},
        {500, true, "500/100 left 550/910"},
        {0, true, "500/100 left 550/910"},
    };
    for (const auto& c : CASES) {
        SCOPED_TRACE(c.threshold);
        Bag({&m1, &m2, &g}, 90, c.threshold, Gbk("本周购买满500M九折"));
        EXPECT_EQ(Shown("M_discount"), c.shown);
        EXPECT_EQ(Shown("G_discount"), c.shown);
        if (c.shown) {
            EXPECT_EQ(Text("M_discount"), "450");
            EXPECT_EQ(Text("G_discount"), "90");
        }
        EXPECT_EQ(Totals(), c.totals);
        const auto* const bulletin = m_ui.FindControlAs<Ctl2D::CCtlLabel>("bulletin");
        ASSERT_NE(bulletin, nullptr);
        EXPECT_EQ(GbkToUtf8(bulletin->GetMarqueeSource()), "本周购买满500M九折");
        EXPECT_EQ(bulletin->GetLayoutMode(), 5);
        // The bag shares its rows with the buy-all dialog but offers no payment by a friend, so
        // these controls must stay hidden with or without a discount.
        for (const char* hidden : {"payment", "curpayment", "FriendList", "PlayerName"}) {
            EXPECT_FALSE(Shown(hidden)) << hidden;
        }
    }
}

// Four rows are used because only three show at a time: the double click has to reach the row that
// is scrolled out of view as well. The threshold of 100000 keeps any discount out of the totals.
TEST_F(ShopMultiBuy, ADoubleClickOnATickTicksOrUnticksEveryBagRow) {
    std::vector<const CItemInfo*> items;
    for (int32_t i = 0; i < 4; ++i) {
        items.push_back(&Make(CURRENCY_M, {100}));
    }
    CShoppingBagDlg& bag = Bag(items, 90, 100000);
    auto* const      box = m_ui.FindControlAs<Ctl2D::CCtl3StateButton>("select1");
    ASSERT_NE(box, nullptr);
    // The tip is looked up again at each call, because its text changes with the state: it names
    // what the next double click will do, first untick all, then tick all.
    const auto tip = [box] {
        return box->GetTipWindow() != nullptr ? GbkToUtf8(box->GetTipWindow()->GetText())
                                              : std::string("<none>");
    };
    EXPECT_EQ(tip(), "双击全部取消");
    box->m_onDoubleClick.Invoke(box, 0);
    for (const CPlayerInfoPage& row : bag.GetRows()) {
        EXPECT_EQ(row.checked, 0);
    }
    EXPECT_FALSE(Ticked("select0"));
    EXPECT_EQ(Totals(), "0/0 left 1000/1000");
    EXPECT_EQ(tip(), "双击全部选中");
    box->m_onDoubleClick.Invoke(box, 0);
    for (const CPlayerInfoPage& row : bag.GetRows()) {
        EXPECT_EQ(row.checked, 1);
    }
    EXPECT_TRUE(Ticked("select2"));
    EXPECT_EQ(Totals(), "400/0 left 600/1000");
}

// A friend can be billed for M coins only, so ticking the G row again has to undo the whole
// choice: the payment goes back to the player, the friend list closes and the name field is
// disabled.
TEST_F(ShopMultiBuy, AFriendPaysOnlyWhileEveryTickedRowCostsMCoins) {
    const CItemInfo& m      = Make(CURRENCY_M, {100});
    const CItemInfo& g      = Make(CURRENCY_G, {50});
    CShopBuyAllDlg&  dialog = BuyAll({&m, &g});
    EXPECT_FALSE(Shown("payment")) << "a G row is ticked";
    ClickOn("select1");
    EXPECT_TRUE(Shown("payment"));
    Choose("payment_list", 1);
    EXPECT_EQ(dialog.GetPayKind(), CShopDlgBase::PAY_FRIEND);
    EXPECT_TRUE(Enabled("PlayerName"));
    Type("PlayerName", "ann");
    ClickOn("FriendList");
    EXPECT_TRUE(Shown("Friend"));
    ClickOn("select1");
    EXPECT_FALSE(Shown("payment"));
    EXPECT_FALSE(Shown("Friend"));
    EXPECT_EQ(dialog.GetPayKind(), CShopDlgBase::PAY_SELF);
    EXPECT_EQ(Text("curpayment"), "自己支付");
    EXPECT_FALSE(Enabled("PlayerName"));
    // The name typed earlier may still be in its field, so the missing bill shows that the payment
    // kind decides who pays, not the text.
    ClickOn("ok");
    ASSERT_EQ(Sent(MSG_BAG_BUY).size(), 1u);
    EXPECT_TRUE(Sent(MSG_SHOP_BILL).empty());
}

// The request is a count followed by that many option ids, in row order. Unticking the G row
// leaves two: 301001, the second option of the first item, and 301020, the first option of the
// third item.
TEST_F(ShopMultiBuy, OkBuysTheTickedOptionsAndAsksFirstUnderADiscount) {
    const CItemInfo&  m    = Make(CURRENCY_M, {100, 300});
    const CItemInfo&  g    = Make(CURRENCY_G, {50});
    const CItemInfo&  n    = Make(CURRENCY_M, {70});
    const std::vector<uint8_t> list =
        MsgWriter().i32(2).i32(m.optionsM[1].recordId).i32(n.optionsM[0].recordId).Body();
    const struct {
        const char* name;
        int32_t     card;    // 100067: a 9.0 discount card
        int32_t     answer;  // to the full-price question; 0 none asked
        bool        sent;
    } CASES[] = {
        {"full price", 0, 0, true},
        {"discount, yes", 100067, 3, true},
        {"discount, no", 100067, 4, false},
    };
    for (const auto& c : CASES) {
        SCOPED_TRACE(c.name);
        // The card is set first and the message delivered after it, so that the factor the shop
        // works out belongs to this row's card.
        Local().discountCardCode = c.card;
        Deliver(PetDiscount(0, 100));
        m_net->sent.clear();
        CShopBuyAllDlg& dialog = BuyAll({&m, &g, &n});
        Choose("price_list0", 1);
        ClickOn("select1");
        ClickOn("ok");
        if (c.answer != 0) {
            // This question has its own box kind with the answers 3 for yes and 4 for no, unlike
            // the H-coin question, which takes 1 and 2.
            EXPECT_EQ(BoxKind(), 6);
            EXPECT_EQ(BoxText(), CShopBuyAllDlg::FullPriceQuestion());
            EXPECT_TRUE(Sent(MSG_BAG_BUY).empty());
            Answer(c.answer);
        }
        ASSERT_EQ(Sent(MSG_BAG_BUY).size(), c.sent ? 1u : 0u);
        if (c.sent) {
            EXPECT_EQ(Body(Sent(MSG_BAG_BUY)[0]), list);
            // The screen stays locked while the reply is awaited, so a second click cannot send
            // the same list again.
            EXPECT_TRUE(dialog.IsScreenLocked());
        }
        m_ui.CloseMessageBox();
    }

    // Nothing ticked: a notice, nothing sent.
    Local().discountCardCode = 0;
    // The message is delivered again so that the shop drops the factor of the last card; otherwise
    // the full-price question could get in the way of the notice expected here.
    Deliver(PetDiscount(0, 100));
    m_net->sent.clear();
    Bag({&m});
    ClickOn("select0");
    ClickOn("ok");
    EXPECT_EQ(BoxKind(), 1);
    EXPECT_EQ(BoxText(), CShopBuyAllDlg::NoChoiceText());
    EXPECT_TRUE(m_net->sent.empty());
}

// The same card that raises the question in a purchase by the player raises none here. The bill
// starts with the friend's name and goes straight on to the option id, with no count in between as
// in the bag purchase.
TEST_F(ShopMultiBuy, AFriendsBillGoesWithoutTheDiscountQuestion) {
    Local().discountCardCode = 100067;
    Deliver(PetDiscount(0, 100));
    const CItemInfo& m = Make(CURRENCY_M, {100});
    BuyAll({&m});
    Choose("payment_list", 1);
    Type("PlayerName", "ann");
    ClickOn("ok");
    EXPECT_EQ(BoxText(), "");
    ASSERT_EQ(Sent(MSG_SHOP_BILL).size(), 1u);
    EXPECT_EQ(Body(Sent(MSG_SHOP_BILL)[0]),
              MsgWriter().str("ann").i32(m.optionsM[0].recordId).Body());
}

// --- the shop's buttons -----------------------------------------------------------------------

class ShopBuyButtons : public ShopBuy {};

// The flag starts at 1 so that the 0 after the buy button is a real change. The casts matter too:
// they check that the slot holds the right class of dialog, not merely something.
TEST_F(ShopBuyButtons, BuyAndGiftOpenTheirDialogsAndSetTheGiftMode) {
    OpenOnHairs(2);
    g_bShopGiftMode = 1;
    ClickOn("buynormal_1");
    ASSERT_NE(dynamic_cast<CShopDlg*>(m_shop->GetDialog(ShopDialog::Buy)), nullptr);
    EXPECT_EQ(g_bShopGiftMode, 0);
    ClickOn("presentnormal_2");
    EXPECT_EQ(m_shop->GetDialog(ShopDialog::Buy), nullptr) << "one dialog layer, one dialog";
    ASSERT_NE(dynamic_cast<CShopGiftDlg*>(m_shop->GetDialog(ShopDialog::Gift)), nullptr);
    EXPECT_EQ(g_bShopGiftMode, 1);
    // Gold leaves give nothing.
    ClickOn("jj");
    // The slot is emptied first, so that a null afterwards can only mean that the gift button
    // opened nothing.
    m_shop->OpenDialog(ShopDialog::Gift, nullptr);
    ClickOn("presentnormal_1");
    EXPECT_EQ(m_shop->GetDialog(ShopDialog::Gift), nullptr);
}

// The second hair goes in first and the first hair a hundred times after it. The bag accepts
// repeats, and at 101 additions the oldest entry falls out, which leaves nothing but the first
// hair; its button is disabled from then on.
TEST_F(ShopBuyButtons, TheBagKeepsAHundredOfTheOwnGenderAndNothingOwnedForGood) {
    OpenOnHairs(2);
    ASSERT_NE(m_shop->GetShownList(), nullptr);
    const CItemInfo* const first  = (*m_shop->GetShownList())[0];
    const CItemInfo* const second = (*m_shop->GetShownList())[1];
    for (int32_t i = 0; i < 101; ++i) {
        ClickOn(i == 0 ? "shoppingbag_2" : "shoppingbag_1");
    }
    const auto& bag = m_shop->GetShoppingBag();
    ASSERT_EQ(bag.size(), CStateShop::BAG_ITEMS);
    EXPECT_EQ(bag.front(), first) << "the first added dropped";
    EXPECT_FALSE(Enabled("shoppingbag_1"));

    // Nothing hands this list to the shop, yet the notice below depends on its contents, so the
    // object has to stay alive while the button is clicked.
    CMyItemList owned;
    owned.permanentCodes.push_back(second->code);
    ClickOn("shoppingbag_2");
    EXPECT_EQ(BoxText(), "您已永久的拥有该物品");
    EXPECT_EQ(bag.size(), CStateShop::BAG_ITEMS);
    // A full bag keeps its size even when something is added, so the size alone proves little. The
    // last entry still being the first hair shows that the owned one was turned away.
    EXPECT_EQ(bag.back(), first);

    // With the old notice gone, the blank text at the end shows that the refusal for the other
    // gender is silent.
    m_ui.CloseMessageBox();
    ClickOn("female");
    ClickOn("shoppingbag_1");
    EXPECT_EQ(bag.size(), CStateShop::BAG_ITEMS);
    EXPECT_EQ(bag.front(), first) << "nothing added for the other gender";
    EXPECT_EQ(BoxText(), "");
}

// The buttons do nothing while no item is tried on and no featured entry is selected, and none of
// the four slots may be filled by mistake.
TEST_F(ShopBuyButtons, BuyAllAndTheFeaturedBuyNeedSomethingChosen) {
    OpenOnHairs(1);
    ClickOn("BuyAll");
    EXPECT_EQ(m_shop->GetDialog(ShopDialog::BuyAll), nullptr);
    ClickOn("buyElaborate");
    ClickOn("presentElaborate");
    for (const ShopDialog slot :
         {ShopDialog::Buy, ShopDialog::PackBuy, ShopDialog::Gift, ShopDialog::PackGift}) {
        EXPECT_EQ(m_shop->GetDialog(slot), nullptr);
    }
    // 40000 is the code of the one hair in this catalogue, so there is now an item for the buy-all
    // dialog to list.
    m_shop->SetTriedOn(1, 3, 40000);
    ClickOn("BuyAll");
    ASSERT_NE(m_shop->GetDialog(ShopDialog::BuyAll), nullptr);
    // The bag button opens its dialog although nothing was put in the bag, and it pushes the
    // buy-all dialog out, as both use the one dialog layer.
    ClickOn("gouwuche");
    EXPECT_EQ(m_shop->GetDialog(ShopDialog::BuyAll), nullptr);
    EXPECT_NE(m_shop->GetDialog(ShopDialog::ShoppingBag), nullptr);
}

TEST_F(ShopBuyButtons, TheBagOpensWithTheDiscountAndBulletinTheServerAnnounced) {
    OpenOnHairs(2);
    MsgWriter discount(MSG_BAG_BULLETIN);
    discount.u8(90).i32(150);  // the percent and the threshold
    // Copy leaves the writer usable, so the bulletin can be appended to the same two fields for
    // the complete message on the next line.
    Deliver(discount.Copy());  // no bulletin: ignored
    Deliver(discount.str(Gbk("本周九折")).Get());
    ClickOn("shoppingbag_1");
    ClickOn("shoppingbag_2");
    ClickOn("gouwuche");
    auto* const bag = dynamic_cast<CShoppingBagDlg*>(m_shop->GetDialog(ShopDialog::ShoppingBag));
    ASSERT_NE(bag, nullptr);
    // The shop opened this dialog itself, so the test makes the Run call that the fixture's helper
    // makes for the dialogs it opens.
    bag->Run();
    EXPECT_EQ(bag->GetDiscountPercent(), 90);
    EXPECT_EQ(bag->GetRows().size(), 2u);
    const auto* const bulletin = m_ui.FindControlAs<Ctl2D::CCtlLabel>("bulletin");
    ASSERT_NE(bulletin, nullptr);
    EXPECT_EQ(GbkToUtf8(bulletin->GetMarqueeSource()), "本周九折");
    // Two hairs of 100 M pass the threshold of 150: 90 % of 200.
    EXPECT_TRUE(Shown("M_discount"));
    EXPECT_EQ(Text("M_discount"), "180");
}

// An entry has four picture groups named like e1_bright_0, and exactly one may show at a time:
// selected for the chosen entry 3, bright for entry 1 under the mouse and normal for the others.
TEST_F(ShopBuyButtons, TheHomePagesFeaturedButtonsShowOnePictureGroupEach) {
    OpenOnHairs(1);
    ClickOn("Shop_6");  // the home page
    EXPECT_TRUE(Shown("buyElaborate"));
    EXPECT_TRUE(Shown("presentElaborate"));
    EXPECT_TRUE(Enabled("Elaborate2"));
    auto* const second = m_ui.FindControlAs<Ctl2D::CCtlButton>("Elaborate1");
    ASSERT_NE(second, nullptr);
    m_shop->SetFeaturedSelected(3);
    // The event carries 0 when the mouse comes in and 1 when it leaves. Entries count from 0, so
    // Elaborate1 is entry 1 in the table below.
    second->m_onHover.Invoke(second, 0);
    const struct {
        int32_t     entry;
        const char* shown;
    } GROUPS[] = {{0, "normal"}, {1, "bright"}, {2, "normal"}, {3, "selected"}};
    for (const auto& g : GROUPS) {
        SCOPED_TRACE(g.entry);
        for (const char* kind : {"normal", "bright", "selected", "selectedMovein"}) {
            const std::string name = "e" + std::to_string(g.entry) + "_" + std::string(kind) + "_0";
            EXPECT_EQ(Shown(name), std::string(kind) == g.shown) << name;
        }
    }
    // Leaving must bring the normal picture back as well as hide the bright one, or the entry
    // would end up with two pictures or none.
    second->m_onHover.Invoke(second, 1);
    EXPECT_TRUE(Shown("e1_normal_0"));
    EXPECT_FALSE(Shown("e1_bright_0"));
}

}  // namespace
