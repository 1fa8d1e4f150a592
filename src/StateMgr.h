#pragma once

// The state manager: holds the current game state and switches to a requested one by id once a
// frame, keeps the four pop-up dialogs that live above any state, sends the heartbeat and owns
// the central message router (StateMgr_Router.cpp), which it registers with the connection.

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "dialog/UnaskedDialogs.h"
#include "net/Msg.h"
#include "net/MsgIds.h"
#include "state/IState.h"
#include "state/IStateMgrHost.h"

class CDialogBase;
class CStageScene;

class CStateMgr;
extern CStateMgr* g_pStateMgr;

// The developer states (the menu and the screens it opens) need no connection.
inline bool IsDeveloperState(int32_t id) {
    return id >= STATE_DEBUG_MENU && id <= STATE_ID_MAX;
}

constexpr uint32_t HEARTBEAT_INTERVAL_MS = 60000;

using StateFactory = std::function<std::unique_ptr<IState>()>;

class CStateMgr : public IStateMgrHost {
public:
    // Each room invitation (2058) builds a message box, so one reaches the states a frame; the
    // rest wait in order. A person is invited a few times a minute: past this many waiting the
    // oldest are dropped.
    static constexpr size_t INVITATIONS_WAITING = 16;

    CStateMgr();
    ~CStateMgr() override;
    CStateMgr(const CStateMgr&)            = delete;
    CStateMgr& operator=(const CStateMgr&) = delete;

    void RequestState(int32_t id) override;
    bool RequestWayOut(int32_t id, bool background) override;
    // The router joins the connection; the login state is requested, or the developer state
    // the command line asked for.
    void RegisterRouter();
    void UnregisterRouter();          // the router leaves; the states run their exit step and go
    void Update();                    // once a frame
    void DispatchMessage(CMsg& msg);  // the router
    size_t CountWaitingInvitations() const { return m_waitingInvitations.size(); }
    // The session with the server is over: what it left waiting to ask (invitations, the
    // screen's unasked dialogs, the held partner messages, the hub, the anti-idle check and
    // the call pop-up) goes, so none of it reaches the next login. The quit prompt stays.
    void ForgetSession();

    bool IsStateLoading() const override { return m_state != nullptr && m_state->IsLoading(); }
    bool         IsStateBusy() const { return m_state != nullptr && m_state->IsBusy(); }
    // Another state is asked for, or the current one has not run yet: a screen opened now
    // would be built over one that is about to go, or under one not yet there.
    bool IsStateChanging() const {
        return (m_requestedId != STATE_NONE && m_requestedId != m_currentId) ||
               (m_state != nullptr && m_state->GetStep() != StateStep::Running);
    }
    void         Render3DHook();
    virtual void RenderHook();

    // A row of the table with no class counts as available: the switch then leaves the client
    // without a state object.
    bool IsStateAvailable(int32_t id) const override;
    // Replaces the class built for an id, for states made outside the table (tests).
    void SetStateFactory(int32_t id, StateFactory factory);

    IState*      GetState() const override { return m_state.get(); }
    int32_t      GetCurrentId() const override { return m_currentId; }
    int32_t      GetPreviousId() const override { return m_previousId; }
    int32_t      GetRequestedId() const override { return m_requestedId; }
    CDialogBase* GetPopup(size_t slot) const override;
    void         SetPopup(size_t slot, std::unique_ptr<CDialogBase> dialog) override;
    // The current screen's dialogs nobody asked for; emptied when the state changes.
    CUnaskedDialogs& GetUnasked() override { return m_unasked; }
    IStarAgencyDoor* GetStarAgencyDoor() const override;

    uint8_t      m_quitRequested = 0;  // the window was closed while the state was busy
    CStageScene* GetHallScene() const override { return m_hallScene.get(); }
    void         SetHallScene(std::unique_ptr<CStageScene> scene) override;

    void RequestBackground(int32_t id) override;
    static constexpr size_t QUIT_POPUP_SLOT = 1;  // the quit prompt's
    // Opens the quit prompt unless it is already open: repeated requests ask once.
    void OpenQuitPrompt() override;
    bool Screenshot(const std::string& folder, const std::string& extension) override;
    void SetCaptureMode(uint8_t capture) override;

private:
    void     RemoveRouter();
    void     RequestBoth(int32_t id);  // background manager and state manager
    void     CleanUpUI();
    void     RunPopups();
    void     SendHeartbeat();
    void     Switch();
    StatePtr BuildState(int32_t id);
    void     LeaveState(StatePtr& state);

    // Router stages.
    void Route(CMsg& msg);
    bool HoldInvitation(const CMsg& msg);  // true: it waits for a later frame
    void RouteWaitingInvitation();
    void RouteById(CMsg& msg);
    void EnterPartnerChallenge(CMsg& msg);
    void RouteSystemText(CMsg& msg);  // the strip's or the bulletin board's text
    void RouteToManagers(CMsg& msg, bool& toState);
    void RouteToState(CMsg& msg, bool toState);

    struct StateRow {
        const char*  className = nullptr;  // null: no state for this id
        StateFactory factory;              // null: none (a test may take one away)
    };

    std::unique_ptr<CStageScene>                          m_hallScene;
    StatePtr                                              m_state;
    int32_t                                               m_currentId = 0;
    std::array<std::unique_ptr<CDialogBase>, POPUP_SLOTS> m_popups;
    int32_t                                               m_requestedId = 0;
    int32_t                                               m_previousId  = 0;
    StatePtr                                              m_leaving;
    std::array<StateRow, STATE_ID_MAX + 1>                m_table{};
    bool                                                  m_routerRegistered = false;
    std::deque<CMsg>                                      m_waitingInvitations;
    CUnaskedDialogs                                       m_unasked;
    uint64_t                                              m_updates            = 0;
    uint64_t                                              m_invitationFrame    = UINT64_MAX;
    bool                                                  m_invitationsDropped = false;
};
