/*
 * Runs the client's state machine. A request only records an id; the next Update carries it out:
 * Switch moves the running state into a leaving slot and builds the next one from a table of
 * factories, and the old state is shut down before the new one gets its first Update. Popup
 * dialogs live beside the states and survive a switch, except that going to the login state drops
 * all but the quit prompt. RegisterRouter chooses the first state and hooks the message dispatch
 * into the connection, and it has to be undone before the manager goes.
 */
#include "StateMgr.h"

#include <utility>

#include "2DControl/CtlAvtShow.h"
#include "BackgroundMgr.h"
#include "IGameMgr.h"
#include "MrvUIMgr.h"
#include "dialog/DialogBase.h"
#include "dialog/angel/CarnieDlg.h"
#include "dialog/notice/NoticeDlg.h"
#include "dialog/notice/QiutDlg.h"
#include "gamedata/GameConfig.h"
#include "gamedata/activity/MonsterHuntMgr.h"
#include "gamedata/pet/PartnerMgr.h"
#include "net/InstanceMgr.h"
#include "net/Msg.h"
#include "platform/LogMgr.h"
#include "state/StateTable.h"
#include "system/UIPicPreloader.h"
#include "world/StageScene.h"

CStateMgr* g_pStateMgr = nullptr;

namespace {

// The heartbeat runs from the server selection up to the star agency.
constexpr int32_t HEARTBEAT_FIRST_STATE = 2;
constexpr int32_t HEARTBEAT_LAST_STATE  = 27;

}  // namespace

CStateMgr::CStateMgr() {
    g_pStateMgr = this;
    CDialogBase::SetStateHost(this);
    IState::SetStateHost(this);
    // A state manager starts before any login; a stamp left by an earlier one would beat into
    // a connection that never logged in.
    s_heartbeatStamp = 0;
    // These callbacks read the global at each call instead of capturing this, so they may stay
    // installed after the manager is destroyed; they then answer 0 and false.
    CPartnerMgr::s_currentStateId = [] { return g_pStateMgr != nullptr ? g_pStateMgr->GetCurrentId() : 0; };
    Ctl2D::CCtlAvtShow::s_currentStateId = CPartnerMgr::s_currentStateId;
    CMonsterHuntMgr::s_currentStateId    = CPartnerMgr::s_currentStateId;
    CPartnerMgr::s_stateLoading          = [] {
        return g_pStateMgr != nullptr && g_pStateMgr->IsStateLoading();
    };
    // A question the server pushes waits behind a box whose answer someone waits for: opened
    // over it, it would take the box's place, and that answer would never come. A box of kind 0
    // only says the screen waits for the server.
    m_unasked.SetBoxCheck([] {
        const CNoticeDlg* const box =
            CDialogBase::UI() != nullptr ? CDialogBase::UI()->GetMessageBox() : nullptr;
        // All the conditions must hold to keep a question back. A box of nonzero kind that nobody
        // subscribed to, or one already answered, does not block.
        return box != nullptr && box->GetKind() != 0 && !box->IsClosed() && !box->IsAnswered() &&
               !box->m_onAnswer.IsEmpty();
    });
    // The box must be opened first, because the text and the answer handler are both attached to
    // the box that is open at that moment. Without a UI manager the question is dropped and
    // onAnswer is not called.
    CPartnerMgr::s_ask = [](int kind, const std::string& text, std::function<void(int)> onAnswer) {
        if (g_pMrvUIMgr == nullptr) {
            return;
        }
        g_pMrvUIMgr->OpenMessageBox(kind, 0, 0, 0);
        g_pMrvUIMgr->SetMessageString(text);
        if (CNoticeDlg* const box = g_pMrvUIMgr->GetMessageBox()) {
            box->m_onAnswer.Add(NewDelegateFn<int32_t>(
                [answer = std::move(onAnswer)](int32_t button) { answer(button); }));
        }
    };

    // The class each id builds, from the states' own table (src/state/StateTable.cpp). A request
    // for an id without a factory is logged and ignored.
    for (const GameStateRow& row : GameStateTable()) {
        // The id is used as an index without a range check, so the state table may only hold ids
        // that fit m_table.
        m_table[static_cast<size_t>(row.id)] = {row.className, row.make};
    }
}

