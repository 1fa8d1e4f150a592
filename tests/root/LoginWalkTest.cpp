// The whole client, headless, against the sandbox: typed text and mouse clicks go in as SDL
// events, and the client walks from the login screen through the server selection to its
// request for the community hall, and through the room-list lobby into a room.

#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <iterator>
#include <string>

#include "BackgroundMgr.h"
#include "Entry.h"
#include "MrvUIMgr.h"
#include "ProgramTestSupport.h"
#include "StateMgr.h"
#include "SysRoot.h"
#include "platform/RenderDeviceRecording.h"
#include "platform/MrvException.h"
#include "dialog/lobby/RoomCreateDlg.h"
#include "gamedata/PlayerInfo.h"
#include "gamedata/RoomData.h"
#include "state/StateLobby.h"
#include "state/StateLobbySel.h"
#include "system/WindowWnd.h"
#include "testserver/TestServerProcess.h"

// fontconfig keeps its configuration for the life of the process.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig\n";
}

namespace {

constexpr auto WALK_LIMIT = std::chrono::seconds(60);

// Screen points of the sample layouts' controls (their centres).
struct WalkPoint {
    int32_t x, y;
};
constexpr WalkPoint ACCOUNT_BOX  = {432, 245};
constexpr WalkPoint PASSWORD_BOX = {432, 285};
constexpr WalkPoint LOGIN_OK     = {372, 366};
constexpr WalkPoint ENTER_ROOM   = {690, 314};
constexpr WalkPoint CREATE_ROOM  = {690, 98};
constexpr WalkPoint CREATE_OK    = {350, 400};
constexpr WalkPoint ROOM_ROW_0   = {300, 102};

void PushClick(WalkPoint at) {
    SDL_Event event{};
    event.type     = SDL_MOUSEMOTION;
    event.motion.x = at.x;
    event.motion.y = at.y;
    SDL_PushEvent(&event);
    for (const uint32_t type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
        SDL_Event button{};
        button.type          = type;
        button.button.button = SDL_BUTTON_LEFT;
        button.button.state  = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        button.button.clicks = 1;
        button.button.x      = at.x;
        button.button.y      = at.y;
        SDL_PushEvent(&button);
    }
}

// One move onto the point, then two clicks: a move between them would disarm the double click.
void PushDoubleClick(WalkPoint at) {
    PushClick(at);
    for (const uint32_t type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
        SDL_Event button{};
        button.type          = type;
        button.button.button = SDL_BUTTON_LEFT;
        button.button.state  = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        button.button.clicks = 2;
        button.button.x      = at.x;
        button.button.y      = at.y;
        SDL_PushEvent(&button);
    }
}

void PushText(const char* text) {
    SDL_Event event{};
    event.type = SDL_TEXTINPUT;
    SDL_strlcpy(event.text.text, text, sizeof(event.text.text));
    SDL_PushEvent(&event);
}

bool ScreenTakesInput() {
    const Ctl2D::CCtlStatic* const screen =
        g_pMrvUIMgr != nullptr ? g_pMrvUIMgr->GetLayerRoot(UI_LAYER_SCREEN) : nullptr;
    return screen != nullptr && !screen->IsDisabled() && g_pMrvUIMgr->GetMessageBox() == nullptr;
}

bool Running(int32_t id) {
    return g_pStateMgr != nullptr && g_pStateMgr->GetCurrentId() == id &&
           g_pStateMgr->GetState() != nullptr &&
           g_pStateMgr->GetState()->GetStep() == StateStep::Running;
}

class LoginWalk : public CProgramFixture {
protected:
    LoginWalk() : m_gameEnv("MARIVO_GAME_DIR", std::string(MRV_SAMPLE_GAME_DIR)) {}

