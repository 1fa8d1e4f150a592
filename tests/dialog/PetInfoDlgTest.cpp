// The partner-pet dialog on its sample layout with the test as the server: the pet list and the
// item list it reads, the panel each pet fills, the pages, the actions and what they send, the
// bubble cycle and the countdown on the hand clock, and the outing result's items one at a time.

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "2DControl/CtlLabel.h"
#include "2DControl/CtlProgressBar.h"
#include "2DControl/CtlTip.h"
#include "MsgWriter.h"
#include "NoticeFixture.h"
#include "ScriptSessionSupport.h"
#include "TestPaths.h"
#include "dialog/notice/NoticeDlg.h"
#include "dialog/pet/PetInfoDlg.h"
#include "dialog/pet/PetTables.h"
#include "dialog/pet/RiskResultDlg.h"
#include "gamedata/chat/WordFilter.h"
#include "gamedata/item/ItemInfo.h"
#include "gamedata/pet/PetNotices.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "gamedata/player/SecurityPassword.h"
#include "net/InstanceMgr.h"
#include "net/Msg.h"
#include "net/MsgIds.h"
#include "net/NetHandler.h"
#include "platform/Gbk.h"

namespace pet_info_test {
namespace {

// WritePet puts this value in all thirteen 32-bit fields that follow the stage byte, so no sample
// pet differs in them. It is the largest int32_t.
constexpr int32_t EMPTY = 0x7FFFFFFF;

// The defaults make a complete pet, so a test names just the fields it depends on. Designated
// initializers must follow the order of declaration, which means that moving a field here can stop
// the tests from compiling.
struct Pet {
    int32_t     id      = 1;
    const char* name    = "小白";
    int32_t     kind    = 1000124;
    const char* expiry  = "2027年5月1日";
    // The panel tests give these values their meaning: 0 shows the resting mark, 1 makes the pet
    // the carried one, 2 shows the claim button and 3 is out on an adventure. PetList also looks
    // for 3 to decide whether a trailing field follows.
    uint8_t     state   = 0;
    uint8_t     level   = 10;
    int32_t     exp     = 0;
    int16_t     hunger  = 60;
    int16_t     mood    = 50;
    int16_t     vigour  = 80;
    uint8_t     stage   = 0;
    uint8_t     expired = 0;
    uint32_t    learned = 0;
};

// The record has no tags or separators, so the order and width of each field are the format
// itself. Writing hunger as four bytes instead of two, for example, would shift every field after
// it and the next pet too.
void WritePet(MsgWriter& msg, const Pet& p) {
    msg.i32(p.id).str(Gbk(p.name)).i32(p.kind).str(Gbk(p.expiry));
    msg.u8(p.state).u8(p.level).i32(p.exp).i16(p.hunger).i16(p.mood).i16(p.vigour).u8(p.stage);
    msg.i32s(std::vector<int32_t>(13, EMPTY));
    msg.u8(p.expired).u32(p.learned).u32(0);  // nothing extra
}

// A pet list with its trailing fields as the server adds them.
CMsg PetList(const std::vector<Pet>& pets, uint32_t adventure = 0, uint32_t minutes = 0) {
    MsgWriter msg(MSG_OWN_PET_CHANGED);
    // The count is one byte, unlike the four-byte count of the item list, so a list of more than
    // 255 pets would wrap round here.
    msg.u8(static_cast<uint8_t>(pets.size()));
    bool outing = false, monster = false;
    for (const Pet& p : pets) {
        WritePet(msg, p);
        // Both flags are gathered over the whole list, so two pets out or two monster pets still
        // add one field each, after the last record.
        outing  = outing || p.state == 3;
        monster = monster || IsMonsterPetKind(p.kind);
    }
    // The two trailing fields are told apart by position alone: the adventure value comes first,
    // then the minutes. A value is dropped when no pet calls for it, so PetList({monster}, 0, 9)
    // writes just the 9 and PetList({resting pet}, 12) writes neither.
    if (outing) {
        msg.u32(adventure);
    }
    if (monster) {
        msg.u32(minutes);
    }
    return msg.Get();
}

// Tests fill this by position, and the order here is not the order on the wire. {1052001, 1, 1, 0,
// "裙子"} is a count of 1, expired, not worn; the name comes last here but goes out before the level
// and the worn byte.
struct Item {
    int32_t     code;
    uint16_t    count   = 1;
    uint8_t     expired = 0;
    uint8_t     worn    = 0;
    const char* name    = "饼干";
};

// The remaining time, currency and level are the same for each entry, so a test can't vary them
// through Item. The strings are converted to GBK because the dialog reads the game's encoding
// while the literals here are UTF-8.
CMsg ItemList(const std::vector<Item>& items) {
    MsgWriter msg(MSG_PET_ITEM_LIST);
    msg.i32(static_cast<int32_t>(items.size()));
    for (const Item& e : items) {
        const uint8_t  currency = 1;
        const uint16_t level    = 3;
        msg.i32(e.code).u16(e.count).u8(e.expired).str(Gbk("30天")).u8(currency).str(Gbk(e.name));
        msg.u16(level).u8(e.worn);
    }
    return msg.Get();
}

class PetInfoTest : public CNoticeFixture {
protected:
    PetInfoTest() {
        PrepareSet("PetInfoDlg");
        PrepareSet("PetExpr");
        PrepareLayout("PetInfoDlg/PetInfoDlg.xml");
        PrepareLayout("lobbydlg/RiskResultDlg.xml");
        PrepareLayout("Tips/sample.xml");
        PrepareSet("lobbydlg");
        CPlayerInfo local;
        std::strcpy(local.nickname, "Me");
        local.gMoney = 5000;
        local.mMoney = 700;
        m_players.AddPlayer(local, true, true);
        // The password guard is one object for the whole process, so whatever an earlier test left
        // in it has to go before this one starts.
        Guard().ResetSession();
        SecurityPasswordHooks hooks;
        // The hook counts the requests for the password dialog instead of opening one, and a test
        // then plays the player by calling the guard itself. The message box hook swallows the
        // guard's own boxes, so BoxText sees those of the dialog under test.
        hooks.openDialog  = [this] { ++m_passwordDialogs; };
        hooks.accountName = [] { return std::string("acct"); };
        hooks.messageBox  = [](int, const std::string&, std::function<void(int)>) {};
        Guard().SetHooks(std::move(hooks));
    }
    // The dialog goes first, while the guard and its hooks are still in place. The hooks must then
    // be cleared because one of them captures this fixture and the guard outlives it. The word
    // list is static too, and a list left behind would filter names in later tests.
    ~PetInfoTest() override {
        m_dlg.reset();
        Guard().ResetSession();
        Guard().SetHooks({});
        CWordFilter::SetList("");
    }

