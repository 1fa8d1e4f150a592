// The mall against the test server's scripts, over the real sealed connection: the requests it
// opens with, in order, and the worn items the server answers; the pet discount; buying for a
// star through the password; the item list request that follows the information menu's way
// back to the hall.

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "2DControl/CtlButton.h"
#include "CatalogueMsgs.h"
#include "MsgWriter.h"
#include "ScriptServerRun.h"
#include "StateScreenFixture.h"
#include "TableBuilder.h"
#include "TestPaths.h"
#include "TestSupport.h"
#include "dialog/notice/NoticeDlg.h"
#include "dialog/shop/ShopBuyAllDlg.h"
#include "dialog/shop/ShopDlg.h"
#include "dialog/shop/ShopGiftDlg.h"
#include "dialog/shop/ShoppingBagDlg.h"
#include "gamedata/agency/VevivStarData.h"
#include "gamedata/item/DressTables.h"
#include "gamedata/item/ItemInfo.h"
#include "gamedata/item/ItemInfoMgr.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "gamedata/player/SecurityPassword.h"
#include "net/MsgIds.h"
#include "platform/Gbk.h"
#include "state/shop/StateShop.h"
#include "testserver/TestServerProcess.h"

namespace {

constexpr uint32_t SHOP_SCRIPT_WAIT_MS = 20000;

// The fixture joins a real mall state to a real script server. A test first puts in place what the
// mall reads as it opens (catalogue, pet, star data, extra message handlers), then calls Start,
// drives frames with RunUntil and finishes with ExpectPassed. Replies reach the mall through the
// handler registered in the constructor, so m_shop is the one pointer that decides whether a
// message is delivered.
class ShopScript : public CStateScreenFixture {
protected:
    ShopScript() {
        const std::string layout =
            ReadWholeFile(TestSourcePath("content/pack/Datas/UI/Shop/Shop.xml"));
        const std::string list = ReadWholeFile(TestSourcePath("content/layouts/Shop/Shop.txt"));
        std::string       expanded, error;
        // A failed expansion is reported here, but the constructor carries on, since EXPECT does
        // not stop it. Likewise a failed conversion to GBK writes an empty layout instead of
        // throwing.
        EXPECT_TRUE(ExpandNumberedControls(layout, list, expanded, error)) << error;
        Write("Shop/Shop.xml", Utf8ToGbk(expanded).value_or(""));
        Install("StateCommunityHall/PopMenu.xml");
        ClearDressTables();
        // These two codes are the ones the entry test later finds on the player: 30001 in worn[12]
        // and 30002 in worn[2].
        LoadDressTableText("30001 cap_man_pate.x\n30002 coat_woman_coat.x\n");
        m_instance.SetNetHandler(CreateWirelink());
        m_net = nullptr;
        // The handler is registered before any mall exists, so it looks at m_shop on each message
        // rather than capturing the mall itself. Whatever arrives before Start has built the mall,
        // or after the destructor has reset it, is dropped here.
        m_instance.GetNetHandler()->AddHandler([this](CMsg& msg) {
            if (m_shop != nullptr) {
                msg.Clear();
                m_shop->OnMessage(msg);
            }
        });
        // The local player must be in the manager before Start. The name "player" is also the one
        // the star test passes with its star list.
        CPlayerInfo local;
        SetText(local.nickname, "player");
        local.gender = 1;
        m_players.AddPlayer(local, true, true);
    }
    // The connection closes first, so no more replies are on their way while the mall is torn
    // down, and the mall goes before the server it talks to. The dress tables are shared by the
    // whole process and would otherwise leak into the next test.
    ~ShopScript() override {
        m_instance.GetNetHandler()->Close();
        m_shop.reset();
        m_server.reset();
        ClearDressTables();
    }

