// The satisfaction purchase. The question names the company's satisfaction, so without a
// company on screen it is not asked; the purchase spends M coins and goes through the guard.

#include "dialog/agency/ApproveDlg.h"

#include <string>

#include "dialog/FeatureDialogLayout.h"
#include "dialog/agency/AgencyDialogs.h"
#include "dialog/notice/NoticeDlg.h"
#include "dialog/task/TaskDialogs_local.h"
#include "gamedata/agency/VevivStarCompany.h"
#include "gamedata/player/SecurityPassword.h"
#include "net/Msg.h"
#include "net/MsgIds.h"

// Lets the player pick one of the satisfaction packages and buy it after a confirming question.
// ChoosePackage keeps a single box checked and stores its index, OnAccept builds the question, and
// OnAcceptAnswer sends the stored index as one byte. The destructor closes the question if it is
// still open, so the box does not outlast the dialog that asked it.
CApproveDlg::~CApproveDlg() {
    CloseOwnAgencyBox(m_question);
}

void CApproveDlg::RegisterHandlers() {
    SetAgencyDialogEffects(*this);
}

void CApproveDlg::CreateLayout() {
    if (!LoadFeatureDialog(*this, LAYOUT)) {
        return;
    }
    BindDialogClose(*this, "Btn_ApproveClose");
    dailyui::Bind("Btn_ApproveAccept", [this] { OnAccept(); });
    for (int32_t i = 0; i < PACKAGES; ++i) {
        dailyui::Bind("Chk_Item_" + std::to_string(i), [this, i] { ChoosePackage(i); });
    }
    // Checks the first box and clears the others, so the boxes on screen agree with m_package
    // before the first click.
    ChoosePackage(0);
}

void CApproveDlg::ChoosePackage(int32_t package) {
    if (package < 0 || package >= PACKAGES) {
        return;
    }
    for (int32_t i = 0; i < PACKAGES; ++i) {
        dailyui::Check("Chk_Item_" + std::to_string(i), i == package);
    }
    m_package = package;
}

void CApproveDlg::OnAccept() {
    const CStarCompanyInfo* const company =
        g_pVevivStarCompany != nullptr ? g_pVevivStarCompany->CurrentCompany() : nullptr;
    if (company == nullptr) {
        return;
    }
    const std::string text = Gbk("当前满意值为") + std::to_string(company->satisfaction) +
                             Gbk(", 是否需要购买满意值?");
    m_question = AskAgencyQuestion(*this, text, [this] { OnAcceptAnswer(NOTICE_YES); });
}

void CApproveDlg::OnAcceptAnswer(int32_t answer) {
    if (answer != NOTICE_YES) {
        return;
    }
    CMsg          msg(MSG_AGENCY_BUY_SATISFACTION);
    // The index is read when Yes arrives, not when the question opened. It goes out counted from
    // 0, so the third package is sent as 2; ChoosePackage's range check keeps it below PACKAGES
    // and the narrowing to one byte loses nothing.
    const uint8_t package = static_cast<uint8_t>(m_package);
    msg.WriteData(&package, sizeof package);
    CSecurityPassword::GetInstance().Send(msg, 1);
}
