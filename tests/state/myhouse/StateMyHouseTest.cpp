// The own house on the real UI manager: its tables (replay state, title, level, badges, harvest,
// pages), the entry and the way back from a replay or the mall, the leave after the fade, the
// head panel and the item lists, the partner's job result, the plant's replies and the garden
// window.

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "2DControl/CtlButton.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/CtlProgressBar.h"
#include "AvatarTestSupport.h"
#include "MsgWriter.h"
#include "StateScreenFixture.h"
#include "avatar/AvatarModel.h"
#include "avatar/RoomAvatar.h"
#include "dialog/DialogBase.h"
#include "dialog/PopupRequests.h"
#include "dialog/garden/GetPlantDlg.h"
#include "dialog/garden/PlantDlg.h"
#include "dialog/house/HouseTvDlg.h"
#include "dialog/mail/MailDlg.h"
#include "dialog/notice/ActiveDegreeDlg.h"
#include "dialog/pet/RiskResultDlg.h"
#include "gamedata/DialogRequest.h"
#include "gamedata/activity/MonsterHuntMgr.h"
#include "gamedata/house/GrowSysData.h"
#include "gamedata/item/MyItemList.h"
#include "gamedata/pet/PartnerMgr.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "gamedata/room/ReplayFile.h"
#include "gamedata/social/MailCache.h"
#include "net/MsgIds.h"
#include "platform/Gbk.h"
#include "sound/SoundMgr.h"
#include "state/myhouse/StateMyHouse.h"
#include "world/StageScene.h"

namespace {

// Checks the house's table functions directly, with no house or window built: each takes plain
// values and returns what the screen shows. The rows lie on either side of table limits, so a
// shifted table start or a wrong fallback shows up as a wrong row here.
TEST(MyHouseTables, TitlesLevelsBadgesHarvestAndPages) {
    CPlayerInfo player;
    // The colour depends on the table, the text on the row: 20 and 120 have an empty text yet keep
    // their table's colour, while 90, 0 and 255 belong to no title table and give neither. A null
    // text means that only its presence is checked.
    const struct {
        uint8_t     title;
        const char* text;  // UTF-8; "" none
        uint32_t    colour;
    } titles[] = {{20, "", 0xFFFFC871},  // the second table's first row stands for none
                  {21, "宠物主人", 0xFFFFC871},
                  {120, "", 0xFFFF7487},  // the sixth table's first row
                  {121, nullptr, 0xFFFF7487},
                  {141, nullptr, 0xFFFF7487},
                  {90, "", 0},
                  {0, "", 0},
                  {255, "", 0}};
    for (const auto& c : titles) {
        SCOPED_TRACE(static_cast<int>(c.title));
        player.titleByte         = c.title;
        const MyHouseTitle shown = MyHouseTitleOf(player);
        if (c.text != nullptr) {
            EXPECT_EQ(GbkToUtf8(shown.text), c.text);
        } else {
            EXPECT_FALSE(shown.text.empty()) << "a row of the sixth or seventh table";
        }
        EXPECT_EQ(shown.colour, c.colour);
    }
    // The loop only proves that 121 and 141 have some text and share a colour, so a lookup that
    // sent both to one table would pass it. Comparing the two texts rules that out.
    EXPECT_NE(MyHouseTitleOf([] {
                  CPlayerInfo p;
                  p.titleByte = 121;
                  return p;
              }())
                  .text,
              MyHouseTitleOf([] {
                  CPlayerInfo p;
                  p.titleByte = 141;
                  return p;
              }())
                  .text)
        << "121 and 141 read the sixth and the seventh table";

    // A level shows as a picture or as text, not both: 193 gives picture 193 and an empty text,
    // and the other rows give picture 0 and a text. 0xFFFF stands for an unknown level, and 200 is
    // written as S5 instead of its number.
    const struct {
        int32_t     level;
        int32_t     picture;
        const char* text;
    } levels[] = {{0xFFFF, 0, "LV: ???"}, {193, 193, ""}, {200, 0, "LV: S5"}, {12, 0, "LV: 12"}};
    for (const auto& c : levels) {
        SCOPED_TRACE(c.level);
        const MyHouseLevel view = MyHouseLevelOf(c.level);
        EXPECT_EQ(view.picture, c.picture);
        EXPECT_EQ(view.text, c.text);
    }

    // Badges stand 25 apart and start half the row's width to the left of centre. Four badges are
    // 100 wide, so the first is at -50 and the fourth at -50 + 3 * 25 = 25. Three are 75 wide; the
    // half is cut to 37, which puts the first at -37 and the third at 13.
    EXPECT_FLOAT_EQ(MyHouseBadgeX(1, 3), -37.0f);
    EXPECT_FLOAT_EQ(MyHouseBadgeX(3, 3), 13.0f);
    EXPECT_FLOAT_EQ(MyHouseBadgeX(1, 4), -50.0f);
    EXPECT_FLOAT_EQ(MyHouseBadgeX(4, 4), 25.0f);

    EXPECT_EQ(MyHouseHarvestItem(17), 101202) << "kind 17 takes kind 11's row";
    EXPECT_EQ(MyHouseHarvestItem(18), 101203);
    EXPECT_EQ(MyHouseHarvestItem(1), 12839);
    EXPECT_EQ(MyHouseHarvestItem(16), 202096);
    // A kind without a row gives no value at all, so callers must test the result before they use
    // it as an item code.
    EXPECT_FALSE(MyHouseHarvestItem(23).has_value());
    EXPECT_FALSE(MyHouseHarvestItem(200).has_value());

    // The last page counts from 0 and is (n - 1) / rows, with an empty list still on page 0. With
    // seven rows, 14 entries give 13 / 7 = 1 and 15 give 14 / 7 = 2; dividing n itself would add
    // an empty page at 7 and 14.
    const struct {
        size_t  n, rows;
        uint8_t last;
    } pages[] = {{0, 7, 0}, {7, 7, 0}, {8, 7, 1}, {14, 7, 1}, {15, 7, 2}, {10, 5, 1}, {11, 5, 2}};
    for (const auto& c : pages) {
        SCOPED_TRACE(c.n);
        EXPECT_EQ(MyHouseLastPage(c.n, c.rows), c.last);
    }
    EXPECT_EQ(GbkToUtf8(MyHouseLogLine(Gbk("阿明"), "", 1)), "阿明: 来你的小屋偷了你的果实1个。")
        << "a theft without a flower has nothing between its two parts";
}

// A dialog that stays open and counts the messages it is handed.
class CProbeDlg : public CDialogBase {
public:
    void OnMsg(CMsg* /*msg*/) override { ++seen; }
    // Lets a test close the dialog from outside. The house clears the slot in its next MainStep,
    // which also destroys the probe, so a raw pointer to it must not be used after that step.
    void Finish() { MarkClosed(); }
    int  seen = 0;
};

// The television as it closes after a replay was chosen.
class CPlayingTv : public CHouseTvDlg {
public:
    // Replaces the television's own Create, so no window is laid out: the dialog is already
    // closed, with its play request set, when the house first looks at it.
    void Create() override {
        m_playRequested = 1;
        MarkClosed();
    }
};

// Runs the house without a server. Enter builds it, Deliver hands it replies written by the test,
// Step moves time and one frame, and what the house asks for is read back from m_net->sent. Since
// nothing answers on its own, a record changes only through a Deliver or a direct write by the
// test.
class MyHouse : public CStateScreenFixture {
protected:
    // The layouts and the local player must be there before Enter, because Initialize fills the
    // head panel from that record. The amounts are the baselines of later checks: 1000 G becomes
    // 1150 after a reward of 150 and 500 after fertilising.
    MyHouse() {
        Install("My3dHouse/MyHouseEx.xml");
        Install("My3dHouse/Plant_PopMenu.xml");
        m_net->Connect("127.0.0.1", 9000);
        CPlayerInfo local;
        SetText(local.nickname, "p1");
        local.gender = 1;
        local.level  = 12;
        local.gMoney = 1000;
        local.mMoney = 50;
        m_players.AddPlayer(local, true, true);
    }
    // Destroys the house while the records, the windows and the state manager it works with still
    // exist.
    ~MyHouse() override { m_state.reset(); }

