#include "dialog/lobby/RoomPasswordDlg.h"

#include "2DControl/CtlEdit.h"
#include "2DControl/CtlEditText.h"
#include "dialog/lobby/LobbyDialogs_local.h"

CRoomPasswordDlg::~CRoomPasswordDlg() {
    if (g_pMrvUIMgr != nullptr && IsCreated()) {
        g_pMrvUIMgr->CloseDialogLayout();
    }
}

void CRoomPasswordDlg::Create() {
    if (!LoadLobbyDialog(*this, LAYOUT)) {
        return;
    }
    if (Ctl2D::CCtlEventSink* const ok = g_pMrvUIMgr->FindControl("btn_OK")) {
        ok->m_onCommand.Add(NewDelegate(this, &CRoomPasswordDlg::OnOkClick));
    }
    BindFeatureCancel(*this, "btn_cancel");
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
