// The shared house's items and tasks against tools/testserver/scripts/house_items_tasks.lua:
// the item show, the worn-item pages with the item list's one request for more, the counters and
// a resident's outfit; the day's tasks and the last guide task through the task dialog; the guide
// chain the server starts, from the dialog that greets the player to the second task.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "ScriptServerRun.h"
#include "StateScreenFixture.h"
#include "dialog/cohabit/CohabitTaskDlg.h"
#include "gamedata/house/HouseRoomData.h"
#include "gamedata/house/HouseTaskTable.h"
#include "gamedata/item/DressTables.h"
#include "gamedata/item/MyItemList.h"
#include "gamedata/pet/PartnerMgr.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "net/Msg.h"
#include "net/NetHandler.h"
#include "state/cohabithouse/StateMyCohabitHouse.h"

namespace {

// Plays one case of a server script against the house state over a real connection and checks the
// records and the task dialog after each exchange. An incoming message passes through the player,
// item and house managers before the state sees it. Start has to find both residents in the house
// record before it builds the state, so the state is null while the first messages arrive.
// RunUntil then drives network, frames and clock until a condition holds, and ExpectPassed leaves
// the house and takes the script's verdict from its exit code.
constexpr uint32_t ITEMS_SCRIPT_WAIT_MS = 20000;

class HouseItemsTasksScript : public CStateScreenFixture {
protected:
    HouseItemsTasksScript() {
        Install("My3dHouse/MyCohabitHouseEx.xml");
        Install("CohabitDlg/CohabitCreateDlg/CohabitTaskDlg.xml");
        ClearDressTables();
        LoadDressTableText(
            "16569 prop_man_hand.x\n21743 wing_woman_chibang.x\n17379 wing_x.x\n"
            "22434 cape_woman_one.x\n");
        // The base class installed a fake handler and kept m_net pointing at it. The script needs
        // a real connection, so the handler is replaced and m_net emptied; tests on this fixture
        // can't look at sent messages.
        m_instance.SetNetHandler(CreateWirelink());
        m_net = nullptr;
        m_instance.GetNetHandler()->AddHandler([this](CMsg& msg) {
            // As the router: the managers and the house record first, then the state.
            msg.Clear();
            m_players.OnMsg(msg);
            // Clear rewinds the read position and keeps the body, so it stands before each reader;
            // without it the second manager would start where the first one stopped.
            msg.Clear();
            m_items.OnMsg(msg);
            msg.Clear();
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
    // The connection closes first, so the handler can't reach a state that is being destroyed. The
    // state goes before the managers and the interface it works on, which are members and live
    // until after this body.
    ~HouseItemsTasksScript() override {
        m_instance.GetNetHandler()->Close();
        m_state.reset();
        m_server.reset();
        ClearDressTables();
    }

    void Start(const std::string& scriptCase) {
        m_server = StartScriptServer(m_dir, "house_items_tasks.lua", {{"case", scriptCase}});
        ASSERT_TRUE(ConnectToScript(m_instance, *m_server));
        ASSERT_TRUE(RunUntil([&] {
            return m_house.GetResident(0) != nullptr && m_house.GetResident(1) != nullptr;
        })) << m_server->GetOutput();
        m_state = std::make_unique<CStateMyCohabitHouse>();
        m_state->SetClock([this] { return m_now; });
        m_state->Initialize();
    }
    bool RunUntil(const std::function<bool()>& done) {
        // Each pass draws a frame of 5 ms but moves the state's clock by 50, so a hundred passes
        // give its timers 5000 ms against 500 ms of frames.
        return RunFramesUntil(m_instance, ITEMS_SCRIPT_WAIT_MS, done, [&] {
            Frame(5);
            m_now += 50;
            if (m_state != nullptr) {
                m_state->MainStep();
            }
        });
    }
    void ExpectPassed() {
        m_state->OnEscape();
        EXPECT_TRUE(RunUntil([&] { return ScriptEnded(m_instance, *m_server); }))
            << m_server->GetOutput();
        EXPECT_EQ(m_server->Wait(), 0) << m_server->GetOutput();
    }
    CCohabitTaskDlg* Tasks() {
        // Null for an empty slot and for a dialog of another type, which lets the tests read null
        // as closed.
        return dynamic_cast<CCohabitTaskDlg*>(m_state->GetDialog(HouseDialog::Task));
    }
    // Opens the task dialog and lets it come up.
    CCohabitTaskDlg* OpenTasks() {
        m_state->OpenTaskDlg();
        // A dialog that closes again also ends the wait; the caller's null check then reports it.
        RunUntil([&] { return Tasks() == nullptr || Tasks()->IsCreated(); });
        return Tasks();
    }
    void Press(const char* name) {
        Ctl2D::CCtlEventSink* const control = m_ui.FindControl(name);
        ASSERT_NE(control, nullptr) << name;
        control->m_onCommand.Invoke(0, control, 0);
    }

    CPlayerInfoMgr                        m_players;
    CMyItemList                           m_items;
    CPartnerMgr                           m_partners;
    CHouseRoomData                        m_house;
    std::unique_ptr<CTestServer>          m_server;
    std::unique_ptr<CStateMyCohabitHouse> m_state;
    uint32_t                              m_now = 5000;
};

TEST_F(HouseItemsTasksScript, ItemShowPagesCountersAndAnOutfitReachTheRecords) {
    Start("items");
    CPlayerInfo& me = *m_players.GetLocalPlayer();
    // One condition covers the resident's outfit and the player's counter, so that the checks
    // below can run without further waiting.
    ASSERT_TRUE(RunUntil([&] {
        const CPlayerInfo* const ann = m_house.GetResident(1);
        return ann != nullptr && ann->skinTone == 3 && me.counterBlockB[2] == 1;
    })) << m_server->GetOutput();
    EXPECT_TRUE(m_state->IsPackShown(1));
    EXPECT_EQ(me.specialFlags[9], 1) << "the wings of the second page";
    EXPECT_EQ(me.worn[WORN_HAND_PROP], me.baseParts[WORN_HAND_PROP]);
    EXPECT_EQ(me.counterBlockB[0], 2);
    EXPECT_EQ(me.equippedByKind[60], 100933);
    EXPECT_EQ(m_house.GetResident(1)->specialFlags[11], 1);
    ExpectPassed();
}

TEST_F(HouseItemsTasksScript, TheDaysTasksAndTheLastGuideTaskGoThroughTheTaskDialog) {
    Start("tasks");
    ASSERT_TRUE(RunUntil([&] {
        const CCohabitTaskRecord* const task = m_players.FindHouseTask(601);
        return task != nullptr && task->state == kHouseTaskCompleted;
    })) << m_server->GetOutput();

    ASSERT_NE(OpenTasks(), nullptr);
    Press("Type_1");
    Press("TaskListOk");
    Press("TaskAccept");
    ASSERT_TRUE(RunUntil([&] {
        // The task is looked up only once the dialog has gone, and both must hold: the dialog
        // closed and the record moved on.
        return Tasks() == nullptr && m_players.FindHouseTask(501)->state == kHouseTaskAccepted;
    })) << m_server->GetOutput();

    ASSERT_NE(OpenTasks(), nullptr);
    Press("Type_0");
    Press("TaskListOk");
    Press("TaskSubmit");
    ASSERT_TRUE(RunUntil([&] {
        return Tasks() == nullptr && m_players.FindHouseTask(601)->state == kHouseTaskHandedIn;
    })) << m_server->GetOutput();

    // The last guide task, as the client holds it once task 2 was handed in.
    m_players.m_houseTasksLocked = 1;
    // Moving on from guide task 2 gives task 3, found below by its code. Accepting it leads to
    // completed, so the next opening of the dialog can hand it in, and that releases the lock.
    ASSERT_TRUE(m_players.AdvanceGuideHouseTask(2));
    ASSERT_NE(OpenTasks(), nullptr);
    Press("TaskAccept");
    ASSERT_TRUE(RunUntil([&] {
        return Tasks() == nullptr && m_players.FindHouseTask(3)->state == kHouseTaskCompleted;
    })) << m_server->GetOutput();
    ASSERT_NE(OpenTasks(), nullptr);
    Press("TaskSubmit");
    ASSERT_TRUE(RunUntil([&] { return Tasks() == nullptr; })) << m_server->GetOutput();
    EXPECT_EQ(m_players.m_houseTasksLocked, 0);
    ExpectPassed();
}

TEST_F(HouseItemsTasksScript, TheGuideChainTheServerStartsGreetsThePlayerAndMovesOn) {
    Start("guide");
    EXPECT_EQ(m_players.m_houseTasksLocked, 1);
    ASSERT_NE(Tasks(), nullptr) << "the guide chain opens the task dialog on entry";
    ASSERT_TRUE(RunUntil([&] { return Tasks()->IsCreated(); }));
    EXPECT_EQ(Tasks()->GetShownTask().code, 1);
    Press("TaskAccept");
    ASSERT_TRUE(RunUntil([&] {
        return Tasks() == nullptr && m_players.FindHouseTask(1)->state == kHouseTaskCompleted;
    })) << m_server->GetOutput();

    ASSERT_NE(OpenTasks(), nullptr);
    Press("TaskSubmit");
    ASSERT_TRUE(RunUntil([&] {
        return m_players.FindHouseTask(1)->state == kHouseTaskHandedIn &&
               m_ui.GetMessageBox() != nullptr;
    })) << m_server->GetOutput();
    m_ui.GetMessageBox()->Answer(0);
    // No RunUntil stands between the answer and these checks, so answering the box must itself add
    // task 2 and open its dialog.
    ASSERT_NE(m_players.FindHouseTask(2), nullptr);
    ASSERT_NE(Tasks(), nullptr);
    EXPECT_EQ(Tasks()->GetShownTask().code, 2);
    Press("TaskAccept");
    ASSERT_TRUE(RunUntil([&] {
        return Tasks() == nullptr && m_players.FindHouseTask(2)->state == kHouseTaskAccepted;
    })) << m_server->GetOutput();
    EXPECT_EQ(m_players.m_houseTasksLocked, 1) << "the chain goes on";
    ExpectPassed();
}

}  // namespace
