// The inventory's item space, sale, deletion and clothes trade-in, its lucky-bag exchange and
// growth lottery, on the sample layout with the test as the router. The security password is
// the process's one guard: each test starts it afresh and records the boxes it opens.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "2DControl/CtlButton.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/CtlTip.h"
#include "ItemDlgFixture.h"
#include "ItemDlgScriptFixture.h"
#include "MsgWriter.h"
#include "NoticeFixture.h"
#include "ScriptSessionSupport.h"
#include "TestPaths.h"
#include "dialog/item/ItemDlg.h"
#include "dialog/item/ItemDlg_Tables.h"
#include "dialog/notice/NoticeDlg.h"
#include "gamedata/activity/MonsterHuntMgr.h"
#include "gamedata/item/ItemInfoMgr.h"
#include "gamedata/item/MyItemList.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "gamedata/player/SecurityPassword.h"
#include "net/InstanceMgr.h"
#include "net/Msg.h"
#include "net/MsgIds.h"
#include "net/NetHandler.h"
#include "platform/Gbk.h"

// Named, as the test programs build their files together.
namespace item_manage_test {
namespace {

using namespace itemdlg;
using C = CNoticeDlg;

// Feeds hand-built item lists and replies to the inventory dialog and checks its sends, boxes,
// sounds and the player's balance. Row values become messages through WriteRow, and Route hands
// them to the owned items and then to the dialog. Requests end in m_sent, unless the password
// guard holds them back. That guard is one object for the whole process, so the fixture resets it
// before and after each test. The last test runs the same actions in turn against a scripted
// server, where replies arrive through OnWire.
struct Row {
    int32_t     code;
    uint16_t    slot     = 1;
    uint8_t     currency = 1;
    const char* validity = "30天";
    uint8_t     expired  = 0;
    uint8_t     worn     = 0;
};

// Both list messages share this row layout, so one writer serves them. The name is made from the
// code, as in "item10001", and the level is fixed at 3; the tip texts checked below rely on both.
void WriteRow(MsgWriter& msg, const Row& row) {
    const uint16_t count = 0xFFFF, level = 3;
    msg.u16(row.slot).i32(row.code).u16(count).u8(row.expired).str(Gbk(row.validity));
    msg.u8(row.currency).str("item" + std::to_string(row.code)).u16(level).u8(row.worn);
}

CMsg BagList(const std::vector<Row>& rows) {
    MsgWriter msg(MSG_ITEM_LIST_APPEND);
    msg.i32(0).u8(0).i32(static_cast<int32_t>(rows.size()));  // no certificate, no mail hint
    for (const Row& row : rows) {
        WriteRow(msg, row);
    }
    return msg.Get();
}

// Unlike the bag list, this page starts with its row count and ends with a byte after the rows.
// Two rows give: 2, the restart flag 1, both rows, then 0.
CMsg AvatarPage(const std::vector<Row>& rows) {
    MsgWriter msg(MSG_ITEM_LIST);
    msg.i32(static_cast<int32_t>(rows.size())).u8(1);  // the list starts again
    for (const Row& row : rows) {
        WriteRow(msg, row);
    }
    return msg.u8(0).Get();  // no more pages
}

class ItemManageTest : public CItemDlgFixture<CHeardItemDlg> {
public:
    ItemManageTest()
        : CItemDlgFixture({"ItemDlg/ItemDlg.xml", "Tips/sample.xml"}),
          m_hunt(CMonsterHuntMgr::Role::Global) {
        // Starting values that the sums below count from: a cost of 1000 leaves 4000, a sale for
        // 300 gives 5300.
        Me().gender         = 1;
        Me().gMoney         = 5000;
        Me().luckyBagPoints = 0;
        // Drops a password state or held requests left by an earlier test before the new hooks go
        // in.
        Guard().ResetSession();
        SecurityPasswordHooks hooks;
        hooks.openDialog = [this] { ++m_passwordDialogs; };
        // The callback for the player's answer is not kept, so a test can see a guard box but not
        // answer it.
        hooks.messageBox = [this](int kind, const std::string& text, std::function<void(int)>) {
            m_guardBoxes.push_back({kind, text});
        };
        Guard().SetHooks(std::move(hooks));
    }
    ~ItemManageTest() override {
        // The dialog goes first, while m_hunt and the guard's hooks still exist; the base's own
        // reset would run after this class's members are gone.
        m_dlg.reset();
        Guard().ResetSession();
        // The hooks capture this fixture, and the guard outlives it. Left in place, they would be
        // called on a destroyed object.
        Guard().SetHooks({});
    }

    static CSecurityPassword& Guard() { return CSecurityPassword::GetInstance(); }