    // The connection is made before the mall is created, because the mall sends its opening
    // requests over it. The interface is loaded before Initialize, which can then count on its
    // controls.
    void Start(const std::string& script) {
        m_server = StartScriptServer(m_dir, script);
        ASSERT_TRUE(ConnectToScript(m_instance, *m_server));
        m_shop = std::make_unique<CStateShop>();
        m_shop->Load2DInterface();
        m_shop->Initialize();
    }
    // Runs frames until the condition holds or the wait runs out, and tells which of the two
    // happened. The mall is stepped only while connected, so that ExpectPassed can go on running
    // frames after it has closed the connection.
    bool RunUntil(const std::function<bool()>& done, uint32_t waitMs = SHOP_SCRIPT_WAIT_MS) {
        return RunFramesUntil(m_instance, waitMs, done, [&] {
            Frame(20);
            m_ui.RenderFade();
            if (m_instance.GetNetHandler()->IsConnected()) {
                m_shop->MainStep();
            }
        });
    }
    // The scripts' handlers stay for the session, which ends as the client leaves.
    void ExpectPassed() {
        // The condition is never true, so this always spends its 200 ms and the result is ignored.
        // It lets messages still under way arrive before the connection is closed.
        RunUntil([] { return false; }, 200);
        // The close has to come before the wait below: the script's session ends only when the
        // client leaves, so waiting first would just use up the whole time.
        m_instance.GetNetHandler()->Close();
        EXPECT_TRUE(RunUntil([&] { return ScriptEnded(m_instance, *m_server); })) << m_server->GetOutput();
        // The script's own checks reach the test only through this exit status. A test that left
        // out ExpectPassed would not notice a request the script rejected.
        EXPECT_EQ(m_server->Wait(), 0) << m_server->GetOutput();
    }

