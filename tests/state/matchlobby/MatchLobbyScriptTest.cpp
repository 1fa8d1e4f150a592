// The match lobby against the test server's scripts, over the real sealed connection: every
// message reaches the managers first (players, owned items, the partner manager, the room
// record) and then the lobby, as the router sends it.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "2DControl/CtlEdit.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/CtlListCtrl.h"
#include "ScriptServerRun.h"
#include "StateMgr.h"
#include "StateScreenFixture.h"
#include "TestPaths.h"
#include "dialog/notice/NoticeDlg.h"
#include "dialog/pet/RiskResultDlg.h"
#include "gamedata/chat/ChatSysMgr.h"
#include "gamedata/item/MyItemList.h"
#include "gamedata/pet/PartnerMgr.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "gamedata/room/SongListMgr.h"
#include "gamedata/social/MailCache.h"
#include "net/MsgIds.h"
#include "state/matchlobby/StateMatchLobby.h"
#include "testserver/TestServerProcess.h"

namespace {

constexpr uint32_t MATCH_SCRIPT_WAIT_MS = 20000;

class MatchLobbyScript : public CStateScreenFixture {
protected:
    MatchLobbyScript() {
        Install("MatchLobby/MrvLobby.xml");
        Install("MatchLobby/SpreadPopMenu.xml");
        m_instance.SetNetHandler(CreateWirelink());
        m_net = nullptr;  // the scripted connection is gone
        m_instance.GetNetHandler()->AddHandler([this](CMsg& msg) {
            for (const auto& reader : std::initializer_list<std::function<void()>>{
                     [&] { m_players.OnMsg(msg); }, [&] { m_items.OnMsg(msg); },
                     [&] { m_partner.OnMsg(msg); }}) {
                msg.Clear();
                reader();
            }
            msg.Clear();
            if (m_room.OnMsg(msg) && m_lobby != nullptr) {
                msg.Clear();
                m_lobby->OnMessage(msg);
            }
        });
    }
    ~MatchLobbyScript() override {
        m_instance.GetNetHandler()->Close();
        m_lobby.reset();
        m_server.reset();
    }

    void Start(const std::string& script, uint16_t kind, const std::string& scriptCase = "") {
        m_server = StartScriptServer(m_dir, script,
                                     {{"case", scriptCase}, {"kind", std::to_string(kind)}});
        ASSERT_TRUE(ConnectToScript(m_instance, *m_server));
        m_room.m_channelKind = kind;
        m_lobby              = std::make_unique<CStateMatchLobby>();
        m_lobby->Load2DInterface();
        if (script == "match_lobby_entry.lua") {
            m_lobby->Initialize();
        }
        CPlayerInfo local;
        SetText(local.nickname, "player");
        local.inChannel = 1;
        m_players.AddPlayer(local, true, true);
    }
    bool RunUntil(const std::function<bool()>& done) {
        return RunFramesUntil(m_instance, MATCH_SCRIPT_WAIT_MS, done, [&] {
            Frame(5);
            m_ui.RenderFade();
            m_lobby->MainStep();
        });
    }
    void ExpectPassed() {
        EXPECT_TRUE(RunUntil([&] { return ScriptEnded(m_instance, *m_server); })) << m_server->GetOutput();
        EXPECT_EQ(m_server->Wait(), 0) << m_server->GetOutput();
    }
    std::vector<std::string> Rows(const std::string& name) {
        std::vector<std::string> rows;
        auto* const              list = m_ui.FindControlAs<Ctl2D::CCtlReportList>(name);
        for (int32_t row = 0; row < list->GetItemCount(); ++row) {
            std::string text;
            list->GetCellText(row, 0, &text);
            rows.push_back(text);
        }
        return rows;
    }
    std::string Text(const std::string& name) {
        return m_ui.FindControlAs<Ctl2D::CCtlLabel>(name)->GetText();
    }

