#include "dialog/garden/GardenStandIns.h"

#include "platform/LogMgr.h"

CGardenStandInDlg::CGardenStandInDlg(const char* what) : m_what(what) {}

void CGardenStandInDlg::Create() {
    MRV_LOG_INFO("the %s dialog is not built yet; it closes", m_what);
    MarkClosed();
}
