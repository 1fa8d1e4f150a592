// The house wardrobe on its sample layout with the test as the router: the owned-item list reads
// each page first (and asks for the next), then the wardrobe. The lists, tabs and pages; how a
// slot draws its item; wearing, gift packs, splits and space; renewal and sale. The security
// password is the process's one guard: each test starts it afresh.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "2DControl/CtlButton.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/CtlListCtrl.h"
#include "2DControl/CtlTip.h"
#include "ItemDlgScriptFixture.h"
#include "MsgWriter.h"
#include "NoticeFixture.h"
#include "dialog/house/HouseCabinetDlg.h"
#include "dialog/notice/NoticeDlg.h"
#include "gamedata/item/DressTables.h"
#include "gamedata/item/ItemInfoMgr.h"
#include "gamedata/item/MyItemList.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "gamedata/player/SecurityPassword.h"
#include "net/Msg.h"
#include "net/MsgIds.h"
#include "platform/Gbk.h"

namespace house_cabinet_test {
namespace {

using C   = CNoticeDlg;
using Dlg = CHouseCabinetDlg;

// Dress entries by the part kind their names give.
constexpr int32_t MAN_COAT   = 60002;  // kind 2
constexpr int32_t WOMAN_ONE  = 60150;  // kind 150, group 50
constexpr int32_t MAN_GLASS  = 60007;  // kind 7
constexpr int32_t MASK       = 60057;  // kind 57
constexpr int32_t STAR_FACE  = 60051;  // kind 51
constexpr int32_t WOMAN_HAND = 60104;  // kind 104
constexpr int32_t MAN_FACE   = 60006;  // kind 6, no texture variants
constexpr int32_t WOMAN_FACE = 60106;  // kind 106
constexpr int32_t TAIL       = 60058;  // kind 58
constexpr int32_t MAN_HAIR   = 60001;  // kind 1
constexpr int32_t WING       = 17365;  // a wing code
constexpr int32_t PICTURE    = 1421;   // a picture code
constexpr int32_t CANDY      = 16565;
constexpr int32_t UNKNOWN    = 12345;   // not in the dress table
constexpr int32_t GIFT_SET   = 620000;  // an outfit set in the gift box
constexpr int32_t GIFT_PLAIN = 642000;

struct Row {
    int32_t     code;
    uint16_t    position = Dlg::IN_WARDROBE;
    uint8_t     worn     = 0;
    uint8_t     expired  = 0;
    const char* validity = "30天";
    uint8_t     currency = 1;
    uint16_t    count    = 0xFFFF;
};

void WriteRow(MsgWriter& msg, const Row& row) {
    const uint16_t level = 3;
    msg.u16(row.position).i32(row.code).u16(row.count).u8(row.expired).str(Gbk(row.validity));
    msg.u8(row.currency).str("item" + std::to_string(row.code)).u16(level).u8(row.worn);
}

CMsg Page(const std::vector<Row>& rows, uint8_t reset, uint8_t more) {
    MsgWriter msg(MSG_ITEM_LIST);
    msg.i32(static_cast<int32_t>(rows.size())).u8(reset);
    for (const Row& row : rows) {
        WriteRow(msg, row);
    }
    return msg.u8(more).Get();
}

int64_t BodyValue(const CMsg& msg) {
    int64_t value = 0;
    std::memcpy(&value, msg.GetBody(), std::min<size_t>(msg.GetBodySize(), sizeof value));
    return value;
}

class CHeardCabinetDlg final : public CHouseCabinetDlg {
public:
    std::vector<int32_t> sounds;

protected:
    void PlaySound(int32_t id) override { sounds.push_back(id); }
};

class HouseCabinetTest : public CNoticeFixture {
public:
    HouseCabinetTest() {
        PrepareSet("MyHouseDlg");
        PrepareLayout("MyHouseDlg/HouseCabinetDlg.xml");
        PrepareLayout("MyHouseDlg/PopMenu.xml");
        PrepareLayout("Tips/sample.xml");
        WriteWholeFile(m_dir.Path() / "Datas" / "dress.txt",
                       "60002 t_man_coat01.x\n60150 t_woman_one01.x\n60007 t_man_glass01.x\n"
                       "60057 t_man_mask01.x\n60051 t_man_starface01.x\n"
                       "60104 t_woman_hand01.x\n60006 t_man_expression01.x\n"
                       "60106 t_woman_expression01.x\n60058 t_man_tail01.x\n"
                       "60001 t_man_hair01.x\n17365 t_man_chibang01.x\n1421 t_man_coat02.x\n"
                       "16565 t_man_glass02.x\n900001 t_man_face01.x\n900007 t_woman_face01.x\n"
                       "100796 t_daoju01.x\n100400 t_daoju02.x\n");
        LoadDressTable();
        CPlayerInfo local;
        std::strcpy(local.nickname, "Me");
        local.gender        = 1;
        local.wardrobeSlots = 27;
        local.gMoney        = 5000;
        local.mMoney        = 700;
        m_players.AddPlayer(local, true, true);
        Guard().ResetSession();
        SecurityPasswordHooks hooks;
        hooks.openDialog = [this] { ++m_passwordDialogs; };
        hooks.messageBox = [](int, const std::string&, std::function<void(int)>) {};
        Guard().SetHooks(std::move(hooks));
    }
    ~HouseCabinetTest() override {
        m_dlg.reset();
        Guard().ResetSession();
        Guard().SetHooks({});
    }

