// The garden dialogs against the test server's script over the real connection: each request
// the dialogs send, in a house of six pots and then in the own house, is checked field by
// field by the script.

#include <gtest/gtest.h>

#include <memory>

#include "ScriptSessionSupport.h"
#include "TestPaths.h"
#include "dialog/garden/GetPlantDlg.h"
#include "dialog/garden/LingquDlg.h"
#include "dialog/garden/PlantDlg.h"
#include "dialog/garden/PlantDoDlg.h"
#include "dialog/notice/NoticeDlg.h"
#include "gamedata/house/GrowSysData.h"
#include "gamedata/house/HouseRoomData.h"
#include "net/InstanceMgr.h"
#include "net/NetHandler.h"
#include "room/RoomDialogsFixture.h"

namespace {

class GardenScript : public CRoomDialogsFixture {
protected:
    GardenScript() : m_env("XDG_DATA_HOME", (m_dir.Path() / "data").string()) {
        for (const char* folder : {"Plant/", "MyHousePlant/"}) {
            for (const char* layout : {"Plant.xml", "PlantDo.xml", "getplant.xml", "lingqu.xml"}) {
                InstallContentLayout(TestSourcePath("content"), std::string(folder) + layout,
                                     m_dir.Path());
            }
        }
        m_instance.SetNetHandler(CreateWirelink());
        SetGameLinks(ConnectionLinks());
        m_house.m_potLevel      = 0;
        m_house.m_pots[1].kind  = 8;
        m_house.m_pots[1].stage = 2;
    }
    ~GardenScript() override { m_instance.GetNetHandler()->Close(); }

    void Press(const char* name) {
        Ctl2D::CCtlEventSink* const control = m_ui.FindControl(name);
        ASSERT_NE(control, nullptr) << name;
        control->m_onCommand.Invoke(0, control, 0);
    }

    CScopedEnv     m_env;
    CInstanceMgr   m_instance;
    CGrowSysData   m_garden;
    CHouseRoomData m_house;
};

TEST_F(GardenScript, EveryRequestCarriesItsFieldsInOrder) {
    CTestServer server(ScriptFile("garden_requests.lua"));
    RunScriptSession(server, *m_instance.GetNetHandler(), [this] {
        {
            CPlantDlg seed(1, 900, 20000, 80, 100, 1);
            seed.Run();
            Press("planting");
        }
        {
            CPlantDoDlg care(2);
            care.Run();
            Press("SoloPlant");
            Press("DoublePlant");
            Press("CancelPlant");
            m_ui.GetMessageBox()->m_onAnswer.Invoke(NOTICE_OK);
        }
        {
            CGetPlantDlg harvest(2, 8, 1);
            harvest.Run();
            Press("lingqu");
        }
        {
            uint32_t   now = 0;
            CLingquDlg reward(120);
            reward.SetClock([&] { return now; });
            reward.Run();
            for (int i = 0; i < 60 && !reward.IsFinished(); ++i) {
                now += 50;
                reward.Run();
            }
            Press("lingqu");
        }
        m_garden.m_inHouse   = 1;
        GrowPlantRecord& own = m_garden.GetPlant();
        own.kind             = 19;
        own.stage            = 3;
        CPlantDoDlg machines(1);
        machines.Run();
        Press("Btn_GrowJiaoShuiQi");
        Press("Btn_GrowShouHuoQi");
    });
}

}  // namespace