    // Declared before the server and the mall, so it is destroyed after both.
    CPlayerInfoMgr               m_players;
    std::unique_ptr<CTestServer> m_server;
    std::unique_ptr<CStateShop>  m_shop;
};

TEST_F(ShopScript, OpensWithItsRequestsInOrderAndWearsWhatTheServerSays) {
    Start("shop_entry.lua");
    CPlayerInfo& me = *m_players.GetLocalPlayer();
    // Only slot 12 is waited for; slot 2 is compared straight afterwards, so it has to be filled
    // no later than slot 12.
    ASSERT_TRUE(RunUntil([&] { return me.worn[12] == 30001; })) << m_server->GetOutput();
    EXPECT_EQ(me.worn[2], 30002);
    ExpectPassed();
}

TEST_F(ShopScript, PageNoticesWhileAPageFillsStartItAgainAndItStillFills) {
    CItemInfoMgr catalogue;
    catalogue.SetCacheDir(m_dir.Path());
    LoadDressTableText("40000 a_man_hair.x\n40001 b_man_hair.x\n40002 c_man_hair.x\n");
    std::vector<PageRecord> hairs;
    for (int32_t i = 0; i < 3; ++i) {
        // The records take ids 100 to 102 and codes 40000 to 40002, the same codes as in the dress
        // table text above.
        hairs.push_back({100 + i, 40000 + i, "hair", 1});
    }
    catalogue.OnMsg(CataloguePage(hairs, 0).Get());
    catalogue.OnMsg(SetPage(0, {}, 0).Get());
    // The lists must stand before Start, or the mall would open without anything to fill its page
    // with.
    ASSERT_TRUE(catalogue.AreListsBuilt());
    Start("shop_grid.lua");
    Click("Shop_2");
    // Three cells for the three records. The count must get there although the script's notices
    // interrupt the filling.
    EXPECT_TRUE(RunUntil([&] { return m_shop->GetCellsLoaded() == 3; })) << m_server->GetOutput();
    ExpectPassed();
}

TEST_F(ShopScript, ThePetIsAskedAfterAndTheServersDiscountRepliesPriceTheShop) {
    CPlayerInfo& me  = *m_players.GetLocalPlayer();
    auto         pet = std::make_unique<CAvatarInfo>();
    pet->kind        = 1000006;
    // The pet's ownership moves to the player, and the second call names its slot as the carried
    // one. Both come before Start, as the mall asks after the carried pet when it opens.
    me.SetPet(0, std::move(pet));
    me.SetCarriedPet(0);
    Start("shop_pet.lua");
    m_ui.CloseMessageBox();  // the catalogue's wait: no catalogue here
    ASSERT_TRUE(RunUntil([&] { return m_shop->GetPetDiscountStatus() == 1; }))
        << m_server->GetOutput();
    EXPECT_FLOAT_EQ(m_shop->GetDiscountFactor(), 10.0f);
    EXPECT_TRUE(m_shop->IsPetDiscountActive()) << "the grant's flag stays";
    // The text says that less than 24 hours have passed since the last pet discount, so it cannot
    // be used again yet. The trailing space is part of the comparison.
    const std::string notice = "您距离上次伙伴打折消费未满24小时，无法再次使用伙伴打折 ";
    EXPECT_TRUE(RunUntil([&] { return BoxText() == notice; })) << BoxText();
    // A single frame of 300000 ms takes the mall five minutes on at once; at RunUntil's pace of 20
    // ms that would be 15000 frames.
    Frame(300000);  // the pet's status is due again
    ASSERT_TRUE(RunUntil([&] { return me.GetCarriedPet()->mood == 80; })) << m_server->GetOutput();
    EXPECT_EQ(me.GetCarriedPet()->hunger, 30);
    ExpectPassed();
}

TEST_F(ShopScript, AStarsItemIsBoughtOnlyAfterYesAndThePassword) {
    LoadStarDressTableText("7101 a_manstar_hair.x\n");
    CItemInfoMgr catalogue;
    catalogue.SetCacheDir(m_dir.Path());
    catalogue.OnMsg(CataloguePage({{1, 7101, "hat", 1}}, 0).Get());
    catalogue.OnMsg(SetPage(0, {}, 0).Get());
    CVevivStarData stars;
    MsgWriter      list(MSG_STAR_LIST);
    list.i32(0).i32(1).i32(1).str("Ann");
    for (int i = 0; i < 10; ++i) {
        list.i32(i == 6 ? 1 : 0);
    }
    stars.OnStarListAck(list.Get(), "player");
    // The star data shows its results in the UI manager's box, as the root connects it.
    GameLinks links  = GetGameLinks();
    links.messageBox = [this](int kind, const std::string& text) {
        m_ui.OpenMessageBox(kind, 0, 0, 0);
        // The text goes through "%s" so that a percent sign in it is not read as a format.
        m_ui.SetMessageText("%s", text.c_str());
    };
    SetGameLinks(std::move(links));

    CSecurityPassword& guard = CSecurityPassword::GetInstance();
    guard.ResetSession();
    // Set after ResetSession, so that the reset cannot undo it. With a password in force the
    // purchase has to wait for the guard.
    guard.m_hasPassword           = 1;
    int                   dialogs = 0;
    SecurityPasswordHooks hooks;
    // The hook only counts how often the password is asked for; no dialog opens, and the test
    // calls OnDialogOk in its place.
    hooks.openDialog  = [&dialogs] { ++dialogs; };
    hooks.accountName = [] { return std::string("acct"); };
    guard.SetHooks(std::move(hooks));
    m_instance.GetNetHandler()->AddHandler([&guard](CMsg& msg) {
        if (msg.GetID() == MSG_SECURITY_PASSWORD_RESULT) {
            msg.Clear();
            guard.OnVerifyResult(msg);
        }
    });

    Start("shop_star.lua");
    Click("Shop_9");
    // Each answer ends the question, so every round clicks the buy button afresh. No and Close
    // must lead nowhere; only Yes, the last one, may ask for the password, which is why the count
    // below is 1 and not 3.
    for (const int32_t answer : {NOTICE_NO, NOTICE_CLOSE, NOTICE_YES}) {
        Click("StarBuynormal_1");
        ASSERT_NE(m_ui.GetMessageBox(), nullptr);
        m_ui.GetMessageBox()->Answer(answer);
    }
    EXPECT_EQ(dialogs, 1);
    std::string typed = "secret";
    // The typed password goes to the server, its result comes back through the handler above to
    // OnVerifyResult, and only then is the held purchase sent. The awaited text says that the
    // purchase succeeded and is in the bag.
    guard.OnDialogOk(typed);
    EXPECT_TRUE(RunUntil([&] { return BoxText() == "购买或续费成功,请去背包查看"; }))
        << m_server->GetOutput();
    ExpectPassed();
    // The guard is a singleton and its hook refers to the local counter, so the hooks must be gone
    // before this test returns.
    guard.SetHooks({});
    guard.ResetSession();
}

TEST_F(ShopScript, TheInformationMenusWayToTheHallAsksForTheItemList) {
    Start("shop_exits.lua");
    Click("shopwedding");
    Click("Formal_Pop2");
    EXPECT_EQ(m_shop->GetNextState(), STATE_COMMUNITY_HALL);
    ExpectPassed();
}

}  // namespace