    CHeardItemDlg& Open() {
        OpenDialog();
        // Sounds and requests from the opening are dropped, so tests can compare both lists
        // exactly.
        m_dlg->sounds.clear();
        m_sent.clear();
        return *m_dlg;
    }
    std::string BoxText() {
        return m_ui.GetMessageBox() != nullptr ? m_ui.GetMessageBox()->GetText() : "<no box>";
    }
    int32_t BoxKind() {
        // No box gives -1, which none of the tests expects as a kind.
        return m_ui.GetMessageBox() != nullptr ? m_ui.GetMessageBox()->GetKind() : -1;
    }
    // Answers the open box by its button, as a player does.
    void Answer(C::Control button) {
        // ASSERT returns from this method alone; the test goes on, with the failure recorded.
        ASSERT_NE(m_ui.GetMessageBox(), nullptr);
        Settle();
        ClickControl(m_ui.GetMessageBox()->GetControl(button));
    }
    // Reads four bytes from a byte offset in the body, after skipping what comes before. Offset 0
    // skips the first read, as the buffer would be empty.
    static int32_t IntAt(CMsg msg, size_t at) {
        msg.Clear();
        std::vector<uint8_t> skip(at);
        if (at != 0) {
            msg.ReadData(skip.data(), at);
        }
        int32_t value = 0;
        msg.ReadData(&value, 4);
        return value;
    }
    static uint32_t BodySize(const CMsg& msg) { return msg.GetBodySize(); }
    static uint16_t FirstWord(CMsg msg) {
        msg.Clear();
        uint16_t value = 0;
        msg.ReadData(&value, 2);
        return value;
    }
    static uint8_t FirstByte(CMsg msg) {
        msg.Clear();
        uint8_t value = 0;
        msg.ReadData(&value, 1);
        return value;
    }
    // Button names count from 1, while the dialog's slots and rows count from 0: button 1 shows
    // slot 0.
    std::string Tip(int n) {
        const Ctl2D::CCtlTip* const tip =
            Control("AvatarCabinetButton" + std::to_string(n))->GetTipWindow();
        return tip != nullptr ? tip->GetText() : "<no tip>";
    }
    bool Checked(int n) {
        auto* const box = dynamic_cast<Ctl2D::CCtl3StateButton*>(
            Control("ConfirmChangeCheck" + std::to_string(n)));
        // A missing control or one of another type reads as not ticked, so an EXPECT_FALSE alone
        // does not prove that the box exists.
        return box != nullptr && box->IsChecked();
    }
    bool Pressed(int n) {
        auto* const button =
            dynamic_cast<Ctl2D::CCtlButton*>(Control("AvatarCabinetButton" + std::to_string(n)));
        return button != nullptr && button->IsPressed();
    }

