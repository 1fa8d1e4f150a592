#include "dialog/NetDialogBase.h"

#include <algorithm>

#include "2DControl/UIPicFolder.h"
#include "dialog/IUIHost.h"
#include "gamedata/player/SecurityPassword.h"
#include "net/InstanceMgr.h"
#include "net/Msg.h"

CNetDialogBase::CNetDialogBase() = default;

CNetDialogBase::~CNetDialogBase() {
    CSecurityPassword::GetInstance().ClearDropListener(this);
    if (UI() != nullptr) {
        CloseOwnDialogLayout();
    }
}

void CNetDialogBase::Create() {
    RegisterHandlers();
    CreateLayout();
}

void CNetDialogBase::SendToServer(const CMsg& msg, int flag, int arg) {
    if (g_pInstanceMgr != nullptr && g_pInstanceMgr->GetNetHandler() != nullptr) {
        g_pInstanceMgr->GetNetHandler()->Send(msg, flag, arg);
    }
}

void CNetDialogBase::BeginWait(uint16_t reply) {
    m_awaited.push_back(reply);
    for (const char* const name : m_waitControls) {
        Ctl2D::CCtlEventSink* const control = FindUIControl(name);
        if (control != nullptr && control->IsShownFlag()) {
            control->Enable(false);
        }
    }
}

void CNetDialogBase::EndWait(uint16_t reply) {
    const auto awaited = std::find(m_awaited.begin(), m_awaited.end(), reply);
    if (awaited == m_awaited.end()) {
        return;
    }
    m_awaited.erase(awaited);
    if (!m_awaited.empty()) {
        return;
    }
    // Also the controls the send left alone because they were hidden.
    for (const char* const name : m_waitControls) {
        if (Ctl2D::CCtlEventSink* const control = FindUIControl(name)) {
            control->Enable(true);
        }
    }
}

void CNetDialogBase::SendAndWait(CMsg* msg, int flag, int arg) {
    if (msg == nullptr) {
        return;
    }
    BeginWait(static_cast<uint16_t>(msg->GetID() + 1));
    SendToServer(*msg, flag, arg);
}

void CNetDialogBase::SendAndWaitFreeForm(CMsg* msg, int flag) {
    if (msg == nullptr) {
        return;
    }
    BeginWait(static_cast<uint16_t>(msg->GetID() + 1));
    CSecurityPassword::SendFreeForm(*msg, flag);
}

void CNetDialogBase::SendAndWaitGuarded(CMsg* msg, int flag) {
    if (msg == nullptr) {
        return;
    }
    const auto reply = static_cast<uint16_t>(msg->GetID() + 1);
    BeginWait(reply);
    CSecurityPassword& guard = CSecurityPassword::GetInstance();
    guard.Send(*msg, flag);
    if (guard.HasHeld()) {
        guard.SetDropListener(this, [this, reply] { EndWait(reply); });
    }
}

void CNetDialogBase::OnMsg(CMsg* msg) {
    if (msg == nullptr) {
        return;
    }
    const uint16_t id = msg->GetID();
    const auto     it = m_handlers.find(id);
    if (it == m_handlers.end()) {
        return;  // not for this dialog
    }
    // A copy: the handler may register handlers of its own.
    const std::function<void(CMsg*)> handler = it->second;
    handler(msg);
    // One reply answers one request: two requests of one id wait for two replies.
    EndWait(id);
}

std::string CNetDialogBase::SwapImageDir(const std::string& folder) {
    std::string previous = GetPicFolder();
    SetPicFolder(folder);
    return previous;
}

bool ReadReplyOk(CMsg* msg) {
    if (msg == nullptr) {
        return false;
    }
    uint32_t result = 1;
    MsgReadDword(*msg, result);
    return !msg->IsBad() && result == 0;
}