    // Looks the record up on each call instead of keeping a pointer across messages. It relies on
    // the local player that the constructor added.
    CPlayerInfo& Me() { return *m_players.GetLocalPlayer(); }
    // Starts a fresh house as if coming from state `previous`; 16 is the hall. The clock, the
    // previous state and the model maker have to be set before Initialize, which already needs
    // them to choose the television or the music and to make the figure.
    void         Enter(int32_t previous = 16) {
                // Without this reset the assignment below would construct the new house while the
                // old one was still alive, and destroy the old one afterwards, when its clean-up
                // could disturb the shared records the new one uses.
                m_state.reset();
                m_state = std::make_unique<CStateMyHouse>();
                // The house reads the time through m_now, so only Step makes it pass and a test
                // can skip forty seconds in one frame.
                m_state->SetClock([this] { return m_now; });
                m_state->SetPreviousState(previous);
                // Each figure on its own skeleton: the motion player belongs to the skeleton.
                m_state->SetModelMaker([](const CPlayerInfo&) {
            CHierarchyResource* const skeleton = MakeSkeleton(DancerBones());
            CAvatarModel* const       model    = CreateAvatarModel(skeleton);
            // Gives up the maker's own reference. The model goes on using the skeleton after this,
            // so it lives on the reference the model holds.
            skeleton->Release();
            return model;
        });
                m_state->Initialize();
    }
    // One frame: the clock moves first, so that MainStep already sees the new time, and the fade
    // is drawn before MainStep, which asks for the state switch only once the fade is over.
    void Step(uint32_t ms = 20) {
        m_now += ms;
        Frame(ms);
        m_ui.RenderFade();
        m_state->MainStep();
    }
    // Hands a message round in the order of the real receiver: the player records, the items, then
    // the house, which thus finds the records up to date. Clear only sets reading back to the
    // start of the body; without it each receiver would go on where the one before stopped. The
    // state manager's pop-up gets nothing here.
    void Deliver(CMsg& msg) {
        msg.Clear();
        m_players.OnMsg(msg);
        msg.Clear();
        m_items.OnMsg(msg);
        if (m_state != nullptr) {
            msg.Clear();
            m_state->OnMessage(msg);
        }
    }
    void   Deliver(MsgWriter& body) { Deliver(body.Get()); }
    // Takes a temporary writer, such as the one Garden returns. It lives until the call ends, long
    // enough for the receivers, but none of them may keep a pointer to the message.
    void   Deliver(MsgWriter&& body) { Deliver(body.Get()); }
    // Counts from the last time the test cleared m_net->sent. Where it has not been cleared, the
    // entry's own four requests are included.
    size_t CountSent(uint16_t id) const {
        size_t n = 0;
        for (const CMsg& msg : m_net->sent) {
            n += msg.GetID() == id ? 1 : 0;
        }
        return n;
    }
    // Searches from the newest message back and rewinds the match so that the test reads it from
    // its first field. The result is null if none was sent; otherwise it points into m_net->sent
    // and is gone once that list is cleared.
    CMsg* LastSent(uint16_t id) {
        for (auto it = m_net->sent.rbegin(); it != m_net->sent.rend(); ++it) {
            if (it->GetID() == id) {
                it->Clear();
                return &*it;
            }
        }
        return nullptr;
    }
    // Null means either an empty slot or a dialog of another type, so a null result alone does not
    // show that the slot is free; tests for that call GetDialog directly.
    template <class T>
    T* Dialog(MyHouseDialog slot) {
        return dynamic_cast<T*>(m_state->GetDialog(slot));
    }
    // Puts a probe into a slot and returns a raw pointer, taken before the move because the slot
    // owns the probe from then on. The pointer is good only while the dialog stays in that slot.
    CProbeDlg* Probe(MyHouseDialog slot) {
        auto       probe = std::make_unique<CProbeDlg>();
        CProbeDlg* raw   = probe.get();
        m_state->OpenDialog(slot, std::move(probe));
        return raw;
    }
    // Writes the tag followed by a zeroed header in which only the play kind is set. The kind's
    // index counts from the end of the tag: with the 12 characters of REPLAY000013 it lies at file
    // offset 12 + REPLAY_INFO_PLAY_KIND. The stream is a temporary, so the file is closed and
    // complete when the statement ends.
    void WriteReplay(const std::string& name, const std::string& tag, uint8_t playKind) {
        const std::filesystem::path folder = ReplayFolder();
        std::filesystem::create_directories(folder);
        std::string header(REPLAY_HEADER_BYTES, '\0');
        header[REPLAY_INFO_PLAY_KIND] = static_cast<char>(playKind);
        std::ofstream(folder / name, std::ios::binary) << tag << header;
    }
    // One owned item on the wire: slot, code, count, byte, validity, byte, name, level, worn.
    static void WriteItem(MsgWriter& w, uint16_t slot, int32_t code, uint16_t count, uint8_t worn) {
        w.i16(static_cast<int16_t>(slot)).i32(code).i16(static_cast<int16_t>(count));
        w.u8(0).str("").u8(0).str("").i16(1).u8(worn);
    }

