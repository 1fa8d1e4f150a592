#pragma once

// A state's screen on the real UI manager (recording device, sample layouts as loose files),
// with a scripted connection, the managers the login and the server selection touch, and the
// client clock driven by hand.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "2DControl/CtlButton.h"
#include "2DControl/CtlEdit.h"
#include "2DControl/CtlEditText.h"
#include "2DControl/CtlTextList.h"
#include "BackgroundMgr.h"
#include "CaptureDevice.h"
#include "ContentLayouts.h"
#include "DialogFixture.h"
#include "FakeNetHandler.h"
#include "StateMgr.h"
#include "TestPaths.h"
#include "dialog/notice/NoticeDlg.h"
#include "gamedata/GameConfig.h"
#include "gamedata/GameLinks.h"
#include "gamedata/room/ChannelList.h"
#include "gamedata/room/RoomData.h"
#include "gamedata/room/SongListMgr.h"
#include "net/InstanceMgr.h"
#include "gamedata/player/SecurityPassword.h"
#include "net/Msg.h"
#include "platform/Gbk.h"
#include "system/ArcFile.h"
#include "system/VertexFormat.h"

class CStateScreenFixture : public CDialogFixture {
protected:
    CStateScreenFixture()
        : m_configEnv("XDG_CONFIG_HOME", (m_dir.Path() / "config").string()),
          m_dataEnv("XDG_DATA_HOME", (m_dir.Path() / "data").string()),
          m_stateEnv("XDG_STATE_HOME", (m_dir.Path() / "state").string()) {
        auto net = std::make_unique<CFakeNetHandler>();
        m_net    = net.get();
        m_instance.SetNetHandler(std::move(net));
        // The password guard lives for the whole program; a test before this one may have
        // logged in with a password, which would hold this test's purchases.
        CSecurityPassword::GetInstance().ResetSession();
        m_config.ApplyCommandToken(0, "127.0.0.1");
        m_config.ApplyCommandToken(1, "9000");
        GameLinks links;
        links.send = [](const CMsg& msg, int flag) {
            g_pInstanceMgr->GetNetHandler()->Send(msg, flag);
        };
        // The game data's boxes open on this interface, as the root links them.
        links.messageBox = [this](int kind, const std::string& text) {
            m_ui.OpenMessageBox(kind, 0, 0, 0);
            m_ui.SetMessageText("%s", text.c_str());
        };
        links.enableScreen = [this](bool enable) { m_ui.EnableScreen(enable); };
        SetGameLinks(std::move(links));
    }
    ~CStateScreenFixture() override { SetGameLinks({}); }

    void Install(const std::string& layout) {
        InstallContentLayout(TestSourcePath("content"), layout, m_dir.Path());
    }
    // The sample installation's packs (skeletons, meshes, motions) behind the screen; the
    // fixture ends the archive (CArcFile::EndArc) once its state is gone.
    void OpenSampleGame() {
        const std::filesystem::path game = TestGameDir();
        std::filesystem::create_symlink(game / "Datas.sai", m_dir.Path() / "Datas.sai");
        std::filesystem::create_directory_symlink(game / "Data", m_dir.Path() / "Data");
        CArcFile::StartArc("Datas");
    }
    // The sample data's four small loading pictures, "LoadingS_1.png" to "LoadingS_4.png".
    void InstallSmallLoadingPictures() {
        const std::filesystem::path loose = m_dir.Path() / "Datas" / "Loading";
        std::filesystem::create_directories(loose);
        for (int k = 1; k <= 4; ++k) {
            const std::string name = "LoadingS_" + std::to_string(k) + ".png";
            std::filesystem::copy_file(TestBuildPath("game-stage/pack/Datas/Loading/" + name),
                                       loose / name);
        }
    }
    // Since the device's draws were cleared: one small loading picture drawn in the screen's
    // bottom right corner and the frame presented, or, when not `shown`, nothing drawn.
    void ExpectSmallLoadingPicture(bool shown) {
        auto* const device = static_cast<CCaptureDevice*>(m_render.GetDevice());
        if (!shown) {
            EXPECT_TRUE(device->draws.empty());
            return;
        }
        ASSERT_EQ(device->draws.size(), 1u);
        EXPECT_EQ(device->GetCallKinds().back(), DevCall::Present);
        EXPECT_FLOAT_EQ(device->draws[0].Vertex<VtxScreenColorTex>(3).x, 799.5f);
        EXPECT_FLOAT_EQ(device->draws[0].Vertex<VtxScreenColorTex>(3).y, 599.5f);
    }
    void Type(const std::string& name, const std::string& text) {
        auto* const edit = m_ui.FindControlAs<Ctl2D::CCtlEdit>(name);
        ASSERT_NE(edit, nullptr) << name;
        edit->GetTextEngine()->SetText(text.c_str());
    }
    // Enter on the edit, as its keyboard handler raises it.
    void PressEnter(const std::string& name) {
        auto* const edit = m_ui.FindControlAs<Ctl2D::CCtlEdit>(name);
        ASSERT_NE(edit, nullptr) << name;
        edit->m_onEnter.Invoke(edit);
    }
    void Click(const std::string& name) {
        Ctl2D::CCtlEventSink* const control = m_ui.FindControl(name);
        ASSERT_NE(control, nullptr) << name;
        control->m_onCommand.Invoke(Ctl2D::CTL_CODE_CLICK, control, 0);
    }
    Ctl2D::CCtl3StateButton* Check(const std::string& name) {
        return m_ui.FindControlAs<Ctl2D::CCtl3StateButton>(name);
    }
    // The open box's text in UTF-8; "" when none is open.
    std::string BoxText() const {
        return m_ui.GetMessageBox() != nullptr ? GbkToUtf8(m_ui.GetMessageBox()->GetText()) : "";
    }
    int32_t BoxKind() const {
        return m_ui.GetMessageBox() != nullptr ? m_ui.GetMessageBox()->GetKind() : -1;
    }
    // The chat list's lines in UTF-8; none when the layout has no chat list.
    std::vector<std::string> ChatLines() {
        std::vector<std::string> lines;
        if (auto* const list = m_ui.FindControlAs<Ctl2D::CCtlTextList>("AllChatList")) {
            for (int32_t row = 0; row < list->GetItemCount(); ++row) {
                std::string text;
                list->GetCellText(row, 0, &text);
                lines.push_back(GbkToUtf8(text));
            }
        }
        return lines;
    }
    // The chat list's rows joined: a long line wraps over several rows.
    std::string ChatText() {
        std::string text;
        for (const std::string& row : ChatLines()) {
            text += row;
        }
        return text;
    }

    CScopedEnv       m_configEnv;
    CScopedEnv       m_dataEnv;
    CScopedEnv       m_stateEnv;
    CInstanceMgr     m_instance;
    CFakeNetHandler* m_net = nullptr;
    CGameConfig      m_config;
    CRoomData        m_room;
    CChannelList     m_channels;
    CBackgroundMgr   m_background;
    CStateMgr        m_states;
};
