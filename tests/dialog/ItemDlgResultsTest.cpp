// The inventory's answers after an item's use (the use result, the treasure box, the notices of
// consumables) and the title cards, on the sample layout with the test as owner and router.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "2DControl/CtlLabel.h"
#include "2DControl/CtlListCtrl.h"
#include "ItemDlgFixture.h"
#include "ItemDlgScriptFixture.h"
#include "MsgWriter.h"
#include "NoticeFixture.h"
#include "ScriptSessionSupport.h"
#include "TestPaths.h"
#include "dialog/item/ItemDlg.h"
#include "dialog/notice/NoticeDlg.h"
#include "gamedata/house/HouseRoomData.h"
#include "gamedata/item/ItemInfoMgr.h"
#include "gamedata/item/MyItemList.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "gamedata/player/TitleTables.h"
#include "net/InstanceMgr.h"
#include "net/Msg.h"
#include "net/MsgIds.h"
#include "net/NetHandler.h"
#include "platform/Gbk.h"

namespace item_results_test {

// The dialog under test with PlaySound overridden to do nothing, so its handlers can run without
// the base class's sound code.
class CQuietItemDlg final : public CItemDlg {
protected:
    void PlaySound(int32_t) override {}
};

// One bag row for BagList. The slot matters as much as the code: it decides which card page a
// successful use brings up.
struct Item {
    int32_t  code;
    uint16_t slot;
};

// The item bag list 7018.
CMsg BagList(const std::vector<Item>& items) {
    // The row count goes out before the rows and is taken from the vector itself, so the two
    // cannot disagree. The rows that follow differ only in slot, code and the name built from the
    // code, such as "item150000".
    MsgWriter msg(MSG_ITEM_LIST_APPEND);
    msg.i32(0).u8(0).i32(static_cast<int32_t>(items.size()));  // no certificate, no mail hint
    for (const Item& item : items) {
        const uint16_t count = 1, level = 1;
        msg.u16(item.slot).i32(item.code).u16(count).u8(0).str(Gbk("永久")).u8(0);
        msg.str("item" + std::to_string(item.code)).u16(level).u8(0);
    }
    return msg.Get();
}

// One use-result record: slot, code, count, two texts, level, mark.
std::vector<uint8_t> Record(int32_t code, uint8_t mark) {
    // Body() yields bare bytes instead of a whole message, so records can be placed inside a reply
    // with bytes(). Only code and mark vary between tests; a record of 100985 with mark 1 leaves
    // that code in eventGiftCode, with mark 0 it leaves 0.
    return MsgWriter().u16(3).i32(code).u16(1).str("").str("").u16(1).u8(mark).Body();
}

// Fixture for the tests below. A typical test calls Open, then UseFirst to take the lock, then
// Deliver with the server's answer, and finally looks at TakeBox, the two layers and SentIds.
class ItemDlgResultsTest : public CItemDlgFixture<CQuietItemDlg> {
public:
    ItemDlgResultsTest() { Me().gender = 1; }
    // The dialog is destroyed here, while m_house still exists. Left to the base class it would
    // outlive m_house, because members of a derived class are destroyed before those of its base.
    ~ItemDlgResultsTest() override { m_dlg.reset(); }

