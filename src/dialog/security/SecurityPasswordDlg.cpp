/*
 * Runs the password box as a front for CSecurityPassword, which holds the state of the request.
 * Create loads the pictures and then the layer, and binds OK, Cancel and Enter. OnOk passes the
 * text on and only hides the dialog, which lives on until Update sees that the guard's request is
 * done. OnCancel tells the guard and closes at once. The destructor empties the box, closes the
 * layer and releases the pictures.
 */
#include "dialog/security/SecurityPasswordDlg.h"

#include <string>

#include "2DControl/CtlEdit.h"
#include "2DControl/CtlEditText.h"
#include "dialog/IUIHost.h"
#include "gamedata/player/SecurityPassword.h"
#include "platform/Cipher.h"
#include "platform/LogMgr.h"
#include "platform/MrvException.h"
#include "system/PackFile.h"
#include "system/UIPicMgr.h"

CSecurityPasswordDlg::~CSecurityPasswordDlg() {
    if (UI() != nullptr && IsCreated()) {
        // The box is emptied while its layer still exists; after the layer is closed there is no
        // control to reach.
        if (Ctl2D::CCtlEdit* const box = PasswordBox()) {
            box->GetTextEngine()->SetText("");
        }
        UI()->CloseSecurityLayer();
    }
    if (m_picturesLoaded && g_pUIPicMgr != nullptr) {
        // An exception that left a destructor would end the program, so a failed unload is only
        // logged.
        try {
            g_pUIPicMgr->UnloadPics(PICTURES);
        } catch (const CMrvException& e) {
            MRV_LOG_ERROR("the security password dialog's pictures: %s", e.what());
        }
    }
}

void CSecurityPasswordDlg::Create() {
    if (UI() == nullptr) {
        MarkClosed();
        return;
    }
    // Without its pictures the dialog still asks; it only has less to show.
    try {
        if (g_pUIPicMgr != nullptr) {
            g_pUIPicMgr->LoadPics(PICTURES);  // reads through the UI pack itself
            // Set after the load returns, so pictures that failed to load are not unloaded later.
            m_picturesLoaded = true;
        }
    } catch (const CMrvException& e) {
        MRV_LOG_ERROR("the security password dialog has no pictures: %s", e.what());
    }
    try {
        SetCurrentPack("Datas\\UI.bin");
        UI()->LoadSecurityLayer(LAYOUT);
    } catch (const CMrvException& e) {
        MRV_LOG_ERROR("the security password dialog has no layout: %s", e.what());
        // With no layout nobody can answer, so the guard's request is cancelled before the dialog
        // closes.
        CSecurityPassword::GetInstance().OnDialogCancel();
        MarkClosed();
        return;
    }
    if (Ctl2D::CCtlEventSink* const ok = UI()->FindControl(OK_NAME)) {
        ok->m_onCommand.Add(NewDelegate(this, &CSecurityPasswordDlg::OnOkClick));
    }
    if (Ctl2D::CCtlEventSink* const cancel = UI()->FindControl(CANCEL_NAME)) {
        cancel->m_onCommand.Add(NewDelegate(this, &CSecurityPasswordDlg::OnCancelClick));
        SetCancelControl(cancel);
    }
    if (Ctl2D::CCtlEdit* const box = PasswordBox()) {
        box->m_onEnter.Add(NewDelegate(this, &CSecurityPasswordDlg::OnEnter));
        SetEditFocus(*box);
    }
}

void CSecurityPasswordDlg::Update() {
    // Tested before the focus is touched, so a finished dialog does not pull the focus back to its
    // box.
    if (CSecurityPassword::GetInstance().IsRequestDone()) {
        MarkClosed();
        return;
    }
    Ctl2D::CCtlEdit* const box = PasswordBox();
    // Focus is set again only when it was lost, not on each frame.
    if (box != nullptr && !box->GetTextEngine()->IsFocused()) {
        SetEditFocus(*box);
    }
}

Ctl2D::CCtlEdit* CSecurityPasswordDlg::PasswordBox() const {
    return UI() != nullptr ? UI()->FindControlAs<Ctl2D::CCtlEdit>(PASSWORD_NAME)
                                  : nullptr;
}

void CSecurityPasswordDlg::OnOk() {
    Ctl2D::CCtlEdit* const box = PasswordBox();
    if (box == nullptr) {
        return;
    }
    // The editor's own text: the box may have lost the focus to the click before it drew.
    std::string typed = box->GetTextEngine()->GetEditor().GetText();
    // The box is emptied before the guard is called, so during that call this dialog holds the
    // text only in the local copy.
    box->GetTextEngine()->SetText("");
    CSecurityPassword::GetInstance().OnDialogOk(typed);  // wipes it
    // Wiped here as well, because a string's destructor need not clear the bytes it frees.
    WipeString(typed);
    if (UI() != nullptr) {
        if (Ctl2D::CCtlEventSink* const root = UI()->FindControl(ROOT_NAME)) {
            root->Show(false);  // until the answer: a wrong one opens a fresh dialog
        }
    }
}

void CSecurityPasswordDlg::OnCancel() {
    CSecurityPassword::GetInstance().OnDialogCancel();
    MarkClosed();
}

void CSecurityPasswordDlg::OnOkClick(int32_t, Ctl2D::CCtlEventSink*, uint32_t) {
    OnOk();
}

void CSecurityPasswordDlg::OnCancelClick(int32_t, Ctl2D::CCtlEventSink*, uint32_t) {
    OnCancel();
}

void CSecurityPasswordDlg::OnEnter(Ctl2D::CCtlEventSink*) {
    OnOk();
}
