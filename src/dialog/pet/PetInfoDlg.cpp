#include "dialog/pet/PetInfoDlg.h"

#include "platform/LogMgr.h"

void CPetInfoDlg::Create() {
    MRV_LOG_INFO("the partner-pet dialog is not built yet; it closes");
    MarkClosed();
}
