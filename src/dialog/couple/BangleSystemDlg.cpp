/*
 * Create loads no layout: it logs and marks the dialog closed.
 */
#include "dialog/couple/BangleSystemDlg.h"

#include "platform/LogMgr.h"

void CBangleSystemDlg::Create() {
    MRV_LOG_INFO("the bangle smithing dialog is not built yet; it closes");
    MarkClosed();
}
