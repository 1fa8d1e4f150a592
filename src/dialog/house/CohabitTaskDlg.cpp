/*
 * Logs a notice and marks the dialog closed while creating it.
 */
#include "dialog/house/CohabitTaskDlg.h"

#include "platform/LogMgr.h"

void CCohabitTaskDlg::Create() {
    MRV_LOG_INFO("the cohabitation task dialog is not built yet; it closes");
    MarkClosed();
}
