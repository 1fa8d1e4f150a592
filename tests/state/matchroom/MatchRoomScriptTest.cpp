// The match rooms against the test server's scripts, over the real sealed connection: the entry
// reply seats the player, and every later message goes through the room record and the player
// manager first and then to the room, as the router sends it.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "2DControl/CtlLabel.h"
#include "2DControl/CtlTip.h"
#include "ProfileMsg.h"
#include "ScriptServerRun.h"
#include "StateScreenFixture.h"
#include "TestPaths.h"
#include "avatar/RoomAvatar.h"
#include "dialog/notice/NoticeDlg.h"
#include "dialog/pet/RiskResultDlg.h"
#include "gamedata/chat/ChatSysMgr.h"
#include "gamedata/item/MyItemList.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "net/MsgIds.h"
#include "platform/InputKeys.h"
#include "state/matchroom/StateMatchRoom.h"
#include "system/CameraMgr.h"
#include "testserver/TestServerProcess.h"

namespace {

constexpr uint32_t MATCH_ROOM_SCRIPT_WAIT_MS = 20000;

class MatchRoomScript : public CStateScreenFixture {
protected:
    MatchRoomScript() {
        Install("Room/MrvMatchRoom.xml");
        m_instance.SetNetHandler(CreateWirelink());
        m_net = nullptr;
        m_instance.GetNetHandler()->AddHandler([this](CMsg& msg) {
            msg.Clear();
            m_players.OnMsg(msg);
            msg.Clear();
            m_items.OnMsg(msg);
            msg.Clear();
            const bool toState = m_room.OnMsg(msg);
            if (toState && m_state != nullptr) {
                msg.Clear();
                m_state->OnMessage(msg);
            }
        });
        CPlayerInfo local;
        SetText(local.nickname, "player");
        m_players.AddPlayer(local, true, true);
        m_room.m_channelKind = CHANNEL_KIND_MATCH;
    }
    ~MatchRoomScript() override {
        m_instance.GetNetHandler()->Close();
        m_state.reset();
        m_server.reset();
    }

    // Connects, waits for the entry reply and enters the room.
    void Start(const std::string& script, bool stage = false, const std::string& scriptCase = "") {
        m_server = StartScriptServer(
            m_dir, script, {{"case", scriptCase}, {"stage", stage ? "1" : "0"}, {"code", m_code},
                                       {"mode", m_mode}});
        ASSERT_TRUE(ConnectToScript(m_instance, *m_server));
        ASSERT_TRUE(RunUntil([&] { return m_room.m_roomNumber == 3; })) << m_server->GetOutput();
        if (stage) {
            m_room.m_channelKind = CHANNEL_KIND_STAGE_MATCH;
            m_state              = std::make_unique<CStateMatchRoom_Stage>();
        } else {
            m_state = std::make_unique<CStateMatchRoom>();
        }
        m_state->SetClock([this] { return m_now; });
        if (m_serverNow != 0) {
            m_state->SetServerClock([this] { return m_serverNow; });
        }
        m_state->Initialize();
    }
    bool RunUntil(const std::function<bool()>& done) {
        return RunFramesUntil(m_instance, MATCH_ROOM_SCRIPT_WAIT_MS, done, [&] {
            Frame(5);
            m_now += 50;
            // A driven server clock starts as the room enters and runs once the countdown is
            // known, so the wait for the server's answers never moves the room's windows.
            if (m_serverNow != 0 && m_state != nullptr && m_state->IsCountdownRunning()) {
                m_serverNow += 50;
            }
            m_ui.RenderFade();
            if (m_state != nullptr) {
                m_state->MainStep();
            }
        });
    }
    void RunFrames(int frames) {
        int left = frames;
        RunUntil([&] { return --left <= 0; });
    }
    void ExpectPassed() {
        EXPECT_TRUE(RunUntil([&] { return ScriptEnded(m_instance, *m_server); }))
            << m_server->GetOutput();
        EXPECT_EQ(m_server->Wait(), 0) << m_server->GetOutput();
    }

