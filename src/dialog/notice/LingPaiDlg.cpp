/*
 * Asks for a single login code and sends it, and holds the helpers the matrix-card dialog uses
 * too. The helpers do nothing when the UI host or the connection is missing, so the dialogs call
 * them without tests of their own. OnOk takes the code out of its box before Close and opens the
 * wait box after it.
 */
#include "dialog/notice/LingPaiDlg.h"

#include "2DControl/CtlButton.h"
#include "2DControl/CtlEdit.h"
#include "2DControl/CtlEditText.h"
#include "dialog/IUIHost.h"
#include "net/InstanceMgr.h"
#include "net/Msg.h"
#include "net/MsgIds.h"
#include "platform/Cipher.h"
#include "platform/Gbk.h"

void ShowLoginWaitBox() {
    if (CDialogBase::UI() != nullptr) {
        CDialogBase::UI()->OpenMessageBox(0, 1, 0, 0);
        CDialogBase::UI()->SetMessageString(Gbk("登录中……"));
    }
}

void SendLoginAnswer(const CMsg& msg) {
    // Without a connection the answer is dropped silently; the caller still closes its dialog and
    // shows the wait box.
    if (g_pInstanceMgr != nullptr && g_pInstanceMgr->GetNetHandler() != nullptr) {
        g_pInstanceMgr->GetNetHandler()->Send(msg, 0);
    }
}

std::string TakeLoginCode(const char* name) {
    auto* const edit = CDialogBase::UI() != nullptr
                           ? CDialogBase::UI()->FindControlAs<Ctl2D::CCtlEdit>(name)
                           : nullptr;
    // A missing box and an empty one look the same to the caller: OK sends an empty code in both
    // cases.
    if (edit == nullptr || edit->GetTextEngine() == nullptr) {
        return {};
    }
    std::string text = edit->GetTextEngine()->GetText();
    edit->GetTextEngine()->SetText("");
    return text;
}

void BindLoginDialogButton(const char* name, LoginButtonHandler handler) {
    if (CDialogBase::UI() == nullptr) {
        return;
    }
    // The button's event takes over the handler; if the layout has no such button, the handler is
    // destroyed on return.
    if (Ctl2D::CCtlEventSink* const button = CDialogBase::UI()->FindControl(name)) {
        button->m_onCommand.Add(std::move(handler));
    }
}

CLingPaiDlg::CLingPaiDlg() {
    SetEffectFlags(true, true, false);
    m_reducedRatioX = m_reducedRatioY = LOGIN_DIALOG_SMALL;
    m_fadePeriod = m_scalePeriod = LOGIN_DIALOG_EFFECT_MS;
}

CLingPaiDlg::~CLingPaiDlg() {
    if (UI() != nullptr && m_created != 0) {
        CloseOwnDialogLayout();
    }
}

void CLingPaiDlg::Create() {
    LoadUILayout(*this, LAYOUT, true);
    m_closed = 0;
    BindLoginDialogButton("LingPai-OK", NewDelegate(this, &CLingPaiDlg::OnOk));
    BindLoginDialogButton("LingPai-Cancel", NewDelegate(this, &CLingPaiDlg::OnCancel));
    if (UI() != nullptr) {
        SetCancelControl(UI()->FindControl("LingPai-Cancel"));
        if (auto* const edit = UI()->FindControlAs<Ctl2D::CCtlEdit>("EditLingPai")) {
            SetEditFocus(*edit);
        }
        // The login's wait box goes while the player types.
        UI()->DismissMessageBox();
    }
}

void CLingPaiDlg::OnOk(int32_t /*code*/, Ctl2D::CCtlEventSink* /*sender*/, uint32_t /*point*/) {
    if (m_answered) {
        return;  // one answer: the close animation still takes clicks
    }
    m_answered = true;
    std::string token = TakeLoginCode("EditLingPai");
    CMsg        msg(MSG_LOGIN_TOKEN);
    msg << token;
    SendLoginAnswer(msg);
    // The message holds its own copy of the token, so both are wiped, and not before the send.
    msg.Wipe();
    WipeString(token);
    Close();
    ShowLoginWaitBox();
}

void CLingPaiDlg::OnCancel(int32_t /*code*/, Ctl2D::CCtlEventSink* /*sender*/,
                           uint32_t /*point*/) {
    m_answered = true;
    Close();
}
