// The shared house against tools/testserver/scripts/shared_house.lua: the house made ready by
// the server, the entry's requests, the item show asked until answered, the broadcast of a
// message no handler names, and the leave.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "ScriptServerRun.h"
#include "StateScreenFixture.h"
#include "dialog/DialogBase.h"
#include "dialog/garden/GetPlantDlg.h"
#include "dialog/garden/LingquDlg.h"
#include "dialog/garden/MyCheckoutDlg.h"
#include "dialog/garden/PlantDlg.h"
#include "dialog/garden/PlantDoDlg.h"
#include "dialog/garden/PlantGameDlg.h"
#include "dialog/notice/NoticeDlg.h"
#include "gamedata/GrowSysData.h"
#include "gamedata/HouseRoomData.h"
#include "gamedata/PlayerInfo.h"
#include "gamedata/PlayerInfoMgr.h"
#include "net/Msg.h"
#include "net/NetHandler.h"
#include "platform/Gbk.h"
#include "state/cohabithouse/StateMyCohabitHouse.h"
#include "world/StageScene.h"

namespace {

constexpr uint32_t HOUSE_SCRIPT_WAIT_MS = 20000;

class CSeenDlg : public CDialogBase {
public:
    void OnMsg(CMsg* msg) override {
        uint8_t first = 0;
        msg->ReadData(&first, 1);
        seen.push_back({msg->GetID(), first});
    }
    std::vector<std::pair<uint16_t, uint8_t>> seen;
};

class SharedHouseScript : public CStateScreenFixture {
protected:
    SharedHouseScript() {
        Install("My3dHouse/MyCohabitHouseEx.xml");
        for (const char* layout :
             {"Plant/Plant.xml", "Plant/PlantDo.xml", "Plant/mycheckout.xml", "Plant/getplant.xml",
              "Plant/lingqu.xml", "MiniGame/PlantGameDlg.xml"}) {
            Install(layout);
        }
        m_instance.SetNetHandler(CreateWirelink());
        m_net = nullptr;
        m_instance.GetNetHandler()->AddHandler([this](CMsg& msg) {
            msg.Clear();  // as the router: the house record first
            m_house.OnMsg(msg);
            if (m_state != nullptr) {
                msg.Clear();
                m_state->OnMessage(msg);
            }
        });
        CPlayerInfo local;
        SetText(local.nickname, "player");
        local.gender = 1;
        m_players.AddPlayer(local, true, true);
    }
    ~SharedHouseScript() override {
        m_instance.GetNetHandler()->Close();
        m_state.reset();
        m_server.reset();
    }

    void Start(const std::string& scriptCase, const char* script = "shared_house.lua") {
        m_server = StartScriptServer(m_dir, script, {{"case", scriptCase}});
        ASSERT_NE(m_server->GetPort(), 0) << m_server->GetOutput();
        ASSERT_TRUE(m_instance.GetNetHandler()->Connect("127.0.0.1", m_server->GetPort()));
        ASSERT_TRUE(RunUntil([&] {
            return m_house.GetResident(0) != nullptr && m_house.GetResident(1) != nullptr &&
                   m_house.m_info.m_houseId == 77;
        })) << m_server->GetOutput();
        m_state = std::make_unique<CStateMyCohabitHouse>();
        m_state->SetClock([this] { return m_now; });
        m_state->Initialize();
    }
    // A garden round starts once the entry's item show has been answered.
    void StartGarden(const std::string& scriptCase) {
        Start(scriptCase, "garden_round.lua");
        ASSERT_TRUE(RunUntil([&] { return !m_state->IsPackRequestPending(); }))
            << m_server->GetOutput();
    }
    bool RunUntil(const std::function<bool()>& done) {
        return RunFramesUntil(m_instance, HOUSE_SCRIPT_WAIT_MS, done, [&] {
            Frame(5);
            m_now += 50;
            if (m_state != nullptr) {
                m_state->MainStep();
            }
        });
    }
    void ExpectPassed() {
        EXPECT_TRUE(RunUntil([&] { return ScriptEnded(m_instance, *m_server); }))
            << m_server->GetOutput();
        EXPECT_EQ(m_server->Wait(), 0) << m_server->GetOutput();
    }