    static CSecurityPassword& Guard() { return CSecurityPassword::GetInstance(); }
    CPlayerInfo&              Me() { return *m_players.GetLocalPlayer(); }

    CHeardCabinetDlg& Open() {
        m_dlg = std::make_unique<CHeardCabinetDlg>();
        for (int i = 0; i < 8 && !m_dlg->IsClosed(); ++i) {
            m_dlg->Run();
            Frame(50);
        }
        return *m_dlg;
    }
    // Open with one whole list and nothing sent yet.
    CHeardCabinetDlg& OpenWith(const std::vector<Row>& rows) {
        Open();
        Route(Page(rows, 1, 0));
        m_sent.clear();
        m_dlg->sounds.clear();
        return *m_dlg;
    }
    void Route(CMsg msg) {
        msg.Clear();
        m_items.OnMsg(msg);
        msg.Clear();
        m_dlg->OnMsg(&msg);
    }
    void BuildCatalogue(const std::vector<std::pair<int32_t, int32_t>>& codePrices,
                        uint8_t currency, const std::vector<int32_t>& sets) {
        MsgWriter     page(MSG_CATALOGUE_PAGE);
        const uint8_t more = 0, forSale = 1, percent = 100;
        const int16_t pack = -1, days = 30, level = 1;
        page.i32(static_cast<int32_t>(codePrices.size())).u8(more);
        int32_t record = 1;
        for (const auto& [code, price] : codePrices) {
            page.i32(record).u8(forSale).i32(code).u8(currency).i32(price).str(Gbk("续费品"));
            page.i16(pack).i16(days).i16(level).u8(percent);
            ++record;
        }
        m_catalogue.OnMsg(page.Get());
        MsgWriter set(MSG_CATALOGUE_SETS);
        set.i32(0).i32(static_cast<int32_t>(sets.size())).u8(more);
        for (const int32_t code : sets) {
            set.i32(code);
            for (int32_t k = 0; k < 6; ++k) {
                const int16_t packs = k == 0 ? 3 : -1;
                set.i32(k < 2 ? MAN_COAT + k : Dlg::NO_ITEM).i16(packs).i16(days);
            }
        }
        m_catalogue.OnMsg(set.Get());
        ASSERT_TRUE(m_catalogue.AreListsBuilt());
        m_sent.clear();
    }

    Ctl2D::CCtlEventSink* Control(const std::string& name) { return m_ui.FindControl(name); }
    std::string           Text(const std::string& name) {
                  auto* const label = dynamic_cast<Ctl2D::CCtlLabel*>(Control(name));
                  return label != nullptr ? GbkToUtf8(label->GetText()) : "<none>";
    }
    bool Shown(const std::string& name) {
        const Ctl2D::CCtlEventSink* const c = Control(name);
        return c != nullptr && c->IsShownFlag();
    }
    bool Enabled(const std::string& name) {
        const Ctl2D::CCtlEventSink* const c = Control(name);
        return c != nullptr && !c->IsDisabled();
    }
    bool Selected(const std::string& name) {
        auto* const button = dynamic_cast<Ctl2D::CCtlButton*>(Control(name));
        return button != nullptr && button->IsPressed();
    }
    std::string BoxText() {
        return m_ui.GetMessageBox() != nullptr ? GbkToUtf8(m_ui.GetMessageBox()->GetText())
                                               : "<no box>";
    }
    int32_t BoxKind() {
        return m_ui.GetMessageBox() != nullptr ? m_ui.GetMessageBox()->GetKind() : -1;
    }
    void Answer(C::Control button) {
        ASSERT_NE(m_ui.GetMessageBox(), nullptr);
        Settle();
        ClickControl(m_ui.GetMessageBox()->GetControl(button));
    }
    std::string Tip(int n) {
        const Ctl2D::CCtlTip* const tip =
            Control("CabinetButton" + std::to_string(n))->GetTipWindow();
        return tip != nullptr ? GbkToUtf8(tip->GetText()) : "<no tip>";
    }
    int EnabledSlots() {
        int n = 0;
        for (int i = 1; i <= 9; ++i) {
            n += Enabled("CabinetButton" + std::to_string(i)) ? 1 : 0;
        }
        return n;
    }
    static std::vector<int32_t> Codes(const std::vector<CMyItem>& list) {
        std::vector<int32_t> codes;
        for (const CMyItem& item : list) {
            codes.push_back(item.code);
        }
        return codes;
    }

