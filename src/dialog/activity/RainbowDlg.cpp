/*
 * Closes the dialog on creation, logging why, and builds no controls.
 */
#include "dialog/activity/RainbowDlg.h"

#include "platform/LogMgr.h"

void CRainbowDlg::Create() {
    MRV_LOG_INFO("the rainbow task dialog is not built yet; it closes");
    MarkClosed();
}
