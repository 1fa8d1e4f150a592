#include "dialog/activity/ExchangeAwardDlg.h"

#include "platform/LogMgr.h"

void CExchangeAwardDlg::Create() {
    MRV_LOG_INFO("the award exchange dialog is not built yet; it closes");
    MarkClosed();
}
