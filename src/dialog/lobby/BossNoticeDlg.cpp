#include "dialog/lobby/BossNoticeDlg.h"

#include "dialog/lobby/LobbyDialogs_local.h"

CBossNoticeDlg::~CBossNoticeDlg() {
    if (UI() != nullptr) {
        if (IsCreated()) {
            CloseOwnDialogLayout();
        }
    }
}

void CBossNoticeDlg::Create() {
    if (!LoadLobbyDialog(*this, LAYOUT)) {
        return;
    }
    BindFeatureCancel(*this, "TheBossDlg_Btn_OK");
    m_closed = 0;
}
