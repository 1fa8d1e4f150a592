#pragma once

// What the states need of the state manager, and of the root behind it: the requests and the
// way out, the previous and requested ids, the hall's kept scene, the flags the states leave one
// another, the background that follows a request, the quit prompt and the game manager's
// screenshots and capture. The state manager (a root class) implements it and registers itself
// with the state base (IState::States()), so that the states do not depend on the root; the UI
// manager, below the state manager, asks it for the state that runs. Every caller checks the
// host: states also live without a state manager (tests).

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "dialog/IStateHost.h"

class CStageScene;
class IState;

class IStateMgrHost : public IStateHost {
public:
    static constexpr size_t POPUP_SLOTS = 4;

    // Asks for a switch at the next update. Callers also tell the background (RequestBackground).
    virtual void RequestState(int32_t id) = 0;
    // A screen's way out: false, and nothing asked, when the state table holds no state it
    // leads to (the hall under a redirect); else the switch, the background told when asked.
    virtual bool RequestWayOut(int32_t id, bool background) = 0;
    // Whether a state class exists for the id.
    virtual bool    IsStateAvailable(int32_t id) const = 0;
    virtual int32_t GetPreviousId() const              = 0;
    virtual int32_t GetRequestedId() const             = 0;
    // The state that runs, null between states; and whether it still loads its screen (the UI
    // manager then gives it no input).
    virtual IState* GetState() const       = 0;
    virtual bool    IsStateLoading() const = 0;

    void SetHallPage(int32_t page) { m_hallPage = page; }
    // The hall's stage scene, kept across the hall's visits and the states it lends it to.
    virtual CStageScene* GetHallScene() const                             = 0;
    virtual void         SetHallScene(std::unique_ptr<CStageScene> scene) = 0;

    // The background manager follows the request; nothing without one.
    virtual void RequestBackground(int32_t id) = 0;
    // The quit prompt in its pop-up slot, unless it stands there already.
    virtual void OpenQuitPrompt() = 0;
    // The game manager's: false, and nothing saved, without one.
    virtual bool Screenshot(const std::string& folder, const std::string& extension) = 0;
    virtual void SetCaptureMode(uint8_t capture)                                     = 0;

    // The heartbeat's stamp: 0 until the login state sends its login request, and again once
    // the state manager is gone.
    static void     SetHeartbeatStamp(uint32_t stamp) { s_heartbeatStamp = stamp; }
    static uint32_t GetHeartbeatStamp() { return s_heartbeatStamp; }

    // Every login builds the item catalogue anew; the root that owns it fills this in.
    void RebuildItemCatalogue() const {
        if (m_rebuildCatalogue) {
            m_rebuildCatalogue();
        }
    }
    std::function<void()> m_rebuildCatalogue;

    uint32_t m_loginTime        = 0;  // written by the login state with its login request
    uint8_t  m_partnerChallenge = 0;  // the server sent the client into a partner challenge
    int32_t  m_redirectToHall   = 0;  // while set, every request goes to the hall
    int32_t  m_heldId           = 0;  // the id asked for while redirecting

protected:
    static inline uint32_t s_heartbeatStamp = 0;

};
