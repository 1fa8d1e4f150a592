#pragma once

// The player information panel on the sample data's own layout and pictures, with the test as
// its owner: it runs the panel, hands it messages and reads what it asks for. Two known players:
// "Me" (the local player) and "Xiao".

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>

#include <array>
#include "2DControl/CtlButton.h"
#include "2DControl/CtlEffect.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/CtlListCtrl.h"
#include "2DControl/CtlScrollBar.h"
#include "2DControl/CtlStatic.h"
#include "2DControl/CtlTip.h"
#include "MsgWriter.h"
#include "NoticeFixture.h"
#include "ScriptSessionSupport.h"
#include "TestPaths.h"
#include "dialog/notice/NoticeDlg.h"
#include "dialog/playerinfo/PlayerInformationDlg.h"
#include "gamedata/DialogRequest.h"
#include "gamedata/activity/AngelBadgeMgr.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "gamedata/player/SecurityPassword.h"
#include "net/InstanceMgr.h"
#include "net/Msg.h"
#include "net/MsgIds.h"
#include "net/NetHandler.h"
#include "platform/Clock.h"
#include "system/UIPicMgr.h"

// Reaches the panel's own requested-name string.
class CPlayerInformationDlgTestAccess {
public:
    static std::string& Requested(CPlayerInformationDlg& dlg) { return dlg.m_requestedName; }
};

class PlayerInformationDlgTest : public CNoticeFixture {
public:
    PlayerInformationDlgTest() {
        PrepareSet("PlayerInformationDlg");
        PrepareLayout("PlayerInformationDlg/PlayerInformationDlg_man.xml");
        PrepareLayout("PlayerInformationDlg/PopMenu.xml");
        PrepareLayout("Tips/sample.xml");
        m_pics.LoadPics("PlayerInformationDlg\\");
        CPlayerInfo local;
        std::strcpy(local.nickname, "Me");
        local.gender = 1;
        m_players.AddPlayer(local, true, true);
        CPlayerInfo other;
        std::strcpy(other.nickname, "Xiao");
        other.gender = 0;
        m_players.AddPlayer(other, false, true);
    }
    ~PlayerInformationDlgTest() override { m_dlg.reset(); }

    CPlayerInformationDlg& Open(const std::string& name) {
        m_dlg = std::make_unique<CPlayerInformationDlg>(name, PlayerInfoGender(name));
        for (int i = 0; i < 8 && !m_dlg->IsClosed(); ++i) {  // past the opening effects
            m_dlg->Run();
            Frame(50);
        }
        return *m_dlg;
    }
    // Frames until the closing effects have run.
    void Finish() {
        for (int i = 0; i < 10 && !m_dlg->IsClosed(); ++i) {
            m_dlg->Run();
            Frame(50);
        }
    }
    Ctl2D::CCtlEventSink* Control(const char* name) { return m_ui.FindControl(name); }
    void                  Click(const char* name) {
                         Ctl2D::CCtlEventSink* const control = Control(name);
                         ASSERT_NE(control, nullptr) << name;
                         control->m_onCommand.Invoke(0, control, 0);
    }
    void Check(const char* name, bool on) {
        auto* const box = dynamic_cast<Ctl2D::CCtl3StateButton*>(Control(name));
        ASSERT_NE(box, nullptr) << name;
        box->SetChecked(on);
    }
    std::string TipOf(const char* name) {
        Ctl2D::CCtlEventSink* const control = Control(name);
        return control != nullptr && control->GetTipWindow() != nullptr
                   ? control->GetTipWindow()->GetText()
                   : "<no tip>";
    }
    std::string Text(const char* name) {
        auto* const label = dynamic_cast<Ctl2D::CCtlLabel*>(Control(name));
        return label != nullptr ? label->GetText() : "<none>";
    }
    const CMsg* LastSent(uint16_t id) const {
        for (auto it = m_sent.rbegin(); it != m_sent.rend(); ++it) {
            if (it->GetID() == id) {
                return &*it;
            }
        }
        return nullptr;
    }
    static std::string ReadName(CMsg msg) {
        msg.Clear();
        std::string name;
        msg >> name;
        return name;
    }

    CPlayerInfoMgr                         m_players;
    CDialogRequest                         m_request;
    std::unique_ptr<CPlayerInformationDlg> m_dlg;
};

// The panel of `Fixture` on a wire link to a test-server script: keep-alives are answered, every
// other message is counted by id and handed to the panel. A test steps on by `m_step`.
template <class Fixture>
class CPanelScript : public Fixture {
protected:
    CPanelScript() : m_env("XDG_DATA_HOME", (this->m_dir.Path() / "data").string()) {
        m_instance.SetNetHandler(CreateWirelink());
        SetGameLinks(ConnectionLinks());
        m_handler = m_instance.GetNetHandler()->AddHandler([this](CMsg& msg) {
            if (msg.GetID() == MSG_KEEP_ALIVE) {
                g_pInstanceMgr->GetNetHandler()->Send(CMsg(MSG_KEEP_ALIVE_ACK), 0);
                return;
            }
            ++m_received[msg.GetID()];
            m_lastReceived = msg.GetID();
            BeforePanel(msg.GetID());
            if (this->m_dlg != nullptr) {
                msg.Clear();
                this->m_dlg->OnMsg(&msg);
            }
        });
    }
    ~CPanelScript() override {
        m_instance.GetNetHandler()->RemoveHandler(m_handler);
        m_instance.GetNetHandler()->Close();
        this->m_dlg.reset();
    }

    // What the panel shows just before a message of `id` reaches it.
    virtual void BeforePanel(uint16_t /*id*/) {}

    CScopedEnv                  m_env;
    CInstanceMgr                m_instance;
    const CDelegate<CMsg&>*     m_handler = nullptr;
    std::map<uint16_t, int32_t> m_received;
    uint16_t                    m_lastReceived = 0;
    int32_t                     m_step         = 0;
};
