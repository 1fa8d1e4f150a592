// The shared house on the real UI manager: its tables, the entry (task mark, scene and house
// data, help window, the way back from a replay or the mall, the first requests), the frame
// (the item show's requests, the pet result's wait, the television's replay, the mail button,
// the leave), the message switch and its broadcast, Escape and the exit.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "MsgWriter.h"
#include "StateScreenFixture.h"
#include "dialog/DialogBase.h"
#include "dialog/cohabit/CohabitTaskDlg.h"
#include "dialog/cohabit/PhotoStickerDlg.h"
#include "dialog/house/CohabitHouseInfoDlg.h"
#include "dialog/house/CohabitationDlg.h"
#include "dialog/house/HouseCabinetDlg.h"
#include "dialog/house/HousePlayerDlg.h"
#include "dialog/house/HouseTvDlg.h"
#include "dialog/item/ItemDlg.h"
#include "dialog/mail/MailDlg.h"
#include "dialog/notice/ActiveDegreeDlg.h"
#include "dialog/pet/PetInfoDlg.h"
#include "dialog/pet/RiskResultDlg.h"
#include "gamedata/DialogRequest.h"
#include "gamedata/house/HouseRoomData.h"
#include "gamedata/item/DressTables.h"
#include "gamedata/item/MyItemList.h"
#include "gamedata/pet/PartnerMgr.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "gamedata/room/ReplayFile.h"
#include "gamedata/social/MailCache.h"
#include "net/MsgIds.h"
#include "platform/CrtRand.h"
#include "platform/Gbk.h"
#include "sound/SoundMgr.h"
#include "state/cohabithouse/StateMyCohabitHouse.h"
#include "system/TextureMgr.h"
#include "world/StageScene.h"

namespace {

// Checks the pure lookup functions directly, with no state or UI behind them, so these cases need
// neither a player nor a house.
TEST(CohabitHouseTables, PotsScenesLoadingPicturesAndTheTaskThatDecidesTheMark) {
    // Only levels 1 to 3 have a house: the scene is 38 plus the level, so level 2 gives 40. Level
    // 0 and levels above the range must give 0 pots and scene -1, which the entry relies on to
    // build no scene.
    const struct {
        uint8_t level, pots;
        int32_t scene;
    } levels[] = {{1, 3, 39}, {2, 4, 40}, {3, 6, 41}, {0, 0, -1}, {7, 0, -1}, {255, 0, -1}};
    for (const auto& c : levels) {
        SCOPED_TRACE(static_cast<int>(c.level));
        EXPECT_EQ(HousePotCount(c.level), c.pots);
        EXPECT_EQ(HouseSceneOfLevel(c.level), c.scene);
    }

    // Takes the first draw after each of 200 seeds. The range asserts keep each picture within 1
    // to 4, and the set shows that all four can come up, which the range alone would not prove.
    std::set<int32_t> seen;
    for (uint32_t seed = 0; seed < 200; ++seed) {
        CrtSrand(seed);
        const int32_t picture = HouseLoadingPicture(CrtRand());
        ASSERT_GE(picture, 1) << seed;
        ASSERT_LE(picture, 4) << seed;
        seen.insert(picture);
    }
    EXPECT_EQ(seen.size(), 4u);
    // In C++ the remainder of a negative number is negative, so -1 % 4 + 1 would give 0 and name
    // no picture. The expected 4 pins down a mapping that stays in range for negative input as
    // well.
    EXPECT_EQ(HouseLoadingPicture(-1), 4) << "a negative draw still names a picture";

    const struct {
        const char*          name;
        // State 1 is done, 255 offered, 0 accepted and 2 claimed. The pick ranks them in that
        // order, whatever their place in the list. For {255, 0, 1, 1} the codes are 501 to 504,
        // and the first with state 1 is 503, although 501 is on offer.
        std::vector<uint8_t> states;  // tasks 501, 502, ... in this order
        uint8_t              mark;
        int32_t              code;
    } tasks[] = {
        {"none", {}, 2, -1},
        {"claimed only", {2, 2}, 2, -1},
        {"the first done wins over an earlier offer", {255, 0, 1, 1}, 1, 503},
        {"an offer wins over an earlier acceptance", {0, 255}, 255, 502},
        {"accepted", {2, 0, 0}, 0, 502},
    };
    for (const auto& c : tasks) {
        SCOPED_TRACE(c.name);
        // A std::map walks its keys in ascending order, so where two tasks share a state, the
        // first one means the one with the lowest code.
        std::map<int32_t, std::unique_ptr<CCohabitTaskRecord>> list;
        for (size_t i = 0; i < c.states.size(); ++i) {
            auto task        = std::make_unique<CCohabitTaskRecord>();
            task->code       = 501 + static_cast<int32_t>(i);
            task->state      = c.states[i];
            list[task->code] = std::move(task);
        }
        const HouseTaskPick pick = PickHouseTask(list);
        EXPECT_EQ(pick.state, c.mark);
        // A code of -1 in the table marks a case with nothing to pick. There only the mark is
        // compared, and the content of pick.task is left unchecked.
        if (c.code > 0) {
            EXPECT_EQ(pick.task.code, c.code);
        }
    }
}

// A dialog that stays open, sees each message and reads its first byte, and can be told to
// finish.
class CProbeDlg : public CDialogBase {
public:
    // Reads from wherever the cursor stands and does not rewind. If an earlier reader had left the
    // cursor further on, the recorded byte would differ from the first byte of the body, and that
    // is how the broadcast test notices it.
    void OnMsg(CMsg* msg) override {
        ++seen;
        uint8_t first = 0;
        msg->ReadData(&first, 1);
        firstBytes.push_back(first);
    }
    // Only marks the dialog closed. The object stays in its slot until a later frame of the state
    // removes it, so the probe pointer can still be used up to the next Step.
    void                 Finish() { MarkClosed(); }
    int                  seen = 0;
    std::vector<uint8_t> firstBytes;
};

// The television as it closes after a replay was chosen.
class CPlayingTv : public CHouseTvDlg {
public:
    // Sets the replay request and closes in one go, so the first frame after opening already finds
    // a closed television with a request waiting. No list or button has to be driven for that.
    void Create() override {
        m_playRequested = 1;
        MarkClosed();
    }
};

class CohabitHouse : public CStateScreenFixture {
protected:
    // Seats the local player p1 at index 0 and Ann at index 1. Both are added to the manager
    // before the residents are looked up there. Scene kind and house type are both 2, so a plain
    // entry is expected to show 4 pots and scene 40.
    CohabitHouse() {
        Install("My3dHouse/MyCohabitHouseEx.xml");
        Install("CohabitDlg/CohabitCreateDlg/CohabitTaskDlg.xml");
        Install("StateCommunityHall/PopMenu.xml");
        m_net->Connect("127.0.0.1", 9000);
        CPlayerInfo local;
        SetText(local.nickname, "p1");
        local.gender = 1;
        m_players.AddPlayer(local, true, true);
        CPlayerInfo ann;
        SetText(ann.nickname, "Ann");
        ann.gender = 0;
        m_players.AddPlayer(ann, false, true);
        m_house.m_residents[0]     = m_players.GetLocalPlayer();
        m_house.m_residents[1]     = m_players.FindPlayer("Ann");
        m_house.m_ownIndex         = 0;
        m_house.m_sceneKind        = 2;
        m_house.m_info.m_houseId   = 77;
        m_house.m_info.m_houseType = 2;
        m_house.m_info.m_district  = 3;
        m_house.m_roomName         = "home";
    }
    // The state goes first, while the house, item and player data it works on still exist. The
    // stage's house data is reached through a free function and outlives the fixture, so it is set
    // back to defaults to keep one test's house out of the next.
    ~CohabitHouse() override {
        m_state.reset();
        StageHouseData() = StageHouseInfo{};
    }

