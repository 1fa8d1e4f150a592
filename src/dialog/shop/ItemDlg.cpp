/*
 * Logs a line and closes the dialog as soon as it is created.
 */
#include "dialog/shop/ItemDlg.h"

#include "platform/LogMgr.h"

void CItemDlg::Create() {
    MRV_LOG_INFO("the item dialog is not built yet; it closes");
    MarkClosed();
}
