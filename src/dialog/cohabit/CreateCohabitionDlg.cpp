#include "dialog/cohabit/CreateCohabitionDlg.h"

#include "dialog/FeatureDialogLayout.h"
#include "dialog/cohabit/CohabitDialogs_local.h"
#include "platform/LogMgr.h"
#include "platform/MrvException.h"

CCreateCohabitionDlg::CCreateCohabitionDlg() {
    SetEffectFlags(true, true, true);
}

CCreateCohabitionDlg::~CCreateCohabitionDlg() {
    cohabit::CloseDialogLayout(*this, {});  // it opens no box
    m_invite = 0;
    m_board  = 0;
}

void CCreateCohabitionDlg::Create() {
    if (g_pUIPicMgr != nullptr) {
        try {
            g_pUIPicMgr->LoadPics(PICTURES);
        } catch (const CMrvException& e) {
            MRV_LOG_WARNING("the shared-house chooser shows without its pictures: %s", e.what());
        }
    }
    if (!LoadFeatureDialog(*this, LAYOUT)) {
        return;
    }
    cohabit::Bind("invition", [this] { OnInvite(); });
    cohabit::Bind("collection", [this] { OnCollection(); });
    SetCancelControl(cohabit::Bind("close", [this] { OnCloseButton(); }));
}

void CCreateCohabitionDlg::OnInvite() {
    m_invite = 1;
    Close();
}

void CCreateCohabitionDlg::OnCollection() {
    m_board = 1;
    Close();
}

void CCreateCohabitionDlg::OnCloseButton() {
    Close();
}