    // Starts from a newly opened dialog, so loops over cases call it once per case. An empty bag
    // means that no list message is routed at all.
    CItemDlg& Open(const std::vector<Item>& bag = {}) {
        OpenDialog();
        if (!bag.empty()) {
            Route(BagList(bag));
        }
        // Whatever was sent while opening is dropped, so SentIds() later shows only what the test
        // itself caused.
        m_sent.clear();
        return *m_dlg;
    }
    // Hands the message straight to OnMsg, unlike the bag list, which goes through Route. Taking
    // it by value gives OnMsg a writable copy and leaves the const case tables untouched.
    void Deliver(CMsg msg) { m_dlg->OnMsg(&msg); }
    // The use of the bag's first row (7002), which locks the dialogs.
    void UseFirst() {
        m_dlg->UseItem(0);
        // A failed ASSERT returns from this helper only; the calling test carries on after it.
        ASSERT_FALSE(m_sent.empty());
        ASSERT_EQ(m_sent.back().GetID(), MSG_ITEM_USE);
        m_sent.clear();
    }
    std::string          Label(const std::string& name) { return Text(name); }
    // The cast gives null unless the named control really is a list control.
    Ctl2D::CCtlListCtrl* TitleList() {
        return dynamic_cast<Ctl2D::CCtlListCtrl*>(Control("ChooseChenghaolist"));
    }
    CNoticeDlg* Box() const { return m_ui.GetMessageBox(); }
    // The box's text, "<no box>" without one; the box closes.
    std::string TakeBox() {
        // "No box" and "a box without text" must stay distinct, because some refusals open an
        // empty box and others open none. The text is copied before the box is closed, as the box
        // may not be readable afterwards.
        if (Box() == nullptr) {
            return "<no box>";
        }
        std::string text = Box()->GetText();
        m_ui.CloseMessageBox();
        return text;
    }
    // Looks at the layer's root, which is where the lock taken by a use shows.
    bool DialogLayerEnabled() const { return !m_ui.GetLayerRoot(UI_LAYER_DIALOG)->IsDisabled(); }
    bool ScreenEnabled() const { return !m_ui.GetLayerRoot(UI_LAYER_SCREEN)->IsDisabled(); }