    static CSecurityPassword& Guard() { return CSecurityPassword::GetInstance(); }
    CPlayerInfo&              Me() { return *m_players.GetLocalPlayer(); }

    // The dialog built, with this list and these items, and nothing sent yet.
    CPetInfoDlg& Open(const std::vector<Pet>& pets, const std::vector<Item>& items = {},
                      uint32_t adventure = 0, uint32_t minutes = 0) {
        // A second call builds the new dialog before the assignment deletes the old one, and any
        // reference returned earlier then dangles. Tests that open twice therefore take the new
        // reference or go through m_dlg.
        m_dlg = std::make_unique<CPetInfoDlg>();
        m_dlg->Run();
        EXPECT_TRUE(m_dlg->IsCreated());
        // Exactly one request may be in the record at this point, which also means that a test
        // must not open again with messages of its own still in m_sent.
        EXPECT_EQ(SentIds(), std::vector<uint16_t>{MSG_PET_LIST_REQUEST});
        Route(PetList(pets, adventure, minutes));
        Route(ItemList(items));
        // Reading the pet list makes the dialog send follow-up requests. They are dropped here so
        // that a test's expectations start from nothing.
        m_sent.clear();
        m_sentFlags.clear();
        return *m_dlg;
    }
    void Route(CMsg msg) {
        // Clear puts the read position back to the start and keeps the body, as the tests that
        // read a sent message after calling it show. The message is taken by value, so the same
        // one can be routed or compared again.
        msg.Clear();
        m_dlg->OnMsg(&msg);
    }
    Ctl2D::CCtlEventSink* Control(const std::string& name) { return m_ui.FindControl(name); }
    // A control that doesn't exist counts as not shown, so a misspelt name passes an EXPECT_FALSE
    // without a word. The same holds for Enabled.
    bool                  Shown(const std::string& name) {
                         const Ctl2D::CCtlEventSink* const c = Control(name);
                         return c != nullptr && c->IsShownFlag();
    }
    bool Enabled(const std::string& name) {
        const Ctl2D::CCtlEventSink* const c = Control(name);
        return c != nullptr && !c->IsDisabled();
    }
    std::string Text(const std::string& name) {
        auto* const label = dynamic_cast<Ctl2D::CCtlLabel*>(Control(name));
        return label != nullptr ? GbkToUtf8(label->GetText()) : "<none>";
    }
    std::string Tip(const std::string& name) {
        const Ctl2D::CCtlEventSink* const c   = Control(name);
        const Ctl2D::CCtlTip* const       tip = c != nullptr ? c->GetTipWindow() : nullptr;
        return tip != nullptr ? GbkToUtf8(tip->GetText()) : "<no tip>";
    }
    // The -1 for a missing bar keeps it apart from a bar that really stands at 0, which several
    // checks expect.
    int32_t Bar(const std::string& name) {
        auto* const bar = dynamic_cast<Ctl2D::CCtlProgressBar*>(Control(name));
        return bar != nullptr ? bar->GetPos() : -1;
    }
    std::string BoxText() {
        return m_ui.GetMessageBox() != nullptr ? GbkToUtf8(m_ui.GetMessageBox()->GetText())
                                               : "<no box>";
    }
    // The assertion leaves this helper alone, not the calling test, which goes on after the
    // failure is recorded.
    void Answer(int32_t code) {
        ASSERT_NE(m_ui.GetMessageBox(), nullptr);
        m_ui.GetMessageBox()->Answer(code);
    }
    std::vector<uint8_t> Body(size_t i) const {
        const CMsg& msg = m_sent.at(i);
        const auto* b   = static_cast<const uint8_t*>(msg.GetBody());
        return std::vector<uint8_t>(b, b + msg.GetBodySize());
    }
    // Slots are numbered from 1 in the layout but from 0 in OnSlotDoubleClick, so slot 2 there is
    // CabinetButton3 here.
    int EnabledSlots() {
        int n = 0;
        for (int i = 1; i <= 8; ++i) {
            n += Enabled("CabinetButton" + std::to_string(i)) ? 1 : 0;
        }
        return n;
    }

