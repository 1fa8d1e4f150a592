// The panel's bag that buys what the viewed player wears: the rows from the catalogue, the three
// groups over the scroll bar, ticks and price choices, the totals with the bag discount, and the
// guarded list purchase with its result.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "2DControl/CtlButton.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/CtlScrollBar.h"
#include "2DControl/CtlStatic.h"
#include "2DControl/CtlTip.h"
#include "MsgWriter.h"
#include "PlayerInformationFixture.h"
#include "ScriptSessionSupport.h"
#include "TestPaths.h"
#include "dialog/notice/NoticeDlg.h"
#include "gamedata/GameLinks.h"
#include "gamedata/item/DressTables.h"
#include "gamedata/item/ItemInfoMgr.h"
#include "gamedata/player/SecurityPassword.h"
#include "net/InstanceMgr.h"
#include "net/MsgIds.h"
#include "net/NetHandler.h"
#include "platform/Gbk.h"

namespace {

// One catalogue record as the server pages it.
struct Offer {
    // The purchase sends this id, not the item code, so two offers of one item stay apart when
    // bought.
    int32_t     recordId;
    // Records that share a code become the price choices of one row, in the order they were paged.
    int32_t     code;
    uint8_t     currency;  // 0 G, 1 M
    int32_t     price;
    std::string name = "item";
};

// Drives the shopping bag through its controls and messages. Calls have an order: BuildCatalogue
// first, then OpenWearing, then Discount where a test needs one, and OpenBag last, because the
// rows and totals are checked as they stand when the bag opens. After a purchase, Result plays the
// server's answer that gives the locked screen back.
class PlayerInformationOutfitTest : public PlayerInformationDlgTest {
public:
    // The two purses differ, so a total taken from the wrong currency shows up in the expected
    // numbers.
    PlayerInformationOutfitTest() {
        CPlayerInfo& me = *m_players.GetLocalPlayer();
        me.gMoney       = 1000;
        me.mMoney       = 2000;
    }
    // The password guard is a singleton that outlives the test, so its session is reset here and
    // does not leak into the next one.
    ~PlayerInformationOutfitTest() override { CSecurityPassword::GetInstance().ResetSession(); }

