// The room's settings dialogs against the test server's script over the real connection: what
// OK sends is checked field by field by the script, and the server's echoes reach the room
// record as the router hands them, then the open dialog.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "RoomDialogsFixture.h"
#include "ScriptSessionSupport.h"
#include "TestPaths.h"
#include "dialog/room/MusicSelDlg.h"
#include "dialog/room/RoomNameEditDlg.h"
#include "net/InstanceMgr.h"
#include "net/NetHandler.h"

namespace {

// Plays the song and mode dialogs against a scripted test server over a real connection. Each test
// prepares m_room, then passes RunCase a script case and a callback that opens a dialog, makes its
// choices and presses OK. The handler installed in the constructor gives each message to m_room
// first, and to the open dialog only when the room's OnMsg returns true. The expectations follow
// RunCase, so they read the room record as the session left it.
class RoomDlgScript : public CRoomDialogsFixture {
protected:
    RoomDlgScript() : m_env("XDG_DATA_HOME", (m_dir.Path() / "data").string()) {
        m_instance.SetNetHandler(CreateWirelink());
        // Both readers take the same message, so Clear comes before each of them and the dialog
        // starts from the same state as the room did.
        m_instance.GetNetHandler()->AddHandler([this](CMsg& msg) {
            msg.Clear();
            if (m_room.OnMsg(msg) && m_dialog != nullptr) {
                msg.Clear();
                m_dialog->OnMsg(&msg);
            }
        });
        SetGameLinks(ConnectionLinks());
    }
    ~RoomDlgScript() override {
        // Close comes before the dialog goes, because the message handler reaches into m_dialog.
        // Member destruction alone would take m_dialog, declared last, before m_instance.
        m_instance.GetNetHandler()->Close();
        m_dialog.reset();
    }

    void RunCase(const std::string& scriptCase, const std::function<void()>& afterConnect) {
        CTestServer server(ScriptFile("room_settings.lua"),
                           TestServerOptions{.params = {{"case", scriptCase}}});
        RunScriptSession(server, *m_instance.GetNetHandler(), afterConnect, [this] {
            if (m_dialog != nullptr) {
                m_dialog->Run();
            }
        });
    }

    // Declared before m_instance, so XDG_DATA_HOME already points into the test's folder when the
    // instance is constructed.
    CScopedEnv                   m_env;
    CInstanceMgr                 m_instance;
    std::unique_ptr<CDialogBase> m_dialog;
};

TEST_F(RoomDlgScript, TheSongDialogsOkIsEchoedIntoTheRoom) {
    m_room.m_song = 1;
    RunCase("song", [this] {
        auto  dlg = std::make_unique<CMusicSelDlg>();
        auto* raw = dlg.get();
        // The fixture owns the dialog from here, so the handler can reach it while the pump below
        // runs. raw keeps access to the derived class's methods and stays valid as long as
        // m_dialog holds the object.
        m_dialog  = std::move(dlg);
        raw->Run();
        // A failed ASSERT leaves only this lambda; RunCase and the expectations after it still
        // run.
        ASSERT_TRUE(PumpClientUntil(*m_instance.GetNetHandler(), [raw] {
            return !raw->GetFavourites(CMusicSelDlg::FAV_NORMAL).empty();
        }));
        raw->OnFormationItem(2);
        raw->OnLookerItem(8);
        raw->OnDifficultyClick("normal");
        raw->OnSongClick(1);  // page 2, row 1: song 1
        ASSERT_EQ(raw->GetSelectedSong(), 1);
        raw->OnOk();
    });
    EXPECT_EQ(m_room.m_formation, 2u);
    EXPECT_EQ(m_room.m_scene, 5);
    EXPECT_EQ(m_room.m_song, 1);
    EXPECT_EQ(m_room.m_difficulty, 1);
    EXPECT_EQ(m_room.m_teamMode, 0);
    EXPECT_EQ(m_room.GetSeatState(13), SEAT_OPEN);
    EXPECT_EQ(m_room.GetSeatState(14), SEAT_CLOSED);
    EXPECT_EQ(m_room.GetSeatState(15), SEAT_CLOSED);
}

TEST_F(RoomDlgScript, TheRandomTabAsksTheServerForASongOfTheRange) {
    m_room.m_teamMode = 1;
    RunCase("random", [this] {
        auto  dlg = std::make_unique<CMusicSelDlg>();
        auto* raw = dlg.get();
        m_dialog  = std::move(dlg);
        raw->Run();
        raw->OnSongClick(1);  // "随机难度 Normal"
        raw->OnOk();
    });
    EXPECT_EQ(m_room.m_teamMode, 1);
    EXPECT_EQ(m_room.m_levelRange, 1);
    // The test does not fix which song comes back, so only the bounds are checked; 1 and 14 both
    // pass.
    EXPECT_GE(m_room.m_song, 1);
    EXPECT_LE(m_room.m_song, 14);
}

TEST_F(RoomDlgScript, TheModeDialogsOkRenamesTheRoomAndLeavesTheHuntingGround) {
    m_room.m_roomKind = ROOM_KIND_MONSTER_HUNT;
    m_room.m_scene    = 38;
    RunCase("mode", [this] {
        auto  dlg = std::make_unique<CRoomNameEditDlg>();
        auto* raw = dlg.get();
        m_dialog  = std::move(dlg);
        raw->SetRandom([] { return 1; });  // the list's second scene: 3
        raw->Run();
        auto* const name = m_ui.FindControlAs<Ctl2D::CCtlEdit>("roomname");
        auto* const pass = m_ui.FindControlAs<Ctl2D::CCtlEdit>("password");
        ASSERT_NE(name, nullptr);
        name->GetTextEngine()->SetText(Gbk("新的舞台").c_str());
        pass->GetTextEngine()->SetText("abc");
        raw->OnModePicked(0);
        raw->OnOk();
    });
    EXPECT_EQ(GbkToUtf8(m_room.m_roomName), "新的舞台");
    EXPECT_EQ(m_room.m_roomKind, ROOM_KIND_NORMAL);
    EXPECT_EQ(m_room.m_scene, 3);
    EXPECT_EQ(m_room.m_randomScene, 1);
}

}  // namespace