TEST_F(ShopScript, PurchasesBillsAndGiftsGoOutAsTheServerReadsThemAndThePasswordHoldsOne) {
    for (const char* layout : {"ShopDlg/ShopDlg.xml", "ShopDlg/ShopGiftDlg.xml",
                               "ShopDlg/ShopBuyAllDlg.xml", "ShopDlg/ShoppingBagDlg.xml"}) {
        Install(layout);
    }
    CSecurityPassword& guard = CSecurityPassword::GetInstance();
    guard.ResetSession();
    SecurityPasswordHooks hooks;
    hooks.accountName = [] { return std::string("acct"); };
    guard.SetHooks(std::move(hooks));
    CItemInfo item;
    item.recordId = 7002;
    item.code     = 30002;
    item.category = 5;
    item.currency = CURRENCY_M;
    item.days     = 30;
    item.isFestive = 1;  // bought without the question whether to wear it
    // The option stands in the M list to match the item's currency.
    CItemPriceOption option;
    option.recordId = 11;
    option.price    = 200;
    option.days     = 30;
    item.optionsM   = {option};
    // The router hands the password's answer to the guard; here no router stands between.
    m_instance.GetNetHandler()->AddHandler([&guard](CMsg& msg) {
        if (msg.GetID() == MSG_SECURITY_PASSWORD_RESULT) {
            msg.Clear();
            guard.OnVerifyResult(msg);
        }
    });
    Start("shop_buy.lua");
    m_ui.CloseMessageBox();  // the catalogue's wait
    Click("hair");
    // The dialog is moved into the mall's slot, so Run has to be called through GetDialog; the
    // local pointer is empty by then.
    const auto open = [&](ShopDialog slot, std::unique_ptr<CDialogBase> dialog) {
        m_shop->OpenDialog(slot, std::move(dialog));
        m_shop->GetDialog(slot)->Run();
    };
    // An empty slot is the sign that the reply came and the mall let the dialog go. Waiting for it
    // keeps the next request from overtaking this one, as the script reads them in order.
    const auto answered = [&](ShopDialog slot) {
        return RunUntil([&] { return m_shop->GetDialog(slot) == nullptr; });
    };
    // A fixed price of 0 leaves the item's own price option in force, and OK then asks which coins
    // to use. With a fixed price such as 300 that question does not come, so those calls need no
    // Answer.
    const auto buy = [&](int32_t fixedPrice) {
        open(ShopDialog::Buy,
             std::make_unique<CShopDlg>(false, &item, m_shop.get(), false, 0, fixedPrice));
    };
    // Unlike buy, this presses OK itself, because nothing remains to be chosen between filling in
    // the fields and sending.
    const auto give = [&](int32_t fixedPrice) {
        open(ShopDialog::Gift, std::make_unique<CShopGiftDlg>(&item, m_shop.get(), fixedPrice));
        Type("PlayerName", "ann");
        Type("Title", "hi");
        Type("Content", "for you");
        Click("ok");
    };

    buy(0);
    Click("ok");
    m_ui.GetMessageBox()->Answer(1);  // H coins first
    ASSERT_TRUE(answered(ShopDialog::Buy)) << m_server->GetOutput();

    buy(0);
    auto* const payment = m_ui.FindControlAs<Ctl2D::CCtlComboButton>("payment_list");
    ASSERT_NE(payment, nullptr);
    // The choice is made by invoking the list's click event with index 1, without opening the
    // list. It turns the purchase into a bill, which needs the name typed next.
    payment->m_onMemberClick.Invoke(payment, 1);
    Type("PlayerName", "ann");
    Click("ok");
    ASSERT_TRUE(answered(ShopDialog::Buy)) << m_server->GetOutput();

    give(0);
    ASSERT_TRUE(answered(ShopDialog::Gift)) << m_server->GetOutput();
    buy(300);
    Click("ok");
    ASSERT_TRUE(answered(ShopDialog::Buy)) << m_server->GetOutput();
    give(300);
    ASSERT_TRUE(answered(ShopDialog::Gift)) << m_server->GetOutput();

    // The bag opens with the discount the server announced as the mall opened.
    Click("gouwuche");
    const auto* const bag =
        dynamic_cast<const CShoppingBagDlg*>(m_shop->GetDialog(ShopDialog::ShoppingBag));
    ASSERT_NE(bag, nullptr);
    EXPECT_EQ(bag->GetDiscountPercent(), 90);
    // A null dialog empties the slot.
    m_shop->OpenDialog(ShopDialog::ShoppingBag, nullptr);
    // The braces make every entry null, which stands for nothing tried on there. Only index 3 is
    // filled, so the dialog has to pass over the empty entries before and after it.
    std::array<const CItemInfo*, CShopBuyAllDlg::TRIED> tried{};
    tried[3] = &item;
    open(ShopDialog::BuyAll, std::make_unique<CShopBuyAllDlg>(nullptr, tried, m_shop.get()));
    Click("ok");
    ASSERT_TRUE(answered(ShopDialog::BuyAll)) << m_server->GetOutput();

    // Switched on only now, so the purchases above went out without being held.
    guard.m_hasPassword = 1;
    buy(0);
    Click("ok");
    m_ui.GetMessageBox()->Answer(2);  // M coins alone
    // The purchase must still be waiting at the guard here; it goes to the server once the
    // password below has been accepted.
    EXPECT_TRUE(guard.HasHeld());
    std::string password = "123456";
    guard.OnDialogOk(password);
    ASSERT_TRUE(answered(ShopDialog::Buy)) << m_server->GetOutput();
    guard.SetHooks({});
    guard.ResetSession();
    ExpectPassed();
}

