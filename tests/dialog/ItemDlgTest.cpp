// The inventory on the sample data's own layout and pictures, with the test as its owner and as
// the router: each item list goes to the owned-item list first and then to the dialog, as the
// client hands it on. Sends are caught, sounds are recorded.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "2DControl/CtlAvtShow.h"
#include "2DControl/CtlButton.h"
#include "2DControl/CtlEdit.h"
#include "2DControl/CtlLabel.h"
#include "ItemDlgFixture.h"
#include "ItemDlgScriptFixture.h"
#include "MsgWriter.h"
#include "NoticeFixture.h"
#include "ScriptSessionSupport.h"
#include "TestPaths.h"
#include "dialog/item/ItemDlg.h"
#include "dialog/item/ItemDlg_Tables.h"
#include "dialog/notice/NoticeDlg.h"
#include "gamedata/DialogRequest.h"
#include "gamedata/DialogTexts.h"
#include "gamedata/activity/MonsterHuntMgr.h"
#include "gamedata/item/DressTables.h"
#include "gamedata/item/ItemInfoMgr.h"
#include "gamedata/item/MyItemList.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "net/InstanceMgr.h"
#include "net/Msg.h"
#include "net/MsgIds.h"
#include "net/NetHandler.h"
#include "platform/Gbk.h"

namespace {

using namespace itemdlg;

// One item row as the tests write it. Brace lists fill the fields in this order, so {150000, 1, 3,
// 0, 1} means slot 1, count 3, flag 0, currency 1; inserting or reordering a field silently
// changes the meaning of the rows written that way below.
struct Item {
    int32_t  code;
    uint16_t slot     = 1;
    // 0xFFFF stands for an item without a count: the detail panel then leaves its amount empty
    // instead of showing "X" and the number.
    uint16_t count    = 1;
    // With 1 on item 100985 the list makes that code the player's `specialWearCode`; with 0 the
    // list resets it.
    uint8_t  flag     = 0;
    uint8_t  currency = 0;
};

// Appends one row in wire order, which is not the field order of `Item`: slot, code, count, kind,
// time text, currency, name, level, flag. The fixed "7天", level 3 and the name built from the code
// are what the detail panel test expects to read back.
void WriteItem(MsgWriter& msg, const Item& item) {
    const uint8_t  kind  = 0;
    const uint16_t level = 3;
    msg.u16(item.slot).i32(item.code).u16(item.count).u8(kind).str(Gbk("7天")).u8(item.currency);
    msg.str("item" + std::to_string(item.code)).u16(level).u8(item.flag);
}

// Builds the owned-item list: the registered certificate's code, the mail hint byte, the row
// count, then the rows. The certificate decides whether using another one asks first; 0 leaves it
// out of play.
CMsg BagList(const std::vector<Item>& items, int32_t certificate = 0) {
    MsgWriter msg(MSG_ITEM_LIST_APPEND);
    msg.i32(certificate).u8(0).i32(static_cast<int32_t>(items.size()));  // no mail hint
    for (const Item& item : items) {
        WriteItem(msg, item);
    }
    return msg.Get();
}

// Builds one page of the avatar list. `reset` goes before the rows and 1 makes the page replace
// what was collected; `more` goes after the last row and 1 makes the dialog ask for the next page.
CMsg AvatarPage(const std::vector<Item>& items, uint8_t reset, uint8_t more) {
    MsgWriter msg(MSG_ITEM_LIST);
    msg.i32(static_cast<int32_t>(items.size())).u8(reset);
    for (const Item& item : items) {
        WriteItem(msg, item);
    }
    return msg.u8(more).Get();
}

// Makes rows with consecutive codes and slots: Numbered(3) gives 150000, 150001 and 150002 in
// slots 100, 101 and 102. Codes from 150000 are of the tool class, and a count of 0 gives an empty
// list.
std::vector<Item> Numbered(int32_t count, int32_t first = 150000) {
    std::vector<Item> items;
    for (int32_t i = 0; i < count; ++i) {
        // The cast is needed because a brace list refuses to narrow the int32_t sum to the
        // uint16_t slot.
        items.push_back({first + i, static_cast<uint16_t>(100 + i)});
    }
    return items;
}

// The tests' common ground: a player with known gender and money, the managers the dialog
// consults, and helpers that feed it messages and read back its controls and the caught sends. The
// script tests at the end reuse it as the base of `CItemDlgScript`.
class ItemDlgTest : public CItemDlgFixture<CHeardItemDlg> {
public:
    ItemDlgTest() : m_hunt(CMonsterHuntMgr::Role::Global) {
        Me().gender = 1;
        // The starting sum behind the money checks: the label reads "1000" on opening, and a sale
        // at 250 must make it 1250.
        Me().gMoney = 1000;
    }
    // `m_dlg` belongs to the base, so it would outlive `m_hunt` and `m_request`, which are
    // destroyed right after this body. Dropping the dialog here ends it while both still exist.
    ~ItemDlgTest() override { m_dlg.reset(); }

