#include "system/UIPicPreloader.h"

CUIPicPreloader* g_pUIPicPreloader = nullptr;

CUIPicPreloader::CUIPicPreloader() {
    g_pUIPicPreloader = this;
}

CUIPicPreloader::~CUIPicPreloader() {
    if (g_pUIPicPreloader == this) {
        g_pUIPicPreloader = nullptr;
    }
}

void CUIPicPreloader::Start() {
    m_stopRequest = false;
}

void CUIPicPreloader::Stop() {
    m_stopRequest = true;
}

void CUIPicPreloader::OnStateLoaded() {
    m_changePending = 0;
    if (m_currentGroup == 1) {
        SetGroupStatus(2, PRELOAD_REQUESTED);
    }
}

int32_t CUIPicPreloader::GetGroupStatus(int32_t group) const {
    return IsGroup(group) ? m_status[group].load() : PRELOAD_IDLE;
}

void CUIPicPreloader::SetGroupStatus(int32_t group, int32_t status) {
    if (IsGroup(group)) {
        m_status[group] = status;
    }
}
