// What the mall's dialogs make of their replies: the texts of each result code, the purchase
// sound and the refreshes after a success, the question whether to wear the bought item, a
// gift that may be tried again, the bills of a friend-pays list one after another through the
// password, and the voucher and upgrade questions before a request.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "2DControl/CtlEdit.h"
#include "2DControl/CtlEditText.h"
#include "MsgWriter.h"
#include "ShopBuyFixture.h"
#include "dialog/shop/ShopBuyAllDlg.h"
#include "dialog/shop/ShopGiftDlg.h"
#include "dialog/shop/ShopPackGiftDlg.h"
#include "dialog/shop/ShopPetGiftDlg.h"
#include "dialog/shop/ShopResultTexts.h"
#include "dialog/shop/ShoppingBagDlg.h"
#include "gamedata/GameLinks.h"
#include "sound/SoundMgr.h"

namespace {

using namespace shopbuy;

// --- the tables -------------------------------------------------------------------------------

TEST(ShopResultTexts, PurchaseCodesFollowTheirReplysColumn) {
    using R = ShopPurchaseReply;
    // The reply kind selects the column a code is looked up in, so a number may mean something in
    // one and nothing in another: -9 has its own text for a single purchase but is unknown for a
    // list. Box 1 shows the text; kinds 17, 18 and 0 come with an empty one.
    const struct {
        R           reply;
        int32_t     code;
        int32_t     box;
        const char* text;
    } CASES[] = {
        {R::Buy, -1, 1, "商品信息错误,请检查"},
        {R::ListBuy, -3, 1, "G币/M币/积分不足 请检查"},
        {R::Buy, -4, 17, ""},
        {R::ListBuy, -17, 18, ""},
        {R::FlashBuy, -20, 0, ""},
        {R::ListBuy, -20, 1, "未知错误"},  // not in the list purchase's column
        {R::Buy, -5, 1, "未知错误"},
        {R::Buy, -34, 1, "数据库错误"},
        {R::FlashBuy, -34, 1, "未知错误"},
        {R::Buy, -9, 1, "伙伴重名"},
        {R::ListBuy, -9, 1, "未知错误"},
        {R::Buy, -38, 1, "该变身卡只能男生买"},
        {R::Buy, -102, 1, "未知错误"},
        {R::FlashBuy, -102, 1, "本件商品已经售罄，欢迎你抢购下一件商品"},
        {R::FlashBuy, -103, 1, "每人限购3件，请等待下件商品"},
        {R::Buy, -103, 1, "未知错误"},
        {R::Buy, 7, 1, "未知错误"},
        {R::Buy, -15, 1, "未知错误"},
    };
    for (const auto& c : CASES) {
        SCOPED_TRACE(testing::Message() << static_cast<int>(c.reply) << " " << c.code);
        // The 3 is the limit per person, which shows up in the flash sale's text for -103 and
        // nowhere else in the table.
        const ShopOutcome outcome = shopresult::Purchase(c.reply, c.code, 3);
        EXPECT_EQ(outcome.box, c.box);
        EXPECT_EQ(GbkToUtf8(outcome.text), c.text);
    }
}

TEST(ShopResultTexts, GiftAndBillCodesWithTheirFallbacks) {
    // Positive codes are refusals too: 1 and 4 have their own texts. The flash mark matters for
    // -102, which means sold out in a flash sale and falls back to the general text otherwise.
    const struct {
        int32_t     code;
        bool        flash;
        const char* text;
    } GIFTS[] = {
        {1, false, "不能赠送异性服饰或者该昵称不存在，请检查后重新赠送"},
        {4, false, "发送失败，对方信箱已满"},
        {-5, false, "数据库错误"},
        {-12, true, "伙伴不能赠送!"},
        {-102, false, "商品信息错误,请检查"},
        {-102, true, "本件商品已经售罄，欢迎你抢购下一件商品"},
        {-103, true, "每人限购2件，请等待下件商品"},
        {99, true, "商品信息错误,请检查"},
    };
    for (const auto& c : GIFTS) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(GbkToUtf8(shopresult::Gift(c.code, c.flash, 2)), c.text);
    }
    // For bills 0 has a text of its own, as a bill sent is a message to show. The codes 1 and -2
    // share one text.
    const struct {
        int32_t     code;
        const char* text;
    } BILLS[] = {
        {0, "帐单已经成功寄出，请耐心等待对方回复"},
        {1, "昵称错误"},
        {-2, "昵称错误"},
        {-5, "数据库错误"},
        {-7, "帐单邮寄失败，对方拒绝支付任何帐单"},
        {-3, "未知错误"},
    };
    for (const auto& c : BILLS) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(GbkToUtf8(shopresult::Bill(c.code)), c.text);
    }
    // The suffix brings its own line break, so callers can append it straight to a text.
    EXPECT_EQ(GbkToUtf8(shopresult::FameSuffix(15)), "\n(本次购买使您获得15知名度)");
    EXPECT_EQ(GbkToUtf8(shopresult::ChainStopped(1)), "出错了，只成功寄出帐单1份");
}

