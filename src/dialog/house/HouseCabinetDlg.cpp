#include "dialog/house/HouseCabinetDlg.h"

#include "platform/LogMgr.h"

void CHouseCabinetDlg::Create() {
    MRV_LOG_INFO("the house wardrobe dialog is not built yet; it closes");
    MarkClosed();
}
