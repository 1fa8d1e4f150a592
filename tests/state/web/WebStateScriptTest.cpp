// The web state against the test server's scripts, over the real sealed connection: the ranking
// screen's requests and the row total, the friend and shared-house replies with the answers
// that go back, then the match page's channel entry through every refusal to the stage bytes;
// and the nine rankings page by page with their own places and the row menu's friend request.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "2DControl/CtlListCtrl.h"
#include "IdleState.h"
#include "ScriptServerRun.h"
#include "StateScreenFixture.h"
#include "gamedata/house/HouseRoomData.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "state/web/StateWeb.h"
#include "testserver/TestServerProcess.h"

namespace {

constexpr uint32_t WEB_SCRIPT_WAIT_MS = 20000;

class WebStateScript : public CStateScreenFixture {
protected:
    WebStateScript() {
        Install("StateWeb/StateWeb.xml");
        Install("StateWeb/PopMenu.xml");
        Install("StateCommunityHall/PopMenu.xml");
        m_instance.SetNetHandler(CreateWirelink());
        m_net = nullptr;
        // Every box a reply opens, in order: later ones replace the earlier on screen.
        m_instance.GetNetHandler()->AddHandler([this](CMsg& msg) {
            if (m_web == nullptr) {
                return;
            }
            m_web->OnMessage(msg);
            const std::string text = BoxText();
            if (!text.empty() && (m_boxes.empty() || m_boxes.back() != text)) {
                m_boxes.push_back(text);
            }
        });
        CPlayerInfo local;
        SetText(local.nickname, "player");
        m_players.AddPlayer(local, true, true);
        m_players.m_friendCount = 2;
    }
    ~WebStateScript() override {
        m_instance.GetNetHandler()->Close();
        m_web.reset();
        m_server.reset();
    }
    void Open(int32_t kind) {
        m_ui.StopFade();
        m_ui.CloseMessageBox();
        m_config.m_webPageKind = static_cast<uint8_t>(kind);
        m_web                  = std::make_unique<CStateWeb>();
        m_web->Initialize();
    }
    bool RunUntil(const std::function<bool()>& done) {
        return RunFramesUntil(m_instance, WEB_SCRIPT_WAIT_MS, done, [&] {
            Frame(20);
            m_ui.RenderFade();
            if (m_web != nullptr) {
                m_web->MainStep();
            }
        });
    }
    // A ranking list's cell text; empty for a cell the list does not have.
    std::string RankCell(const std::string& list, int32_t row, int32_t column) const {
        const auto* const l = m_ui.FindControlAs<Ctl2D::CCtlReportList>(list);
        std::string       in;
        return l != nullptr && l->GetCellText(row, column, &in) ? GbkToUtf8(in) : "";
    }
    bool Saw(const std::string& text) const {
        return std::find(m_boxes.begin(), m_boxes.end(), text) != m_boxes.end();
    }