    CPlayerInfoMgr                    m_players;
    CMyItemList                       m_items;
    CItemInfoMgr                      m_catalogue;
    std::unique_ptr<CHeardCabinetDlg> m_dlg;
    int                               m_passwordDialogs = 0;
};

// --- list, tabs and pages -----------------------------------------------------------------------

TEST_F(HouseCabinetTest, PagesChainByTheLastCodeAndWornItemsStandFirstNewestFirst) {
    Open();
    ASSERT_EQ(SentIds(), std::vector<uint16_t>{MSG_ITEM_LIST_NEXT});
    EXPECT_EQ(BodyValue(m_sent[0]), 0);
    EXPECT_FALSE(Enabled("coat"));
    m_sent.clear();

    Route(Page({{MAN_HAIR},
                {MAN_COAT, Dlg::IN_WARDROBE, 1},
                {GIFT_PLAIN, Dlg::IN_GIFT_BOX},
                {MAN_GLASS, 7}},
               1, 1));
    // One request for the next page, the owned-item list's, from the last code read.
    ASSERT_EQ(SentIds(), std::vector<uint16_t>{MSG_ITEM_LIST_NEXT});
    EXPECT_EQ(BodyValue(m_sent[0]), MAN_GLASS);
    EXPECT_FALSE(Enabled("coat"));
    m_sent.clear();

    Route(Page({{WOMAN_ONE, Dlg::IN_WARDROBE, 1}, {TAIL}, {UNKNOWN}}, 0, 0));
    EXPECT_EQ(SentIds(), std::vector<uint16_t>{MSG_ITEM_LIST_MORE});
    EXPECT_TRUE(Enabled("coat"));
    EXPECT_TRUE(Enabled("rightarrow"));
    EXPECT_EQ(Codes(m_dlg->GetShownList()),
              (std::vector<int32_t>{WOMAN_ONE, MAN_COAT, MAN_HAIR, TAIL, UNKNOWN}));
    // Sorted by part group once whole: the tail and the unknown code leave the full list.
    EXPECT_EQ(Codes(m_dlg->GetFullList()), (std::vector<int32_t>{MAN_HAIR, MAN_COAT, WOMAN_ONE}));
    EXPECT_EQ(Codes(m_dlg->GetGiftList()), std::vector<int32_t>{GIFT_PLAIN});
    EXPECT_EQ(Me().worn[2], WOMAN_ONE);  // the later worn coat-group item
    EXPECT_EQ(EnabledSlots(), 5);

    // A short page is logged and changes nothing.
    m_sent.clear();
    Route(CutShort(Page({{MAN_HAIR}}, 1, 0), 3));
    EXPECT_TRUE(m_sent.empty());
    EXPECT_EQ(m_dlg->GetShownList().size(), 5u);
}

TEST_F(HouseCabinetTest, EndlessPagesStopAtTheLimitAndTheWardrobeStillOpens) {
    Open();
    const std::vector<Row> page(2000, Row{MAN_HAIR});
    std::vector<Row>       gifts(2000, Row{GIFT_PLAIN, Dlg::IN_GIFT_BOX});
    for (int32_t n = 0; n < 6; ++n) {
        Route(Page(n % 2 == 0 ? page : gifts, n == 0 ? 1 : 0, 1));
    }
    EXPECT_EQ(m_dlg->GetFullList().size() + m_dlg->GetGiftList().size(), Dlg::ITEM_LIMIT);
    EXPECT_EQ(m_dlg->GetShownList().size(), m_dlg->GetFullList().size());
    m_sent.clear();
    Route(Page({{MAN_COAT, Dlg::IN_WARDROBE, 1}}, 0, 0));
    EXPECT_EQ(SentIds(), std::vector<uint16_t>{MSG_ITEM_LIST_MORE}) << "the list still ends";
    EXPECT_TRUE(Enabled("coat"));
    Route(Page({{MAN_COAT, Dlg::IN_WARDROBE, 1}, {MAN_HAIR}}, 1, 0));
    EXPECT_EQ(Codes(m_dlg->GetShownList()), (std::vector<int32_t>{MAN_COAT, MAN_HAIR}))
        << "a fresh list is read whole again";
}

TEST_F(HouseCabinetTest, CategoryTabsAskAgainAndAdmitTheirGroups) {
    const std::vector<Row> rows = {{MAN_COAT},  {WOMAN_ONE}, {MAN_GLASS}, {MASK},
                                   {STAR_FACE}, {TAIL},      {MAN_HAIR}};
    const struct {
        const char*          tab;
        std::vector<int32_t> shown;
    } cases[] = {
        {"label_upcoat", {MAN_COAT, WOMAN_ONE}},
        {"label_glasses", {MAN_GLASS, MASK, STAR_FACE}},
        {"label_tail", {TAIL}},
        {"label_all", {MAN_COAT, WOMAN_ONE, MAN_GLASS, MASK, STAR_FACE, TAIL, MAN_HAIR}},
    };
    OpenWith(rows);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tab);
        m_sent.clear();
        m_dlg->OnCategoryClick(Control(c.tab));
        ASSERT_EQ(SentIds(), std::vector<uint16_t>{MSG_ITEM_LIST_NEXT});
        EXPECT_EQ(BodyValue(m_sent[0]), 0);
        EXPECT_TRUE(Selected(c.tab));
        EXPECT_FALSE(Enabled("DeleteCostume"));
        Route(Page(rows, 1, 0));
        EXPECT_EQ(Codes(m_dlg->GetShownList()), c.shown);
    }
    // The class pages show eight, eight and two tabs.
    EXPECT_TRUE(Shown("label_head"));
    m_dlg->OnClassDownClick();
    m_dlg->OnClassDownClick();
    m_dlg->OnClassDownClick();
    EXPECT_EQ(m_dlg->GetClassPage(), 2);
    EXPECT_TRUE(Shown("label_uparm"));
    EXPECT_FALSE(Shown("label_head"));
    EXPECT_FALSE(Shown("label_ring"));
}