    // Feeds the catalogue the two messages a server would send: one page holding the offers, then
    // an empty page of sets. Both say that no more follows, and the lists must be built
    // afterwards. The fields are written in wire order without names, so moving one shifts
    // everything behind it.
    void BuildCatalogue(const std::vector<Offer>& offers) {
        MsgWriter     page(MSG_CATALOGUE_PAGE);
        const uint8_t more = 0, forSale = 1, percent = 100;
        const int16_t pack = -1, days = -1, level = 1;
        page.i32(static_cast<int32_t>(offers.size())).u8(more);
        for (const Offer& o : offers) {
            page.i32(o.recordId).u8(forSale).i32(o.code).u8(o.currency).i32(o.price).str(o.name);
            page.i16(pack).i16(days).i16(level).u8(percent);
        }
        m_catalogue.OnMsg(page.Get());
        m_catalogue.OnMsg(MsgWriter(MSG_CATALOGUE_SETS).i32(0).i32(0).u8(more).Get());
        // A failed ASSERT leaves this helper but not the calling test, which then goes on without
        // a catalogue.
        ASSERT_TRUE(m_catalogue.AreListsBuilt());
    }
    // Xiao's panel open with `codes` worn in the named slots, in order.
    void OpenWearing(const std::vector<int32_t>& codes) {
        Open("Xiao");
        CPlayerInfo& shown = m_dlg->ShownPlayer();
        // Writes every named slot, not just those given, so nothing worn in an earlier round of a
        // loop remains. Codes beyond the number of slots are dropped.
        for (size_t slot = 0; slot < PLAYER_NAMED_SLOTS; ++slot) {
            shown.worn[slot] = slot < codes.size() ? codes[slot] : ITEM_CODE_EMPTY;
        }
        // Drops what was sent up to now, so a test can count messages from zero.
        m_sent.clear();
        m_ui.EnableScreen(true);  // the owner's screen, under the panel
    }
    void OpenBag() { Click("BuyOtherEquipedButton"); }
    // Hands the panel the discount reply: the percentage of the price still to pay, the total it
    // starts from and a text. With 80, a price of 300 becomes 240.
    void Discount(uint8_t percent, int32_t threshold, const std::string& bulletin = "") {
        CMsg msg = MsgWriter(MSG_BAG_BULLETIN).u8(percent).i32(threshold).str(bulletin).Get();
        m_dlg->OnMsg(&msg);
    }
    // Plays the server's answer to a purchase. A success is 0 followed by the fame gained; a
    // failure is a single negative code.
    void Result(std::initializer_list<int32_t> values) {
        CMsg msg = IntsMsg(MSG_BAG_BOUGHT, values);
        m_dlg->OnMsg(&msg);
    }
    // A control that does not exist counts as not shown, so a positive check also proves that the
    // name is there.
    bool Shown(const char* name) {
        Ctl2D::CCtlEventSink* const control = Control(name);
        return control != nullptr && control->IsShownFlag();
    }
    bool Ticked(const char* name) {
        const auto* const box = dynamic_cast<const Ctl2D::CCtl3StateButton*>(Control(name));
        return box != nullptr && box->IsChecked();
    }
    // Raises the double-click event directly and does not touch the tick itself; a change of ticks
    // afterwards is the panel's doing.
    void DoubleClick(const char* name) {
        auto* const box = dynamic_cast<Ctl2D::CCtl3StateButton*>(Control(name));
        ASSERT_NE(box, nullptr) << name;
        box->m_onDoubleClick.Invoke(box, 0);
    }
    // Raises the list's event directly with the entry number. The list need not be open and the
    // number need not belong to the row, which lets tests try entries out of range.
    void ChooseEntry(const char* list, int32_t entry) {
        Ctl2D::CCtlEventSink* const control = Control(list);
        ASSERT_NE(control, nullptr) << list;
        dynamic_cast<Ctl2D::CCtlComboButton*>(control)->m_onMemberClick.Invoke(control, entry);
    }
    std::string Tip(const char* name) {
        Ctl2D::CCtlEventSink* const control = Control(name);
        return control != nullptr && control->GetTipWindow() != nullptr
                   ? control->GetTipWindow()->GetText()
                   : "<none>";
    }
    Ctl2D::CCtlScrollBar* Scroll() {
        return dynamic_cast<Ctl2D::CCtlScrollBar*>(Control("ItemScroll"));
    }
    // A purchase under way shows as a disabled root of the screen layer. OpenWearing enables the
    // screen first, so a lock seen later comes from what the test did after it.
    bool        ScreenLocked() { return m_ui.GetLayerRoot(UI_LAYER_SCREEN)->IsDisabled(); }
    std::string BoxText() {
        return m_ui.GetMessageBox() != nullptr ? m_ui.GetMessageBox()->GetText() : "<none>";
    }
    // Reads the body as 32-bit integers from a copy, leaving the recorded message as it was. The
    // body size stays the full size while reading, so the loop compares it with the bytes needed
    // so far: 12 bytes pass at 4, 8 and 12 and stop at 16, giving three values. A tail shorter
    // than four bytes is left out.
    std::vector<int32_t> Ints(const CMsg& sent) {
        CMsg body = sent;
        body.Clear();
        std::vector<int32_t> out;
        int32_t              value = 0;
        while (body.GetBodySize() >= (out.size() + 1) * 4) {
            body.ReadData(&value, 4);
            out.push_back(value);
        }
        return out;
    }