    // A box the guard asked for through its hook. It is kept apart from the dialog's own box in
    // m_ui, so a test can tell which of the two spoke.
    struct GuardBox {
        int         kind;
        std::string text;
    };
    CMonsterHuntMgr       m_hunt;
    int                   m_passwordDialogs = 0;
    std::vector<GuardBox> m_guardBoxes;
};

// --- item space ---------------------------------------------------------------------------------

TEST_F(ItemManageTest, SpaceIsBoughtOnlyAfterOkAndWaitsForThePassword) {
    Open();
    m_dlg->OnBuyItemSlot();
    EXPECT_EQ(BoxKind(), 3);
    EXPECT_EQ(BoxText(), Gbk("是否花费1000G币扩充空间？"));
    Answer(C::CTL_CANCEL);
    // Closing the question counts as a refusal, just like Cancel.
    m_dlg->OnBuySpaceConfirm(NOTICE_CLOSE);
    EXPECT_TRUE(m_sent.empty());

    m_dlg->OnBuyItemSlot();
    Answer(C::CTL_OK);
    ASSERT_EQ(SentIds(), (std::vector<uint16_t>{MSG_STORAGE_EXPAND, MSG_PLAYER_INFO_REQUEST}));
    // The first number is the kind of space. The reply carries it back, and 400 is the kind that
    // changes the item slots.
    EXPECT_EQ(IntAt(m_sent[0], 0), 400);

    // With the password on, both wait for it, as one unit.
    m_sent.clear();
    // Sets the guard's state directly, with no login message. The confirm handler is then called
    // without the question, as a click on OK would do.
    Guard().m_hasPassword = 1;
    m_dlg->OnBuySpaceConfirm(NOTICE_OK);
    EXPECT_TRUE(m_sent.empty());
    EXPECT_EQ(m_passwordDialogs, 1);
    // Two requests are held but one password dialog opened, so the player is asked once for both.
    EXPECT_EQ(Guard().CountHeld(), 2u);
}

TEST_F(ItemManageTest, TheSpaceReplySetsThePagesAndSpendsTheCost) {
    struct Case {
        int32_t     capacity;
        const char* pages;
    };
    // A page holds eight slots, rounded up: 96 gives 12 pages, 97 gives 13 and 8 gives 1. A
    // capacity of 0 still shows one page. The last case leaves 8 slots and 4000 coins, which the
    // checks after the loop start from.
    for (const Case c : {Case{0, "01"}, Case{96, "12"}, Case{97, "13"}, Case{8, "01"}}) {
        SCOPED_TRACE(c.capacity);
        // Each turn spends 1000, so the balance is set back first.
        Me().gMoney = 5000;
        Open();
        // A null message has to be passed over; the reply after it shows that the dialog still
        // works.
        m_dlg->OnMsg(nullptr);
        // The reply holds kind, result, cost and new capacity, in that order.
        Route(IntsMsg(MSG_STORAGE_EXPANDED, {400, 0, 1000, c.capacity}));
        EXPECT_EQ(Text("ItemTotalPage"), c.pages);
        EXPECT_EQ(Me().bagSlots, static_cast<uint16_t>(c.capacity));
        EXPECT_EQ(Me().gMoney, 4000);
        EXPECT_EQ(Text("Money_G"), "4000");
        EXPECT_EQ(BoxText(),
                  Gbk("花费 1000 G币\r\n道具空间增加到") + std::to_string(c.capacity) + Gbk("格"));
        m_ui.CloseMessageBox();
    }
    // Another kind only spends; a refusal and a short reply change nothing.
    Route(IntsMsg(MSG_STORAGE_EXPANDED, {200, 0, 500, 120}));
    // Kind 200 takes its cost, 4000 - 500 = 3500, but its 120 must not reach the bag slots.
    EXPECT_EQ(Me().gMoney, 3500);
    EXPECT_EQ(Me().bagSlots, 8);
    EXPECT_EQ(m_ui.GetMessageBox(), nullptr);
    Route(IntsMsg(MSG_STORAGE_EXPANDED, {400, -1}));
    EXPECT_EQ(BoxText(), Gbk("G币不足或空间已达到最大数量，购买空间失败"));
    m_ui.CloseMessageBox();
    // The capacity is missing. The cost must not be taken either, or the player would pay for
    // space that was not set.
    Route(IntsMsg(MSG_STORAGE_EXPANDED, {400, 0, 1000}));
    EXPECT_EQ(Me().gMoney, 3500);
    EXPECT_EQ(m_ui.GetMessageBox(), nullptr);
    // A space no slot count can hold is not taken, nor its cost.
    for (const int32_t capacity : {INT32_MIN, -1, 65536}) {
        Route(IntsMsg(MSG_STORAGE_EXPANDED, {400, 0, 1000, capacity}));
        EXPECT_EQ(Me().bagSlots, 8);
        EXPECT_EQ(Me().gMoney, 3500);
        EXPECT_EQ(m_ui.GetMessageBox(), nullptr);
    }
    // A cost no balance can take leaves the balance at its bound.
    Route(IntsMsg(MSG_STORAGE_EXPANDED, {200, 0, INT32_MIN, 0}));
    EXPECT_EQ(Me().gMoney, INT32_MAX);
}

// --- deletion -----------------------------------------------------------------------------------

TEST_F(ItemManageTest, DeletingNeedsACreatedPasswordAndGoesThroughTheGuard) {
    Open();
    Route(BagList({{150000, 101}, {150001, 102}}));
    // SelectSlot counts from 1, so this is the second row: code 150001 in slot 102.
    m_dlg->SelectSlot(2);
    m_dlg->OnDeleteItem();
    ASSERT_EQ(m_guardBoxes.size(), 1u);
    EXPECT_EQ(m_guardBoxes[0].text, Gbk("请先创建相关密码才可删除服饰或道具"));
    // The refusal comes from the guard through its hook, and the dialog must not ask its own
    // question on top of it.
    EXPECT_EQ(m_ui.GetMessageBox(), nullptr);
    EXPECT_TRUE(m_sent.empty());

    Guard().m_hasPassword = 1;
    m_dlg->OnDeleteItem();
    EXPECT_EQ(BoxText(), Gbk("是否确认删除？"));
    Answer(C::CTL_CANCEL);
    EXPECT_TRUE(m_sent.empty());
    m_dlg->OnDeleteItem();
    Answer(C::CTL_OK);
    EXPECT_TRUE(m_sent.empty()) << "held for the password";
    EXPECT_EQ(m_passwordDialogs, 1);
    EXPECT_EQ(Guard().CountHeld(), 1u);

    Guard().m_enabled = 0;  // switched off for this login: it goes at once, as a guarded send
    m_dlg->OnDeleteConfirm(NOTICE_OK);
    ASSERT_EQ(SentIds(), std::vector<uint16_t>{MSG_ITEM_DELETE});
    // A deletion names the item by its code, in contrast to a sale, which sends the slot.
    EXPECT_EQ(IntAt(m_sent[0], 0), 150001);
    EXPECT_TRUE(CSecurityPassword::IsGuardedId(MSG_ITEM_DELETE));
}

// --- sale ---------------------------------------------------------------------------------------

TEST_F(ItemManageTest, ASaleSendsTheSelectedSlotOnlyOnOk) {
    Open();
    Route(BagList({{150000, 101}, {150001, 102}}));
    // The reply holds a result, the item's name and its price. The dialog keeps the price until
    // the sale is settled, because the later sold message does not carry it.
    const CMsg price = MsgWriter(MSG_ITEM_SALE_PRICE).i32(0).str(Gbk("信纸")).i32(300).Get();
    Route(price);
    EXPECT_EQ(BoxKind(), 3);
    EXPECT_EQ(BoxText(), Gbk("信纸出售价格：300G币"));
    EXPECT_EQ(m_dlg->GetSalePrice(), 300);
    Answer(C::CTL_CANCEL);
    // A price left over after Cancel could be paid out by a later sold message, so it goes back to
    // 0.
    EXPECT_EQ(m_dlg->GetSalePrice(), 0);
    EXPECT_TRUE(m_sent.empty());

    // OK with no selected row sends nothing and pays nothing.
    Route(price);
    // The price came without a selected row, so there is no slot to send, and OK has to drop the
    // price as well.
    m_dlg->OnSaleConfirm(NOTICE_OK);
    EXPECT_TRUE(m_sent.empty());
    EXPECT_EQ(m_dlg->GetSalePrice(), 0);

    m_dlg->SelectSlot(2);
    Route(price);
    Answer(C::CTL_OK);
    ASSERT_EQ(SentIds(), std::vector<uint16_t>{MSG_ITEM_SELL});
    // The body is the slot alone, as two bytes.
    EXPECT_EQ(BodySize(m_sent[0]), 2u);
    EXPECT_EQ(FirstWord(m_sent[0]), 102);
    // The sold row is about to leave the list, so the selection goes at once; kept, it could point
    // at the item that moves up.
    EXPECT_EQ(m_dlg->GetSelectedRow(), -1);
    EXPECT_FALSE(dynamic_cast<Ctl2D::CCtlButton*>(Control("CabinetButton2"))->IsPressed());

    // The sold reply pays the kept price.
    Route(MsgWriter(MSG_ITEM_SOLD).u16(102).i32(0).Get());
    // The balance grows by the price kept from the question: 5000 + 300.
    EXPECT_EQ(Me().gMoney, 5300);
    // A price past what the balance holds stops at its bound.
    m_dlg->SetSalePrice(INT32_MAX);
    Route(MsgWriter(MSG_ITEM_SOLD).u16(101).i32(0).Get());
    EXPECT_EQ(Me().gMoney, INT32_MAX);

    // A refusal or a short price opens nothing.
    m_ui.CloseMessageBox();
    Route(IntsMsg(MSG_ITEM_SALE_PRICE, {-1}));
    // Result 0, but with no name or price after it.
    Route(IntsMsg(MSG_ITEM_SALE_PRICE, {0}));
    EXPECT_EQ(m_ui.GetMessageBox(), nullptr);
}

// --- the clothes trade-in -----------------------------------------------------------------------

class TradeInTest : public ItemManageTest {
public:
    // Opens the bag by its card, with twelve clothes: an M-coin piece for good, a 30-day one,
    // a G-coin one, an expired one, a worn one and seven more.
    void OpenBag() {
        Open();
        Route(BagList({{101035, 101}}));
        m_dlg->UseItem(0);
        // The order matters, as the tests pick rows by index: 0 is permanent, 1 lasts 30 days, 2
        // costs G coins, 3 has expired and 4 is worn. The seven added below use the defaults of
        // Row: M coins and 30 days.
        std::vector<Row> rows = {{10001, 0xFFFF, 1, "永久"},
                                 {10002, 0xFFFF, 1, "30天"},
                                 {10003, 0xFFFF, 0, "永久"},
                                 {10004, 0xFFFF, 1, "30天", 1},
                                 {10005, 0xFFFF, 1, "30天", 0, 1}};
        for (int32_t i = 6; i <= 12; ++i) {
            rows.push_back({10000 + i, 0xFFFF});
        }
        Route(AvatarPage(rows));
        // A scroll forgets the chosen row, so a late report would undo a choice that a test has
        // just made.
        Settle();  // the scroll bar reports the position the page set
        m_sent.clear();
    }
};

TEST_F(TradeInTest, TheBagShowsNineRowsFromItsScrollAndFlagsThem) {
    OpenBag();
    EXPECT_TRUE(Control("WinAvatarBag")->IsShownFlag());
    ASSERT_EQ(m_dlg->GetBagRows().size(), 12u);
    for (int n = 1; n <= 9; ++n) {
        EXPECT_FALSE(Control("AvatarCabinetButton" + std::to_string(n))->IsDisabled()) << n;
    }
    // The tip is put together from the row: currency 1 reads as M and 0 as G, then the name, the
    // level and the validity.
    EXPECT_EQ(Tip(1), Gbk("(M币)item10001\r\n等级限制：3级\r\n到期时间：永久"));
    EXPECT_EQ(Tip(3), Gbk("(G币)item10003\r\n等级限制：3级\r\n到期时间：永久"));
    EXPECT_TRUE(Control("AvatarExpireFlag4")->IsShownFlag());
    EXPECT_TRUE(Control("AvatarEquipFlag5")->IsShownFlag());
    EXPECT_FALSE(Control("AvatarEquipFlag4")->IsShownFlag());

    m_dlg->OnAvatarBagScroll(-3);  // a negative position shows the first nine
    EXPECT_EQ(m_dlg->GetBagScroll(), 0);
    m_dlg->OnAvatarSlotClick(0);
    EXPECT_EQ(m_dlg->GetBagSel(), 0);
    m_dlg->OnAvatarBagScroll(10);  // three rows left
    EXPECT_EQ(m_dlg->GetBagSel(), -1) << "a scroll forgets the choice";
    // From position 10 the rows 10 and 11 remain, so buttons 1 and 2 stay enabled and button 3 is
    // disabled.
    EXPECT_FALSE(Control("AvatarCabinetButton2")->IsDisabled());
    EXPECT_TRUE(Control("AvatarCabinetButton3")->IsDisabled());
    m_dlg->OnAvatarSlotClick(1);
    // The choice is an index into all rows, the scroll position plus the slot: 10 + 1 = 11, the
    // last of the twelve.
    EXPECT_EQ(m_dlg->GetBagSel(), 11);
    EXPECT_TRUE(Pressed(2));
    EXPECT_FALSE(Pressed(1));
    EXPECT_FALSE(Control("AvatarChangeOk")->IsDisabled());
}

TEST_F(TradeInTest, OkRefusesGAndExpiredItemsAndOffersGoldForPermanentOnes) {
    struct Case {
        int32_t     slot;
        int32_t     kind;
        const char* text;
    };
    // Kind 6 asks yes or no, kind 1 just tells. The validity decides the voucher: permanent gives
    // gold, 30 days gives silver. The expired row has M coins and 30 days too, so without its own
    // check it would be offered silver.
    const Case cases[] = {
        {0, 6, "转化item10001将获得玛利沃抵用券（金），确定要转化吗？"},
        {1, 6, "转化item10002将获得玛利沃抵用券（银），确定要转化吗？"},
        {2, 1, "对不起，G币道具无法转化"},
        {3, 1, "无法转化已过期的道具"},
    };
    OpenBag();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.slot);
        m_dlg->OnAvatarSlotClick(c.slot);
        m_dlg->OnTradeInOk();
        EXPECT_EQ(BoxKind(), c.kind);
        EXPECT_EQ(BoxText(), Gbk(c.text));
        m_ui.CloseMessageBox();
    }
    // Neither the questions nor the refusals send anything; that is left to the answer.
    EXPECT_TRUE(m_sent.empty());
}