    // The records are declared before m_state, so they are built before any house and destroyed
    // after it.
    CPlayerInfoMgr                 m_players;
    CMailCache                     m_mails;
    CMyItemList                    m_items;
    CPartnerMgr                    m_partners;
    CMonsterHuntMgr                m_hunt{CMonsterHuntMgr::Role::Global};
    CDialogRequest                 m_request;
    CGrowSysData                   m_garden;
    std::unique_ptr<CStateMyHouse> m_state;
    uint32_t                       m_now = 100000;
};

// Enters four times with a different previous state. State 18 brings back both television and
// music, 14 the music alone, and 16 and 19 neither, so the two replay states must not be treated
// alike.
TEST_F(MyHouse, TheEntryAsksForMailRecordCountersAndGardenAndAReplayOrTheMallBringsMusicBack) {
    CSoundMgr sound;
    const struct {
        const char* name;
        int32_t     previous;
        bool        tv, music;
    } cases[] = {{"from the hall", 16, false, false},
                 {"from a replay", 18, true, true},
                 {"from a beat-battle replay", 19, false, false},
                 {"from the mall", 14, false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Stops the music again for each case; otherwise the replay's case would leave it playing
        // and the beat-battle case after it would fail.
        sound.SetMusicStopped(true);
        m_net->sent.clear();
        Enter(c.previous);
        EXPECT_EQ(Dialog<CHouseTvDlg>(MyHouseDialog::Tv) != nullptr, c.tv);
        EXPECT_EQ(!sound.IsMusicStopped(), c.music);
        ASSERT_EQ(m_net->sent.size(), 4u);
        const uint16_t order[] = {MSG_MAIL_LIST_REQUEST, MSG_PLAYER_INFO_REQUEST,
                                  MSG_ITEM_LIST_MORE, MSG_GARDEN_REQUEST};
        // The order counts, not just the set: the garden is asked for last, so a garden reply
        // means that the three earlier requests went out before it.
        for (size_t i = 0; i < 4; ++i) {
            EXPECT_EQ(m_net->sent[i].GetID(), order[i]);
        }
        EXPECT_EQ(m_net->flags.back(), 0) << "the garden request may wait for the frame's end";
        EXPECT_EQ(m_garden.m_inHouse, 1);
    }
    // No reply has been delivered in this test, so the four entries must have left the pot empty;
    // a plant comes only with an answer.
    EXPECT_EQ(m_garden.GetPlant().kind, 0);
    ASSERT_NE(m_state->GetAvatar(), nullptr);
    EXPECT_EQ(m_state->GetHeadLabel(CStateMyHouse::Head::Name)->GetText(), "p1");
    EXPECT_EQ(m_state->GetHeadLabel(CStateMyHouse::Head::Level)->GetText(), "LV: 12");
    ASSERT_NE(m_state->GetHeadPanel(), nullptr);
    EXPECT_EQ(m_state->GetHeadPanel()->GetParent(), m_ui.GetLayerRoot(UI_LAYER_SCREEN))
        << "drawn over the scene, under the screen's windows";
    m_state->Exit();
    EXPECT_EQ(m_garden.m_inHouse, 0);
}

// Leaving has two parts. The click fixes the next state and the hall's action at once, while the
// switch itself is requested from the state manager only when the fade has ended.
TEST_F(MyHouse, TheSwitchWaitsForTheFadeAndIsAskedForOnce) {
    Enter();
    Click("houseexit");
    EXPECT_TRUE(m_state->IsLeaving());
    EXPECT_EQ(m_state->GetNextState(), 16);
    EXPECT_EQ(m_states.m_hallAction, 12);
    Step();
    EXPECT_EQ(m_state->GetSwitchRequests(), 0u) << "the fade has only begun";
    // Opened after the leave has begun, so the messages it counts can only have come during the
    // fade.
    CProbeDlg* const mail = Probe(MyHouseDialog::Mail);
    Deliver(MsgWriter(MSG_ITEM_SHOW).u8(0).u8(0).i32(0));
    // A hundred frames of 50 ms are five seconds. The fade ends well within them, so many frames
    // follow in which a house that forgot its request would ask again.
    for (int i = 0; i < 100; ++i) {
        Step(50);
    }
    EXPECT_EQ(m_state->GetSwitchRequests(), 1u) << "once, not every frame until the switch";
    EXPECT_EQ(m_states.GetRequestedId(), 16);
    EXPECT_GE(mail->seen, 1) << "the open dialogs still take messages while the house fades";
}

// The carnival hub's star agency entry leaves the house as its other ways out do.
TEST_F(MyHouse, TheStarAgencyEntryLeavesForTheAgencyOnceTheFadeEnds) {
    Enter();
    // Called through the interface, as a hub that knows only the door would do. The true result
    // says that the house has taken the request on.
    EXPECT_TRUE(static_cast<IStarAgencyDoor&>(*m_state).LeaveForStarAgency());
    EXPECT_TRUE(m_state->IsLeaving());
    EXPECT_EQ(m_state->GetNextState(), STATE_VEVIV_STAR);
    for (int i = 0; i < 40; ++i) {
        Step(50);
    }
    EXPECT_EQ(m_states.GetRequestedId(), STATE_VEVIV_STAR);
}

TEST_F(MyHouse, TheMessageBoxButtonOpensTheActivityHub) {
    Enter();
    Click("housefamily");
    // The hub goes into the state manager's pop-up 0 and not into one of the house's own dialog
    // slots, so it is looked for there.
    EXPECT_NE(dynamic_cast<CActiveDegreeDlg*>(m_states.GetPopup(0)), nullptr);
}

// The hub's request bytes as the state manager's pop-up holds them.
class CHouseHubProbe final : public CDialogBase, public IPopupRequests {};

// Each case gives a new house a hub with two request bytes set and runs one frame. The house must
// serve the case's request, clear its byte and close the hub, and leave the second byte for later.
TEST_F(MyHouse, TheHubsRequestsLeaveThroughTheHallOrOpenTheGardenOrTheEventsOneAFrame) {
    Install("EventInquires/EventInquires.xml");
    const struct {
        const char*             name;
        IPopupRequests::Request request;
        // The checks are written before any house exists. They reach m_state through `this` when
        // called, so each looks at the house that its own case has entered.
        std::function<bool()>   done;
    } cases[] = {
        {"back to the hall", IPopupRequests::Community,
         [&] {
             return m_state->IsLeaving() && m_state->GetNextState() == 16 &&
                    m_states.m_hallAction == 12;
         }},
        {"on to the shops", IPopupRequests::Shop,
         [&] {
             return m_state->IsLeaving() && m_state->GetNextState() == 16 &&
                    m_states.m_hallAction == 21;
         }},
        {"the garden's menu", IPopupRequests::Garden,
         [&] { return m_ui.FindControl("plantLog") != nullptr; }},
        {"the match's event inquiry", IPopupRequests::Match,
         [&] {
             return m_state->GetDialog(MyHouseDialog::Event) != nullptr &&
                    CountSent(MSG_EVENT_CONTEST_LIST_REQUEST) == 1;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears what the case before left behind: a hall action of 12 or 21 still standing there
        // would let a case pass although the house had not set it.
        m_states.m_hallAction = 0;
        m_net->sent.clear();
        Enter();
        auto        hub                               = std::make_unique<CHouseHubProbe>();
        auto* const asked                             = hub.get();
        asked->requests[c.request]                    = 1;
        asked->requests[IPopupRequests::EventInquiry] = 1;  // the last the house serves
        m_states.SetPopup(0, std::move(hub));
        Step();
        EXPECT_TRUE(c.done());
        EXPECT_EQ(asked->requests[c.request], 0) << "cleared";
        // The hub is closed but still held by the state manager, which keeps `asked` valid until
        // the pop-up is cleared at the end of the loop.
        EXPECT_TRUE(asked->IsClosed());
        // The match request is left out because opening the Event dialog is its own effect; for
        // the other requests an open Event dialog would mean that two were served in one frame.
        if (c.request != IPopupRequests::Match) {
            EXPECT_EQ(asked->requests[IPopupRequests::EventInquiry], 1) << "one request a frame";
            EXPECT_EQ(m_state->GetDialog(MyHouseDialog::Event), nullptr);
        }
        m_states.SetPopup(0, nullptr);
    }
}

// Both conditions must hold for state 19. old.rep has the byte but an unsuited tag, dance.rep has
// byte 0, and only battle.rep has tag and byte together. A file that is not found gives 18, the
// ordinary replay.
TEST_F(MyHouse, AChosenReplayLeadsToTheBeatBattleReplayOnlyForItsTagsAndByte) {
    WriteReplay("old.rep", "REPLAY000004", 1);
    WriteReplay("dance.rep", "REPLAY000009", 0);
    WriteReplay("battle.rep", "REPLAY000013", 1);
    const struct {
        const char* name;
        int32_t     state;
    } cases[] = {{"old.rep", 18},
                 {"missing.rep", 18},
                 {"dance.rep", 18},
                 {"battle.rep", 19},
                 {"../battle.rep", 18}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MyHouseReplayState(c.name), c.state);
    }
    Enter();
    // The television only reports that a replay was chosen; the house takes the name from the
    // configuration. The next Step finds the closed dialog with its play request and leaves for
    // the state that this name leads to.
    m_config.m_replayName = "battle.rep";
    m_state->OpenDialog(MyHouseDialog::Tv, std::make_unique<CPlayingTv>());
    Step();
    EXPECT_TRUE(m_state->IsLeaving());
    EXPECT_EQ(m_state->GetNextState(), 19);
}

// The reply carries the number of items, their codes and then the money. The money is added to the
// record and, if there is room, also takes one of the five reward places as a money bag.
TEST_F(MyHouse, ThePartnersJobShowsItsRewardsWhenTheScreenIsFree) {
    Enter();
    // 150 G alone: one reward, the middle money bag.
    Deliver(MsgWriter(MSG_PET_ADVENTURE).i32(0).i32(1).i32(0).i32(150));
    auto* const result = Dialog<CRiskResultDlg>(MyHouseDialog::RiskResult);
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(m_state->GetRiskCount(), 1);
    EXPECT_EQ(m_state->GetRiskCodes()[0], 1090901);
    EXPECT_EQ(Me().gMoney, 1150);
    EXPECT_EQ(CountSent(MSG_PLAYER_INFO_REQUEST), 2u) << "the entry's and the result's";

    // Nothing gained: the text, no dialog.
    m_state->OpenDialog(MyHouseDialog::RiskResult, nullptr);
    Deliver(MsgWriter(MSG_PET_ADVENTURE).i32(0).i32(1).i32(0).i32(0));
    EXPECT_EQ(m_state->GetDialog(MyHouseDialog::RiskResult), nullptr);
    EXPECT_NE(BoxText().find("一无所获"), std::string::npos);

    // Seven items and money: five are kept, the money has no place left.
    CProbeDlg* const mail = Probe(MyHouseDialog::Mail);
    // The codes run from 100 to 106. Five are kept, so the last place holds 104, and the 500 G get
    // no bag.
    MsgWriter        seven(MSG_PET_ADVENTURE);
    seven.i32(0).i32(1).i32(7);
    for (int32_t i = 0; i < 7; ++i) {
        seven.i32(100 + i);
    }
    seven.i32(500);
    Deliver(seven.Get());
    EXPECT_EQ(m_state->GetRiskCount(), 5);
    EXPECT_EQ(m_state->GetRiskCodes()[4], 104);
    // A result that cannot be shown yet stays pending and is tried again in a later frame, so it
    // is not lost behind another dialog.
    Step();
    EXPECT_EQ(m_state->GetDialog(MyHouseDialog::RiskResult), nullptr) << "the mail is open";
    EXPECT_TRUE(m_state->IsRiskResultPending());
    mail->Finish();
    Step();  // the mail goes, and the result opens in the same frame
    EXPECT_NE(Dialog<CRiskResultDlg>(MyHouseDialog::RiskResult), nullptr);
}

// A page starts with the reset flag and the number of items, and ends with a byte that tells
// whether more pages follow. The first page has reset 0, no items and no further page; the second
// has all three set to 1.
TEST_F(MyHouse, ItemPagesDressTheRecordAndOnlyTheItemListAsksForTheNextPage) {
    Enter();
    Me().worn[3] = 12345;
    MsgWriter keep(MSG_ITEM_LIST);
    keep.i32(0).u8(0).u8(0);
    Deliver(keep.Get());
    EXPECT_EQ(Me().worn[3], 12345) << "reset 0 keeps what is worn";
    MsgWriter reset(MSG_ITEM_LIST);
    reset.i32(1).u8(1);
    // The item is sent as not worn, so it does not fill a worn slot itself, and the change in
    // worn[3] can only come from the reset.
    WriteItem(reset, 5, 900001, 1, 0);
    reset.u8(1);
    m_net->sent.clear();
    Deliver(reset.Get());
    EXPECT_NE(Me().worn[3], 12345) << "reset 1 starts the worn slots over";
    EXPECT_EQ(CountSent(MSG_ITEM_LIST_NEXT), 1u) << "one 7000 for a page with more to come";
}

TEST_F(MyHouse, FunctionItemsCountAndMarkThePartnersAndTheHuntersTables) {
    Enter();
    // Builds an appended list from rows of slot, code, count and worn. Its count is four bytes,
    // where the item list's is one.
    const auto list = [](const std::vector<std::array<int32_t, 4>>& items) {
        MsgWriter w(MSG_ITEM_LIST_APPEND);
        w.i32(0).u8(0).i32(static_cast<int32_t>(items.size()));
        for (const auto& [slot, code, count, worn] : items) {
            WriteItem(w, static_cast<uint16_t>(slot), code, static_cast<uint16_t>(count),
                      static_cast<uint8_t>(worn));
        }
        return w;
    };
    Deliver(list({{0, 100931, 2, 0},
                  {0, 101291, 3, 0},
                  {48, 100930, 1, 0},
                  {49, 101029, 1, 1},
                  {49, 101090, 1, 0},
                  {0, 101033, 1, 0}}));
    Deliver(list({{0, 100931, 2, 0}, {0, 101291, 3, 0}}));
    // The same list arrives twice in effect: 100931 goes 2 + 2 = 4, whereas 101291 stays at 3 and
    // not 6, because its counter is set to zero before each list is counted.
    EXPECT_EQ(Me().counterBlockB[0], 4) << "100931 adds up over two lists";
    EXPECT_EQ(Me().count101291, 3) << "101291 starts again";
    Deliver(list({{48, 100930, 1, 0},
                  {48, 100999, 1, 0},
                  {49, 101029, 1, 1},
                  {49, 101090, 1, 0},
                  {0, 101033, 1, 0}}));
    EXPECT_EQ(m_partners.specialItems[8], 1) << "a partner item, worn or not";
    EXPECT_EQ(m_hunt.huntItems[5], 1);
    EXPECT_EQ(m_hunt.huntItems[1], 1) << "101033 marks the middle tool";
    EXPECT_EQ(m_hunt.wornHuntItems[1], 101029);
    // Exactly the two flags checked above may be set. A third would mean that 101090 had been used
    // as an index into the table.
    EXPECT_EQ(std::count(m_hunt.huntItems.begin(), m_hunt.huntItems.end(), 1), 2)
        << "a code past the table marks nothing";
}

TEST_F(MyHouse, TheHeadPanelTakesTheTitleChangeAndAPetOfTheSecondEight) {
    Enter();
    Deliver(MsgWriter(MSG_OWN_TITLE).u8(0).u8(21));
    EXPECT_EQ(GbkToUtf8(m_state->GetHeadLabel(CStateMyHouse::Head::Title)->GetText()), "宠物主人");
    // The first byte is the result, and only 0 is a success. The title 1 sent along with the
    // refusal must therefore not reach the record.
    Deliver(MsgWriter(MSG_OWN_TITLE).u8(1).u8(1));
    EXPECT_EQ(Me().titleByte, 21) << "a refused change changes nothing";

    auto pet   = std::make_unique<CAvatarInfo>();
    pet->petId = 77;
    pet->level = 1;
    // Place 12 lies in the second eight of the sixteen, so a search that stopped after the first
    // eight would leave the level at 1.
    Me().SetPet(12, std::move(pet));
    Deliver(MsgWriter(MSG_PET_LEVEL).i32(0).i32(77).u8(9));
    EXPECT_EQ(Me().GetPet(12)->level, 9) << "the record's sixteen pets are all searched";
}

// The held key is an index, with 0 for key 200 and -1 for none. Only the release of the key that
// started the walk ends it; otherwise letting go of a second arrow would stop the figure.
TEST_F(MyHouse, ArrowKeysWalkButNotUnderAPopMenuAndAnotherKeysReleaseKeepsTheWalk) {
    Enter();
    m_state->OnKeyDown(200);
    EXPECT_EQ(m_state->GetHeldKey(), 0);
    m_state->OnKeyUp(203);
    EXPECT_EQ(m_state->GetHeldKey(), 0) << "releasing another arrow keeps the walk";
    m_state->OnKeyUp(200);
    EXPECT_EQ(m_state->GetHeldKey(), -1);
    m_state->OpenPlantPopMenu();
    m_state->OnKeyDown(205);
    EXPECT_EQ(m_state->GetHeldKey(), -1) << "a pop menu takes the keys";
}

TEST_F(MyHouse, AnItemPackCyclesTenSecondsOfPackAndFortyOfLabels) {
    Enter();
    Deliver(MsgWriter(MSG_ITEM_SHOW).u8(0).u8(1).i32(101300));
    EXPECT_EQ(m_state->GetPackPhase(), 1);
    // One millisecond past the ten seconds, so that the phase is over in this single frame; the
    // 40001 below does the same for the labels.
    Step(10001);
    EXPECT_EQ(m_state->GetPackPhase(), 2);
    Step(40001);
    EXPECT_EQ(m_state->GetPackPhase(), 1);
    // The flag in this message is 0, so without the check of the row number it could switch the
    // active pack off.
    Deliver(MsgWriter(MSG_ITEM_SHOW).u8(16).u8(0).i32(0));
    EXPECT_TRUE(m_state->IsPackActive()) << "a row past the sixteen is ignored";
    Deliver(MsgWriter(MSG_ITEM_SHOW).u8(0).u8(0).i32(0));
    EXPECT_FALSE(m_state->IsPackActive());
}

// --- the plant ---------------------------------------------------------------------------------

MsgWriter Garden(uint8_t kind, uint8_t stage, uint8_t price = 0) {
    // Writes a garden reply. Kind 0 sends a plant count of 0 and no plant block, so `stage` has no
    // effect then; any other kind sends one plant. The part after the plant is there in both cases
    // and gives pot level 2.
    MsgWriter w(MSG_GARDEN);
    w.i32(0);
    if (kind == 0) {
        w.i32(0);
    } else {
        w.i32(1).u8(1).u8(kind).u8(stage).i32(40).u8(0).u8(0).u8(0).u8(0).i32(0).u8(7);
    }
    w.u8(0).u8(price).u8(1).u8(0).u8(2);
    for (int i = 0; i < 4; ++i) {
        w.i32(i);
    }
    return w;
}

// The same reply has two meanings. The one that answers the entry only fills the record; after a
// click on the pot, an empty pot opens the seed dialog and a ripe plant brings the harvest
// question.
TEST_F(MyHouse, TheEntrysGardenOpensNothingThenAClickSowsOrAsksToHarvest) {
    Enter();
    Deliver(Garden(0, 0));
    EXPECT_EQ(m_state->GetDialog(MyHouseDialog::Plant), nullptr) << "the entry's own request";
    EXPECT_EQ(m_garden.m_potLevel, 2);
    m_state->SelectOwnPot();
    Deliver(Garden(0, 0, 2));
    EXPECT_NE(Dialog<CPlantDlg>(MyHouseDialog::Plant), nullptr);

    Deliver(Garden(3, 3));
    EXPECT_EQ(BoxText(), "您确定要收获该植物吗？");
    m_net->sent.clear();
    // Answer 3 is Yes, and 4 declines. The question is closed after an answer, so the reply is
    // delivered again to bring it back for the second try.
    m_ui.GetMessageBox()->m_onAnswer.Invoke(4);
    EXPECT_EQ(CountSent(MSG_GARDEN_HARVEST), 0u) << "refused: nothing is sent";
    Deliver(Garden(3, 3));
    m_ui.GetMessageBox()->m_onAnswer.Invoke(3);
    CMsg* const harvest = LastSent(MSG_GARDEN_HARVEST);
    ASSERT_NE(harvest, nullptr);
    std::string nick, again;
    uint8_t     pot = 0, kind = 0;
    int32_t     inHouse = 0;
    *harvest >> nick;
    // The harvest request holds the name, pot, kind, a four-byte in-house field and the name
    // again. Not being bad shows that no field was too short, and nothing remaining shows that
    // none was too long.
    harvest->ReadData(&pot, 1).ReadData(&kind, 1).ReadData(&inHouse, 4);
    *harvest >> again;
    EXPECT_FALSE(harvest->IsBad());
    EXPECT_EQ(harvest->GetRemaining(), 0u) << "the in-house field is four bytes";
    EXPECT_EQ(nick, "p1");
    EXPECT_EQ(again, "p1");
    EXPECT_EQ(kind, 3);
    EXPECT_EQ(inHouse, 1);
}

// The scene stands before the entry's garden reply: a reply with another plant rebuilds the pot
// with that plant's mesh (pot level 2's).
TEST_F(MyHouse, TheEntrysGardenShowsItsPlantInThePot) {
    Enter();
    ASSERT_NE(m_state->GetScene(), nullptr);
    // Asks the scene on each call, since a reply may have rebuilt the pot in the meantime.
    const auto pot = [this] { return m_state->GetScene()->PotMesh(0); };
    // Each row differs from the one before in kind or stage, so each reply has to change the mesh.
    // The last one shows that an emptied pot goes back to its bare mesh.
    const struct {
        uint8_t     kind, stage;
        const char* mesh;
    } cases[] = {{3, 3, "101079_hua03.msh"},
                 {3, 2, "101095_hua19.msh"},
                 {3, 1, "101077_hua01.msh"},
                 {0, 0, "101114_huapenhuangjia.msh"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mesh);
        Deliver(Garden(c.kind, c.stage));
        EXPECT_EQ(pot(), c.mesh);
    }
}

TEST_F(MyHouse, SowingCareHarvestAndRemovalReplies) {
    Enter();
    // Builds the reply to a sowing of kind 4 at a cost of 30; only the currency varies, so the
    // tests show which purse the cost is taken from.
    const auto sown = [](uint8_t currency) {
        return MsgWriter(MSG_GARDEN_PLANTED)
            .i32(0)
            .u8(1)
            .u8(4)
            .u8(1)
            .i32(0)
            .u8(1)
            .u8(1)
            .u8(1)
            .u8(1)
            .i32(30)
            .u8(currency)
            .u8(0);
    };
    Me().socialValue = 100;
    Deliver(sown(6));
    // Currency 6 is paid from the social value: 100 - 30 = 70.
    EXPECT_EQ(Me().socialValue, 70);
    Deliver(sown(2));
    EXPECT_EQ(Me().gMoney, 1000);
    EXPECT_EQ(Me().mMoney, 50) << "currency 2 lowers nothing";
    EXPECT_EQ(m_garden.GetPlant().kind, 4);

    Deliver(MsgWriter(MSG_GARDEN_CARED)
                .i32(0)
                .u8(1)
                .u8(3)
                .i32(5)
                .i32(45)
                .u8(0)
                .u8(2)
                .u8(0)
                .u8(0)
                .u8(9)
                .str("p1"));
    EXPECT_EQ(Me().gMoney, 500) << "fertilising takes 500 G whatever it cost";
    EXPECT_EQ(m_garden.m_wetness, 9);

    Deliver(MsgWriter(MSG_GARDEN_HARVESTED).i32(0).u8(1).u8(17).u8(0).u8(0).str(""));
    auto* const got = Dialog<CGetPlantDlg>(MyHouseDialog::GetPlant);
    ASSERT_NE(got, nullptr);
    // The reply has kind 17, which shares the row of kind 11, so the dialog must show the same
    // code that MyHouseHarvestItem(17) gives.
    EXPECT_EQ(got->m_code, 101202);
    m_state->OpenDialog(MyHouseDialog::GetPlant, nullptr);
    Deliver(MsgWriter(MSG_GARDEN_HARVESTED).i32(0).u8(1).u8(5).u8(1).u8(0).str(""));
    EXPECT_EQ(m_state->GetDialog(MyHouseDialog::GetPlant), nullptr)
        << "a machine harvest of a kind without a reward is ignored";

    // Removal empties the record as well as setting allClear, so the pot-change reply below starts
    // from kind 0, and a plant wrongly taken from it would show.
    Deliver(MsgWriter(MSG_GARDEN_PLANT_REMOVED).i32(0).u8(1).u8(0));
    EXPECT_EQ(m_garden.GetPlant().allClear, 255);
    EXPECT_EQ(m_garden.GetPlant().kind, 0);
    Deliver(MsgWriter(MSG_GARDEN_POT_CHANGED)
                .u8(2)
                .u8(5)
                .u8(2)
                .i32(1)
                .u8(0)
                .u8(0)
                .u8(0)
                .u8(0)
                .i32(0)
                .u8(0)
                .u8(1)
                .u8(0));
    EXPECT_EQ(m_garden.GetPlant().kind, 0) << "the own garden has no pot 2";
}

// --- the garden window -------------------------------------------------------------------------

TEST_F(MyHouse, TheVisitLogPagesBySevenAndAFriendsButtonsCarryItsName) {
    Enter();
    // Builds a log of n entries, each with a first name, the plant's kind, the action and the
    // visitor's name. The visitors are v0, v1 and so on, which makes each line traceable to its
    // entry.
    const auto log = [](int32_t n) {
        MsgWriter w(MSG_GARDEN_LOG);
        w.i32(n);
        for (int32_t i = 0; i < n; ++i) {
            w.str("x").u8(i == 0 ? 19 : 3).u8(i % 2).str("v" + std::to_string(i));
        }
        return w;
    };
    const auto line = [this](int k) {
        return GbkToUtf8(
            m_ui.FindControlAs<Ctl2D::CCtlLabel>("Lab_GrowSysLog_" + std::to_string(k))->GetText());
    };
    const auto enabled = [this](const char* name) { return !m_ui.FindControl(name)->IsDisabled(); };
    const struct {
        int32_t n;
        bool    down;
        int     pages;
    } cases[] = {{0, false, 1}, {7, false, 1}, {8, true, 2}, {14, true, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.n);
        Deliver(log(c.n));
        EXPECT_EQ(m_garden.GetLogCount(), static_cast<size_t>(c.n));
        EXPECT_EQ(enabled("Btn_GrowSysLogDown"), c.down);
        // Holds also for the case of 14, which follows one that had paged down: a new log starts
        // on its first page again.
        EXPECT_FALSE(enabled("Btn_GrowSysLogUp"));
        // Both logs that reach this have two pages, so one press leads to the last: 8 entries
        // leave one line there and 14 fill all seven.
        if (c.down) {
            m_state->OnLogPageDown();
            EXPECT_FALSE(line(1).empty()) << "the last page is never empty";
            EXPECT_FALSE(enabled("Btn_GrowSysLogDown"));
        }
    }
    Deliver(log(1));
    EXPECT_EQ(line(1), "v0: 来你的小屋给你的一品梅果树浇了水。");
    // Announces 100 entries but holds only the start of one. The log must be read completely
    // before it replaces the old one, or the entry already kept would be lost.
    Deliver(MsgWriter(MSG_GARDEN_LOG).i32(100).str("x"));
    EXPECT_EQ(m_garden.GetLogCount(), 1u) << "a count past the body changes nothing";

    // Each friend has a name, the can-water byte, another byte and the growth. Only a can-water of
    // exactly 1 enables the button, so ann's 2 leaves it disabled while bob's 1 does not.
    MsgWriter friends(MSG_GARDEN_FRIENDS);
    friends.i32(2).str("ann").u8(2).u8(1).i32(500).str("bob").u8(1).u8(0).i32(10);
    Deliver(friends.Get());
    auto* const water1 = m_ui.FindControlAs<Ctl2D::CCtlButton>("Btn_GrowSysFriendIrrigate_1");
    auto* const water2 = m_ui.FindControlAs<Ctl2D::CCtlButton>("Btn_GrowSysFriendIrrigate_2");
    EXPECT_TRUE(water1->IsDisabled()) << "can-water 2 is not 1";
    EXPECT_FALSE(water2->IsDisabled());
    auto* const bar = m_ui.FindControlAs<Ctl2D::CCtlProgressBar>("Pro_GrowSysFriend_1");
    EXPECT_EQ(bar->GetPos(), bar->GetMax()) << "a growth past the bar fills it";

    // The name goes from the button, not from the label.
    m_ui.FindControlAs<Ctl2D::CCtlLabel>("Lab_GrowSysFriendName_2")->SetText("someone else");
    m_net->sent.clear();
    Click("Btn_GrowSysFriendIrrigate_2");
    CMsg* const water = LastSent(MSG_GARDEN_CARE);
    ASSERT_NE(water, nullptr);
    uint8_t head[4] = {};
    // Four single bytes come before the name in a care request, and the second is 4 for this
    // button. The name must still be bob although the label now shows another text.
    water->ReadData(head, 4);
    std::string name;
    *water >> name;
    EXPECT_EQ(head[1], 4);
    EXPECT_EQ(name, "bob");
}

}  // namespace
