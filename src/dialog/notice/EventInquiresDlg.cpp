#include "dialog/notice/EventInquiresDlg.h"

#include "platform/LogMgr.h"

void CEventInquiresDlg::Create() {
    MRV_LOG_INFO("the event inquiry dialog is not built yet; it closes");
    MarkClosed();
}