    CPlayerInfoMgr                   m_players;
    CMyItemList                      m_items;
    CChatSysMgr                      m_chat;
    CCameraMgr                       m_cameras;
    std::unique_ptr<CTestServer>     m_server;
    std::unique_ptr<CStateMatchRoom> m_state;
    uint32_t                         m_now       = 5000;
    uint32_t                         m_serverNow = 0;  // 0: the instance manager's timer
    std::string                      m_code;           // the script's refusal code; "" its own
    std::string                      m_mode;           // the room's team mode; "" the normal one
};

TEST_F(MatchRoomScript, TheMatchRoomAsksForItsChatAndCountdownAsItEnters) {
    Start("match_room_enter.lua");
    ASSERT_TRUE(RunUntil([&] { return m_state->IsCountdownRunning(); })) << m_server->GetOutput();
    EXPECT_NE(m_state->GetSeatAvatar(0), nullptr);
    EXPECT_NE(m_state->GetSeatAvatar(9), nullptr);
    ExpectPassed();
}

TEST_F(MatchRoomScript, TheStageRoomAsksForItsCountdownOnly) {
    Start("match_room_enter.lua", true);
    ASSERT_TRUE(RunUntil([&] { return m_state->IsCountdownRunning(); })) << m_server->GetOutput();
    ExpectPassed();
}

TEST_F(MatchRoomScript, APlayerPutOutAsksForNothingAndLeaves) {
    Start("match_room_enter.lua", false, "put_out");
    ASSERT_TRUE(RunUntil([&] { return m_state->HasRequestedNext(); })) << m_server->GetOutput();
    EXPECT_EQ(m_state->GetNextState(), CStateMatchRoom::STATE_LOBBY);
    ExpectPassed();
}

TEST_F(MatchRoomScript, SeatsFollowTheirPlayers) {
    Start("match_room_seats.lua");
    ExpectPassed();
    EXPECT_EQ(m_state->GetSeatAvatar(2), nullptr) << "Bob left";
    EXPECT_EQ(m_state->GetSeatAvatar(11), nullptr) << "Dee was put out";
    EXPECT_EQ(m_state->GetSeatAvatar(1), nullptr) << "the player moved";
    EXPECT_NE(m_state->GetSeatAvatar(3), nullptr);
    EXPECT_NE(m_state->GetSeatAvatar(0), nullptr);
    EXPECT_FALSE(m_ui.FindControl("close4")->IsShownFlag()) << "seat 4 open again";
}

TEST_F(MatchRoomScript, TheOwnWalkIsReportedAndOthersWalksReplayed) {
    Start("match_room_walk.lua");
    RunUntil([&] { return m_state->HasEntered(); });
    m_state->OnArrowKeyDown(KC_UP);
    RunFrames(10);
    m_state->OnArrowKeyDown(KC_RIGHT);
    RunFrames(10);
    m_state->OnArrowKeyUp(KC_UP);
    m_state->OnArrowKeyUp(KC_RIGHT);
    ExpectPassed();
    EXPECT_EQ(m_room.m_seatPlayers[0]->moveState, 1) << "Ann's stop; the bad walks changed nothing";
    EXPECT_EQ(m_room.m_seatPlayers[0]->position[0], 30.0f);
}

TEST_F(MatchRoomScript, AnAcceptedLeaveReturnsToTheLobby) {
    Start("match_room_leave.lua", false, "accepted");
    ASSERT_TRUE(RunUntil([&] { return m_state->HasRequestedNext(); })) << m_server->GetOutput();
    EXPECT_EQ(m_state->GetNextState(), CStateMatchRoom::STATE_LOBBY);
    ExpectPassed();
}

TEST_F(MatchRoomScript, ARefusedLeaveStaysUntilTheRoomCloses) {
    Start("match_room_leave.lua", false, "refused");
    ASSERT_TRUE(RunUntil([&] { return m_state->HasRequestedNext(); })) << m_server->GetOutput();
    EXPECT_EQ(m_state->GetNextState(), CStateMatchRoom::STATE_LOBBY);
    ExpectPassed();
}

// The room's server clock stands at 1000 ms at the entry, as the script's deadline assumes.
TEST_F(MatchRoomScript, TheStageRoomsSecondSeatTellsTheServerTwice) {
    m_serverNow = 1000;
    Start("match_room_countdown.lua", true);
    ExpectPassed();
}

// The master's team click and start against the script: the server keeps the player free,
// changes the scene, and answers the start by the script's case (next -1: refused, the room
// stays).
class MatchRoomStartScript : public MatchRoomScript {
protected:
    void Run(const char* scriptCase, bool stage, int32_t next,
             const char* refusal = "无法开局,请检查组队情况!") {
        ReceiveOwnProfile(m_players, "player", INPUT_DEVICE_KEYBOARD);  // a keyboard player
        Start("match_room_start.lua", stage, scriptCase);
        ASSERT_TRUE(RunUntil([&] { return m_state->HasEntered(); })) << m_server->GetOutput();
        Click("teamA");
        // The pair mode's server puts the player in A; the others keep the player free.
        const bool paired = m_mode == "2";
        ASSERT_TRUE(RunUntil([&] {
            return Check("teamFreedom")->IsChecked() != paired &&
                   Check("teamA")->IsChecked() == paired;
        })) << m_server->GetOutput();
        if (!stage) {
            ASSERT_TRUE(RunUntil([&] { return m_ui.FindControl("scene7")->IsShownFlag(); }));
        }
        Click("start");
        if (next < 0) {
            ASSERT_TRUE(RunUntil([&] { return !BoxText().empty(); })) << m_server->GetOutput();
            EXPECT_EQ(BoxText(), refusal);
            EXPECT_FALSE(m_state->IsLeaving());
        } else {
            ASSERT_TRUE(RunUntil([&] { return m_state->HasRequestedNext(); }))
                << m_server->GetOutput();
            EXPECT_EQ(m_state->GetNextState(), next);
        }
        ExpectPassed();
    }
};

TEST_F(MatchRoomStartScript, ASongStartKeepsTheKeyboardsHeader) {
    Run("song", false, 10);
    ASSERT_EQ(m_room.m_noteSettings[0].size(), 84u);
    EXPECT_EQ(m_room.m_noteSettings[0][8], 2) << "the keyboard's block";
}

TEST_F(MatchRoomStartScript, TheMatchStartLeadsToMatchPlay) {
    Run("match", false, 11);
}

TEST_F(MatchRoomStartScript, TheStageMatchStartKeepsItsRoundTables) {
    Run("match", true, 12);
    EXPECT_EQ(m_room.m_stageRounds[4], 5u);
    EXPECT_EQ(m_room.m_genderRounds[0], 11u) << "the women's first";
    EXPECT_EQ(m_room.m_genderRounds[5], 6u) << "the men's first";
}

TEST_F(MatchRoomStartScript, ARefusedStartStays) {
    Run("refused", false, -1);
}

// Each team mode starts with its own request, which the script expects: ShowTime and the normal
// mode 4010, a pair 4037; the team mode refuses two players before anything is sent.
TEST_F(MatchRoomStartScript, TheShowTimeModeStartsAsTheNormalOne) {
    m_mode = "5";
    Run("song", false, 10);
}

TEST_F(MatchRoomStartScript, APairStartsWithThePairRequest) {
    m_mode = "2";
    Run("song", false, 10);
}

TEST_F(MatchRoomStartScript, TheTeamModeRefusesTwoPlayersAndSendsNothing) {
    m_mode = "1";
    Run("song", false, -1, "2v2或者3v3,请检查参加人数!");
}

// The other refusals of the server show their own texts.
TEST_F(MatchRoomStartScript, ARefusalForAPlayerNotReady) {
    m_code = "1";
    Run("refused", false, -1, "无法开局,有人尚未准备!");
}

TEST_F(MatchRoomStartScript, ARefusalForMixedDevices) {
    m_code = "3";
    Run("refused", false, -1, "无法开局,组队模式下必须使用相同的游戏设备!");
}

// --- acting on players, outfits and pets
// ------------------------------------------------------------

class MatchRoomSocialScript : public MatchRoomScript {
protected:
    MatchRoomSocialScript() {
        for (const char* layout :
             {"Room/PopMenu.xml", "Tips/sample.xml", "lobbydlg/RiskResultDlg.xml"}) {
            Install(layout);
        }
    }
    void Answer(int32_t answer) {
        ASSERT_NE(m_ui.GetMessageBox(), nullptr);
        m_ui.GetMessageBox()->m_onAnswer.Invoke(answer);
        m_ui.CloseMessageBox();
    }
};

TEST_F(MatchRoomSocialScript, TheMenusRequestsAreAnsweredInABox) {
    Start("match_room_social.lua");
    ASSERT_TRUE(RunUntil([&] { return m_state->GetSeatAvatar(0) != nullptr; }))
        << m_server->GetOutput();
    m_state->OnAvatarPickPop(m_state->GetSeatAvatar(0));
    ASSERT_TRUE(RunUntil([&] { return !m_state->GetPopTarget().empty(); }));
    ASSERT_EQ(GbkToUtf8(m_state->GetPopTarget()), "Ann");
    m_state->OnPopEntry(2);  // a friend
    ASSERT_TRUE(RunUntil([&] { return m_players.m_friendCount == 1; })) << m_server->GetOutput();
    EXPECT_EQ(BoxText(), "已将Ann添加到好友列表");
    m_ui.CloseMessageBox();
    m_state->OnPopEntry(5);  // the blacklist, confirmed
    Answer(1);
    ASSERT_TRUE(RunUntil([&] { return !BoxText().empty(); })) << m_server->GetOutput();
    EXPECT_EQ(BoxText(), "对不起，无法将结婚伴侣加入黑名单！");
    m_ui.CloseMessageBox();
    m_state->OnPopEntry(3);
    ASSERT_TRUE(RunUntil([&] { return m_players.m_friendCount == 0; })) << m_server->GetOutput();
    m_ui.CloseMessageBox();
    m_state->OnPopEntry(6);
    Answer(1);
    ASSERT_TRUE(RunUntil([&] { return !BoxText().empty(); })) << m_server->GetOutput();
    EXPECT_EQ(BoxText(), "删除黑名单失败");
    ExpectPassed();
}

TEST_F(MatchRoomSocialScript, SuitsOutfitsAndTitlesReachTheRecords) {
    Start("match_room_outfit.lua");
    ExpectPassed();
    RunFrames(2);
    const CPlayerInfo* const ann = m_room.GetSeatPlayer(0);
    const CPlayerInfo* const own = m_room.GetSeatPlayer(1);
    ASSERT_NE(ann, nullptr);
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(ann->suitCode, 100930);
    EXPECT_EQ(ann->titleByte, 4);
    EXPECT_EQ(own->titleByte, 5) << "the refused title changes nothing";
}

TEST_F(MatchRoomSocialScript, PetsPosesAnOutingAndTheItemList) {
    Start("match_room_pets.lua");
    ASSERT_TRUE(RunUntil([&] { return m_state->GetDialog(MatchDialog::Adventure) != nullptr; }))
        << m_server->GetOutput();
    ExpectPassed();
    RunFrames(2);
    const CPlayerInfo* const ann = m_room.GetSeatPlayer(0);
    ASSERT_NE(ann, nullptr);
    ASSERT_NE(ann->GetCarriedPet(), nullptr);
    EXPECT_EQ(ann->GetCarriedPet()->kind, 1000121);
    EXPECT_EQ(ann->specialFlags[6], 4);
    EXPECT_EQ(m_room.GetSeatPlayer(1)->specialFlags[6], 0) << "marked 0xFF";
    EXPECT_EQ(m_state->GetSeatAvatar(0)->petValueA, 40);
    const CPlayerInfo* const local = m_players.GetLocalPlayer();
    EXPECT_EQ(local->smallSpeakerCount, 5);
    const Ctl2D::CCtlEventSink* const send = m_ui.FindControl("ChatSendButton");
    ASSERT_NE(send->GetTipWindow(), nullptr);
    EXPECT_EQ(GbkToUtf8(send->GetTipWindow()->GetText()), "剩余小喇叭个数: 5");
}

}  // namespace
