/*
 * Create binds no controls, just logs and marks the dialog closed.
 */
#include "dialog/couple/CarnieDlg.h"

#include "platform/LogMgr.h"

void CCarnieDlg::Create() {
    MRV_LOG_INFO("the carnival hub dialog is not built yet; it closes");
    MarkClosed();
}
