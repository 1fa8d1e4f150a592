/*
 * Drives the state manager one Update at a time and checks which state is current, in what order
 * states are built, loaded, left and deleted, and what the client sends. RequestState records a
 * wish that a later Update carries out, so the checks after a request and after the frame look at
 * different moments. The test states write their steps to a shared event log, and taking the log
 * empties it, so each comparison covers what happened since the last one. Most tests connect
 * first, because without a connection most requests are dropped.
 */
#include <gtest/gtest.h>

#include "StateTestSupport.h"
#include "dialog/DialogBase.h"
#include "gamedata/GameConfig.h"

namespace {

using Events = std::vector<std::string>;

class StateMgrTest : public CClientFixture {};

TEST_F(StateMgrTest, SwitchBuildsTheNewStateBeforeTheOldOneLeaves) {
    Connect();
    AddState(2);
    AddState(3);
    m_mgr->RequestState(2);
    m_mgr->Update();
    EXPECT_EQ(m_events.Take(), (Events{"build 2", "pics 2"}));  // loading starts in that frame
    RunUntilRunning();
    EXPECT_EQ(m_events.Take(), (Events{"init 2"}));

    m_mgr->RequestState(3);
    m_mgr->Update();
    // Both states exist for a moment: state 3 is built while state 2 still lives, but its pictures
    // start loading only after state 2 has exited and been deleted.
    EXPECT_EQ(m_events.Take(), (Events{"build 3", "exit 2", "delete 2", "pics 3"}));
    EXPECT_EQ(m_mgr->GetCurrentId(), 3);
    EXPECT_EQ(m_mgr->GetPreviousId(), 2);
    // Zero means that no request is waiting; the switch has used it up.
    EXPECT_EQ(m_mgr->GetRequestedId(), 0);
    EXPECT_EQ(m_preloader.m_currentGroup, 3);
    EXPECT_EQ(m_preloader.m_previousGroup, 2);
}

// The states know the manager only through their base's host: while it lives the host is the
// manager, its root services reach the root's managers, and once it is gone no base keeps it.
TEST_F(StateMgrTest, TheStatesReachTheManagerThroughTheirBaseOnlyWhileItLives) {
    IStateMgrHost* const host = IState::States();
    // An ASSERT, as the next lines call through this pointer.
    ASSERT_EQ(host, m_mgr.get());
    EXPECT_EQ(CDialogBase::States(), m_mgr.get());
    host->RequestBackground(STATE_LOGIN);
    EXPECT_EQ(m_background.GetRequestedId(), STATE_LOGIN);
    EXPECT_FALSE(host->Screenshot("screensave", ".bmp"));  // no game manager to take it

    m_mgr.reset();
    EXPECT_EQ(IState::States(), nullptr);
    EXPECT_EQ(CDialogBase::States(), nullptr);
}

// With no connection the request is dropped at once, not kept for later: the requested id stays 0
// and Update finds nothing to switch to. The interface is still tidied, in this order.
TEST_F(StateMgrTest, RequestWhileDisconnectedOnlyCleansUpTheInterface) {
    AddState(3);
    m_mgr->RequestState(3);
    EXPECT_EQ(m_mgr->GetRequestedId(), 0);
    EXPECT_EQ(m_ui.calls, (Events{"hide tooltips", "reset layers", "clear dialog layer",
                                  "clear pop menu", "close loudspeaker"}));
    m_mgr->Update();
    EXPECT_EQ(m_mgr->GetCurrentId(), 0);
    EXPECT_EQ(m_mgr->GetState(), nullptr);
}

// There is no Connect() here on purpose, so states 1 and 17 must be reachable offline, where the
// test above sees state 3 refused.
TEST_F(StateMgrTest, LoginAndTheWebPagesNeedNoConnection) {
    AddState(1);
    AddState(17);
    EnterState(1);
    m_mgr->RequestState(17);
    m_mgr->Update();
    EXPECT_EQ(m_mgr->GetCurrentId(), 17);
    EXPECT_EQ(m_events.Take(), (Events{"build 17", "exit 1", "delete 1", "pics 17"}));
}

TEST_F(StateMgrTest, RedirectSendsEveryRequestToTheHall) {
    Connect();
    AddState(6);
    AddState(16);
    m_mgr->m_redirectToHall = 1;
    m_mgr->RequestState(6);
    EXPECT_EQ(m_mgr->GetRequestedId(), 16);
    // The id asked for is not lost: 16 is requested in its place and 6 is held.
    EXPECT_EQ(m_mgr->m_heldId, 6);
    RunUntilRunning();
    EXPECT_EQ(m_mgr->GetCurrentId(), 16);
}

TEST_F(StateMgrTest, OnlyTheStarAgencyIsRebuiltWhenRequestedAgain) {
    Connect();
    AddState(27);
    AddState(6);
    EnterState(27);
    m_mgr->RequestState(27);
    m_mgr->Update();
    // The second 27 is built before the first one exits, so the old and the new state share an id
    // during the switch.
    EXPECT_EQ(m_events.Take(), (Events{"build 27", "exit 27", "delete 27", "pics 27"}));
    RunUntilRunning();
    // Drops the init of the rebuilt state, so that the next comparison starts from an empty log.
    m_events.Take();

    EnterState(6);
    m_mgr->RequestState(6);
    m_mgr->Update();
    EXPECT_EQ(m_events.Take(), Events{});
}

TEST_F(StateMgrTest, AnIdWithoutAStateLeavesTheClientWithoutOne) {
    Connect();
    AddState(3);
    EnterState(3);
    m_mgr->RequestState(5);
    m_mgr->Update();
    EXPECT_EQ(m_events.Take(), (Events{"exit 3", "delete 3"}));
    // The current id moves to 5 although there is no state object, so an id other than 0 does not
    // promise that GetState() returns one.
    EXPECT_EQ(m_mgr->GetCurrentId(), 5);
    EXPECT_EQ(m_mgr->GetState(), nullptr);
    EXPECT_FALSE(m_mgr->IsStateBusy());
}

TEST_F(StateMgrTest, AStateNotWrittenYetIsLoggedAndIgnored) {
    Connect();
    AddState(2);
    EnterState(2);
    // Entering state 2 may have made interface calls of its own. Emptied here, the list shows
    // below that an ignored request does not even tidy the interface, unlike one refused for want
    // of a connection.
    m_ui.calls.clear();
    m_mgr->SetStateFactory(17, nullptr);  // the web state's row, as if its class were not written
    EXPECT_FALSE(m_mgr->IsStateAvailable(17));
    m_mgr->RequestState(17);
    m_mgr->Update();
    EXPECT_EQ(m_mgr->GetCurrentId(), 2);
    EXPECT_EQ(m_mgr->GetRequestedId(), 0);
    EXPECT_TRUE(m_ui.calls.empty());
    EXPECT_NE(ReadWholeFile(m_home / "log.xml").find("CStateWeb"), std::string::npos);

    // The router's own start asks for the login state, which exists.
    m_mgr->RegisterRouter();
    EXPECT_EQ(m_mgr->GetRequestedId(), STATE_LOGIN);
}

TEST_F(StateMgrTest, TheCommandLineStartsADeveloperStateInsteadOfTheLogin) {
    // Nothing hands this config to the manager, yet RegisterRouter takes the start state from it,
    // so it has to live through both calls.
    CGameConfig config;
    config.m_startState = STATE_DEBUG_MENU;
    m_mgr->RegisterRouter();
    EXPECT_EQ(m_mgr->GetRequestedId(), STATE_DEBUG_MENU) << "no connection needed";

    config.m_startState = 30;  // a developer state without its class: the login as usual
    m_mgr->SetStateFactory(30, nullptr);
    AddState(STATE_LOGIN);
    m_mgr->RegisterRouter();
    EXPECT_EQ(m_mgr->GetRequestedId(), STATE_LOGIN);
    EXPECT_NE(ReadWholeFile(m_home / "log.xml").find("CStateAvatarShow"), std::string::npos);
}

TEST_F(StateMgrTest, LeavingAStateThatStillLoadsWaitsForItsLoader) {
    Connect();
    std::atomic<bool> release{false};
    std::atomic<bool> loaded{false};
    AddState(2, [&](CTestState& state) {
        // The loader holds state 2 in loading until `release` is set. It refers to locals of this
        // test, so it must have ended before they go.
        state.m_loader = [&] {
            while (!release.load()) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            loaded = true;
        };
    });
    AddState(3);
    m_mgr->RequestState(2);
    m_mgr->Update();
    EXPECT_TRUE(m_mgr->IsStateBusy());
    m_mgr->RequestState(3);
    // Started before Update, because that call blocks until the loader ends; releasing it
    // afterwards on this thread would never be reached.
    std::thread releaser([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        release = true;
    });
    m_mgr->Update();
    releaser.join();
    EXPECT_TRUE(loaded);
    // No "init 2" appears: state 2 is left before it ever ran.
    EXPECT_EQ(m_events.Take(),
              (Events{"build 2", "pics 2", "build 3", "exit 2", "delete 2", "pics 3"}));
}

TEST_F(StateMgrTest, HeartbeatGoesEveryMinuteOnlyBetweenLoginAndTheLastGameState) {
    struct Case {
        int32_t stateId;
        bool    loggedIn;
        bool    beats;
    };
    // States 2, 16 and 27 beat when logged in, while 1 and 28 lie outside the range. The last row
    // repeats 16 without a login, so there only the missing stamp keeps it silent.
    const Case cases[] = {
        {2, true, true},  {16, true, true},  {27, true, true},
        {1, true, false}, {28, true, false}, {16, false, false},
    };
    Connect();
    for (const int32_t id : {1, 2, 16, 27}) {
        AddState(id);
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stateId);
        // A stamp of 0 means not logged in. It clears what the previous case left, so entering the
        // state sends nothing.
        CStateMgr::SetHeartbeatStamp(0);
        EnterState(c.stateId);
        CStateMgr::SetHeartbeatStamp(c.loggedIn ? m_instance->GetLocalTime()->GetTime() : 0);
        // One millisecond short of the interval nothing may go out; the next one makes it due.
        m_clock.Advance(HEARTBEAT_INTERVAL_MS - 1);
        m_mgr->Update();
        EXPECT_EQ(SentByClient(), std::vector<uint16_t>{});
        m_clock.Advance(1);
        m_mgr->Update();
        // A second frame at the same time must not send a second heartbeat.
        m_mgr->Update();
        const std::vector<uint16_t> once =
            c.beats ? std::vector<uint16_t>{MSG_HEARTBEAT} : std::vector<uint16_t>{};
        EXPECT_EQ(SentByClient(), once);
        m_clock.Advance(HEARTBEAT_INTERVAL_MS);
        m_mgr->Update();
        EXPECT_EQ(SentByClient(), once);
    }
}

