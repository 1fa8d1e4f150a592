#include "dialog/house/CohabitHouseInfoDlg.h"

#include "platform/LogMgr.h"

void CCohabitHouseInfoDlg::Create() {
    MRV_LOG_INFO("the shared-house information dialog is not built yet; it closes");
    MarkClosed();
}
