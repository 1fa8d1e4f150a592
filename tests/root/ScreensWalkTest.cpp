// The whole client, headless, against the sandbox, stopping on each screen of the way once it
// has come to rest: the login, the server selection, the hall's square and its places menu,
// the lobby page, the invitation's question over it, the room-create dialog and the waiting
// room with its song dialog. At each stop the layout check looks at every layer that holds
// controls, each one a screen of its own (a dialog is checked apart from the screen under it):
// shown controls overlap only as a control on its panel, and every shown text fits.

#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "LayoutCheck.h"
#include "MrvUIMgr.h"
#include "StateMgr.h"
#include "WalkSupport.h"
#include "dialog/DialogBase.h"
#include "dialog/notice/BroadcastBanner.h"
#include "state/hall/StateCommunityHall.h"
#include "state/room/StateRoom.h"
#include "state/serversel/StateLobbySel.h"
#include "system/UIPicMgr.h"
#include "testserver/TestServerProcess.h"
#include "world/StageScene.h"

namespace {

constexpr const char* LAYER_NAMES[UI_LAYER_COUNT] = {
    "back layer",        "play pieces",   "play layer",     "screen",
    "loudspeaker layer", "reward layer",  "dialog layer",   "message box",
    "pop menu",          "tooltip layer", "video layer",    "notice layer",
    "notices",           "picture check", "security layer", "modal layer",
};

bool DialogOpen(const CDialogBase* dialog) {
    return dialog != nullptr && dialog->IsOpened();
}

// A screen of the walk (none: a pause the walk does not check): when it has come to rest, and
// the inputs, a frame apart, that walk on.
struct Stop {
    const char*                        screen;
    std::function<bool()>              rested;
    std::vector<std::function<void()>> leave;
};

// The broadcast banner runs over every layer of the screens the walk visits.
const std::vector<LayoutCheck::Overlay> BANNER = {
    {"the broadcast banner", CBroadcastBanner::BACK_AREA},
    {"the banner's decoration", CBroadcastBanner::DECORATION_AREA},
};

// What the check finds on every layer that holds a shown control, each layer on its own.
std::vector<std::string> CheckLayers(const std::string& screen) {
    std::vector<std::string> problems;
    for (int32_t layer = 0; layer < UI_LAYER_COUNT; ++layer) {
        const Ctl2D::CCtlStatic* const root = g_pMrvUIMgr->GetLayerRoot(layer);
        if (root == nullptr || !root->IsShownFlag() || !root->HasChildren()) {
            continue;
        }
        const std::string name = screen + ", " + LAYER_NAMES[layer];
        for (const std::vector<std::string>& found :
             {LayoutCheck::FindOverlaps(*root, name, BANNER),
              LayoutCheck::FindTextsThatDoNotFit(*root, name, LayoutCheck::Shown::Only)}) {
            problems.insert(problems.end(), found.begin(), found.end());
        }
    }
    return problems;
}

// How long a screen takes input before it counts as at rest: its fades and moves are over.
constexpr auto REST = std::chrono::milliseconds(800);

class ScreensWalk : public CWalkFixture {};

TEST_F(ScreensWalk, EveryScreenOfTheWayIsLaidOutCleanlyAtRest) {
    CTestServer server(TestServerScript::Sandbox(),
                       {.runTimeoutMs = 0, .params = {{"invite_ms", "500"}}});
    ASSERT_NE(server.GetPort(), 0) << server.GetOutput();

    using Clock                 = std::chrono::steady_clock;
    Clock::time_point calmSince = Clock::now();  // since the screen has taken input
    Clock::time_point boxSince  = Clock::now();  // since a message box has been open
    const auto        calm  = [&] { return ScreenTakesInput() && Clock::now() - calmSince > REST; };
    const auto        boxed = [&] {
        return g_pMrvUIMgr->GetMessageBox() != nullptr && Clock::now() - boxSince > REST;
    };
    const auto hall  = [] { return Current<CStateCommunityHall>(); };
    const auto room  = [] { return Current<CStateRoom>(); };
    const auto click = [](const char* name) { return [name] { ClickControl(name); }; };
    // clang-format off
    const Stop STOPS[] = {
        {"the login", [&] { return Running(STATE_LOGIN) && calm(); },
         {[] { PushClick(ACCOUNT_BOX); }, [] { PushText("walker"); },
          [] { PushClick(PASSWORD_BOX); }, [] { PushText("walk-pw"); },
          [] { PushClick(LOGIN_OK); }}},
        {"the server selection",
         [&] {
             const CStateLobbySel* const selection = Current<CStateLobbySel>();
             return Running(STATE_LOBBY_SEL) && selection != nullptr &&
                    selection->IsListComplete() && calm();
         },
         {click("EnterRoom")}},
        {"the hall's square", [&] { return HallSquareArrived() && calm(); }, {click("hallrank")}},
        {"the hall's places menu",
         [&] {
             const Ctl2D::CCtlStatic* const menu = g_pMrvUIMgr->GetLayerRoot(UI_LAYER_POPMENU);
             return menu->IsShownFlag() && menu->HasChildren() && calm();
         },
         {click("Apply_Pop0")}},
        // The invitation comes soon after the room list: the page may be under its question.
        {"the hall's lobby page",
         [&] {
             return hall() != nullptr && hall()->GetPage() == HALL_PAGE_LOBBY &&
                    hall()->GetRooms().IsComplete() && (calm() || boxed());
         },
         {}},
        {"the invitation", [&] { return boxed(); }, {click("Dialog-No")}},
        {nullptr, [&] { return hall() != nullptr && calm(); }, {click("createroom")}},
        {"the room-create dialog",
         [&] { return hall() != nullptr && DialogOpen(hall()->GetDialog(HallDialog::RoomCreate)); },
         {click("Dialog-OK")}},
        {"the waiting room", [&] { return Running(STATE_ROOM) && room() != nullptr && calm(); },
         {click("songselect")}},
        {"the song dialog", [&] { return room() != nullptr && DialogOpen(room()->GetRoomDialog()); },
         {}},
    };
    // clang-format on

    // The pictures the screens ask for that no loaded set has, until the next stop says them.
    std::set<std::string>             missing;
    bool                              watching = false;
    size_t                            stop     = 0;
    std::deque<std::function<void()>> inputs;
    std::vector<std::string>          problems;
    const WalkRun                     run = RunWalk(server, WALK_LIMIT, [&](int) {
        if (!watching && g_pUIPicMgr != nullptr) {
            g_pUIPicMgr->SetLookupWatch([&missing](const std::string& name, bool found) {
                if (!found && !name.empty() && name.back() != '\\') {
                    missing.insert(name);
                }
            });
            watching = true;
        }
        if (!ScreenTakesInput()) {
            calmSince = Clock::now();
        }
        if (g_pMrvUIMgr->GetMessageBox() == nullptr) {
            boxSince = Clock::now();
        }
        if (!inputs.empty()) {
            inputs.front()();
            inputs.pop_front();
        } else if (stop < std::size(STOPS) && STOPS[stop].rested()) {
            if (STOPS[stop].screen != nullptr) {
                const std::vector<std::string> found = CheckLayers(STOPS[stop].screen);
                problems.insert(problems.end(), found.begin(), found.end());
                for (const std::string& name : missing) {
                    problems.push_back(std::string(STOPS[stop].screen) + ": the picture " + name +
                                                           " was asked for, and no loaded picture set has it");
                }
                missing.clear();
            }
            inputs.assign(STOPS[stop].leave.begin(), STOPS[stop].leave.end());
            ++stop;
        }
        return stop == std::size(STOPS) && inputs.empty();
    });
    if (g_pUIPicMgr != nullptr) {
        g_pUIPicMgr->SetLookupWatch({});
    }
    for (const std::string& problem : problems) {
        ADD_FAILURE() << problem;
    }
    enum class Step { Walking, Done };
    const std::string where = stop < std::size(STOPS) && STOPS[stop].screen != nullptr
                                  ? std::string("before ") + STOPS[stop].screen + ", " + run.stalled
                                  : run.stalled;
    EndWalk(server, run.code, run.failure, stop == std::size(STOPS) ? Step::Done : Step::Walking,
            where, m_missing);
}

}  // namespace
