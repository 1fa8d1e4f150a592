// The whole client, headless, against the sandbox: past the hub that the hall's lobby page brings
// as it is entered, closing the window on the page brings the activity hub again instead of
// ending the game; its "ComeBack" returns to the lobby page, which takes input again; closing the
// window again brings a fresh hub, and its "ExitGame" ends the client by itself with a clean exit.
// A window closed while the login loads after a lost server brings no hub: the game ends once the
// login is there.

#include <gtest/gtest.h>

#include <SDL.h>

#include <string>

#include "MrvUIMgr.h"
#include "StateMgr.h"
#include "SysRoot.h"
#include "WalkSupport.h"
#include "dialog/notice/ActiveDegreeDlg.h"
#include "dialog/notice/NoticeDlg.h"
#include "system/WindowWnd.h"

namespace {

class HubWalk : public CWalkFixture {};

void PushWindowClose() {
    SDL_Event close{};
    close.type            = SDL_WINDOWEVENT;
    close.window.event    = SDL_WINDOWEVENT_CLOSE;
    close.window.windowID = g_pWindowWnd->GetPlatformWindow()->GetId();
    SDL_PushEvent(&close);
}

TEST_F(HubWalk, ClosingTheWindowInTheLobbyShowsTheHubWhichComesBackOrEndsTheGame) {
    CTestServer server(TestServerScript::Sandbox(), {.runTimeoutMs = 0,
                                                     .params       = {{"invite_ms", "0"},
                                                                      {"notices", "0"},
                                                                      {"level_reward", "0"},
                                                                      {"lobby_mail", "0"},
                                                                      {"visitor_ms", "0"},
                                                                      {"relations_ms", "0"}}, .testClock = true});
    ASSERT_NE(server.GetPort(), 0) << server.GetOutput();

    enum class Step { Lobby, Hub, Back, HubAgain, Done };
    Step          step      = Step::Lobby;
    int           hubFrames = 0;  // the hub is modal: the screen under it takes no input
    CHallApproach approach(CHallApproach::Goal::LobbyPage);
    // The hub stands once created, its summary shown and its opening effect over.
    const auto hubStands = [&hubFrames] {
        const CActiveDegreeDlg* const hub   = ShownHub();
        const auto* const             level = g_pMrvUIMgr->FindControlAs<Ctl2D::CCtlLabel>("Level");
        const bool ready = hub != nullptr && hub->IsCreated() && !hub->IsClosed() &&
                           level != nullptr && !level->GetText().empty() &&
                           !g_pMrvUIMgr->IsAnyEffectUnderway();
        hubFrames = ready ? hubFrames + 1 : 0;
        return hubFrames > 2;
    };
    const WalkRun run = RunWalk(server, WALK_LIMIT, [&](int settled) {
        switch (step) {
            case Step::Lobby:
                // The hub of the page's entry has come and gone the way a player sends it.
                if (approach.Step(settled)) {
                    PushWindowClose();
                    step = Step::Hub;
                }
                break;
            case Step::Hub:
                EXPECT_EQ(g_pStateMgr->GetPopup(CStateMgr::QUIT_POPUP_SLOT), nullptr)
                    << "no quit prompt on the lobby page";
                if (hubStands()) {
                    hubFrames = 0;
                    ClickControl("ComeBack");
                    step = Step::Back;
                }
                break;
            case Step::Back:
                // The state manager has deleted the hub and the lobby page takes input again.
                if (ShownHub() == nullptr && HallLobbyListed(settled)) {
                    EXPECT_TRUE(Running(STATE_COMMUNITY_HALL));
                    PushWindowClose();
                    step = Step::HubAgain;
                }
                break;
            case Step::HubAgain:
                if (hubStands()) {
                    m_missing = MissingFilesInTheLog();  // a clean exit takes the log away
                    ClickControl("ExitGame");
                    step = Step::Done;
                }
                break;
            case Step::Done:
                break;
        }
        // Never done: only the hub's own button ends this run.
        return false;
    });
    EXPECT_EQ(run.stalled, "") << "the client did not end by the hub's ExitGame";
    EndWalk(server, run.code, run.failure, step, run.stalled, m_missing);
}

// A menu of the lobby page that stands open as the hub comes (here by the window's close) goes
// with the screen the hub covers: it is neither drawn over the hub nor clicked through it.
TEST_F(HubWalk, AMenuOpenAsTheHubComesGoesUnderIt) {
    CTestServer server(TestServerScript::Sandbox(), {.runTimeoutMs = 0,
                                                     .params       = {{"invite_ms", "0"},
                                                                      {"notices", "0"},
                                                                      {"level_reward", "0"},
                                                                      {"lobby_mail", "0"},
                                                                      {"visitor_ms", "0"},
                                                                      {"relations_ms", "0"}}, .testClock = true});
    ASSERT_NE(server.GetPort(), 0) << server.GetOutput();

    enum class Step { Lobby, Menu, Hub, Done };
    Step          step   = Step::Lobby;
    int           frames = 0;
    CHallApproach approach(CHallApproach::Goal::LobbyPage);
    const auto    menuDrawn = [] {
        const Ctl2D::CCtlStatic* const layer = g_pMrvUIMgr->GetLayerRoot(UI_LAYER_POPMENU);
        const auto* const menu = g_pMrvUIMgr->FindControlAs<Ctl2D::CCtlWindow>("Formal_Pop_Menu");
        return layer != nullptr && layer->IsShown() && menu != nullptr && menu->IsShown();
    };
    const WalkRun run = RunWalk(server, WALK_LIMIT, [&](int settled) {
        switch (step) {
            case Step::Lobby:
                if (approach.Step(settled)) {
                    ClickControl("lobbyhouse");  // 信息咨询
                    step = Step::Menu;
                }
                return false;
            case Step::Menu:
                if (menuDrawn() && settled > 2) {
                    PushWindowClose();
                    step = Step::Hub;
                }
                return false;
            case Step::Hub: {
                const CActiveDegreeDlg* const hub = ShownHub();
                frames = hub != nullptr && hub->IsCreated() && !g_pMrvUIMgr->IsAnyEffectUnderway()
                             ? frames + 1
                             : 0;
                if (frames > 2) {
                    EXPECT_FALSE(menuDrawn()) << "the lobby page's menu stands over the hub";
                    EXPECT_FALSE(ControlTakesClicks("Formal_Pop0")) << "its items take clicks";
                    step = Step::Done;
                }
                return step == Step::Done;
            }
            case Step::Done:
                return true;
        }
        return false;
    });
    EndWalk(server, run.code, run.failure, step, run.stalled, m_missing);
}

// The server goes while the player stands on the square; its box's OK starts the login's load,
// and the window is closed as that load begins. The close waits for the login and then ends the
// game, as a close during any load does: no hub is built over a screen on its way out, to stand
// on the login without its pictures.
TEST_F(HubWalk, AWindowClosedAsTheLoginLoadsEndsTheGameOnceItIsThere) {
    CTestServer server(TestServerScript::Sandbox(),
                       {.runTimeoutMs = 0, .params = QuietWalkParams(), .testClock = true});
    ASSERT_NE(server.GetPort(), 0) << server.GetOutput();

    enum class Step { Square, Lost, Answered, Closed, Done };
    Step          step = Step::Square;
    CHallApproach approach;
    const WalkRun run  = RunWalk(server, WALK_LIMIT, [&](int settled) {
        switch (step) {
            case Step::Square:
                if (approach.Step(settled)) {
                    server.Stop();
                    step = Step::Lost;
                }
                break;
            case Step::Lost:
                if (const CNoticeDlg* const box = BoxSaying("与服务器连接中断!");
                    box != nullptr && box->IsOpened() && !g_pMrvUIMgr->IsAnyEffectUnderway()) {
                    PushClick({400, 350});  // its 确定
                    step = Step::Answered;
                }
                break;
            case Step::Answered:
                // The box has gone: the way to the login is under way.
                if (g_pMrvUIMgr->GetMessageBox() == nullptr) {
                    m_missing = MissingFilesInTheLog();  // a clean exit takes the log away
                    PushWindowClose();
                    step = Step::Closed;
                }
                break;
            case Step::Closed:
                EXPECT_EQ(ShownHub(), nullptr) << "the hub opens as the login loads";
                if (g_pStateMgr->GetCurrentId() == STATE_LOGIN) {
                    step = Step::Done;
                }
                break;
            case Step::Done:
                EXPECT_EQ(ShownHub(), nullptr) << "the hub stands on the login";
                break;
        }
        // Never done: the close itself ends this run.
        return false;
    });
    EXPECT_EQ(run.stalled, "") << "the client did not end by the window's close";
    EndWalk(server, run.code, run.failure, step, run.stalled, m_missing);
}

}  // namespace
