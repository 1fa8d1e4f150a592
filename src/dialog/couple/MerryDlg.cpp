#include "dialog/couple/MerryDlg.h"

#include "dialog/FeatureDialogLayout.h"
#include "platform/LogMgr.h"

void CMerryDlg::Create() {
    MRV_LOG_INFO("the marriage dialog is not built yet; it closes");
    MarkClosed();
}

void CMerryDlg::OnRingButton(Ctl2D::CCtlEventSink* /*sender*/) {
    ToggleFeatureList("Ring_List");
}