TEST_F(TradeInTest, OnlyYesConvertsAndTheResultKeepsOrClosesTheBag) {
    OpenBag();
    m_dlg->OnAvatarSlotClick(1);
    // Calls the handler with each answer other than Yes, a closed box included.
    for (const int32_t answer : {NOTICE_CLOSE, NOTICE_NO, NOTICE_CANCEL}) {
        m_dlg->OnTradeInConfirm(answer);
    }
    EXPECT_TRUE(m_sent.empty()) << "a closed question converts nothing";
    m_dlg->OnTradeInOk();
    Answer(C::CTL_YES);
    ASSERT_EQ(SentIds(), std::vector<uint16_t>{MSG_CLOTHES_TRADE_IN});
    EXPECT_EQ(IntAt(m_sent[0], 0), 10002);

    m_sent.clear();
    // A refusal leaves the bag open and the list alone, so the player can choose another piece.
    Route(IntsMsg(MSG_CLOTHES_TRADED_IN, {-5}));
    EXPECT_EQ(BoxText(), Gbk("物品正在使用，无法分解"));
    EXPECT_TRUE(Control("WinAvatarBag")->IsShownFlag());
    EXPECT_TRUE(m_sent.empty());
    m_ui.CloseMessageBox();
    Route(IntsMsg(MSG_CLOTHES_TRADED_IN, {0}));
    EXPECT_EQ(BoxText(), Gbk("转化成功，获得玛利沃抵用券，请去道具包查收"));
    EXPECT_FALSE(Control("WinAvatarBag")->IsShownFlag());
    // Hidden and disabled are separate flags, and closing has to set both.
    EXPECT_TRUE(Control("WinAvatarBag")->IsDisabled());
    EXPECT_TRUE(Control("WinItemMain")->IsShownFlag());
    EXPECT_EQ(m_dlg->GetBagSel(), -1);
    // The clothes became a voucher in the item bag, so the list is asked for again.
    EXPECT_EQ(SentIds(), std::vector<uint16_t>{MSG_ITEM_LIST_MORE});
}