    // Opens the dialog and forgets the sounds made so far, so a test can compare `sounds` with
    // exactly what its own steps caused. Requests sent on opening stay in `m_sent`; tests that
    // count sends clear that themselves.
    CHeardItemDlg& Open() {
        OpenDialog();
        m_dlg->sounds.clear();  // the opening effect's
        return *m_dlg;
    }
    // Hands a message straight to the dialog, past the owned-item list that `Route` serves first,
    // so it suits replies rather than item lists. The message is a copy, and `Clear` puts it back
    // to its start for reading without losing its contents, as `FirstInt` relies on too.
    void Deliver(CMsg msg) {
        msg.Clear();
        m_dlg->OnMsg(&msg);
    }
    // Counts the usable buttons among the eight of the visible page, which equals the number of
    // rows shown there. Control names count from 1.
    int EnabledSlots() {
        int n = 0;
        for (int i = 1; i <= 8; ++i) {
            n += Control("CabinetButton" + std::to_string(i))->IsDisabled() ? 0 : 1;
        }
        return n;
    }
    // Counts the caught sends of one kind, for tests where other requests may lie in `m_sent` as
    // well.
    size_t Count(uint16_t id) const {
        size_t n = 0;
        for (const CMsg& msg : m_sent) {
            n += msg.GetID() == id ? 1 : 0;
        }
        return n;
    }
    // Reads the leading 32-bit value of a sent message, which for a use request is the item's
    // code. It works on a copy, so the message in `m_sent` can be read again.
    static int32_t FirstInt(CMsg msg) {
        msg.Clear();
        int32_t value = 0;
        msg.ReadData(&value, 4);
        return value;
    }
    // Using an item disables the dialog layer while its answer is awaited, and must leave the
    // screen layer alone; the tests check the pair together.
    bool DialogLayerEnabled() const { return !m_ui.GetLayerRoot(UI_LAYER_DIALOG)->IsDisabled(); }
    bool ScreenEnabled() const { return !m_ui.GetLayerRoot(UI_LAYER_SCREEN)->IsDisabled(); }
    // Puts on an item by its row in the equipped panel, translating the category to the kind that
    // indexes `equippedByKind`. The hunting rows, such as 22, take their card from `m_hunt` and
    // not from here.
    void Wear(int32_t category, int32_t code) {
        Me().equippedByKind[CATEGORY_WORN_KIND[static_cast<size_t>(category)]] = code;
    }

