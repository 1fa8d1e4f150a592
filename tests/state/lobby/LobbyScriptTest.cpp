// The room-list lobby against the test server's script, over the real sealed connection: every
// message goes through the room record first and then to the lobby, as the router sends it.

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "2DControl/CtlLabel.h"
#include "2DControl/CtlListCtrl.h"
#include "2DControl/CtlTextList.h"
#include "ScriptServerRun.h"
#include "StateScreenFixture.h"
#include "TestPaths.h"
#include "dialog/lobby/RoomCreateDlg.h"
#include "dialog/lobby/RoomPasswordDlg.h"
#include "dialog/notice/NoticeDlg.h"
#include "gamedata/chat/ChatSysMgr.h"
#include "gamedata/item/MyItemList.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "gamedata/social/MailCache.h"
#include "gamedata/social/RingNames.h"
#include "net/MsgIds.h"
#include "state/lobby/StateLobby.h"
#include "testserver/TestServerProcess.h"

namespace {

constexpr uint32_t LOBBY_SCRIPT_WAIT_MS = 20000;

class LobbyScript : public CStateScreenFixture {
protected:
    LobbyScript() : m_cacheEnv("XDG_CACHE_HOME", (m_dir.Path() / "cache").string()) {
        Install("Lobby/MrvLobby.xml");
        Install("lobbydlg/RoomCreateDlg/RoomCreateDlg.xml");
        Install("StateCommunityHall/PasswordDlg.xml");
        m_instance.SetNetHandler(CreateWirelink());
        m_net = nullptr;  // the scripted connection is gone
        m_instance.GetNetHandler()->AddHandler([this](CMsg& msg) {
            msg.Clear();
            if (m_readPlayers) {
                m_players.OnMsg(msg);
                msg.Clear();
            }
            m_items.OnMsg(msg);  // as the router: the owned items first
            msg.Clear();
            if (m_room.OnMsg(msg) && m_lobby != nullptr) {
                msg.Clear();
                m_lobby->OnMessage(msg);
            }
        });
        CRoomCreateDlg::ForgetLastMode();
    }
    ~LobbyScript() override {
        m_instance.GetNetHandler()->Close();
        m_lobby.reset();
        m_server.reset();
    }

    // `dress` sets up the local record before any message arrives.
    void Start(const std::string& scriptCase,
               const std::function<void(CPlayerInfo&)>& dress = [](CPlayerInfo&) {},
               const std::string& script = "lobby_rooms.lua") {
        m_server = StartScriptServer(m_dir, script, {{"case", scriptCase}});
        ASSERT_TRUE(ConnectToScript(m_instance, *m_server));
        m_lobby = std::make_unique<CStateLobby>();
        m_lobby->Load2DInterface();
        m_lobby->Initialize();
        CPlayerInfo local;
        SetText(local.nickname, "player");
        dress(local);
        m_players.AddPlayer(local, true, true);
        ASSERT_TRUE(RunUntil([&] { return m_lobby->GetRooms().IsComplete(); }))
            << m_server->GetOutput();
    }
    bool RunUntil(const std::function<bool()>& done) {
        return RunFramesUntil(m_instance, LOBBY_SCRIPT_WAIT_MS, done, [&] {
            Frame(5);
            m_ui.RenderFade();
            m_lobby->MainStep();
            m_states.GetUnasked().Update();  // as the state manager ends its frame
        });
    }
    void ExpectPassed() {
        EXPECT_TRUE(RunUntil([&] { return ScriptEnded(m_instance, *m_server); })) << m_server->GetOutput();
        EXPECT_EQ(m_server->Wait(), 0) << m_server->GetOutput();
    }
    std::string Text(const std::string& name) {
        return m_ui.FindControlAs<Ctl2D::CCtlLabel>(name)->GetText();
    }
    std::string Name(int seat) const {
        const CPlayerInfo* const p = m_room.GetSeatPlayer(seat);
        return p != nullptr ? std::string(TextOf(p->nickname)) : "-";
    }