// --- the dialogs ------------------------------------------------------------------------------

class ShopResult : public ShopBuy {
protected:
    ShopResult() {
        // Collects the index of each effect the sound manager reports, in order. The list lives as
        // long as the fixture, so tests that loop over cases clear it themselves.
        m_sound.SetEffectListener([this](int index) { m_heard.push_back(index); });
    }
    // A purchase the player pays, sent and awaiting its result.
    CShopDlg& Bought(const CItemInfo& item, int32_t fixedPrice = 0) {
        // Takes a purchase up to the point where its reply is due, then wipes the box and the
        // recorded messages, so a test sees just what the reply causes.
        CShopDlg& dialog = Buy(item, false, false, 0, fixedPrice);
        ClickOn("ok");
        // An ordinary purchase asks before it is sent, and 1 confirms it. One at a fixed price, a
        // flash sale's, goes out without a question, so there is no box to answer.
        if (fixedPrice == 0) {
            Answer(1);
        }
        EXPECT_TRUE(dialog.AwaitsResult());
        m_ui.CloseMessageBox();
        m_net->sent.clear();
        m_net->flags.clear();
        return dialog;
    }
    // Keeps the order of sending, as the tests compare the refreshes in sequence.
    std::vector<uint16_t> SentIds() const {
        std::vector<uint16_t> ids;
        for (const CMsg& msg : m_net->sent) {
            ids.push_back(msg.GetID());
        }
        return ids;
    }
    size_t Heard(int sound) const { return std::count(m_heard.begin(), m_heard.end(), sound); }

    CSoundMgr        m_sound;
    std::vector<int> m_heard;
};

TEST_F(ShopResult, ASuccessRefreshesPlaysItsSoundAndTellsWhereTheItemWent) {
    // Where the item is said to go depends on both code and category. 30002 is in the item bag
    // under category 21000 and in the house under 42000, while 1120000 goes to the bag under a
    // plain 5.
    const struct {
        const char* name;
        int32_t     code;
        int32_t     category;
        int32_t     fame;
        const char* text;
    } CASES[] = {
        {"the special card", 100789, 5, 0, "购买成功"},
        {"an item-bag piece", 30002, 21000, 15,
         "购买成功 请去道具包查收\n(本次购买使您获得15知名度)"},
        {"a high code", 1120000, 5, 0, "购买成功 请去道具包查收"},
        {"pet food", 1090001, 5, 0, "购买成功,请到伙伴食物栏查看 "},
        {"a pet's goods", 30002, 42000, 0, "购买成功 请去我的小屋查收"},
    };
    for (const auto& c : CASES) {
        SCOPED_TRACE(c.name);
        OpenShop();
        m_heard.clear();
        const auto item = Item(c.code, c.category, {Option(11, 200)});
        Bought(*item);
        // The result 0 and the fame. A fame of 15 adds the second line to the text; 0 adds
        // nothing.
        Deliver(IntsMsg(MSG_SHOP_BOUGHT, {0, c.fame}));
        EXPECT_EQ(BoxText(), c.text);
        EXPECT_EQ(BoxKind(), 1);
        EXPECT_EQ(SentIds(),
                  (std::vector<uint16_t>{MSG_SHOP_BALANCE_REQUEST, MSG_VOUCHER_COUNT_REQUEST,
                                         MSG_PURCHASE_REFRESH}));
        // One flag for each message above: the balance request goes with 0, the other two with 1.
        EXPECT_EQ(m_net->flags, (std::vector<int>{0, 1, 1}));
        // Exactly once: the sound must not play again when the dialog closes.
        EXPECT_EQ(Heard(242), 1u);
        EXPECT_TRUE(Gone(ShopDialog::Buy));
    }
}