    CPlayerInfoMgr                    m_players;
    CChatSysMgr                       m_chat;
    CMailCache                        m_mails;
    CMyItemList                       m_items;
    CPartnerMgr                       m_partner;
    CSongListMgr                      m_songs;
    std::unique_ptr<CTestServer>      m_server;
    std::unique_ptr<CStateMatchLobby> m_lobby;
};

TEST_F(MatchLobbyScript, AMatchChannelEntersWithItsRequests) {
    Start("match_lobby_entry.lua", CHANNEL_KIND_MATCH);
    ExpectPassed();
    EXPECT_EQ(Rows("AllUserList"), (std::vector<std::string>{"player", "Mat", "Keys"}))
        << "a dance-mat user at row 1, a keyboard user last";
    EXPECT_TRUE(m_lobby->IsCountdownRunning());
    EXPECT_EQ(Text("bonus"), "300");
}

TEST_F(MatchLobbyScript, APartnerChannelEntersWithoutTheMatchRequests) {
    Start("match_lobby_entry.lua", CHANNEL_KIND_PARTNER);
    ExpectPassed();
    EXPECT_TRUE(m_lobby->IsPartnerMode());
    EXPECT_FALSE(m_lobby->IsCountdownRunning());
    EXPECT_EQ(Text("bonus"), "0");
}

TEST_F(MatchLobbyScript, RoomsAreKeptAndListedOnce) {
    Start("match_lobby_rooms.lua", CHANNEL_KIND_MATCH);
    ExpectPassed();
    EXPECT_EQ(m_lobby->GetListedRooms(), std::vector<uint8_t>{5});
    EXPECT_NE(m_lobby->GetRoomPool().FindRoom(3), nullptr);
}

TEST_F(MatchLobbyScript, RefusedJoinsExplainOrStaySilent) {
    Start("match_lobby_rooms.lua", CHANNEL_KIND_STAGE_MATCH, "refused");
    ExpectPassed();
    EXPECT_EQ(BoxText(), "该舞台已满") << "the reason without a text leaves the box as it was";
    EXPECT_FALSE(m_lobby->IsLeaving());
}

TEST_F(MatchLobbyScript, FriendsAndTheBlacklistFollowTheReplies) {
    Start("match_lobby_social.lua", CHANNEL_KIND_MATCH);
    ExpectPassed();
    EXPECT_EQ(Rows("FriendList"), std::vector<std::string>{"Pal"});
    EXPECT_EQ(Rows("BlackList"), std::vector<std::string>{"Away"});
    EXPECT_EQ(Rows("AllUserList"), std::vector<std::string>{"player"})
        << "Pal left; Late came after the list closed";
    EXPECT_TRUE(m_lobby->IsChannelListClosed());
}

TEST_F(MatchLobbyScript, ThePanelTakesTheNotices) {
    Start("match_lobby_panel.lua", CHANNEL_KIND_MATCH);
    ExpectPassed();
    EXPECT_EQ(Text("charduanwei"), "7");
    EXPECT_EQ(Text("bonus"), "1200");
    EXPECT_TRUE(m_ui.FindControl("returnlubbysel")->IsDisabled());
    EXPECT_EQ(m_room.m_matchTexts[0], Gbk("第一轮"));
    EXPECT_EQ(m_room.m_matchTexts[1], "") << "a refused entry changes nothing";
    EXPECT_TRUE(m_lobby->HasNewMail());
    EXPECT_EQ(BoxText(),
              "恭喜您，您的等级达到20级，我们已将您的奖品通过短信发送给您，请注意查收！");
    EXPECT_EQ(m_lobby->GetAdventure().items[0], 1090901);
    ASSERT_EQ(m_lobby->GetOwnedItems().size(), 1u);
    EXPECT_EQ(m_lobby->GetOwnedItems()[0].code, 1102);
}

TEST_F(MatchLobbyScript, AChatLineGoesToTheChannel) {
    ChatHooks hooks;
    hooks.stateId = [] { return int32_t{STATE_MATCH_LOBBY}; };
    m_chat.SetHooks(hooks);
    Start("match_lobby_entry.lua", CHANNEL_KIND_MATCH, "chat");
    ASSERT_TRUE(RunUntil([&] { return Text("bonus") == "300"; })) << m_server->GetOutput();
    Type("ChatEdit", "hello");
    auto* const edit = m_ui.FindControlAs<Ctl2D::CCtlEdit>("ChatEdit");
    edit->m_onEnter.Invoke(edit);
    ExpectPassed();
}

TEST_F(MatchLobbyScript, APartnerChannelIsLeftOnceTheCancelIsTaken) {
    Start("match_lobby_partner.lua", CHANNEL_KIND_PARTNER);
    const int32_t signedUp = 1;
    m_partner.SetSignUpState(&signedUp);
    const auto cancel = [&] {
        m_lobby->OnReturnButtonClick(1);
        ASSERT_EQ(BoxText(), "您是否需要取消报名？");
        m_ui.GetMessageBox()->m_onAnswer.Invoke(NOTICE_OK);
    };
    cancel();
    ASSERT_TRUE(RunUntil([&] { return BoxText() == "您不是队长或者还没有拥有一支队伍！"; }))
        << m_server->GetOutput();
    EXPECT_FALSE(m_lobby->IsLeaving());
    cancel();
    ASSERT_TRUE(RunUntil([&] { return m_lobby->IsLeaving(); })) << m_server->GetOutput();
    EXPECT_EQ(m_lobby->GetNextState(), STATE_LOBBY_SEL);
    EXPECT_EQ(m_partner.GetSignUpState(), 0);
    ExpectPassed();
}

}  // namespace
