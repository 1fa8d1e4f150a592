#include "dialog/house/HouseCabinetDlg.h"

#include "MrvUIMgr.h"
#include "dialog/FeatureDialogLayout.h"
#include "platform/LogMgr.h"

void CHouseCabinetDlg::Create() {
    MRV_LOG_INFO("the house wardrobe dialog is not built yet; it closes");
    MarkClosed();
}

void CHouseCabinetDlg::OnNotRenew(Ctl2D::CCtlEventSink* /*sender*/) {
    if (g_pMrvUIMgr == nullptr) {
        return;
    }
    if (Ctl2D::CCtlEventSink* const renew = g_pMrvUIMgr->FindControl("RenewWin")) {
        renew->Show(false);
    }
    if (Ctl2D::CCtlEventSink* const cabinet = g_pMrvUIMgr->FindControl("HouseCabinetWin")) {
        cabinet->Show(true);
        cabinet->Enable(true);
    }
}

void CHouseCabinetDlg::OnPriceButton(Ctl2D::CCtlEventSink* /*sender*/) {
    ToggleFeatureList("price_list");
}
