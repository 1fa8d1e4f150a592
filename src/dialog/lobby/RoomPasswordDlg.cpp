#include "dialog/lobby/RoomPasswordDlg.h"

#include "2DControl/CtlEdit.h"
#include "2DControl/CtlEditText.h"
#include "MrvUIMgr.h"
#include "platform/LogMgr.h"
#include "platform/MrvException.h"
#include "system/PackFile.h"

CRoomPasswordDlg::~CRoomPasswordDlg() {
    if (g_pMrvUIMgr != nullptr && IsCreated()) {
        g_pMrvUIMgr->CloseDialogLayout();
    }
}

void CRoomPasswordDlg::Create() {
    if (g_pMrvUIMgr == nullptr) {
        return;
    }
    CMrvUIMgr& ui = *g_pMrvUIMgr;
    try {
        SetCurrentPack("Datas\\UI.bin");
        ui.LoadDialogLayout(LAYOUT, false);
    } catch (const CMrvException& e) {
        MRV_LOG_ERROR("the room password dialog has no layout: %s", e.what());
        MarkClosed();
        return;
    }
    if (Ctl2D::CCtlEventSink* const ok = ui.FindControl("btn_OK")) {
        ok->m_onCommand.Add(NewDelegate(this, &CRoomPasswordDlg::OnOkClick));
    }
    if (Ctl2D::CCtlEventSink* const cancel = ui.FindControl("btn_cancel")) {
        cancel->m_onCommand.Add(
            NewDelegate(static_cast<CDialogBase*>(this), &CDialogBase::OnCloseClick));
        SetCancelControl(cancel);
    }
    m_closed = 0;
}

void CRoomPasswordDlg::Ok() {
    if (g_pMrvUIMgr != nullptr) {
        if (auto* const edit = g_pMrvUIMgr->FindControlAs<Ctl2D::CCtlEdit>("password")) {
            m_password = edit->GetTextEngine()->GetText();
        }
    }
    MarkClosed();
}

void CRoomPasswordDlg::OnOkClick(int32_t, Ctl2D::CCtlEventSink*, uint32_t) {
    Ok();
}
