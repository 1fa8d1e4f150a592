#include "dialog/lobby/LobbySelHelpDlg.h"

#include "dialog/IUIHost.h"
#include "dialog/lobby/LobbyDialogs_local.h"
#include "gamedata/player/SecurityPassword.h"

CLobbySelHelpDlg::CLobbySelHelpDlg() {
    SetEffectFlags(true, true, true);
}

// The shared message box is left alone: the selection's wait box or the security password's
// question may be up, and this dialog opens none.
CLobbySelHelpDlg::~CLobbySelHelpDlg() {
    if (UI() != nullptr && IsCreated()) {
        CloseOwnDialogLayout();
    }
}

void CLobbySelHelpDlg::Create() {
    if (!LoadLobbyDialog(*this, LAYOUT)) {
        return;
    }
    IUIHost& ui = *UI();
    if (Ctl2D::CCtlEventSink* const ok = ui.FindControl("ButtonOK")) {
        ok->m_onCommand.Add(NewDelegate(this, &CLobbySelHelpDlg::OnOkClick));
        SetCancelControl(ok);
    }
    m_pic1    = ui.FindControl("Pic1");
    m_pic2    = ui.FindControl("Pic2");
    m_pic1Btn = ui.FindControl("Pic1Btn");
    ShowPicture(true);
    for (const char* name : {"Pic1Btn", "Pic2Btn"}) {
        if (Ctl2D::CCtlEventSink* const button = ui.FindControl(name)) {
            button->m_onCommand.Add(NewDelegate(this, &CLobbySelHelpDlg::OnPictureClick));
            button->Show(false);
        }
    }
    if (Ctl2D::CCtlEventSink* const check = ui.FindControl("CheckMoveUpHelp")) {
        check->Show(false);
    }
}

void CLobbySelHelpDlg::ShowPicture(bool first) const {
    if (m_pic1 != nullptr) {
        m_pic1->Show(first);
    }
    if (m_pic2 != nullptr) {
        m_pic2->Show(!first);
    }
}

void CLobbySelHelpDlg::Ok() {
    Close();
    CSecurityPassword& password = CSecurityPassword::GetInstance();
    password.m_askPending       = 1;
    password.MaybeAskEnable();
}

void CLobbySelHelpDlg::OnOkClick(int32_t, Ctl2D::CCtlEventSink*, uint32_t) {
    Ok();
}

void CLobbySelHelpDlg::OnPictureClick(int32_t, Ctl2D::CCtlEventSink* sender, uint32_t) {
    ShowPicture(sender == m_pic1Btn);
}