namespace {

// A friend-pays list of tried items, read by the test since its layout is not among the samples.
class ScriptBillList : public CShopBuyAllDlg {
public:
    using CShopBuyAllDlg::CShopBuyAllDlg;
    // Sets the payment kind directly, as there is no layout to choose it from.
    void PayByFriend() { m_nPayKind = PAY_FRIEND; }
};

}  // namespace

TEST_F(ShopScript, EveryResultCodeEndsItsDialogAndASuccessRefreshesAndWearsTheItem) {
    for (const char* layout : {"ShopDlg/ShopDlg.xml", "ShopDlg/ShopGiftDlg.xml"}) {
        Install(layout);
    }
    CSecurityPassword::GetInstance().ResetSession();
    // The dialogs keep pointers to the items, so the results are stored in locals that live as
    // long as the test. The option id is a parameter so that the listed items can be told apart:
    // ids 21 to 23 go with codes 30011 to 30013.
    const auto makeItem = [](int32_t option, int32_t code, uint8_t festive) {
        CItemInfo item;
        item.recordId  = 7002;
        item.code      = code;
        item.category  = 5;
        item.currency  = CURRENCY_M;
        item.days      = 30;
        item.isFestive = festive;
        CItemPriceOption choice;
        choice.recordId = option;
        choice.price    = 200;
        choice.days     = 30;
        item.optionsM   = {choice};
        return item;
    };
    const CItemInfo                                     wearable = makeItem(11, 30002, 0);
    const CItemInfo                                     festive  = makeItem(11, 30003, 1);
    std::array<const CItemInfo*, CShopBuyAllDlg::TRIED> tried{};
    std::vector<CItemInfo>                              listed;
    for (int32_t i = 1; i <= 3; ++i) {
        listed.push_back(makeItem(20 + i, 30010 + i, 0));
    }
    // Addresses are taken only after the vector has its final size; taken in the loop above, they
    // could dangle when push_back moves the items.
    for (size_t i = 0; i < listed.size(); ++i) {
        tried[i] = &listed[i];
    }
    std::unique_ptr<ScriptBillList> list;
    // This list never sits in one of the mall's slots, so the mall does not pass replies on to it.
    // The handler refers to the pointer itself and thus serves whichever list is current.
    m_instance.GetNetHandler()->AddHandler([&list](CMsg& msg) {
        if (list != nullptr) {
            msg.Clear();
            list->OnMsg(&msg);
        }
    });
    Start("shop_results.lua");
    m_ui.CloseMessageBox();  // the catalogue's wait
    Click("hair");
    const auto open = [&](ShopDialog slot, std::unique_ptr<CDialogBase> dialog) {
        m_shop->OpenDialog(slot, std::move(dialog));
        m_shop->GetDialog(slot)->Run();
    };
    const auto ended = [&](ShopDialog slot) {
        return RunUntil([&] { return m_shop->GetDialog(slot) == nullptr; });
    };
    const auto buy = [&](const CItemInfo& item, int32_t fixedPrice) {
        // A box left from the round before would otherwise be taken for this purchase's result.
        m_ui.CloseMessageBox();
        open(ShopDialog::Buy,
             std::make_unique<CShopDlg>(false, &item, m_shop.get(), false, 0, fixedPrice));
        Click("ok");
        if (fixedPrice == 0) {
            m_ui.GetMessageBox()->Answer(1);
        }
    };
    // The box's own kinds; every other code shows its text in a notice.
    const auto kindOf = [](int32_t code) {
        return code == -4 ? 17 : code == -17 ? 18 : code == -20 ? 0 : 1;
    };

    // The code is not sent from here. The script answers with its own series, so this list must
    // match it in order and length; one entry too many or too few shifts every later check.
    for (const int32_t code :
         {-1,  -2,  -3,  -4,  -5,  -8,  -9,  -10, -11, -12, -13, -14, -16, -17, -19,
          -20, -21, -22, -23, -24, -30, -31, -32, -33, -34, -35, -36, -37, -38, 7}) {
        SCOPED_TRACE(code);
        buy(wearable, 0);
        ASSERT_TRUE(ended(ShopDialog::Buy)) << m_server->GetOutput();
        EXPECT_EQ(BoxKind(), kindOf(code));
    }
    // Fixed-price purchases have a series of their own, and here every code ends in a plain notice
    // of kind 1.
    for (const int32_t code : {-1, -9, -16, -19, -102, -103, 7}) {
        SCOPED_TRACE(code);
        buy(wearable, 300);
        ASSERT_TRUE(ended(ShopDialog::Buy)) << m_server->GetOutput();
        EXPECT_EQ(BoxKind(), 1);
    }
    m_ui.CloseMessageBox();
    open(ShopDialog::Gift, std::make_unique<CShopGiftDlg>(&wearable, m_shop.get(), 0));
    Type("PlayerName", "ann");
    // One dialog serves all eight attempts, since a refusal leaves it open. The box must be closed
    // at the end of each round, or the next wait would be satisfied at once by the old text.
    for (int attempt = 0; attempt < 8; ++attempt) {
        SCOPED_TRACE(attempt);
        Click("ok");
        ASSERT_TRUE(RunUntil([&] { return !BoxText().empty(); })) << m_server->GetOutput();
        EXPECT_NE(m_shop->GetDialog(ShopDialog::Gift), nullptr)
            << "a refused gift may be tried again";
        m_ui.CloseMessageBox();
    }
    m_shop->OpenDialog(ShopDialog::Gift, nullptr);
    open(ShopDialog::Gift, std::make_unique<CShopGiftDlg>(&wearable, m_shop.get(), 300));
    Type("PlayerName", "ann");
    Click("ok");
    // The text says that the item is sold out. The dialog is then removed by hand before the bills
    // begin.
    ASSERT_TRUE(RunUntil([&] { return BoxText() == "本件商品已经售罄，欢迎你抢购下一件商品"; }))
        << m_server->GetOutput();
    m_shop->OpenDialog(ShopDialog::Gift, nullptr);
    for (int bill = 0; bill < 9; ++bill) {
        SCOPED_TRACE(bill);
        m_ui.CloseMessageBox();
        open(ShopDialog::Buy,
             std::make_unique<CShopDlg>(false, &wearable, m_shop.get(), false, 0, 0));
        auto* const payment = m_ui.FindControlAs<Ctl2D::CCtlComboButton>("payment_list");
        ASSERT_NE(payment, nullptr);
        payment->m_onMemberClick.Invoke(payment, 1);
        Type("PlayerName", "ann");
        Click("ok");
        ASSERT_TRUE(ended(ShopDialog::Buy)) << m_server->GetOutput();
    }
    // Replaces the list, which destroys the one before, and calls OnOk directly because no layout
    // with an OK button is loaded. The payment kind has to be set before OnOk sends the request.
    const auto listBuy = [&](bool friendPays) {
        m_ui.CloseMessageBox();
        list = std::make_unique<ScriptBillList>(nullptr, tried, m_shop.get());
        if (friendPays) {
            list->PayByFriend();
        }
        list->OnOk();
        return RunUntil([&] { return list->IsClosed(); });
    };
    for (int attempt = 0; attempt < 11; ++attempt) {
        SCOPED_TRACE(attempt);
        ASSERT_TRUE(listBuy(false)) << m_server->GetOutput();
    }

    // The successes.
    buy(wearable, 0);
    // The text offers to wear the item at once and reports 15 points of fame gained. The dialog
    // stays until that question is answered, so the box is awaited first and the empty slot only
    // after Yes.
    ASSERT_TRUE(RunUntil([&] {
        return BoxText() == "购买成功，是否要立即穿戴？\n(本次购买使您获得15知名度)";
    })) << m_server->GetOutput()
        << BoxText();
    m_ui.GetMessageBox()->Answer(NOTICE_YES);
    ASSERT_TRUE(ended(ShopDialog::Buy)) << m_server->GetOutput();
    // A festive item is not offered for wearing, so the dialog ends without an answer and the text
    // points to the player's house instead.
    buy(festive, 300);
    ASSERT_TRUE(ended(ShopDialog::Buy)) << m_server->GetOutput();
    EXPECT_EQ(BoxText(), "购买成功 请去我的小屋查收\n(本次购买使您获得15知名度)");
    ASSERT_TRUE(listBuy(false)) << m_server->GetOutput();

    ASSERT_TRUE(listBuy(true)) << m_server->GetOutput();
    // The text reports one bill sent successfully, while GetBillsSent gives 2 for the same run;
    // the two are separate counts.
    EXPECT_EQ(BoxText(), "出错了，只成功寄出帐单1份");
    EXPECT_EQ(list->GetBillsSent(), 2);
    // With the list gone, the handler ignores whatever still arrives during ExpectPassed.
    list.reset();
    ExpectPassed();
}