TEST(HouseCabinetRules, WornGroupsTakeTheirSlotsAndUnknownOnesNone) {
    const struct {
        int32_t group, slot;
    } cases[] = {{0, 0},   {6, 6},   {20, 20}, {50, 2},  {51, 1},  {57, 7},
                 {58, 11}, {66, 19}, {21, -1}, {67, -1}, {-1, -1}, {99, -1}};
    for (const auto& c : cases) {
        EXPECT_EQ(Dlg::WornSlotOfGroup(c.group), c.slot) << c.group;
    }
    EXPECT_EQ(Dlg::PartGroup(-1), -1);  // a code the dress table lacks
    EXPECT_EQ(Dlg::PartGroup(157), 57);
    EXPECT_FALSE(Dlg::PassesFilter(2, -1));
    EXPECT_TRUE(Dlg::PassesFilter(18, 65));
    EXPECT_FALSE(Dlg::PassesFilter(18, 66));
}

TEST_F(HouseCabinetTest, CapacityGivesThePagesAndTwentyItemsFillNineNineAndTwo) {
    const struct {
        uint16_t capacity;
        int32_t  pages;
    } counts[] = {{0, 1}, {1, 1}, {9, 1}, {10, 2}, {27, 3}};
    for (const auto& c : counts) {
        EXPECT_EQ(Dlg::PageCount(c.capacity), c.pages) << c.capacity;
    }
    std::vector<Row> rows;
    for (int i = 0; i < 20; ++i) {
        rows.push_back({MAN_COAT});
    }
    OpenWith(rows);
    EXPECT_EQ(m_dlg->GetPageCount(), 3);
    std::vector<int> filled = {EnabledSlots()};
    m_dlg->OnNextPage();
    filled.push_back(EnabledSlots());
    m_dlg->OnNextPage();
    filled.push_back(EnabledSlots());
    m_dlg->OnNextPage();  // no fourth page
    EXPECT_EQ(filled, (std::vector<int>{9, 9, 2}));
    EXPECT_EQ(m_dlg->GetCurrentPage(), 3);
    EXPECT_EQ(Text("lblPage"), "3 / 3");

    // A click past the list selects nothing; on the list it selects and enables the split.
    m_dlg->OnCabinetButtonClick(5);
    EXPECT_EQ(m_dlg->GetSelection(), -1);
    EXPECT_FALSE(Enabled("DeleteCostume"));
    m_dlg->OnCabinetButtonClick(1);
    EXPECT_EQ(m_dlg->GetSelection(), 19);
    EXPECT_TRUE(Selected("CabinetButton2"));
    EXPECT_TRUE(Enabled("DeleteCostume"));
    m_dlg->OnPrevPage();
    EXPECT_FALSE(Selected("CabinetButton2"));
    m_dlg->OnNextPage();
    EXPECT_TRUE(Selected("CabinetButton2")) << "the selection shows again on its page";
}

TEST_F(HouseCabinetTest, TheGiftTabHasOnePageAndItsClickTakesTheWardrobesCode) {
    std::vector<Row> rows = {{MAN_COAT}, {MAN_HAIR}};
    for (int i = 0; i < 11; ++i) {
        rows.push_back({GIFT_PLAIN, Dlg::IN_GIFT_BOX});
    }
    OpenWith(rows);
    m_dlg->OnTabClick(Control("gift"));
    EXPECT_TRUE(Selected("gift"));
    EXPECT_FALSE(Shown("label_all"));
    EXPECT_TRUE(Shown("OtherAllSlot"));
    EXPECT_FALSE(Enabled("other_all_coat"));
    EXPECT_EQ(EnabledSlots(), 9);
    EXPECT_EQ(Text("Time1"), "");  // not counted
    m_dlg->OnNextPage();
    EXPECT_EQ(Text("lblPage"), "1 / 1");
    m_dlg->OnCabinetButtonClick(1);
    EXPECT_EQ(m_dlg->GetGiftSelection(), 1);
    EXPECT_EQ(m_dlg->GetSelectedCode(), MAN_HAIR);
    EXPECT_EQ(m_dlg->GetSelection(), -1);
    m_dlg->OnTabClick(Control("coat"));
    EXPECT_TRUE(Shown("label_all"));
    EXPECT_EQ(EnabledSlots(), 2);
}

// --- slots --------------------------------------------------------------------------------------