TEST_F(ShopResult, RefusalsShowTheirCodesTextOrTheBoxsOwnKind) {
    // The same code reads differently by message: -5 is unknown for a purchase and a database
    // error for a bill. A bill's 0 is a success, yet nothing was bought, so it gets no refresh and
    // no sound either.
    const struct {
        uint16_t    id;
        int32_t     code;
        int32_t     box;
        const char* text;
    } CASES[] = {
        {MSG_SHOP_BOUGHT, -5, 1, "未知错误"},
        {MSG_SHOP_BOUGHT, -34, 1, "数据库错误"},
        {MSG_SHOP_BOUGHT, -4, 17, ""},
        {MSG_SHOP_BOUGHT, -17, 18, ""},
        {MSG_SHOP_BOUGHT, -20, 0, ""},
        {MSG_SHOP_BILLED, -5, 1, "数据库错误"},
        {MSG_SHOP_BILLED, 0, 1, "帐单已经成功寄出，请耐心等待对方回复"},
    };
    const auto item = Item(30002, 5, {Option(11, 200)});
    for (const auto& c : CASES) {
        SCOPED_TRACE(testing::Message() << c.id << " " << c.code);
        OpenShop();
        m_heard.clear();
        Local().upgradeDiscount = 30;
        if (c.id == MSG_SHOP_BOUGHT) {
            Bought(*item);
        } else {
            // The bill's way in: row 1 of the payment list lets a friend pay, and the friend's
            // name has to be given before the request is sent.
            Buy(*item);
            Choose("payment_list", 1);
            Type("PlayerName", "ann");
            ClickOn("ok");
            m_net->sent.clear();
        }
        Deliver(IntsMsg(c.id, {c.code}));
        EXPECT_EQ(BoxKind(), c.box);
        EXPECT_EQ(BoxText(), c.text);
        EXPECT_TRUE(m_net->sent.empty()) << "no refresh";
        EXPECT_EQ(Heard(242), 0u);
        EXPECT_EQ(Local().upgradeDiscount, 30) << "only a purchase uses the discount up";
        EXPECT_TRUE(Gone(ShopDialog::Buy));
    }
}

TEST_F(ShopResult, AShortReplyIsIgnoredAndTheDialogWaitsOn) {
    OpenShop();
    const auto item   = Item(30002, 5, {Option(11, 200)});
    CShopDlg&  dialog = Bought(*item);
    // A wearable item needs three fields: result, fame and its code. The 30002 is wearable under
    // category 5, so even {0, 5} is too short, though two fields do for the goods of other
    // categories. The dialog keeps waiting and takes the full reply afterwards.
    for (const std::vector<int32_t>& fields :
         {std::vector<int32_t>{}, std::vector<int32_t>{0}, std::vector<int32_t>{0, 5}}) {
        Deliver(IntsMsg(MSG_SHOP_BOUGHT, fields));  // the wearable item's code is missing at last
        EXPECT_TRUE(dialog.AwaitsResult());
        EXPECT_TRUE(m_net->sent.empty());
        EXPECT_EQ(BoxText(), "");
    }
    EXPECT_FALSE(Gone(ShopDialog::Buy));
    Deliver(IntsMsg(MSG_SHOP_BOUGHT, {0, 5, 30002}));
    EXPECT_EQ(BoxText(), "购买成功，是否要立即穿戴？\n(本次购买使您获得5知名度)");
}

TEST_F(ShopResult, AWearableItemAsksAndYesWearsItUnlessItIsWornAlready) {
    const auto item = Item(30002, 5, {Option(11, 200)});
    const struct {
        const char* name;
        int32_t     answer;
        bool        worn;
        bool        wears;
    } CASES[] = {
        {"yes", NOTICE_YES, false, true},
        {"yes, worn already", NOTICE_YES, true, false},
    };
    for (const auto& c : CASES) {
        SCOPED_TRACE(c.name);
        OpenShop();
        // Slot 20 holds the bought code in the second row, so a yes has nothing to put on and
        // sends no request.
        Local().worn[20]        = c.worn ? 30002 : 0;
        Local().upgradeDiscount = 40;
        Bought(*item);
        // The third field is the code to wear. It is kept in g_nLastBoughtItemCode as well.
        Deliver(IntsMsg(MSG_SHOP_BOUGHT, {0, 0, 30002}));
        EXPECT_EQ(BoxText(), "购买成功，是否要立即穿戴？");
        EXPECT_EQ(BoxKind(), 6);
        EXPECT_EQ(g_nLastBoughtItemCode, 30002);
        // The purchase has used the discount up, before the question is answered.
        EXPECT_EQ(Local().upgradeDiscount, 0);
        EXPECT_EQ(SentIds().back(), MSG_PURCHASE_REFRESH);
        // The dialog must outlive the reply, since it handles the answer to the question it
        // raised.
        EXPECT_FALSE(Gone(ShopDialog::Buy)) << "it waits for the answer";
        m_net->sent.clear();
        Answer(c.answer);
        if (c.wears) {
            ASSERT_EQ(Sent(MSG_ITEM_USE).size(), 1u);
            // Wearing sends the item's code and nothing more.
            EXPECT_EQ(Body(Sent(MSG_ITEM_USE)[0]), MsgWriter().i32(30002).Body());
            EXPECT_EQ(m_net->flags.back(), 1);
        } else {
            EXPECT_TRUE(m_net->sent.empty());
        }
        EXPECT_TRUE(Gone(ShopDialog::Buy));
    }
}