CStateMgr::~CStateMgr() {
    // The connection must not keep calling a router that is gone.
    RemoveRouter();
    for (auto& popup : m_popups) {
        popup.reset();
    }
    // The globals are cleared only after the popups and states are gone, so their destructors can
    // still reach the manager. Exit is not called here; UnregisterRouter does that.
    m_leaving.reset();
    m_state.reset();
    m_hallScene.reset();
    s_heartbeatStamp = 0;
    // Each pointer is cleared only if it still names this object, so a manager created later stays
    // connected.
    if (g_pStateMgr == this) {
        g_pStateMgr = nullptr;
    }
    if (CDialogBase::States() == this) {
        CDialogBase::SetStateHost(nullptr);
    }
    if (IState::States() == this) {
        IState::SetStateHost(nullptr);
    }
}

// Null both when no state runs and when the running state does not implement the interface.
IStarAgencyDoor* CStateMgr::GetStarAgencyDoor() const {
    return dynamic_cast<IStarAgencyDoor*>(m_state.get());
}

// False only for a table row that has a name but no factory. Ids outside 1..STATE_ID_MAX and
// unnamed rows count as available, and BuildState then yields no state for them. Callers rely on
// this: after a false answer they index m_table and print className without further checks.
bool CStateMgr::IsStateAvailable(int32_t id) const {
    if (id < 1 || id > STATE_ID_MAX) {
        return true;
    }
    const StateRow& row = m_table[static_cast<size_t>(id)];
    return row.className == nullptr || row.factory != nullptr;
}

void CStateMgr::SetStateFactory(int32_t id, StateFactory factory) {
    if (id < 1 || id > STATE_ID_MAX) {
        MRV_LOG_WARNING("state id %d is outside the table", id);
        return;
    }
    StateRow& row = m_table[static_cast<size_t>(id)];
    if (row.className == nullptr) {
        // The name makes the row count as known: should the factory be empty, IsStateAvailable
        // reports false and the warnings have a text to print.
        row.className = "a state made outside the table";
    }
    row.factory = std::move(factory);
}

void CStateMgr::SetHallScene(std::unique_ptr<CStageScene> scene) {
    m_hallScene = std::move(scene);
}

void CStateMgr::RequestBackground(int32_t id) {
    if (g_pBackgroundMgr != nullptr) {
        g_pBackgroundMgr->RequestState(id);
    }
}

void CStateMgr::OpenQuitPrompt() {
    if (GetPopup(QUIT_POPUP_SLOT) == nullptr) {
        SetPopup(QUIT_POPUP_SLOT, std::make_unique<CQiutDlg>());
    }
}

bool CStateMgr::Screenshot(const std::string& folder, const std::string& extension) {
    return g_pGameMgr != nullptr && g_pGameMgr->Screenshot(folder, extension);
}

void CStateMgr::SetCaptureMode(uint8_t capture) {
    if (g_pGameMgr != nullptr) {
        g_pGameMgr->SetCaptureMode(capture);
    }
}

CDialogBase* CStateMgr::GetPopup(size_t slot) const {
    return slot < POPUP_SLOTS ? m_popups[slot].get() : nullptr;
}

// Takes ownership and deletes the dialog the slot held. With a slot out of range the new dialog is
// destroyed on return.
void CStateMgr::SetPopup(size_t slot, std::unique_ptr<CDialogBase> dialog) {
    if (slot < POPUP_SLOTS) {
        m_popups[slot] = std::move(dialog);
    }
}

void CStateMgr::RequestState(int32_t id) {
    const bool    fromLoginToWeb = id == STATE_WEB && m_currentId == STATE_LOGIN;
    // The factory checked is the one that would really be built. With the redirect set, a request
    // for state 9 tests the hall, then stores the hall in m_requestedId and 9 in m_heldId.
    const int32_t built = !fromLoginToWeb && m_redirectToHall != 0 ? STATE_COMMUNITY_HALL : id;
    if (!IsStateAvailable(built)) {
        MRV_LOG_WARNING("state %d (%s) has no factory; request ignored", built,
                        m_table[static_cast<size_t>(built)].className);
        return;
    }

    if (g_pUIPicPreloader != nullptr) {
        g_pUIPicPreloader->m_changePending = 1;
    }
    if (g_pMrvUIMgr != nullptr) {
        g_pMrvUIMgr->HideTooltips();
    }
    // Without a connection only the login state and developer states are recorded; for another id,
    // whatever was pending before stays pending.
    if (IsGameConnected() || id == STATE_LOGIN || IsDeveloperState(id)) {
        if (m_redirectToHall != 0) {
            m_requestedId = STATE_COMMUNITY_HALL;
            m_heldId      = id;
        } else {
            m_requestedId = id;
        }
    }
    if (fromLoginToWeb) {
        m_requestedId = STATE_WEB;  // the web pages open even without a connection
    }
    CleanUpUI();
}

