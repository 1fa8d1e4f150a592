/*
 * Opening the dialog writes a log line and marks it closed.
 */
#include "dialog/couple/BabyInfoDlg.h"

#include "platform/LogMgr.h"

void CBabyInfoDlg::Create() {
    MRV_LOG_INFO("the baby information dialog is not built yet; it closes");
    MarkClosed();
}
