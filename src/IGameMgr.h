#pragma once

// The game manager as the root's lower files see it: the system root's main loop runs its
// frames through it, the state manager asks it for screenshots and capture, the UI manager for
// the local time. The game manager (src/MrvGameMgr.h) implements it and registers itself while
// it lives.

#include <cstdint>
#include <ctime>
#include <string>

#include "platform/LocalTime.h"

class IGameMgr;
extern IGameMgr* g_pGameMgr;

class IGameMgr {
public:
    IGameMgr() { g_pGameMgr = this; }
    virtual ~IGameMgr() {
        if (g_pGameMgr == this) {
            g_pGameMgr = nullptr;
        }
    }
    IGameMgr(const IGameMgr&)            = delete;
    IGameMgr& operator=(const IGameMgr&) = delete;

    virtual void Initialize()                                                        = 0;
    virtual void Release()                                                           = 0;
    void         Update() {  // one frame
        Step();
        Draw();
    }
    virtual void Step()                                                              = 0;
    virtual void Draw()                                                              = 0;
    virtual bool Screenshot(const std::string& folder, const std::string& extension) = 0;
    virtual void SetCaptureMode(uint8_t capture)                                     = 0;
    // The local time that dated screens show and screenshots are named by.
    virtual std::tm GetLocalTimeNow() const { return LocalTimeNow(); }
};