// Tests before touching anything, so on false the interface and any pending request are unchanged
// and the caller can react.
bool CStateMgr::RequestWayOut(int32_t id, bool background) {
    if (!IsStateAvailable(m_redirectToHall != 0 ? STATE_COMMUNITY_HALL : id)) {
        return false;
    }
    if (background) {
        RequestBoth(id);
    } else {
        RequestState(id);
    }
    return true;
}

void CStateMgr::RequestBoth(int32_t id) {
    if (g_pBackgroundMgr != nullptr) {
        // The background is asked for the id itself, even when the redirect sends the state to the
        // hall.
        g_pBackgroundMgr->RequestState(id);
    }
    RequestState(id);
}

void CStateMgr::CleanUpUI() {
    if (g_pMrvUIMgr == nullptr) {
        return;
    }
    g_pMrvUIMgr->ResetAllLayers();
    g_pMrvUIMgr->LoadDialogLayout(nullptr, false);
    g_pMrvUIMgr->CreatePopMenu(nullptr);
    g_pMrvUIMgr->CloseLoudSpeakerLayer();
}

void CStateMgr::RegisterRouter() {
    if (g_pInstanceMgr != nullptr && g_pInstanceMgr->GetNetHandler() != nullptr &&
        !m_routerRegistered) {
        // The flag is set only once a handler was really added, so repeated calls add one entry,
        // and a call made before the connection exists can be repeated later.
        g_pInstanceMgr->GetNetHandler()->GetHandlerList().Add(
            NewDelegateEx(this, &CStateMgr::DispatchMessage));
        m_routerRegistered = true;
    }
    if (g_pUIPicPreloader != nullptr) {
        g_pUIPicPreloader->m_currentGroup  = 1;
        g_pUIPicPreloader->m_previousGroup = 0;
        g_pUIPicPreloader->m_changePending = 1;
    }
    if (g_pMrvUIMgr != nullptr) {
        g_pMrvUIMgr->HideTooltips();
    }
    int32_t start = STATE_LOGIN;
    if (g_pGameConfig != nullptr && g_pGameConfig->m_startState != 0) {
        if (IsStateAvailable(g_pGameConfig->m_startState)) {
            start = g_pGameConfig->m_startState;
        } else {
            MRV_LOG_WARNING("state %d (%s) has no factory; the login state starts instead",
                            g_pGameConfig->m_startState,
                            m_table[static_cast<size_t>(g_pGameConfig->m_startState)].className);
        }
    }
    const int32_t built = m_redirectToHall != 0 ? STATE_COMMUNITY_HALL : start;
    if (IsStateAvailable(built)) {
        // Written directly rather than through RequestState, so a configured start state opens
        // without a connection.
        m_requestedId = built;
        if (m_redirectToHall != 0) {
            m_heldId = start;
        }
    } else {
        MRV_LOG_WARNING("state %d (%s) has no factory; the client starts without a state",
                        built, m_table[static_cast<size_t>(built)].className);
    }
    CleanUpUI();
}

void CStateMgr::RemoveRouter() {
    if (!m_routerRegistered) {
        return;
    }
    if (g_pInstanceMgr != nullptr && g_pInstanceMgr->GetNetHandler() != nullptr) {
        // The entry is named by a new delegate on the same object and method, so this must stay in
        // step with RegisterRouter.
        g_pInstanceMgr->GetNetHandler()->GetHandlerList().Remove(
            NewDelegateEx(this, &CStateMgr::DispatchMessage));
    }
    m_routerRegistered = false;
}

void CStateMgr::UnregisterRouter() {
    RemoveRouter();
    for (StatePtr* const state : {&m_leaving, &m_state}) {
        if (*state != nullptr) {
            (*state)->JoinLoader();
            (*state)->Exit();
            state->reset();
        }
    }
}