    CPlayerInfoMgr                        m_players;
    CHouseRoomData                        m_house;
    std::unique_ptr<CTestServer>          m_server;
    std::unique_ptr<CStateMyCohabitHouse> m_state;
    uint32_t                              m_now = 5000;
};

TEST_F(SharedHouseScript, TheEntryAsksUntilTheItemShowIsAnsweredAndEscapeLeaves) {
    Start("entry");
    EXPECT_NE(m_state->GetResident(0), nullptr);
    EXPECT_NE(m_state->GetResident(1), nullptr);
    ASSERT_TRUE(RunUntil([&] { return !m_state->IsPackRequestPending(); }))
        << m_server->GetOutput();
    m_state->OnEscape();
    ExpectPassed();
}

TEST_F(SharedHouseScript, AMessageNoHandlerNamesStillReachesTheOpenDialogs) {
    Start("broadcast");
    auto      dialog = std::make_unique<CSeenDlg>();
    CSeenDlg* seen   = dialog.get();
    m_state->OpenDialog(HouseDialog::Cabinet, std::move(dialog));
    ASSERT_TRUE(RunUntil([&] {
        return seen->seen.size() >= 3 && !m_state->IsPackRequestPending();
    })) << m_server->GetOutput();
    // The item show came first, then the two messages, each read from its start.
    ASSERT_GE(seen->seen.size(), 3u);
    const auto tail =
        std::vector<std::pair<uint16_t, uint8_t>>(seen->seen.end() - 2, seen->seen.end());
    EXPECT_EQ(tail[0], (std::pair<uint16_t, uint8_t>{13200, 42}));
    EXPECT_EQ(tail[1], (std::pair<uint16_t, uint8_t>{MSG_HOUSE_RESIDENT_MOVE, 1}));
    m_state->OnEscape();
    ExpectPassed();
}

// --- a garden round (garden_round.lua)

TEST_F(SharedHouseScript, AGardenRoundPlantsAndGrowsAPot) {
    StartGarden("plant");
    m_state->OnPotClicked(0);
    ASSERT_TRUE(RunUntil([&] { return m_state->GetDialog(HouseDialog::Plant) != nullptr; }))
        << m_server->GetOutput();
    EXPECT_EQ(dynamic_cast<CPlantDlg*>(m_state->GetDialog(HouseDialog::Plant))->m_percent, 80);
    ASSERT_TRUE(RunUntil([&] { return m_house.m_potLevel == 2; })) << m_server->GetOutput();
    EXPECT_EQ(m_house.m_pots[0].kind, 3);
    EXPECT_EQ(m_house.m_pots[0].stage, 2);
    EXPECT_EQ(m_house.m_pots[1].stage, 3) << "the stages came last";
    m_state->OnEscape();
    ExpectPassed();
}

TEST_F(SharedHouseScript, AGardenRoundCaresForAPot) {
    StartGarden("care");
    m_players.GetLocalPlayer()->gMoney = 1000;
    m_state->OnPotClicked(1);
    ASSERT_TRUE(RunUntil([&] {
        return dynamic_cast<CMyCheckoutDlg*>(m_state->GetDialog(HouseDialog::MyCheckout)) !=
                   nullptr &&
               m_players.GetLocalPlayer()->gMoney == 500;
    })) << m_server->GetOutput();
    m_state->OnEscape();
    ExpectPassed();
}

TEST_F(SharedHouseScript, AGardenRoundPlaysTheGameWithThePartner) {
    StartGarden("co");
    ASSERT_TRUE(RunUntil([&] { return m_ui.GetMessageBox() != nullptr; })) << m_server->GetOutput();
    m_ui.GetMessageBox()->m_onAnswer.Invoke(3);
    ASSERT_TRUE(RunUntil([&] { return m_state->GetDialog(HouseDialog::PlantGame) != nullptr; }))
        << m_server->GetOutput();
    auto* const game = dynamic_cast<CPlantGameDlg*>(m_state->GetDialog(HouseDialog::PlantGame));
    ASSERT_NE(game, nullptr);
    EXPECT_EQ(game->m_co, 1);
    game->SendResult();  // closed before the end: a loss, sent as played together
    ASSERT_TRUE(RunUntil([&] {
        return m_ui.GetMessageBox() != nullptr && m_ui.GetMessageBox()->GetKind() == 3;
    })) << m_server->GetOutput();
    m_ui.GetMessageBox()->m_onAnswer.Invoke(2);
    m_state->OnEscape();
    ExpectPassed();
}

TEST_F(SharedHouseScript, AGardenRoundHarvestsAndIsRewarded) {
    StartGarden("harvest");
    m_state->OnPotClicked(2);
    ASSERT_TRUE(RunUntil([&] { return m_ui.GetMessageBox() != nullptr; })) << m_server->GetOutput();
    m_ui.GetMessageBox()->m_onAnswer.Invoke(3);
    ASSERT_TRUE(RunUntil([&] { return m_house.m_pots[2].noNeeds == 255; }))
        << m_server->GetOutput();
    EXPECT_EQ(m_house.m_pots[2].kind, 0);
    EXPECT_NE(m_state->GetDialog(HouseDialog::Lingqu), nullptr);
    m_state->OnEscape();
    ExpectPassed();
}

TEST_F(SharedHouseScript, AGardenRoundShowsTheListsRefusals) {
    StartGarden("refuse");
    m_state->OnPotClicked(0);
    ASSERT_TRUE(RunUntil([&] {
        return m_ui.GetMessageBox() != nullptr &&
               GbkToUtf8(m_ui.GetMessageBox()->GetText()) == "准备状态不可操作植物";
    })) << m_server->GetOutput();
    m_state->OnEscape();
    ExpectPassed();
}

}  // namespace