// A login's stamp belongs to its state manager: the next one, as in the next session of a test
// program, starts silent until its own login.
TEST_F(StateMgrTest, ANewStateManagerSendsNoHeartbeatBeforeItsLogin) {
    Connect();
    CStateMgr::SetHeartbeatStamp(m_instance->GetLocalTime()->GetTime());
    m_mgr.reset();
    EXPECT_EQ(CStateMgr::GetHeartbeatStamp(), 0u);
    // Set while no manager lives, so clearing the stamp on destruction is not enough: the new
    // manager must not take over this one either. State 2 would beat with a valid stamp.
    CStateMgr::SetHeartbeatStamp(m_instance->GetLocalTime()->GetTime());
    m_mgr = std::make_unique<CStateMgr>();
    AddState(2);
    EnterState(2);
    m_clock.Advance(HEARTBEAT_INTERVAL_MS * 2);
    m_mgr->Update();
    EXPECT_EQ(SentByClient(), std::vector<uint16_t>{});
}

TEST_F(StateMgrTest, PopupsRunEachFrameAndGoWhenClosed) {
    class CClosingDialog : public CDialogBase {
    public:
        explicit CClosingDialog(CEventLog& log) : m_log(log) {}
        void Create() override { m_log.Add("create"); }
        void Update() override {
            m_log.Add("update");
            Close();
        }
        CEventLog& m_log;
    };
    m_mgr->SetPopup(1, std::make_unique<CClosingDialog>(m_events));
    m_mgr->Update();
    EXPECT_NE(m_mgr->GetPopup(1), nullptr);
    m_mgr->Update();
    EXPECT_EQ(m_mgr->GetPopup(1), nullptr);
    // A single update is logged over two frames: a popup that closes itself is not updated again
    // before its slot is emptied.
    EXPECT_EQ(m_events.Take(), (Events{"create", "update"}));
}

TEST_F(StateMgrTest, UnregisterLetsTheStatesExitAndLeavesTheConnection) {
    Connect();
    AddState(2);
    m_mgr->RegisterRouter();
    EXPECT_EQ(m_instance->GetNetHandler()->GetHandlerList().Count(), 1u);
    EnterState(2);
    m_mgr->UnregisterRouter();
    EXPECT_EQ(m_instance->GetNetHandler()->GetHandlerList().Count(), 0u);
    // The state exits and is deleted with no successor built.
    EXPECT_EQ(m_events.Take(), (Events{"exit 2", "delete 2"}));
    EXPECT_EQ(m_mgr->GetState(), nullptr);

    // A manager that goes without unregistering leaves no handler behind.
    m_mgr->RegisterRouter();
    m_mgr.reset();
    EXPECT_EQ(m_instance->GetNetHandler()->GetHandlerList().Count(), 0u);
}

}  // namespace
