// The family shop on its sample layout: pages, the buy rules of the sign-in boards and the props,
// the payer of an ordinary member, the purchase and the family mail with their money, and the
// way out asked for once.

#include "state/familyshop/StateFamilyShop.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "2DControl/CtlScrollBar.h"
#include "IdleState.h"
#include "MsgWriter.h"
#include "ScriptServerRun.h"
#include "StateScreenFixture.h"
#include "gamedata/chat/WordFilter.h"
#include "gamedata/family/FamilyMgr.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "gamedata/player/SecurityPassword.h"
#include "net/MsgIds.h"
#include "platform/Gbk.h"
#include "testserver/TestServerProcess.h"

namespace {

// Stages the shop with a signed-in chief of family 77 and invented catalogues, then lets each test
// click through the shop's handlers and feed it server replies by hand. Requests pile up in the
// recording net handler, so a test reads what was sent, delivers an answer and compares money,
// windows and message boxes. The last test swaps that recorder for a real connection to a scripted
// server.
class FamilyShopTest : public CStateScreenFixture {
protected:
    FamilyShopTest() {
        Install("FamilyShop/FamilyShop.xml");
        Install("StateCommunityHall/PopMenu.xml");
        m_net->Connect("127.0.0.1", 9000);
        CPlayerInfo local;
        SetText(local.nickname, "player");
        SetText(local.familyName, "Stars");
        local.familyId   = 77;
        local.familyRole = 255;
        local.hasFamily  = 1;
        // Own money and the family bank start at different sums, 5000 and 9000, so a changed total
        // shows which of the two paid.
        local.mMoney     = 5000;
        m_players.AddPlayer(local, true, true);
        m_family.m_current.id    = 77;
        m_family.m_current.level = 1;
        m_family.m_current.bank  = 9000;
        // The password object is a singleton shared by the whole process; without the reset, a
        // password or held request from an earlier test would block the sends here.
        CSecurityPassword::GetInstance().ResetSession();
        m_shop = std::make_unique<CStateFamilyShop>();
        m_shop->Load2DInterface();
        m_shop->Initialize();
        for (int32_t c = 1; c <= FAMILY_SHOP_CATEGORIES; ++c) {
            // Eleven props fill two pages of four rows and leave three on the last; the sign-in
            // boards get four, exactly one page.
            Catalogue(c, c == 6 ? 11 : (c <= 2 ? 4 : 2));
        }
        // The owned items' replies give the screen back.
        MsgWriter states(MSG_FAMILY_ROOM_STYLES);
        // A zero followed by an entry count of zero: the family owns nothing, so every buy rule
        // starts from unowned items.
        states.i32(0).i32(0);
        Deliver(states.Get());
        MsgWriter owned(MSG_FAMILY_ITEMS);
        owned.i32(0).i32(0);
        Deliver(owned.Get());
        // Whatever loading and the replies sent is dropped, so the tests can compare the whole
        // list of sent ids with their own requests.
        m_net->sent.clear();
    }
    ~FamilyShopTest() override {
        m_shop.reset();
        // The filter list is static and would carry over into the next test.
        CWordFilter::SetList("");
    }

