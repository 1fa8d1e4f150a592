#pragma once

// Holder of the frame timer, the program clock and the network connection. Every sender of the
// client reaches the server through the connection held here; the program clock paces
// animations, time-outs and the heartbeat everywhere.

#include <memory>

#include "net/NetHandler.h"
#include "platform/LocalTime.h"

class CInstanceMgr;
extern CInstanceMgr* g_pInstanceMgr;

// Whether the game's connection to the server is up.
bool IsGameConnected();

class CInstanceMgr {
public:
    CInstanceMgr();
    ~CInstanceMgr();
    CInstanceMgr(const CInstanceMgr&)            = delete;
    CInstanceMgr& operator=(const CInstanceMgr&) = delete;

    INormalTimer* GetNormalTimer() const { return m_normalTimer.get(); }
    ILocalTime*   GetLocalTime() const { return m_localTime.get(); }
    INetHandler*  GetNetHandler() const { return m_netHandler.get(); }
    // Replaces the connection (tests put a scripted one in its place).
    void SetNetHandler(std::unique_ptr<INetHandler> handler) { m_netHandler = std::move(handler); }

private:
    std::unique_ptr<INormalTimer> m_normalTimer;
    std::unique_ptr<ILocalTime>   m_localTime;
    std::unique_ptr<INetHandler>  m_netHandler;
};
