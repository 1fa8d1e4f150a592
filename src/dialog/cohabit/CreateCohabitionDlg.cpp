#include "dialog/cohabit/CreateCohabitionDlg.h"

#include "platform/LogMgr.h"

void CCreateCohabitionDlg::Create() {
    MRV_LOG_INFO("the shared-house creation dialog is not built yet; it closes");
    MarkClosed();
}