TEST_F(ShopResult, NoLeavesTheItemInTheHouseAndSaysSoNextFrame) {
    OpenShop();
    const auto item   = Item(30002, 5, {Option(11, 200)});
    CShopDlg&  dialog = Bought(*item);
    Deliver(IntsMsg(MSG_SHOP_BOUGHT, {0, 0, 30002}));
    Answer(NOTICE_NO);
    // The answer only marks the notice as due and keeps the dialog open. The next frame shows the
    // text and lets the dialog go, so the new box does not have to open while the old one is being
    // answered.
    EXPECT_TRUE(dialog.IsHouseNoticePending());
    EXPECT_FALSE(dialog.IsClosed());
    Step();
    EXPECT_EQ(BoxText(), "该物品已送至我的小屋中");
    EXPECT_TRUE(Gone(ShopDialog::Buy));
    EXPECT_TRUE(Sent(MSG_ITEM_USE).empty());
}

TEST_F(ShopResult, AFlashSalePurchaseRefreshesLessAndSendsAPetByMail) {
    const auto pet = Item(1000006, 5, {Option(12, 100)});
    pet->isFestive = 1;  // no wear question
    // The same pet gets two texts: with fame 4 the mail is named and the suffix added, with 0 the
    // house.
    const struct {
        int32_t     fame;
        const char* text;
    } CASES[] = {
        {4, "购买成功 请去邮件查收\n(本次购买使您获得4知名度)"},
        {0, "购买成功 请去我的小屋查收"},
    };
    for (const auto& c : CASES) {
        SCOPED_TRACE(c.fame);
        OpenShop();
        Local().upgradeDiscount = 40;
        Bought(*pet, 50);
        Deliver(IntsMsg(MSG_FLASH_SALE_BOUGHT, {0, c.fame}));
        EXPECT_EQ(BoxText(), c.text);
        // Just the one refresh; an ordinary purchase also asks for the balance and the voucher
        // count.
        EXPECT_EQ(SentIds(), std::vector<uint16_t>{MSG_PURCHASE_REFRESH});
        EXPECT_EQ(Local().upgradeDiscount, 0);
        EXPECT_TRUE(Gone(ShopDialog::Buy));
    }
    // The limit per person is the one the shop holds when the refusal comes.
    OpenShop();
    Bought(*pet, 50);
    // Set after the purchase went out and before its refusal, so the text shows that the limit is
    // looked up when the reply arrives.
    m_shop->SetFlashCanBuy(2);
    Deliver(IntsMsg(MSG_FLASH_SALE_BOUGHT, {-103}));
    EXPECT_EQ(BoxText(), "每人限购2件，请等待下件商品");
}

TEST_F(ShopResult, ARefusedGiftKeepsTheDialogAndTheNameForAnotherTry) {
    OpenShop();
    Local().upgradeDiscount = 20;
    const auto    item      = Item(30002, 5, {Option(11, 200)});
    CShopGiftDlg& gift =
        Run(ShopDialog::Gift, std::make_unique<CShopGiftDlg>(item.get(), m_shop.get(), 0));
    Type("PlayerName", "ann");
    ClickOn("ok");
    Answer(NOTICE_YES);  // the full price, the discount being the player's own
    // The lock lasts from the request to its reply and is the sign that the gift was sent.
    ASSERT_TRUE(gift.IsScreenLocked());
    Deliver(IntsMsg(MSG_SHOP_GIVEN, {1}));
    EXPECT_EQ(BoxText(), "不能赠送异性服饰或者该昵称不存在，请检查后重新赠送");
    EXPECT_FALSE(gift.IsScreenLocked());
    EXPECT_FALSE(Gone(ShopDialog::Gift));
    // The name is read back from the edit itself: the second try below clicks ok without typing it
    // again.
    EXPECT_EQ(
        GbkToUtf8(m_ui.FindControlAs<Ctl2D::CCtlEdit>("PlayerName")->GetTextEngine()->GetText()),
        "ann");

    m_ui.CloseMessageBox();
    m_net->sent.clear();
    ClickOn("ok");
    // The price question comes again on the second try, as the discount is still there.
    Answer(NOTICE_YES);
    ASSERT_EQ(Sent(MSG_SHOP_GIFT).size(), 1u);
    m_net->sent.clear();
    // With fame 3 the suffix stands between the success line and the line on intimacy, which
    // brings its own break.
    Deliver(IntsMsg(MSG_SHOP_GIVEN, {0, 3}));
    EXPECT_EQ(BoxText(), "赠送成功!\n(本次购买使您获得3知名度)\n恭喜您与该好友的亲密度增加1点！");
    EXPECT_EQ(SentIds(), std::vector<uint16_t>{MSG_PURCHASE_REFRESH});
    EXPECT_EQ(Local().upgradeDiscount, 20) << "a gift leaves the discount";
    EXPECT_TRUE(Gone(ShopDialog::Gift));
}