    // Tests set m_roommatePot here to choose the text that result -21 gives.
    CHouseRoomData m_house;
};

// --- the use result -----------------------------------------------------------------------------

TEST_F(ItemDlgResultsTest, EveryRefusedUseFreesTheDialogsAndSaysWhyWhenItHasText) {
    // Each case locks the dialogs with a real use and then delivers a single result code. That one
    // answer has to clear the pending slot, free both layers, show the right box and send the bag
    // request only where one is due.
    struct Case {
        int32_t     result;
        // Matters for result -21 only: 1 and 2 select different texts, while 3 still opens a box
        // but leaves it empty.
        uint8_t     roommatePot;
        const char* text;  // null: no box; "" a box without text
        // True for the two positive results, 11 and 13, which report a gain and so need the bag
        // list again. The negative ones send nothing.
        bool        refresh;
    };
    // Compare -1 with -24: the first opens no box (null), the second opens one without text ("").
    for (const Case c : {Case{-1, 0, nullptr, false}, Case{-4, 0, "物品栏位已满", false},
                         Case{11, 0, "恭喜您获得小喇叭，请查收邮件", true},
                         Case{13, 0, "恭喜您的活动点数增加1点", true},
                         Case{-100, 0, "目前未开放装备功能", false}, Case{-24, 0, "", false},
                         Case{-21, 1, "您的室友已装备了爱心花盆,请先卸下才可更换花盆", false},
                         Case{-21, 2, "您的室友已装备了皇家花盆,请先卸下才可更换花盆", false},
                         Case{-21, 3, "", false}}) {
        SCOPED_TRACE(c.result);
        m_house.m_roommatePot = c.roommatePot;
        Open({{150000, 101}});
        UseFirst();
        // Proves that the use took the lock; otherwise the check for an enabled layer below would
        // pass without the answer having done anything.
        ASSERT_FALSE(DialogLayerEnabled());
        // The test disables the screen by hand, so that ScreenEnabled() below can only hold if the
        // answer turned it back on.
        m_ui.EnableScreen(false);
        Deliver(MsgWriter(MSG_ITEM_USED).i32(c.result).Get());
        EXPECT_EQ(m_dlg->GetPendingUseSlot(), -1);
        EXPECT_EQ(TakeBox(), c.text != nullptr ? Gbk(c.text) : "<no box>");
        EXPECT_TRUE(DialogLayerEnabled()) << "the dialog layer 7002 locked";
        EXPECT_TRUE(ScreenEnabled());
        EXPECT_EQ(SentIds(),
                  c.refresh ? std::vector<uint16_t>{MSG_ITEM_LIST_MORE} : std::vector<uint16_t>{});
    }
}

// The slot of the used item, not its code, picks the card page: 18 and 73 show MotionCard, 33 and
// 47 show PreCard, 32 and 101 show neither. CloseCard is visible whenever one of the two pages is.
TEST_F(ItemDlgResultsTest, ASuccessfulUseAsksForTheRecordsAndShowsTheUsedSlotsCardPage) {
    struct Case {
        uint16_t    slot;
        bool        mCards, pCards;
        // A slot with a card page takes the equipped pages back to "1". Other slots leave the page
        // where it was, at "3".
        const char* page;  // ItemEquippedCurrentPage afterwards
    };
    for (const Case c :
         {Case{18, true, false, "1"}, Case{73, true, false, "1"}, Case{33, false, true, "1"},
          Case{47, false, true, "1"}, Case{32, false, false, "3"}, Case{101, false, false, "3"}}) {
        SCOPED_TRACE(c.slot);
        Open({{150000, c.slot}});
        // Two steps down reach page 3, which makes a jump back to page 1 visible.
        m_dlg->EquippedPageDown();
        m_dlg->EquippedPageDown();
        // With this flag at 1, a successful use stores the used item's code in activeCardCode,
        // checked below as 150000. The record's code, 100985, lands in eventGiftCode instead.
        Me().activeCardFlag = 1;
        UseFirst();
        // Result 0 is success; the next number is the count of records that follow.
        Deliver(MsgWriter(MSG_ITEM_USED).i32(0).i32(1).bytes(Record(100985, 1)).Get());
        EXPECT_TRUE(DialogLayerEnabled());
        EXPECT_EQ(Control("MotionCard")->IsShownFlag(), c.mCards);
        EXPECT_EQ(Control("PreCard")->IsShownFlag(), c.pCards);
        EXPECT_EQ(Control("CloseCard")->IsShownFlag(), c.mCards || c.pCards);
        EXPECT_EQ(Label("ItemEquippedCurrentPage"), c.page);
        EXPECT_EQ(Label("ItemEquippedTotalPage"), "5");
        // The comparison covers the order of the three requests as well as their ids.
        ASSERT_EQ(SentIds(), (std::vector<uint16_t>{MSG_PANEL_BACKGROUND_REQUEST,
                                                    MSG_PLAYER_INFO_REQUEST, MSG_ITEM_LIST_MORE}));
        CMsg nickname = m_sent[0];
        // Clear() takes reading back to the start of the body and keeps the content, as the name
        // is read right after it. It works on a copy, so m_sent stays as it was.
        nickname.Clear();
        std::string name;
        nickname >> name;
        EXPECT_EQ(name, "Me");
        EXPECT_EQ(Me().activeCardCode, 150000);
        EXPECT_EQ(Me().eventGiftCode, 100985);
        EXPECT_EQ(TakeBox(), "<no box>");
    }
}

TEST_F(ItemDlgResultsTest, UsedCodesWithTheirOwnFieldsReadThemAfterTheRecords) {
    struct Case {
        int32_t     code;
        int32_t     points;    // drinks only
        int32_t     capacity;  // the wardrobe card only, -1 none
        const char* text;
    };
    // The text depends on the code and, where there is one, on the extra field: 101000 with 20
    // points reports 20 experience, and 100866 with capacity 120 reports 120 places. The last two
    // codes carry no extra field and have fixed texts.
    for (const Case c :
         {Case{101000, 20, -1, "您喝下了清爽解渴的苹果汁，\n获得了20点意想不到的经验值！"},
          Case{101002, 7, -1, "您喝下了清爽解渴的桃子汁，\n获得了7点意想不到的魅力值！"},
          Case{100866, 0, 120, "衣柜容量已扩充至120格"},
          Case{100743, 0, -1, "家族人数上限已扩充至50人"},
          Case{101219, 0, -1, "恭喜您已获得了10把“钥匙”和5个“宝箱”,请去邮件查收"}}) {
        SCOPED_TRACE(c.code);
        Open({{c.code, 101}});
        // A value other than 0 beforehand, so that the 0 expected at the end must come from the
        // second record, whose mark is 0.
        Me().eventGiftCode = 5;
        UseFirst();
        MsgWriter reply = MsgWriter(MSG_ITEM_USED)
                              .i32(0)
                              .i32(2)
                              .bytes(Record(150000, 1))
                              .bytes(Record(100985, 0));
        // Extra fields follow the last record and differ in width: four bytes of points for
        // drinks, two bytes of capacity for the wardrobe card. Both records must be consumed
        // exactly, or the number in the text would come from the wrong bytes.
        if (c.code >= 101000 && c.code <= 101002) {
            reply.i32(c.points);
        }
        if (c.capacity >= 0) {
            reply.u16(static_cast<uint16_t>(c.capacity));
        }
        Deliver(reply.Get());
        EXPECT_EQ(TakeBox(), Gbk(c.text));
        EXPECT_EQ(Me().eventGiftCode, 0) << "the event mark was 0";
    }
}

TEST_F(ItemDlgResultsTest, AUseResultShorterThanItsCountChangesNothingButFreesTheDialogs) {
    // The four replies are an empty body, a count of 5 with one record, a negative count, and a
    // complete record list that lacks the field this code needs. The item is 100866 because its
    // capacity field is what makes the last reply short.
    for (const CMsg& reply : std::initializer_list<CMsg>{
             MsgWriter(MSG_ITEM_USED).Get(),
             MsgWriter(MSG_ITEM_USED).i32(0).i32(5).bytes(Record(150000, 1)).Get(),
             MsgWriter(MSG_ITEM_USED).i32(0).i32(-1).Get(),
             MsgWriter(MSG_ITEM_USED).i32(0).i32(0).Get()}) {  // the card without its capacity
        Open({{100866, 101}});
        // The same flag makes a successful use overwrite activeCardCode, so the 7 set next would
        // be lost if a short reply were applied even in part.
        Me().activeCardFlag = 1;
        Me().activeCardCode = 7;
        UseFirst();
        Deliver(reply);
        EXPECT_TRUE(DialogLayerEnabled());
        EXPECT_TRUE(m_sent.empty());
        EXPECT_EQ(TakeBox(), "<no box>");
        EXPECT_EQ(Me().activeCardCode, 7);
    }
}

// --- the treasure box ---------------------------------------------------------------------------

TEST_F(ItemDlgResultsTest, TheTreasureBoxShowsItsPrizeOrAsksToBuyPlaces) {
    struct Case {
        const char* name;
        CMsg        reply;
        // Plain messages use kind 1. A full bag and a full wardrobe have kinds of their own, 17
        // and 18, whose text is empty here.
        int32_t     kind;  // of the box, -1 none
        const char* text;
    };
    // The first byte is the outcome, and only outcome 0 is followed by a prize. The second byte
    // tells an item record (0) from an attribute (1). In the gold case the code 2147483647, the
    // largest int32_t, stands for G coins and the last u16 is the amount, 500. In the attribute
    // case 5 is charm, 30 its points and 20 the G coins.
    const Case cases[] = {
        {"gold",
         MsgWriter(MSG_TREASURE_BOX_OPENED)
             .u8(0)
             .u8(0)
             .i32(2147483647)
             .str("G")
             .u16(1)
             .u16(0)
             .u16(0)
             .u16(500)
             .Get(),
         1, "您已获得G币500"},
        {"attribute", MsgWriter(MSG_TREASURE_BOX_OPENED).u8(0).u8(1).u8(5).i32(30).u16(20).Get(), 1,
         "您已获得魅力值30点以及G币20"},
        {"unknown attribute",
         MsgWriter(MSG_TREASURE_BOX_OPENED).u8(0).u8(1).u8(9).i32(30).u16(20).Get(), -1, nullptr},
        {"bag full", MsgWriter(MSG_TREASURE_BOX_OPENED).u8(1).Get(), 17, ""},
        {"wardrobe full", MsgWriter(MSG_TREASURE_BOX_OPENED).u8(8).Get(), 18, ""},
        {"no key", MsgWriter(MSG_TREASURE_BOX_OPENED).u8(2).Get(), 1, "请去物品商店购买对应的钥匙"},
        {"not saved", MsgWriter(MSG_TREASURE_BOX_OPENED).u8(6).Get(), 1, "保存物品失败"},
        {"unlisted", MsgWriter(MSG_TREASURE_BOX_OPENED).u8(3).Get(), -1, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Open();
        m_ui.EnableScreen(false);
        Deliver(c.reply);
        // The kind is read first because TakeBox closes the box.
        EXPECT_EQ(Box() != nullptr ? Box()->GetKind() : -1, c.kind);
        EXPECT_EQ(TakeBox(), c.text != nullptr ? Gbk(c.text) : "<no box>");
        // Both requests are expected for all of these outcomes, including the unlisted one and the
        // unknown attribute that open no box.
        EXPECT_EQ(SentIds(), (std::vector<uint16_t>{MSG_PLAYER_INFO_REQUEST, MSG_ITEM_LIST_MORE}));
        EXPECT_TRUE(ScreenEnabled());
    }
}

TEST_F(ItemDlgResultsTest, ATreasureBoxItemShowsInTheAwardBox) {
    Open();
    // Same layout as the gold case above, but with an ordinary item code, which leads to the award
    // box of kind 9 instead of a text.
    Deliver(MsgWriter(MSG_TREASURE_BOX_OPENED)
                .u8(0)
                .u8(0)
                .i32(150000)
                .str("Hat")
                .u16(1)
                .u16(0)
                .u16(0)
                .u16(40)
                .Get());
    ASSERT_NE(Box(), nullptr);
    EXPECT_EQ(Box()->GetKind(), 9);
    ASSERT_FALSE(Box()->GetShownItems().empty());
    EXPECT_EQ(Box()->GetShownItems()[0].code, 150000);
    // A short box changes nothing.
    m_ui.CloseMessageBox();
    m_sent.clear();
    // The body stops after the first u16, three short of a full record. Unlike an unlisted
    // outcome, a short message does not even send the two requests.
    Deliver(MsgWriter(MSG_TREASURE_BOX_OPENED).u8(0).u8(0).i32(150000).str("Hat").u16(1).Get());
    EXPECT_EQ(Box(), nullptr);
    EXPECT_TRUE(m_sent.empty());
}

// --- consumables --------------------------------------------------------------------------------

TEST_F(ItemDlgResultsTest, ConsumableNoticesSayWhatWasGainedAndAskForTheLists) {
    // Three possible follow-ups: the bag request alone, the list request followed by the bag
    // request, or nothing. Their order is part of the comparison.
    const std::vector<uint16_t> refresh = {MSG_ITEM_LIST_MORE};
    const std::vector<uint16_t> reload  = {MSG_ITEM_LIST_NEXT, MSG_ITEM_LIST_MORE};
    const std::vector<uint16_t> none;
    struct Case {
        const char*           name;
        CMsg                  reply;
        const char*           text;  // null: no box
        std::vector<uint16_t> sent;
    };
    // Most replies begin with a result, but rice balls and alchemy begin with an item code, so an
    // unknown code there still refreshes. For attribute cards a byte selects the attribute and an
    // amount follows, except for 3, which has none. Attribute 8 shows no box yet refreshes, while
    // attribute 4 without its amount does nothing.
    const Case cases[] = {
        {"charm card", MsgWriter(MSG_ATTRIBUTE_CARD_USED).i32(0).u8(4).i32(5).Get(),
         "恭喜您获得魅力值5", refresh},
        {"shield reads no amount", MsgWriter(MSG_ATTRIBUTE_CARD_USED).i32(0).u8(3).Get(),
         "金刚罩使用成功，24小时内不会被抓", refresh},
        {"MVP card", MsgWriter(MSG_ATTRIBUTE_CARD_USED).i32(0).u8(7).i32(2).Get(),
         "恭喜您获得MVP值2", refresh},
        {"attribute above 7", MsgWriter(MSG_ATTRIBUTE_CARD_USED).i32(0).u8(8).i32(2).Get(), nullptr,
         refresh},
        {"servant", MsgWriter(MSG_ATTRIBUTE_CARD_USED).i32(-1).Get(),
         "你的身份是侍从，此卡不能装备", none},
        {"short attribute", MsgWriter(MSG_ATTRIBUTE_CARD_USED).i32(0).u8(4).Get(), nullptr, none},
        {"snowflakes", MsgWriter(MSG_SNOWFLAKE_EXCHANGED).i32(0).Get(),
         "您兑换的奖品已经发送到邮箱中", refresh},
        {"few snowflakes", MsgWriter(MSG_SNOWFLAKE_EXCHANGED).i32(1).Get(),
         "雪花数量不到10片，不能兑换", none},
        {"rice ball", MsgWriter(MSG_RICE_BALL_EATEN).i32(101149).Get(),
         "您已吃了帅气饭团恭喜获得3点魅力值", refresh},
        {"other rice", MsgWriter(MSG_RICE_BALL_EATEN).i32(5).Get(), nullptr, refresh},
        {"alchemy", MsgWriter(MSG_ALCHEMY_MATERIAL_GAINED).i32(101186).Get(),
         "恭喜获得炼金素材完璧石,请去炼金手册查看", refresh},
        {"unknown alchemy", MsgWriter(MSG_ALCHEMY_MATERIAL_GAINED).i32(5).Get(),
         "恭喜获得炼金素材,请去炼金手册查看", refresh},
        {"spirit limit", MsgWriter(MSG_SPIRIT_LIMIT_CARD_USED).i32(0).Get(),
         "使用成功！本周每个模式星座精灵获得上限增加20，本周星座精灵获得总上限增加200！", reload},
        {"spirit limit again", MsgWriter(MSG_SPIRIT_LIMIT_CARD_USED).i32(2).Get(),
         "使用失败！每周你只能使用一次本道具！", none},
        {"spirit card", MsgWriter(MSG_STAR_SPIRIT_GAIN).i32(0).u8(203).i32(12).Get(),
         "恭喜您，万能聚精卡已成功帮您聚集12个星座精灵！", reload},
        {"other spirit kind", MsgWriter(MSG_STAR_SPIRIT_GAIN).i32(0).u8(5).i32(12).Get(), nullptr,
         none},
        {"spirits full", MsgWriter(MSG_STAR_SPIRIT_GAIN).i32(3).Get(),
         "对不起，因为您已经达到携带精灵的上限，无法继续获得！", none},
        {"event gift", MsgWriter(MSG_EVENT_GIFT_GAINED).i32(0).i32(5132).Get(),
         "恭喜您获得逍遥扇 请去邮件中查看", refresh},
        {"unknown gift", MsgWriter(MSG_EVENT_GIFT_GAINED).i32(0).i32(1).Get(),
         "恭喜您获得 请去邮件中查看", refresh},
        {"refused gift", MsgWriter(MSG_EVENT_GIFT_GAINED).i32(1).Get(), nullptr, none},
    };
    // One dialog serves all the cases, so nothing may leak between them: m_sent is cleared before
    // each reply and TakeBox closes the box after it.
    Open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_sent.clear();
        Deliver(c.reply);
        EXPECT_EQ(TakeBox(), c.text != nullptr ? Gbk(c.text) : "<no box>");
        EXPECT_EQ(SentIds(), c.sent);
    }
}

// --- title cards --------------------------------------------------------------------------------

TEST_F(ItemDlgResultsTest, TheUnlockedTitlesFollowThePlayersRecord) {
    struct Case {
        int32_t card;
        int32_t value;
        uint8_t unlocked;
    };
    // The rows sit on both sides of the thresholds: for 100935, 9 gives 2 titles and 10 gives 3.
    // Its lowest value, -1, still gives 2. Code 150000 has no titles, hence 0.
    const Case cases[] = {
        {100935, -1, 2},  {100935, 9, 2},    {100935, 10, 3},  {100935, 59, 5},   {100935, 180, 12},
        {100936, 49, 6},  {100936, 50, 7},   {100936, 51, 7},  {100937, 1, 2},    {100937, 2, 3},
        {100937, 23, 13}, {100937, 255, 14}, {100938, 4, 4},   {100942, 4, 2},    {100942, 5, 3},
        {100942, 95, 12}, {100943, 49, 11},  {100943, 50, 12}, {100943, 80, 15},  {100958, 98, 1},
        {100958, 99, 2},  {100958, 1314, 4}, {100959, 999, 2}, {100959, 3000, 4}, {150000, 100, 0},
    };
    for (const Case c : cases) {
        SCOPED_TRACE(testing::Message() << c.card << " at " << c.value);
        CPlayerInfo player;
        // The same value goes into all eight fields, so a row need not say which field its card
        // reads. The one-byte casts wrap, turning 1314 into 34, so large values suit only cards
        // that read a wider field.
        player.level              = static_cast<int16_t>(c.value);
        player.maxPetLevel        = static_cast<uint8_t>(c.value);
        player.starTokens         = static_cast<uint8_t>(c.value);
        player.heartTokens        = static_cast<uint8_t>(c.value);
        player.level100           = static_cast<int16_t>(c.value);
        player.level80            = static_cast<int16_t>(c.value);
        player.chocolatesReceived = c.value;
        player.redPacketsGiven    = c.value;
        EXPECT_EQ(CItemDlg::BuiltInTitlesUnlocked(c.card, player), c.unlocked);
    }
}

TEST_F(ItemDlgResultsTest, ALevel55PlayersLevelCardListsFiveTitlesToChooseAndTheRestGrey) {
    // Level 55 lies between the thresholds and unlocks five titles, the same number as level 59 in
    // the table above.
    Me().level = 55;
    Open({{100935, 101}});
    m_dlg->UseItem(0);
    EXPECT_TRUE(m_sent.empty()) << "the list opens, nothing is used";
    EXPECT_TRUE(Control("WinChooseChenghao")->IsShownFlag());
    // The main window is blocked for as long as the title list is open; choosing a title enables
    // it again.
    EXPECT_TRUE(Control("WinItemMain")->IsDisabled());
    EXPECT_EQ(m_dlg->GetSelectedCode(), 100935);
    Ctl2D::CCtlListCtrl* const list = TitleList();
    // An ASSERT, because the loop below indexes twelve rows.
    ASSERT_EQ(list->GetItemCount(), 12);
    for (int32_t row = 0; row < 12; ++row) {
        SCOPED_TRACE(row);
        std::string title;
        ASSERT_TRUE(list->GetCellText(row, 0, &title));
        EXPECT_EQ(title, TitleText(TitleKind::Level, static_cast<size_t>(row)));
        // The row's key holds the condition text for its title. Row 2 requires level 10, which
        // agrees with the third title unlocking at 10.
        EXPECT_EQ(list->GetItemKey(row),
                  TitleCondition(TitleKind::Level, static_cast<size_t>(row)));
        // Rows 0 to 4 can be chosen; rows 5 to 11 are disabled and drawn in grey.
        EXPECT_EQ(list->GetRowData(row)->enabled, row < 5);
        EXPECT_EQ(list->GetRowData(row)->cells[0].colour == 0xFF808080u, row >= 5);
    }
    EXPECT_EQ(list->GetItemKey(2), Gbk("人物等级达到10级"));
    EXPECT_EQ(list->GetFirstVisible(), 0);
}

TEST_F(ItemDlgResultsTest, TheChosenTitleGoesAsOneByteAndNoTitleAsFour) {
    struct Case {
        int32_t selected;  // -1 none
        // The body is the four-byte card code plus the value: 4 + 1 = 5 for a real choice, 4 + 4 =
        // 8 when 255 is sent for no title.
        size_t  bodySize;
        int32_t sent;  // the value after the card
    };
    Me().level = 55;
    // Row 0 counts as no title, just like having no selection. At level 55 only rows 0 to 4 are
    // enabled, so row 7 ends up as 255 too.
    for (const Case c : {Case{3, 5, 3}, Case{1, 5, 1}, Case{0, 8, 255}, Case{-1, 8, 255},
                         Case{7, 8, 255}}) {  // a grey row is no choice
        SCOPED_TRACE(c.selected);
        Open({{100935, 101}});
        m_dlg->UseItem(0);
        // Removes any selection made on opening, so that the -1 case really has none.
        TitleList()->ClearSelection();
        if (c.selected >= 0) {
            TitleList()->SelectItem(c.selected);
        }
        m_dlg->OnChooseTitle();
        ASSERT_EQ(SentIds(), std::vector<uint16_t>{MSG_TITLE_CHOOSE});
        CMsg msg = m_sent[0];
        ASSERT_EQ(msg.GetBodySize(), c.bodySize);
        msg.Clear();
        // value must start at 0: for a real title only one byte is read into it, and the other
        // three keep what they had.
        int32_t card = 0, value = 0;
        msg.ReadData(&card, 4).ReadData(&value, c.bodySize - 4);
        EXPECT_EQ(card, 100935);
        EXPECT_EQ(value, c.sent);
        EXPECT_FALSE(Control("WinChooseChenghao")->IsShownFlag());
        EXPECT_FALSE(Control("WinItemMain")->IsDisabled());
    }
}

TEST_F(ItemDlgResultsTest, AnHonourCardListsItsTableAndACardWithoutOneIsUsed) {
    // A puzzleCount of 30 unlocks three of the card's five titles, which makes row 3 the first
    // disabled one.
    Me().puzzleCount = 30;
    Open({{100054, 101}, {150000, 102}});
    m_dlg->UseItem(0);
    EXPECT_TRUE(m_sent.empty());
    ASSERT_EQ(TitleList()->GetItemCount(), 5);
    EXPECT_EQ(m_dlg->GetTitleUnlocked(), 3);
    EXPECT_FALSE(TitleList()->GetRowData(3)->enabled);
    // Closing without a choice sends nothing: m_sent is not cleared here, and after the next use
    // it holds that use alone.
    m_dlg->OnCloseTitleList();
    EXPECT_FALSE(Control("WinChooseChenghao")->IsShownFlag());

    // 150000 has no title table, so the same call sends the use at once instead of opening the
    // list.
    m_dlg->UseItem(1);
    ASSERT_EQ(SentIds(), std::vector<uint16_t>{MSG_ITEM_USE});
    EXPECT_FALSE(Control("WinChooseChenghao")->IsShownFlag());
}

TEST_F(ItemDlgResultsTest, TheTitleAnswerStoresTheTitleAndAsksForTheRecords) {
    Open();
    // A known old title. Neither the refusal (first byte 1) nor the answer that lacks its title
    // byte may replace it or send a request.
    Me().titleByte = 9;
    Deliver(MsgWriter(MSG_OWN_TITLE).u8(1).Get());
    Deliver(MsgWriter(MSG_OWN_TITLE).u8(0).Get());  // short
    EXPECT_EQ(Me().titleByte, 9);
    EXPECT_TRUE(m_sent.empty());
    Deliver(MsgWriter(MSG_OWN_TITLE).u8(0).u8(23).Get());
    EXPECT_EQ(Me().titleByte, 23);
    EXPECT_EQ(SentIds(), (std::vector<uint16_t>{MSG_PLAYER_INFO_REQUEST, MSG_ITEM_LIST_MORE}));
}

}  // namespace item_results_test

