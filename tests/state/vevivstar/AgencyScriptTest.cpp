// The star agency against the test server's script over the real sealed connection, with the
// sample installation's tables: the entry's requests in their order, the replies that follow
// them (short and over-counted ones dropped), the pushes, and the leave through Close.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>

#include "2DControl/CtlLabel.h"
#include "ScriptServerRun.h"
#include "StateScreenFixture.h"
#include "TestPaths.h"
#include "gamedata/CountdownMgr.h"
#include "gamedata/PlayerInfo.h"
#include "gamedata/PlayerInfoMgr.h"
#include "gamedata/VevivStarCompany.h"
#include "gamedata/VevivStarData.h"
#include "net/MsgIds.h"
#include "state/vevivstar/StateVevivStar.h"
#include "system/ArcFile.h"
#include "system/PackFile.h"
#include "testserver/TestServerProcess.h"

namespace {

constexpr uint32_t AGENCY_SCRIPT_WAIT_MS = 20000;

class AgencyScript : public CStateScreenFixture {
protected:
    AgencyScript() {
        Install("StateVevivStar/StateVevivStar.xml");
        const std::filesystem::path game = TestGameDir();
        std::filesystem::create_symlink(game / "Datas.sai", m_dir.Path() / "Datas.sai");
        std::filesystem::create_directory_symlink(game / "Data", m_dir.Path() / "Data");
        CArcFile::StartArc("Datas");
        m_instance.SetNetHandler(CreateWirelink());
        m_net = nullptr;
        m_instance.GetNetHandler()->AddHandler([this](CMsg& msg) {
            if (m_state != nullptr) {
                msg.Clear();
                m_state->OnMessage(msg);
            }
        });
        CPlayerInfo local;
        SetText(local.nickname, "p1");
        m_players.AddPlayer(local, true, true);
    }
    ~AgencyScript() override {
        m_instance.GetNetHandler()->Close();
        m_state.reset();
        m_server.reset();
        CArcFile::EndArc();
        ResetCurrentPack();
    }
    bool RunUntil(const std::function<bool()>& done) {
        return RunFramesUntil(m_instance, AGENCY_SCRIPT_WAIT_MS, done, [&] {
            Frame(20);
            m_ui.RenderFade();
            m_timers.Tick();
            if (m_state != nullptr) {
                m_state->MainStep();
            }
        });
    }

    CPlayerInfoMgr                   m_players;
    CCountdownMgr                    m_timers{[] { return 0u; }};
    CVevivStarData                   m_star;
    CVevivStarCompany                m_company;
    std::unique_ptr<CStateVevivStar> m_state;
    std::unique_ptr<CTestServer>     m_server;
};

TEST_F(AgencyScript, TheEntryAsksInTheScriptsOrderAndTheLeaveSaysSo) {
    m_server = StartScriptServer(m_dir, "agency_state.lua");
    ASSERT_TRUE(ConnectToScript(m_instance, *m_server));
    m_state = std::make_unique<CStateVevivStar>();
    m_state->SetModelMaker([](const CPlayerInfo&) { return nullptr; });
    m_state->Initialize();
    ASSERT_TRUE(RunUntil([&] {
        const CStarCompanyInfo* const company = m_company.CurrentCompany();
        return company != nullptr && company->satisfaction == 7;
    })) << m_server->GetOutput();
    const CStarCompanyInfo& company = *m_company.CurrentCompany();
    EXPECT_EQ(company.level, 13) << "level 12 and the status's upgrade";
    EXPECT_EQ(company.starCoins, 950);
    EXPECT_EQ(company.researchLevel, 1);
    EXPECT_EQ(company.academyLevel, 2) << "the academy list comes after the facilities";
    EXPECT_EQ(m_company.GetTechGroupCount(), 10);
    EXPECT_EQ(m_state->GetSceneId(), 56);
    EXPECT_EQ(m_state->GetCustomerKinds().size(), 2u);
    EXPECT_EQ(m_state->GetCustomerCount(), 4) << "popularity 60";
    EXPECT_EQ(m_state->GetLastListSize(), 0);
    EXPECT_FALSE(m_ui.FindControl("REC_btn")->IsDisabled());
    EXPECT_EQ(m_star.GetStarCount("other"), 0) << "another owner's production is not ours";

    Click("Close_btn");
    m_state->Exit();
    m_instance.GetNetHandler()->Pump();
    m_instance.GetNetHandler()->Close();
    EXPECT_TRUE(RunUntil([&] { return ScriptEnded(m_instance, *m_server); }))
        << m_server->GetOutput();
    EXPECT_EQ(m_server->Wait(), 0) << m_server->GetOutput();
}

}  // namespace
