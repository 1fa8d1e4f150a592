/*
 * Ties the lifetimes of the frame timer, the clock and the connection together, publishing their
 * holder through a global that stays null until one is constructed.
 */
#include "net/InstanceMgr.h"

#include <cstdint>
#include <iterator>

CInstanceMgr* g_pInstanceMgr = nullptr;

bool IsGameConnected() {
    return g_pInstanceMgr != nullptr && g_pInstanceMgr->GetNetHandler() != nullptr &&
           g_pInstanceMgr->GetNetHandler()->IsConnected();
}

namespace {

// The messages the server expects enciphered.
constexpr uint32_t ENCIPHERED_IDS[] = {1000, 1007, 1002, 1009, 1004, 10001, 2041,
                                       2039, 2066, 1011, 1013, 1015, 1006,  2029};

}  // namespace

CInstanceMgr::CInstanceMgr() {
    g_pInstanceMgr = this;
    m_normalTimer  = CreateNormalTimer();
    m_localTime    = CreateLocalTime();
    SetNormalTime(m_normalTimer.get());
    m_netHandler = CreateWirelink();
    SetEncMsgId(ENCIPHERED_IDS, static_cast<int>(std::size(ENCIPHERED_IDS)));
}

CInstanceMgr::~CInstanceMgr() {
    // The connection may still hold the timer; it goes first.
    m_netHandler.reset();
    // Takes back the raw pointer the constructor handed out, before the timer behind it is
    // destroyed.
    SetNormalTime(nullptr);
    m_normalTimer.reset();
    m_localTime.reset();
    // If a newer instance has replaced this one in the global, its pointer stays.
    if (g_pInstanceMgr == this) {
        g_pInstanceMgr = nullptr;
    }
}
