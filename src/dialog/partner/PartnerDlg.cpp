#include "dialog/partner/PartnerDlg.h"

#include "MrvUIMgr.h"
#include "dialog/FeatureDialogLayout.h"

CPartnerDlg::~CPartnerDlg() {
    if (g_pMrvUIMgr != nullptr && IsCreated()) {
        g_pMrvUIMgr->CloseDialogLayout();
    }
}

void CPartnerDlg::Create() {
    if (!LoadFeatureDialog(*this, LAYOUT)) {
        return;
    }
    BindFeatureCancel(*this, "Partner_Btn_Close");
    m_closed = 0;
}
