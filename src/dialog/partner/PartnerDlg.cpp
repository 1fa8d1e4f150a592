/*
 * Lets the player check a partner team's name and create a team with it. Both buttons read the
 * same edit field, and requests go out through the partner manager. Answers return in OnMsg, which
 * takes the outcome from the manager instead of the message, so the manager must have handled the
 * message before this dialog sees it.
 */
#include "dialog/partner/PartnerDlg.h"

#include "dialog/FeatureDialogLayout.h"
#include "dialog/IUIHost.h"
#include "dialog/partner/PartnerUi_local.h"
#include "gamedata/chat/WordFilter.h"
#include "gamedata/pet/PartnerMgr.h"
#include "net/Msg.h"
#include "net/MsgIds.h"
#include "platform/Gbk.h"
#include "platform/LogMgr.h"
#include "platform/MrvException.h"
#include "system/UIPicMgr.h"

namespace {

// The word filter's replacement symbols: a filtered name holding one is refused.
constexpr std::string_view kPartnerNameSymbols = "*$#@%|~^";

CWordFilter& PartnerNameFilter() {
    static CWordFilter filter;  // one for the run, as its rotation goes on between names
    return filter;
}

}  // namespace

CPartnerDlg::CPartnerDlg() {
    SetEffectFlags(true, true, true);
}

CPartnerDlg::~CPartnerDlg() {
    // The confirmation's callback holds this dialog's pointer, so its box must be gone before the
    // object is.
    partnerui::CloseBoxes(*this);
    if (UI() != nullptr && IsCreated()) {
        CloseOwnDialogLayout();
    }
}

void CPartnerDlg::Create() {
    if (g_pUIPicMgr != nullptr) {
        try {
            g_pUIPicMgr->LoadPics("Partner\\PartnerDlg\\");  // once; later loads find it loaded
        } catch (const CMrvException& e) {
            MRV_LOG_WARNING("the partner dialog shows without its pictures: %s", e.what());
        }
    }
    if (!LoadFeatureDialog(*this, LAYOUT)) {
        return;
    }
    partnerui::Bind(*this, partnerui::Find("check_name"), [this] { OnCheckName(); });
    partnerui::Bind(*this, partnerui::Find("create_group"), [this] { OnCreateButton(); });
    // The same control closes the dialog and serves as its cancel control; without it in the
    // layout neither is set.
    if (Ctl2D::CCtlEventSink* const close = partnerui::Find("close")) {
        partnerui::Bind(*this, close, [this] { Close(); });
        SetCancelControl(close);
    }
}

void CPartnerDlg::OnCheckName() {
    const std::string typed = partnerui::EditText("group_name");
    if (typed.empty()) {
        partnerui::Notice(Gbk("队伍名称不能为空！"));
        return;
    }
    const std::string filtered = PartnerNameFilter().Filter(typed);
    // A name is refused when the filter replaced part of it, and also when the player typed one of
    // these symbols and the filter left it there. What passes is sent in its filtered form.
    if (filtered.find_first_of(kPartnerNameSymbols) != std::string::npos) {
        partnerui::Notice(Gbk("您所输入的队伍名称不合法，请重新输入！"));
        return;
    }
    if (g_pPartnerMgr != nullptr) {
        g_pPartnerMgr->SendCheckTeamName(filtered);
    }
}

void CPartnerDlg::OnCreateButton() {
    // No filter here: the server refuses an illegal name with 12003 -1.
    m_teamName = partnerui::EditText("group_name");
    // The name is stored before the question is asked, because the answer comes later and must
    // create the name shown in the box, not what the field holds by then.
    if (m_teamName.empty()) {
        partnerui::Notice(Gbk("队伍名称不能为空！"));
        return;
    }
    partnerui::Ask(*this, partnerui::BOX_CONFIRM,
                   Gbk("队伍名称：") + m_teamName + Gbk("\n\n确定要创建吗？"),
                   [this](int32_t button) { OnCreateConfirm(button); });
}

// Any answer but OK sends nothing and leaves the dialog open.
void CPartnerDlg::OnCreateConfirm(int32_t button) {
    if (button == partnerui::ANSWER_OK && g_pPartnerMgr != nullptr) {
        g_pPartnerMgr->SendCreateTeam(m_teamName);
    }
}

void CPartnerDlg::OnMsg(CMsg* msg) {
    if (msg == nullptr || g_pPartnerMgr == nullptr) {
        return;
    }
    const uint16_t id = msg->GetID();
    if (id != MSG_PARTNER_CHECK_NAME_ACK && id != MSG_PARTNER_MONEY) {
        return;
    }
    // A refusal shows the manager's text and keeps the dialog open, so another name can be tried.
    if (g_pPartnerMgr->GetLastResult() != 0) {
        partnerui::Notice(g_pPartnerMgr->GetStatusText());
        return;
    }
    if (id == MSG_PARTNER_CHECK_NAME_ACK) {
        partnerui::Notice(Gbk("您所输入的队伍名称可以使用！"));
    } else {
        // Only a creation closes the dialog; a free name still has to be confirmed through the
        // create button.
        partnerui::Notice(Gbk("搭档队伍创建成功！"));
        Close();
    }
}
