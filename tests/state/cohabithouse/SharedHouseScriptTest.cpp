// The shared house against tools/testserver/scripts/shared_house.lua: the house made ready by
// the server, the entry's requests, the item show asked until answered, the broadcast of a
// message no handler names, and the leave.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "../../gamedata/CatalogueMsgs.h"
#include "2DControl/CtlAvtShow.h"
#include "ScriptServerRun.h"
#include "StateScreenFixture.h"
#include "dialog/DialogBase.h"
#include "dialog/PopupRequests.h"
#include "dialog/cohabit/PhotoStickerDlg.h"
#include "dialog/garden/GetPlantDlg.h"
#include "dialog/garden/LingquDlg.h"
#include "dialog/garden/MyCheckoutDlg.h"
#include "dialog/garden/PlantDlg.h"
#include "dialog/garden/PlantDoDlg.h"
#include "dialog/garden/PlantGameDlg.h"
#include "dialog/notice/NoticeDlg.h"
#include "gamedata/house/GrowSysData.h"
#include "gamedata/house/HouseRoomData.h"
#include "gamedata/item/DressTables.h"
#include "gamedata/item/ItemInfoMgr.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/player/PlayerInfoMgr.h"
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
        ASSERT_TRUE(ConnectToScript(m_instance, *m_server));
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

// The activity hub's go-shopping button, as the state manager holds the hub: the house asks to
// leave and, answered, goes on through the hall to its shops.
class CSharedHouseHubProbe final : public CDialogBase, public IPopupRequests {};

TEST_F(SharedHouseScript, TheHubsGoShoppingLeavesThroughTheHallToTheShops) {
    Start("entry");
    ASSERT_TRUE(RunUntil([&] { return !m_state->IsPackRequestPending(); }))
        << m_server->GetOutput();
    auto        hub                       = std::make_unique<CSharedHouseHubProbe>();
    auto* const asked                     = hub.get();
    asked->requests[IPopupRequests::Shop] = 1;
    m_states.SetPopup(0, std::move(hub));
    ASSERT_TRUE(RunUntil([&] { return m_state->IsLeaving(); })) << m_server->GetOutput();
    EXPECT_EQ(m_state->GetNextState(), 16);
    EXPECT_EQ(m_states.m_hallAction, 21);
    EXPECT_TRUE(asked->IsClosed());
    ExpectPassed();
    m_states.SetPopup(0, nullptr);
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

// The booth's two sides: the player's changes, each answered, and Ann's, each a notice; a
// photo that carries them all; the house record asked again for the photo on the sign.
class PhotoBoothScript : public SharedHouseScript {
protected:
    PhotoBoothScript() {
        Install("PhotoSticker/PhotoSticker.xml");
        ClearDressTables();
        LoadDressTableText(
            "2201 jacket_man_coat22.x\n2202 shirt_man_coat23.x\n"
            "3201 jeans_woman_pant32.x\n");
        m_catalogue.OnMsg(CataloguePage({{1, 2201, "a", 1}, {2, 2202, "b", 1}}, 0).Get());
        m_catalogue.OnMsg(SetPage(0, {}, 0).Get());
        CPlayerInfo& local = *m_players.GetLocalPlayer();
        local.ClearWorn();
        local.worn[2] = 2201;
    }
    ~PhotoBoothScript() override { ClearDressTables(); }
    CPhotoStickerDlg* Booth() const {
        return dynamic_cast<CPhotoStickerDlg*>(m_state->GetDialog(HouseDialog::PhotoSticker));
    }
    void Click(const char* name) {
        Ctl2D::CCtlEventSink* const control = m_ui.FindControl(name);
        ASSERT_NE(control, nullptr) << name;
        control->m_onCommand.Invoke(0, control, 0);
    }
    CItemInfoMgr m_catalogue;
};

TEST_F(PhotoBoothScript, TheInviterDressesMovesTurnsAndPaysForAPhotoThatReachesTheSign) {
    Start("invite", "photo_booth.lua");
    m_state->OnPhotoBoothClicked();
    ASSERT_TRUE(RunUntil([&] { return Booth() != nullptr && Booth()->IsCreated(); }))
        << m_server->GetOutput();
    m_ui.CloseMessageBox();  // the invitation's "sent" notice
    CPhotoStickerDlg& booth = *Booth();
    EXPECT_EQ(booth.GetMode(), 1);
    const ItemList* const coats = booth.GetItemList();
    ASSERT_NE(coats, nullptr);
    for (size_t i = 0; i < coats->size(); ++i) {
        if ((*coats)[i]->code == 2202) {
            Click(("btn_normal_" + std::to_string(i)).c_str());
        }
    }
    Click("btn_PosNext");
    Click("btn_BGNext");
    Click("btn_avt_up");
    Click("btn_avt_Reverse");
    booth.OnOwnTurned();
    ASSERT_TRUE(RunUntil([&] {
        return booth.GetShownBackground() == 2 && booth.GetOtherPose() == 3 &&
               booth.GetOtherFlag() == 1 && booth.OtherFigure()->yaw == 0.5f &&
               booth.GetOtherLook().codes[3] == 3201 && booth.GetOwnLook().codes[2] == 2202;
    })) << m_server->GetOutput();
    Click("btn_TakePhoto");
    m_ui.GetMessageBox()->Answer(NOTICE_OK);
    ASSERT_TRUE(RunUntil([&] { return BoxText() == "照片拍摄成功,已经挂在爱的小屋相框中。"; }))
        << m_server->GetOutput();
    m_ui.GetMessageBox()->Answer(NOTICE_OK);
    ASSERT_TRUE(RunUntil([&] {
        return Booth() == nullptr && m_house.m_photo.present == 1 && m_house.m_ready == 1;
    })) << m_server->GetOutput();
    m_state->OnEscape();
    ExpectPassed();
}

TEST_F(PhotoBoothScript, TheInvitedAcceptsAndTheBoothEndsWhenEitherLeaves) {
    Start("invited", "photo_booth.lua");
    ASSERT_TRUE(RunUntil([&] { return BoxKind() == 6; })) << m_server->GetOutput();
    EXPECT_EQ(BoxText(), "Ann 想和你拍摄大头照，是否同意？");
    m_ui.GetMessageBox()->Answer(3);
    ASSERT_TRUE(RunUntil([&] { return Booth() != nullptr; })) << m_server->GetOutput();
    const auto first = Booth()->GetLife();
    EXPECT_EQ(Booth()->GetMode(), 0);
    // Ann leaves, the house asks again, and the server lets the player in a second time.
    ASSERT_TRUE(RunUntil([&] {
        return first.expired() && Booth() != nullptr && Booth()->IsCreated();
    })) << m_server->GetOutput();
    Click("btn_exit");
    ASSERT_TRUE(RunUntil([&] { return Booth() == nullptr; })) << m_server->GetOutput();
    m_state->OnEscape();
    ExpectPassed();
}

}  // namespace
