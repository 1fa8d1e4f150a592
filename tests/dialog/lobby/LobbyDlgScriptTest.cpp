// The room information and invite dialogs against the test server's script over the real
// connection: what they send is checked field by field by the script, and its replies reach
// the open dialog as the owner hands them on.

#include <gtest/gtest.h>

#include <memory>

#include "LobbyDialogsFixture.h"
#include "ScriptSessionSupport.h"
#include "TestPaths.h"
#include "dialog/lobby/InviteDlg.h"
#include "dialog/lobby/RoomInFormationDlg.h"
#include "dialog/notice/NoticeDlg.h"
#include "net/InstanceMgr.h"
#include "net/NetHandler.h"

namespace {

class LobbyDlgScript : public CLobbyDialogsFixture {
protected:
    LobbyDlgScript() {
        m_instance.SetNetHandler(CreateWirelink());
        m_instance.GetNetHandler()->AddHandler([this](CMsg& msg) {
            if (m_dialog != nullptr) {
                msg.Clear();
                m_dialog->OnMsg(&msg);
            }
        });
        GameLinks links = ConnectionLinks();
        links.messageBox = [this](int kind, const std::string& text) {
            m_boxes.push_back(std::to_string(kind) + ":" + GbkToUtf8(text));
        };
        SetGameLinks(std::move(links));
    }
    ~LobbyDlgScript() override {
        m_instance.GetNetHandler()->Close();
        m_dialog.reset();
    }

    void RunCase(const std::string& scriptCase, const std::function<void()>& afterConnect) {
        CTestServer server(ScriptFile("room_info.lua"),
                           TestServerOptions{.params = {{"case", scriptCase}}});
        RunScriptSession(server, *m_instance.GetNetHandler(), afterConnect, [this] {
            Frame(16);
            if (m_dialog != nullptr) {
                m_dialog->Run();
            }
        });
    }
    bool Pump(const std::function<bool()>& done) {
        return PumpClientUntil(*m_instance.GetNetHandler(), done, [this] {
            Frame(16);
            m_dialog->Run();
        });
    }

    CInstanceMgr                 m_instance;
    std::unique_ptr<CDialogBase> m_dialog;
};

TEST_F(LobbyDlgScript, TheRoomInformationShowsTheReplyAndActsOnARow) {
    RunCase("info", [this] {
        auto* const dlg = new CRoomInFormationDlg(7);
        m_dialog.reset(dlg);
        dlg->Run();
        ASSERT_TRUE(Pump([this] { return List("RoomPlayerList")->GetItemCount() == 6; }));
        EXPECT_EQ(Text("roomname"), "星光舞台");
        EXPECT_EQ(Text("gamestate"), "(等待)");
        EXPECT_EQ(Text("playersnum"), "8/8");
        EXPECT_EQ(Text("gamemode"), "魅舞模式");
        EXPECT_EQ(Text("musicname"), "Move Two (7级)");
        dlg->ClickRow(1);
        dlg->UsePopItem(0);
        dlg->UsePopItem(4);
        ASSERT_NE(m_ui.GetMessageBox(), nullptr);
        m_ui.GetMessageBox()->Answer(NOTICE_OK);
    });
}

TEST_F(LobbyDlgScript, TheInviteDialogCollectsTheHallAndTellsARefusal) {
    RunCase("invite", [this] {
        auto* const dlg = new CInviteDlg;
        m_dialog.reset(dlg);
        dlg->Run();
        ASSERT_TRUE(Pump([this] { return Enabled("Close"); }));
        EXPECT_EQ(Cell("AllUserList", 0, 5), "小蓝");
        EXPECT_EQ(Cell("AllUserList", 1, 5), "小白");
        EXPECT_EQ(List("AllUserList")->GetItemCount(), 2);
        List("AllUserList")->SelectItem(0);
        dlg->Invite();
        ASSERT_TRUE(Pump([this] { return m_boxes.size() == 2; }));
        EXPECT_EQ(m_boxes[1], "1:该玩家未满10级，请继续邀请其他玩家吧");
    });
}

}  // namespace
