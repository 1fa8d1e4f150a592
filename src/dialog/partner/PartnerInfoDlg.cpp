#include "dialog/partner/PartnerInfoDlg.h"

#include <algorithm>

#include "MrvUIMgr.h"
#include "dialog/FeatureDialogLayout.h"
#include "dialog/notice/NoticeDlg.h"
#include "gamedata/PartnerMgr.h"
#include "platform/Gbk.h"
#include "platform/LogMgr.h"

CPartnerInfoDlg::~CPartnerInfoDlg() {
    if (g_pMrvUIMgr != nullptr && IsCreated()) {
        g_pMrvUIMgr->CloseDialogLayout();
    }
}

void CPartnerInfoDlg::Create() {
    if (!LoadFeatureDialog(*this, LAYOUT)) {
        return;
    }
    BindFeatureCancel(*this, "PartnerInfo_Btn_Close");
    m_closed = 0;
}

void CPartnerInfoDlg::ShowPrizesEndingAt(uint16_t last) {
    const size_t count = g_pPartnerMgr != nullptr ? g_pPartnerMgr->GetPrizeList().size() : 0;
    const auto   top   = static_cast<uint16_t>(count > FIRST_LAST ? count - 1 : FIRST_LAST);
    m_lastVisible      = std::clamp<uint16_t>(last, FIRST_LAST, top);
}

void CPartnerInfoDlg::OnExchange(int32_t cell) {
    m_selectedOffset = cell >= 0 && cell < VISIBLE_CELLS ? VISIBLE_CELLS - 1 - cell : -1;
    if (m_selectedOffset < 0 || g_pMrvUIMgr == nullptr) {
        return;
    }
    g_pMrvUIMgr->OpenMessageBox(3, 0, 0, 0);
    g_pMrvUIMgr->SetMessageString(Gbk("确定要兑换这个奖品吗？"));
    if (CNoticeDlg* const box = g_pMrvUIMgr->GetMessageBox()) {
        box->m_onAnswer.Add(NewDelegateFn<int32_t>(
            [life = GetLife()](int32_t answer) {
                if (const auto self = life.lock()) {
                    static_cast<CPartnerInfoDlg*>(*self)->OnExchangeAnswer(answer);
                }
            }));
    }
}

void CPartnerInfoDlg::OnExchangeAnswer(int32_t answer) {
    if (answer != NOTICE_OK || m_selectedOffset < 0 || g_pPartnerMgr == nullptr) {
        return;
    }
    const int32_t index = static_cast<int32_t>(m_lastVisible) - m_selectedOffset;
    const auto&   list  = g_pPartnerMgr->GetPrizeList();
    if (index < 0 || static_cast<size_t>(index) >= list.size()) {
        MRV_LOG_WARNING("partner prize %d is outside the %zu prizes; nothing exchanged", index,
                        list.size());
        return;
    }
    CPartnerMgr::RequestPrizeExchange(list[static_cast<size_t>(index)]);
}