    CScopedEnv                   m_cacheEnv;
    bool                         m_readPlayers = false;  // the player manager reads first too
    CPlayerInfoMgr               m_players;
    CChatSysMgr                  m_chat;
    CMailCache                   m_mails;
    CMyItemList                  m_items;
    std::unique_ptr<CTestServer> m_server;
    std::unique_ptr<CStateLobby> m_lobby;
};

TEST_F(LobbyScript, CreatingARoomSeatsTheCreatorAsMaster) {
    Start("create");
    m_lobby->CreateRoom();
    RunUntil([&] { return m_lobby->GetCreateDlg()->IsCreated(); });
    Type("roomname", Gbk("我的舞台"));
    Click("Dialog-OK");
    ASSERT_TRUE(RunUntil([&] { return m_lobby->IsLeaving(); })) << m_server->GetOutput();
    EXPECT_EQ(m_lobby->GetNextState(), STATE_ROOM);
    EXPECT_EQ(m_room.m_roomNumber, 9);
    EXPECT_EQ(m_room.m_masterSeat, 0);
    EXPECT_EQ(Name(0), "player");
    EXPECT_EQ(m_room.GetSeatState(0), SEAT_OCCUPIED);
    ExpectPassed();
}

TEST_F(LobbyScript, ACreationRefusedForTheLevelSaysSo) {
    Start("create_low");
    m_lobby->CreateRoom();
    RunUntil([&] { return m_lobby->GetCreateDlg()->IsCreated(); });
    Type("roomname", Gbk("我的舞台"));
    Click("Dialog-OK");
    // The refusal lands while the dialog still plays its closing: freeing it keeps the box.
    const auto refused = [&] { return BoxText() == "至少需要10级才可创建此房间，请继续加油吧"; };
    ASSERT_TRUE(RunFramesUntil(m_instance, LOBBY_SCRIPT_WAIT_MS, refused, [&] { Frame(5); }))
        << BoxText();
    ASSERT_NE(m_lobby->GetCreateDlg(), nullptr);
    ASSERT_TRUE(RunUntil([&] { return m_lobby->GetCreateDlg() == nullptr; }));
    EXPECT_TRUE(refused()) << BoxText();
    EXPECT_FALSE(m_lobby->IsLeaving());
    ExpectPassed();
}

TEST_F(LobbyScript, JoiningFillsTheSeatsAndFollowsTheRoom) {
    Start("join");
    m_lobby->JoinRow(0);  // room 3 leads the waiting rooms
    ASSERT_TRUE(RunUntil([&] { return m_lobby->IsLeaving(); })) << m_server->GetOutput();
    EXPECT_EQ(m_lobby->GetNextState(), STATE_ROOM);
    EXPECT_EQ(m_room.m_roomNumber, 3);
    EXPECT_EQ(GbkToUtf8(m_room.m_roomName), "星光舞台");
    EXPECT_EQ(m_room.m_ownSeat, 1);
    // Seats after the entry (Ann 0, player 1, seat 4 closed), the newcomer Bob in 2 moving to 3,
    // seat 5 closed and Ann leaving with the master seat passed to 1.
    ASSERT_TRUE(RunUntil([&] { return m_room.GetSeatPlayer(0) == nullptr; }))
        << m_server->GetOutput();
    EXPECT_EQ(Name(1), "player");
    EXPECT_EQ(Name(2), "-");
    EXPECT_EQ(Name(3), "Bob");
    EXPECT_EQ(m_room.GetSeatState(4), SEAT_CLOSED);
    EXPECT_EQ(m_room.GetSeatState(5), SEAT_CLOSED);
    EXPECT_EQ(m_room.m_masterSeat, 1);
    EXPECT_EQ(m_room.GetPlayerCount(), 2);
    ExpectPassed();
}

TEST_F(LobbyScript, AFullRoomSaysSo) {
    Start("full");
    m_lobby->JoinRow(0);
    EXPECT_TRUE(RunUntil([&] { return BoxText() == "该舞台已满"; })) << BoxText();
    EXPECT_FALSE(m_lobby->IsJoinPending());
    EXPECT_FALSE(m_lobby->IsLeaving());
    ExpectPassed();
}

TEST_F(LobbyScript, AWrongPasswordSaysSoAndTheNextTryGoesOut) {
    Start("password");
    m_lobby->JoinRow(1);  // room 5, locked
    ASSERT_NE(m_lobby->GetPasswordDlg(), nullptr);
    RunUntil([&] { return m_lobby->GetPasswordDlg()->IsCreated(); });
    Type("password", "abc");
    Click("btn_OK");
    EXPECT_TRUE(RunUntil([&] { return BoxText() == "密码输入错误"; })) << BoxText();
    m_ui.CloseMessageBox();
    m_lobby->JoinRow(1);
    RunUntil([&] { return m_lobby->GetPasswordDlg()->IsCreated(); });
    Type("password", "secret");
    Click("btn_OK");
    EXPECT_TRUE(RunUntil([&] { return BoxText() == "该舞台正在游戏中"; })) << BoxText();
    ExpectPassed();
}

TEST_F(LobbyScript, NoticesFillThePanelMailAndItemsAndAnInvitationJoins) {
    m_players.m_announceAllowed = 1;
    Start("notices", [](CPlayerInfo& me) {
        me.level80Points = 2952;
        me.level        = 1;
        me.experience   = 100;
    });
    ASSERT_TRUE(RunUntil([&] { return BoxKind() == 3; })) << m_server->GetOutput();
    EXPECT_EQ(BoxText(), "玩家Pal%s%n邀请你进入舞台3游戏，是否同意？");
    EXPECT_EQ(Text("charexprate"), "50%");
    EXPECT_EQ(Text("charM"), "150");
    EXPECT_TRUE(m_lobby->IsActivityActive());
    EXPECT_EQ(m_lobby->GetLevelPrize(), 5);
    EXPECT_EQ(m_lobby->GetOnlineTimePrize(), 60);
    EXPECT_TRUE(m_lobby->HasUnreadMail());
    EXPECT_EQ(m_mails.Count(), 2u);
    EXPECT_EQ(m_items.items.size(), 3u);
    EXPECT_EQ(m_players.m_markedItemCount, 1);  // the last page's
    auto* const chat = m_ui.FindControlAs<Ctl2D::CCtlTextList>("AllChatList");
    std::string line;  // one line, wrapped into rows
    for (int32_t row = 0; row < chat->GetItemCount(); ++row) {
        std::string part;
        chat->GetCellText(row, 0, &part);
        line += part;
    }
    EXPECT_EQ(GbkToUtf8(line), "玛利沃红人player(知名度2952)大驾光临，目前正处于大厅中");

    m_ui.GetMessageBox()->Answer(NOTICE_OK);
    ExpectPassed();
}

TEST_F(LobbyScript, ChannelPlayersArriveWithoutTwinsAndTheItemListTellsTheLevelPrize) {
    m_readPlayers = true;
    Start("", [](CPlayerInfo&) {}, "lobby_users.lua");
    auto* const users = m_ui.FindControlAs<Ctl2D::CCtlReportList>("AllUserList");
    const auto  rows  = [&] {
        std::vector<std::string> names;
        for (int32_t row = 0; row < users->GetItemCount(); ++row) {
            std::string key;
            users->GetCellText(row, 0, &key);
            names.push_back(key);
        }
        return names;
    };
    ASSERT_TRUE(RunUntil([&] { return BoxKind() == 6; })) << m_server->GetOutput();
    EXPECT_EQ(BoxText(), "恭喜您，您的等级达到20级，我们已将您的奖品通过短信发送给您，请注意查收！");
    EXPECT_EQ(rows(), (std::vector<std::string>{"player", "Bob", "Ann"}));
    EXPECT_EQ(m_players.FindPlayer("Early"), nullptr);
    EXPECT_EQ(m_players.GetLocalPlayer()->smallSpeakerCount, 5);
    ExpectPassed();
}

TEST_F(LobbyScript, FriendAndBlacklistRepliesMoveRowsBetweenTheLists) {
    m_readPlayers = true;
    Start("", [](CPlayerInfo&) {}, "lobby_social.lua");
    const auto rows = [&](const char* name) {
        auto* const              list = m_ui.FindControlAs<Ctl2D::CCtlReportList>(name);
        std::vector<std::string> names;
        for (int32_t row = 0; row < list->GetItemCount(); ++row) {
            std::string key;
            list->GetCellText(row, 0, &key);
            names.push_back(key);
        }
        return names;
    };
    ASSERT_TRUE(RunUntil([&] { return BoxText() == "删除好友失败"; })) << m_server->GetOutput();
    EXPECT_EQ(rows("FriendList"), (std::vector<std::string>{"Bob", "Cid", "Dan"}));
    EXPECT_EQ(rows("BlackList"), (std::vector<std::string>{"Eve", "Amy"}));
    EXPECT_EQ(m_players.m_friendCount, 4);
    ExpectPassed();
}

TEST_F(LobbyScript, CoupleAndRingQuestionsAreAnsweredWithTheirFields) {
    Start("couple", [](CPlayerInfo& me) { me.bangleKind = 2; }, "lobby_social.lua");
    const auto answer = [&](const std::string& question, int32_t code) {
        ASSERT_TRUE(RunUntil([&] { return BoxText() == question; }))
            << BoxText() << m_server->GetOutput();
        m_ui.GetMessageBox()->Answer(code);
    };
    answer("玩家Bob向你申请情侣:\n一起跳舞\n你愿意吗？", NOTICE_NO);
    // The refusal's text comes and the ring question follows it at once.
    answer("您的另一半希望把戒指换为" + GbkToUtf8(IntimateRingName(9)), NOTICE_YES);
    ASSERT_TRUE(RunUntil([&] { return m_players.GetLocalPlayer()->bangleKind == 9; }))
        << m_server->GetOutput();
    EXPECT_EQ(BoxText(), "密友戒指已成功更换成" + GbkToUtf8(IntimateRingName(9)) + "。");
    ExpectPassed();
}

}  // namespace