    CItemInfoMgr m_catalogue;
};

TEST_F(PlayerInformationOutfitTest, TheBagOpensOverADisabledPanelAndEitherCloseButtonGivesItBack) {
    // The shop does sell something, so the empty bag below follows from the player wearing
    // nothing.
    BuildCatalogue({{1, 100001, 1, 300}});
    for (const char* close : {"cancel", "bagClose"}) {
        SCOPED_TRACE(close);
        OpenWearing({});  // nothing buyable
        EXPECT_FALSE(Shown("PlayerShoppingBag"));
        OpenBag();
        EXPECT_TRUE(Shown("PlayerShoppingBag"));
        EXPECT_FALSE(Control("PlayerShoppingBag")->IsDisabled());
        EXPECT_TRUE(Control("WinPlayerInfo")->IsDisabled());
        EXPECT_TRUE(m_dlg->GetOutfitRows().empty());
        EXPECT_EQ(Scroll()->GetMaximum(), 0);
        for (const char* group : {"WinItem0", "WinItem1", "WinItem2"}) {
            EXPECT_FALSE(Shown(group)) << group;
        }
        EXPECT_EQ(Text("G_Total"), "0");
        EXPECT_EQ(Text("M_Total"), "0");
        EXPECT_EQ(Text("G_count"), "1000");
        EXPECT_EQ(Text("M_count"), "2000");
        Click(close);
        EXPECT_FALSE(Shown("PlayerShoppingBag"));
        EXPECT_TRUE(Control("PlayerShoppingBag")->IsDisabled());
        EXPECT_FALSE(Control("WinPlayerInfo")->IsDisabled());
    }
}

TEST_F(PlayerInformationOutfitTest, RowsFollowTheWornItemsTheShopSellsAndScrollThreeAtATime) {
    BuildCatalogue({{1, 100001, 1, 300, "hat"},
                    {2, 100001, 1, 500, "hat"},  // a second option of the hat
                    {3, 100002, 0, 200, "coat"},
                    {4, 100003, 1, 100, "shoes"},
                    {5, 100004, 1, 50, "ring"},
                    {6, 100005, 4, 10, "points"}});  // neither G nor M: no row
    // 999999 is not in the catalogue and is skipped.
    OpenWearing({100001, 999999, 100002, 100005, 100003, 100004});
    // Of the six worn codes, the unknown one and the one priced in points fall out. Hat, coat,
    // shoes and ring remain, in the order of the slots and not of the catalogue.
    OpenBag();
    const std::vector<CPlayerInfoPage>& rows = m_dlg->GetOutfitRows();
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0].choices.size(), 2u);
    EXPECT_EQ(rows[1].currency, 0);
    // Four rows over three groups leave one step to scroll.
    EXPECT_EQ(Scroll()->GetMaximum(), 1);
    EXPECT_EQ(Text("ItemName0"), "hat");
    EXPECT_EQ(Text("ItemName2"), "shoes");
    EXPECT_TRUE(Ticked("select0"));  // every row starts ticked
    EXPECT_TRUE(Ticked("select2"));

    Scroll()->SetPosition(2);
    // Position 2 makes row 2 the first one drawn: shoes and ring fill two groups, and with no row
    // 4 the third group is hidden.
    Scroll()->m_onPosition.Invoke(Scroll(), 2);
    EXPECT_TRUE(Shown("WinItem0"));
    EXPECT_EQ(Text("ItemName0"), "shoes");
    EXPECT_EQ(Text("ItemName1"), "ring");
    EXPECT_FALSE(Shown("WinItem2"));
    // Another bar's change draws nothing.
    Ctl2D::CCtlEventSink* const other = Control("Effort_scroll");
    ASSERT_NE(other, nullptr);
    // Position 0 would bring the hat back to the top if the handler did not look at which bar sent
    // the event.
    Scroll()->m_onPosition.Invoke(other, 0);
    EXPECT_EQ(Text("ItemName0"), "shoes");

    // Three rows or fewer do not scroll; a reopening starts again from the catalogue.
    Click("cancel");
    OpenWearing({100001, 100002, 100003});
    OpenBag();
    EXPECT_EQ(m_dlg->GetOutfitRows().size(), 3u);
    EXPECT_EQ(Scroll()->GetMaximum(), 0);
    EXPECT_TRUE(Shown("WinItem2"));
}

