#include "dialog/activity/ChinbangDlg.h"

#include "platform/LogMgr.h"

void CChinbangDlg::Create() {
    MRV_LOG_INFO("the wings-growth dialog is not built yet; it closes");
    MarkClosed();
}
