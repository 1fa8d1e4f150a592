// The hall's lobby page about the local player on the sample layout: the panel (2001, 2087, 7018),
// the entrance lines, the notices that close the item list, the rewards, boss and mail lists,
// the family items, the partner pet's outings and the daily tasks. Messages pass the managers
// first, as the client's router hands them on.

#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "2DControl/CtlAvtShow.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/CtlProgressBar.h"
#include "2DControl/CtlTextList.h"
#include "2DControl/CtlTip.h"
#include "2DControl/CtlWebBrowse.h"
#include "MsgWriter.h"
#include "OwnItemMessages.h"
#include "ProfileMsg.h"
#include "RoomListMessages.h"
#include "ScriptServerRun.h"
#include "ScriptSessionSupport.h"
#include "StateScreenFixture.h"
#include "TestPaths.h"
#include "dialog/ChatListView.h"
#include "dialog/item/ItemDlg.h"
#include "dialog/mail/MailDlg.h"
#include "dialog/notice/ActiveDegreeDlg.h"
#include "dialog/pet/PetInfoDlg.h"
#include "dialog/pet/RiskResultDlg.h"
#include "dialog/task/DailyTaskDlg.h"
#include "gamedata/activity/DailyTaskTable.h"
#include "gamedata/activity/MonsterHuntMgr.h"
#include "gamedata/activity/RainbowTask.h"
#include "gamedata/chat/ChatSysMgr.h"
#include "gamedata/family/FamilyMgr.h"
#include "gamedata/item/MyItemList.h"
#include "gamedata/pet/PartnerMgr.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "gamedata/social/MailCache.h"
#include "net/MsgIds.h"
#include "platform/Clock.h"
#include "state/PlayerTexts.h"
#include "state/hall/StateCommunityHall.h"
#include "system/FontMgr.h"
#include "system/CameraMgr.h"
#include "system/ArcFile.h"
#include "system/KeyBindings.h"
#include "system/Resource.h"
#include "testserver/TestServerProcess.h"

namespace {

// Writes one item list message. A negative `promised` sends the true count; any other value is
// sent instead of it, so a test can announce more entries than follow: one item with `promised` 40
// gives a list that ends 39 entries early.
CMsg OwnedItemsMsg(const std::vector<OwnItemEntry>& items, int32_t promised = -1) {
    MsgWriter msg(MSG_ITEM_LIST_APPEND);
    msg.i32(7).u8(0).i32(promised >= 0 ? promised : static_cast<int32_t>(items.size()));
    // The entry is taken by value because its name is emptied before writing; the caller's list
    // keeps its names.
    for (OwnItemEntry item : items) {
        item.name = "";  // these pages carry no names
        WriteOwnItem(msg, item);
    }
    return msg.Get();
}

// Builds a mail list with one mail per flag, the ids counting up from 1. Only the read byte
// differs between mails: {1, 0} gives mail 1 as read and mail 2 as unread, and the unread one is
// what sets the hall's new-mail flag.
CMsg MailList(const std::vector<uint8_t>& readFlags) {
    MsgWriter msg(MSG_MAIL_LIST);
    msg.i32(static_cast<int32_t>(readFlags.size())).u8(0);
    int32_t id = 1;
    for (const uint8_t read : readFlags) {
        msg.i32(id).str("sender").str("title").str("2026-12-15").i32(0).u8(read);
        ++id;
    }
    return msg.Get();
}

// Fixture with a hall on its lobby page, a local player and the managers around it. A test changes
// the record or delivers a message, then reads labels, managers and the recorded requests. The
// managers are members, so they exist before the constructor body builds the hall, and the
// destructor drops the hall before them.
class HallPanel : public CStateScreenFixture {
protected:
    // The order matters: layouts are installed before the hall looks for its controls, the lobby
    // entry runs before the own record is added because it empties the player manager, and the
    // sent list is cleared last so that tests count only the requests they cause.
    HallPanel() {
        Install("StateCommunityHall/StateCommunityHall.xml");
        Install("StateCommunityHall/PopMenu.xml");
        Install("Tips/sample.xml");
        Install("lobbydlg/RiskResultDlg.xml");
        m_net->Connect("127.0.0.1", 9000);
        m_players.m_bossNotice = 0;  // the run's boss greeting: HallScript shows it in line
        m_hall = std::make_unique<CStateCommunityHall>();
        m_hall->Initialize();
        Step();
        // A new hall starts on the square. Action 5 followed by RunAreaTransition takes it to the
        // lobby page, and the box and the popup this entry leaves are closed so that they cannot
        // hold back the notices under test.
        m_states.m_hallAction = 5;
        m_hall->RunAreaTransition();
        m_ui.CloseMessageBox();
        m_states.SetPopup(CActiveDegreeDlg::HUB_SLOT, nullptr);  // the entry's hub, sent away
        AddOwn();
        m_players.m_announceAllowed = 1;
        m_net->sent.clear();
    }
    ~HallPanel() override { m_hall.reset(); }

    // The lobby entry empties the player manager: the local record comes afterwards.
    void AddOwn() {
        CPlayerInfo own;
        SetText(own.nickname, "Ace");
        own.level  = 20;
        own.gender = 1;
        m_players.AddPlayer(own, true, false);
    }
    // A new hall left on the square, as entered from the server selection.
    void OnSquare() {
        // The old hall is destroyed before the next one is built. Assigning the new pointer
        // directly would construct the second hall while the first still lived.
        m_hall.reset();
        m_hall = std::make_unique<CStateCommunityHall>();
        m_hall->Initialize();
        // A failed ASSERT leaves only this helper, not the test that called it. Callers that must
        // stop as well wrap the call in ASSERT_NO_FATAL_FAILURE.
        ASSERT_EQ(m_hall->GetPage(), HALL_PAGE_SQUARE);
        AddOwn();
        m_net->sent.clear();
    }

    // One turn of the client: the frame with its time step, the fade, then the hall's own step.
    // Tests that call Frame alone let time pass without running the hall's MainStep.
    void Step(uint32_t ms = 20) {
        Frame(ms);
        m_ui.RenderFade();
        m_hall->MainStep();
    }
    // As the router: the managers read their messages first, then the hall.
    void Deliver(CMsg msg) {
        // The message is this function's own copy, so rewinding it leaves the caller's untouched.
        // It is rewound again after a manager has read it, as the hall would otherwise start
        // reading where the manager stopped.
        msg.Clear();
        const uint16_t id = msg.GetID();
        if (id == MSG_ITEM_LIST || id == MSG_ITEM_LIST_APPEND) {
            m_items.OnMsg(msg);
            msg.Clear();
        } else if (id == MSG_PLAYER_INFO || id == MSG_MISSION_STATES) {
            // Profiles and mission states go to the player manager first, so the hall already
            // finds the new record when it handles the same message. Ids outside these two
            // branches reach the hall alone.
            m_players.OnMsg(msg);
            msg.Clear();
        }
        m_hall->OnMessage(msg);
    }
    // Needs a local player. Since a lobby entry empties the manager, AddOwn or a delivered profile
    // has to come after the entry and before this call.
    CPlayerInfo& Own() { return *m_players.GetLocalPlayer(); }
    // Controls hold GBK text; it is converted so that it can be compared with the UTF-8 literals
    // of these tests. The name must belong to a label of the installed layout, because the
    // lookup's result is used unchecked.
    std::string Label(const std::string& name) {
        return GbkToUtf8(m_ui.FindControlAs<Ctl2D::CCtlLabel>(name)->GetText());
    }
    uint32_t LabelColour(const std::string& name) {
        return m_ui.FindControlAs<Ctl2D::CCtlLabel>(name)->GetTextColour();
    }
    // Returns copies of the recorded messages with this id since the last `sent.clear()`, in
    // sending order. Being copies, they can be rewound and read. It reads `m_net`, so it is not
    // for HallPanelScript, which sets that pointer to null.
    std::vector<CMsg> Sent(uint16_t id) const {
        std::vector<CMsg> out;
        for (const CMsg& msg : m_net->sent) {
            if (msg.GetID() == id) {
                out.push_back(msg);
            }
        }
        return out;
    }
    bool Shown(const std::string& name) { return m_ui.FindControl(name)->IsShownFlag(); }