TEST_F(ShopScript, TheFlashSaleRunsThroughItsPhasesAndPolls) {
    Start("shop_flash.lua");
    // Over, and polled since it ended.
    ASSERT_TRUE(RunUntil([&] {
        // The sale is fetched anew on every pass. Phase 8 alone is not enough: lastPoll must also
        // have moved off countdownStart, which shows that a poll took place after the end.
        const CStateShop::FlashSale& sale = m_shop->GetFlashSale();
        return sale.phase == 8 && sale.lastPoll != sale.countdownStart;
    })) << m_server->GetOutput();
    EXPECT_EQ(m_shop->GetFlashSale().remaining, 4u);
    EXPECT_EQ(m_shop->GetFlashSale().specialPrice, 80u);
    ExpectPassed();
}

TEST_F(ShopScript, RequestsAndRepliesWhileShoppingAreAnswered) {
    // With its catalogue in, the mall takes stage invitations.
    CItemInfoMgr catalogue;
    catalogue.SetCacheDir(m_dir.Path());
    catalogue.OnMsg(CataloguePage({{100, 40000, "hair", 1}}, 0).Get());
    catalogue.OnMsg(SetPage(0, {}, 0).Get());
    // Without built lists the mall would not take the script's stage invitation.
    ASSERT_TRUE(catalogue.AreListsBuilt());
    Start("shop_social.lua");
    // The questions in the order the script asks them; the stage's box is an OK one.
    const std::vector<int32_t> answers = {NOTICE_YES, NOTICE_NO,  NOTICE_YES,
                                          NOTICE_NO,  NOTICE_YES, NOTICE_YES};
    size_t                     next    = 0;
    bool                       left    = false;
    ASSERT_TRUE(RunUntil([&] {
        // An answered box may still be up on the next pass, so it is skipped; otherwise one
        // question could use up two answers. A box of kind 3 gets its OK without touching the
        // list, and a question of kind 6 takes the next entry.
        if (CNoticeDlg* const box = m_ui.GetMessageBox(); box != nullptr && !box->IsAnswered()) {
            if (box->GetKind() == 3) {
                box->Answer(NOTICE_OK);
            } else if (box->GetKind() == 6 && next < answers.size()) {
                box->Answer(answers[next++]);
            }
        }
        left = left || m_shop->GetNextState() == STATE_COHABIT_HOUSE;
        return left;
    })) << m_server->GetOutput();
    // Fails if the script's questions used fewer than the six answers.
    EXPECT_EQ(next, answers.size());
    const CPlayerInfo& me = *m_players.GetLocalPlayer();
    // These values come from the script's replies and are read only once the mall is leaving, when
    // the exchange is over.
    EXPECT_EQ(me.goldLeaves, 44);
    EXPECT_EQ(me.bagSlots, 40);
    EXPECT_EQ(me.bangleKind, 3);
    EXPECT_EQ(me.hasPromoter, 1);
    ExpectPassed();
}
