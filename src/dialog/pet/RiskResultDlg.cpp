#include "dialog/pet/RiskResultDlg.h"

#include <cstdio>

#include "2DControl/CtlListCtrl.h"
#include "MrvUIMgr.h"
#include "dialog/FeatureDialogLayout.h"

CRiskResultDlg::CRiskResultDlg(int32_t count, const std::array<int32_t, SLOTS>& codes)
    : m_count(count), m_codes(codes) {}

CRiskResultDlg::~CRiskResultDlg() {
    if (g_pMrvUIMgr != nullptr && IsCreated()) {
        g_pMrvUIMgr->CloseDialogLayout();
    }
}

void CRiskResultDlg::Create() {
    if (!LoadFeatureDialog(*this, LAYOUT)) {
        return;
    }
    BindFeatureCancel(*this, "RiskResult_Btn_OK");
    // One item picture per loot slot; an empty slot shows nothing.
    for (size_t slot = 0; slot < SLOTS; ++slot) {
        char name[24];
        std::snprintf(name, sizeof name, "RiskResult_Item%zu", slot);
        if (Ctl2D::CCtlEventSink* const cell = g_pMrvUIMgr->FindControl(name)) {
            cell->Show(static_cast<int32_t>(slot) < m_count && m_codes[slot] != 0);
        }
    }
    m_closed = 0;
}