    // The old state is destroyed before the new one is built, so its cleanup cannot undo what the
    // new entry sets up. Clock and previous state must be in place before Initialize, since the
    // entry already chooses by the previous state. The default 16 is the hall.
    void Enter(int32_t previous = 16) {
        m_state.reset();
        m_state = std::make_unique<CStateMyCohabitHouse>();
        // The clock reads m_now at each call instead of copying it, so time moves only when Step
        // advances it and timings in the tests are exact.
        m_state->SetClock([this] { return m_now; });
        m_state->SetPreviousState(previous);
        m_state->Initialize();
    }
    // Runs one frame in a fixed order: the clock, the UI frame, the fade, then the state. MainStep
    // therefore sees a fade that has already moved by this frame. A test that waits for a fade
    // takes one long step and then one more for the state to act on its end.
    void Step(uint32_t ms = 20) {
        m_now += ms;
        Frame(ms);
        m_ui.RenderFade();  // the fade steps as it is drawn
        m_state->MainStep();
    }
    // Hands the message to the player and item managers before the state, so the state reacts to
    // data that is already up to date. Clear puts the read cursor back to the start for each
    // reader. Before Enter there is no state and only the managers are filled, which tests use to
    // prepare tasks.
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
    void                  Deliver(MsgWriter& body) { Deliver(body.Get()); }
    void                  Deliver(MsgWriter&& body) { Deliver(body.Get()); }
    std::vector<uint16_t> SentIds() const {
        std::vector<uint16_t> ids;
        for (const CMsg& msg : m_net->sent) {
            ids.push_back(msg.GetID());
        }
        return ids;
    }
    size_t CountSent(uint16_t id) const {
        size_t n = 0;
        for (const CMsg& msg : m_net->sent) {
            n += msg.GetID() == id ? 1 : 0;
        }
        return n;
    }
    // The slot owns the probe, and the returned pointer is only a view of it. It dangles once the
    // slot is emptied or refilled, so tests that look past that point take GetLife beforehand and
    // ask whether it has expired.
    CProbeDlg* Probe(HouseDialog slot) {
        auto       probe = std::make_unique<CProbeDlg>();
        CProbeDlg* raw   = probe.get();
        m_state->OpenDialog(slot, std::move(probe));
        return raw;
    }
    // Gives false both for a hidden window and for a name that is not found or is no window. An
    // expectation of false therefore does not prove that the control exists.
    bool Shown(const char* name) {
        Ctl2D::CCtlEventSink* const control = m_ui.FindControl(name);
        auto* const                 window  = dynamic_cast<Ctl2D::CCtlWindow*>(control);
        return window != nullptr && window->IsShown();
    }
    // A replay file in the user's replay folder: the tag, then the 376-byte header.
    void WriteReplay(const std::string& name, const std::string& tag, uint8_t playKind,
                     size_t headerBytes = REPLAY_HEADER_BYTES) {
        const std::filesystem::path folder = ReplayFolder();
        std::filesystem::create_directories(folder);
        std::string bytes = tag;
        std::string header(REPLAY_HEADER_BYTES, '\0');
        header[REPLAY_INFO_PLAY_KIND] = static_cast<char>(playKind);
        // A headerBytes below the full size cuts the header short. With 100, the file holds the 12
        // characters of the tag and 100 header bytes, 112 in all, and so ends inside the header.
        bytes += header.substr(0, headerBytes);
        std::ofstream(folder / name, std::ios::binary) << bytes;
    }