    // `WornOfCategory` is given only the player, yet its answer for the hunting rows follows this
    // object, so it must exist while the dialog does.
    CMonsterHuntMgr m_hunt;
    CDialogRequest  m_request;
};

// --- the frame ----------------------------------------------------------------------------------

TEST_F(ItemDlgTest, ItOpensOnTheSampleLayoutAndAsksForBothListsOnce) {
    CItemDlg& dlg = Open();
    EXPECT_TRUE(dlg.GetMissingNames().empty())
        << "first missing: " << *dlg.GetMissingNames().begin();
    // An empty set of missing names would also result if nothing had been looked up, so the
    // lookups themselves need a lower bound.
    EXPECT_GT(dlg.GetLookedUpNames().size(), 200u);
    std::vector<std::string> values;
    // A tab's value is the item class it filters by, held as text; "0" marks the tab that shows
    // every row.
    for (const char* tab : {"effectplayer", "funcprop", "pill", "garnish", "actioncard"}) {
        values.push_back(Control(tab)->GetValue());
    }
    EXPECT_EQ(values, (std::vector<std::string>{"0", "21000", "22000", "24000", "25000"}));
    ASSERT_EQ(SentIds(), (std::vector<uint16_t>{MSG_PANEL_BACKGROUND_REQUEST, MSG_ITEM_LIST_NEXT,
                                                MSG_ITEM_LIST_MORE}));
    // The first avatar request starts from 0; later ones carry the last code received.
    EXPECT_EQ(FirstInt(m_sent[1]), 0);
    for (const char* window : {"WinInvitation", "WinBannerUse", "WinAvatarBag", "Win_Marquee"}) {
        EXPECT_FALSE(Control(window)->IsShownFlag()) << window;
    }
    EXPECT_EQ(Text("ItemEquippedCate1"), ItemKindName(0));
    EXPECT_EQ(Text("Money_G"), "1000");
}

TEST_F(ItemDlgTest, TheBagSlotCountGivesThePageCount) {
    // Eight slots make a page and a started page counts: 8 slots give 1, 9 give 2 and 17 give 3.
    for (const auto& [slots, pages] : std::initializer_list<std::pair<uint16_t, int32_t>>{
             {1, 1}, {8, 1}, {9, 2}, {16, 2}, {17, 3}}) {
        SCOPED_TRACE(slots);
        Me().bagSlots = slots;
        EXPECT_EQ(Open().GetTotalPages(), pages);
        // Thirty rows alone would need four pages, so an unchanged count shows that the slot count
        // wins once it is known.
        Route(BagList(Numbered(30)));
        EXPECT_EQ(m_dlg->GetTotalPages(), pages) << "the slots count, not the items";
    }
    // Until the server has told the bag's size, the rows make the pages.
    Me().bagSlots = 0;
    EXPECT_EQ(Open().GetTotalPages(), 1);
    // With no slot count an empty bag still has one page, and nine rows make two.
    Route(BagList(Numbered(9)));
    EXPECT_EQ(m_dlg->GetTotalPages(), 2);
}

TEST_F(ItemDlgTest, APageFillsOnlyTheRowsItHas) {
    struct Case {
        int32_t rows;
        int     pageDowns;
        int     filled;
    };
    // Each page starts at a multiple of 8: 11 rows and one step down start at row 8 and leave 11 -
    // 8 = 3 filled, while 16 rows and two steps down start at row 16 and leave none.
    for (const Case c : {Case{3, 0, 3}, Case{8, 0, 8}, Case{11, 1, 3}, Case{16, 2, 0}}) {
        SCOPED_TRACE(c.rows);
        // 24 slots make three pages, enough for the two steps down of the last case; the slots
        // have to be set before the dialog opens.
        Me().bagSlots = 24;
        Open();
        Route(BagList(Numbered(c.rows)));
        for (int i = 0; i < c.pageDowns; ++i) {
            m_dlg->ItemPageDown();
        }
        EXPECT_EQ(m_dlg->GetPageStart(), c.pageDowns * 8);
        EXPECT_EQ(EnabledSlots(), c.filled);
    }
}

TEST_F(ItemDlgTest, ItemClassesAndTabs) {
    struct Case {
        int32_t code;
        int32_t itemClass;
    };
    // The class does not follow from the hundred thousands alone: 100002, 100895 and 100990 lie
    // close together and belong to three classes. Codes outside the known ranges, such as 99999
    // and 350000, get 0.
    for (const Case c : {Case{99999, 0}, Case{1000001, 0}, Case{100002, CLASS_PILL},
                         Case{100895, CLASS_ACTION}, Case{100990, CLASS_GARNISH},
                         Case{150000, CLASS_TOOL}, Case{250000, CLASS_GARNISH}, Case{350000, 0}}) {
        EXPECT_EQ(CItemDlg::ItemClassOf(c.code), c.itemClass) << c.code;
    }
    Open();
    // Two tools around one pill, so the tool tab has to skip a row in the middle to arrive at two.
    Route(BagList({{150000, 1}, {100002, 2}, {150001, 3}}));
    m_dlg->SelectTab(Control("funcprop"));
    EXPECT_EQ(m_dlg->GetRows().size(), 2u);
    EXPECT_FALSE(Control("BuyItemSlot")->IsShownFlag());
    m_dlg->SelectTab(Control("actioncard"));  // nothing of its class
    EXPECT_TRUE(m_dlg->GetRows().empty());
    EXPECT_EQ(EnabledSlots(), 0);
    m_dlg->SelectTab(Control("effectplayer"));
    EXPECT_EQ(m_dlg->GetRows().size(), 3u);
    EXPECT_TRUE(Control("BuyItemSlot")->IsShownFlag());
}

TEST_F(ItemDlgTest, TheItemBagListSortsCardsAndCountsInvitations) {
    // Which rows count as P or M cards depends on the codes worn in those kinds, so both are set
    // before the list arrives.
    Me().equippedByKind[P_CARD_KINDS[0]] = 150002;
    Me().equippedByKind[M_CARD_KINDS[0]] = 150003;
    Open();
    // A stale value, so that the 0 expected below must come from the list, whose row for 100985
    // has flag 0.
    Me().specialWearCode = 100985;
    Route(BagList({{100985, 1, 1, 0},
                   {150002, 2},
                   {150003, 3},
                   {100052, 4, 2},
                   {100052, 5, 3},
                   {100725, 6, 4}}));
    EXPECT_EQ(Me().specialWearCode, 0);
    EXPECT_EQ(m_dlg->GetPCardRows().size(), 1u);  // 150002 alone
    EXPECT_EQ(m_dlg->GetMCardRows().size(), 1u);
    EXPECT_EQ(m_dlg->GetSourceRows().front().code, 100985);
    // Invitations are summed over rows by their counts: the two rows of 100052 give 2 + 3 = 5, the
    // single 100725 row gives 4.
    EXPECT_EQ(m_dlg->GetWeddingCards(), 5);
    EXPECT_EQ(m_dlg->GetBirthdayCards(), 4);

    // The same item with flag 1 is now worn: it becomes the special wear and joins the P cards,
    // from which it was absent a moment ago. 150002 goes, because the new list no longer contains
    // it.
    Route(BagList({{100985, 1, 1, 1}}));
    EXPECT_EQ(Me().specialWearCode, 100985);
    ASSERT_EQ(m_dlg->GetPCardRows().size(), 1u);
    EXPECT_EQ(m_dlg->GetPCardRows()[0].code, 100985);
    EXPECT_EQ(m_dlg->GetWeddingCards(), 0);  // each list counts afresh
}

TEST_F(ItemDlgTest, AShortItemBagListChangesNothing) {
    Open();
    Route(BagList(Numbered(3)));
    // The header promises five rows but the data ends early. The rows read up to that point must
    // not replace the list in place, so the earlier three remain.
    Route(CutShort(BagList(Numbered(5)), 3));
    EXPECT_EQ(m_dlg->GetSourceRows().size(), 3u);
}

TEST_F(ItemDlgTest, AvatarPagesKeepTheBagItemsAndOnlyTheListAsksForTheNext) {
    Open();
    // Opening has already sent one request for the avatar list, which would spoil the counts
    // below.
    m_sent.clear();
    const uint16_t bag = AVATAR_SLOT;
    // Only rows in AVATAR_SLOT are kept, so 10002 in slot 7 drops out and two remain. Both the
    // first reset and the request for more are set.
    Route(AvatarPage({{10001, bag}, {10002, 7}, {10003, bag}}, 1, 1));
    EXPECT_EQ(m_dlg->GetBagRows().size(), 2u);
    ASSERT_EQ(Count(MSG_ITEM_LIST_NEXT), 1u);
    // The request for the next page names the last code of this one, which is how the server knows
    // where to go on.
    EXPECT_EQ(FirstInt(m_sent.back()), 10003);
    // Without reset the page is added, 2 + 1 = 3, and without more the count of requests stays at
    // one.
    Route(AvatarPage({{10004, bag}}, 0, 0));
    EXPECT_EQ(m_dlg->GetBagRows().size(), 3u);
    EXPECT_EQ(Count(MSG_ITEM_LIST_NEXT), 1u);
    Route(AvatarPage({{10005, bag}}, 1, 0));  // a new list starts over
    ASSERT_EQ(m_dlg->GetBagRows().size(), 1u);
    EXPECT_EQ(m_dlg->GetBagRows()[0].code, 10005);
}

// --- details, sale and discard ------------------------------------------------------------------

TEST_F(ItemDlgTest, TheDetailPanelShowsTheSelectedRow) {
    Open();
    // The rows cover three cases: a counted item with currency 1, which shows the M money picture,
    // an item without a count, and a title card that may not be deleted.
    Route(BagList({{150000, 1, 3, 0, 1}, {150001, 2, 0xFFFF}, {100054, 3}}));
    m_dlg->SelectSlot(1);
    EXPECT_EQ(Text("ItemAmount"), "X3");
    EXPECT_EQ(Text("ItemName"), "item150000");
    EXPECT_EQ(Text("LimitLevel"), Gbk("等级限制：3级"));
    EXPECT_EQ(Text("LimitTime"), Gbk("到期时间：\r\n7天"));
    EXPECT_TRUE(Control("MoneyMPic")->IsShownFlag());
    EXPECT_FALSE(Control("DeleteItem")->IsDisabled());
    m_dlg->SelectSlot(2);
    EXPECT_EQ(Text("ItemAmount"), "");  // no count
    // Slots count from 1 and rows from 0, so slot 2 on the first page is row 1.
    EXPECT_EQ(m_dlg->GetSelectedRow(), 1);
    m_dlg->SelectSlot(3);  // a title card
    EXPECT_TRUE(Control("DeleteItem")->IsDisabled());
    m_dlg->SelectSlot(4);  // past the rows: a stale button does nothing
    EXPECT_EQ(m_dlg->GetSelectedRow(), 2);
}

TEST_F(ItemDlgTest, ASaleRemovesTheRowAndCreditsThePrice) {
    Open();
    Route(BagList({{150000, 5}, {150001, 6}}));
    // The item about to be sold is also worn, so the sale has to take it off the player as well as
    // out of the list.
    Me().equippedByKind[6] = 150001;
    m_dlg->SetSalePrice(250);
    // The reply names the slot, 6, and then a result. Anything but 0 is a refusal, here 1, which
    // must leave rows and money as they were.
    Deliver(MsgWriter(MSG_ITEM_SOLD).u16(6).i32(1).Get());
    EXPECT_EQ(m_dlg->GetRows().size(), 2u);
    EXPECT_EQ(Me().gMoney, 1000);

    // With result 0 the row in slot 6, code 150001, goes, and the remembered price is credited:
    // 1000 + 250 = 1250. The price then returns to 0, so it cannot be credited twice.
    Deliver(MsgWriter(MSG_ITEM_SOLD).u16(6).i32(0).Get());
    ASSERT_EQ(m_dlg->GetRows().size(), 1u);
    EXPECT_EQ(m_dlg->GetRows()[0].code, 150000);
    EXPECT_EQ(Me().equippedByKind[6], ITEM_CODE_EMPTY);
    EXPECT_EQ(Me().gMoney, 1250);
    EXPECT_EQ(Text("Money_G"), "1250");
    EXPECT_EQ(m_dlg->GetSalePrice(), 0);
    // Choosing a tab builds the visible rows again from the source rows, so this shows the item
    // was removed there too and not just from the view.
    m_dlg->SelectTab(Control("effectplayer"));
    EXPECT_EQ(m_dlg->GetRows().size(), 1u) << "the sold item stays gone";
}

TEST_F(ItemDlgTest, ADiscardAsksForTheListsAndClearsTheSelection) {
    Open();
    Route(BagList(Numbered(2)));
    m_dlg->SelectSlot(2);
    m_sent.clear();
    // Both results are delivered and together they may cause just one request, so one of the two
    // must send nothing.
    for (const uint8_t result : {uint8_t{1}, uint8_t{0}}) {
        Deliver(MsgWriter(MSG_ITEM_DISCARDED).u8(result).Get());
    }
    EXPECT_EQ(SentIds(), std::vector<uint16_t>{MSG_ITEM_LIST_MORE});
    EXPECT_EQ(m_dlg->GetSelectedRow(), -1);
    EXPECT_TRUE(Control("DeleteItem")->IsDisabled());
}

TEST_F(ItemDlgTest, TheBackgroundStateSetsOrClearsTheWornBackgroundCard) {
    Open();
    // The card is set first so that -1 has something to clear; 0 must then leave the state cleared
    // as well.
    for (const auto& [value, flag] :
         std::initializer_list<std::pair<int32_t, uint8_t>>{{700001, 1}, {-1, 0}, {0, 0}}) {
        Deliver(IntsMsg(MSG_PANEL_BACKGROUND, {value}));
        EXPECT_EQ(Me().specialStateFlag, flag) << value;
        EXPECT_EQ(CItemDlg::WornOfCategory(Me(), 37), flag ? value : ITEM_CODE_EMPTY);
    }
}

TEST_F(ItemDlgTest, TheNicknamePanelChecksWhatWasTypedAndCloses) {
    Open();
    EXPECT_EQ(
        std::string(dynamic_cast<Ctl2D::CCtlEdit*>(Control("edit1"))->GetTextEngine()->GetText()),
        "Me");
    // Shown by hand, because the checks below concern whether confirming closes the panel or keeps
    // it open.
    Control("Win_Marquee")->Show(true);
    struct Case {
        const char* first;
        const char* second;
        const char* text;  // null: the panel closes
    };
    // The empty pair also matches itself, so emptiness has to be tested apart from equality. The
    // accepted pair comes last because it closes the panel that the other cases expect to see
    // open.
    for (const Case c :
         {Case{"", "", "新昵称为空，请输入昵称"},
          Case{"ab", "ac", "输入的两次新昵称不同，请重新输入"}, Case{"ab", "ab", nullptr}}) {
        SCOPED_TRACE(c.first);
        dynamic_cast<Ctl2D::CCtlEdit*>(Control("edit2"))->GetTextEngine()->SetText(c.first);
        dynamic_cast<Ctl2D::CCtlEdit*>(Control("edit3"))->GetTextEngine()->SetText(c.second);
        m_dlg->OnNicknameOk();
        if (c.text != nullptr) {
            ASSERT_NE(m_ui.GetMessageBox(), nullptr);
            EXPECT_EQ(m_ui.GetMessageBox()->GetText(), Gbk(c.text));
            EXPECT_TRUE(Control("Win_Marquee")->IsShownFlag());
            // Closed so that the next case cannot pass on a message box left over from this one.
            m_ui.CloseMessageBox();
        } else {
            EXPECT_FALSE(Control("Win_Marquee")->IsShownFlag());
        }
    }
}

// --- the equipped panel -------------------------------------------------------------------------

TEST_F(ItemDlgTest, CategoryPagesWrapAndCardPagesDoNot) {
    Open();
    // There are 38 categories, 0 to 37, on five pages of eight. Starting at page 1, four steps
    // reach page 5 and the fifth wraps to page 1.
    for (int i = 0; i < 5; ++i) {
        m_dlg->EquippedPageDown();
    }
    EXPECT_EQ(m_dlg->GetEquipPage(), 1);  // down from 5 shows 0..7
    EXPECT_EQ(Text("ItemEquippedCate1"), ItemKindName(0));
    m_dlg->EquippedPageUp();
    // One step up from page 1 wraps to the last page, which starts at 4 * 8 = 32. Its sixth row is
    // category 37, and the last two rows have nothing to name.
    EXPECT_EQ(m_dlg->GetEquipFirst(), 32);
    EXPECT_EQ(Text("ItemEquippedCate6"), ItemKindName(37));
    EXPECT_EQ(Text("ItemEquippedCate7"), "");
    EXPECT_EQ(Text("ItemEquippedCate8"), "");

    // One worn P card lists every row that carries its code.
    Me().equippedByKind[P_CARD_KINDS[0]] = 150000;
    for (const auto& [rows, pages] :
         std::initializer_list<std::pair<int32_t, int32_t>>{{8, 1}, {9, 2}}) {
        SCOPED_TRACE(rows);
        std::vector<Item> items = Numbered(rows);
        // All rows get the worn code and differ only in slot, so each of them counts as a P card:
        // 8 rows fill one page, 9 need a second.
        for (Item& item : items) {
            item.code = 150000;
        }
        Open();
        Route(BagList(items));
        m_dlg->SelectPCards();
        EXPECT_EQ(Text("ItemEquippedTotalPage"), std::to_string(pages));
        // Two steps down are one more than either case has room for. With 9 rows the page stays at
        // 2 and the first row at 8; with 8 rows it stays at 1 and 0. The two steps up check the
        // other end the same way.
        m_dlg->EquippedPageDown();
        m_dlg->EquippedPageDown();
        EXPECT_EQ(m_dlg->GetEquipPage(), pages);
        EXPECT_EQ(m_dlg->GetPCardFirst(), (pages - 1) * 8);
        m_dlg->EquippedPageUp();
        m_dlg->EquippedPageUp();
        EXPECT_EQ(m_dlg->GetEquipPage(), 1);
        EXPECT_FALSE(Control("ItemEquippedButton1")->IsDisabled()) << "refilled";
    }
}

TEST_F(ItemDlgTest, TakingOffAsksOnlyForCardsThatVanish) {
    // Each case wears one card and leaves the other category empty. `category` is the row in the
    // whole equipped panel, from which the page and the row on it follow.
    struct Case {
        int32_t     doubleCard;
        int32_t     antiKick;
        int32_t     category;  // the row taken off
        bool        asks;
        const char* text;
    };
    const Case cases[] = {
        {100807, ITEM_CODE_EMPTY, 5, false, ""},
        {100973, ITEM_CODE_EMPTY, 5, false, ""},
        {100060, ITEM_CODE_EMPTY, 5, true, "经验翻倍卡取下后即消失，是否确定取下经验翻倍卡？"},
        {ITEM_CODE_EMPTY, 100897, 14, true, "防踢卡取下后即消失，是否确定取下防踢卡？"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.category);
        Wear(CATEGORY_DOUBLE_POINTS, c.doubleCard);
        Wear(CATEGORY_ANTI_KICK, c.antiKick);
        Open();
        // Leaves the panel on the page that holds the row: category 14 is on the second page as
        // row 14 % 8 = 6, and category 5 is on the first as row 5, reached by stepping back up.
        m_dlg->EquippedPageDown();
        if (c.category < 8) {
            m_dlg->EquippedPageUp();
        }
        m_sent.clear();
        m_dlg->TakeOffRow(c.category % 8);
        // The sound comes with the click itself, whether the request goes out at once or a
        // question is put first.
        EXPECT_EQ(m_dlg->sounds, std::vector<int32_t>{CItemDlg::SOUND_USE});
        if (!c.asks) {
            ASSERT_EQ(SentIds(), std::vector<uint16_t>{MSG_ITEM_USE});
            EXPECT_EQ(FirstInt(m_sent[0]), c.doubleCard);
            EXPECT_FALSE(DialogLayerEnabled());
            EXPECT_TRUE(ScreenEnabled());
            // The request has locked the dialog layer and no server answers here, so the test
            // unlocks it before the next case.
            m_ui.EnableDialogLayer(true);
            continue;
        }
        // Nothing may be sent while the question stands; the request goes out only from
        // `OnRemoveCardConfirm`.
        EXPECT_TRUE(m_sent.empty());
        ASSERT_NE(m_ui.GetMessageBox(), nullptr);
        EXPECT_EQ(m_ui.GetMessageBox()->GetKind(), 6);
        EXPECT_EQ(m_ui.GetMessageBox()->GetText(), Gbk(c.text));
        m_ui.CloseMessageBox();
        m_dlg->OnRemoveCardConfirm(3);
        ASSERT_EQ(SentIds(), std::vector<uint16_t>{MSG_ITEM_USE});
        EXPECT_FALSE(DialogLayerEnabled());
        EXPECT_TRUE(ScreenEnabled());
        m_ui.EnableDialogLayer(true);
    }
}

TEST_F(ItemDlgTest, TheWornBackgroundsComeOffByADoubleClick) {
    Open();
    m_dlg->TakeOffCharBack();
    m_dlg->TakeOffListBack();
    // Counts one kind of request because those sent on opening are still in `m_sent`.
    EXPECT_EQ(Count(MSG_ITEM_USE), 0u) << "none worn";
    Me().equippedByKind[KIND_CHAR_BACK] = 700010;
    Me().equippedByKind[KIND_LIST_BACK] = 700020;
    m_sent.clear();
    m_dlg->TakeOffCharBack();
    m_dlg->TakeOffListBack();
    ASSERT_EQ(SentIds(), (std::vector<uint16_t>{MSG_ITEM_USE, MSG_ITEM_USE}));
    // Each background sends its own code, the character's first, in the order of the two calls.
    EXPECT_EQ(FirstInt(m_sent[0]), 700010);
    EXPECT_EQ(FirstInt(m_sent[1]), 700020);
    EXPECT_FALSE(DialogLayerEnabled());
    EXPECT_TRUE(ScreenEnabled());
}

TEST_F(ItemDlgTest, EmptyRowsAndStaleCardRowsSendNothing) {
    Open();
    m_dlg->EquippedPageDown();  // categories 8..15: the invisibility potion's row is empty
    m_sent.clear();
    // Two calls on the same row but only one request: the first finds the row empty, and the
    // second follows the player's new state without the dialog being reopened.
    m_dlg->TakeOffRow(CATEGORY_INVISIBILITY - 8);
    Wear(CATEGORY_INVISIBILITY, 100727);
    m_dlg->TakeOffRow(CATEGORY_INVISIBILITY - 8);
    ASSERT_EQ(SentIds(), std::vector<uint16_t>{MSG_ITEM_USE});
    EXPECT_EQ(FirstInt(m_sent[0]), 100727) << "the row takes off what it shows";
    m_ui.EnableDialogLayer(true);
    m_sent.clear();
    m_dlg->SelectMCards();
    // In the card view the row indexes the card rows, which are empty here, so row 3 has to be
    // refused before anything is read from it.
    m_dlg->TakeOffRow(3);  // no M cards
    EXPECT_TRUE(m_sent.empty());
}

TEST_F(ItemDlgTest, TheHuntingRowsShowTheirCardOnlyWhileItIsOpen) {
    EXPECT_EQ(CItemDlg::WornOfCategory(Me(), 22), ITEM_CODE_EMPTY);
    // Hunt item 1 belongs to category 22. Category 21 next to it must stay empty, which would fail
    // if the index were off by one.
    m_hunt.wornHuntItems[1] = 101029;
    EXPECT_EQ(CItemDlg::WornOfCategory(Me(), 22), 101029);
    EXPECT_EQ(CItemDlg::WornOfCategory(Me(), 21), ITEM_CODE_EMPTY);
    Open();
    m_dlg->EquippedPageDown();
    m_dlg->EquippedPageDown();  // categories 16..23
    EXPECT_EQ(m_dlg->GetEquipFirst(), 16);
    // Buttons count from 1 on a page that starts at 16: category 22 is button 22 - 16 + 1 = 7, and
    // 21 is button 6.
    EXPECT_FALSE(Control("ItemEquippedButton7")->IsDisabled());  // 22
    EXPECT_TRUE(Control("ItemEquippedButton6")->IsDisabled());   // 21
}

TEST_F(ItemDlgTest, AfterAUseThePlayerRecordPagesToTheUsedItem) {
    Open();
    Route(BagList({{100889, 9}}));  // a life-saver card: category 13
    // A use remembers the item's code and slot, because the page to show is chosen only when the
    // player record arrives.
    m_dlg->UseItem(0);
    EXPECT_EQ(m_dlg->GetPendingUseCode(), 100889);
    EXPECT_EQ(m_dlg->GetPendingUseSlot(), 9);
    Deliver(IntsMsg(MSG_PLAYER_INFO, {0}));
    // Category 13 lies on the page that starts at 13 / 8 * 8 = 8, the second one. The remembered
    // code then goes back to -1, so the use is dealt with once.
    EXPECT_EQ(m_dlg->GetEquipFirst(), 8);
    EXPECT_EQ(m_dlg->GetEquipPage(), 2);
    EXPECT_EQ(Text("ItemEquippedCurrentPage"), "2");
    EXPECT_EQ(m_dlg->GetPendingUseCode(), -1);
}

// --- the views ----------------------------------------------------------------------------------

TEST_F(ItemDlgTest, EachViewDrawsACodeItsOwnWay) {
    using Plan = CItemDlg::ViewPlan;
    struct Case {
        int32_t code;
        Plan    slot;
        Plan    detail;
    };
    const char* const item    = "daoju.hrc";
    const char* const flower  = "101013_hua10.hrc";
    const Case        cases[] = {
               {101150, {item, true, false, true, false}, {nullptr, true, false, false, false}},
               {1120005, {item, false, false, true, false}, {item, false, false, false, true}},
               {202004, {nullptr, true, false, false, false}, {nullptr, true, false, false, false}},
               {250000, {nullptr, true, false, false, false}, {nullptr, true, false, false, false}},
               {100990, {item, false, true, true, false}, {nullptr, false, true, true, false}},
               {350000, {item, false, false, true, false}, {nullptr, false, false, true, false}},
               {101053, {flower, false, false, true, false}, {nullptr, false, false, true, false}},
               {12001, {item, false, false, false, true}, {item, false, false, false, true}},
    };
    // Skeletons are compared as text, since equal names in the dialog and in the test need not
    // share an address. The null checks come first because a std::string cannot be made from a
    // null pointer; null matches only null.
    const auto same = [](const Plan& a, const Plan& b) {
        return ((a.skeleton == nullptr && b.skeleton == nullptr) ||
                (a.skeleton != nullptr && b.skeleton != nullptr &&
                 std::string(a.skeleton) == b.skeleton)) &&
               a.picture == b.picture && a.clear == b.clear && a.showItem == b.showItem &&
               a.headPart == b.headPart;
    };
    for (const Case& c : cases) {
        // The same code may be drawn differently in the two views: 101150 has a skeleton in its
        // slot and none in the detail view, while 202004 has none in either.
        EXPECT_TRUE(same(CItemDlg::PlanSlotView(c.code), c.slot)) << "slot " << c.code;
        EXPECT_TRUE(same(CItemDlg::PlanDetailView(c.code), c.detail)) << "detail " << c.code;
    }
}

// The sample data's pictures are drawn at one size for views of every size: a slot, the detail
// view and an equipped row each show the whole picture over the rectangle fitted to them.
TEST_F(ItemDlgTest, ItemPicturesFillTheViewsTheyAreDrawnIn) {
    // The pictures, the dress table and the worn item all have to be in place before the dialog
    // opens and the list fills its views.
    PrepareSet("Item2D_Pack");
    m_pics.LoadPics("Item2D_Pack\\");
    LoadDressTableText("100000 100000.an\n202003 202003.an\n");
    Wear(0, 100000);  // the loudspeaker's row of the equipped panel
    Open();
    Route(BagList({{100000, 4}, {202003, 101}}));
    m_dlg->SelectSlot(1);
    // The largest square that fits, centred: in 56 x 92 the side is 56 and the margin (92 - 56) /
    // 2 = 18, hence 18 to 74; in 128 x 142 the margin is 7, hence 7 to 135.
    const struct {
        const char* view;
        DevRect     fitted;  // the picture's rectangle inside its view
    } cases[] = {
        {"CabinetItem1", {0, 18, 56, 74}},  // item shown by its code, square in 56 x 92
        {"CabinetItem2", {0, 18, 56, 74}},  // decoration, drawn only as a picture
        {"ItemSel", {0, 7, 128, 135}},      // the selected loudspeaker in 128 x 142
        {"ItemEquipped1", {0, 0, 28, 28}},  // the worn loudspeaker in 28 x 28
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.view);
        auto* const view = dynamic_cast<Ctl2D::CCtlAvtShow*>(Control(c.view));
        ASSERT_NE(view, nullptr);
        const Ctl2D::CCtlLabel* const picture = view->GetItemPicture();
        ASSERT_NE(picture, nullptr);
        // Without stretching, a picture drawn at one size could not fill views as different as 28
        // and 128 wide.
        EXPECT_EQ(picture->m_stretch, 1);
        EXPECT_EQ(static_cast<int32_t>(picture->m_x), c.fitted.left);
        EXPECT_EQ(static_cast<int32_t>(picture->m_y), c.fitted.top);
        EXPECT_EQ(picture->GetWidth(), c.fitted.right - c.fitted.left);
        EXPECT_EQ(picture->GetHeight(), c.fitted.bottom - c.fitted.top);
    }
    // The dress tables are not members of the fixture, so entries left in them would remain for
    // the tests that follow.
    ClearDressTables();
}