    // Items takes the category counted from 1, FamilyShopItemId from 0, hence the minus one.
    // Prices follow the row: the first item costs 100, the second 200, and the sums in the tests
    // rest on that.
    void Catalogue(int32_t category, int32_t count) {
        std::vector<FamilyShopItem>& items = m_shop->Items(category);
        items.clear();
        for (int32_t i = 0; i < count; ++i) {
            FamilyShopItem item;
            item.name  = "item" + std::to_string(FamilyShopItemId(category - 1, i));
            item.price = 100 * (i + 1);
            items.push_back(item);
        }
    }
    CPlayerInfo& Local() { return *m_players.GetLocalPlayer(); }
    void         Deliver(CMsg& msg) {
                // Clear leaves the payload in place; it readies the message for reading from its
                // first field, as the tests also do before they read a sent one.
                msg.Clear();
                m_shop->OnMessage(msg);
    }
    // A missing button counts as disabled. Only the disabled flag is read, not whether the row is
    // shown.
    bool BuyEnabled(int32_t row) {
        const Ctl2D::CCtlEventSink* const buy =
            m_ui.FindControl("buynormal_" + std::to_string(row));
        return buy != nullptr && !buy->IsDisabled();
    }
    // One digit per row from the top, so "0011" means that rows 3 and 4 can be bought.
    std::string Enabled() {
        std::string rows;
        for (int32_t row = 1; row <= FAMILY_SHOP_ROWS; ++row) {
            rows += BuyEnabled(row) ? '1' : '0';
        }
        return rows;
    }
    // Pages count from 0. The bar is moved first and the handler then called with the same number,
    // so the two agree.
    void Page(int32_t page) {
        m_ui.FindControlAs<Ctl2D::CCtlScrollBar>("FamilyShop_scroll")->SetPosition(page);
        m_shop->OnPageChanged(page);
    }
    // The question mark keeps a missing label apart from an empty one.
    std::string LabelText(const std::string& name) {
        auto* const label = m_ui.FindControlAs<Ctl2D::CCtlLabel>(name);
        return label != nullptr ? label->GetText() : "?";
    }
    bool Shown(const std::string& name) {
        const Ctl2D::CCtlEventSink* const control = m_ui.FindControl(name);
        return control != nullptr && control->IsShownFlag();
    }

