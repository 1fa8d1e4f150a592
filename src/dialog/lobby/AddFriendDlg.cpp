#include "dialog/lobby/AddFriendDlg.h"

#include "2DControl/CtlEdit.h"
#include "2DControl/CtlEditText.h"
#include "dialog/lobby/LobbyDialogs_local.h"
#include "gamedata/GameLinks.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "net/Msg.h"
#include "net/MsgIds.h"

CAddFriendDlg::CAddFriendDlg() {
    UseSmallDialogEffects();
}

CAddFriendDlg::~CAddFriendDlg() {
    if (UI() != nullptr) {
        if (IsCreated()) {
            // Its own notes and questions go with it; a box it never opened stays.
            CloseOwnMessageBox();
            CloseOwnDialogLayout();
        }
    }
}

void CAddFriendDlg::Create() {
    if (!LoadLobbyDialog(*this, LAYOUT)) {
        return;
    }
    if (Ctl2D::CCtlEventSink* const ok = UI()->FindControl("btn_OK")) {
        ok->m_onCommand.Add(NewDelegate(this, &CAddFriendDlg::OnOkClick));
    }
    BindFeatureCancel(*this, "btn_cancel");
    if (auto* const edit = UI()->FindControlAs<Ctl2D::CCtlEdit>("playername")) {
        edit->SetTextColor(EDIT_COLOUR);
    }
    m_closed = 0;
}

void CAddFriendDlg::Ok() {
    auto* const edit = UI() != nullptr
                           ? UI()->FindControlAs<Ctl2D::CCtlEdit>("playername")
                           : nullptr;
    m_name = edit != nullptr ? edit->GetTextEngine()->GetText() : std::string();
    if (m_name.empty()) {
        GameMessageBox(1, Gbk("请选择邀请对象"));
        return;
    }
    CMsg msg(MSG_FRIEND_ADD);
    msg << LobbySentName(m_name, LOBBY_FRIEND_NAME_BYTES);
    GameSend(msg, 1);
    NoteFriendRequestSent();
    Close();
}

void CAddFriendDlg::OnOkClick(int32_t, Ctl2D::CCtlEventSink*, uint32_t) {
    Ok();
}