    CPlayerInfoMgr               m_players;
    CHouseRoomData               m_house;
    std::unique_ptr<CStateWeb>   m_web;
    std::unique_ptr<CTestServer> m_server;
    std::vector<std::string>     m_boxes;
};

TEST_F(WebStateScript, RankingRepliesSocialAnswersAndTheMatchChannel) {
    m_server = StartScriptServer(m_dir, "web_state.lua");
    ASSERT_TRUE(ConnectToScript(m_instance, *m_server));
    // Opened from the hall, which its ways out lead back through.
    for (const int32_t id : {STATE_COMMUNITY_HALL, STATE_WEB}) {
        m_states.SetStateFactory(id, [] { return std::make_unique<CIdleState>(); });
        m_states.RequestState(id);
        m_states.Update();
    }
    ASSERT_EQ(m_states.GetPreviousId(), STATE_COMMUNITY_HALL);
    Open(WEB_PAGE_RANKINGS);
    // The player asks for the ranked player as a friend twice, from the row's menu.
    ASSERT_TRUE(RunUntil([&] { return RankCell("IntegrateRankList", 0, 3) == "舞友"; }))
        << m_server->GetOutput();
    auto* const integrate = m_ui.FindControlAs<Ctl2D::CCtlReportList>("IntegrateRankList");
    for (int i = 0; i < 2; ++i) {
        m_web->OpenRankPopMenu(integrate, 0);
        m_web->OnRankPopAddFriend();
    }
    const std::string agreed = "小美已经同意与您同住，现在就去你们的新家看看吧。";
    ASSERT_TRUE(RunUntil([&] { return BoxText() == agreed; })) << m_server->GetOutput();
    EXPECT_EQ(m_web->GetRankTotal(), 1234);
    EXPECT_EQ(m_players.m_friendCount, 3);
    for (const char* text :
         {"已将舞友添加到好友列表", "添加好友失败或该用户已在好友列表中",
          "十分遗憾，小美拒绝与您同住。", "爱的小屋名称非法", "魅力值不够", "已经有爱的小屋",
          "被邀请人不在同一频道", "数据库错误", "对不起，您的资金不足", "被邀请人已经有爱的小屋",
          "该玩家目前正处于等待房间中，只有在大厅中的玩家才能被邀请", "未知错误"}) {
        EXPECT_TRUE(Saw(text)) << text;
    }
    m_ui.GetMessageBox()->Answer(3);
    ASSERT_TRUE(RunUntil([&] { return BoxText().find("邀请您与他一起同住") != std::string::npos; }))
        << m_server->GetOutput();
    for (const char* text : {"没有爱的小屋", "不在等待状态"}) {
        EXPECT_TRUE(Saw(text)) << text;
    }
    m_ui.GetMessageBox()->Answer(3);
    ASSERT_TRUE(RunUntil([&] { return m_web->IsLeaving(); })) << m_server->GetOutput();
    EXPECT_TRUE(Saw("对不起，邀请者已经和别人同住爱的小屋了！"));
    EXPECT_EQ(m_web->GetNextState(), STATE_COHABIT_HOUSE);
    EXPECT_EQ(m_house.m_enterHouse, 1);

    m_room.m_chosenArea    = 3;
    m_room.m_chosenChannel = 5;
    Open(WEB_PAGE_MATCH);
    m_boxes.clear();
    for (const char* text :
         {"频道已满", "频道不存在", "非开放时间", "比赛时间不能进入", "G币/M币不足,请检查"}) {
        m_web->OnEnterClick();
        ASSERT_TRUE(RunUntil([&] { return BoxText() == text; })) << m_server->GetOutput();
        m_ui.CloseMessageBox();
    }
    m_web->OnEnterClick();
    ASSERT_TRUE(RunUntil([&] { return BoxKind() == 1 && BoxText().empty(); }))
        << m_server->GetOutput();
    m_ui.CloseMessageBox();
    for (const uint8_t stage : {3, 0}) {
        m_room.m_matchStage = 9;
        m_web->OnEnterClick();
        ASSERT_TRUE(RunUntil([&] { return m_web->IsLeaving(); })) << m_server->GetOutput();
        EXPECT_EQ(m_room.m_matchStage, stage);
        EXPECT_EQ(m_web->GetNextState(), STATE_MATCH_LOBBY);
        Open(WEB_PAGE_MATCH);
    }
    EXPECT_TRUE(RunUntil([&] { return ScriptEnded(m_instance, *m_server); }))
        << m_server->GetOutput();
}

TEST_F(WebStateScript, RankingPagesOwnPlacesAndTheRowMenu) {
    m_server = StartScriptServer(m_dir, "rankings.lua");
    ASSERT_TRUE(ConnectToScript(m_instance, *m_server));
    Open(WEB_PAGE_RANKINGS);
    ASSERT_TRUE(RunUntil([&] {
        return m_web->GetRankTotal() == 137 && RankCell("IntegrateRankList", 9, 3) == "k0r10";
    })) << m_server->GetOutput();
    EXPECT_EQ(RankCell("MyIntegrateRankList", 0, 2), "↑4");
    m_web->OnLastPage();
    ASSERT_TRUE(RunUntil([&] { return RankCell("IntegrateRankList", 0, 3) == "k0r91"; }))
        << m_server->GetOutput();
    m_web->OnRightPage();
    ASSERT_TRUE(RunUntil([&] { return RankCell("IntegrateRankList", 6, 3) == "k0r137"; }))
        << m_server->GetOutput();
    EXPECT_EQ(RankCell("IntegrateRankList", 7, 3), "");

    for (int32_t k = 1; k < RANK_KINDS; ++k) {
        const auto kind = static_cast<RankKind>(k);
        m_web->OnRankTab(kind);
        ASSERT_TRUE(RunUntil([&] { return !m_web->GetRankCache(kind).IsPageMissing(0); }))
            << k << "\n"
            << m_server->GetOutput();
    }
    EXPECT_EQ(RankCell("LevelRankList", 2, 2), "k1r3");
    EXPECT_EQ(RankCell("LevelRankList", 3, 2), "");
    EXPECT_EQ(RankCell("AngelRankList", 9, 2), "k2r10");
    EXPECT_EQ(m_web->GetRankCache(RankKind::Admire).GetSize(), 3u);
    for (int32_t k = 1; k < RANK_KINDS; ++k) {
        m_web->OnRankTab(static_cast<RankKind>(k));
    }
    m_web->OnRankTab(RankKind::Integrate);
    ASSERT_TRUE(RunUntil([&] { return RankCell("MyIntegrateRankList", 0, 3) == "player"; }))
        << m_server->GetOutput();
    EXPECT_EQ(RankCell("MyCharmRankList", 0, 1), "17");
    EXPECT_EQ(RankCell("MyLevelRankList", 0, 2), "player");
    EXPECT_EQ(RankCell("MyIntimateRankList", 0, 2), "k8r17");
    auto* const integrate = m_ui.FindControlAs<Ctl2D::CCtlReportList>("IntegrateRankList");
    m_web->OpenRankPopMenu(integrate, 1);
    m_web->OnRankPopAddFriend();

    Open(WEB_PAGE_RANKINGS);
    ASSERT_TRUE(RunUntil([&] {
        return m_web->GetRankTotal() == 140 && RankCell("MyIntegrateRankList", 0, 3) == "player";
    })) << m_server->GetOutput();
    m_web->OnLastPage();
    ASSERT_TRUE(RunUntil([&] { return RankCell("IntegrateRankList", 0, 3) == "k0r101"; }))
        << m_server->GetOutput();

    Open(WEB_PAGE_RANKINGS);
    ASSERT_TRUE(RunUntil([&] { return m_web->GetRankTotal() == 30; })) << m_server->GetOutput();
    m_web->OnRightPage();
    ASSERT_TRUE(RunUntil([&] { return RankCell("IntegrateRankList", 0, 3) == "k0r21"; }))
        << m_server->GetOutput();
    m_web->OnLastPage();
    m_web->OnLeftPage();
    EXPECT_TRUE(RunUntil([&] { return ScriptEnded(m_instance, *m_server); }))
        << m_server->GetOutput();
}

}  // namespace
