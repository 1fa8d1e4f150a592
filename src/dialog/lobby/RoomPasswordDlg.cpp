/*
 * Turns a click on OK into a closed dialog that holds the typed text. Create must load the layout
 * before it can find and bind the buttons; Ok then copies the edit's text and marks the dialog
 * closed.
 */
#include "dialog/lobby/RoomPasswordDlg.h"

#include "2DControl/CtlEdit.h"
#include "2DControl/CtlEditText.h"
#include "dialog/lobby/LobbyDialogs_local.h"

CRoomPasswordDlg::CRoomPasswordDlg() {
    UseSmallDialogEffects();
}

CRoomPasswordDlg::~CRoomPasswordDlg() {
    if (UI() != nullptr && IsCreated()) {
        CloseOwnDialogLayout();
    }
}

void CRoomPasswordDlg::Create() {
    if (!LoadLobbyDialog(*this, LAYOUT)) {
        return;
    }
    if (Ctl2D::CCtlEventSink* const ok = UI()->FindControl("btn_OK")) {
        ok->m_onCommand.Add(NewDelegate(this, &CRoomPasswordDlg::OnOkClick));
    }
    BindFeatureCancel(*this, "btn_cancel");
    m_closed = 0;
}

// Without the password control m_password keeps its value, and the dialog closes all the same.
void CRoomPasswordDlg::Ok() {
    if (UI() != nullptr) {
        if (auto* const edit = UI()->FindControlAs<Ctl2D::CCtlEdit>("password")) {
            m_password = edit->GetTextEngine()->GetText();
        }
    }
    MarkClosed();
}

void CRoomPasswordDlg::OnOkClick(int32_t, Ctl2D::CCtlEventSink*, uint32_t) {
    Ok();
}