// Three dialogs and two message ids: each dialog has to take the reply to its own request and stay
// open on a refusal. The code -102 shows the difference between the ids, sold out for a flash sale
// and wrong item data for an ordinary gift.
TEST_F(ShopResult, GiftRepliesOfBothKindsReachEveryGiftDialog) {
    const auto item = Item(30002, 5, {Option(11, 200)});
    const auto pack = Pack(14000, 1);
    const struct {
        const char* name;
        ShopDialog  slot;
        uint16_t    id;
        int32_t     code;
        const char* text;
    } CASES[] = {
        {"gift", ShopDialog::Gift, MSG_SHOP_GIVEN, -5, "数据库错误"},
        {"flash gift", ShopDialog::Gift, MSG_FLASH_SALE_GIVEN, -102,
         "本件商品已经售罄，欢迎你抢购下一件商品"},
        {"pet gift", ShopDialog::PetGift, MSG_SHOP_GIVEN, -12, "伙伴不能赠送!"},
        {"pack gift", ShopDialog::PackGift, MSG_SHOP_GIVEN, -102, "商品信息错误,请检查"},
    };
    for (const auto& c : CASES) {
        SCOPED_TRACE(c.name);
        OpenShop();
        // A fixed price is what makes the gift dialog a flash sale's, so that it expects the flash
        // reply.
        const int32_t fixed = c.id == MSG_FLASH_SALE_GIVEN ? 50 : 0;
        if (c.slot == ShopDialog::Gift) {
            Run(c.slot, std::make_unique<CShopGiftDlg>(item.get(), m_shop.get(), fixed));
        } else if (c.slot == ShopDialog::PetGift) {
            Run(c.slot, std::make_unique<CShopPetGiftDlg>(item.get(), m_shop.get(), 0));
        } else {
            Run(c.slot, std::make_unique<CShopPackGiftDlg>(pack.get(), m_shop.get()));
        }
        Type("PlayerName", "ann");
        ClickOn("ok");
        ASSERT_EQ(m_net->sent.size(), 1u);
        Deliver(IntsMsg(c.id, {c.code}));
        EXPECT_EQ(BoxText(), c.text);
        EXPECT_FALSE(Gone(c.slot));
    }
}

// --- the friend-pays list ---------------------------------------------------------------------

// A list of three tried items whose bills the friend pays; its layout is not needed for them.
class BillList : public CShopBuyAllDlg {
public:
    using CShopBuyAllDlg::CShopBuyAllDlg;
    // Sets the payment kind straight in the base class, in place of a click on a control the list
    // does not have without its layout.
    void PayByFriend() { m_nPayKind = PAY_FRIEND; }
};

class ShopBillChain : public ShopResult {
protected:
    // Three items with the codes 30002 to 30004 and the options 21 to 23, so a bill can be told by
    // its option. m_items owns them and m_tried points at them; the vector may grow without moving
    // the items themselves.
    ShopBillChain() {
        for (int32_t i = 0; i < 3; ++i) {
            m_items.push_back(Item(30002 + i, 5, {Option(21 + i, 100)}));
            m_tried[static_cast<size_t>(i)] = m_items.back().get();
        }
    }
    BillList& StartList() {
        auto      list  = std::make_unique<BillList>(nullptr, m_tried, m_shop.get());
        // Taken before the list is moved into the shop, which owns it from then on. OnOk then
        // starts the chain with the first bill.
        BillList& shown = *list;
        m_shop->OpenDialog(ShopDialog::BuyAll, std::move(list));
        shown.PayByFriend();
        shown.OnOk();
        return shown;
    }
    std::vector<int32_t> BilledOptions() const {
        std::vector<int32_t> options;
        for (const CMsg& msg : Sent(MSG_SHOP_BILL)) {
            const std::vector<uint8_t> body   = Body(msg);
            int32_t           option = 0;
            // The option is the last four bytes of a bill's body, so the texts before it may have
            // any length. Copying avoids reading an integer from an unaligned address.
            std::memcpy(&option, body.data() + body.size() - 4, 4);
            options.push_back(option);
        }
        return options;
    }

    std::vector<std::unique_ptr<CItemInfo>>             m_items;
    // Entries past the three stay null and stand for nothing tried on.
    std::array<const CItemInfo*, CShopBuyAllDlg::TRIED> m_tried{};
};

TEST_F(ShopBillChain, EachBillFollowsTheLastAcceptedAndARefusalStopsTheList) {
    OpenShop();
    BillList& list = StartList();
    EXPECT_EQ(BilledOptions(), std::vector<int32_t>{21});
    // An accepted bill is the signal for the next one; at most one is on its way at a time. No box
    // shows while the chain goes on.
    Deliver(IntsMsg(MSG_SHOP_BILLED, {0}));
    EXPECT_EQ(BilledOptions(), (std::vector<int32_t>{21, 22}));
    EXPECT_EQ(BoxText(), "");
    Deliver(IntsMsg(MSG_SHOP_BILLED, {-7}));
    EXPECT_EQ(BilledOptions(), (std::vector<int32_t>{21, 22})) << "no bill past a refusal";
    // One bill was accepted before the refusal, so the text counts 1 in place of giving the
    // refusal's reason. That reason is shown when the very first bill fails, as below.
    EXPECT_EQ(BoxText(), "出错了，只成功寄出帐单1份");
    EXPECT_EQ(list.GetBillsAccepted(), 1);
    EXPECT_TRUE(list.IsClosed());

    // The first refused: the bill's own text.
    OpenShop();
    StartList();
    Deliver(IntsMsg(MSG_SHOP_BILLED, {-4}));
    EXPECT_EQ(BoxText(), "发送失败，对方信箱已满");
}

