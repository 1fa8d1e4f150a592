#include "dialog/house/HouseTvDlg.h"

#include "platform/LogMgr.h"

CHouseTvDlg::CHouseTvDlg()  = default;
CHouseTvDlg::~CHouseTvDlg() = default;

void CHouseTvDlg::Create() {
    MRV_LOG_INFO("the house television is not built yet; it closes");
    m_playRequested = 0;
    MarkClosed();
}