TEST_F(PlayerInformationOutfitTest, TheDiscountAppliesFromItsThresholdOnlyOnceTheServerNamedIt) {
    // One offer in each currency shows that the discount is worked out for both. The price of 99
    // is there for the rounding.
    BuildCatalogue({{1, 100001, 1, 300}, {2, 100002, 0, 500}, {3, 100003, 0, 99}});
    const struct {
        const char*          what;
        bool                 announced;
        uint8_t              percent;
        int32_t              threshold;
        std::vector<int32_t> worn;
        bool                 shown;
        // The discount columns hold the sum after the discount, not the amount saved; the left
        // columns hold what remains in the purse. At 80 percent, 300 M becomes 240 and leaves 1760
        // of 2000, while 500 G becomes 400 and leaves 600 of 1000. Half of 99 is cut down to 49,
        // leaving 951.
        const char *         discountM, *discountG, *leftM, *leftG;
    } cases[] = {
        {"at the threshold", true, 80, 300, {100001, 100002}, true, "240", "400", "1760", "600"},
        {"one below it", true, 80, 301, {100001, 100002}, false, nullptr, nullptr, "1700", "500"},
        {"no 5024 yet", false, 0, 0, {100001, 100002}, false, nullptr, nullptr, "1700", "500"},
        {"99 at half", true, 50, 0, {100003}, true, "0", "49", "2000", "951"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        OpenWearing(c.worn);
        if (c.announced) {
            Discount(c.percent, c.threshold);
        }
        // The cases run one after another, and the third expects no discount although two before
        // it announced one. Opening the panel again must therefore forget the earlier reply.
        EXPECT_EQ(m_dlg->HasBagDiscount(), c.announced);
        OpenBag();
        // The threshold is held against the M sum alone. At 301 the 300 M fall short, although 500
        // G, or both sums together, would pass.
        EXPECT_EQ(Shown("lblDiscountM"), c.shown);
        EXPECT_EQ(Shown("lblDiscountG"), c.shown);
        if (c.shown) {
            EXPECT_EQ(Text("lblDiscountM"), c.discountM);
            EXPECT_EQ(Text("lblDiscountG"), c.discountG);
        }
        EXPECT_EQ(Text("M_count"), c.leftM);
        EXPECT_EQ(Text("G_count"), c.leftG);
    }
}

TEST_F(PlayerInformationOutfitTest, SumsOfDearOptionsDoNotWrap) {
    // Either price fits in 32 bits, but their sum of 4000000000 does not; wrapped, it would read
    // -294967296.
    BuildCatalogue({{1, 100001, 1, 2000000000}, {2, 100002, 1, 2000000000}});
    OpenWearing({100001, 100002});
    // At 100 percent from 0 the discount applies but changes nothing, so the large sum also goes
    // through the discount arithmetic.
    Discount(100, 0);
    OpenBag();
    EXPECT_EQ(Text("M_Total"), "2147483647");  // 4e9 held at the label's limit, not wrapped
    // 2000 less 4000000000 lies below the 32-bit range and is held at its lower end.
    EXPECT_EQ(Text("M_count"), "-2147483648");
}

TEST_F(PlayerInformationOutfitTest, TicksDoubleClicksAndPriceChoicesDriveTheTotals) {
    BuildCatalogue({{1, 100001, 1, 300}, {2, 100001, 1, 700}, {3, 100002, 1, 100}});
    OpenWearing({100001, 100002});
    OpenBag();
    // A row starts with its first option, so the total is 300 + 100 and the 700 does not count
    // yet.
    EXPECT_EQ(Text("M_Total"), "400");
    EXPECT_EQ(Tip("select0"), Gbk("双击全部取消"));

    // Check sets the box and Click then reports it; the panel takes the row's state from the box
    // at that moment.
    Check("select1", false);
    Click("select1");
    EXPECT_EQ(m_dlg->GetOutfitRows()[1].checked, 0);
    EXPECT_EQ(Text("M_Total"), "300");
    // The tip tells what a double click would do from the box's present state, so it turns from
    // clearing all to ticking all.
    EXPECT_EQ(Tip("select1"), Gbk("双击全部选中"));

    DoubleClick("select1");  // unticked: every row is ticked
    EXPECT_TRUE(Ticked("select0"));
    EXPECT_TRUE(Ticked("select1"));
    EXPECT_EQ(Text("M_Total"), "400");
    DoubleClick("select0");  // ticked: every row is unticked
    EXPECT_FALSE(Ticked("select0"));
    EXPECT_FALSE(Ticked("select1"));
    EXPECT_EQ(Text("M_Total"), "0");
    // Ticks both rows again, because the price choices below are checked through the total.
    DoubleClick("select0");

    // The price button opens its own list and closes the others.
    Click("price0");
    EXPECT_TRUE(Shown("price_list0"));
    Click("price1");
    EXPECT_FALSE(Shown("price_list0"));
    EXPECT_TRUE(Shown("price_list1"));
    // A second click on the same button closes its own list.
    Click("price1");
    EXPECT_FALSE(Shown("price_list1"));

    Click("price0");
    ChooseEntry("price_list0", 1);
    EXPECT_EQ(m_dlg->GetOutfitRows()[0].selected, 1u);
    // 700 for the hat's second option plus 100 for the other row.
    EXPECT_EQ(Text("M_Total"), "800");
    EXPECT_EQ(Text("CurPrice0"), m_dlg->GetOutfitRows()[0].choices[1].text);
    EXPECT_FALSE(Shown("price_list0"));
    // An entry the list has but the row does not takes the first option, and buys it.
    ChooseEntry("price_list0", 4);
    EXPECT_EQ(m_dlg->GetOutfitRows()[0].selected, 0u);
    EXPECT_EQ(Text("M_Total"), "400");
    Click("ok");
    // These are the record ids of the chosen options: 1 is the hat at 300 and 3 the other row.
    EXPECT_EQ(m_dlg->GetOutfitChosenIds(), (std::vector<int32_t>{1, 3}));
    // Any whole answer ends the purchase; a failure code does so here, and the bag can still be
    // used for the next step.
    Result({-5});
    m_ui.CloseMessageBox();
    // One past the list's entries changes nothing.
    ChooseEntry("price_list0", 1);
    // The row is on option 1 beforehand, so an ignored entry can be told from one that falls back
    // to option 0.
    ChooseEntry("price_list0", 99);
    EXPECT_EQ(m_dlg->GetOutfitRows()[0].selected, 1u);
}

TEST_F(PlayerInformationOutfitTest, NothingTickedAsksForAnItemAndLocksNothing) {
    BuildCatalogue({{1, 100001, 1, 300}});
    OpenWearing({100001});
    OpenBag();
    Check("select0", false);
    Click("select0");
    Click("ok");
    EXPECT_EQ(BoxText(), Gbk("请选择至少一件商品"));
    EXPECT_EQ(LastSent(MSG_BAG_BUY), nullptr);
    m_ui.CloseMessageBox();  // the box gives the screen back as it found it
    EXPECT_FALSE(ScreenLocked());
}

TEST_F(PlayerInformationOutfitTest, ClothesOfTheOtherGenderKeepOkOff) {
    LoadDressTableText("17379 wing.an\n");  // men's wings
    // Gender 0 is the one the men's wings do not fit.
    m_players.GetLocalPlayer()->gender = 0;
    BuildCatalogue({{1, 17379, 1, 300}, {2, 100001, 1, 100}});
    OpenWearing({100001});
    OpenBag();
    // The same catalogue without the wings being worn leaves ok enabled, so the wings alone turn
    // it off below.
    EXPECT_FALSE(Control("ok")->IsDisabled());
    Click("cancel");
    OpenWearing({100001, 17379});
    OpenBag();
    EXPECT_TRUE(Control("ok")->IsDisabled());
    EXPECT_EQ(m_dlg->GetOutfitRows().size(), 2u);  // shown, not buyable
    // The dress tables are not part of the fixture and would still be loaded for later tests.
    ClearDressTables();
}

TEST_F(PlayerInformationOutfitTest, OkSendsTheTickedOptionsThroughTheGuardAndLocksTheScreen) {
    BuildCatalogue(
        {{11, 100001, 1, 300}, {12, 100001, 1, 700}, {13, 100002, 0, 100}, {14, 100003, 1, 50}});
    OpenWearing({100001, 100002, 100003});
    OpenBag();
    Click("price0");
    ChooseEntry("price_list0", 1);
    Check("select1", false);
    Click("select1");
    bool guarded = false;
    {
        GameLinks links;
        // The guard's state has to be read while the message is being sent, since it may be over
        // once the click returns. This link replaces the usual one, so it must also record the
        // message and its flag itself.
        links.send = [&](const CMsg& msg, int flag) {
            guarded = CSecurityPassword::IsSendingGuarded();
            m_sent.push_back(msg);
            m_sentFlags.push_back(flag);
        };
        SetGameLinks(std::move(links));
    }
    Click("ok");
    // The link refers to a local variable and must be gone before the test ends.
    SetGameLinks({});
    ASSERT_EQ(m_sent.size(), 1u);
    EXPECT_EQ(m_sent[0].GetID(), MSG_BAG_BUY);
    EXPECT_EQ(m_sentFlags[0], 1);
    EXPECT_TRUE(guarded);
    // The body is a count followed by record ids in row order. Row 0 gives its second option, 12,
    // row 1 is unticked, and row 2 gives 14.
    EXPECT_EQ(Ints(m_sent[0]), (std::vector<int32_t>{2, 12, 14}));
    EXPECT_EQ(m_dlg->GetOutfitChosenIds(), (std::vector<int32_t>{12, 14}));
    EXPECT_TRUE(ScreenLocked());
    Result({0, 0});
    m_ui.CloseMessageBox();
    EXPECT_FALSE(ScreenLocked());
}

// With a password set, ok does not send but leaves the message with the guard and opens the
// password dialog. The typed password and the server's approval then release it, without a second
// click on ok.
TEST_F(PlayerInformationOutfitTest, WithThePasswordOnThePurchaseWaitsAndGoesOnce) {
    CSecurityPassword&    guard   = CSecurityPassword::GetInstance();
    int                   dialogs = 0;
    SecurityPasswordHooks hooks;
    hooks.openDialog  = [&] { ++dialogs; };
    hooks.accountName = [] { return std::string("acct"); };
    guard.SetHooks(std::move(hooks));
    guard.m_hasPassword = 1;
    BuildCatalogue({{11, 100001, 1, 300}});
    OpenWearing({100001});
    OpenBag();
    Click("ok");
    EXPECT_EQ(LastSent(MSG_BAG_BUY), nullptr);
    EXPECT_EQ(guard.CountHeld(), 1u);
    EXPECT_EQ(dialogs, 1);
    std::string typed = "secret";
    guard.OnDialogOk(typed);
    CMsg verified = MsgWriter(MSG_SECURITY_PASSWORD_RESULT).u8(0).Get();  // right
    guard.OnVerifyResult(verified);
    // Counts the purchases instead of looking for one, because a release that sent twice would
    // charge the player twice.
    int sent = 0;
    for (const CMsg& msg : m_sent) {
        sent += msg.GetID() == MSG_BAG_BUY ? 1 : 0;
    }
    EXPECT_EQ(sent, 1);
    ASSERT_NE(LastSent(MSG_BAG_BUY), nullptr);
    EXPECT_EQ(Ints(*LastSent(MSG_BAG_BUY)), (std::vector<int32_t>{1, 11}));
    // The hooks refer to the local counter, and the guard lives longer than this test.
    guard.SetHooks({});
}

TEST_F(PlayerInformationOutfitTest, TheResultUnlocksTheScreenAndNamesWhatHappened) {
    BuildCatalogue({{11, 100001, 1, 300}});
    const struct {
        std::vector<int32_t> reply;
        std::string          text;
        // A success also asks the server for a refresh, with an empty body; a failure sends
        // nothing more.
        bool                 refresh;
    } cases[] = {
        {{0, 0}, Gbk("购买成功 请去我的小屋查收"), true},
        {{0, 15}, Gbk("购买成功 请去我的小屋查收\n(本次购买使您获得15知名度)"), true},
        {{-1}, Gbk("商品信息错误,请检查"), false},
        {{-2}, Gbk("密码错误 请检查"), false},
        {{-3}, Gbk("G币/M币/积分不足 请检查"), false},
        {{-4}, Gbk("空间不足 请检查"), false},
        {{-8}, Gbk("不能购买异性服装 请检查"), false},
        {{-13}, Gbk("已经有这样的物品"), false},
        {{-14}, Gbk("道具个数达到上限，不能再购买"), false},
        {{-99}, Gbk("未知错误"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply[0]);
        OpenWearing({100001});
        OpenBag();
        Click("ok");
        // Without the lock in place first, the unlocking checked below would prove nothing.
        ASSERT_TRUE(ScreenLocked());
        // Removes the purchase itself, so what is found afterwards was sent because of the reply.
        m_sent.clear();
        CMsg msg = IntsMsg(MSG_BAG_BOUGHT, c.reply);
        m_dlg->OnMsg(&msg);
        EXPECT_EQ(BoxText(), c.text);
        const CMsg* const refresh = LastSent(MSG_PURCHASE_REFRESH);
        EXPECT_EQ(refresh != nullptr, c.refresh);
        if (refresh != nullptr) {
            EXPECT_EQ(refresh->GetBodySize(), 0u);
            EXPECT_EQ(m_sentFlags.back(), 1);
        }
        m_ui.CloseMessageBox();
        EXPECT_FALSE(ScreenLocked());
    }
    // A success without its fame, or no result at all, is short: nothing changes.
    for (const std::vector<int32_t>& shortReply : {std::vector<int32_t>{0}, {}}) {
        OpenWearing({100001});
        OpenBag();
        Click("ok");
        m_sent.clear();
        CMsg msg = IntsMsg(MSG_BAG_BOUGHT, shortReply);
        m_dlg->OnMsg(&msg);
        EXPECT_TRUE(ScreenLocked());
        EXPECT_EQ(m_ui.GetMessageBox(), nullptr);
        EXPECT_TRUE(m_sent.empty());
        // The short reply left the screen locked, so a whole one ends the purchase before the next
        // round.
        Result({-5});
        m_ui.CloseMessageBox();
    }
}

TEST_F(PlayerInformationOutfitTest, TheDiscountReplyKeepsAWholeBulletinAndIgnoresAShortOne) {
    OpenWearing({});
    std::string bulletin(126, 'a');
    bulletin += "\xb0\xa1";  // a GBK character across byte 127
    Discount(90, 1000, bulletin);
    EXPECT_EQ(m_dlg->GetBagDiscountPercent(), 90);
    EXPECT_EQ(m_dlg->GetBagDiscountThreshold(), 1000);
    // The text is 128 bytes long. Cut after 127, it would end in 0xb0 without its second byte, so
    // the whole character is dropped and 126 bytes remain.
    EXPECT_EQ(m_dlg->GetBagBulletin(), std::string(126, 'a'));

    CMsg cut = MsgWriter(MSG_BAG_BULLETIN).u8(50).Get();  // no threshold, no text
    m_dlg->OnMsg(&cut);
    // The percentage of 50 did arrive, but the reply is taken whole or not at all, so the earlier
    // values stay.
    EXPECT_EQ(m_dlg->GetBagDiscountPercent(), 90);
    EXPECT_EQ(m_dlg->GetBagDiscountThreshold(), 1000);
}

// The bag against the test server: two purchases, their bytes checked by the script.
class PlayerInformationOutfitScript : public CPanelScript<PlayerInformationOutfitTest> {
public:
    // One step a pump: each waits for the reply of the one before.
    void Step() {
        // The session creates the panel in its own callback; until then there is nothing to step.
        if (m_dlg == nullptr) {
            return;
        }
        m_dlg->Run();
        Frame(50);
        switch (m_step) {
            case 0:  // open, the discount known: the hat's dearer option and the coat
                // The discount arrives in a message of its own, so an opened panel is not enough:
                // the discounted sum checked below needs both.
                if (m_dlg->IsOpened() && m_dlg->HasBagDiscount()) {
                    CPlayerInfo& shown = m_dlg->ShownPlayer();
                    shown.worn[0]      = 100001;
                    shown.worn[1]      = 100002;
                    OpenBag();
                    Click("price0");
                    ChooseEntry("price_list0", 1);
                    EXPECT_EQ(Text("lblDiscountM"), "560");  // 700 M at 80 %
                    Click("ok");
                    ++m_step;
                }
                break;
            case 1:
                // The counter of received replies moves the script on, so the second purchase
                // cannot start before the first is answered.
                if (m_received[MSG_BAG_BOUGHT] == 1) {
                    EXPECT_EQ(BoxText(),
                              Gbk("购买成功 请去我的小屋查收\n(本次购买使您获得15知名度)"));
                    m_ui.CloseMessageBox();
                    // Back to the cheaper hat and without the coat, so the second purchase differs
                    // from the first and holds record 11 alone.
                    ChooseEntry("price_list0", 0);
                    Check("select1", false);
                    Click("select1");
                    Click("ok");
                    ++m_step;
                }
                break;
            case 2:
                if (m_received[MSG_BAG_BOUGHT] == 2) {
                    // This refusal is the server's answer, shown through the same table of result
                    // texts as in the tests above.
                    EXPECT_EQ(BoxText(), Gbk("G币/M币/积分不足 请检查"));
                    ++m_step;
                }
                break;
            default:
                break;
        }
    }
};

TEST_F(PlayerInformationOutfitScript, TwoPurchasesOfTheWornItemsRoundTrip) {
    BuildCatalogue(
        {{11, 100001, 1, 300, "hat"}, {12, 100001, 1, 700, "hat"}, {13, 100002, 0, 500, "coat"}});
    CTestServer server(ScriptFile("panel_outfit.lua"));
    RunScriptSession(
        server, *m_instance.GetNetHandler(),
        [this] { m_dlg = std::make_unique<CPlayerInformationDlg>("Xiao", 0); }, [this] { Step(); });
    // The checks inside a step do not run if its reply never comes, so reaching 3 proves that both
    // answers arrived and were looked at.
    EXPECT_EQ(m_step, 3);
}

}  // namespace