    CPlayerInfoMgr               m_players;
    std::unique_ptr<CPetInfoDlg> m_dlg;
    int                          m_passwordDialogs = 0;
};

// --- the pet list -------------------------------------------------------------------------------

TEST_F(PetInfoTest, AnEmptyListFreesEverySlotAndStillAsksForTheItems) {
    // One pet is carried and the other is not, so the empty list has two slots and the carried pet
    // to take away.
    Open({{.id = 1, .state = 1}, {.id = 2}});
    ASSERT_NE(Me().GetCarriedPet(), nullptr);
    Route(PetList({}));
    EXPECT_EQ(SentIds(),
              (std::vector<uint16_t>{MSG_PLAYER_INFO_REQUEST, MSG_PET_ITEM_LIST_REQUEST}));
    EXPECT_EQ(m_sentFlags, (std::vector<int>{0, 1}));
    EXPECT_EQ(Me().GetPet(0), nullptr);
    EXPECT_EQ(Me().GetPet(1), nullptr);
    EXPECT_EQ(Me().GetCarriedPet(), nullptr);
    EXPECT_EQ(Me().petCount, 0);
    EXPECT_FALSE(Shown("petname"));
}

TEST_F(PetInfoTest, AShorterListFreesTheSlotsPastItAndRaisesTheTopLevelAfresh) {
    Open({{.id = 1, .level = 30}, {.id = 2, .level = 5}, {.id = 3}});
    EXPECT_EQ(Me().maxPetLevel, 30);
    // The list replaces the old one instead of adding to it. The top level has to start again from
    // nothing, since a running maximum would stay at 30 although the one pet left has level 4.
    Route(PetList({{.id = 7, .level = 4}}));
    ASSERT_NE(Me().GetPet(0), nullptr);
    EXPECT_EQ(Me().GetPet(0)->petId, 7);
    EXPECT_EQ(Me().GetPet(1), nullptr);
    EXPECT_EQ(Me().GetPet(2), nullptr);
    EXPECT_EQ(Me().maxPetLevel, 4);
    EXPECT_FALSE(Shown("prev")) << "one pet: nothing to step through";
    Route(PetList({{.id = 7}, {.id = 8}}));
    EXPECT_TRUE(Shown("prev") && Shown("next")) << "a second pet again";
}

TEST_F(PetInfoTest, TheSelectionStaysWithoutACarriedPetAndFindsTheCarriedOneOtherwise) {
    CPetInfoDlg& dlg = Open({{.id = 1}, {.id = 2}, {.id = 3}});
    dlg.OnNext();
    dlg.OnNext();
    ASSERT_EQ(dlg.GetSelected(), 2);
    Route(PetList({{.id = 1}, {.id = 2}, {.id = 3}}));
    EXPECT_EQ(dlg.GetSelected(), 2) << "no pet carried";
    // Index 2 was selected and this list ends at index 1, so the selection has to move and takes
    // the carried pet at index 1. With two pets, the next step goes from 1 round to 0 and the step
    // back from 0 to 1.
    Route(PetList({{.id = 1}, {.id = 2, .state = 1}}));
    EXPECT_EQ(dlg.GetSelected(), 1) << "the selected slot emptied: the carried pet";
    dlg.OnNext();
    EXPECT_EQ(dlg.GetSelected(), 0) << "wraps";
    dlg.OnPrev();
    EXPECT_EQ(dlg.GetSelected(), 1);
}

TEST_F(PetInfoTest, MonsterPetsReadOneMinutesFieldAndARunningCountdownIsKept) {
    // Both kinds are monsters and share one minutes field, and the second pet is out, so the
    // message ends with 42 and then 3. Three minutes become 3 * 60000 = 180000 ms.
    CPetInfoDlg& dlg =
        Open({{.id = 1, .kind = 1000150}, {.id = 2, .kind = 1000151, .state = 3}}, {}, 42, 3);
    EXPECT_EQ(dlg.GetAdventureValue(), 42);
    EXPECT_EQ(dlg.GetCountdownRemaining(), 3 * 60000);
    EXPECT_TRUE(dlg.IsCountdownRunning());
    EXPECT_TRUE(Shown("win_gift_counter"));
    EXPECT_EQ(Me().GetPet(0)->isMonster, 1);
    // No pet is out this time, so the 9 follows the record directly. Taking it would make the
    // countdown 540000 ms; the 180000 ms already set must stay.
    Route(PetList({{.id = 1, .kind = 1000150}}, 0, 9));
    EXPECT_EQ(dlg.GetCountdownRemaining(), 3 * 60000) << "a countdown with a duration keeps it";
}

TEST_F(PetInfoTest, OverSixteenPetsAreReadWholeAndSixteenKept) {
    std::vector<Pet> pets(17);
    for (int32_t i = 0; i < 17; ++i) {
        pets[static_cast<size_t>(i)].id = 100 + i;
    }
    pets[16].state   = 3;  // only the seventeenth is out: its field still follows
    CPetInfoDlg& dlg = Open(pets, {}, 12);
    EXPECT_EQ(dlg.GetPetCount(), 16);
    // The ids run from 100 to 116, so the last slot kept holds 100 + 15. The adventure value comes
    // out as 12 only if the record of the dropped pet was read to its end as well.
    EXPECT_EQ(Me().GetPet(15)->petId, 115);
    EXPECT_EQ(dlg.GetAdventureValue(), 12);
}

TEST_F(PetInfoTest, AShortListOrItemListChangesNothing) {
    CPetInfoDlg& dlg   = Open({{.id = 1}, {.id = 2}}, {{1090000, 3}});
    // The new list would put pet 9 in slot 0 and free slot 1. Finding pets 1 and 2 still there
    // shows that nothing is stored until the whole message has been read.
    const CMsg   whole = PetList({{.id = 9}});
    Route(CutShort(whole, 1));
    EXPECT_EQ(Me().GetPet(0)->petId, 1);
    EXPECT_EQ(Me().GetPet(1)->petId, 2);
    // The message claims 1000 items and carries none. The one item from before must survive, and
    // no follow-up request may go out for a message that was refused.
    Route(IntsMsg(MSG_PET_ITEM_LIST, {1000}));
    EXPECT_EQ(dlg.GetConsumables().size(), 1u) << "a count past the body";
    EXPECT_TRUE(m_sent.empty());
}

TEST_F(PetInfoTest, TheItemListSortsConsumablesAndGarments) {
    // Seven entries go in and each page takes two, so at least three are on neither page although
    // GetAllItems keeps them. An entry with a count of 0 and codes close to the range ends are
    // among them on purpose: a change of the limits shows in the sizes.
    CPetInfoDlg& dlg = Open({{.id = 1}}, {{1090000, 2},
                                          {1090003, 0},
                                          {101031, 1},
                                          {1030005, 1},
                                          {1059999, 1},
                                          {1060000, 1},
                                          {1099999, 1}});
    EXPECT_EQ(dlg.GetAllItems().size(), 7u);
    EXPECT_EQ(dlg.GetConsumables().size(), 2u) << "counted food and the monster card";
    EXPECT_EQ(dlg.GetGarments().size(), 2u);
}

// --- requests -----------------------------------------------------------------------------------

TEST_F(PetInfoTest, TheOutingStateGoesAsFourBytesCarryAndRestAsOne) {
    // The four bytes of the id all differ, so the byte order is visible: 0x01020304 goes out as 4,
    // 3, 2, 1.
    CPetInfoDlg& dlg = Open({{.id = 0x01020304, .state = 0}});
    dlg.OnTakeOn();
    dlg.OnGoRest();
    dlg.OnGoRisk();
    // Carrying and resting are sent at once, while the outing asks first and sends on OK. Its
    // state 3 takes four bytes, which makes that body eight bytes long instead of five.
    Answer(NOTICE_OK);
    ASSERT_EQ(SentIds(), (std::vector<uint16_t>{MSG_PET_STATE_CHANGE, MSG_PET_STATE_CHANGE,
                                                MSG_PET_STATE_CHANGE}));
    EXPECT_EQ(Body(0), (std::vector<uint8_t>{4, 3, 2, 1, 1}));
    EXPECT_EQ(Body(1), (std::vector<uint8_t>{4, 3, 2, 1, 0}));
    EXPECT_EQ(Body(2), (std::vector<uint8_t>{4, 3, 2, 1, 3, 0, 0, 0}));
}

TEST_F(PetInfoTest, NoActionSendsWithoutASelectedPet) {
    CPetInfoDlg& dlg = Open({});
    dlg.OnTakeOn();
    dlg.OnGoRest();
    dlg.OnGoRisk();
    dlg.OnRenameOk();
    dlg.OnEvolutionOk();
    // The answer handlers are called directly because no box opens without a pet. Each must check
    // the selection again by itself, since a new list can empty the slots while a question is
    // still open.
    dlg.OnGoRiskAnswer(NOTICE_OK);
    dlg.OnAbandonAnswer(NOTICE_OK);
    dlg.OnRenewPetAnswer(NOTICE_OK);
    dlg.OnLearnAnswer(NOTICE_OK);
    dlg.OnUseItemAnswer(NOTICE_OK);
    EXPECT_TRUE(m_sent.empty());
}

TEST_F(PetInfoTest, ARenewalAsksForTheListThenTheRecordThenShowsTheFame) {
    Open({{.id = 5, .expired = 1}});
    // The third number is the fame gained, and it is the 15 in the box.
    Route(IntsMsg(MSG_PET_RENEWED, {0, 0, 15}));
    EXPECT_EQ(SentIds(), (std::vector<uint16_t>{MSG_PET_LIST_REQUEST, MSG_PLAYER_INFO_REQUEST}));
    EXPECT_EQ(m_sentFlags, (std::vector<int>{0, 1}));
    EXPECT_EQ(BoxText(), "续费成功\n(本次续费使您获得15知名度)");
}

TEST_F(PetInfoTest, SpendingAndGivingAPetAwayWaitForThePassword) {
    // With a password set, guarded messages wait in the guard instead of going out. The tests
    // without this line see them sent at once.
    Guard().m_hasPassword = 1;
    CPetInfoDlg& dlg      = Open({{.id = 5, .kind = 1000122, .level = 25, .stage = 1}});
    dlg.OnEvolve();
    EXPECT_EQ(Text("labelevolution"), "伙伴进化需要500M币，确定要进化吗？");
    EXPECT_TRUE(Shown("maonv2"));
    EXPECT_FALSE(Shown("maonv3"));
    dlg.OnEvolutionOk();
    EXPECT_TRUE(m_sent.empty()) << "held for the password";
    EXPECT_EQ(m_passwordDialogs, 1);
    std::string password = "secret";
    // The password goes to the server first and the held evolution follows when the result byte is
    // 0, so the two ids appear in that order. Nothing in the dialog has to be pressed a second
    // time.
    Guard().OnDialogOk(password);
    Guard().OnVerifyResult(MsgWriter(MSG_SECURITY_PASSWORD_RESULT).u8(0).Get());
    EXPECT_EQ(SentIds(), (std::vector<uint16_t>{MSG_SECURITY_PASSWORD, MSG_PET_EVOLVE}));
    for (const uint16_t id :
         {MSG_PET_ABANDON, MSG_PET_RENEW, MSG_PET_EVOLVE, MSG_PET_LEARN_MOTION, MSG_ITEM_RENEW}) {
        EXPECT_TRUE(CSecurityPassword::IsGuardedId(id)) << id;
    }
}

TEST_F(PetInfoTest, CancellingTheAbandonLeavesThePanelUsable) {
    CPetInfoDlg& dlg = Open({{.id = 5, .state = 2}});
    EXPECT_TRUE(Shown("claim"));
    dlg.OnClaim();
    EXPECT_TRUE(Enabled("PetInfo")) << "claiming locks nothing";
    EXPECT_TRUE(m_sent.empty());
    dlg.OnAbandon();
    EXPECT_EQ(BoxText(), "确定要遗弃伙伴小白吗?");
    // The panel is disabled by hand so that the check after the cancel can't pass just because
    // nothing had locked it.
    Control("PetInfo")->Enable(false);
    Answer(NOTICE_CANCEL);
    Settle();  // the box gives the layer back once it has closed
    EXPECT_TRUE(Enabled("PetInfo"));
    EXPECT_TRUE(m_sent.empty());
}

TEST_F(PetInfoTest, AFilteredNameIsRefusedAndAClearOneSendsTheCard) {
    // The list is one word to a line in GBK, the encoding of the text in the edit box. The name
    // tried below has the word inside it, so a comparison of whole names would not catch it.
    CWordFilter::SetList(Gbk("坏蛋\n"));
    CPetInfoDlg& dlg = Open({{.id = 5}}, {{CPetInfoDlg::RENAME_CARD, 1}});
    dlg.OnTab(CPetInfoDlg::Tab::Consumables);
    // Double-clicking the rename card opens the naming panel in place of the usual question. The
    // request leaves from OnRenameOk.
    dlg.OnSlotDoubleClick(0);
    EXPECT_TRUE(Shown("PetChangename"));
    EXPECT_EQ(Text("lastpetname"), "小白");
    auto* const edit = dynamic_cast<Ctl2D::CCtlEdit*>(Control("Petname"));
    ASSERT_NE(edit, nullptr);
    edit->GetTextEngine()->SetText(Gbk("大坏蛋").c_str());
    dlg.OnRenameOk();
    EXPECT_EQ(BoxText(), "伙伴名含有非法字符");
    EXPECT_TRUE(m_sent.empty());
    edit->GetTextEngine()->SetText(Gbk("%s%n").c_str());
    dlg.OnRenameOk();
    ASSERT_EQ(SentIds(), std::vector<uint16_t>{MSG_PET_USE_ITEM});
    CMsg sent = m_sent[0];
    sent.Clear();
    int32_t     card = 0, pet = 0;
    std::string name;
    // The rename uses the same message id as feeding a pet. Card code and pet id come first in
    // both, and the new name follows here as a third field.
    sent.ReadData(&card, 4).ReadData(&pet, 4);
    sent >> name;
    EXPECT_EQ(card, CPetInfoDlg::RENAME_CARD);
    EXPECT_EQ(pet, 5);
    EXPECT_EQ(name, "%s%n") << "a name is an argument, never a format";
}

TEST_F(PetInfoTest, RenewalPricesByKind) {
    const struct {
        int32_t kind, price;
    } cases[] = {{1000000, 6300}, {1000008, 5100},  {1000122, 7600}, {1000131, 7180},
                 {1000168, 1},    {1000310, 18000}, {1000121, 0},    {42, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(pettables::RenewalPrice(c.kind), c.price) << c.kind;
    }
    // A kind without a price, such as 1000121, gives 0. The question is still asked and names 0 as
    // the cost.
    CPetInfoDlg& dlg = Open({{.id = 5, .kind = 1000121, .expired = 1}});
    dlg.OnRenewPet();
    EXPECT_EQ(BoxText(), "您的伙伴已到期，花费0M币，就能永久拥有伙伴小白!");
}

// --- the panel ----------------------------------------------------------------------------------

TEST_F(PetInfoTest, ThePanelFollowsThePetsStateAndValues) {
    // State 0 appears three times to show that expiry outranks it: the expired pet shows its own
    // mark and not the resting one. An expired monster pet has the mark but no renewal button.
    const struct {
        const char* name;
        Pet         pet;
        const char* shownMark;
        bool        renew;
    } cases[] = {
        {"carried", {.state = 1}, "xiedaiing", false},
        {"resting", {.state = 0}, "resting", false},
        {"expired", {.state = 0, .expired = 1}, "guoqi", true},
        {"expired monster", {.kind = 1000150, .state = 0, .expired = 1}, "guoqi", false},
        {"out", {.state = 3}, "risking", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Open({c.pet});
        for (const char* mark : {"xiedaiing", "resting", "risking", "guoqi"}) {
            // Each mark is checked in every case, so two marks shown together fail as surely as
            // none.
            EXPECT_EQ(Shown(mark), std::string(mark) == c.shownMark) << mark;
        }
        EXPECT_EQ(Shown("xufei"), c.renew);
    }
}

TEST_F(PetInfoTest, ExpiryLevelAndBars) {
    Open({{.expiry = "2031年1月1日", .level = 0, .exp = 50, .hunger = 30, .mood = 90}});
    // A date of 2031年1月1日 is shown as permanent, while the same day in 2030, used below, is
    // printed as it stands.
    EXPECT_EQ(Tip("PetTip"), "到期日期：永久");
    EXPECT_EQ(Bar("pro_exp"), 0) << "level 0 has no experience row";
    EXPECT_TRUE(Shown("pro_hunger"));
    EXPECT_FALSE(Shown("pro_hunger2"));
    EXPECT_EQ(Tip("pro_hunger"), "饥饿");
    EXPECT_EQ(Tip("pro_happy"), "很高兴");
    Open({{.expiry = "2030年1月1日", .level = 50, .exp = 50, .hunger = 90}});
    EXPECT_EQ(Tip("PetTip"), "到期日期：2030年1月1日");
    // The experience table ends at level 49, whose row is 2220. Level 50 has no row, so the bar
    // stays at 0 as it does for level 0.
    EXPECT_EQ(Bar("pro_exp"), 0) << "past the table";
    EXPECT_EQ(Tip("pro_hunger"), "吃得很撑");
    Open({{.level = 10, .exp = 102}});
    EXPECT_EQ(Bar("pro_exp"), 50);
    EXPECT_EQ(pettables::ExperienceForLevel(49), 2220);
    EXPECT_EQ(pettables::ExperienceForLevel(20), 522);
}

TEST_F(PetInfoTest, EvolutionOpensFromLevelTwentyAtStageOneAndFortyAtStageTwo) {
    const struct {
        uint8_t stage, level;
        bool    enabled;
    } cases[] = {{0, 45, false}, {1, 19, false}, {1, 20, true},
                 {2, 39, false}, {2, 40, true},  {3, 50, false}};
    for (const auto& c : cases) {
        Open({{.kind = 1000122, .level = c.level, .stage = c.stage}});
        EXPECT_EQ(Enabled("elevel1"), c.enabled) << int(c.stage) << "/" << int(c.level);
    }
}

// --- the pages ----------------------------------------------------------------------------------

TEST_F(PetInfoTest, TheMovesPageShowsTheKindsMovesFromItsOffset) {
    CPetInfoDlg& dlg = Open({{.kind = 1000125}});
    dlg.OnTab(CPetInfoDlg::Tab::Moves);
    EXPECT_EQ(EnabledSlots(), 0) << "a kind without moves";
    // This deletes the first dialog, so dlg must not be used from here on and the test goes
    // through m_dlg.
    Open({{.kind = 1000123, .level = 45}});
    m_dlg->OnTab(CPetInfoDlg::Tab::Moves);
    EXPECT_EQ(EnabledSlots(), 8);
    // This kind has twelve moves: eight fill the page from offset 0, and from offset 8 the last
    // four remain. The request for 400 is ignored, not clamped, and leaves the offset at 8.
    m_dlg->OnScroll(8);
    EXPECT_EQ(EnabledSlots(), 4);
    EXPECT_EQ(Text("motion1"), "失败");
    EXPECT_EQ(Text("motion4"), "欢庆");
    m_dlg->OnScroll(400);
    EXPECT_EQ(m_dlg->GetOffset(CPetInfoDlg::Tab::Moves), 8) << "past the capacity: unchanged";
}

TEST_F(PetInfoTest, ALockedMoveSaysSoAndSendsNothing) {
    // One pet covers the three cases of a move: the first is learned, the second is open to learn
    // and the third needs level 5 while the pet has 4. The first two double-clicks end in a box
    // that explains, and the last one asks and sends.
    CPetInfoDlg& dlg = Open({{.kind = 1000122, .level = 4, .learned = 1}});
    dlg.OnTab(CPetInfoDlg::Tab::Moves);
    EXPECT_EQ(Text("levelL3"), " 限制5LV ");
    EXPECT_EQ(Text("levelL1"), "已学习");
    EXPECT_EQ(Text("levelL2"), "双击可学习");
    dlg.OnSlotDoubleClick(2);
    EXPECT_EQ(BoxText(), "您的伙伴等级不足，尚不能学习该动作");
    dlg.OnSlotDoubleClick(0);
    EXPECT_EQ(BoxText(), "伙伴已学会该动作，动作可在等待舞台播放");
    EXPECT_TRUE(m_sent.empty());
    dlg.OnSlotDoubleClick(1);
    Answer(NOTICE_OK);
    ASSERT_EQ(SentIds(), std::vector<uint16_t>{MSG_PET_LEARN_MOTION});
    // The body is pet id 1 in four bytes and then the move's index in one byte, counted from 0.
    EXPECT_EQ(Body(0), (std::vector<uint8_t>{1, 0, 0, 0, 1}));
}

TEST_F(PetInfoTest, MovesWithoutAPriceAskWithoutThePriceLine) {
    CPetInfoDlg& dlg = Open({{.kind = 1000121, .level = 10}});
    dlg.OnTab(CPetInfoDlg::Tab::Moves);
    dlg.OnSlotDoubleClick(2);
    EXPECT_EQ(BoxText(),
              "使您的伙伴在等待舞台中做出各种可爱动作\n确定要给“小白”学习“再见”动作吗？");
}

TEST_F(PetInfoTest, TheConsumablesPageShowsWhatIsLeftFromItsOffset) {
    std::vector<Item> items;
    for (int32_t i = 0; i < 10; ++i) {
        items.push_back({1090000 + i, 2});
    }
    CPetInfoDlg& dlg = Open({{.id = 5}}, items);
    dlg.OnTab(CPetInfoDlg::Tab::Consumables);
    // Ten items from offset 8 leave two slots in use. From offset 4 six are left, so the slots
    // emptied by the first scroll must be enabled again.
    dlg.OnScroll(8);
    EXPECT_EQ(EnabledSlots(), 2);
    dlg.OnScroll(4);
    EXPECT_EQ(EnabledSlots(), 6);
    EXPECT_EQ(Text("CabinetLabel1"), "X2");
}

TEST_F(PetInfoTest, AGarmentsTooltipNamesItsLevelBand) {
    CPetInfoDlg& dlg = Open({{.id = 5}}, {{1052001, 1, 1, 0, "裙子"}});
    dlg.OnTab(CPetInfoDlg::Tab::Garments);
    EXPECT_NE(Tip("CabinetButton1").find("等级限制：中级"), std::string::npos)
        << Tip("CabinetButton1");
    EXPECT_TRUE(Shown("ExpireFlag1"));
}

TEST_F(PetInfoTest, AnItemNameIsAnArgumentOfTheQuestion) {
    CPetInfoDlg& dlg = Open({{.id = 5, .name = "%s"}}, {{1090001, 1, 0, 0, "%n饼干"}});
    dlg.OnTab(CPetInfoDlg::Tab::Consumables);
    dlg.OnSlotDoubleClick(0);
    EXPECT_EQ(BoxText(), "要给%s使用%n饼干吗? ");
    Answer(NOTICE_OK);
    ASSERT_EQ(SentIds(), std::vector<uint16_t>{MSG_PET_USE_ITEM});
    // 1090001 is 0x10A1D1, which gives D1 A1 10 00 on the wire, followed by pet id 5.
    EXPECT_EQ(Body(0), (std::vector<uint8_t>{0xD1, 0xA1, 0x10, 0, 5, 0, 0, 0}));
}

// --- replies ------------------------------------------------------------------------------------

TEST_F(PetInfoTest, TheSalePromptsSendNothing) {
    CPetInfoDlg&  dlg = Open({{.id = 5}});
    Route(MsgWriter(MSG_ITEM_SALE_PRICE).i32(0).str(Gbk("饼干")).i32(40).i16(0).u8(0).i32(0).Get());
    EXPECT_EQ(BoxText(), "饼干出售价格：40G币");
    // OK is the answer that could start a sale, so it is the one tried here.
    Answer(NOTICE_OK);
    EXPECT_TRUE(m_sent.empty());
    EXPECT_FALSE(dlg.IsRenewalPending());
}

TEST_F(PetInfoTest, AStateRefusalSaysWhyAndFreesTheLayer) {
    CPetInfoDlg& dlg = Open({{.id = 5}});
    dlg.OnTakeOn();
    Route(IntsMsg(MSG_PET_STATE_CHANGED, {-8, 0}));
    EXPECT_EQ(BoxText(), "行动力全满时才可探险");
    // A code without a reason of its own falls back to the general text, so a new refusal still
    // tells the player something.
    Route(IntsMsg(MSG_PET_STATE_CHANGED, {-99, 0}));
    EXPECT_EQ(BoxText(), "未知错误。");
}

TEST_F(PetInfoTest, ADialogDeletedWhileItHoldsTheLayerGivesItBack) {
    CPetInfoDlg& dlg = Open({{.id = 5}});
    dlg.OnTakeOn();
    // The layer is found through one of the dialog's own controls, so this has to happen while the
    // dialog lives. The pointer stays valid afterwards because the layer is the parent and not
    // part of the dialog.
    auto* const layer = dynamic_cast<Ctl2D::CCtlWindow*>(Control("WinMainEffect"))->GetParent();
    ASSERT_NE(layer, nullptr);
    EXPECT_TRUE(layer->IsDisabled());
    m_dlg.reset();
    EXPECT_FALSE(layer->IsDisabled());
}

// --- the frame ----------------------------------------------------------------------------------

TEST_F(PetInfoTest, TheBubbleRunsItsStagesOnceACycle) {
    Open({{.id = 5, .state = 1, .hunger = 20, .mood = 50}});
    const struct {
        uint32_t    at;  // ms since the dialog was made
        bool        bubble, expression;
        const char* text;
    } steps[] = {
        {29000, false, false, ""},
        {29600, true, false, ""},
        {30100, true, true, ""},
        {35100, true, false, "主人，我好饿啊!\n去商城给我买点吃的好吗~ "},
        {38100, false, false, ""},
        {59600, false, false, ""},  // mood 50: the mood stages pass quietly
        {68100, false, false, ""},
        {68100 + 29600, true, false, ""},  // the next cycle runs again
    };
    uint32_t now = 0;
    for (const auto& s : steps) {
        // The table holds absolute times and Frame takes the time passed, so the rows must be in
        // rising order: a step back would wrap the unsigned difference. In the first cycle the
        // bubble opens by 29600, shows the expression by 30100 and the text by 35100, and is gone
        // by 38100.
        Frame(s.at - now);
        now = s.at;
        m_dlg->Run();
        SCOPED_TRACE(s.at);
        EXPECT_EQ(Shown("Bubble"), s.bubble);
        EXPECT_EQ(Shown("expre"), s.expression);
        EXPECT_EQ(Text("labeltext"), s.text);
    }
}

TEST_F(PetInfoTest, TheCountdownEndsAtZeroAndEnablesTheGift) {
    CPetInfoDlg& dlg = Open({{.id = 5, .kind = 1000150}}, {}, 0, 1);
    EXPECT_FALSE(Enabled("btnGiftCounter"));
    // One minute is 60 frames of 1000 ms. The two extra frames show that the clock stops at 00:00
    // and doesn't run below it. Run must follow each Frame, since the dialog sees the new time
    // there.
    for (int i = 0; i < 62; ++i) {
        Frame(1000);
        dlg.Run();
    }
    EXPECT_FALSE(dlg.IsCountdownRunning());
    EXPECT_EQ(Text("lblGift"), "00:00");
    EXPECT_TRUE(Enabled("btnGiftCounter"));
}

// --- the outing result --------------------------------------------------------------------------

TEST_F(PetInfoTest, TheOutingResultShowsItsItemsOneAtATime) {
    const struct {
        int32_t money, bag;
    } bags[] = {{1, 1090900}, {100, 1090900}, {101, 1090901}, {200, 1090901}, {201, 1090902}};
    for (const auto& b : bags) {
        EXPECT_EQ(PetMoneyBagCode(b.money), b.bag) << b.money;
    }
    {
        // The block closes this dialog before the next one opens, because controls are looked up
        // by name and both dialogs use the same names.
        CRiskResultDlg money(1, {1090901, 0, 0, 0, 0});
        money.Run();
        ASSERT_TRUE(money.IsCreated());
        EXPECT_EQ(Text("ItemName"), "大钱夹!");
        EXPECT_TRUE(Shown("ok"));
        EXPECT_FALSE(Shown("next"));
    }
    CRiskResultDlg three(3, {101127, 1090000, 1090902, 0, 0});
    three.Run();
    int nexts = 0;
    // Three items need two steps, after which the next button gives way to OK. The limit of five
    // ends the loop if the button never hides.
    while (Shown("next") && nexts < 5) {
        three.OnNextItem();
        ++nexts;
    }
    EXPECT_EQ(nexts, 2);
    EXPECT_TRUE(Shown("ok"));
    EXPECT_EQ(Text("ItemName"), "宝盒!");
}

// --- against the test server's script -----------------------------------------------------------

class PetScriptTest : public PetInfoTest {
protected:
    PetScriptTest() {
        m_instance.SetNetHandler(CreateWirelink());
        m_instance.GetNetHandler()->AddHandler([this](CMsg& msg) {
            // A message may arrive before the session has made the dialog, and there is nothing to
            // route it to then.
            if (m_dlg != nullptr) {
                Route(msg);
            }
        });
        SetGameLinks(ConnectionLinks());
        m_renewal.code     = 1052001;
        m_renewal.currency = CURRENCY_M;
        m_renewal.optionsM.push_back({.recordId = 901, .price = 100});
    }
    // Closing the connection here, before the base destructor deletes the dialog, matters because
    // the handler captures this and reaches m_dlg.
    ~PetScriptTest() override { m_instance.GetNetHandler()->Close(); }

    // Every request of the dialog in the script's order, on the carried pet.
    void ActOnTheCarriedPet() {
        // The actions follow one another without waiting for replies. The ones that ask first need
        // their Answer straight after, while their box is the one open. No password is set, so the
        // guarded requests go out directly as well.
        CPetInfoDlg& dlg = *m_dlg;
        dlg.OnTakeOn();
        dlg.OnGoRest();
        dlg.OnGoRisk();
        Answer(NOTICE_OK);
        dlg.OnCallBack();
        Answer(NOTICE_OK);
        dlg.OnAbandon();
        Answer(NOTICE_OK);
        dlg.OnRenewPet();
        Answer(NOTICE_OK);
        dlg.OnEvolve();
        dlg.OnEvolutionOk();
        dlg.OnTab(CPetInfoDlg::Tab::Moves);
        dlg.OnSlotDoubleClick(2);
        Answer(NOTICE_OK);
        dlg.OnTab(CPetInfoDlg::Tab::Consumables);
        dlg.OnSlotDoubleClick(0);
        Answer(NOTICE_OK);
        // The second consumable has to be the rename card: it opens the naming panel, whose edit
        // box is filled on the next line.
        dlg.OnSlotDoubleClick(1);
        dynamic_cast<Ctl2D::CCtlEdit*>(Control("Petname"))
            ->GetTextEngine()
            ->SetText(Gbk("小黑").c_str());
        dlg.OnRenameOk();
        dlg.OnTab(CPetInfoDlg::Tab::Garments);
        dlg.OnSlotDoubleClick(0);
        dlg.OpenRenewWindow(m_renewal);
        dlg.OnRenewItem();
    }

    CInstanceMgr m_instance;
    CItemInfo    m_renewal;
};

TEST_F(PetScriptTest, EveryRequestAndReplyOfThePetDialog) {
    CTestServer server(ScriptFile("pets.lua"));
    bool acted = false;
    RunScriptSession(
        server, *m_instance.GetNetHandler(),
        [this] {
            m_dlg = std::make_unique<CPetInfoDlg>();
            m_dlg->Run();
        },
        [&] {
            // This runs again and again during the session, so the flag makes the requests go out
            // once. Three items are what the actions need: food, the rename card and a garment.
            // The item list is asked for after a pet list, so the pets are there by then.
            if (!acted && m_dlg->GetAllItems().size() == 3) {
                acted = true;
                ActOnTheCarriedPet();
            }
        });
    EXPECT_TRUE(acted);
    EXPECT_EQ(Me().GetPet(0), nullptr) << "the last list had no pets";
}

}  // namespace
}  // namespace pet_info_test
