/*
 * Ties m_miniGameOpen to the object's lifetime: the constructor sets it and the destructor clears
 * it, so the mark outlasts Create's MarkClosed until the dialog is deleted.
 */
#include "dialog/garden/GardenStandIns.h"

#include "StateMgr.h"
#include "platform/LogMgr.h"

CWormGameDlg::CWormGameDlg(int32_t potOrValue, uint8_t co) : m_potOrValue(potOrValue), m_co(co) {
    if (g_pStateMgr != nullptr) {
        g_pStateMgr->m_miniGameOpen = 1;
    }
}

CWormGameDlg::~CWormGameDlg() {
    if (g_pStateMgr != nullptr) {
        g_pStateMgr->m_miniGameOpen = 0;
    }
}

void CWormGameDlg::Create() {
    MRV_LOG_INFO("the worm game is not built yet; it closes");
    MarkClosed();
}
