// The family centre against the test server's script, over the real sealed connection: two
// entries, without and with a family, the search, the details, the members, the save, and the
// shared-house requests up to the way into the shared house.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ScriptServerRun.h"
#include "StateScreenFixture.h"
#include "TestPaths.h"
#include "dialog/notice/NoticeDlg.h"
#include "gamedata/FamilyMgr.h"
#include "gamedata/HouseRoomData.h"
#include "gamedata/PlayerInfo.h"
#include "gamedata/PlayerInfoMgr.h"
#include "platform/Gbk.h"
#include "state/familycenter/StateFamilyCenter.h"
#include "testserver/TestServerProcess.h"

namespace {

constexpr uint32_t FAMILY_SCRIPT_WAIT_MS = 20000;

class FamilyCenterScript : public CStateScreenFixture {
protected:
    FamilyCenterScript() {
        Install("FamilyCenter/FamilyCenter.xml");
        Install("StateCommunityHall/PopMenu.xml");
        m_instance.SetNetHandler(CreateWirelink());
        m_net = nullptr;
        // As the router: the family manager first, then the centre.
        m_instance.GetNetHandler()->AddHandler([this](CMsg& msg) {
            msg.Clear();
            m_family.OnMessage(msg);
            if (m_centre != nullptr) {
                msg.Clear();
                m_centre->OnMessage(msg);
            }
        });
        CPlayerInfo local;
        SetText(local.nickname, "player");
        m_players.AddPlayer(local, true, true);
    }
    ~FamilyCenterScript() override {
        m_instance.GetNetHandler()->Close();
        m_centre.reset();
        m_server.reset();
    }
    void Open() {
        m_centre = std::make_unique<CStateFamilyCenter>();
        m_centre->Load2DInterface();
        m_centre->Initialize();
    }
    bool RunUntil(const std::function<bool()>& done) {
        return RunFramesUntil(m_instance, FAMILY_SCRIPT_WAIT_MS, done, [&] {
            Frame(20);
            m_ui.RenderFade();
            if (m_centre != nullptr) {
                m_centre->MainStep();
            }
        });
    }

    CPlayerInfoMgr                      m_players;
    CFamilyMgr                          m_family;
    CHouseRoomData                      m_house;
    std::unique_ptr<CStateFamilyCenter> m_centre;
    std::unique_ptr<CTestServer>        m_server;
};

TEST_F(FamilyCenterScript, TheCentreBrowsesSearchesKeepsItsFamilyAndAnswersTheSharedHouse) {
    m_server = StartScriptServer(m_dir, "family_centre.lua");
    ASSERT_NE(m_server->GetPort(), 0) << m_server->GetOutput();
    ASSERT_TRUE(m_instance.GetNetHandler()->Connect("127.0.0.1", m_server->GetPort()));
    Open();
    ASSERT_TRUE(RunUntil([&] {
        return m_family.m_popularityRanking.size() == 20 && m_family.m_honourRanking.size() == 3;
    })) << m_server->GetOutput();
    Type("SearchFamily", Gbk("星光"));
    m_centre->OnSearchClick();
    ASSERT_TRUE(RunUntil([&] { return m_centre->GetSearchMode() == 1; })) << m_server->GetOutput();
    EXPECT_EQ(m_family.m_searchResults.size(), 2u);
    m_centre->OnRankRowChosen(1);
    ASSERT_TRUE(RunUntil([&] { return !m_centre->GetDetailsCache().empty(); }))
        << m_server->GetOutput();

    // The second entry, as the chief of 星光家族.
    CPlayerInfo& me = *m_players.GetLocalPlayer();
    SetText(me.familyName, Gbk("星光家族"));
    me.familyId   = 101;
    me.familyRole = 255;
    me.hasFamily  = 1;
    m_centre.reset();
    Open();
    ASSERT_TRUE(RunUntil([&] {
        return m_family.m_membersMore == 0 && m_family.GetMembers().size() == 3 &&
               m_family.m_current.applicants.size() == 1 && m_family.m_current.id == 101;
    })) << m_server->GetOutput();
    EXPECT_EQ(m_family.m_current.bank, 5000);
    Type("editfamilyinfo", Gbk("欢迎加入"));
    Type("editslogan", Gbk("跳起来"));
    m_centre->OnSaveInfoClick();

    // The shared house: Yes, No, then Yes to the consent; the refusals only tell.
    const std::vector<int32_t> answers = {NOTICE_YES, NOTICE_NO, NOTICE_YES};
    size_t                     next    = 0;
    ASSERT_TRUE(RunUntil([&] {
        if (CNoticeDlg* const box = m_ui.GetMessageBox();
            box != nullptr && !box->IsAnswered() && box->GetKind() == 6 && next < answers.size()) {
            box->Answer(answers[next++]);
        }
        return m_centre->IsLeaving() != 0;
    })) << m_server->GetOutput();
    EXPECT_EQ(next, answers.size());
    EXPECT_EQ(m_centre->GetNextState(), STATE_COHABIT_HOUSE);
    EXPECT_EQ(m_states.m_hallAction, 32);
    EXPECT_EQ(m_house.m_enterHouse, 1);
    // Every request the script waits for came: the script ends on the house's last word.
    m_instance.GetNetHandler()->Close();
    EXPECT_TRUE(RunUntil([&] { return ScriptEnded(m_instance, *m_server); }))
        << m_server->GetOutput();
    EXPECT_EQ(m_server->Wait(), 0) << m_server->GetOutput();
}

}  // namespace