// --- the lucky-bag exchange ---------------------------------------------------------------------

TEST_F(ItemManageTest, TheBagsFollowThePointsAndTheChosenBoxUnticks) {
    // Enough for the first and second bag but not for the third, so the button's state can be seen
    // to change.
    Me().luckyBagPoints = 2500;
    Open();
    Route(BagList({{100970, 101}}));
    m_dlg->UseItem(0);
    EXPECT_TRUE(Control("NewYear_Change")->IsShownFlag());
    EXPECT_TRUE(Control("WinItemMain")->IsDisabled());
    EXPECT_TRUE(Checked(1));
    EXPECT_FALSE(Control("ConfirmChange")->IsDisabled());
    // This control is hidden while the panel is up and has to come back when it closes.
    EXPECT_FALSE(Control("ItemEquipped2")->IsShownFlag());

    m_dlg->OnBagCheckClick(Control("ConfirmChangeCheck2"));
    EXPECT_FALSE(Checked(1));
    EXPECT_TRUE(Checked(2));
    // The choice counts from 0, so the second box gives 1.
    EXPECT_EQ(m_dlg->GetBagChoice(), 1);
    EXPECT_FALSE(Control("ConfirmChange")->IsDisabled()) << "2500 is enough for the second";
    m_dlg->OnBagCheckClick(Control("ConfirmChangeCheck3"));
    EXPECT_TRUE(Control("ConfirmChange")->IsDisabled()) << "but not for the third";
    m_dlg->OnBagCheckClick(Control("ConfirmChangeCheck3"));
    EXPECT_FALSE(Checked(3));
    // Three boxes take the values 0 to 2, so 3 stands for no choice. OnConfirmBag has to catch it
    // before a request goes out.
    EXPECT_EQ(m_dlg->GetBagChoice(), 3);
    EXPECT_TRUE(Control("ConfirmChange")->IsDisabled()) << "still the clicked box's price";

    m_dlg->OnConfirmBag();
    EXPECT_EQ(BoxText(), Gbk("请选择一种福袋！"));
    EXPECT_TRUE(m_sent.empty());
    m_ui.CloseMessageBox();
    m_dlg->OnBagCheckClick(Control("ConfirmChangeCheck2"));
    m_dlg->OnConfirmBag();
    ASSERT_EQ(SentIds(), std::vector<uint16_t>{MSG_LUCKY_BAG_EXCHANGE});
    EXPECT_EQ(BodySize(m_sent[0]), 1u);
    // The one byte sent is the choice itself, counted from 0.
    EXPECT_EQ(FirstByte(m_sent[0]), 1);

    m_dlg->OnCloseBagPanel();
    EXPECT_FALSE(Control("NewYear_Change")->IsShownFlag());
    EXPECT_FALSE(Control("WinItemMain")->IsDisabled());
    EXPECT_TRUE(Control("ItemEquipped2")->IsShownFlag());
}

