#pragma once

// The connection an agency dialog's script tests talk through: each reply goes to the dialog,
// the security password's verify result to the password, whose dialog only counts its openings.
// The local player has a password, so every guarded request asks it first.

#include <functional>
#include <string>

#include "ScriptSessionSupport.h"
#include "dialog/NetDialogBase.h"
#include "gamedata/player/SecurityPassword.h"
#include "net/InstanceMgr.h"
#include "net/Msg.h"
#include "net/MsgIds.h"
#include "net/NetHandler.h"

class CAgencyScriptLink {
public:
    explicit CAgencyScriptLink(CNetDialogBase& dialog) {
        instance.SetNetHandler(CreateWirelink());
        instance.GetNetHandler()->AddHandler([&dialog](CMsg& msg) {
            msg.Clear();
            if (msg.GetID() == MSG_SECURITY_PASSWORD_RESULT) {
                CSecurityPassword::GetInstance().OnVerifyResult(msg);
                return;
            }
            dialog.OnMsg(&msg);
        });
        SetGameLinks(ConnectionLinks());
        SecurityPasswordHooks hooks;
        hooks.openDialog  = [this] { ++passwordDialogs; };
        hooks.accountName = [] { return std::string("acct"); };
        CSecurityPassword::GetInstance().SetHooks(std::move(hooks));
        CSecurityPassword::GetInstance().m_hasPassword = 1;
    }
    ~CAgencyScriptLink() {
        instance.GetNetHandler()->Close();
        CSecurityPassword::GetInstance().SetHooks({});
    }
    CAgencyScriptLink(const CAgencyScriptLink&)            = delete;
    CAgencyScriptLink& operator=(const CAgencyScriptLink&) = delete;

    bool Pump(const std::function<bool()>& done) {
        return PumpClientUntil(*instance.GetNetHandler(), done);
    }
    INetHandler& Net() { return *instance.GetNetHandler(); }

    CInstanceMgr instance;
    int          passwordDialogs = 0;
};