TEST_F(ShopBillChain, WithThePasswordOnTheListAsksOnceAndEveryBillGoesGuarded) {
    OpenShop();
    CSecurityPassword& guard = CSecurityPassword::GetInstance();
    // The guard is a single instance shared between tests, so what an earlier one left has to go
    // before the password is switched on.
    guard.ResetSession();
    guard.m_hasPassword           = 1;
    int                   dialogs = 0;
    SecurityPasswordHooks hooks;
    // Counts how often the player would be asked; it has to stay at one for the whole list.
    hooks.openDialog = [&dialogs] { ++dialogs; };
    guard.SetHooks(std::move(hooks));
    // Every bill is seen as it goes out, with whether the guard sent it.
    std::vector<bool> guarded;
    GameLinks         links = GetGameLinks();
    // The sender already in place is kept and called by the new one, so m_net still records the
    // bills that BilledOptions reads.
    const auto        send  = links.send;
    links.send              = [&guarded, send](const CMsg& msg, int flag) {
        if (msg.GetID() == MSG_SHOP_BILL) {
            guarded.push_back(CSecurityPassword::IsSendingGuarded());
        }
        send(msg, flag);
    };
    SetGameLinks(links);

    BillList& list = StartList();
    // Nothing goes out until the password is given: the first bill is held by the guard.
    EXPECT_TRUE(Sent(MSG_SHOP_BILL).empty());
    PassThePassword(guard);
    Deliver(IntsMsg(MSG_SHOP_BILLED, {0}));
    Deliver(IntsMsg(MSG_SHOP_BILLED, {0}));
    // The third acceptance has no bill left to send, so it ends the chain with the success text
    // and closes the list.
    Deliver(IntsMsg(MSG_SHOP_BILLED, {0}));
    EXPECT_EQ(dialogs, 1);
    EXPECT_EQ(BilledOptions(), (std::vector<int32_t>{21, 22, 23}));
    EXPECT_EQ(guarded, (std::vector<bool>{true, true, true}));
    EXPECT_EQ(BoxText(), "帐单已经成功寄出，请耐心等待对方回复");
    EXPECT_TRUE(list.IsClosed());
    // The hook refers to the local counter, so it must be gone before the test returns.
    guard.SetHooks({});
}

TEST_F(ShopBillChain, ALaterBillIsNotSentOnceThePasswordHoldsAnotherRequest) {
    OpenShop();
    CSecurityPassword& guard = CSecurityPassword::GetInstance();
    guard.ResetSession();
    BillList& list      = StartList();
    // Switched on after the first bill has gone out unguarded, so it is the second bill that meets
    // the guard.
    guard.m_hasPassword = 1;
    guard.Send(CMsg(MSG_SHOP_BUY), 1);  // another decision waits for the password
    // The acceptance would send option 22, but the guard is taken. The list stops and reports the
    // one bill sent, rather than push out the waiting purchase.
    Deliver(IntsMsg(MSG_SHOP_BILLED, {0}));
    EXPECT_EQ(BilledOptions(), std::vector<int32_t>{21});
    EXPECT_EQ(BoxText(), "出错了，只成功寄出帐单1份");
    EXPECT_TRUE(list.IsClosed());
}