// --- against the test server's script -----------------------------------------------------------

namespace item_results_test {

// Puts the script support on top of the fixture above, so its helpers also work in a session with
// the test server.
class ItemDlgResultsScript : public CItemDlgScript<ItemDlgResultsTest> {};

TEST_F(ItemDlgResultsScript, EveryResultOfAUseIsReadAndAnswered) {
    // Set before the level card is used, since the level decides which rows are enabled; at 20 the
    // third title, row 2, is available.
    Me().level = 20;
    CTestServer server(ScriptFile("item_results.lua"));
    RunScriptSession(
        server, *m_instance.GetNetHandler(),
        [this] {
            // The dialog is created inside the session, and its two rows have to arrive through
            // the pump before UseItem can refer to them.
            m_dlg = std::make_unique<CQuietItemDlg>();
            ASSERT_TRUE(Pump([this] { return m_dlg->GetRows().size() == 2; }));
            m_dlg->UseItem(0);  // the wardrobe card: every result of a use follows
            // Waits for this particular text, so boxes shown for other results in between do not
            // end the wait.
            ASSERT_TRUE(Pump([this] {
                return Box() != nullptr &&
                       Box()->GetText() == Gbk("恭喜您获得逍遥扇 请去邮件中查看");
            }));
            m_ui.CloseMessageBox();
            m_dlg->UseItem(1);  // the level card
            TitleList()->SelectItem(2);
            m_dlg->OnChooseTitle();
            // Row 2 was chosen, so the stored title becomes 2 once the server's answer has been
            // handled.
            ASSERT_TRUE(Pump([this] { return Me().titleByte == 2; }));
        },
        [this] {
            Frame(16);
            // The dialog does not exist until the session function has created it, so frames may
            // come before there is anything to run.
            if (m_dlg != nullptr) {
                m_dlg->Run();
            }
        });
    // After the whole series of answers, no lock from a use may remain.
    EXPECT_TRUE(DialogLayerEnabled());
}

}  // namespace item_results_test