// --- use ----------------------------------------------------------------------------------------

TEST_F(ItemDlgTest, UsingAnItemSendsItsRequest) {
    struct Case {
        int32_t               code;
        std::vector<uint16_t> sent;
        bool                  locked;
    };
    // `locked` goes with MSG_ITEM_USE: the cases that send it wait for an answer with the dialog
    // layer disabled, while the snowflake exchange and the item that sends nothing leave it
    // enabled. 101115 sends its gift request before the use.
    const Case cases[] = {
        {350000, {}, false},
        {101115, {MSG_ITEM_EVENT_GIFT, MSG_ITEM_USE}, true},
        {101256, {MSG_SNOWFLAKE_EXCHANGE}, false},
        {150000, {MSG_ITEM_USE}, true},
        {202095, {MSG_ITEM_USE}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        Open();
        Route(BagList({{c.code, 4}}));
        m_dlg->SelectSlot(1);
        m_sent.clear();
        m_dlg->UseItem(0);
        EXPECT_EQ(SentIds(), c.sent);
        EXPECT_TRUE(Control("DeleteItem")->IsDisabled());
        EXPECT_EQ(m_dlg->sounds, std::vector<int32_t>{CItemDlg::SOUND_USE});
        EXPECT_EQ(DialogLayerEnabled(), !c.locked);
        EXPECT_TRUE(ScreenEnabled());
        m_ui.EnableDialogLayer(true);
    }
    // Checked after the loop, so it concerns only the last case, 202095, whose use also sets the
    // lottery level.
    EXPECT_EQ(m_dlg->GetLotteryLevel(), 3);  // the last: the third growth fruit
    EXPECT_EQ(FirstInt(m_sent.back()), 202095);
}

TEST_F(ItemDlgTest, TheAntiKickCardAsksEvenWhenItIsAlsoTheExperienceCard) {
    // The same code is worn in both categories, so both rules for worn cards apply to it; the
    // question must be the anti-kick one.
    Wear(CATEGORY_DOUBLE_POINTS, 100897);
    Wear(CATEGORY_ANTI_KICK, 100897);
    Open();
    Route(BagList({{100897, 4}}));
    m_sent.clear();
    m_dlg->UseItem(0);
    EXPECT_TRUE(m_sent.empty());
    ASSERT_NE(m_ui.GetMessageBox(), nullptr);
    EXPECT_EQ(m_ui.GetMessageBox()->GetText(), Gbk("防踢卡取下后即消失，是否确定取下防踢卡？"));
    m_ui.CloseMessageBox();

    Wear(CATEGORY_ANTI_KICK, ITEM_CODE_EMPTY);
    Wear(CATEGORY_DOUBLE_POINTS, 100810);  // a plain double card goes at once
    // `m_sent` was empty before this, so the single use request expected below also shows that
    // routing a list sends nothing.
    Route(BagList({{100810, 4}}));
    m_dlg->UseItem(0);
    EXPECT_EQ(SentIds(), std::vector<uint16_t>{MSG_ITEM_USE});
}

TEST_F(ItemDlgTest, AUseKeepsThePageOfItsRowAndAStaleSlotDoesNothing) {
    // 40 slots make five pages for 30 rows, so the dialog can be paged past the last row to start
    // at 32.
    Me().bagSlots = 40;
    Open();
    Route(BagList(Numbered(30)));
    m_dlg->ItemPageDown();
    m_dlg->ItemPageDown();
    ASSERT_EQ(m_dlg->GetPageStart(), 16);
    // The argument is a row on the visible page, so 5 here means row 16 + 5 = 21, and using it
    // must not jump back to page 1.
    m_dlg->UseItem(5);
    EXPECT_EQ(m_dlg->GetPageStart(), 16);
    EXPECT_EQ(m_dlg->GetPage(), 3);
    m_dlg->ItemPageDown();
    m_dlg->ItemPageDown();  // rows 32..: none
    m_sent.clear();
    // Row 32 + 0 does not exist, so nothing may be sent, neither by the use nor by the double
    // click, whose slots count from 1.
    m_dlg->UseItem(0);
    m_dlg->OnCabinetDoubleClick(1);
    EXPECT_TRUE(m_sent.empty());
}

TEST_F(ItemDlgTest, ACertificateOtherThanTheRegisteredOneAsksFirst) {
    Open();
    // The list registers 101272, the second row, which leaves 101271 as the certificate that would
    // replace it.
    Route(BagList({{101271, 4}, {101272, 5}}, 101272));
    m_sent.clear();
    m_dlg->OnCabinetDoubleClick(2);  // the registered one: used at once
    EXPECT_EQ(SentIds(), std::vector<uint16_t>{MSG_ITEM_USE});
    m_ui.EnableDialogLayer(true);
    m_sent.clear();
    m_dlg->OnCabinetDoubleClick(1);
    EXPECT_TRUE(m_sent.empty());
    ASSERT_NE(m_ui.GetMessageBox(), nullptr);
    EXPECT_EQ(m_ui.GetMessageBox()->GetText(), Gbk("会替换当前情侣登记证，是否替换"));
    // The row is kept while the question stands, so that the answer uses 101271 and not whatever
    // is selected by then.
    EXPECT_EQ(m_dlg->GetUseSlot(), 0);
    m_ui.GetMessageBox()->Answer(NOTICE_OK);
    ASSERT_EQ(SentIds(), std::vector<uint16_t>{MSG_ITEM_USE});
    EXPECT_EQ(FirstInt(m_sent[0]), 101271);
    EXPECT_EQ(m_request.action, 11);
    // A limited number of frames lets the dialog finish closing; if it never closes, the check
    // below fails instead of the test hanging.
    for (int i = 0; i < 10 && !m_dlg->IsClosed(); ++i) {
        m_dlg->Run();
        Frame(50);
    }
    EXPECT_TRUE(m_dlg->IsClosed());
}

TEST_F(ItemDlgTest, TheLuckyBagCardsHoverSoundWaitsItsGap) {
    Open();
    Route(BagList({{100970, 4}, {150000, 5}}));
    m_dlg->sounds.clear();
    // The time is passed in, so the gap is tested without waiting.
    const uint32_t start = 100000;
    // Slot 1 holds the lucky bag card and slot 2 an ordinary tool, which separates one hover over
    // the card from the next. The card sounds at the start, is silent at +1000 and sounds again at
    // +1801, two sounds in all.
    m_dlg->OnCabinetHover(1, start);
    m_dlg->OnCabinetHover(2, start + 10);
    m_dlg->OnCabinetHover(1, start + 1000);  // within the gap
    m_dlg->OnCabinetHover(2, start + 1010);
    m_dlg->OnCabinetHover(1, start + 1801);
    EXPECT_EQ(m_dlg->sounds, (std::vector<int32_t>{CItemDlg::SOUND_BAG, CItemDlg::SOUND_BAG}));
}

}  // namespace