TEST_F(HouseCabinetTest, EachCodeDrawsOnItsSkeletonPartOrPicture) {
    const struct {
        int32_t     code;
        const char* skeleton;  // null: nothing drawn
        bool        picture;
        int32_t     face, slot, partCode;
    } cases[] = {
        {MAN_COAT, "mshop0001.hrc", false, 0, 2, MAN_COAT},
        {WOMAN_HAND, "wshop0002.hrc", false, 0, 4, WOMAN_HAND},
        {PICTURE, "mshop0001.hrc", true, 0, -1, 0},
        {WING, "mshop0001.hrc", false, 0, 8, WING},
        {MAN_FACE, "mshop0001.hrc", false, 900001, 6, MAN_FACE},
        {WOMAN_FACE, "wshop0001.hrc", false, 900007, 6, WOMAN_FACE},
        {WOMAN_ONE, "wshop0001.hrc", false, 0, 2, 0},
        {STAR_FACE, "mshop0001.hrc", false, 0, 1, 0},
        {MASK, "mshop0001.hrc", false, 0, 7, 0},
        {UNKNOWN, nullptr, false, 0, -1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        const Dlg::SlotPlan plan = Dlg::PlanWearSlot(c.code);
        EXPECT_STREQ(plan.skeleton, c.skeleton);
        EXPECT_EQ(plan.picture, c.picture);
        EXPECT_EQ(plan.defaultFace, c.face);
        EXPECT_EQ(plan.partSlot, c.slot);
        EXPECT_EQ(plan.partCode, c.partCode);
    }
    const struct {
        int32_t code, model;
    } gifts[] = {{620000, 100796}, {642000, 100400}, {640000, 640000}, {605000, 100400},
                 {639999, 100798}, {640002, 100881}, {640007, 640007}};
    for (const auto& g : gifts) {
        EXPECT_EQ(Dlg::GiftModelCode(g.code), g.model) << g.code;
    }
}

TEST_F(HouseCabinetTest, TooltipsAndMarksFollowTheItem) {
    OpenWith({{CANDY, Dlg::IN_WARDROBE, 1, 0, "永久"},
              {MAN_COAT, Dlg::IN_WARDROBE, 0, 1, "30天", 0, 2},
              {MAN_HAIR, Dlg::IN_WARDROBE, 0, 0, "7天", 6}});
    EXPECT_EQ(
        Tip(1),
        "装备后在等待房间内输入“糖果”，角色会播放特殊动作\r\n等级限制：3级\r\n到期时间：永久");
    EXPECT_EQ(Tip(2), "(G币)item60002X2\r\n等级限制：3级\r\n到期时间：30天");
    EXPECT_EQ(Tip(3), "item60001\r\n等级限制：3级\r\n到期时间：7天");
    EXPECT_TRUE(Shown("EquipFlag1"));
    EXPECT_FALSE(Shown("ExpireFlag1"));
    EXPECT_TRUE(Shown("ExpireFlag2"));
    EXPECT_FALSE(Shown("EquipFlag2"));
    EXPECT_FALSE(Shown("EquipFlag4"));
}

TEST_F(HouseCabinetTest, SortingKeepsTheReceivedOrderWithinAGroupAndDropsOthers) {
    std::vector<CMyItem> list(6);
    const int32_t        codes[] = {MAN_COAT, TAIL, MAN_HAIR, WOMAN_ONE, STAR_FACE, UNKNOWN};
    for (size_t i = 0; i < list.size(); ++i) {
        list[i].code = codes[i];
    }
    Dlg::SortByPartGroup(list);
    EXPECT_EQ(Codes(list), (std::vector<int32_t>{MAN_HAIR, STAR_FACE, MAN_COAT, WOMAN_ONE}));
}

// --- actions ------------------------------------------------------------------------------------

TEST_F(HouseCabinetTest, ADoubleClickWearsAndTheReplyAsksForTheListAgain) {
    OpenWith({{MAN_COAT, Dlg::IN_WARDROBE, 1}, {MAN_HAIR}});
    m_dlg->OnCabinetButtonDblClick(0);  // worn: takes it off
    m_dlg->OnCabinetButtonDblClick(5);  // past the list
    ASSERT_EQ(SentIds(), std::vector<uint16_t>{MSG_ITEM_USE});
    EXPECT_EQ(BodyValue(m_sent[0]), MAN_COAT);
    EXPECT_EQ(m_dlg->sounds, (std::vector<int32_t>{Dlg::SOUND_USE, Dlg::SOUND_USE}));

    const struct {
        int32_t               result;
        std::vector<uint16_t> sent;
        int32_t               kind;
        std::string           text;
    } cases[] = {
        {0, {MSG_ITEM_LIST_NEXT, MSG_ITEM_LIST_MORE}, -1, "<no box>"},
        {-1, {}, -1, "<no box>"},
        {-4, {}, 17, ""},
        {-19, {}, 18, ""},
        {-5, {}, 1, "不能装备异性服装"},
        {11, {MSG_ITEM_LIST_MORE}, 1, "恭喜您获得小喇叭，请查收邮件"},
        {-99, {}, 1, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.result);
        m_sent.clear();
        CMsg reply = IntsMsg(MSG_ITEM_USED, {c.result});
        if (c.result == 0) {
            reply = IntsMsg(MSG_ITEM_USED, {0, 0});
        }
        Route(reply);
        EXPECT_EQ(SentIds(), c.sent);
        EXPECT_EQ(BoxKind(), c.kind);
        if (c.kind == 1) {
            EXPECT_EQ(BoxText(), c.text);
        }
        m_ui.CloseMessageBox();
    }
}

TEST_F(HouseCabinetTest, GiftPacksOpenTheirWindowAndExpiredGiftsDoNothing) {
    OpenWith({{MAN_COAT},
              {GIFT_SET, Dlg::IN_GIFT_BOX},
              {GIFT_PLAIN, Dlg::IN_GIFT_BOX},
              {GIFT_PLAIN, Dlg::IN_GIFT_BOX, 0, 1}});
    m_dlg->OnTabClick(Control("gift"));
    m_dlg->OnCabinetButtonDblClick(0);
    EXPECT_EQ(BoxText(), "商品列表尚未下载完毕,请稍候再续费");
    m_ui.CloseMessageBox();
    BuildCatalogue({{MAN_COAT, 100}}, 0, {GIFT_SET});

    m_dlg->OnCabinetButtonDblClick(2);  // expired
    EXPECT_TRUE(m_sent.empty());
    m_dlg->OnCabinetButtonDblClick(0);
    EXPECT_TRUE(m_sent.empty());
    EXPECT_TRUE(Shown("OpenWin"));
    EXPECT_FALSE(Shown("HouseCabinetWin"));
    EXPECT_EQ(Text("num_1"), "x 3");
    EXPECT_EQ(Text("num_2"), "");
    m_dlg->OnNotOpenClick();
    EXPECT_TRUE(m_sent.empty());
    EXPECT_TRUE(Shown("HouseCabinetWin"));
    m_dlg->OnCabinetButtonDblClick(0);
    m_dlg->OnOpenClick();
    ASSERT_EQ(SentIds(), std::vector<uint16_t>{MSG_ITEM_USE});
    EXPECT_EQ(BodyValue(m_sent[0]), GIFT_SET);
    EXPECT_FALSE(Shown("OpenWin"));
    m_sent.clear();
    m_dlg->OnCabinetButtonDblClick(1);  // not a set: used at once
    ASSERT_EQ(SentIds(), std::vector<uint16_t>{MSG_ITEM_USE});
    EXPECT_EQ(BodyValue(m_sent[0]), GIFT_PLAIN);
}

TEST_F(HouseCabinetTest, OnlyPermanentItemsSplitAndTheSplitClosesWithTheRequest) {
    OpenWith({{MAN_COAT}, {MAN_HAIR, Dlg::IN_WARDROBE, 0, 0, "永久"}});
    m_dlg->OnSplitClick();  // nothing selected
    EXPECT_EQ(m_ui.GetMessageBox(), nullptr);
    m_dlg->OnCabinetButtonRClick(0);
    EXPECT_TRUE(Shown("Formal_Pop_Menu"));
    EXPECT_EQ(Text("Formal_Pop0"), "拆分道具");
    EXPECT_FALSE(Shown("Formal_Pop1"));
    m_dlg->OnSplitMenuClick();
    EXPECT_EQ(BoxText(), "对不起，只可拆分永久商品");
    EXPECT_FALSE(m_dlg->IsClosed());
    m_ui.CloseMessageBox();

    m_dlg->OnCabinetButtonClick(1);
    m_dlg->OnSplitClick();
    const Dlg::DepartRequest& request = m_dlg->GetDepartRequest();
    EXPECT_EQ(request.asked, 1);
    EXPECT_EQ(request.itemCode, MAN_HAIR);
    EXPECT_EQ(request.selected, 1);
    EXPECT_EQ(Codes(request.shown), (std::vector<int32_t>{MAN_COAT, MAN_HAIR}));
    for (int i = 0; i < 12 && !m_dlg->IsClosed(); ++i) {
        Frame(50);
        m_dlg->Run();
    }
    EXPECT_TRUE(m_dlg->IsClosed());
}

TEST_F(HouseCabinetTest, SpaceIsBoughtThroughTheGuardAndItsReplyCountsThePages) {
    OpenWith({{MAN_COAT}});
    m_dlg->OnBuySpaceClick();
    EXPECT_EQ(BoxKind(), 3);
    EXPECT_EQ(BoxText(), "是否花费1000G币扩充空间？");
    Answer(C::CTL_CANCEL);
    EXPECT_TRUE(m_sent.empty());
    m_dlg->OnBuySpaceClick();
    Answer(C::CTL_OK);
    ASSERT_EQ(SentIds(), std::vector<uint16_t>{MSG_STORAGE_EXPAND});
    EXPECT_EQ(BodyValue(m_sent[0]), 200);
    m_sent.clear();
    m_dlg->OnBuySpaceConfirm(NOTICE_OK);  // no prompt open
    EXPECT_TRUE(m_sent.empty());

    Guard().m_hasPassword = 1;  // held for the password
    m_dlg->OnBuySpaceClick();
    m_dlg->OnBuySpaceConfirm(NOTICE_OK);
    EXPECT_TRUE(m_sent.empty());
    EXPECT_EQ(Guard().CountHeld(), 1u);
    EXPECT_TRUE(CSecurityPassword::IsGuardedId(MSG_STORAGE_EXPAND));
    m_ui.CloseMessageBox();

    Route(IntsMsg(MSG_STORAGE_EXPANDED, {200, 0, 1000, 37}));
    EXPECT_EQ(m_dlg->GetPageCount(), 5);
    EXPECT_EQ(Text("lblPage"), "1 / 5");
    EXPECT_EQ(BoxText(), "花费 1000 G币\r\n服装空间增加到37格");
    EXPECT_EQ(Text("Money_G"), "4000");
    m_ui.CloseMessageBox();
    Route(IntsMsg(MSG_STORAGE_EXPANDED, {100, 0, 500, 50}));
    EXPECT_EQ(m_dlg->GetPageCount(), 5);
    EXPECT_EQ(Me().wardrobeSlots, 50);
    EXPECT_EQ(BoxText(), "花费 500 G币\r\n衣柜容量已扩充至50格");
    m_ui.CloseMessageBox();
    Route(IntsMsg(MSG_STORAGE_EXPANDED, {200, -1}));
    EXPECT_EQ(BoxText(), "G币不足或空间已达到最大数量，购买空间失败");
}

// --- renewal and sale ---------------------------------------------------------------------------

TEST_F(HouseCabinetTest, TheRenewalWindowListsOptionsAt88PercentAndRenewsThroughTheGuard) {
    OpenWith({{MAN_COAT, Dlg::IN_WARDROBE, 0, 1, "0天", 0},
              {MAN_HAIR, Dlg::IN_WARDROBE, 0, 1, "0天", 6}});
    m_dlg->OnCabinetButtonDblClick(0);
    EXPECT_EQ(BoxText(), "商品列表尚未下载完毕,请稍候再续费");
    m_ui.CloseMessageBox();
    BuildCatalogue({{MAN_COAT, 100}, {MAN_COAT, 250}, {MAN_COAT, 5}, {MAN_COAT, 0}}, 0, {});

    m_dlg->OnCabinetButtonDblClick(0);
    EXPECT_TRUE(m_sent.empty()) << "an expired item is renewed, not worn";
    EXPECT_TRUE(Shown("RenewWin"));
    EXPECT_FALSE(Shown("HouseCabinetWin"));
    EXPECT_TRUE(Shown("back1"));
    EXPECT_TRUE(Shown("price"));
    EXPECT_EQ(Text("G_count"), "5000 G");
    EXPECT_EQ(m_dlg->GetPriceOptionCount(), 4);
    auto* const list = dynamic_cast<Ctl2D::CCtlReportList*>(Control("price_list"));
    ASSERT_NE(list, nullptr);
    std::vector<std::string> rows;
    for (int32_t r = 0; r < list->GetItemCount(); ++r) {
        std::string text;
        list->GetCellText(r, 0, &text);
        rows.push_back(GbkToUtf8(text));
    }
    EXPECT_EQ(rows.size(), 4u);
    std::string all;
    for (const std::string& r : rows) {
        all += r + "|";
    }
    for (const char* price : {"88", "220", "4", "1"}) {
        EXPECT_NE(all.find(price), std::string::npos) << price << " in " << all;
    }
    const uint32_t first = m_dlg->GetPriceOptionId();
    m_dlg->OnPriceRowSelect(2);
    EXPECT_NE(m_dlg->GetPriceOptionId(), first);
    EXPECT_EQ(Text("CurPrice"), rows[2]);
    m_dlg->OnPriceRowSelect(9);  // no such row: only hides the list
    EXPECT_EQ(Text("CurPrice"), rows[2]);

    Guard().m_hasPassword = 1;
    m_dlg->OnRenewClick();
    EXPECT_TRUE(m_sent.empty());
    EXPECT_TRUE(CSecurityPassword::IsGuardedId(MSG_ITEM_RENEW));
    Guard().m_hasPassword = 0;
    m_dlg->OnRenewClick();
    ASSERT_EQ(SentIds(), std::vector<uint16_t>{MSG_ITEM_RENEW});
    EXPECT_EQ(m_sent[0].GetBodySize(), 4u);
    EXPECT_EQ(BodyValue(m_sent[0]), m_dlg->GetPriceOptionId());
    m_sent.clear();

    // A result for another item only closes the window.
    Route(IntsMsg(MSG_ITEM_RENEWED, {0, 3, MAN_HAIR}));
    EXPECT_TRUE(m_sent.empty());
    EXPECT_EQ(m_ui.GetMessageBox(), nullptr);
    EXPECT_FALSE(Shown("RenewWin"));
    EXPECT_TRUE(Shown("HouseCabinetWin"));

    const struct {
        int32_t     fame;
        std::string text;
    } cases[] = {{0, "续费成功"}, {3, "续费成功\n(本次续费使您获得3知名度)"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fame);
        m_sent.clear();
        Route(IntsMsg(MSG_ITEM_RENEWED, {0, c.fame, MAN_COAT}));
        EXPECT_EQ(SentIds(), (std::vector<uint16_t>{MSG_ITEM_LIST_NEXT, MSG_ITEM_LIST_MORE,
                                                    MSG_PURCHASE_REFRESH}));
        EXPECT_EQ(BoxText(), c.text);
        m_ui.CloseMessageBox();
    }
    Route(IntsMsg(MSG_ITEM_RENEWED, {-3}));
    EXPECT_EQ(BoxText(), "G币/M币不足，续费失败：");
    m_ui.CloseMessageBox();

    // A gold-leaf item: the other background and the leaves in place of G coins.
    Me().goldLeaves = 42;
    m_dlg->OnNotRenew();
    m_dlg->OnCabinetButtonDblClick(1);
    EXPECT_EQ(BoxText(), "对不起，该商品暂时缺货，无法续买");
    m_ui.CloseMessageBox();
    m_dlg->OpenRenewWin(0, true);
    EXPECT_TRUE(Shown("back2"));
    EXPECT_FALSE(Shown("back1"));
    EXPECT_EQ(Text("G_count"), "42 金叶子");
}

CMsg Offer(const std::string& name, int32_t sale, int16_t days, uint8_t currency, int32_t price) {
    return MsgWriter(MSG_ITEM_SALE_PRICE)
        .i32(0)
        .str(name)
        .i32(sale)
        .i16(days)
        .u8(currency)
        .i32(price)
        .Get();
}

TEST_F(HouseCabinetTest, OffersRenewWhilePendingAndSellOtherwise) {
    OpenWith({{MAN_COAT, Dlg::IN_WARDROBE, 0, 1, "0天", 0}, {MAN_HAIR}});
    BuildCatalogue({{MAN_COAT, 100}}, 0, {});
    m_dlg->OnCabinetButtonDblClick(0);  // the window opens and the renewal is pending
    m_dlg->OnNotRenew();
    ASSERT_EQ(m_dlg->IsRenewPending(), 1);

    Route(Offer(Gbk("%s%n衣"), 10, 30, 0, 500));
    EXPECT_EQ(BoxKind(), 3);
    EXPECT_EQ(BoxText(), "该物品已到期，花费500G币可继续使用30天");
    EXPECT_EQ(m_dlg->IsRenewPending(), 0);
    Answer(C::CTL_OK);
    ASSERT_EQ(SentIds(), std::vector<uint16_t>{MSG_ITEM_RENEW});
    EXPECT_EQ(m_sent[0].GetBodySize(), 2u);
    EXPECT_EQ(BodyValue(m_sent[0]), Dlg::IN_WARDROBE);  // the wardrobe's items' position
    m_sent.clear();

    // Not pending: a sale offer whose name is text, never a format.
    m_dlg->OnCabinetButtonClick(1);
    Route(Offer(Gbk("%s%n衣"), 300, 0, 0, 0));
    EXPECT_EQ(BoxText(), "%s%n衣出售价格：300G币");
    EXPECT_EQ(m_dlg->GetSalePrice(), 300);
    Answer(C::CTL_OK);
    ASSERT_EQ(SentIds(), std::vector<uint16_t>{MSG_ITEM_SELL});
    EXPECT_EQ(BodyValue(m_sent[0]), Dlg::IN_WARDROBE);
    EXPECT_EQ(m_dlg->GetSelection(), -1);

    Route(MsgWriter(MSG_ITEM_SOLD).u16(Dlg::IN_WARDROBE).i32(0).Get());
    EXPECT_EQ(Me().gMoney, 5300);
    EXPECT_EQ(Text("Money_G"), "5300");
    EXPECT_EQ(Codes(m_dlg->GetShownList()), std::vector<int32_t>{MAN_COAT});
    m_ui.CloseMessageBox();  // the answered box still closes, and holds the wardrobe till then
    EXPECT_EQ(EnabledSlots(), 1);

    // An unmatched position still credits the price.
    m_dlg->OnCabinetButtonClick(0);
    Route(Offer("x", 50, 0, 0, 0));
    Route(MsgWriter(MSG_ITEM_SOLD).u16(99).i32(0).Get());  // sold from nowhere
    EXPECT_EQ(Me().gMoney, 5350);
    m_ui.CloseMessageBox();

    // A zero renewal price cannot renew and leaves no renewal index.
    m_dlg->StartRenewal(0, false);
    m_dlg->OnNotRenew();
    Route(Offer("x", 0, 30, 1, 0));
    EXPECT_EQ(BoxText(), "该物品不能续费");
    EXPECT_EQ(m_dlg->GetRenewIndex(), -1);
    m_ui.CloseMessageBox();

    // A short offer changes nothing; an overlong name is cut on a whole character.
    Route(MsgWriter(MSG_ITEM_SALE_PRICE).i32(0).str("x").Get());
    EXPECT_EQ(m_ui.GetMessageBox(), nullptr);
    std::string longName;
    for (int i = 0; i < 200; ++i) {
        longName += Gbk("衣");
    }
    Route(Offer("a" + longName, 1, 0, 0, 0));
    EXPECT_EQ(BoxText().find("出售价格"), std::string("a").size() + 129 * 3);
}

// --- the test server's script -------------------------------------------------------------------

class WardrobeScript : public CItemDlgScript<HouseCabinetTest> {};

TEST_F(WardrobeScript, EachActionMeetsItsReplyInTurn) {
    RunScript("wardrobe.lua", [this] {
        SetGameLinks({});  // the catalogue is the test's own: its requests go nowhere
        BuildCatalogue({{MAN_HAIR, 100}}, 0, {});
        SetGameLinks(ConnectionLinks());
        Open();
        ASSERT_TRUE(Pump([this] { return m_items.IsWhole() && Enabled("coat"); }));
        ASSERT_EQ(Codes(m_dlg->GetShownList()),
                  (std::vector<int32_t>{MAN_COAT, MAN_HAIR, WOMAN_ONE}));
        EXPECT_EQ(m_dlg->GetGiftList().size(), 1u);

        m_dlg->OnCabinetButtonDblClick(0);  // the worn coat comes off
        ASSERT_TRUE(Pump([this] { return m_items.GetListsStarted() == 2 && m_items.IsWhole(); }));

        m_dlg->OnBuySpaceClick();
        m_dlg->OnBuySpaceConfirm(NOTICE_OK);
        ASSERT_TRUE(Pump([this] { return m_dlg->GetPageCount() == 4; }));
        m_ui.CloseMessageBox();

        m_dlg->OnCabinetButtonDblClick(1);  // the expired hair: its renewal window
        ASSERT_TRUE(Shown("RenewWin"));
        m_dlg->OnRenewClick();
        ASSERT_TRUE(Pump([this] { return m_items.GetListsStarted() == 3 && m_items.IsWhole(); }));

        ASSERT_TRUE(Pump([this] { return BoxKind() == 3; }));  // the renewal offer
        m_dlg->OnRenewConfirm(NOTICE_OK);
        ASSERT_TRUE(Pump([this] { return m_dlg->IsRenewPending() == 0 && !Shown("RenewWin"); }));

        m_dlg->OnCabinetButtonClick(2);
        ASSERT_TRUE(Pump([this] { return m_dlg->GetSalePrice() == 300; }));  // the sale offer
        m_dlg->OnSellConfirm(NOTICE_OK);
        ASSERT_TRUE(Pump([this] { return Me().gMoney == 5300 - 1000; }));
    });
}

}  // namespace
}  // namespace house_cabinet_test
