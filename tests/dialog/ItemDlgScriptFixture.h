#pragma once

// An inventory fixture on a wire link to a test-server script: what the script sends reaches the
// fixture's `Route` while its dialog stands, `Pump` runs frames of the dialog until a condition
// holds and `WithPassword` types the password a paid request waits for. The fixture gives
// `m_dlg`, `Route`, `Frame`.

#include <functional>
#include <string>

#include "ScriptSessionSupport.h"
#include "TestPaths.h"
#include "gamedata/GameLinks.h"
#include "gamedata/player/SecurityPassword.h"
#include "net/InstanceMgr.h"
#include "net/Msg.h"
#include "net/NetHandler.h"

template <class Fixture>
class CItemDlgScript : public Fixture {
protected:
    CItemDlgScript() {
        m_instance.SetNetHandler(CreateWirelink());
        m_instance.GetNetHandler()->AddHandler([this](CMsg& msg) { OnWire(msg); });
        SetGameLinks(ConnectionLinks());
    }
    ~CItemDlgScript() override { m_instance.GetNetHandler()->Close(); }

    virtual void OnWire(CMsg& msg) {
        if (this->m_dlg != nullptr) {
            this->Route(msg);
        }
    }
    void RunScript(const char* script, const std::function<void()>& afterConnect) {
        CTestServer server(ScriptFile(script));
        RunScriptSession(server, *m_instance.GetNetHandler(), afterConnect, [this] {
            this->Frame(16);
            if (this->m_dlg != nullptr) {
                this->m_dlg->Run();
            }
        });
    }
    // A paid request behind the password: held, then sent once the password is typed.
    void WithPassword(const std::function<void()>& act) {
        CSecurityPassword& guard = CSecurityPassword::GetInstance();
        guard.m_hasPassword      = 1;
        act();
        EXPECT_TRUE(guard.HasHeld());
        std::string password = "secret";
        guard.OnDialogOk(password);
        guard.m_hasPassword = 0;
    }
    bool Pump(const std::function<bool()>& done) {
        return PumpClientUntil(*m_instance.GetNetHandler(), done, [this] {
            this->Frame(16);
            this->m_dlg->Run();
        });
    }

    CInstanceMgr m_instance;
};