    CPlayerInfoMgr                       m_players;
    CMyItemList                          m_items;
    CChatSysMgr                          m_chat;
    CMailCache                           m_mails;
    CPartnerMgr                          m_partner;
    CMonsterHuntMgr                      m_hunt{CMonsterHuntMgr::Role::Global};
    CFamilyMgr                           m_family;
    CCameraMgr                           m_cameras;
    CSongListMgr                         m_songs;
    std::unique_ptr<CStateCommunityHall> m_hall;
};

// --- the panel --------------------------------------------------------------------------------

TEST(HallPanelTexts, LevelTextAndBarByLevel) {
    // From level 196 on the text counts anew as the level less 195: 196 gives S1, 198 gives S3,
    // 250 gives S55. The bar is a percentage cut to a whole number, and levels without a span give
    // 0 instead of a division by it.
    const struct {
        int16_t     level;
        int32_t     experience;
        const char* text;
        int32_t     bar;
    } cases[] = {
        {-1, 50, "???", 0},                             // hidden: no span to fill
        {0, 50, "0", 0},                                // level 0 has no span either
        {1, 100, "1", 50},
        {2, 599, "2", 99},                              // towards zero
        {195, ExperienceOfLevel(195), "195", 0},
        {196, ExperienceOfLevel(196), "S1", 0},
        {198, ExperienceOfLevel(198) + 5, "S3", 0},     // the top: nothing left to fill
        {250, 0, "S55", 0},                             // past the table: not read past it
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.level);
        EXPECT_EQ(PanelLevelText(c.level), c.text);
        EXPECT_EQ(CStateCommunityHall::PanelBarPosition(c.experience, c.level), c.bar);
    }
}

TEST_F(HallPanel, TheRecordFillsThePanelAndAsksOnce) {
    // The cases cover the panel's limits: a Y value of 100000 is shown as 99999, high levels
    // change the colour of the name, a hidden level shows question marks in the usual colour, and
    // the top level has a text in place of a percentage.
    const struct {
        int16_t     level;
        int32_t     y;
        const char* levelText;
        uint32_t    nameColour;
        const char* yText;
        const char* rate;  // with no games at all
        const char* expRate;
    } cases[] = {
        {20, 5, "20", 0xFF2B3A55, "5", "0.00%", "0%"},
        {196, 100000, "S1", HALL_COLOUR_HIGH_LEVEL, "99999", "0.00%", "0%"},
        {-1, 99999, "???", 0xFF2B3A55, "99999", "0.00%", "0%"},
        {198, 0, "S3", HALL_COLOUR_HIGH_LEVEL, "0", "0.00%", "已到最高级"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.level);
        Own().level      = c.level;
        // Places the record exactly at the start of its level, which is why the bar is expected at
        // 0 in every case. The hidden level -1 takes level 1's experience, so the table is not
        // asked for a negative level.
        Own().experience = ExperienceOfLevel(std::max<int>(c.level, 1));
        Own().yValue     = c.y;
        // Cleared per case so that the single pet list request counted below belongs to this
        // acknowledgement.
        m_net->sent.clear();
        m_hall->OnPlayerInfoAck();
        EXPECT_EQ(Label("charname"), "Ace");
        EXPECT_EQ(LabelColour("charname"), c.nameColour);
        EXPECT_EQ(Label("charlevel"), c.levelText);
        EXPECT_EQ(Label("charY"), c.yText);
        EXPECT_EQ(Label("charwinrate"), c.rate);
        EXPECT_EQ(Label("charexprate"), c.expRate);
        EXPECT_EQ(m_ui.FindControlAs<Ctl2D::CCtlProgressBar>("exp_progress")->GetPos(), 0);
        EXPECT_EQ(Sent(MSG_PET_ITEM_LIST_REQUEST).size(), 1u);
    }
}

// The profile's device byte decides which device's keys play: a keyboard player's keys must
// pass the bindings, a mat player's keyboard must not.
// The carried pet speaks in its cycle: hunger half a minute in, mood a minute in, each with
// its face first; a pet of middling hunger and mood, or none, says nothing.
TEST_F(HallPanel, TheCarriedPetsHungerAndMoodSpeakInTheirStages) {
    // An empty text means that stage stays silent. The last case has the same hungry, sad pet as
    // the first but does not carry it, which shows that carrying decides, not owning.
    const struct {
        const char* name;
        int16_t     hunger, mood;
        bool        carried;
        const char* hungerText;  // at 36 s, "" for none
        const char* moodText;    // at 66 s
    } cases[] = {
        {"hungry and sad", 20, 10, true, "主人，我好饿啊! 去商城给我买点吃的好吗~ ",
         "不开心！ 我要跳宠舞模式啦~ "},
        {"full and glad", 95, 80, true, "吃的好撑，好满足啊！ 主人你真好~",
         "心情真好， 亲爱的主人，么么~"},
        {"content", 60, 50, true, "", ""},
        {"no pet", 20, 10, false, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs a pet cycle that starts at zero, so the hall is built anew and taken to
        // the lobby page again, with the same steps as in the fixture's constructor.
        OnSquare();
        m_states.m_hallAction = 5;
        m_hall->RunAreaTransition();
        m_ui.CloseMessageBox();
        m_states.SetPopup(CActiveDegreeDlg::HUB_SLOT, nullptr);
        AddOwn();  // the lobby entry emptied the player manager
        auto pet    = std::make_unique<CAvatarInfo>();
        pet->petId  = 41;
        pet->hunger = c.hunger;
        pet->mood   = c.mood;
        Own().SetPet(0, std::move(pet));
        if (c.carried) {
            Own().SetCarriedPet(0);
        }
        const bool hungerSpeaks = *c.hungerText != 0, moodSpeaks = *c.moodText != 0;
        // Moves on by `second` seconds, not to that second. The calls add up: 29 makes 58
        // half-second steps, the following 2 lead to 31 s, then 5 to 36 s, and so on as noted
        // beside them.
        auto stepTo = [&](int second) {
            for (int s = 0; s < 2 * second; ++s) {  // half-second steps from the binding
                Step(500);
            }
        };
        stepTo(29);
        EXPECT_FALSE(Shown("Bubble")) << "quiet before half a minute";
        stepTo(2);  // 31 s
        EXPECT_EQ(Shown("Bubble"), hungerSpeaks);
        EXPECT_EQ(Shown("expre"), hungerSpeaks) << "the face before the words";
        stepTo(5);  // 36 s
        // By now the face has given way to the words. For the silent cases the same two checks
        // expect no face and an empty label.
        EXPECT_FALSE(Shown("expre"));
        EXPECT_EQ(Label("labeltext"), c.hungerText);
        stepTo(4);  // 40 s
        EXPECT_FALSE(Shown("Bubble")) << "the quiet stretch";
        EXPECT_EQ(Label("labeltext"), "");
        stepTo(21);  // 61 s
        EXPECT_EQ(Shown("Bubble"), moodSpeaks);
        EXPECT_EQ(Shown("expre"), moodSpeaks);
        stepTo(5);  // 66 s
        EXPECT_EQ(Label("labeltext"), c.moodText);
        stepTo(3);  // 69 s: the cycle is over and starts again
        EXPECT_FALSE(Shown("Bubble"));
        EXPECT_EQ(Label("labeltext"), "");
        // The first cycle ended between 66 and 69 s, so at 100 s the second is at least 31 s old:
        // past its own quiet half minute and still within the hunger stage.
        stepTo(31);  // 100 s: the second cycle speaks again
        EXPECT_EQ(Shown("Bubble"), hungerSpeaks);
    }
}

TEST_F(HallPanel, TheProfilesDeviceChoosesTheKeysThatPlay) {
    // The bindings are not handed to the hall or the manager, yet the profile changes them. They
    // have to exist before the profile is delivered.
    CKeyBindings keys;
    const struct {
        uint8_t device;
        int32_t filter;
    } cases[] = {{INPUT_DEVICE_KEYBOARD, 0}, {INPUT_DEVICE_MAT, 0x8000}, {9, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.device));
        // -1 is none of the expected filters, so a profile that left the filter alone would fail.
        // Device 9, which is neither of the two named ones, is expected to behave like the
        // keyboard with filter 0.
        keys.SetSourceFilter(-1);
        ProfileFields fields;
        fields.nickname   = "Ace";
        fields.device     = c.device;
        MsgWriter profile = Profile(fields);
        Deliver(profile.Get());
        EXPECT_EQ(keys.GetSourceFilter(), c.filter);
    }
}

