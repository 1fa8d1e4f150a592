// The own house against tools/testserver/scripts/own_house.lua: the entry's four requests in
// their order, then a ripe tree harvested, or the garden refused and the harvest refused, or
// the activity hub's requests served; and against the sandbox, whose entry brings what a person
// playing sees.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <system_error>

#include "AvatarTestSupport.h"
#include "ScriptServerRun.h"
#include "StateScreenFixture.h"
#include "avatar/AvatarModel.h"
#include "dialog/garden/GardenRequests.h"
#include "dialog/garden/GetPlantDlg.h"
#include "dialog/notice/ActiveDegreeDlg.h"
#include "dialog/notice/EventInquiresDlg.h"
#include "gamedata/DialogRequest.h"
#include "gamedata/activity/MonsterHuntMgr.h"
#include "gamedata/house/GrowSysData.h"
#include "gamedata/item/DressTables.h"
#include "gamedata/item/MyItemList.h"
#include "gamedata/pet/PartnerMgr.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "gamedata/social/MailCache.h"
#include "net/Msg.h"
#include "net/NetHandler.h"
#include "platform/Gbk.h"
#include "state/myhouse/StateMyHouse.h"

namespace {

constexpr uint32_t OWN_HOUSE_SCRIPT_WAIT_MS = 20000;
constexpr int32_t  BOX_YES                  = 3;
constexpr int32_t  BOX_OK                   = 1;

class MyHouseScript : public CStateScreenFixture {
protected:
    MyHouseScript() {
        Install("My3dHouse/MyHouseEx.xml");
        Install("My3dHouse/Plant_PopMenu.xml");
        Install("ActiveDegree/ActiveDegree.xml");
        Install("EventInquires/EventInquires.xml");
        for (const char* layout :
             {"MyHousePlant/Plant.xml", "MyHousePlant/PlantDo.xml", "MyHousePlant/getplant.xml"}) {
            Install(layout);
        }
        m_instance.SetNetHandler(CreateWirelink());
        m_net = nullptr;
        m_instance.GetNetHandler()->AddHandler([this](CMsg& msg) {
            msg.Clear();  // as the router: the shared records first
            m_players.OnMsg(msg);
            msg.Clear();
            m_items.OnMsg(msg);
            if (m_state != nullptr) {
                msg.Clear();
                m_state->OnMessage(msg);
            }
            if (CDialogBase* const popup = m_states.GetPopup(0)) {
                msg.Clear();  // as the router: the state manager's pop-up after the state
                popup->OnMsg(&msg);
            }
        });
        CPlayerInfo local;
        SetText(local.nickname, "p1");
        local.gender = 1;
        m_players.AddPlayer(local, true, true);
    }
    ~MyHouseScript() override {
        m_instance.GetNetHandler()->Close();
        m_state.reset();
        m_server.reset();
    }

    void Start(const std::string& scriptCase) {
        m_server = StartScriptServer(m_dir, "own_house.lua", {{"case", scriptCase}});
        Enter();
    }
    // The sandbox a person plays against in place of the script; the pack and the invitation
    // come after `soonMs` (0: none).
    void StartSandbox(const std::string& soonMs) {
        std::error_code ec;
        std::filesystem::remove(m_dir.Path() / "data/marivo/known_servers", ec);
        m_server = std::make_unique<CTestServer>(
            TestServerScript::Sandbox(),
            TestServerOptions{
                .params = {{"notices", "0"}, {"house_items", soonMs}, {"invite_ms", soonMs}}});
        Enter();
    }
    void Enter() {
        ASSERT_TRUE(ConnectToScript(m_instance, *m_server));
        m_state = std::make_unique<CStateMyHouse>();
        m_state->SetClock([this] { return m_now; });
        m_state->SetPreviousState(16);
        m_state->SetModelMaker([](const CPlayerInfo&) {
            CHierarchyResource* const skeleton = MakeSkeleton(DancerBones());
            CAvatarModel* const       model    = CreateAvatarModel(skeleton);
            skeleton->Release();
            return model;
        });
        m_state->Initialize();
    }
    bool RunUntil(const std::function<bool()>& done) {
        return RunFramesUntil(m_instance, OWN_HOUSE_SCRIPT_WAIT_MS, done, [&] {
            Frame(5);
            m_now += 50;
            m_state->MainStep();
        });
    }
    // The click on the pot, then Yes to the harvest question once the ripe tree has come.
    void Harvest() {
        m_state->SelectOwnPot();
        ASSERT_TRUE(RunUntil([&] { return BoxText() == "您确定要收获该植物吗？"; }))
            << m_server->GetOutput();
        m_ui.GetMessageBox()->m_onAnswer.Invoke(BOX_YES);
    }
    void ExpectPassed() {
        EXPECT_TRUE(RunUntil([&] { return ScriptEnded(m_instance, *m_server); }))
            << m_server->GetOutput();
        EXPECT_EQ(m_server->Wait(), 0) << m_server->GetOutput();
    }