TEST_F(ShopBillChain, ListPurchasesShowTheirOutcomeAndABoughtBagEmptiesTheShops) {
    const auto bagged = Item(30010, 5, {Option(31, 100)});
    // Both dialogs read the list purchase's column: -4 gives box 17 and -9, a pet's name for
    // single purchases, is unknown here. Fame adds its line just when above 0, so -1 reads like 0.
    const struct {
        const char* name;
        bool        bag;
        int32_t     code;
        int32_t     fame;
        int32_t     box;
        const char* text;
    } CASES[] = {
        {"all, fame", false, 0, 6, 1, "购买成功 请去我的小屋查收\n(本次购买使您获得6知名度)"},
        {"all, no fame", false, 0, 0, 1, "购买成功 请去我的小屋查收"},
        {"bag, negative fame", true, 0, -1, 1, "购买成功 请去我的小屋查收"},
        {"bag, fame", true, 0, 2, 1, "购买成功 请去我的小屋查收\n(本次购买使您获得2知名度)"},
        {"wardrobe full", false, -4, 0, 17, ""},
        {"bag, pet name", true, -9, 0, 1, "未知错误"},
    };
    for (const auto& c : CASES) {
        SCOPED_TRACE(c.name);
        OpenShop();
        m_heard.clear();
        std::unique_ptr<CShopBuyAllDlg> dialog;
        if (c.bag) {
            dialog = std::make_unique<CShoppingBagDlg>(
                0, 0, "", std::vector<const CItemInfo*>{bagged.get()},
                std::vector<const CSetInfo*>{}, m_shop.get());
        } else {
            dialog = std::make_unique<CShopBuyAllDlg>(nullptr, m_tried, m_shop.get());
        }
        // The reference is taken before the pointer is moved, as the shop owns the dialog
        // afterwards.
        CShopBuyAllDlg& shown = *dialog;
        m_shop->OpenDialog(c.bag ? ShopDialog::ShoppingBag : ShopDialog::BuyAll, std::move(dialog));
        shown.OnOk();
        ASSERT_EQ(Sent(MSG_BAG_BUY).size(), 1u);
        EXPECT_TRUE(shown.IsScreenLocked());
        m_net->sent.clear();
        // A success carries the fame as a second field; a refusal is the code alone.
        Deliver(IntsMsg(MSG_BAG_BOUGHT, c.code == 0 ? std::vector<int32_t>{0, c.fame}
                                                    : std::vector<int32_t>{c.code}));
        EXPECT_EQ(BoxKind(), c.box);
        EXPECT_EQ(BoxText(), c.text);
        EXPECT_FALSE(shown.IsScreenLocked());
        EXPECT_EQ(Heard(242), c.code == 0 ? 1u : 0u);
        EXPECT_EQ(SentIds(), c.code == 0 ? std::vector<uint16_t>{MSG_PURCHASE_REFRESH}
                                         : std::vector<uint16_t>{});
        EXPECT_TRUE(shown.IsClosed());
    }
}

TEST_F(ShopResult, ABoughtBagLeavesTheShopsBagEmptyAndARefusedOneKeepsIt) {
    BuildCatalogue({{100, 40000, "hair", 1}, {101, 40001, "hair", 1}});
    // The refusal comes first and the success second. Each round asserts two items before it buys,
    // so what the refused round kept cannot add to the next count.
    for (const int32_t code : {-3, 0}) {
        SCOPED_TRACE(code);
        ShowHairPage();
        ClickOn("shoppingbag_1");
        ClickOn("shoppingbag_2");
        ASSERT_EQ(m_shop->GetShoppingBag().size(), 2u);
        auto dialog = std::make_unique<CShoppingBagDlg>(
            0, 0, "", m_shop->GetShoppingBag(), std::vector<const CSetInfo*>{}, m_shop.get());
        CShoppingBagDlg& shown = *dialog;
        m_shop->OpenDialog(ShopDialog::ShoppingBag, std::move(dialog));
        shown.OnOk();
        Deliver(IntsMsg(MSG_BAG_BOUGHT,
                        code == 0 ? std::vector<int32_t>{0, 0} : std::vector<int32_t>{code}));
        // The bag is emptied by the reply and not by the request: after -3 both items are still
        // there.
        EXPECT_EQ(m_shop->GetShoppingBag().size(), code == 0 ? 0u : 2u);
    }
}

// --- wearing it: the item result ----------------------------------------------------------------

TEST_F(ShopResult, TheItemResultIsReadWholeAndAnsweredOrShown) {
    // The slot, code, count, two texts, level and mark of a worn item.
    const std::vector<uint8_t> record =
        MsgWriter().u16(3).i32(30002).i16(-1).str(Gbk("永久")).str(Gbk("外套")).u16(1).u8(0).Body();
    // Both messages announce two records, but the second holds one. Were records taken as they are
    // read, the cut message would apply the first before finding the other missing.
    const CMsg whole = MsgWriter(MSG_ITEM_USED).i32s({0, 2}).bytes(record).bytes(record).Get();
    const CMsg cut   = MsgWriter(MSG_ITEM_USED).i32s({0, 2}).bytes(record).Get();
    // A result of 0 is followed by a count and its records; other results stand alone. The count
    // of 1000000 with no record must be refused by the body's length. Code -1 stays silent, while
    // -5 shows a text.
    const struct {
        const char*           name;
        CMsg                  msg;
        const char*           box;
        std::vector<uint16_t> sent;
        std::vector<int>      flags;
    } CASES[] = {
        {"worn", whole, "", {MSG_ITEM_USED_SEEN}, {0}},
        {"a record short", cut, "", {}, {}},
        {"a count past the body", IntsMsg(MSG_ITEM_USED, {0, 1000000}), "", {}, {}},
        {"a red packet",
         IntsMsg(MSG_ITEM_USED, {12}),
         "恭喜您获得红包，请查收邮件",
         {MSG_ITEM_LIST_MORE},
         {1}},
        {"the other gender's", IntsMsg(MSG_ITEM_USED, {-5}), "不能装备异性服装", {}, {}},
        {"no such item, quietly", IntsMsg(MSG_ITEM_USED, {-1}), "", {}, {}},
    };
    for (const auto& c : CASES) {
        SCOPED_TRACE(c.name);
        OpenShop();
        // The flags are compared as a whole list below, so those of earlier messages must not be
        // in it.
        m_net->flags.clear();
        Deliver(c.msg);
        EXPECT_EQ(BoxText(), c.box);
        EXPECT_EQ(SentIds(), c.sent);
        EXPECT_EQ(m_net->flags, c.flags);
    }
}

