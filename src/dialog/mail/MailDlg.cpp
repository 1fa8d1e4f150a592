#include "dialog/mail/MailDlg.h"

#include "platform/LogMgr.h"

void CMailDlg::Create() {
    MRV_LOG_INFO("the mail dialog is not built yet; it closes");
    MarkClosed();
}