    CScopedEnv m_gameEnv;
};

// From the login to the hall's request; then, for a room, the lobby (state 3, asked for by the
// test once the hall has been requested) creates one or joins one of the sandbox's by clicks,
// each ending in the request for the room state.
enum class WalkGoal { Hall, CreateRoom, JoinRoom };

void WalkTheSandbox(WalkGoal goal) {
    CTestServer server(TestServerScript::Sandbox(), {.runTimeoutMs = 0});
    ASSERT_NE(server.GetPort(), 0) << server.GetOutput();

    enum class Step { Login, Typed, Selection, Entering, Lobby, Acting, Confirming, Done };
    const std::function<void()> LOGIN_INPUTS[] = {
        [] { PushClick(ACCOUNT_BOX); }, [] { PushText("walker"); },
        [] { PushClick(PASSWORD_BOX); }, [] { PushText("walk-pw"); },
        [] { PushClick(LOGIN_OK); },
    };
    size_t      nextInput = 0;
    Step        step      = Step::Login;
    int         settled   = 0;
    const auto  deadline  = std::chrono::steady_clock::now() + WALK_LIMIT;
    std::string failure;
    const auto  lobby = [] {
        return dynamic_cast<CStateLobby*>(g_pStateMgr != nullptr ? g_pStateMgr->GetState()
                                                                  : nullptr);
    };

    EntryOptions options;
    options.root.makeRenderDevice = [] { return std::make_unique<CRecordingDevice>(); };
    options.root.pacing           = FramePacing::None;
    options.reportError           = [&](const std::string& text) { failure = text; };
    options.root.afterFrame       = [&] {
        g_pSysRoot->SetActive(true);
        settled = ScreenTakesInput() ? settled + 1 : 0;
        auto* const selection = dynamic_cast<CStateLobbySel*>(
            g_pStateMgr != nullptr ? g_pStateMgr->GetState() : nullptr);
        switch (step) {
            case Step::Login:
                if (Running(STATE_LOGIN) && settled > 2) {
                    step = Step::Typed;
                }
                break;
            case Step::Typed:
                LOGIN_INPUTS[nextInput++]();
                if (nextInput == std::size(LOGIN_INPUTS)) {
                    step = Step::Selection;
                }
                break;
            case Step::Selection:
                if (Running(STATE_LOBBY_SEL) && selection != nullptr &&
                    selection->IsListComplete() && settled > 2) {
                    PushClick(ENTER_ROOM);
                    step = Step::Entering;
                }
                break;
            case Step::Entering:
                if (selection != nullptr && selection->GetNextState() == STATE_COMMUNITY_HALL &&
                    !selection->IsLeaving()) {
                    if (goal == WalkGoal::Hall) {
                        step = Step::Done;
                        break;
                    }
                    g_pStateMgr->RequestState(STATE_LOBBY);
                    step = Step::Lobby;
                }
                break;
            case Step::Lobby:
                if (Running(STATE_LOBBY) && lobby() != nullptr &&
                    lobby()->GetRooms().IsComplete() && settled > 2) {
                    if (goal == WalkGoal::CreateRoom) {
                        PushClick(CREATE_ROOM);
                        step = Step::Acting;
                    } else {
                        PushDoubleClick(ROOM_ROW_0);
                        step = Step::Confirming;
                    }
                }
                break;
            case Step::Acting:
                if (lobby() != nullptr && lobby()->GetCreateDlg() != nullptr &&
                    lobby()->GetCreateDlg()->IsOpened()) {
                    PushClick(CREATE_OK);
                    step = Step::Confirming;
                }
                break;
            case Step::Confirming:
                if (lobby() != nullptr && lobby()->IsLeaving() &&
                    g_pBackgroundMgr != nullptr &&
                    g_pBackgroundMgr->GetRequestedId() == STATE_ROOM) {
                    step = Step::Done;
                }
                break;
            case Step::Done:
                break;
        }
        if (step == Step::Done && goal != WalkGoal::Hall && g_pRoomData != nullptr) {
            // The room record read the reply before the lobby left.
            EXPECT_EQ(g_pRoomData->m_roomNumber, goal == WalkGoal::CreateRoom ? 20 : 3);
            const CPlayerInfo* const own = g_pRoomData->GetSeatPlayer(g_pRoomData->m_ownSeat);
            ASSERT_NE(own, nullptr);
            EXPECT_EQ(TextOf(own->nickname), "walker");
        }
        if ((step == Step::Done || std::chrono::steady_clock::now() > deadline) &&
            g_pWindowWnd != nullptr) {
            g_pWindowWnd->PostDestroy();
        }
    };
    const int code =
        RunEntry({"127.0.0.1", std::to_string(server.GetPort()), "0", "1"}, options);
    EXPECT_EQ(code, ENTRY_EXIT_CLEAN) << failure;
    EXPECT_EQ(step, Step::Done) << "stopped at step " << static_cast<int>(step) << "\n"
                                << server.GetOutput();
    server.Stop();
    EXPECT_EQ(server.GetOutput().find("FAIL"), std::string::npos) << server.GetOutput();
    EXPECT_EQ(server.GetOutput().find("walk-pw"), std::string::npos);
}

TEST_F(LoginWalk, TheClientWalksTheSandboxFromTheLoginToItsRequestForTheHall) {
    WalkTheSandbox(WalkGoal::Hall);
}

TEST_F(LoginWalk, TheLobbyCreatesARoomByClicks) {
    WalkTheSandbox(WalkGoal::CreateRoom);
}

TEST_F(LoginWalk, TheLobbyJoinsARoomByADoubleClick) {
    WalkTheSandbox(WalkGoal::JoinRoom);
}

}  // namespace