// --- against the test server's scripts ----------------------------------------------------------

namespace {

// Joins the helpers above with the wire link: messages from the script reach `Route` instead of
// being made by the test, and are ignored until `m_dlg` is set. The link is closed before the
// dialog is destroyed, since the derived destructor runs first.
class ItemDlgScript : public CItemDlgScript<ItemDlgTest> {};

TEST_F(ItemDlgScript, OpeningListsTheItemsAndReadsTheFramesReplies) {
    Me().equippedByKind[KIND_CHAR_BACK] = ITEM_CODE_EMPTY;
    RunScript("item_open.lua", [this] {
        Open();
        // Replies arrive over several frames, so the test waits for their effect and not for a
        // fixed number of frames. A failed ASSERT leaves only this lambda, after which the session
        // still winds down.
        ASSERT_TRUE(Pump([this] { return m_dlg->GetBagRows().size() == 3; }));
        ASSERT_TRUE(Pump([this] { return m_dlg->GetRows().size() == 2; }));  // the sale
        EXPECT_EQ(CItemDlg::WornOfCategory(Me(), 37), 700001);
        EXPECT_EQ(m_dlg->GetRows()[1].code, 100729);
    });
}

TEST_F(ItemDlgScript, EachUseSendsItsRequest) {
    RunScript("item_use.lua", [this] {
        Open();
        // Using a row that is not there does nothing, so the four rows have to arrive before the
        // loop starts.
        ASSERT_TRUE(Pump([this] { return m_dlg->GetRows().size() == 4; }));
        for (int32_t slot = 0; slot < 4; ++slot) {
            m_dlg->UseItem(slot);
        }
    });
    // Each use that waits for an answer locks the dialog layer, and the lambda pumps no frames
    // after the last one. The answers are therefore handled in the frames `RunScript` supplies,
    // and the layer can be checked only once it has returned.
    EXPECT_TRUE(DialogLayerEnabled()) << "the last answer frees the dialogs";
}

}  // namespace
