/*
 * Fills an edit box with the current family announcement and, on save, sends the box's text and
 * closes at once, without waiting for the reply.
 */
#include "dialog/family/AfficheAmendDlg.h"

#include "dialog/FeatureDialogLayout.h"
#include "dialog/family/FamilyDialog_local.h"
#include "gamedata/family/FamilyMgr.h"
#include "net/MsgIds.h"

using namespace familydlg;

CAfficheAmendDlg::CAfficheAmendDlg() = default;

CAfficheAmendDlg::~CAfficheAmendDlg() {
    if (UI() != nullptr && IsCreated()) {
        CloseOwnDialogLayout();
    }
}

void CAfficheAmendDlg::Create() {
    if (!LoadFeatureDialog(*this, "AfficheAmend\\AfficheAmend.xml")) {
        return;
    }
    Show("WinMain", true);
    Bind("save", [this] { OnSaveClick(); });
    // Escape presses "cancel", as a person would.
    BindFeatureCancel(*this, "cancel");
    // Filled once, on opening; without a family manager the box starts empty.
    SetEditText("amendaffiche",
                g_pFamilyMgr != nullptr ? g_pFamilyMgr->m_current.announcement : std::string());
    if (auto* const edit = Find<Ctl2D::CCtlEdit>("amendaffiche")) {
        SetEditFocus(*edit);
    }
}

void CAfficheAmendDlg::OnSaveClick() {
    CMsg msg(MSG_FAMILY_ANNOUNCEMENT_SAVE);
    // The text is not checked here, so an empty box sends an empty announcement.
    msg << EditText("amendaffiche");
    Send(msg, 0);
    Close();
}
