#pragma once

// The 2D background of the current state (UI layer 0). It follows every state request beside
// the state manager. So far it only keeps the ids: the backgrounds themselves need the picture
// manager and the UI layers.

#include <cstdint>

#include "InstanceMgr.h"
#include "net/NetHandler.h"

class CBackgroundMgr;
inline CBackgroundMgr* g_pBackgroundMgr = nullptr;

class CBackgroundMgr {
public:
    CBackgroundMgr() { g_pBackgroundMgr = this; }
    ~CBackgroundMgr() {
        if (g_pBackgroundMgr == this) {
            g_pBackgroundMgr = nullptr;
        }
    }
    CBackgroundMgr(const CBackgroundMgr&)            = delete;
    CBackgroundMgr& operator=(const CBackgroundMgr&) = delete;

    // Dropped while disconnected, as the state manager drops it.
    void RequestState(int32_t id) {
        const bool connected = g_pInstanceMgr != nullptr &&
                               g_pInstanceMgr->GetNetHandler() != nullptr &&
                               g_pInstanceMgr->GetNetHandler()->IsConnected();
        if (connected || id == 1) {
            m_requestedId = id;
        }
        if (id == 17 && m_currentId == 1) {
            m_requestedId = 17;
        }
    }
    void Start() { RequestState(1); }
    void Update() {
        if (m_requestedId != 0 && m_requestedId != m_currentId) {
            m_previousId  = m_currentId;
            m_currentId   = m_requestedId;
            m_requestedId = 0;
        }
    }

    int32_t GetCurrentId() const { return m_currentId; }
    int32_t GetRequestedId() const { return m_requestedId; }

private:
    int32_t m_currentId   = 0;
    int32_t m_requestedId = 0;
    int32_t m_previousId  = 0;
};