    // Both managers are declared ahead of the shop, so they are built before it and destroyed
    // after it.
    CPlayerInfoMgr                    m_players;
    CFamilyMgr                        m_family;
    std::unique_ptr<CStateFamilyShop> m_shop;
};

TEST(FamilyShopCatalogue, PagesAndItemIds) {
    // Pages hold four items and round up: 5 items need 2 pages, and an empty list has none.
    for (const auto& [n, pages] :
         std::vector<std::pair<size_t, int32_t>>{{0, 0}, {4, 1}, {5, 2}, {8, 2}}) {
        EXPECT_EQ(FamilyShopPages(n), pages) << n << " items";
    }
    // The ranges are not equally wide: 200 is still category 1, yet 601 opens category 6, where an
    // even split by 200 would give category 4. The index counts from 0, so 611 is 611 - 601 = 10.
    const struct {
        int32_t id;
        bool    named;
        int32_t category, index;
    } cases[] = {{1, true, 1, 0},    {200, true, 1, 199}, {201, true, 2, 0}, {601, true, 6, 0},
                 {611, true, 6, 10}, {0, false, 0, 0},    {-5, false, 0, 0}, {701, false, 0, 0}};
    for (const auto& c : cases) {
        int32_t category = 0, index = 0;
        EXPECT_EQ(FamilyShopItemOf(c.id, category, index), c.named) << c.id;
        // For a refused id only the return value is pinned, not what the two outputs hold.
        if (c.named) {
            EXPECT_EQ(category, c.category) << c.id;
            EXPECT_EQ(index, c.index) << c.id;
        }
    }
}

TEST_F(FamilyShopTest, AFamilyBuysOnlyTheSignInBoardsOfItsLevel) {
    for (const auto& [level, rows] :
         std::vector<std::pair<uint8_t, std::string>>{{1, "1111"}, {3, "0011"}, {5, "0000"}}) {
        m_family.m_current.level = level;
        // The tab is clicked again after each change of level, because the rows are worked out for
        // the family as it is then. At level 3 boards 1 and 2 are closed; at level 5 all four are.
        m_shop->OnCategoryTabClick(1);
        EXPECT_EQ(Enabled(), rows) << "level " << int(level);
    }
    // Without a family nothing can be bought.
    m_family.m_current.level = 1;
    // Level 1 opened all four rows above, so the zeros below can only come from the missing
    // family.
    Local().hasFamily        = 0;
    m_shop->OnCategoryTabClick(1);
    EXPECT_EQ(Enabled(), "0000");
}

TEST_F(FamilyShopTest, AnOwnedPropDisablesThePropsItReplaces) {
    MsgWriter states(MSG_FAMILY_ROOM_STYLES);
    states.i32(0).i32(2).i32(609).u8(0).i32(9999).u8(1);  // an id outside the lists is ignored
    Deliver(states.Get());
    // Item 609 sits at index 8. State 0 means owned but not in use, so ownership has to be tested
    // against FAMILY_SHOP_NOT_OWNED and not against zero.
    EXPECT_EQ(m_shop->Items(6)[8].state, 0) << "in use 0 is owned";
    m_shop->OnCategoryTabClick(6);
    EXPECT_EQ(Enabled(), "1101") << "603 on page 0";
    Page(1);
    EXPECT_EQ(Enabled(), "1110") << "608 on page 1, row 4";
    Page(2);
    EXPECT_EQ(Enabled(), "0111") << "609 itself is owned";

    // A count the message cannot hold changes nothing.
    MsgWriter lying(MSG_FAMILY_ROOM_STYLES);
    // The count claims 1000 entries but one follows. Even that complete entry for 606 must not be
    // applied.
    lying.i32(0).i32(1000).i32(606).u8(1);
    Deliver(lying.Get());
    EXPECT_EQ(m_shop->Items(6)[5].state, FAMILY_SHOP_NOT_OWNED);
}

TEST_F(FamilyShopTest, TheMailIsWrittenNotBoughtAndItsRefusalKeepsTheMoney) {
    CWordFilter::SetList(Gbk("坏\n"));
    m_shop->OnCategoryTabClick(6);
    m_shop->OnBuyClick(1);
    EXPECT_TRUE(Shown("WinPay"));
    m_shop->OnConfirmPayClick();
    EXPECT_TRUE(m_net->sent.empty()) << "601 never sends a purchase";
    EXPECT_TRUE(Shown("WinFamMessage"));
    EXPECT_FALSE(Shown("WinPay"));

    Type("EditFMailTitle", Gbk("坏消息"));
    m_shop->OnSendFamilyMailClick();
    EXPECT_EQ(BoxText(), "邮件主题包含非法字符，请重新输入");
    EXPECT_TRUE(m_net->sent.empty());

    // The mail spends money: with the password on it waits for it.
    Type("EditFMailTitle", Gbk("通知"));
    // The body holds the filtered character too, but unlike the title it is masked and sent: the
    // two-byte character becomes a single asterisk.
    Type("EditFMailText", Gbk("别学坏"));
    CSecurityPassword::GetInstance().m_hasPassword = 1;
    m_shop->OnSendFamilyMailClick();
    EXPECT_TRUE(m_net->sent.empty());
    EXPECT_TRUE(CSecurityPassword::GetInstance().HasHeld());
    // Resetting drops the password, so the next click goes straight out. The list of ids then
    // holds exactly one mail, which shows that the held one was not sent as well.
    CSecurityPassword::GetInstance().ResetSession();
    m_shop->OnSendFamilyMailClick();
    ASSERT_EQ(m_net->SentIds(), std::vector<uint16_t>{MSG_FAMILY_MAIL_SEND});
    CMsg        mail = m_net->sent[0];
    std::string title, body;
    // Starts at a value that is no valid answer here, so a read that fails cannot pass for the
    // expected payer.
    uint8_t     payer = 9;
    int32_t     item  = 0;
    mail.Clear();
    mail >> title >> body;
    mail.ReadData(&payer, 1);
    mail.ReadData(&item, 4);
    EXPECT_EQ(body, Gbk("别学") + "*");
    EXPECT_EQ(payer, 1) << "the chief pays from the bank";
    EXPECT_EQ(item, FAMILY_SHOP_MAIL_ITEM);

    MsgWriter refused(MSG_FAMILY_MAIL_SENT);
    // The last field is the new bank total only when the first is 0. Here it holds 100, which
    // would show up in the bank if the refusal were taken for a success.
    refused.i32(1).i32(0).i32(100);
    Deliver(refused.Get());
    EXPECT_EQ(BoxText(), "邮件发送失败,收件人昵称不正确");
    EXPECT_EQ(m_family.m_current.bank, 9000);
    EXPECT_TRUE(Shown("WinFamMessage")) << "the mail stays to be sent again";
    MsgWriter sent(MSG_FAMILY_MAIL_SENT);
    sent.i32(0).i32(0).i32(8900);
    Deliver(sent.Get());
    EXPECT_EQ(BoxText(), "邮件已发送");
    EXPECT_EQ(m_family.m_current.bank, 8900);
    EXPECT_FALSE(Shown("WinFamMessage"));
}

TEST_F(FamilyShopTest, AnOrdinaryMemberPaysOwnMoneyAndBoardOneCostsItsPrice) {
    Local().familyRole = 0;
    m_shop->OnCategoryTabClick(1);
    m_shop->OnBuyClick(1);
    EXPECT_EQ(m_shop->GetPayer(), FamilyShopPayer::OwnMoney);
    EXPECT_EQ(GbkToUtf8(LabelText("curpayment")), "自己支付");
    EXPECT_TRUE(m_ui.FindControl("payment_list")->IsDisabled());
    // The payment window already shows what would be left, 5000 - 100, before anything is sent.
    EXPECT_EQ(LabelText("M_count"), "4900");
    m_shop->OnConfirmPayClick();
    ASSERT_EQ(m_net->SentIds(), std::vector<uint16_t>{MSG_FAMILY_SHOP_BUY});
    CMsg    buy   = m_net->sent[0];
    int32_t id    = 0;
    uint8_t payer = 9;
    buy.Clear();
    buy.ReadData(&id, 4);
    buy.ReadData(&payer, 1);
    EXPECT_EQ(id, 1);
    EXPECT_EQ(payer, 0);

    // Cleared before the refusal, so the list checked at the end would also reveal a request
    // wrongly sent after it.
    m_net->sent.clear();
    MsgWriter refused(MSG_FAMILY_SHOP_BUY_ACK);
    refused.i32(3);
    Deliver(refused.Get());
    EXPECT_EQ(BoxText(), "金钱不足或者购买家族签到时所需人气值不够");
    EXPECT_EQ(m_shop->GetOwnMoney(), 5000);
    MsgWriter bought(MSG_FAMILY_SHOP_BUY_ACK);
    // No total comes with this reply, unlike the mail's; the shop subtracts the price of 100
    // itself and must update its own sum, the label and the player record.
    bought.i32(0).i32(1);
    Deliver(bought.Get());
    EXPECT_EQ(m_shop->GetOwnMoney(), 4900);
    EXPECT_EQ(LabelText("MyMMoney"), "4900");
    EXPECT_EQ(Local().mMoney, 4900);
    EXPECT_EQ(m_net->SentIds(), (std::vector<uint16_t>{MSG_FAMILY_ROOM_STYLES_REQUEST,
                                                       MSG_HALL_ENTER, MSG_FAMILY_BY_NAME}));
    EXPECT_TRUE(CSecurityPassword::IsGuardedId(MSG_FAMILY_SHOP_BUY));
}

TEST_F(FamilyShopTest, TheWayOutIsAskedForOnceAfterTheTransitions) {
    m_states.SetStateFactory(STATE_COMMUNITY_HALL, [] { return std::make_unique<CIdleState>(); });
    m_shop->OnLeaveClick();
    EXPECT_EQ(m_shop->GetNextState(), STATE_COMMUNITY_HALL);
    EXPECT_EQ(m_states.m_hallAction, 11);
    EXPECT_NE(m_states.GetRequestedId(), STATE_COMMUNITY_HALL) << "not before the transitions";
    // Each of the three leave transitions reports its end.
    int requests = 0;
    for (const char* name : {"tranwinLeaveUp", "tranwinLeaveLeft", "tranwinLeaveRight"}) {
        Ctl2D::ICtlEffect* const effect = m_ui.FindEffect(name);
        ASSERT_NE(effect, nullptr) << name;
        m_shop->OnTransitionDone(effect);
        // Moving the request to another state after each hit makes a repeated request for the hall
        // visible; otherwise the id would simply stay the same. Which of the three ends triggers
        // it is left open.
        if (m_states.GetRequestedId() == STATE_COMMUNITY_HALL) {
            ++requests;
            m_states.RequestState(STATE_FAMILY_CENTER);  // a second request would show
        }
    }
    EXPECT_EQ(requests, 1);

    // Without a family the own-family way stays in the shop.
    Local().hasFamily = 0;
    // A fresh shop is needed because m_shop is already on its way out.
    CStateFamilyShop other;
    other.OnGoToCentre(2);
    EXPECT_EQ(BoxText(), "对不起，您还没有家族！");
    EXPECT_EQ(other.IsLeaving(), 0);
}

// Purchases by each payer, the refusals and the mail against the test server's script.
TEST_F(FamilyShopTest, PurchasesRefusalsAndTheMailTalkAsTheScriptExpects) {
    m_instance.SetNetHandler(CreateWirelink());
    // The recorder has been replaced, so its pointer must not be used from here on; results are
    // read from the shop and the server instead.
    m_net = nullptr;
    m_instance.GetNetHandler()->AddHandler([this](CMsg& msg) {
        msg.Clear();
        m_shop->OnMessage(msg);
    });
    const std::unique_ptr<CTestServer> server =
        StartScriptServer(m_dir, "family_membership.lua", {{"part", "shop"}});
    ASSERT_TRUE(ConnectToScript(m_instance, *server));
    // Runs frames until the condition holds or the limit is reached; a failure then prints the
    // server's output.
    const auto runUntil = [&](const std::function<bool()>& done) {
        return RunFramesUntil(m_instance, 20000, done, [&] { Frame(20); });
    };

    m_shop->OnCategoryTabClick(2);
    m_shop->OnBuyClick(1);
    // The chief would pay from the bank by default, so own money has to be chosen: 5000 - 100
    // gives the 4900 awaited below.
    m_shop->OnPaymentSelect(0);  // own money
    m_shop->OnConfirmPayClick();
    ASSERT_TRUE(runUntil([&] { return m_shop->GetOwnMoney() == 4900; })) << server->GetOutput();
    m_shop->OnCategoryTabClick(1);
    m_shop->OnBuyClick(1);  // the chief pays from the family bank
    m_shop->OnConfirmPayClick();
    m_shop->OnCategoryTabClick(2);
    // The script refuses four purchases in this fixed order. Each text differs from the last, so a
    // wait cannot end on the previous box.
    for (const char* text : {"权限不够", "当前家族信息错误",
                             "金钱不足或者购买家族签到时所需人气值不够", "家族等级不够"}) {
        m_shop->OnBuyClick(2);
        m_shop->OnConfirmPayClick();
        ASSERT_TRUE(runUntil([&] { return BoxText() == text; })) << server->GetOutput();
        m_ui.CloseMessageBox();
    }
    EXPECT_EQ(m_shop->GetOwnMoney(), 4900);
    m_shop->OnCategoryTabClick(6);
    m_shop->OnBuyClick(1);
    m_shop->OnConfirmPayClick();
    Type("EditFMailTitle", Gbk("通知"));
    Type("EditFMailText", Gbk("今晚跳舞"));
    m_shop->OnSendFamilyMailClick();
    // 9000 less 100 for the board and 100 for the mail.
    ASSERT_TRUE(runUntil([&] { return m_family.m_current.bank == 8800; })) << server->GetOutput();
    EXPECT_EQ(BoxText(), "邮件已发送");

    m_instance.GetNetHandler()->Close();
    EXPECT_TRUE(runUntil([&] { return ScriptEnded(m_instance, *server); })) << server->GetOutput();
    // Exit code 0 confirms the server's side of the talk, which the checks on the shop alone
    // cannot.
    EXPECT_EQ(server->Wait(), 0) << server->GetOutput();
}

}  // namespace