    CPlayerInfoMgr                 m_players;
    CMailCache                     m_mails;
    CMyItemList                    m_items;
    CDialogRequest                 m_request;
    CGrowSysData                   m_garden;
    std::unique_ptr<CTestServer>   m_server;
    std::unique_ptr<CStateMyHouse> m_state;
    uint32_t                       m_now = 100000;
};

TEST_F(MyHouseScript, TheEntrysRipeTreeIsHarvestedWithTheOwnNameAndItsFruitIsShown) {
    Start("harvest");
    ASSERT_TRUE(RunUntil([&] { return m_garden.GetPlant().kind == 3; })) << m_server->GetOutput();
    EXPECT_EQ(m_garden.GetPlant().stage, 3);
    ASSERT_NO_FATAL_FAILURE(Harvest());
    ASSERT_TRUE(RunUntil([&] { return m_state->GetDialog(MyHouseDialog::GetPlant) != nullptr; }))
        << m_server->GetOutput();
    ExpectPassed();
}

TEST_F(MyHouseScript, ARefusedGardenKeepsNoPlantAndARefusedHarvestSaysWhy) {
    Start("refused");
    ASSERT_TRUE(RunUntil([&] { return BoxText() == "植物信息错误"; })) << m_server->GetOutput();
    EXPECT_EQ(m_garden.GetPlant().kind, 0);
    m_ui.CloseMessageBox();  // as its OK does
    ASSERT_NO_FATAL_FAILURE(Harvest());
    ASSERT_TRUE(RunUntil([&] { return BoxText() == "已经被收获"; })) << m_server->GetOutput();
    EXPECT_EQ(m_state->GetDialog(MyHouseDialog::GetPlant), nullptr);
    ExpectPassed();
}

// The sandbox's entry: the mail, the wings put on (the winged figure's flag), the house's
// counters, partner items and hunting tools, the pack over the head and the ripe tree; then
// 阿明's invitation, whose Yes joins the diamond room and leaves for it.
TEST_F(MyHouseScript, TheSandboxsEntryBringsWhatTheHouseShowsAndAnInvitationThatLeads) {
    CPartnerMgr     partners;
    CMonsterHuntMgr hunt(CMonsterHuntMgr::Role::Global);
    ClearDressTables();
    LoadDressTableText("21023 021023_woman_chibang_g.msh\n");
    ASSERT_NO_FATAL_FAILURE(StartSandbox("300"));
    // The garden is the entry's last answer; the profile has replaced the record by then.
    ASSERT_TRUE(RunUntil([&] { return m_garden.GetPlant().kind == 3; })) << m_server->GetOutput();
    const CPlayerInfo* const local = m_players.GetLocalPlayer();
    ASSERT_NE(local, nullptr);
    EXPECT_EQ(m_garden.GetPlant().stage, 3) << "ripe";
    EXPECT_NE(m_mails.Find(2), nullptr);
    EXPECT_EQ(local->specialFlags[0], 1) << "winged";
    EXPECT_EQ(local->count101291, 3);
    EXPECT_EQ(local->count101292, 2);
    EXPECT_EQ(partners.specialItems[0], 1);
    EXPECT_EQ(partners.specialItems[3], 1);
    EXPECT_EQ(local->equippedByKind[48], 100922) << "the partner item worn";
    EXPECT_EQ(hunt.huntItems[0], 1);
    EXPECT_EQ(hunt.wornHuntItems[0], 101028);
    EXPECT_EQ(hunt.wornHuntItems[1], 101029);

    ASSERT_TRUE(RunUntil([&] { return local->itemShowFlag == 1; })) << m_server->GetOutput();
    EXPECT_EQ(local->itemShowCode, 101314) << "the pack over the head";
    ASSERT_TRUE(RunUntil([&] { return BoxText() == "玩家阿明邀请你进入舞台3游戏，是否同意？"; }))
        << m_server->GetOutput();
    m_ui.GetMessageBox()->m_onAnswer.Invoke(BOX_OK);
    ASSERT_TRUE(RunUntil([&] { return m_state->IsLeaving(); })) << m_server->GetOutput();
    EXPECT_EQ(m_state->GetNextState(), 6);
    EXPECT_EQ(m_server->GetOutput().find("FAIL"), std::string::npos) << m_server->GetOutput();
    ClearDressTables();
}

// The sandbox's own pot: the ripe tree harvested leaves it empty, a click then opens the seed
// dialog, and the seed sown is what the next click finds.
TEST_F(MyHouseScript, TheSandboxsOwnPotIsHarvestedSownAndKeepsItsSeedling) {
    ASSERT_NO_FATAL_FAILURE(StartSandbox("0"));
    ASSERT_TRUE(RunUntil([&] { return m_garden.GetPlant().kind == 3; })) << m_server->GetOutput();
    ASSERT_NO_FATAL_FAILURE(Harvest());
    ASSERT_TRUE(RunUntil([&] { return m_state->GetDialog(MyHouseDialog::GetPlant) != nullptr; }))
        << m_server->GetOutput();
    m_state->OpenDialog(MyHouseDialog::GetPlant, nullptr);
    m_state->SelectOwnPot();
    ASSERT_TRUE(RunUntil([&] { return m_state->GetDialog(MyHouseDialog::Plant) != nullptr; }))
        << "an empty pot: " << m_server->GetOutput();
    m_state->OpenDialog(MyHouseDialog::Plant, nullptr);

    SendPlantSeed(4, 1, 0, 1);
    ASSERT_TRUE(RunUntil([&] { return m_garden.GetPlant().kind == 4; })) << m_server->GetOutput();
    m_state->SelectOwnPot();
    ASSERT_TRUE(RunUntil([&] { return m_state->GetDialog(MyHouseDialog::PlantDo) != nullptr; }))
        << "the seedling's care: " << m_server->GetOutput();
    EXPECT_EQ(m_garden.GetPlant().stage, 1);
    EXPECT_EQ(m_server->GetOutput().find("FAIL"), std::string::npos) << m_server->GetOutput();
}

// The hub that the message box opens: its match button opens the house's event inquiry, and a
// second hub's community row leaves for the hall. The state manager deletes a hub once closed.
TEST_F(MyHouseScript, TheHubsMatchButtonOpensTheEventInquiryAndItsCommunityRowLeaves) {
    Start("hub");
    const auto hub = [this] { return dynamic_cast<CActiveDegreeDlg*>(m_states.GetPopup(0)); };
    Click("housefamily");
    ASSERT_NE(hub(), nullptr);
    hub()->Run();
    ASSERT_TRUE(RunUntil([&] { return hub()->GetLevelIndex() == 22; })) << m_server->GetOutput();

    Click("MatchReq");
    const auto inquiry = [&] {
        if (hub() != nullptr && hub()->IsClosed()) {
            m_states.SetPopup(0, nullptr);
        }
        return dynamic_cast<const CEventInquiresDlg*>(m_state->GetDialog(MyHouseDialog::Event));
    };
    ASSERT_TRUE(RunUntil([&] {
        return inquiry() != nullptr && inquiry()->GetContests().size() == 1;
    })) << m_server->GetOutput();
    EXPECT_EQ(hub(), nullptr);

    Click("housefamily");
    ASSERT_TRUE(RunUntil([&] { return hub()->GetLevelIndex() == 22; })) << m_server->GetOutput();
    hub()->OnReminder(6);
    ASSERT_TRUE(RunUntil([&] { return m_state->IsLeaving(); }));
    EXPECT_EQ(m_state->GetNextState(), 16);
    EXPECT_EQ(m_states.m_hallAction, 12);
    EXPECT_TRUE(hub()->IsClosed());
    ExpectPassed();
}

}  // namespace