TEST_F(ItemManageTest, ThePrizeIsNamedShownAndRefreshesTheList) {
    struct Case {
        int32_t     prize;
        int         box;  // 1..3 ticked, 0 none
        const char* name;
    };
    // For code 100966 the ticked box decides the amount in the name: 5 for the first, 10 for the
    // second, 30 with none. The other codes have names of their own, and an unknown one such as
    // 4242 still gets a text.
    const Case cases[] = {
        {100966, 2, "10个胖红包"}, {100966, 1, "5个胖红包"}, {100966, 0, "30个胖红包"},
        {12834, 1, "尖刺项圈"},    {1000132, 1, "雪人"},     {4242, 1, "不知道了"},
    };
    Open();
    Route(BagList({{100970, 101}}));
    m_dlg->UseItem(0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.prize);
        // Clicked until the case's box is ticked, or the first box until none is.
        const int box = c.box == 0 ? 1 : c.box;
        // A click on a ticked box unticks it, so the state is read before each click. With box 1
        // ticked, the case of box 2 takes one click, and so does the case of none; two is the
        // bound.
        for (int i = 0; i < 2 && Checked(box) != (c.box != 0); ++i) {
            m_dlg->OnBagCheckClick(Control("ConfirmChangeCheck" + std::to_string(box)));
        }
        m_sent.clear();
        m_dlg->sounds.clear();
        Route(IntsMsg(MSG_LUCKY_BAG_PRIZE, {0, c.prize}));
        EXPECT_EQ(BoxKind(), 12);
        auto* const name = m_ui.GetMessageBox()->GetLabel(C::CTL_FUBI_ITEM_NAME);
        ASSERT_NE(name, nullptr);
        EXPECT_EQ(name->GetText(), Gbk(c.name));
        // One entry means that the sound played once for this prize.
        EXPECT_EQ(m_dlg->sounds, std::vector<int32_t>{261});
        EXPECT_EQ(SentIds(), std::vector<uint16_t>{MSG_ITEM_LIST_MORE});
        m_ui.CloseMessageBox();
    }
    m_sent.clear();
    // A failed result names a prize all the same, and the next message reports success without
    // one. Neither may open a box or refresh the list.
    Route(IntsMsg(MSG_LUCKY_BAG_PRIZE, {-1, 12834}));
    Route(IntsMsg(MSG_LUCKY_BAG_PRIZE, {0}));
    EXPECT_EQ(m_ui.GetMessageBox(), nullptr);
    EXPECT_TRUE(m_sent.empty());
}

