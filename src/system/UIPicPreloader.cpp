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
    m_running = true;
}

void CUIPicPreloader::Stop() {
    m_stopRequest = true;
    m_running     = false;
}

int32_t CUIPicPreloader::GetGroupStatus(int32_t group) const {
    return group >= 0 && group < PRELOAD_GROUP_COUNT ? m_status[group].load() : PRELOAD_IDLE;
}

void CUIPicPreloader::SetGroupStatus(int32_t group, int32_t status) {
    if (group >= 0 && group < PRELOAD_GROUP_COUNT) {
        m_status[group] = status;
    }
}
