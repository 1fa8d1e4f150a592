#include "dialog/house/HousePlayerDlg.h"

#include "platform/LogMgr.h"

CHousePlayerDlg::CHousePlayerDlg()  = default;
CHousePlayerDlg::~CHousePlayerDlg() = default;

void CHousePlayerDlg::Create() {
    MRV_LOG_INFO("the house music player is not built yet; it closes");
    MarkClosed();
}

void CHousePlayerDlg::OnMsg(CMsg* /*msg*/) {}