// --- the growth lottery -------------------------------------------------------------------------

class LotteryTest : public ItemManageTest {
public:
    // The dialog reads this table when it is created, so the file has to exist before Open. A
    // heading starts a level, and the lines below it are its awards. The pair above the first
    // heading is not part of level 3, whose first award is 100001 or 100002.
    LotteryTest() {
        WriteWholeFile(m_dir.Path() / "Datas" / "GrowLotteryAward.txt",
                       "100000 100001\nLevel 3\n100001 100002\n150000\nLevel 4\n");
    }
};

TEST_F(LotteryTest, TheLevelsPrizesFollowTheGenderAndAnAbsentLevelHidesTheWindow) {
    for (const uint8_t gender : {uint8_t{1}, uint8_t{0}}) {
        SCOPED_TRACE(int(gender));
        Me().gender = gender;
        Open();
        ASSERT_EQ(m_dlg->GetLotteryAwards().count(3), 1u) << "the table is read at creation";
        Route(BagList({{150000, 101}, {202095, 102}}));
        // Row 1 is the fruit 202095, which opens level 3. Row 0 is there to give the award 150000
        // a name.
        m_dlg->UseItem(1);
        EXPECT_EQ(m_dlg->GetLotteryLevel(), 3);
        EXPECT_TRUE(Control("Win_GrowLottery")->IsShownFlag());
        // A line with two codes holds one for each gender: the first for gender 1, the second for
        // gender 0.
        EXPECT_EQ(m_dlg->GetLotteryAwards().at(3)[0].For(gender != 0),
                  gender != 0 ? 100001 : 100002);
        EXPECT_EQ(Text("Lab_LotteryAwardName1"), "");
        // An award takes its name from an owned row with the same code. No row here has 100001 or
        // 100002, so the first award finds none.
        EXPECT_EQ(Text("Lab_LotteryAwardName2"), "item150000") << "named by the list's row";

        // The table has no level 2. The names have to go along with the window, or the next level
        // shown could keep old ones.
        m_dlg->ShowGrowLottery(2);
        EXPECT_FALSE(Control("Win_GrowLottery")->IsShownFlag());
        EXPECT_EQ(Text("Lab_LotteryAwardName2"), "");
    }
}

TEST_F(LotteryTest, StartingDrawsTheFruitAndTheResultClosesTheInventory) {
    Open();
    Route(BagList({{202094, 101}}));
    m_dlg->UseItem(0);
    m_sent.clear();
    m_dlg->OnBeginLottery();
    ASSERT_EQ(SentIds(), std::vector<uint16_t>{MSG_GROW_LOTTERY_DRAW});
    // The draw names the fruit that opened the window by its code.
    EXPECT_EQ(IntAt(m_sent[0], 0), 202094);
    EXPECT_FALSE(Control("Win_GrowLottery")->IsShownFlag());

    struct Case {
        std::initializer_list<int32_t> body;
        const char*                    text;
    };
    for (const Case& c :
         {Case{{0, 7}, "抽奖完成,请去邮件接收奖品"}, Case{{1}, "要抽奖的果实的ITEMCODE错误"},
          Case{{2}, "没有果实"}, Case{{9}, ""}}) {
        // Each result closes the inventory, so each case needs a fresh dialog.
        Open();
        Route(IntsMsg(MSG_GROW_LOTTERY_RESULT, c.body));
        // The dialog closes over several frames, not inside the message. The bound of eight ends
        // the loop if it does not close.
        for (int i = 0; i < 8 && !m_dlg->IsClosed(); ++i) {
            m_dlg->Run();
            Frame(50);
        }
        // An error code or an unlisted one such as 9 closes the inventory as well, just like a
        // finished draw.
        EXPECT_TRUE(m_dlg->IsClosed()) << c.text;
        EXPECT_EQ(BoxText(), Gbk(c.text));
        m_ui.CloseMessageBox();
    }
    Open();
    // Result 0 needs its second number, while the results 1, 2 and 9 above came without one.
    Route(IntsMsg(MSG_GROW_LOTTERY_RESULT, {0}));  // short: nothing
    EXPECT_FALSE(m_dlg->IsClosed());
    EXPECT_EQ(m_ui.GetMessageBox(), nullptr);
}

}  // namespace

// --- against the test server's scripts ----------------------------------------------------------

namespace {

class ItemManageScript : public CItemDlgScript<ItemManageTest> {
protected:
    ItemManageScript() {
        // A fresh set of hooks replaces the one from the base constructor, so m_guardBoxes stays
        // empty here. The account name is supplied as well, and the password is switched on so
        // that guarded requests are held.
        SecurityPasswordHooks hooks;
        hooks.openDialog  = [this] { ++m_passwordDialogs; };
        hooks.accountName = [] { return std::string("acct"); };
        Guard().SetHooks(std::move(hooks));
        Guard().m_hasPassword = 1;
    }

