#include "dialog/house/CohabitationDlg.h"

#include "platform/LogMgr.h"

CCohabitationDlg::CCohabitationDlg()  = default;
CCohabitationDlg::~CCohabitationDlg() = default;

void CCohabitationDlg::Create() {
    MRV_LOG_INFO("the house decoration dialog is not built yet; it closes");
    MarkClosed();
}

void CCohabitationDlg::OnMsg(CMsg* /*msg*/) {}
