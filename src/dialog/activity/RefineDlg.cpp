/*
 * Closes the dialog as soon as it is created, after logging why.
 */
#include "dialog/activity/RefineDlg.h"

#include "platform/LogMgr.h"

void CRefineDlg::Create() {
    MRV_LOG_INFO("the alchemy dialog is not built yet; it closes");
    MarkClosed();
}