    // The password's answer goes to the guard, the rest to the item list and the dialog.
    void OnWire(CMsg& msg) override {
        if (msg.GetID() == MSG_SECURITY_PASSWORD_RESULT) {
            msg.Clear();
            // The answer lets the guard release what it holds, so it goes there and not to the
            // dialog.
            Guard().OnVerifyResult(msg);
        } else if (m_dlg != nullptr) {
            // Route uses m_dlg without a check, so messages that come before the dialog exists are
            // dropped here.
            Route(msg);
        }
    }
    // The password dialog opened for a held request; the typed password goes out.
    bool TypePassword() {
        const int before = m_passwordDialogs;
        // Without an opened dialog or a held request there is nothing to confirm, and the false
        // makes the caller's ASSERT fail at once.
        if (before == 0 || !Guard().HasHeld()) {
            return false;
        }
        std::string typed = "secret";
        Guard().OnDialogOk(typed);
        // Waits until the server's answer has emptied the guard's queue.
        return Pump([] { return !Guard().HasHeld(); });
    }
    // Finds an item's row by its code, from 0, or -1 if it is not owned. UseItem takes this row as
    // it is, while SelectSlot counts from 1, hence the added 1 at its calls.
    int32_t RowOf(int32_t code) const {
        const std::vector<CMyItem>& rows = m_dlg->GetRows();
        for (size_t i = 0; i < rows.size(); ++i) {
            if (rows[i].code == code) {
                return static_cast<int32_t>(i);
            }
        }
        return -1;
    }
};

TEST_F(ItemManageScript, EachActionSendsItsRequestsInTurn) {
    CTestServer server(ScriptFile("item_manage.lua"));
    RunScriptSession(
        server, *m_instance.GetNetHandler(),
        [this] {
            Me().luckyBagPoints = 5000;
            Open();
            ASSERT_TRUE(Pump([this] { return m_dlg->GetRows().size() == 4; }));
            // The handler is called directly, without opening the question and clicking its
            // button; the clicks have tests of their own above.
            m_dlg->OnBuySpaceConfirm(NOTICE_OK);
            ASSERT_TRUE(TypePassword());
            ASSERT_TRUE(Pump([this] { return Me().bagSlots == 48; }));
            m_ui.CloseMessageBox();

            m_dlg->SelectSlot(RowOf(100729) + 1);
            m_dlg->OnDeleteConfirm(NOTICE_OK);
            ASSERT_TRUE(TypePassword());
            ASSERT_TRUE(Pump([this] { return m_ui.GetMessageBox() != nullptr; }));  // the price
            m_ui.CloseMessageBox();
            // The row is looked up again instead of kept, as a list message in between can move
            // it.
            m_dlg->SelectSlot(RowOf(100729) + 1);
            m_dlg->OnSaleConfirm(NOTICE_OK);
            // The sale is done when the item has left the list, so this also waits for the
            // server's update.
            ASSERT_TRUE(Pump([this] { return RowOf(100729) < 0; }));

            m_dlg->UseItem(RowOf(101035));
            ASSERT_TRUE(Pump([this] { return m_dlg->GetBagRows().size() == 2; }));
            m_dlg->OnAvatarSlotClick(1);
            m_dlg->OnTradeInOk();
            m_dlg->OnTradeInConfirm(NOTICE_YES);
            ASSERT_TRUE(Pump([this] { return !Control("WinAvatarBag")->IsShownFlag(); }));

            m_dlg->UseItem(RowOf(100970));
            m_dlg->OnBagCheckClick(Control("ConfirmChangeCheck2"));
            m_dlg->OnConfirmBag();
            ASSERT_TRUE(
                Pump([this] { return m_ui.GetMessageBox() != nullptr && BoxKind() == 12; }));
            m_ui.CloseMessageBox();
            m_dlg->OnCloseBagPanel();

            m_dlg->UseItem(RowOf(202095));
            m_dlg->OnBeginLottery();
        },
        [this] {
            // Runs for each turn of the session: one frame of 16 ms, then the dialog if there is
            // one yet.
            Frame(16);
            if (m_dlg != nullptr) {
                m_dlg->Run();
            }
        });
    // The session can end before the closing effect does, so the last frames are run here.
    for (int i = 0; i < 8 && !m_dlg->IsClosed(); ++i) {
        m_dlg->Run();
        Frame(50);
    }
    EXPECT_TRUE(m_dlg->IsClosed()) << "the draw's result closes the inventory";
    // The space and the deletion asked for the password once each; the sale, the trade-in, the
    // exchange and the draw went out without it.
    EXPECT_EQ(m_passwordDialogs, 2);
}

}  // namespace

}  // namespace item_manage_test