    CPlayerInfoMgr                        m_players;
    CHouseRoomData                        m_house;
    CMailCache                            m_mails;
    CMyItemList                           m_items;
    CPartnerMgr                           m_partners;
    CDialogRequest                        m_request;
    std::unique_ptr<CStateMyCohabitHouse> m_state;
    uint32_t                              m_now = 100000;
};

// Entry is checked through what it leaves behind: scene, stage data, residents, visible labels and
// sent messages. The exit must then take the stage's in-house flag back.
TEST_F(CohabitHouse, TheEntryBuildsTheHousesSceneFromItsDataAndAsksForMailRecordAndCounters) {
    Enter();
    EXPECT_EQ(m_state->GetPotCount(), 4);
    ASSERT_NE(m_state->GetScene(), nullptr);
    EXPECT_EQ(m_state->GetScene()->GetSceneId(), 40);
    EXPECT_EQ(StageHouseData().houseId, 77) << "the stage read the data the house filled";
    EXPECT_EQ(StageHouseData().layout, 2);
    EXPECT_TRUE(StageHouseData().inHouseState);
    EXPECT_NE(m_state->GetResident(0), nullptr);
    EXPECT_NE(m_state->GetResident(1), nullptr);
    EXPECT_EQ(m_room.m_houseId, 77);
    EXPECT_TRUE(Shown("LabStarLight"));
    EXPECT_FALSE(Shown("LabMoonCity"));
    EXPECT_FALSE(Shown("uidisplay"));
    // Compares the whole list, so an extra request, a missing one or a changed order fails. The
    // mail request has to stay first, because its body is read from sent[0] below.
    ASSERT_EQ(SentIds(), (std::vector<uint16_t>{MSG_MAIL_LIST_REQUEST, MSG_PLAYER_INFO_REQUEST,
                                                MSG_ITEM_LIST_MORE}));
    CMsg& mail = m_net->sent[0];
    mail.Clear();
    uint8_t one = 0;
    mail.ReadData(&one, 1);
    EXPECT_EQ(one, 1);
    m_state->Exit();
    EXPECT_FALSE(StageHouseData().inHouseState);

    // A level outside 1..3 builds no scene; the house still runs.
    m_house.m_sceneKind        = 7;
    m_house.m_info.m_houseType = 7;
    Enter();
    EXPECT_EQ(m_state->GetPotCount(), 0);
    EXPECT_EQ(m_state->GetScene(), nullptr);
    EXPECT_FALSE(m_state->HasTaskMark());
    // Two frames without a scene show that the per-frame work copes with a null scene and with no
    // task mark.
    Step();
    Step();
}

TEST_F(CohabitHouse, TheTaskMarkGoesWithoutATaskDoneOfferedOrAccepted) {
    // Arrives before Enter, so only the player manager handles it. The three codes are the tasks
    // whose states each case below sets.
    Deliver(MsgWriter(MSG_HOUSE_TASKS).i32(501).i32(601).i32(701));
    ASSERT_EQ(m_players.CountHouseTasks(), 3u);
    const struct {
        const char*            name;
        std::array<uint8_t, 3> states;
        uint8_t                mark;
        int32_t                task;
    } cases[] = {{"claimed", {2, 2, 2}, 2, 0},
                 {"offered", {2, 255, 0}, 255, 601},
                 {"done after an offer", {255, 2, 1}, 1, 701},
                 {"accepted", {0, 2, 2}, 0, 501}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MsgWriter states(MSG_HOUSE_TASK_STATES);
        states.u8(3);
        for (int i = 0; i < 3; ++i) {
            // The codes are 501, 601 and 701. For {255, 2, 1} this sends 501 offered, 601 claimed
            // and 701 done, and the mark must go to 701 because done outranks an offer.
            states.i32(501 + 100 * i).u8(c.states[static_cast<size_t>(i)]);
        }
        Deliver(states);
        Enter();
        EXPECT_EQ(m_state->GetTaskState(), c.mark);
        // State 2 is the only one without a mark, since a claimed task leaves nothing to point at.
        // In that case the table's task is 0 and no code is compared.
        EXPECT_EQ(m_state->HasTaskMark(), c.mark != 2);
        if (c.task != 0) {
            EXPECT_EQ(m_state->GetCurrentTask().code, c.task);
        }
    }
    // 13061 marks a task done without any body.
    Deliver(MsgWriter(MSG_HOUSE_TASK_DONE_B));
    EXPECT_EQ(m_state->GetTaskState(), 1);
}

TEST_F(CohabitHouse, HelpFollowsTheOptionAndAReplayOrTheMallAsksForANewTrack) {
    CSoundMgr sound;
    const struct {
        const char* name;
        int32_t     previous;
        uint8_t     help;
        bool        tv, newTrack;
    } cases[] = {{"from the hall", 16, 0, false, false},
                 {"from a replay", 18, 1, true, true},
                 {"from the mall", 14, 1, false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The music is stopped again before each entry. The flag can then only be cleared by the
        // entry under test, and a cleared flag is how a new track shows.
        sound.SetMusicStopped(true);
        m_config.SetHelpFlag(CGameConfig::HelpFlag::Hall, c.help);
        Enter(c.previous);
        EXPECT_EQ(Shown("Win_help"), c.help != 0);
        // Only the way back from a replay, state 18, reopens the television. The mall, state 14,
        // asks for a new track as well but leaves the slot empty.
        EXPECT_EQ(dynamic_cast<CHouseTvDlg*>(m_state->GetDialog(HouseDialog::Tv)) != nullptr, c.tv);
        EXPECT_EQ(!sound.IsMusicStopped(), c.newTrack);
    }
}

TEST_F(CohabitHouse, TheItemShowIsAskedEveryFrameUntilItsFirstAnswerAndAShortOneCounts) {
    Enter();
    m_net->sent.clear();
    // Two frames without an answer send two requests. The loop is ended by the reply count leaving
    // 0 and not by a timer, so even a reply too short to read has to be counted or the requests
    // would go on.
    Step();
    Step();
    EXPECT_EQ(CountSent(MSG_ITEM_SHOW_REQUEST), 2u);
    Deliver(MsgWriter(MSG_ITEM_SHOW));  // short: logged and counted
    EXPECT_EQ(m_state->GetPackReplyCount(), 1);
    m_net->sent.clear();
    Step();
    Deliver(MsgWriter(MSG_ITEM_SHOW).u8(1).u8(1).i32(5));
    Step();
    EXPECT_EQ(CountSent(MSG_ITEM_SHOW_REQUEST), 0u);
    EXPECT_EQ(m_state->GetPackReplyCount(), 2);
}

TEST_F(CohabitHouse, ThePetIsAskedAtMostEveryMinuteWithAPetOutAndTheBabyEveryMinuteWithABaby) {
    Enter();
    m_net->sent.clear();
    // 130 steps of one second pass the one-minute limit twice, so the zero counts come from the
    // missing pet and baby and not from too short a wait.
    for (int i = 0; i < 130; ++i) {
        Step(1000);
    }
    EXPECT_EQ(CountSent(MSG_PET_STATE_REQUEST), 0u) << "no pet out";
    EXPECT_EQ(CountSent(MSG_BABY_STATE_REQUEST), 0u) << "no baby";

    CPlayerInfo& local = *m_players.GetLocalPlayer();
    local.SetPet(0, std::make_unique<CAvatarInfo>());
    local.SetCarriedPet(0);
    local.SetBaby(std::make_unique<CAvatarLook>());
    // Starts the pet's minute at the present moment. A request needs more than 60 seconds since
    // the last one, so the first goes at 61 and the next at 122. A third would fall at 183, beyond
    // the 125 steps below.
    m_players.m_lastPetStatusRequestMs = m_now;
    m_net->sent.clear();
    for (int i = 0; i < 125; ++i) {
        Step(1000);
    }
    EXPECT_EQ(CountSent(MSG_PET_STATE_REQUEST), 2u) << "at 61 s and at 122 s";
    EXPECT_EQ(CountSent(MSG_BABY_STATE_REQUEST), 2u);
}

// Each slot is tried alone, so a slot dropped from the waiting condition fails under its own trace
// number and is not hidden by another open dialog.
TEST_F(CohabitHouse, ThePetOutingsResultWaitsForEveryListedDialog) {
    Install("lobbydlg/RiskResultDlg.xml");
    Enter();
    for (const HouseDialog slot :
         {HouseDialog::Cabinet, HouseDialog::MusicPlayer, HouseDialog::PetInfo,
          HouseDialog::MailBox, HouseDialog::Tv, HouseDialog::Item, HouseDialog::Mail,
          HouseDialog::PlayerInfo, HouseDialog::ExchangeAward, HouseDialog::HouseInfo,
          HouseDialog::Decoration, HouseDialog::BabyInfo, HouseDialog::InterMotion,
          HouseDialog::Refine, HouseDialog::Treasure, HouseDialog::RightsGame,
          HouseDialog::LoveTree, HouseDialog::Rainbow}) {
        SCOPED_TRACE(static_cast<int>(slot));
        CProbeDlg* const open = Probe(slot);
        // The leading 2 is not one of the result codes: GetCodes()[0] is expected to be 11, the
        // second value here.
        m_state->SetRiskResult({2, 11, 12, 0, 0, 0});
        Step();
        EXPECT_TRUE(m_state->IsRiskResultPending());
        EXPECT_EQ(m_state->GetDialog(HouseDialog::RiskResult), nullptr);
        open->Finish();
        Step();  // the dialog goes
        Step();  // and the result opens
        EXPECT_FALSE(m_state->IsRiskResultPending());
        auto* const result =
            dynamic_cast<CRiskResultDlg*>(m_state->GetDialog(HouseDialog::RiskResult));
        ASSERT_NE(result, nullptr);
        EXPECT_EQ(result->GetCodes()[0], 11);
        // Empties the result's slot, so that the next round starts with no result dialog and its
        // null check before the wait means something.
        m_state->OpenDialog(HouseDialog::RiskResult, nullptr);
    }
}

TEST_F(CohabitHouse, TheTelevisionsReplayLeadsToItsStateOnceTheFadeIsOver) {
    WriteReplay("beat.rec", "REPLAY000012", 1);
    WriteReplay("dance.rec", "REPLAY000012", 0);
    WriteReplay("old.rec", "REPLAY000004", 1);
    WriteReplay("short.rec", "REPLAY000012", 1, 100);
    WriteReplay("kx5.rec", "REPLAY000005", 1);
    // State 19 needs an existing file with a complete header, play kind 1 and a tag number of 5 or
    // more among those tried: 000005 gives 19 and 000004 gives 18. All other cases fall back to
    // 18, as do the two names with a folder part, although plain beat.rec leads to 19.
    const struct {
        const char* name;
        int32_t     state;
    } cases[] = {{"beat.rec", 19},    {"kx5.rec", 19},        {"dance.rec", 18},
                 {"old.rec", 18},     {"short.rec", 18},      {"missing.rec", 18},
                 {"../beat.rec", 18}, {"record/beat.rec", 18}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_config.m_replayName = c.name;
        Enter();
        m_state->OpenDialog(HouseDialog::Tv, std::make_unique<CPlayingTv>());
        // This frame removes the closed television, picks the next state and starts the fade. The
        // following 20 ms are too short to end it, while the 1000 ms step is enough, and the step
        // after that makes the request to the state manager.
        Step();
        EXPECT_EQ(m_state->GetDialog(HouseDialog::Tv), nullptr);
        EXPECT_TRUE(m_state->IsLeaving());
        EXPECT_EQ(m_state->GetNextState(), c.state);
        Step();
        EXPECT_TRUE(m_state->IsLeaving()) << "not before the fade has ended";
        Step(1000);
        Step();
        EXPECT_FALSE(m_state->IsLeaving());
        EXPECT_EQ(m_states.GetRequestedId(), c.state);
        // The UI manager outlives the state, so its fade is stopped here to keep it from running
        // into the next case's entry.
        m_ui.StopFade();
    }
}

TEST_F(CohabitHouse, UnreadMailLeftByTheMailDialogHidesTheMailButton) {
    Enter();
    MailRecord unread;
    unread.mailId = 1;
    m_mails.Put(unread);
    // Opens and closes the mail dialog without a frame between. The Step below then clears the
    // slot and looks through the mail cache again, which is what updates the unread flag and the
    // button.
    Probe(HouseDialog::Mail)->Finish();
    Step();
    EXPECT_EQ(m_state->GetDialog(HouseDialog::Mail), nullptr);
    EXPECT_TRUE(m_state->HasUnreadMail());
    EXPECT_FALSE(Shown("mail"));

    m_mails.Find(1)->isRead = 1;
    Probe(HouseDialog::Mail)->Finish();
    Step();
    EXPECT_FALSE(m_state->HasUnreadMail());
    EXPECT_TRUE(Shown("mail"));
}

// Checks two things at once: seen shows that no dialog gets a message twice, and the recorded byte
// shows that each one starts from an unread body.
TEST_F(CohabitHouse, EveryOpenDialogSeesEachMessageOnceFromTheStartOfItsBody) {
    Enter();
    CProbeDlg* const award = Probe(HouseDialog::ExchangeAward);
    Deliver(MsgWriter(MSG_HOUSE_TASK_DONE_B).u8(7));
    EXPECT_EQ(award->seen, 1) << "only the award dialog is open";
    EXPECT_EQ(award->firstBytes.back(), 7);

    // Dialogs of both groups each read from the start, for a routed id and an unlisted one.
    CProbeDlg* const cabinet = Probe(HouseDialog::Cabinet);
    CProbeDlg* const panel   = Probe(HouseDialog::PlayerInfo);
    for (const uint16_t id : {MSG_HOUSE_RESIDENT_MOVE, uint16_t{9999}}) {
        SCOPED_TRACE(id);
        // The two bytes differ on purpose. A dialog reading after another one without a rewind
        // would record 43 instead of 42.
        Deliver(MsgWriter(id).u8(42).u8(43));
        for (CProbeDlg* const probe : {award, cabinet, panel}) {
            EXPECT_EQ(probe->firstBytes.back(), 42);
        }
    }
    // The award dialog was open for all three messages. The other two came later and saw only the
    // routed id and the unlisted 9999.
    EXPECT_EQ(award->seen, 3);
    EXPECT_EQ(cabinet->seen, 2);
    EXPECT_EQ(panel->seen, 2);
}

TEST_F(CohabitHouse, EscapeClosesOnlyThePanelThenLeavesAndASecondExitFreesNothing) {
    Enter();
    CProbeDlg* const panel    = Probe(HouseDialog::PlayerInfo);
    CProbeDlg* const mail     = Probe(HouseDialog::Mail);
    // Taken while the dialog is alive, because the raw mail pointer must not be touched after the
    // leave has freed it.
    const auto       mailLife = mail->GetLife();
    m_net->sent.clear();
    // Escape closes the player panel and sends the leave request in the same call. It starts no
    // fade itself, since the server's reply sets the leave code and begins the way out.
    m_state->OnEscape();
    EXPECT_TRUE(panel->IsClosed());
    EXPECT_FALSE(mail->IsClosed());
    EXPECT_EQ(SentIds(), std::vector<uint16_t>{MSG_HOUSE_LEAVE});
    EXPECT_FALSE(m_state->IsLeaving()) << "the house goes once the server answers";
    Deliver(MsgWriter(MSG_HOUSE_LEAVE_REPLY).i32(0));
    EXPECT_TRUE(m_state->IsLeaving());
    EXPECT_EQ(m_state->GetLeaveCode(), 12);
    Step(1000);
    Step();
    EXPECT_EQ(m_states.GetRequestedId(), 16);
    EXPECT_TRUE(mailLife.expired()) << "the leave frees the mail dialog";

    // Fills a slot again after the leave, so the first Exit has something to free. The second Exit
    // and the destruction must then find empty slots, and a pointer left behind would be freed
    // twice.
    Probe(HouseDialog::Cabinet);
    m_state->Exit();
    EXPECT_EQ(m_state->GetDialog(HouseDialog::Cabinet), nullptr);
    EXPECT_EQ(m_state->GetResident(0), nullptr);
    m_state->Exit();
    m_state.reset();
}

// Each house button opens its dialog into its slot.
TEST_F(CohabitHouse, TheHouseButtonsOpenTheirDialogs) {
    Enter();
    const struct {
        const char* button;
        HouseDialog slot;
        // Lambdas without captures convert to this plain function pointer. A dynamic_cast of a
        // null pointer gives null, so a button that opens nothing fails the expectation instead of
        // crashing.
        bool (*is)(CDialogBase*);
    } cases[] = {
        {"mail", HouseDialog::MailBox,
         [](CDialogBase* d) { return dynamic_cast<CMailDlg*>(d) != nullptr; }},
        {"changpianji", HouseDialog::MusicPlayer,
         [](CDialogBase* d) { return dynamic_cast<CHousePlayerDlg*>(d) != nullptr; }},
        {"dianshi", HouseDialog::Tv,
         [](CDialogBase* d) { return dynamic_cast<CHouseTvDlg*>(d) != nullptr; }},
        {"Visit", HouseDialog::HouseInfo,
         [](CDialogBase* d) { return dynamic_cast<CCohabitHouseInfoDlg*>(d) != nullptr; }},
        {"xiaowu", HouseDialog::Decoration,
         [](CDialogBase* d) { return dynamic_cast<CCohabitationDlg*>(d) != nullptr; }},
        {"yigui", HouseDialog::Cabinet,
         [](CDialogBase* d) { return dynamic_cast<CHouseCabinetDlg*>(d) != nullptr; }},
        {"daoju", HouseDialog::Item,
         [](CDialogBase* d) { return dynamic_cast<CItemDlg*>(d) != nullptr; }},
        {"chongwu", HouseDialog::PetInfo,
         [](CDialogBase* d) { return dynamic_cast<CPetInfoDlg*>(d) != nullptr; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        // Earlier dialogs stay open while the next button is pressed, so the loop also shows that
        // none of them blocks the ones after it.
        Click(c.button);
        EXPECT_TRUE(c.is(m_state->GetDialog(c.slot)));
    }
}

TEST_F(CohabitHouse, TheMessageBoxButtonOpensTheActivityHub) {
    Enter();
    Click("housefamily");
    // The hub is looked up among the state manager's popups and not in one of the house's own
    // dialog slots, so the house's GetDialog would not find it.
    EXPECT_NE(dynamic_cast<CActiveDegreeDlg*>(m_states.GetPopup(CActiveDegreeDlg::HUB_SLOT)),
              nullptr);
}

TEST_F(CohabitHouse, AChainStepFreesTheDialogItsSlotHeldBeforeOpeningTheNext) {
    Enter();
    CProbeDlg* const refine = Probe(HouseDialog::Refine);
    const auto       life   = refine->GetLife();
    // The request must be set before the carnival closes. The frame that clears the carnival reads
    // the action and opens the next dialog, and here the target slot is still held by the old
    // probe.
    m_request.action        = 6;  // the carnival asks for alchemy
    Probe(HouseDialog::Carnie)->Finish();
    Step();
    EXPECT_TRUE(life.expired());
    EXPECT_NE(m_state->GetDialog(HouseDialog::Refine), nullptr);
}

TEST_F(CohabitHouse, ThePhotoBoothsAnswersInvitationsAndOpeningsReachBothResidents) {
    Install("PhotoSticker/PhotoSticker.xml");
    Enter();
    // Result 7 stands for codes with no text of their own and gets the same text as -2. Only 0 and
    // -1 have wording not shared with another case.
    const struct {
        int32_t     result;
        const char* text;
    } replies[] = {{0, "邀请已经发送，等待对方回复"},
                   {-1, "对方正在进行游戏!"},
                   {-2, "对不起，同屋室友不在爱的小屋中，无法拍摄"},
                   {7, "对不起，同屋室友不在爱的小屋中，无法拍摄"}};
    for (const auto& r : replies) {
        Deliver(MsgWriter(MSG_HOUSE_PHOTO_BOOTH_REPLY).i32(r.result));
        EXPECT_EQ(BoxText(), r.text) << r.result;
        // Closes the box before the next reply, so BoxText reads the text of that reply and not
        // one left open.
        m_ui.CloseMessageBox();
    }
    m_state->OnPhotoBoothClicked();
    EXPECT_EQ(CountSent(MSG_PHOTO_BOOTH_REQUEST), 1u);

    // A player in the flower-pot game is not asked; a name is shown as it is, never as a format.
    Probe(HouseDialog::PlantGame);
    Deliver(MsgWriter(MSG_HOUSE_PHOTO_INVITE).str("Ann"));
    EXPECT_EQ(m_ui.GetMessageBox(), nullptr);
    m_state->OpenDialog(HouseDialog::PlantGame, nullptr);
    Deliver(MsgWriter(MSG_HOUSE_PHOTO_INVITE).str("%s%n"));
    EXPECT_EQ(BoxText(), "%s%n 想和你拍摄大头照，是否同意？");
    EXPECT_EQ(BoxKind(), 6);
    // Answer 3 is the consent here: it must send exactly one answer whose body starts with 1.
    m_ui.GetMessageBox()->Answer(3);
    ASSERT_EQ(CountSent(MSG_PHOTO_INVITE_ANSWER), 1u);
    // Works on a copy of the sent message, so rewinding and reading leave the recorded one as it
    // was.
    CMsg answer = m_net->sent.back();
    answer.Clear();
    uint8_t accepted = 0;
    MsgReadByte(answer, accepted);
    EXPECT_EQ(accepted, 1);
    m_ui.CloseMessageBox();
    Deliver(MsgWriter(MSG_HOUSE_PHOTO_INVITE).u8(1));  // short: nothing
    EXPECT_EQ(m_ui.GetMessageBox(), nullptr);

    Deliver(MsgWriter(MSG_HOUSE_PHOTO_ANSWER).str("Ann").u8(0));
    EXPECT_EQ(BoxText(), "Ann 婉拒了您的拍照请求");
    m_ui.CloseMessageBox();
    // An accepted answer opens the booth on the inviting side in mode 1. The open message with 0
    // further down opens it on the invited side in mode 0. Both use the same slot, so the second
    // must free the first.
    Deliver(MsgWriter(MSG_HOUSE_PHOTO_ANSWER).str("Ann").u8(1));
    auto* const inviter =
        dynamic_cast<CPhotoStickerDlg*>(m_state->GetDialog(HouseDialog::PhotoSticker));
    ASSERT_NE(inviter, nullptr);
    EXPECT_EQ(inviter->GetMode(), 1);
    const auto first = inviter->GetLife();
    Deliver(MsgWriter(MSG_HOUSE_PHOTO_BOOTH_OPEN).i32(0));  // the old booth goes first
    EXPECT_TRUE(first.expired());
    auto* const invited =
        dynamic_cast<CPhotoStickerDlg*>(m_state->GetDialog(HouseDialog::PhotoSticker));
    ASSERT_NE(invited, nullptr);
    EXPECT_EQ(invited->GetMode(), 0);
    Deliver(MsgWriter(MSG_PHOTO_CLOSED));
    Step();
    EXPECT_EQ(m_state->GetDialog(HouseDialog::PhotoSticker), nullptr);
    // A result other than 0 opens no booth and only shows a text, so the slot emptied just above
    // has to stay empty.
    Deliver(MsgWriter(MSG_HOUSE_PHOTO_BOOTH_OPEN).i32(1));
    EXPECT_EQ(BoxText(), "对不起，同屋室友不在爱的小屋中，无法拍摄");
    EXPECT_EQ(m_state->GetDialog(HouseDialog::PhotoSticker), nullptr);
}

TEST_F(CohabitHouse, TheHousePhotoIsSetUpOnceTheHouseRecordHasArrived) {
    CTextureMgr textures(&m_render);
    // The photo is marked present before the entry, which leaves m_ready as the only condition
    // missing. The texture must appear on the first frame after it is set and not before.
    m_house.m_photo.present = 1;
    m_house.m_photo.value   = 4;
    Enter();
    Step();
    EXPECT_EQ(m_state->GetCouplePhoto().GetTexture(), 0u) << "the record has not come yet";
    m_house.m_ready = 1;
    Step();
    EXPECT_NE(m_state->GetCouplePhoto().GetTexture(), 0u);
}

TEST(CohabitHouseRoutes, TheSwitchNamesEachIdOnce) {
    const std::vector<uint16_t> ids = CStateMyCohabitHouse::RoutedIds();
    const std::set<uint16_t>    unique(ids.begin(), ids.end());
    // A set keeps one copy of each value, so any id listed twice makes it smaller than the vector.
    EXPECT_EQ(unique.size(), ids.size());
    // Equal sizes alone would also hold for a list that lacks ids, so a few routed ones are looked
    // up by name.
    for (const uint16_t id : {MSG_ITEM_SHOW, MSG_HOUSE_TASK_DONE_B, MSG_HOUSE_RESIDENT_MOVE,
                              MSG_HOUSE_PHOTO_ANSWER, MSG_RAINBOW_TASK}) {
        EXPECT_EQ(unique.count(id), 1u) << id;
    }
}

// --- items, worn clothes, counters and the task mark -------------------------------------------

// One owned item on the wire: place, code, count, a byte, validity, currency, name, level and
// the equipped byte.
struct OwnedItem {
    uint16_t place;
    int32_t  code;
    // These defaults describe a single item in use, so tests write only place and code. {WORN,
    // 27693, 1, 0} is then an item in a worn place that is not in use.
    uint16_t count    = 1;
    uint8_t  equipped = 1;
};
// The fields follow each other without tags, so their order and widths must match what the readers
// expect, or every later item in the page shifts. The casts to i16 keep the bits: place 65535 is
// written as -1, the same two bytes.
void WriteOwned(MsgWriter& w, const OwnedItem& item) {
    w.i16(static_cast<int16_t>(item.place)).i32(item.code).i16(static_cast<int16_t>(item.count));
    w.u8(0).str("").u8(0).str("");
    w.i16(1).u8(item.equipped);
}
// Reset 1 starts the worn state afresh, while 0 adds to the earlier pages. The closing byte tells
// whether more pages follow, and a nonzero one makes the item list ask for the next.
MsgWriter ItemPage(uint8_t reset, const std::vector<OwnedItem>& items, uint8_t more) {
    MsgWriter w(MSG_ITEM_LIST);
    w.i32(static_cast<int32_t>(items.size())).u8(reset);
    for (const OwnedItem& item : items) {
        WriteOwned(w, item);
    }
    w.u8(more);
    return w;
}
// Unlike an item page, this message has an i32 and a byte ahead of the item count and no closing
// byte, so the two builders cannot be swapped.
MsgWriter ItemCounts(const std::vector<OwnedItem>& items) {
    MsgWriter w(MSG_ITEM_LIST_APPEND);
    w.i32(0).u8(0).i32(static_cast<int32_t>(items.size()));
    for (const OwnedItem& item : items) {
        WriteOwned(w, item);
    }
    return w;
}
// Stands in the place field for an item on the body. Smaller values such as 0 are positions in the
// bag, and an item there does not change the outfit.
constexpr uint16_t WORN = 65535;

// The dress entries the item tests wear: a hand prop, wings, a head top, a coat and a one-piece.
struct HouseDress {
    // The dress tables are shared by the whole process, so they are emptied before loading and
    // again on destruction. Create the object before any item message is delivered and keep it to
    // the end of the test, or the codes have no entry to resolve to.
    HouseDress() {
        ClearDressTables();
        LoadDressTableText(
            "16569 prop_man_hand.x\n21743 wing_woman_chibang.x\n17379 wing_x.x\n"
            "27693 top_man_pate.x\n15279 glow_man_coat.x\n22434 cape_woman_one.x\n");
    }
    ~HouseDress() { ClearDressTables(); }
};

TEST_F(CohabitHouse, TheItemShowPlaysTenSecondsThenTheLabelsFortyEvenWithoutFrames) {
    Enter();
    // The fields are an index, a shown flag and the item code. Index 2 is out of range and shows
    // nothing, yet the message still ends the frame-by-frame requests.
    Deliver(MsgWriter(MSG_ITEM_SHOW).u8(2).u8(1).i32(101314));
    EXPECT_FALSE(m_state->IsPackShown(0));
    EXPECT_FALSE(m_state->IsPackShown(1)) << "a third resident names no one";
    EXPECT_FALSE(m_state->IsPackRequestPending()) << "but the server has answered";

    Deliver(MsgWriter(MSG_ITEM_SHOW).u8(1).u8(1).i32(42));  // no animation: 0 frames
    EXPECT_TRUE(m_state->IsPackShown(1));
    EXPECT_EQ(m_state->GetPackPhase(1), 1);
    EXPECT_EQ(m_state->CountPackFrames(), 0u);
    // Index 1 of this message reaches the local player's record, although that player sits at
    // m_residents[0]. In the dress message further down, the byte 1 reaches Ann.
    EXPECT_EQ(m_players.GetLocalPlayer()->itemShowCode, 42);
    // The phase ends on the first frame that sees more than its time gone.
    const auto phaseAfter = [&](uint32_t ms) {
        // Steps in half seconds. At exactly 10000 ms phase 1 still holds, and at 10500 it turns to
        // 2. After 11000 and 39000 more, phase 2 has run 39500 ms, which is within its forty
        // seconds. The last 2000 take it past 40000 and back to phase 1.
        for (uint32_t gone = 0; gone < ms; gone += 500) {
            Step(500);
        }
        return m_state->GetPackPhase(1);
    };
    EXPECT_EQ(phaseAfter(10000), 1);
    EXPECT_EQ(phaseAfter(1000), 2);
    EXPECT_EQ(phaseAfter(39000), 2);
    EXPECT_EQ(phaseAfter(2000), 1);

    Deliver(MsgWriter(MSG_ITEM_SHOW).u8(1).u8(1).i32(101314));
    EXPECT_EQ(m_state->CountPackFrames(), 6u) << "one frame per picture of the animation";
    Deliver(MsgWriter(MSG_ITEM_SHOW).u8(1).u8(0).i32(101314));
    EXPECT_FALSE(m_state->IsPackShown(1));
    EXPECT_EQ(m_players.GetLocalPlayer()->itemShowFlag, 0);
}

TEST_F(CohabitHouse, WornItemPagesDressTheLocalPlayerAndOnlyTheItemListAsksForMore) {
    const HouseDress dress;
    Enter();
    CPlayerInfo& me = *m_players.GetLocalPlayer();
    // 16569 is held in the hand (flag 29, the record's 7); 17379 is a flag-2 item (record's 9).
    Deliver(ItemPage(1, {{WORN, 16569}, {0, 21743}}, 0));
    EXPECT_EQ(me.worn[WORN_HAND_PROP], 16569);
    EXPECT_EQ(me.specialFlags[7], 1);
    EXPECT_EQ(me.specialFlags[9], 0) << "an item in the bag changes nothing";
    m_net->sent.clear();

    // A second page adds to the first and asks for nothing itself.
    Deliver(ItemPage(0, {{WORN, 17379}, {WORN, 27693, 1, 0}}, 1));
    EXPECT_EQ(me.specialFlags[9], 1);
    EXPECT_EQ(me.specialFlags[7], 0) << "the flag-2 item puts the hand prop down";
    EXPECT_EQ(me.worn[WORN_HAND_PROP], me.baseParts[WORN_HAND_PROP]);
    EXPECT_NE(me.worn[WORN_HAND_PROP], ITEM_CODE_EMPTY);
    EXPECT_EQ(me.specialFlags[25], 0) << "an item not in use is not worn";
    // The item list and the state both read this page. If the state asked for the next one as
    // well, two requests would go out and the count would be 2.
    EXPECT_EQ(CountSent(MSG_ITEM_LIST_NEXT), 1u) << "the item list's request only";

    // The house's own table: 27693 sets flag 19 (record's 25); 15279 sets none.
    Deliver(ItemPage(1, {{WORN, 27693}, {WORN, 15279}}, 0));
    EXPECT_EQ(me.specialFlags[25], 1);
    EXPECT_EQ(me.specialFlags[5], 0);
    EXPECT_EQ(me.specialFlags[9], 0) << "reset 1 starts the flags again";

    // A page whose count cannot fit changes nothing.
    const int32_t before = me.worn[WORN_HAND_PROP];
    // Announces 1000 items but carries only the closing byte. The count has to be checked before
    // the reset is applied, otherwise reset 1 would already have cleared flag 25.
    Deliver(MsgWriter(MSG_ITEM_LIST).i32(1000).u8(1).u8(0));
    EXPECT_EQ(me.specialFlags[25], 1);
    EXPECT_EQ(me.worn[WORN_HAND_PROP], before);
}

TEST_F(CohabitHouse, ItemCountsRestartButTheAddingFourAndFillTheSpecialSlots) {
    Enter();
    CPlayerInfo& me       = *m_players.GetLocalPlayer();
    // Values from an earlier list show which counters restart. 100931 adds to what is there, 5 + 2
    // = 7, whereas 100895 is not in the new list and must drop from 9 to 0.
    me.counterBlockB[0]   = 5;  // 100931 from an earlier list
    me.counterBlockA[0]   = 9;  // 100895
    me.equippedByKind[12] = 777;
    Deliver(ItemCounts({{0, 100931, 2},
                        {0, 100934, 3, 0},
                        {0, 100000, 4, 0},
                        {0, 100963, 1},
                        {0, 101227, 2},
                        {38, 100500, 6},
                        {48, 100930},
                        {48, 100990},
                        {21, 100501},
                        {0, 100985, 1, 0}}));
    EXPECT_EQ(me.counterBlockB[0], 7) << "100931 adds up";
    EXPECT_EQ(me.counterBlockB[3], 3) << "unequipped entries count too";
    EXPECT_EQ(me.counterBlockA[0], 0) << "100895 restarts";
    EXPECT_EQ(me.smallSpeakerCount, 4);
    // 100963 with a count of 1 and 101227 with a count of 2 land in the same counter, which gives
    // 3.
    EXPECT_EQ(me.counterBlockA[10], 3) << "three codes share one counter";
    EXPECT_EQ(me.equippedByKind[12], ITEM_CODE_EMPTY);
    EXPECT_EQ(me.equippedByKind[58], 0);
    EXPECT_EQ(me.equippedByKind[60], 0);
    EXPECT_EQ(me.equippedByKind[38], 100500);
    EXPECT_EQ(me.equippedKind38Count, 6);
    // Both codes come with place 48. The second one must not overwrite the first, and exactly one
    // partner entry may be set.
    EXPECT_EQ(me.equippedByKind[48], 100930) << "100990 is no partner item";
    EXPECT_EQ(m_partners.specialItems[8], 1);
    EXPECT_EQ(std::count(m_partners.specialItems.begin(), m_partners.specialItems.end(), 1), 1);
    EXPECT_EQ(me.equippedByKind[21], ITEM_CODE_EMPTY) << "kind 21 keeps no slot";
    EXPECT_EQ(me.specialWearFlag, 0);
    EXPECT_EQ(me.specialWearCode, 0);
    // This list has only 100985, now in use, so the special wear is set. It does not mention
    // 100931, whose counter must stay at 7 because the adding codes do not restart.
    Deliver(ItemCounts({{0, 100985, 1, 1}}));
    EXPECT_EQ(me.specialWearFlag, 1);
    EXPECT_EQ(me.specialWearCode, 100985);
    EXPECT_EQ(me.counterBlockB[0], 7);

    // A short list leaves everything as it was.
    Deliver(MsgWriter(MSG_ITEM_LIST_APPEND).i32(0).u8(0).i32(3));
    EXPECT_EQ(me.specialWearCode, 100985);
}

TEST_F(CohabitHouse, ANewOutfitDressesItsResidentWhole) {
    const HouseDress dress;
    Enter();
    CPlayerInfo& ann    = *m_players.FindPlayer("Ann");
    // Builds the dress message: seat, skin tone, body class, four base parts, then a counted list
    // of codes. The second base part, 900009, is the coat.
    const auto   outfit = [](uint8_t seat, std::vector<int32_t> codes) {
        MsgWriter w(MSG_HOUSE_RESIDENT_DRESS);
        w.u8(seat).u8(3).u8(2).i32(900008).i32(900009).i32(900010).i32(900012);
        w.i32(static_cast<int32_t>(codes.size()));
        for (const int32_t code : codes) {
            w.i32(code);
        }
        return w;
    };
    // 22434 sets a flag without taking the hand slot, and 16569 fills that slot. The other worn
    // slots are filled from the base parts, so nothing of an earlier outfit is left.
    Deliver(outfit(1, {22434, 16569}));
    EXPECT_EQ(ann.skinTone, 3);
    EXPECT_EQ(ann.bodyClass, 2);
    EXPECT_EQ(ann.baseParts[WORN_COAT], 900009);
    EXPECT_EQ(ann.specialFlags[11], 1) << "flag 5";
    EXPECT_EQ(ann.worn[WORN_HAND_PROP], 16569);
    EXPECT_EQ(ann.worn[WORN_FACE], ann.baseParts[WORN_FACE]) << "empty slots take the base parts";

    Deliver(outfit(2, {}));  // no third resident
    MsgWriter tooMany(MSG_HOUSE_RESIDENT_DRESS);
    // Claims 50 codes but has one. Its skin tone is 1, so the 3 expected below shows that not even
    // the fields ahead of the count were taken over.
    tooMany.u8(1).u8(1).u8(1).i32(0).i32(0).i32(0).i32(0).i32(50).i32(22434);
    Deliver(tooMany);
    EXPECT_EQ(ann.skinTone, 3) << "a count that cannot fit changes nothing";
    EXPECT_EQ(ann.worn[WORN_HAND_PROP], 16569);
}

TEST_F(CohabitHouse, TheTaskMarkStepsEvery150MsAndGoesForGoodWithoutATask) {
    Deliver(MsgWriter(MSG_HOUSE_TASKS).i32(501).i32(601).i32(701));
    Deliver(MsgWriter(MSG_HOUSE_TASK_STATES).u8(1).i32(501).u8(255));
    Enter();
    ASSERT_TRUE(m_state->HasTaskMark());
    std::vector<int32_t> frames;
    for (int i = 0; i < 8; ++i) {
        // Half of the 150 ms interval per step, so the picture changes on each second step: 1 at
        // 150 ms, 2 at 300, back to 0 at 450 and 1 again at 600. Exactly 150 ms is enough for a
        // change.
        Step(75);
        frames.push_back(m_state->GetTaskAnimFrame());
    }
    EXPECT_EQ(frames, (std::vector<int32_t>{0, 1, 1, 2, 2, 0, 0, 1}));

    // With all three tasks claimed, the mark is removed. The later offer still updates the task
    // state to 255 but does not bring the mark back, so code that needs the mark must ask
    // HasTaskMark and not the state.
    Deliver(MsgWriter(MSG_HOUSE_TASK_STATES).u8(3).i32(501).u8(2).i32(601).u8(2).i32(701).u8(2));
    EXPECT_EQ(m_state->GetTaskState(), 2);
    EXPECT_FALSE(m_state->HasTaskMark());
    Deliver(MsgWriter(MSG_HOUSE_TASK_STATES).u8(1).i32(501).u8(255));
    EXPECT_EQ(m_state->GetTaskState(), 255);
    EXPECT_FALSE(m_state->HasTaskMark()) << "gone for good";
}

TEST_F(CohabitHouse, TheGuideChainOpensTheTaskDialogOnEntryAndOnlyOneAtATime) {
    // Set before Enter, because it is the entry that looks at this flag and opens the task dialog.
    m_players.m_houseTasksLocked = 1;
    Enter();
    CDialogBase* const tasks = m_state->GetDialog(HouseDialog::Task);
    EXPECT_NE(dynamic_cast<CCohabitTaskDlg*>(tasks), nullptr);
    // A second call must leave the open dialog alone, unlike the house buttons, which replace the
    // one in their slot.
    m_state->OpenTaskDlg();
    EXPECT_EQ(m_state->GetDialog(HouseDialog::Task), tasks);
}

TEST_F(CohabitHouse, SeatedTheWardrobeItemsAndPetStayShutAndTheMenusDisabledEntriesDoNothing) {
    Enter();
    // Any seat number blocks these three buttons, and 255 means not seated. The same wardrobe
    // button must work again once the value is back at 255.
    m_players.GetLocalPlayer()->furnitureSeat = 3;
    for (const char* button : {"yigui", "daoju", "chongwu"}) {
        Click(button);
    }
    EXPECT_EQ(m_state->GetDialog(HouseDialog::Cabinet), nullptr);
    EXPECT_EQ(m_state->GetDialog(HouseDialog::Item), nullptr);
    EXPECT_EQ(m_state->GetDialog(HouseDialog::PetInfo), nullptr);
    m_players.GetLocalPlayer()->furnitureSeat = 255;
    Click("yigui");
    EXPECT_NE(m_state->GetDialog(HouseDialog::Cabinet), nullptr);

    // A second press frees the first dialog before the new one takes the slot.
    const auto first = m_state->GetDialog(HouseDialog::Cabinet)->GetLife();
    Click("yigui");
    EXPECT_TRUE(first.expired());

    Click("houseangel");
    ASSERT_NE(m_ui.FindControl("Formal_Pop4"), nullptr);
    EXPECT_TRUE(m_ui.FindControl("Formal_Pop4")->IsDisabled());
    EXPECT_FALSE(m_ui.FindControl("Formal_Pop0")->IsDisabled());
    // Calls the handler directly, past the disabled control, to show that the handler itself
    // refuses entry 4 and does not rely on the menu alone.
    m_state->OnShortcutEntry(4);
    EXPECT_FALSE(m_state->IsLeaving());
    Click("Formal_Pop1");
    EXPECT_NE(m_state->GetDialog(HouseDialog::ExchangeAward), nullptr);
    Click("housewedding");
    ASSERT_NE(m_ui.FindControl("Apply_Pop2"), nullptr);
    EXPECT_TRUE(m_ui.FindControl("Apply_Pop2")->IsDisabled());
    m_state->OnApplyEntry(2);
    EXPECT_FALSE(m_state->IsLeaving());
    Click("Apply_Pop3");
    EXPECT_NE(m_state->GetDialog(HouseDialog::Carnie), nullptr);
    // The entry does not leave by itself: only after the server's reply is the house leaving, and
    // the code 21 differs from Escape's 12 because it comes from the entry chosen here.
    m_state->OnApplyEntry(1);
    Deliver(MsgWriter(MSG_HOUSE_LEAVE_REPLY).i32(0));  // the house goes once the server agrees
    EXPECT_TRUE(m_state->IsLeaving());
    EXPECT_EQ(m_state->GetLeaveCode(), 21);
}

TEST_F(CohabitHouse, EachPanelPressFlipsThePanelWithItsSound) {
    CSoundMgr        sound;
    std::vector<int> heard;
    // The listener writes into heard by reference, so the vector must outlive its use. Sounds
    // played by the entry are cleared below before the presses are counted.
    sound.SetEffectListener([&](int index) { heard.push_back(index); });
    Enter();
    heard.clear();
    EXPECT_FALSE(m_state->IsPanelMarkSet()) << "the entry's help cleared it";
    Click("uidisplay");  // shown only once the panel is hidden; the press is what counts
    EXPECT_TRUE(m_state->IsPanelMarkSet());
    EXPECT_TRUE(Shown("uidisplay"));
    EXPECT_FALSE(Shown("uihide"));
    Click("uidisplay");
    EXPECT_FALSE(m_state->IsPanelMarkSet());
    EXPECT_FALSE(Shown("uidisplay"));
    EXPECT_TRUE(Shown("uihide"));
    // Removing the 0 entries keeps the order of the rest, so 230 for hiding and 231 for showing
    // the panel are compared in sequence.
    std::erase(heard, 0);  // the buttons' own click
    EXPECT_EQ(heard, (std::vector<int>{230, 231}));
}

TEST_F(CohabitHouse, CompanionsShowTheShorterListsItemsAndASpecialOneOnTheSmallFigure) {
    // Two entries end in 0 and three in 1, so the shorter list allows two items. The first two of
    // the other list are 21001 and 100170. The latter is split off as the special one, which
    // leaves 21001 shown and 21002 out.
    m_players.AddBadge("Ann", 501, 10, 0);
    m_players.AddBadge("Ann", 502, 10, 0);
    for (const int32_t code : {21001, 100170, 21002}) {
        m_players.AddBadge("Ann", code, 100, 1);
    }
    const CompanionPlan plan = PlanCompanionFigures(m_players, "Ann", 7);
    EXPECT_TRUE(plan.found);
    EXPECT_EQ(plan.shown, (std::vector<int32_t>{21001})) << "two of the three worn";
    EXPECT_EQ(plan.special, 100170);
    EXPECT_FALSE(PlanCompanionFigures(m_players, "nobody", 7).found);
    // With 0 as the last argument no figures are shown, even for a player who has items.
    EXPECT_EQ(PlanCompanionFigures(m_players, "Ann", 0).shown.size(), 0u);
}

}  // namespace