TEST_F(HallPanel, TheRecordAsksAfterEachProfileOnTheLobbyPageOnly) {
    Deliver(CMsg(MSG_PLAYER_INFO));  // a short profile: the manager keeps the record
    EXPECT_EQ(Sent(MSG_PET_ITEM_LIST_REQUEST).size(), 1u);
    m_net->sent.clear();
    // OnSquare also clears the sent list, so the empty result below speaks for the second profile
    // alone: the same message that asked on the lobby page asks nothing here.
    ASSERT_NO_FATAL_FAILURE(OnSquare());
    Deliver(CMsg(MSG_PLAYER_INFO));
    EXPECT_TRUE(Sent(MSG_PET_ITEM_LIST_REQUEST).empty());
}

TEST_F(HallPanel, MoneyUpdatesThreeLabelsAndKeepsTheRank) {
    // The second to fourth numbers go to the labels charM, charG and charP, and the fifth to
    // `moneySpare[1]`. The first is not checked here.
    Deliver(IntsMsg(MSG_MONEY, {1, 20, 30, 40, 5}));
    EXPECT_EQ(Label("charM"), "20");
    EXPECT_EQ(Label("charG"), "30");
    EXPECT_EQ(Label("charP"), "40");
    EXPECT_EQ(Own().moneySpare[1], 5);
    // The 99 stands where charM's value belongs. Neither the label nor the record may take it, so
    // the message has to be found complete before anything is stored.
    Deliver(IntsMsg(MSG_MONEY, {1, 99}));  // short: nothing changes
    EXPECT_EQ(Label("charM"), "20");
    EXPECT_EQ(Own().mMoney, 20);
}

// --- the item list ----------------------------------------------------------------------------

TEST_F(HallPanel, TheItemListCountsAndWearsByKind) {
    // An entry is kind, code, count and worn flag. The list mixes worn and unworn entries, two
    // worn ones of the same kind, a kind without a slot and codes just outside the known ones, so
    // that counting, wearing and marking are told apart.
    Deliver(OwnedItemsMsg({{4, 100000, 2, 1},
                           {4, 100000, 5, 0},
                           {4, 100000, 1, 0},
                           {3, 500001, 1, 1},
                           {3, 500002, 1, 1},   // the later stays
                           {21, 600001, 1, 1},  // a kind without a slot
                           {48, 100925, 1, 1},
                           {48, 100999, 1, 1},  // worn, but not marked
                           {50, 101029, 1, 0},
                           {50, 101099, 1, 0},  // past the hunting items
                           {50, 101030, 1, 1},
                           {0, 101033, 1, 0}}));
    // Counts add up over entries of the same code whether worn or not: 2 + 5 + 1 = 8. Wearing does
    // not add up; for kinds 3 and 48 the last worn entry of the list stays.
    EXPECT_EQ(Own().smallSpeakerCount, 8);
    EXPECT_EQ(Own().equippedByKind[4], 100000);
    EXPECT_EQ(Own().equippedByKind[3], 500002);
    EXPECT_EQ(Own().equippedByKind[21], ITEM_CODE_EMPTY);
    EXPECT_EQ(Own().equippedByKind[48], 100999);
    EXPECT_EQ(m_partner.specialItems[3], 1);
    EXPECT_EQ(m_hunt.huntItems[5], 1);
    EXPECT_EQ(m_hunt.huntItems[1], 1) << "101033 is tool 1";
    // The worn hunting item is kept by its code, while `huntItems` above only holds a mark of 1.
    EXPECT_EQ(m_hunt.wornHuntItems[2], 101030);
    // Asserted because the next line reads the tip's text through this pointer.
    ASSERT_NE(m_ui.FindControl("ChatSendButton")->GetTipWindow(), nullptr);
    EXPECT_EQ(GbkToUtf8(m_ui.FindControl("ChatSendButton")->GetTipWindow()->GetText()),
              "剩余小喇叭个数: 8");

    // The next list starts over.
    Deliver(OwnedItemsMsg({{3, 500001, 1, 0}}));
    // Kind 3 is still owned here but no longer worn, so its slot empties. The counts and marks of
    // the first list must go too, or speakers and partner items would pile up with every list.
    EXPECT_EQ(Own().smallSpeakerCount, 0);
    EXPECT_EQ(Own().equippedByKind[3], ITEM_CODE_EMPTY);
    EXPECT_EQ(m_partner.specialItems[3], 0);
    EXPECT_EQ(GbkToUtf8(m_ui.FindControl("ChatSendButton")->GetTipWindow()->GetText()),
              "没有喇叭");

    // A list taken restarts the normal timer's frame count.
    INormalTimer* const timer = m_instance.GetNormalTimer();
    ASSERT_NE(timer, nullptr);
    // The count has to stand above 0 first; otherwise the 0 expected after the list would hold
    // even without a restart.
    timer->Tick();
    timer->Tick();
    Deliver(OwnedItemsMsg({{3, 500001, 1, 0}}));
    EXPECT_EQ(timer->GetFrameCount(), 0u);

    // A list that promises more than it carries changes nothing.
    timer->Tick();
    // Forty entries are promised and one follows. That one is marked as worn, so a reader that
    // applied entries before finding the list short would leave its code in slot 4. The frame
    // count keeps the 1 from the tick above.
    Deliver(OwnedItemsMsg({{4, 100140, 3, 1}}, 40));
    EXPECT_EQ(timer->GetFrameCount(), 1u);
    EXPECT_EQ(Own().equippedByKind[4], ITEM_CODE_EMPTY);
    EXPECT_EQ(Own().bigSpeakerCount, 0);
}

// A page of the own items restarts the frame count too, a short one does not.
TEST_F(HallPanel, AnOwnItemPageRestartsTheNormalTimersFrameCount) {
    INormalTimer* const timer = m_instance.GetNormalTimer();
    ASSERT_NE(timer, nullptr);
    // Both pages carry a single item; only the promised number differs. With `whole` it is 1 and
    // matches, without it is 3 and the page ends two items early.
    const auto page = [](bool whole) {
        MsgWriter msg(MSG_ITEM_LIST);
        msg.i32(whole ? 1 : 3).u8(1);
        WriteOwnItem(msg, {.kind = 3, .code = 500001});
        return msg.u8(0).Get();
    };
    timer->Tick();
    timer->Tick();
    Deliver(page(false));
    EXPECT_EQ(timer->GetFrameCount(), 2u) << "a page short of its items is refused";
    Deliver(page(true));
    EXPECT_EQ(timer->GetFrameCount(), 0u);
}

// --- notices at the end of the item list -------------------------------------------------------