void CStateMgr::Update() {
    ++m_updates;
    RouteWaitingInvitation();
    RunPopups();
    SendHeartbeat();

    // A request for the state already running does nothing, except for STATE_VEVIV_STAR, which is
    // torn down and built anew. Popups ran just before, so a change they request happens in this
    // same frame.
    if (m_requestedId != STATE_NONE &&
        (m_requestedId != m_currentId || m_requestedId == STATE_VEVIV_STAR)) {
        Switch();
    }
    if (m_leaving != nullptr) {
        if (g_pUIPicPreloader != nullptr) {
            g_pUIPicPreloader->m_switchTarget = m_currentId;
        }
        // The new state's constructor has already run in Switch, so it must not count on the old
        // state's exit work being done; its first Update can.
        LeaveState(m_leaving);
        if (g_pUIPicPreloader != nullptr) {
            // A state without a picture group of its own falls back to group 1. Going from 5 to
            // 14, where 14 is no group, gives current group 1 and previous group 5.
            g_pUIPicPreloader->m_currentGroup =
                m_currentId >= 1 && CUIPicPreloader::IsGroup(m_currentId) ? m_currentId : 1;
            g_pUIPicPreloader->m_previousGroup = m_previousId;
        }
    }
    if (m_state != nullptr) {
        m_state->Update();  // a new state starts loading in the frame of its switch
    }
    m_unasked.Update();  // after the state has reaped what closed this frame
}

void CStateMgr::RunPopups() {
    // The slots are listed by hand: one missing here would never run its dialog or free it after
    // closing.
    for (const size_t slot : {1u, 0u, 2u, 3u}) {
        if (m_popups[slot] == nullptr) {
            continue;
        }
        m_popups[slot]->Run();
        // The slot is read again because Run may have emptied it through SetPopup.
        if (m_popups[slot] != nullptr && m_popups[slot]->IsClosed()) {
            m_popups[slot].reset();
        }
    }
}

void CStateMgr::SendHeartbeat() {
    if (m_currentId < HEARTBEAT_FIRST_STATE || m_currentId > HEARTBEAT_LAST_STATE ||
        s_heartbeatStamp == 0 || g_pInstanceMgr == nullptr) {
        return;
    }
    ILocalTime* const clock = g_pInstanceMgr->GetLocalTime();
    // The last argument makes IsElapsed move the stamp on when the interval has passed, which is
    // why the stamp is checked for 0 again below.
    if (clock == nullptr || !clock->IsElapsed(s_heartbeatStamp, HEARTBEAT_INTERVAL_MS, true)) {
        return;
    }
    if (s_heartbeatStamp == 0) {
        s_heartbeatStamp = 1;  // 0 means "not logged in": a reset at time 0 must not stop it
    }
    if (INetHandler* const net = g_pInstanceMgr->GetNetHandler()) {
        net->Send(CMsg(MSG_HEARTBEAT), 0);
    }
}

void CStateMgr::Switch() {
    m_previousId  = m_currentId;
    m_currentId   = m_requestedId;
    // Cleared before the new state is built, so a request made by its constructor is kept for the
    // next frame.
    m_requestedId = STATE_NONE;
    m_leaving     = std::move(m_state);
    m_unasked.Clear();  // its openers reach into the state that leaves
    if (m_currentId == STATE_LOGIN) {
        ForgetSession();  // however the last one ended
    }
    m_state = BuildState(m_currentId);
}

void CStateMgr::ForgetSession() {
    m_waitingInvitations.clear();
    m_unasked.Clear();
    for (size_t slot = 0; slot < POPUP_SLOTS; ++slot) {
        if (slot != QUIT_POPUP_SLOT) {
            m_popups[slot].reset();
        }
    }
    if (g_pPartnerMgr != nullptr) {
        g_pPartnerMgr->DropHeld();
    }
}

StatePtr CStateMgr::BuildState(int32_t id) {
    if (id < 1 || id > STATE_ID_MAX) {
        return nullptr;
    }
    const StateRow& row = m_table[static_cast<size_t>(id)];
    if (row.factory == nullptr) {
        return nullptr;
    }
    // Ownership passes from the factory's pointer to StatePtr, a different pointer type, hence the
    // release.
    return StatePtr(row.factory().release());
}

void CStateMgr::LeaveState(StatePtr& state) {
    // The interface may still be under construction; its exit step must not run beside it.
    state->JoinLoader();
    // The exit work runs inside this one Update, as the state is destroyed right after it.
    state->SetStep(StateStep::Leaving);
    state->Update();
    state.reset();
}

void CStateMgr::Render3DHook() {
    if (m_state != nullptr && !m_state->IsBusy()) {
        m_state->Render3D();
    }
}

void CStateMgr::RenderHook() {
    // Unlike the 3D hook this also runs while the state is busy, so RenderOverUI must cope with
    // that.
    if (m_state != nullptr) {
        m_state->RenderOverUI();
    }
}
