#include "dialog/activity/PiecesDlg.h"

#include "platform/LogMgr.h"

void CPiecesDlg::Create() {
    MRV_LOG_INFO("the puzzle-pieces dialog is not built yet; it closes");
    MarkClosed();
}