TEST_F(HallPanel, ARewardTakesTheItemListsNoticeBeforeTheMailPrompt) {
    // An unread mail stands through the whole test, so every item list has a reason to prompt for
    // mail. Whether it does depends on what comes first: the hub, an open box or a waiting reward.
    Deliver(MailList({0}));
    ASSERT_TRUE(m_hall->HasNewMail());
    // While the hub of the page's entry stands, a list brings neither.
    m_states.SetPopup(CActiveDegreeDlg::HUB_SLOT, std::make_unique<CActiveDegreeDlg>());
    Deliver(IntsMsg(MSG_LEVEL_PRIZE, {12}));
    Deliver(OwnedItemsMsg({}));
    EXPECT_EQ(m_ui.GetMessageBox(), nullptr);
    m_states.SetPopup(CActiveDegreeDlg::HUB_SLOT, nullptr);
    // The level prize of 0 is a real reward and must be announced like the others; a reader that
    // took 0 for "nothing waiting" would skip it.
    const struct {
        uint16_t    id;
        int32_t     value;
        const char* text;
    } cases[] = {
        {MSG_LEVEL_PRIZE, 12, "恭喜您，您的等级达到12级，我们已将您的奖品通过短信发送给您，请注意查收！"},
        {MSG_LEVEL_PRIZE, 0, "恭喜您，您的等级达到0级，我们已将您的奖品通过短信发送给您，请注意查收！"},
        {MSG_ONLINE_TIME_PRIZE, 60, "恭喜您，您的在线时长超过60分钟，我们已将您的奖品通过短信发送给您，请注意查收！"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        // The prize message only stores the reward. The box appears with the next complete item
        // list, which is why two deliveries are needed.
        Deliver(IntsMsg(c.id, {c.value}));
        Deliver(OwnedItemsMsg({}));
        EXPECT_EQ(BoxText(), c.text);
        EXPECT_EQ(BoxKind(), 6);
        EXPECT_TRUE(Shown("NotesButtonFlash"));
        Deliver(OwnedItemsMsg({}));  // an open box is never replaced: the prompt waits
        EXPECT_EQ(BoxText(), c.text);
        m_ui.CloseMessageBox();
        Deliver(OwnedItemsMsg({}));  // the next one prompts for the mail
        EXPECT_EQ(BoxText(), "尊敬的玩家，您的信箱中有新邮件，需要现在查看吗？");
        m_ui.CloseMessageBox();
    }
}

// In the wedding area a new mail waits for later; without one the mail buttons still settle.
TEST_F(HallPanel, TheWeddingAreaHoldsTheMailPromptButSettlesTheMailButtons) {
    // Action 3 leads to the wedding area, checked as page 2. The entry may leave a box open, which
    // would make the later check for no message box fail, so it is closed.
    m_states.m_hallAction = 3;
    m_hall->RunAreaTransition();
    ASSERT_EQ(m_hall->GetPage(), 2);
    m_ui.CloseMessageBox();
    m_ui.FindControl("NotesButtonFlash")->Show(true);  // as an earlier mail left them
    m_ui.FindControl("NotesButton")->Show(false);
    // The case without mail comes first, since an unread mail would change what the buttons have
    // to show. Even an empty item list is enough to settle them.
    Deliver(OwnedItemsMsg({}));
    EXPECT_FALSE(Shown("NotesButtonFlash")) << "no mail: the plain button";
    EXPECT_TRUE(Shown("NotesButton"));
    Deliver(MailList({0}));
    Deliver(OwnedItemsMsg({}));
    EXPECT_EQ(m_ui.GetMessageBox(), nullptr) << "the prompt waits for the area to be left";
}

TEST_F(HallPanel, TheMailListSetsTheFlagAndTheFirstAsksForTheItems) {
    // Every mail list sets the flag by its contents, but only the first also asks for the items,
    // with one MSG_ITEM_LIST_NEXT and one MSG_ITEM_LIST_MORE.
    Deliver(MailList({1, 1}));
    EXPECT_FALSE(m_hall->HasNewMail()) << "read mails leave it";
    EXPECT_EQ(Sent(MSG_ITEM_LIST_NEXT).size(), 1u);
    ASSERT_EQ(Sent(MSG_ITEM_LIST_MORE).size(), 1u);
    CMsg more = Sent(MSG_ITEM_LIST_MORE)[0];
    EXPECT_EQ(more.GetSize(), MSG_HEADER_SIZE + 4) << "7017 carries the same 0";
    Deliver(MailList({1, 0}));
    EXPECT_TRUE(m_hall->HasNewMail());
    EXPECT_EQ(Sent(MSG_ITEM_LIST_NEXT).size(), 1u) << "only the first list asks";
    // One thousand mails are promised and none follow. The flag set by the list before must
    // survive.
    Deliver(MsgWriter(MSG_MAIL_LIST).i32(1000).u8(0).Get());  // promised: logged and dropped
    EXPECT_TRUE(m_hall->HasNewMail());
}

// The lobby page's "喇叭" beside the edit sends the typed line to the server when a loudspeaker
// is worn, and says where to get one otherwise; the banner button beside it sends no line.
TEST_F(HallPanel, TheLoudspeakerSendsTheTypedLineWhenOneIsWorn) {
    // First nothing is worn: the click must open the hint and send nothing at all, neither as a
    // loudspeaker line nor as lobby chat.
    Type("ChatEdit", Gbk("大家好"));
    Click("ChatSendButton");
    EXPECT_EQ(BoxText(), "您没有装备喇叭道具\r\n\r\n\r\n请到商城道具店购买，并在道具包中装备喇叭");
    EXPECT_TRUE(Sent(MSG_SMALL_LOUDSPEAKER).empty());
    EXPECT_TRUE(Sent(MSG_CHAT_LOBBY).empty()) << "the button is no send button";
    m_ui.CloseMessageBox();
    // 100000 is the code the item list test counts as a small speaker. With it in the use slot and
    // two in stock, the same button sends the line that is still in the edit.
    Own().useSlots[3].code  = 100000;
    Own().smallSpeakerCount = 2;
    Click("LoudSpeaker");
    EXPECT_TRUE(Sent(MSG_SMALL_LOUDSPEAKER).empty()) << "the banner button sends no line";
    Click("ChatSendButton");
    ASSERT_EQ(Sent(MSG_SMALL_LOUDSPEAKER).size(), 1u);
    CMsg    sent = Sent(MSG_SMALL_LOUDSPEAKER)[0];
    int32_t colour = 0;
    std::string line;
    // Rewound before reading. The body starts with a four-byte colour, read only to get past it,
    // and the line follows.
    sent.Clear();
    sent.ReadData(&colour, 4);
    sent >> line;
    EXPECT_EQ(GbkToUtf8(line), "大家好");
}

// --- entrance lines ---------------------------------------------------------------------------

TEST_F(HallPanel, TheOwnEntranceLineFollowsTheHallsTiers) {
    // The fames lie on both sides of the tier borders: 1295 and 1296, 46106 and 46107, 233087 and
    // 233088. INT_MAX shows that the highest tier has no upper end and that the number is printed
    // whole.
    const struct {
        int32_t     fame;
        const char* line;  // null: none
    } cases[] = {
        {1295, nullptr},
        {1296, "玩家Ace(知名度1296)粉墨登场，目前正处于大厅中"},
        {31707, "声名赫赫的Ace(知名度31707)华丽登场"},
        {46106, "声名赫赫的Ace(知名度46106)华丽登场"},
        {46107, "[知名度大喇叭]：天空一声巨响！Ace(知名度46107)闪亮登场"},
        {233087, "地球人都知道的Ace(知名度233087)霸气登场"},
        {233088, "[知名度大喇叭]：脚踩七彩祥云！天皇巨星Ace(知名度233088)高调登场"},
        {INT_MAX, "[知名度大喇叭]：紫气环绕，大红大紫的Ace(知名度2147483647)高调登场"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fame);
        m_ui.CloseMessageBox();
        ASSERT_NO_FATAL_FAILURE(OnSquare());
        // The cases run without five minutes between them, so the mark of an earlier announcement
        // is cleared to let each case be judged by its fame alone.
        m_players.m_hasAnnounced = 0;
        Own().level80Points      = c.fame;
        // Taken after the new hall is built and before the acknowledgement, so only lines added by
        // the acknowledgement count.
        const size_t before      = ChatLines().size();
        m_hall->OnPlayerInfoAck();
        const auto lines = ChatLines();
        if (c.line == nullptr) {
            EXPECT_EQ(lines.size(), before);
        } else {
            ASSERT_EQ(lines.size(), before + 1);
            EXPECT_EQ(lines.back(), c.line);
        }
        // Also expected when the fame earned no line: the announcement is settled either way and
        // must not be tried again later.
        EXPECT_FALSE(m_hall->IsAnnouncePending());
    }
}

TEST_F(HallPanel, TheOwnLineWaitsFiveMinutesAndOneBindingAnnouncesOnce) {
    Own().level80Points = 1296;
    m_hall->OnPlayerInfoAck();
    m_hall->OnPlayerInfoAck();  // the same binding
    EXPECT_EQ(ChatLines().size(), 1u);
    // Entering again within five minutes: no line.
    ASSERT_NO_FATAL_FAILURE(OnSquare());
    Own().level80Points = 1296;
    // One second short of the interval, so the line is still held back. The 2000 ms further down
    // bring the total to one second past it, and the line comes.
    Frame(CStateCommunityHall::ANNOUNCE_INTERVAL_MS - 1000);
    m_hall->OnPlayerInfoAck();
    EXPECT_EQ(ChatLines().size(), 0u) << "a new screen, no line";
    ASSERT_NO_FATAL_FAILURE(OnSquare());
    // OnSquare adds a new own record, so the fame has to be set again; without it the fame would
    // be too low for a line and the test would prove nothing about the time.
    Own().level80Points = 1296;
    Frame(2000);
    m_hall->OnPlayerInfoAck();
    EXPECT_EQ(ChatLines().size(), 1u);
}

TEST_F(HallPanel, AVisitorOfFameIsGreetedInTheLowerTiersOnly) {
    // The visitor with 5280 gets no line although the own player would at that fame. The other two
    // are greeted in the order they came, each with the wording of its tier.
    for (const int32_t fame : {1296, 5280, 2952}) {
        CPlayerInfo visitor;
        SetText(visitor.nickname, "Bo" + std::to_string(fame));
        visitor.level80Points = fame;
        m_hall->AnnounceVisitor(visitor);
    }
    EXPECT_EQ(ChatLines(),
              (std::vector<std::string>{"玩家Bo1296(知名度1296)粉墨登场，目前正处于大厅中",
                                        "玛利沃红人Bo2952(知名度2952)大驾光临，目前正处于大厅中"}));
}

// --- boss, settings texts, family items -------------------------------------------------------

TEST_F(HallPanel, TheBossWaitSplitsAtTheHour) {
    // At most 3600 seconds count as within the hour and the rest as beyond it: 5000 splits into
    // 3600 and 1400. Exactly 3600 leaves nothing beyond, and 10 stays whole.
    const struct {
        int32_t seconds, beyond, within;
    } cases[] = {{5000, 1400, 3600}, {3600, 0, 3600}, {10, 0, 10}};
    for (const auto& c : cases) {
        Deliver(IntsMsg(MSG_BOSS_STATE, {7, 8, c.seconds}));
        EXPECT_EQ(m_players.m_boss.value1, 7);
        EXPECT_EQ(m_players.m_boss.waitBeyondHour, c.beyond) << c.seconds;
        EXPECT_EQ(m_players.m_boss.waitWithinHour, c.within) << c.seconds;
    }
    Deliver(IntsMsg(MSG_BOSS_VALUE2, {9}));
    EXPECT_EQ(m_players.m_boss.value2, 9);
    // Clearing the time touches the wait, not the values: `value1` is still the 7 from the last
    // state message, and the short message after this must leave it so.
    Deliver(CMsg(MSG_BOSS_TIME_CLEAR));
    EXPECT_EQ(m_players.m_boss.waitWithinHour, 0);
    Deliver(IntsMsg(MSG_BOSS_VALUES, {1}));  // short: kept
    EXPECT_EQ(m_players.m_boss.value1, 7);
    Click("lobbyBoss");
    EXPECT_EQ(Sent(MSG_BOSS_NOTICE_REQUEST).size(), 1u);
}

// The hall keeps the rainbow task's state as the shared house and the room do, and a fresh
// dialog replaces the open one.
TEST_F(HallPanel, TheRainbowTaskIsKeptWithItsTimeAndOpensAFreshDialog) {
    const CManualClockScope clock(4242);
    // The first number is the result, 0 for success. The seven values follow as four single bytes
    // and three 32-bit numbers, so a reader with the wrong widths would get them out of step.
    const CMsg state = MsgWriter(MSG_RAINBOW_TASK).i32(0).u8s({1, 2, 3, 4}).i32s({5, 6, 7}).Get();
    Deliver(state);
    EXPECT_EQ(RainbowValues(m_players.m_rainbow), (std::array<int32_t, 7>{1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(m_players.m_rainbow.cooldownStart, 4242u);
    CDialogBase* const first = m_hall->GetDialog(HallDialog::Rainbow);
    ASSERT_NE(first, nullptr);
    // The dialog's life is watched instead of comparing addresses, because a new dialog may be
    // placed where the old one was.
    const auto life = first->GetLife();
    Deliver(state);
    EXPECT_TRUE(life.expired());
    EXPECT_NE(m_hall->GetDialog(HallDialog::Rainbow), nullptr);

    // The clock moves on so that a failed or short message that wrongly stored its time would
    // leave 4252 and not the 4242 expected at the end.
    ClockAdvanceManual(10);
    Deliver(IntsMsg(MSG_RAINBOW_TASK, {-1}));
    EXPECT_EQ(BoxText(), "数据库错误");
    Deliver(IntsMsg(MSG_RAINBOW_TASK, {0, 9}));  // short
    EXPECT_EQ(m_players.m_rainbow.colour, 1);
    EXPECT_EQ(m_players.m_rainbow.cooldownStart, 4242u);
}

TEST_F(HallPanel, SettingsTextsAreKeptAsTheyCameAndCutOnAWholeCharacter) {
    // The character takes two bytes in GBK, here the 259th and 260th. The cut falls between them,
    // so its first byte has to go as well and the 258 letters remain.
    const std::string longText = std::string(258, 'a') + Gbk("字") + "tail";
    Deliver(MsgWriter(MSG_SETTING_TEXTS).u8(9).str("100% %s%n").str(longText).Get());
    // The percent signs must come through unchanged: a text from the server is kept as text and
    // not run through a formatter.
    EXPECT_EQ(m_config.m_eventText1, "100% %s%n");
    EXPECT_EQ(m_config.m_eventText2, std::string(258, 'a')) << "not half a character";
    EXPECT_EQ(m_config.m_flowerEventValue, 3);
}

TEST_F(HallPanel, FamilyItemsShowTheBubbleAndItsNotice) {
    // The names belong to the item numbers from 601 on: 601 is the first name, 602 the second.
    // Number 900 has no name, so it is kept in the item list below but left out of the notice.
    m_family.SetShopItemNames({Gbk("家族喇叭"), Gbk("家族徽章")});
    ASSERT_NO_FATAL_FAILURE(OnSquare());  // 7590 is the square's
    Deliver(IntsMsg(MSG_FAMILY_ITEMS, {0, 0}));
    EXPECT_TRUE(m_hall->GetFamilyItems().empty());
    EXPECT_FALSE(Shown("BnBubble")) << "an empty list leaves it";
    // A result of 0, the number of items, then the items. Their order is kept, so the notice lists
    // 602 before 601.
    Deliver(IntsMsg(MSG_FAMILY_ITEMS, {0, 3, 602, 900, 601}));
    EXPECT_EQ(m_family.GetItemNumbers(), (std::vector<int32_t>{602, 900, 601}));
    EXPECT_TRUE(Shown("BnBubble"));
    Click("BnBubble");
    EXPECT_EQ(BoxText(), "你的家族已开启家族道具：\n\n【家族徽章】\n【家族喇叭】\n");
    // A list that promises more than it carries keeps the three items from before. The message
    // after it, with a result other than 0, does empty them.
    Deliver(IntsMsg(MSG_FAMILY_ITEMS, {0, 1000}));  // promises too many
    EXPECT_EQ(m_hall->GetFamilyItems().size(), 3u);
    Deliver(IntsMsg(MSG_FAMILY_ITEMS, {1}));
    EXPECT_TRUE(m_hall->GetFamilyItems().empty());
}

// --- buttons ----------------------------------------------------------------------------------

class CRecordingOpener final : public IWebOpener {
public:
    // Notes the address and reports success without starting a browser, so a test can check what
    // would have been opened.
    bool OpenAddress(const std::string& address) override {
        opened.push_back(address);
        return true;
    }
    std::vector<std::string> opened;
};

TEST_F(HallPanel, ButtonsOpenTheirDialogsOrSendTheirRequest) {
    Click("actandprize");
    EXPECT_EQ(Sent(MSG_ACT_PROGRESS_REQUEST).size(), 1u);
    EXPECT_EQ(Sent(MSG_ACT_PLAY_COUNT_REQUEST).size(), 1u);
    EXPECT_NE(m_hall->GetDialog(HallDialog::Activity), nullptr);
    Click("DetailButton");
    EXPECT_NE(m_hall->GetDialog(HallDialog::PlayerInformation), nullptr);
    // `DetailButton` has just opened this dialog. It is closed first, or the check after
    // `hallnobles` would pass on the old one.
    m_hall->OpenDialog(HallDialog::PlayerInformation, nullptr);
    Click("hallnobles");
    EXPECT_NE(m_hall->GetDialog(HallDialog::PlayerInformation), nullptr);
    Click("ItemsButton");
    // The cast checks the type as well as the presence, so a dialog of another class in this slot
    // fails.
    EXPECT_NE(dynamic_cast<CItemDlg*>(m_hall->GetDialog(HallDialog::Item)), nullptr);
    Click("Pet");
    EXPECT_NE(dynamic_cast<CPetInfoDlg*>(m_hall->GetDialog(HallDialog::PartnerPet)), nullptr);
    Click("NotesButton");
    EXPECT_NE(dynamic_cast<CMailDlg*>(m_hall->GetDialog(HallDialog::Mail)), nullptr);
    CRecordingOpener opener;
    // The opener is shared by all web controls and is a local here, so it is taken out again right
    // after the click and before it goes out of scope.
    Ctl2D::CCtlWebBrowse::SetOpener(&opener);
    m_hall->OnWebShopButton();
    Ctl2D::CCtlWebBrowse::SetOpener(nullptr);
    EXPECT_EQ(opener.opened, std::vector<std::string>{m_hall->GetWebLaunch().url});
}

TEST_F(HallPanel, CreatingARoomWaitsForTheListsLastPart) {
    // The 1 marks a part that others follow, so the list is not complete yet. The second delivery
    // goes without it and ends the list, after which the same call opens the dialog.
    Deliver(HallRoomList({{4}}, 1));
    m_hall->OpenRoomCreate();
    EXPECT_EQ(m_hall->GetDialog(HallDialog::RoomCreate), nullptr) << "before the list ends";
    Deliver(HallRoomList({{6}}));
    m_hall->OpenRoomCreate();
    EXPECT_NE(m_hall->GetDialog(HallDialog::RoomCreate), nullptr);
}

// --- the partner pet --------------------------------------------------------------------------

CMsg Outing(int32_t code, int32_t kind, std::vector<int32_t> loot, int32_t coins) {
    // An outing of kind 1 as tests use it: result, kind, number of items, the items, the coins.
    // Kind 0 carries an event number in place of the loot and is built with IntsMsg instead.
    return MsgWriter(MSG_PET_ADVENTURE)
        .i32(code)
        .i32(kind)
        .i32(static_cast<int32_t>(loot.size()))
        .i32s(loot)
        .i32(coins)
        .Get();
}

TEST_F(HallPanel, AnOutingsLootGetsItsCoinBagInAFreeSlot) {
    using Codes = std::array<int32_t, 5>;
    // There are five slots. The loot fills them first, and coins add one bag code in the next free
    // one: 11, 12, 13 with 250 coins gives 1090902 in the fourth. No coins means no bag, and with
    // five items the bag is dropped.
    const struct {
        std::vector<int32_t> loot;
        int32_t              coins;
        int32_t              count;
        Codes                codes;
    } cases[] = {
        {{}, 150, 1, {1090901, 0, 0, 0, 0}},
        {{}, 100, 1, {1090900, 0, 0, 0, 0}},
        {{11, 12, 13}, 250, 4, {11, 12, 13, 1090902, 0}},
        {{11, 12, 13, 14}, 0, 4, {11, 12, 13, 14, 0}},
        {{1, 2, 3, 4, 5, 6, 7}, 0, 5, {1, 2, 3, 4, 5}},   // five kept
        {{1, 2, 3, 4, 5}, 300, 5, {1, 2, 3, 4, 5}},       // no slot for the bag
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.loot.size());
        // Closes the result of the case before, so the dialog found below was opened by this
        // delivery.
        m_hall->OpenDialog(HallDialog::PetAdventureResult, nullptr);
        m_net->sent.clear();
        Deliver(Outing(0, 1, c.loot, c.coins));
        EXPECT_EQ(m_hall->GetLoot().count, c.count);
        EXPECT_EQ(m_hall->GetLoot().codes, c.codes);
        auto* const result =
            dynamic_cast<CRiskResultDlg*>(m_hall->GetDialog(HallDialog::PetAdventureResult));
        ASSERT_NE(result, nullptr);
        EXPECT_EQ(result->GetCodes(), c.codes);
        EXPECT_EQ(Sent(MSG_PLAYER_INFO_REQUEST).size(), 1u);
    }
}

TEST_F(HallPanel, OutingsWithoutLootOrWithAnEventOnlySay) {
    // Only two of these have something to say: an outing that brought nothing, and event 7. Event
    // 9, a result other than 0 and a list promising fifty items open no box, yet they still ask
    // for the player's record.
    const struct {
        CMsg        msg;
        const char* text;
    } cases[] = {
        {Outing(0, 1, {}, 0), "很遗憾,您的伙伴一无所获,下次努力吧!  "},
        {IntsMsg(MSG_PET_ADVENTURE, {0, 0, 7}), "您的伙伴在外打工，经验值增加了"},
        {IntsMsg(MSG_PET_ADVENTURE, {0, 0, 9}), ""},
        {IntsMsg(MSG_PET_ADVENTURE, {5}), ""},
        {IntsMsg(MSG_PET_ADVENTURE, {0, 1, 50}), ""},  // promises 50
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        m_net->sent.clear();
        Deliver(c.msg);
        EXPECT_EQ(BoxText(), c.text);
        EXPECT_EQ(m_hall->GetDialog(HallDialog::PetAdventureResult), nullptr);
        EXPECT_EQ(Sent(MSG_PLAYER_INFO_REQUEST).size(), 1u) << "2000 always";
        m_ui.CloseMessageBox();
    }
}

TEST_F(HallPanel, ALootWaitsWhileTheMailIsOpen) {
    // An empty dialog is enough, since only the occupied mail slot matters. The loot is kept
    // meanwhile and opened by a later step of the hall, not by closing the mail.
    m_hall->OpenDialog(HallDialog::Mail, std::make_unique<CDialogBase>());
    Deliver(Outing(0, 1, {5}, 0));
    EXPECT_TRUE(m_hall->IsLootPending());
    Step();
    EXPECT_EQ(m_hall->GetDialog(HallDialog::PetAdventureResult), nullptr);
    m_hall->OpenDialog(HallDialog::Mail, nullptr);
    Step();
    EXPECT_FALSE(m_hall->IsLootPending());
    EXPECT_NE(m_hall->GetDialog(HallDialog::PetAdventureResult), nullptr);
}

TEST_F(HallPanel, APetsDisplayByteGoesToTheFirstPetOnly) {
    auto pet   = std::make_unique<CAvatarInfo>();
    pet->petId = 41;
    Own().SetPet(0, std::move(pet));
    auto second   = std::make_unique<CAvatarInfo>();
    second->petId = 42;
    Own().SetPet(1, std::move(second));
    // Pet 42 is owned but sits in slot 1, so neither pet changes: the byte must not be given to
    // the second pet, nor to the first under another pet's id.
    Deliver(MsgWriter(MSG_PET_LEVEL).i32(0).i32(42).u8(3).Get());
    EXPECT_EQ(Own().GetPet(0)->displayByte, 0);
    EXPECT_EQ(Own().GetPet(1)->displayByte, 0);
    Deliver(MsgWriter(MSG_PET_LEVEL).i32(0).i32(41).u8(3).Get());
    EXPECT_EQ(Own().GetPet(0)->displayByte, 3);
}

// --- daily tasks ------------------------------------------------------------------------------

CMsg TaskList(int32_t a, int32_t b, int32_t c) {
    // Three task ids and a closing byte, the 2 that is later expected as the house task mark.
    return MsgWriter(MSG_TASK_LIST).i32s({a, b, c}).u8(2).Get();
}

TEST_F(HallPanel, TheTaskListFillsTheSlotsOfItsKinds) {
    // The hundreds of an id choose the slot: 5 goes to slot 0, 117 to slot 1 and 402 to slot 4.
    // Slots 2 and 3 get nothing and must read -1 with an empty text.
    Deliver(TaskList(5, 117, 402));
    const int32_t ids[5] = {5, 117, -1, -1, 402};
    for (size_t k = 0; k < 5; ++k) {
        SCOPED_TRACE(k);
        const MissionSlot& slot = m_players.GetMissionSlot(k);
        EXPECT_EQ(slot.code, ids[k]);
        EXPECT_EQ(std::string(TextOf(slot.text)), ids[k] >= 0 ? DailyTaskText(ids[k]) : "");
    }
    EXPECT_EQ(m_players.m_houseTaskMark, 2);
    EXPECT_EQ(m_players.m_taskListPending, 0);
    EXPECT_EQ(m_players.m_houseTasksPending, 1) << "the house tasks come with their own reply";

    // Each id fails differently: -1 leaves slot 0 empty, 126 is kept in slot 1 but has no text as
    // row 125 is the last of its kind, and 777 would belong to a kind without a slot.
    Deliver(TaskList(-1, 126, 777));  // no task, past the rows, no kind
    EXPECT_EQ(m_players.GetMissionSlot(0).code, -1);
    EXPECT_EQ(m_players.GetMissionSlot(1).code, 126);
    EXPECT_STREQ(m_players.GetMissionSlot(1).text, "");
    EXPECT_EQ(m_players.GetMissionSlot(2).code, -1);
}

TEST(DailyTaskTexts, TellingRowsAndTheEndsOfEachKind) {
    // The rows of the kinds run from 1 to 17, 100 to 125, 200 to 210, 300 to 308 and 401 to 420.
    // The table asks at these ends and just past them, where an id must give an empty text and not
    // a row of the next kind.
    const struct {
        int32_t     id;
        const char* text;  // null: empty
    } cases[] = {
        {0, nullptr},   {1, "在游戏中使用一次横幅"},  {10, "连续在线1小时"}, {18, nullptr},
        {100, "玩家使用糖果沙滩房主卡开设等待房间一次"},
        {101, "在车库场景下，2人以上个人战获得胜利，即可完成任务"},
        {200, "在卡通公路场景下开局游戏 ，COOL数要达到2个（需正好2个）"},
        {211, nullptr}, {300, "宠舞模式下，6人个人战获胜者，即可完成任务"},
        {301, "在等待房间中被房主踢出房间一次，即可完成任务"}, {309, nullptr},
        {400, nullptr}, {401, "在商城内够买任意1件上衣（不含套装）"},
        {420, "在商城中使用购物车来购买物品一次"}, {421, nullptr},
        {500, nullptr}, {-1, nullptr}, {INT_MIN, nullptr},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(GbkToUtf8(DailyTaskText(c.id)), c.text != nullptr ? c.text : "") << c.id;
    }
    for (const int32_t id : {17, 125, 210, 308}) {
        EXPECT_FALSE(DailyTaskText(id).empty()) << id << " is the last row of its kind";
    }
}

TEST_F(HallPanel, MarkersShowEachSlotsStateAndADoneTaskIsRefused) {
    ASSERT_NO_FATAL_FAILURE(OnSquare());  // the markers stand on the square
    Deliver(TaskList(5, 117, 402));
    // Two states follow, each a task id and a state byte: 117 with 0 and 402 with 2. Task 5 gets
    // none. The list has to come first, because the states are matched to the tasks already in the
    // slots.
    Deliver(MsgWriter(MSG_MISSION_STATES).u8(2).i32(117).u8(0).i32(402).u8(2).Get());
    std::vector<int32_t> shown;
    for (int32_t mark = 0; mark < HALL_TASK_MARKS; ++mark) {
        // A marker missing from the layout counts as not shown, so the comparison below reports it
        // instead of the loop failing on it.
        if (Ctl2D::CCtlEventSink* const control = m_ui.FindControl("task" + std::to_string(mark));
            control != nullptr && control->IsShownFlag()) {
            shown.push_back(mark);
        }
    }
    EXPECT_EQ(shown, (std::vector<int32_t>{0, 4})) << "slot 0 offered, slot 1 open, slot 4 done";
    // The argument is neither a task id nor a slot number: 42 leads to slot 4, whose task is done,
    // and 32 below leads to slot 0 with task 5.
    m_hall->AcceptTask(42);
    EXPECT_EQ(BoxText(), "任务已经完成，不能重复接受．");
    m_ui.CloseMessageBox();
    m_hall->AcceptTask(32);
    const auto* const task =
        dynamic_cast<const CDailyTaskDlg*>(m_hall->GetDialog(HallDialog::DailyTask));
    ASSERT_NE(task, nullptr);
    EXPECT_EQ(task->GetTaskId(), 5) << "the first slot's task";
}

// --- against the test server ------------------------------------------------------------------

constexpr uint32_t PANEL_SCRIPT_WAIT_MS = 20000;

// The same hall, but fed by a test server that plays a script over a real connection. Start
// connects, RunUntil steps frames until the expected state is there, and Finish or ExpectPassed
// waits for the script to end well.
class HallPanelScript : public HallPanel {
protected:
    HallPanelScript() {
        // The recording handler of the base fixture is replaced once the hall stands. `m_net`
        // pointed to it and is set to null, so these tests check what was sent through the script
        // and not through Sent.
        m_instance.SetNetHandler(CreateWirelink());
        m_net = nullptr;
        // As the client's router: the managers first, then the hall.
        m_instance.GetNetHandler()->AddHandler([this](CMsg& msg) { Deliver(msg); });
    }
    ~HallPanelScript() override {
        // The connection is closed before the server stops, and both happen before the base
        // destructor takes the hall away that incoming messages are delivered to.
        m_instance.GetNetHandler()->Close();
        m_server.reset();
    }
    void Start(const char* script) {
        // The server has to run before the connection is tried. The ASSERT leaves only this
        // function, so tests call it inside ASSERT_NO_FATAL_FAILURE.
        m_server = std::make_unique<CTestServer>(ScriptFile(script), TestServerOptions{});
        ASSERT_TRUE(ConnectToScript(m_instance, *m_server));
    }
    bool RunUntil(const std::function<bool()>& done) {
        // Steps the hall every frame, so messages and timed work go on while waiting. It gives up
        // after PANEL_SCRIPT_WAIT_MS, 20 seconds, and then returns false.
        return RunFramesUntil(m_instance, PANEL_SCRIPT_WAIT_MS, done, [&] { Step(); });
    }
    // The test has seen what it waited for: the script's last expectation.
    void Finish() {
        m_instance.GetNetHandler()->Send(CMsg(MSG_KEEP_ALIVE_ACK), 1);
        ExpectPassed();
    }
    void ExpectPassed() {
        // First the script must reach its end while frames still run, then the server process must
        // exit with 0. Its output is added to a failure, as that tells which expectation of the
        // script was not met.
        EXPECT_TRUE(RunUntil([&] { return ScriptEnded(m_instance, *m_server); })) << m_server->GetOutput();
        EXPECT_EQ(m_server->Wait(), 0) << m_server->GetOutput();
    }

    std::unique_ptr<CTestServer> m_server;
};

TEST_F(HallPanelScript, MoneysItemsAndTheBossComeFromTheServer) {
    ASSERT_NO_FATAL_FAILURE(Start("hall_panel.lua"));
    // The speaker count shows that the item list has been handled. The money is read right after
    // it without another wait, so the script has to send the money before the items.
    ASSERT_TRUE(RunUntil([&] { return Own().smallSpeakerCount == 7; })) << m_server->GetOutput();
    EXPECT_EQ(Label("charM"), "120");
    EXPECT_EQ(Own().equippedByKind[2], 500010);
    Click("lobbyBoss");
    // The wait ends only when both parts fit: a boss time of exactly one hour gives 3600 within
    // and 0 beyond.
    ASSERT_TRUE(RunUntil([&] { return m_players.m_boss.waitWithinHour == 3600 &&
                                      m_players.m_boss.waitBeyondHour == 0; }))
        << m_server->GetOutput();
    EXPECT_EQ(m_players.m_boss.value2, 8);
    Finish();
}

TEST_F(HallPanelScript, RewardsMailAndSettingsTextsComeFromTheServer) {
    ASSERT_NO_FATAL_FAILURE(Start("hall_notices.lua"));
    // The second settings text is the last thing waited for; the rewards and the mail must have
    // come before it.
    ASSERT_TRUE(RunUntil([&] { return m_config.m_eventText2 == "second"; }))
        << m_server->GetOutput();
    EXPECT_EQ(BoxText(),
              "恭喜您，您的等级达到12级，我们已将您的奖品通过短信发送给您，请注意查收！");
    // Both rewards arrived, but one list opens one box. The level prize is shown and the online
    // reward stays stored.
    EXPECT_EQ(m_hall->GetOnlineReward(), 60) << "for the next item list";
    EXPECT_TRUE(m_hall->HasNewMail());
    m_ui.CloseMessageBox();
    // These clicks send the last requests from the test's side, so ExpectPassed follows directly,
    // without the closing message that Finish sends.
    Click("actandprize");
    Click("hallRainbow");
    ExpectPassed();
}

TEST_F(HallPanelScript, ThePetsOutingAndTheTasksComeFromTheServer) {
    // The pet has to be there and carried before the script starts, because the hunger, mood and
    // display byte from the server are checked on it.
    auto pet   = std::make_unique<CAvatarInfo>();
    pet->petId = 41;
    Own().SetPet(0, std::move(pet));
    Own().SetCarriedPet(0);
    ASSERT_NO_FATAL_FAILURE(Start("hall_pets.lua"));
    ASSERT_TRUE(RunUntil([&] { return m_players.GetMissionSlot(4).progress == 2; }))
        << m_server->GetOutput();
    auto* const result =
        dynamic_cast<CRiskResultDlg*>(m_hall->GetDialog(HallDialog::PetAdventureResult));
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->GetCount(), 3);
    // The third code is the coin bag, placed behind the two items of the loot.
    EXPECT_EQ(result->GetCodes()[2], 1090901);
    // The dialog still has its three codes while the hall's own loot is back at -1, so the dialog
    // must not depend on the hall's copy.
    EXPECT_EQ(m_hall->GetLoot().count, -1) << "the event outing after it starts over";
    EXPECT_EQ(Own().GetCarriedPet()->hunger, 30);
    EXPECT_EQ(Own().GetCarriedPet()->mood, 95);
    EXPECT_EQ(Own().GetCarriedPet()->displayByte, 1);
    EXPECT_EQ(m_players.GetMissionSlot(1).code, 117);
    Finish();
}

// The own panel's figure with the sample installation's skeletons behind it.
class HallFigure : public HallPanel {
protected:
    // The sample game is opened before the skeletons are loaded, since they are read from its
    // files. Without them the figure could not be built.
    HallFigure() {
        OpenSampleGame();
        m_resources.PreloadSkeletons();
    }
    ~HallFigure() override {
        // `m_resources` belongs to this class and is destroyed before the base destructor runs.
        // The hall is therefore dropped here, while the skeletons its figures use still exist.
        m_hall.reset();
        CArcFile::EndArc();
    }

    CResourceMgr m_resources;
};

// The own profile and then the own items arrive: "AvatarShow" shows the player's own figure,
// with the carried pet beside it when there is one.
TEST_F(HallFigure, TheOwnPanelShowsThePlayersFigureOnceTheOwnRecordArrives) {
    // Both rounds use the same hall, the one without a pet first, so a pet model seen in the
    // second round must come from the second profile.
    for (const bool withPet : {false, true}) {
        SCOPED_TRACE(withPet ? "with the carried pet" : "alone");
        auto* const show = m_ui.FindControlAs<Ctl2D::CCtlAvtShow>("AvatarShow");
        ASSERT_NE(show, nullptr) << "the own panel has the figure";
        ProfileFields fields;
        fields.nickname = "Ace";
        fields.gender   = 1;
        if (withPet) {
            fields.pets = {{77, "Bun", 1000120, 1, 3}};  // a skeleton of the sample's
        }
        Deliver(Profile(fields).Get());
        ASSERT_NE(m_players.GetLocalPlayer(), nullptr);
        ASSERT_EQ(Own().GetCarriedPet() != nullptr, withPet);
        // The profile alone is not the end of it: the figure is checked only after the item list,
        // which brings the worn clothing.
        Deliver(OwnedItemsMsg({{3, 500001, 1, 1}}));
        EXPECT_TRUE(show->IsShownFlag());
        ASSERT_NE(show->mainModel, nullptr) << "the player's figure is built";
        EXPECT_EQ(show->mainIsMale, 1);
        // The bone count is compared with that of skeleton 1, matching the gender of 1 in the
        // profile.
        EXPECT_EQ(show->mainModel->GetHierarchy()->GetBoneCount(),
                  m_resources.GetSkeletonMatrices(1).size())
            << "on the male skeleton";
        EXPECT_EQ(show->petModel != nullptr, withPet);
    }
}

}  // namespace

// The hall takes the chat lists' font when it is built: every chat line written after that, in
// the hall or any later screen, is set in it; a font manager started anew drops it.
TEST_F(HallPanel, TheHallTakesTheChatListsFontForEveryLineAfter) {
    // The fixture's hall was built before this manager existed and cannot have its font. The
    // manager is put in place first and a second hall is then built, which takes the font from it.
    CFontMgr         fonts;
    CFontMgr* const  before = g_pFontMgr;
    g_pFontMgr              = &fonts;
    // Asks for the font with the same face and sizes as the chat lists use, so the handle can be
    // compared with the one found in the written line.
    const uint32_t   font   = fonts.GetFont("SimSun", 0, 12, 14, 0);
    ASSERT_NE(font, 0u);
    const auto next = std::make_unique<CStateCommunityHall>();  // the hall built again
    auto* const list = m_ui.FindControlAs<Ctl2D::CCtlTextList>("AllChatList");
    ASSERT_NE(list, nullptr);
    CChatTextList lines(*list);
    lines.AddLine("hello");
    // The font is read from the cell of the newest row, so lines written earlier do not matter.
    EXPECT_EQ(list->GetRowData(list->GetItemCount() - 1)->cells[0].font, font);
    {
        CFontMgr restarted;
        // Another manager takes over while the chat font was handed out by the first. The handle
        // means nothing to the new one, so the line must be written with 0.
        g_pFontMgr = &restarted;
        lines.AddLine("again");
        EXPECT_EQ(list->GetRowData(list->GetItemCount() - 1)->cells[0].font, 0u)
            << "a handle of the stopped manager is not used";
    }
    // Put back at the end because the global outlives this test, while `fonts` does not.
    g_pFontMgr = before;
}
