#include "dialog/notice/LingPaiDlg.h"

#include "2DControl/CtlButton.h"
#include "2DControl/CtlEdit.h"
#include "2DControl/CtlEditText.h"
#include "MrvUIMgr.h"
#include "net/InstanceMgr.h"
#include "net/Msg.h"
#include "net/MsgIds.h"
#include "platform/Cipher.h"
#include "platform/Gbk.h"

void ShowLoginWaitBox() {
    if (g_pMrvUIMgr != nullptr) {
        g_pMrvUIMgr->OpenMessageBox(0, 1, 0, 0);
        g_pMrvUIMgr->SetMessageString(Gbk("登录中……"));
    }
}

void SendLoginAnswer(const CMsg& msg) {
    if (g_pInstanceMgr != nullptr && g_pInstanceMgr->GetNetHandler() != nullptr) {
        g_pInstanceMgr->GetNetHandler()->Send(msg, 0);
    }
}

std::string TakeLoginCode(const char* name) {
    auto* const edit = g_pMrvUIMgr != nullptr ? g_pMrvUIMgr->FindControlAs<Ctl2D::CCtlEdit>(name)
                                              : nullptr;
    if (edit == nullptr || edit->GetTextEngine() == nullptr) {
        return {};
    }
    std::string text = edit->GetTextEngine()->GetText();
    edit->GetTextEngine()->SetText("");
    return text;
}

void BindLoginDialogButton(const char* name, LoginButtonHandler handler) {
    if (g_pMrvUIMgr == nullptr) {
        return;
    }
    if (Ctl2D::CCtlEventSink* const button = g_pMrvUIMgr->FindControl(name)) {
        button->m_onCommand.Add(std::move(handler));
    }
}

CLingPaiDlg::CLingPaiDlg() {
    SetEffectFlags(true, true, false);
    m_reducedRatioX = m_reducedRatioY = LOGIN_DIALOG_SMALL;
    m_fadePeriod = m_scalePeriod = LOGIN_DIALOG_EFFECT_MS;
}

CLingPaiDlg::~CLingPaiDlg() {
    if (g_pMrvUIMgr != nullptr && m_created != 0) {
        g_pMrvUIMgr->CloseDialogLayout();
    }
}

void CLingPaiDlg::Create() {
    LoadUILayout(LAYOUT, true);
    m_closed = 0;
    BindLoginDialogButton("LingPai-OK", NewDelegate(this, &CLingPaiDlg::OnOk));
    BindLoginDialogButton("LingPai-Cancel", NewDelegate(this, &CLingPaiDlg::OnCancel));
    if (g_pMrvUIMgr != nullptr) {
        SetCancelControl(g_pMrvUIMgr->FindControl("LingPai-Cancel"));
        if (auto* const edit = g_pMrvUIMgr->FindControlAs<Ctl2D::CCtlEdit>("EditLingPai")) {
            SetEditFocus(*edit);
        }
        // The login's wait box goes while the player types.
        g_pMrvUIMgr->DismissMessageBox();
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
