#include "dialog/StandInDlg.h"

#include "platform/LogMgr.h"

void CStandInDlg::Create() {
    MRV_LOG_INFO("the %s dialog is not built yet; it closes", m_what);
    MarkClosed();
}
