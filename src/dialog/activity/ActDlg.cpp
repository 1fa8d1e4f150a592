#include "dialog/activity/ActDlg.h"

#include "2DControl/CtlButton.h"
#include "MrvUIMgr.h"
#include "dialog/FeatureDialogLayout.h"
#include "gamedata/GameLinks.h"
#include "net/Msg.h"
#include "net/MsgIds.h"
#include "platform/LogMgr.h"

namespace {

void SendChoice(int32_t tab, int32_t second, int32_t third) {
    CMsg msg(MSG_ACT_PRIZE_CHOICE);
    msg.WriteData(&tab, 4).WriteData(&second, 4).WriteData(&third, 4);
    GameSend(msg, 1);
}

}  // namespace

CActDlg::~CActDlg() {
    if (g_pMrvUIMgr != nullptr && IsCreated()) {
        g_pMrvUIMgr->CloseDialogLayout();
    }
}

int32_t CActDlg::AwardChoice(bool first, bool second, bool third) {
    if (first) {
        return 0;
    }
    if (second) {
        return 1;
    }
    return third ? 2 : 0;
}

void CActDlg::Create() {
    m_tab        = 0;
    m_prizeIndex = 0;
    if (!LoadFeatureDialog(*this, LAYOUT)) {
        return;
    }
    BindFeatureCancel(*this, "Act_Btn_Close");
    const auto bind = [this](const char* name, auto action) {
        if (Ctl2D::CCtlEventSink* const control = g_pMrvUIMgr->FindControl(name)) {
            control->m_onCommand.Add(NewDelegateFn<int32_t, Ctl2D::CCtlEventSink*, uint32_t>(
                [this, action](int32_t, Ctl2D::CCtlEventSink*, uint32_t) { action(*this); }));
        }
    };
    bind("act1", [](CActDlg& d) { d.SelectTab(0); });
    bind("act2", [](CActDlg& d) { d.SelectTab(1); });
    bind("prev", [](CActDlg& d) { d.StepPrize(-1); });
    bind("next", [](CActDlg& d) { d.StepPrize(1); });
    bind("confirmChange", [](CActDlg& d) { d.OnConfirmChange(); });
    bind("AwardSP", [](CActDlg& d) { d.OnAwardSP(); });
    for (size_t i = 0; i < CHOICES; ++i) {
        const std::string name = "itemChoose" + std::to_string(i + 1);
        m_choices[i] = g_pMrvUIMgr->FindControlAs<Ctl2D::CCtl3StateButton>(name);
        if (m_choices[i] != nullptr) {
            m_choices[i]->SetChecked(i == 0);
        }
    }
    m_closed = 0;
}

void CActDlg::OnMsg(CMsg* msg) {
    if (msg != nullptr && msg->GetID() == MSG_ITEM_LIST_APPEND) {
        OnItemListAck(*msg);
    }
}

void CActDlg::SelectTab(int32_t tab) {
    m_tab        = tab;
    m_prizeIndex = 0;
}

void CActDlg::StepPrize(int32_t step) {
    m_prizeIndex = std::max(0, m_prizeIndex + step);
}

void CActDlg::OnConfirmChange() {
    SendChoice(m_tab, m_prizeIndex, m_prizeKind);
}

void CActDlg::OnAwardSP() {
    const auto checked = [this](size_t i) {
        return m_choices[i] != nullptr && m_choices[i]->IsChecked();
    };
    const int32_t choice = AwardChoice(checked(0), checked(1), checked(2));
    SendChoice(m_tab, m_prizeIndex * 3 + choice, 0);
}

void CActDlg::OnItemListAck(CMsg& msg) {
    // The owned-item list has read the message first; a short one it refused changes nothing.
    if (g_pMyItemList == nullptr || !g_pMyItemList->IsLastAppendWhole()) {
        MRV_LOG_WARNING("item list %u was not taken by the owned items; letters kept", msg.GetID());
        return;
    }
    m_letters.clear();
    m_letterCounts.fill(0);
    for (const CMyItem& item : g_pMyItemList->GetLastAppended()) {
        const int32_t letter = item.code - FIRST_LETTER;
        if (letter < 0 || letter >= static_cast<int32_t>(LETTERS)) {
            continue;
        }
        m_letters.push_back(item);
        m_letterCounts[static_cast<size_t>(letter)] = item.count;  // a later one replaces it
    }
}