// --- the questions before a request -----------------------------------------------------------

TEST_F(ShopResult, TheVoucherQuestionComparesTheVoucherWithThePrice) {
    // The first button's voucher counts 500 and the second's 1000. So 501 leaves 1 to pay and 1200
    // leaves 200, while 900 loses the rest without change. An exact 500 takes the same text as a
    // voucher above the price.
    const struct {
        int32_t     price;
        const char* button;
        const char* text;
    } CASES[] = {
        {500, "djq1", "代金券总额大于购买物品金额，不找零，是否继续"},
        {501, "djq1", "代金券总额小于购买物品金额，仍需扣除1M币，是否继续"},
        {1200, "djq2", "代金券总额小于购买物品金额，仍需扣除200M币，是否继续"},
        {900, "djq2", "代金券总额大于购买物品金额，不找零，是否继续"},
    };
    for (const auto& c : CASES) {
        SCOPED_TRACE(c.price);
        OpenShop();
        // Two vouchers are reported before the dialog opens, so that the voucher row can be
        // chosen.
        Deliver(VoucherCount(2));
        const auto item = Item(30002, 5, {Option(11, c.price)});
        Buy(*item);
        Choose("payment_list", 2);
        ClickOn(c.button);
        EXPECT_EQ(BoxText(), c.text);
        EXPECT_EQ(BoxKind(), 3);
    }
}

TEST_F(ShopResult, TheVoucherRowFollowsThePriceChosenLast) {
    OpenShop();
    const auto  item   = Item(30002, 5, {Option(11, 600), Option(12, 900, -1), Option(13, 1100)});
    CShopDlg&   dialog = Buy(*item);
    auto* const rows   = m_ui.FindControlAs<Ctl2D::CCtlComboButton>("payment_list");
    ASSERT_NE(rows, nullptr);
    // Row 2 of the payment list is the voucher's; it is disabled and not removed, so the index
    // holds.
    const auto voucherRowOpen = [&] { return !rows->GetItems()[2]->IsDisabled(); };
    EXPECT_TRUE(voucherRowOpen());
    EXPECT_EQ(dialog.GetVoucherBase(), 600);
    // The option for 900 is marked -1, which makes it permanent and shuts the voucher row.
    Choose("price_list", 1);  // permanent: no voucher
    EXPECT_FALSE(voucherRowOpen());
    Choose("price_list", 2);
    EXPECT_TRUE(voucherRowOpen());
    // The base follows the new choice, from 600 to 1100; an old one would compare vouchers with
    // the wrong price.
    EXPECT_EQ(dialog.GetVoucherBase(), 1100);
}

TEST_F(ShopResult, WithAnUpgradeDiscountAGiftAsksFirstAfterItsChecks) {
    const auto item = Item(30002, 5, {Option(11, 200)});
    // The limit lies between 149 and 150 bytes. At 150 the length is refused and the price
    // question is not shown, so the checks run first. Without a discount there is nothing to ask
    // and the gift goes out on the click.
    const struct {
        uint8_t     upgrade;
        size_t      bytes;
        const char* box;  // what the click shows
        bool        sentAtOnce;
    } CASES[] = {
        {20, 149, "升级折扣只能自行购买，不能赠送和账单购买，确定按原价购买吗？", false},
        {20, 150, "留言字数太长", false},
        {0, 149, "", true},
    };
    for (const auto& c : CASES) {
        SCOPED_TRACE(testing::Message() << int{c.upgrade} << " " << c.bytes);
        OpenShop();
        Local().upgradeDiscount = c.upgrade;
        Run(ShopDialog::Gift, std::make_unique<CShopGiftDlg>(item.get(), m_shop.get(), 0));
        Type("PlayerName", "ann");
        Type("Content", std::string(c.bytes, 'a'));
        ClickOn("ok");
        EXPECT_EQ(BoxText(), c.box);
        EXPECT_EQ(Sent(MSG_SHOP_GIFT).size(), c.sentAtOnce ? 1u : 0u);
        if (c.upgrade != 0 && c.bytes < 150) {
            // A no sends nothing but leaves the dialog usable: a second click asks again, and the
            // yes then sends one gift.
            Answer(NOTICE_NO);
            EXPECT_TRUE(Sent(MSG_SHOP_GIFT).empty());
            ClickOn("ok");
            Answer(NOTICE_YES);
            EXPECT_EQ(Sent(MSG_SHOP_GIFT).size(), 1u);
        }
    }
}

}  // namespace
