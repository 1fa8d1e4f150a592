#pragma once

// The whole client, headless, against the sandbox: the inputs a walk types and clicks as SDL
// events, the login's points on the sample layouts, and the run of a walk.

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

#include "2DControl/CtlLabel.h"
#include "2DControl/CtlListCtrl.h"
#include "2DControl/CtlTextList.h"
#include "2DControl/CtlWindow.h"
#include "CaptureDevice.h"
#include "Entry.h"
#include "MrvUIMgr.h"
#include "ProgramTestSupport.h"
#include "StateMgr.h"
#include "SysRoot.h"
#include "TestPaths.h"
#include "WalkClock.h"
#include "avatar/AvatarModel.h"
#include "dialog/DialogBase.h"
#include "dialog/lobby/LobbySelHelpDlg.h"
#include "dialog/notice/ActiveDegreeDlg.h"
#include "dialog/notice/NoticeDlg.h"
#include "dialog/statis/StatisticDlg.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/room/ReplayFile.h"
#include "gamedata/room/RoomData.h"
#include "platform/CrtRand.h"
#include "platform/Gbk.h"
#include "platform/LogMgr.h"
#include "platform/MtRandom.h"
#include "platform/RenderDeviceRecording.h"
#include "state/gameplaymatch/StateGameplayMatch.h"
#include "state/hall/StateCommunityHall.h"
#include "state/room/StateRoom.h"
#include "state/serversel/StateLobbySel.h"
#include "system/MeshInstance.h"
#include "system/ModelNode.h"
#include "system/WindowWnd.h"
#include "testserver/TestServerProcess.h"
#include "world/StageRoutines_local.h"
#include "world/StageScene.h"

// Under the sanitizers every frame costs several times more, and the sanitizer run starts the
// walks side by side: every walk's budget doubles there. A screen that never comes still fails
// the walk; only the time the road may take grows.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define MRV_SANITIZED_WALK 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) && !defined(MRV_SANITIZED_WALK)
#define MRV_SANITIZED_WALK 1
#endif
#ifdef MRV_SANITIZED_WALK
constexpr int WALK_BUDGET_SCALE = 2;
#else
constexpr int WALK_BUDGET_SCALE = 1;
#endif
constexpr auto WALK_LIMIT = std::chrono::seconds(60 * WALK_BUDGET_SCALE);

// Screen points of the sample layouts' controls (their centres).
struct WalkPoint {
    int32_t x, y;
};
constexpr WalkPoint ACCOUNT_BOX      = {432, 245};
constexpr WalkPoint PASSWORD_BOX     = {432, 285};
constexpr WalkPoint LOGIN_OK         = {372, 366};
constexpr WalkPoint ENTER_ROOM       = {690, 354};
constexpr WalkPoint CREATE_OK        = {350, 400};  // the room-create dialog's OK
constexpr WalkPoint CREATE_ROOM      = {690, 98};   // the room-list lobby's create button
constexpr WalkPoint ROOM_START       = {720, 528};  // the waiting room's start
constexpr WalkPoint DANCE_ROOMS      = {400, 336};  // the middle building of the hall's square
constexpr WalkPoint HALL_CREATE_ROOM = {521, 332};  // the hall's lobby page's create button
constexpr WalkPoint HALL_ROOM_CARD_0 = {131, 134};
constexpr WalkPoint BOSS_NOTICE_OK   = {400, 390};  // the notice over the hall's first entry

inline void PushMove(WalkPoint to) {
    SDL_Event event{};
    event.type     = SDL_MOUSEMOTION;
    event.motion.x = to.x;
    event.motion.y = to.y;
    PushWalkEvent(event);
}

// A press and a release of one mouse button where the pointer stands; `clicks` 2 is the second
// press of a double click.
inline void PushPress(WalkPoint at, uint8_t which, uint8_t clicks) {
    for (const uint32_t type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
        SDL_Event button{};
        button.type          = type;
        button.button.button = which;
        button.button.state  = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        button.button.clicks = clicks;
        button.button.x      = at.x;
        button.button.y      = at.y;
        PushWalkEvent(button);
    }
}

inline void PushClick(WalkPoint at) {
    PushMove(at);
    PushPress(at, SDL_BUTTON_LEFT, 1);
}

inline void PushRightClick(WalkPoint at) {
    PushMove(at);
    PushPress(at, SDL_BUTTON_RIGHT, 1);
}

inline void PushText(const char* text) {
    SDL_Event event{};
    event.type = SDL_TEXTINPUT;
    SDL_strlcpy(event.text.text, text, sizeof(event.text.text));
    PushWalkEvent(event);
}

// A press and a release of one key.
inline void PushKey(SDL_Scancode key) {
    for (const uint32_t type : {SDL_KEYDOWN, SDL_KEYUP}) {
        SDL_Event event{};
        event.type                = type;
        event.key.state           = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        event.key.keysym.scancode = key;
        event.key.keysym.sym      = SDL_GetKeyFromScancode(key);
        PushWalkEvent(event);
    }
}

// Whether a chat list of the screen holds the line, which may be wrapped over rows.
inline bool ChatHolds(const std::string& utf8, const char* listName = "AllChatList") {
    const auto* const list = g_pMrvUIMgr->FindControlAs<Ctl2D::CCtlTextList>(listName);
    std::string       all;
    for (int32_t row = 0; list != nullptr && row < list->GetItemCount(); ++row) {
        std::string text;
        list->GetCellText(row, 0, &text);
        all += text;
    }
    return GbkToUtf8(all).find(utf8) != std::string::npos;
}

// The sandbox's timed moments that put a question over whatever screen a walk happens to stand
// on (a stranger's invitation, the mail prompt, the room's notices, a promoter's and a suitor's
// requests, the pet back from its outing), kept away from a walk about something else; the
// walk's own parameters follow.
inline std::vector<std::pair<std::string, std::string>> QuietWalkParams(
    const std::vector<std::pair<std::string, std::string>>& more = {}) {
    std::vector<std::pair<std::string, std::string>> params = {{"invite_ms", "0"},
                                                               {"lobby_mail", "0"},
                                                               {"room_notices_ms", "0"},
                                                               {"relations_ms", "0"},
                                                               {"outing_ms", "0"}};
    params.insert(params.end(), more.begin(), more.end());
    return params;
}

inline bool ScreenTakesInput() {
    const Ctl2D::CCtlStatic* const screen =
        g_pMrvUIMgr != nullptr ? g_pMrvUIMgr->GetLayerRoot(UI_LAYER_SCREEN) : nullptr;
    return screen != nullptr && !screen->IsDisabled() && g_pMrvUIMgr->GetMessageBox() == nullptr;
}

// The local player's team in the room record; -1 while it has no seat.
inline int OwnTeam() {
    const CPlayerInfo* const own =
        g_pRoomData != nullptr ? g_pRoomData->GetSeatPlayer(g_pRoomData->m_ownSeat) : nullptr;
    return own != nullptr ? own->teamByte : -1;
}

inline bool Running(int32_t id) {
    return g_pStateMgr != nullptr && g_pStateMgr->GetCurrentId() == id &&
           g_pStateMgr->GetState() != nullptr &&
           g_pStateMgr->GetState()->GetStep() == StateStep::Running;
}

// The current state when it is of the kind asked for, else null.
template <class State>
State* Current() {
    return dynamic_cast<State*>(g_pStateMgr != nullptr ? g_pStateMgr->GetState() : nullptr);
}

// The centre of a control the screen has; the screen's corner when it has none.
inline WalkPoint ControlCentre(const Ctl2D::CCtlWindow& control) {
    float xy[2] = {0, 0};
    control.GetScreenPos(xy);
    return {static_cast<int32_t>(xy[0]) + control.GetWidth() / 2,
            static_cast<int32_t>(xy[1]) + control.GetHeight() / 2};
}

inline WalkPoint ControlCentre(const std::string& name) {
    const auto* const control =
        g_pMrvUIMgr != nullptr ? g_pMrvUIMgr->FindControlAs<Ctl2D::CCtlWindow>(name) : nullptr;
    if (control == nullptr) {
        ADD_FAILURE() << "no control " << name;
        return {0, 0};
    }
    return ControlCentre(*control);
}

// A click at the centre of a control the screen has.
inline void ClickControl(const std::string& name) {
    if (g_pMrvUIMgr != nullptr && g_pMrvUIMgr->FindControlAs<Ctl2D::CCtlWindow>(name) != nullptr) {
        PushClick(ControlCentre(name));
    } else {
        ADD_FAILURE() << "no control " << name << " to click";
    }
}

// Whether a click on the control reaches it: the interface hands a click down from the layer's
// root only through windows that are shown and enabled. A box over a dialog disables the
// dialog's layer, not the dialog's own controls, so the control's own state is not enough.
inline bool ControlTakesClicks(const std::string& name) {
    const auto* const control =
        g_pMrvUIMgr != nullptr ? g_pMrvUIMgr->FindControlAs<Ctl2D::CCtlWindow>(name) : nullptr;
    for (const Ctl2D::CCtlWindow* window = control; window != nullptr;
         window                          = window->GetParent()) {
        if (!window->CanTakeInput()) {
            return false;
        }
    }
    return control != nullptr;
}

// Whether a click at the point reaches the screen's pointer surface (e.g. "shortcut", the
// surface over the 3D view): no other shown panel of its screen, nor anything on a layer over
// it, lies over the point.
inline bool SurfaceTakesPoint(const std::string& surface, WalkPoint at) {
    const auto* const control =
        g_pMrvUIMgr != nullptr ? g_pMrvUIMgr->FindControlAs<Ctl2D::CCtlWindow>(surface) : nullptr;
    if (control == nullptr || control->GetParent() == nullptr || !ControlTakesClicks(surface)) {
        return false;
    }
    for (const Ctl2D::CCtlWindow* panel = control->GetParent()->GetFirstChild(); panel != nullptr;
         panel                          = panel->GetNextSibling()) {
        if (panel != control && panel->HitTestTree(at.x, at.y)) {
            return false;
        }
    }
    // Nor a dialog, a box or a menu on a layer over the surface's.
    bool above = false;
    for (int32_t layer = UI_LAYER_SCREEN; layer <= UI_LAYER_TOOLTIP; ++layer) {
        const Ctl2D::CCtlStatic* const root = g_pMrvUIMgr->GetLayerRoot(layer);
        if (root == nullptr) {
            continue;
        }
        if (root == control->GetParent()) {
            above = true;
            continue;
        }
        for (const Ctl2D::CCtlWindow* window = root->GetFirstChild(); above && window != nullptr;
             window                          = window->GetNextSibling()) {
            if (window->HitTestTree(at.x, at.y)) {
                return false;
            }
        }
    }
    return control->HitTest(at.x, at.y);
}

// Where a map object of the stage shows on the 800x600 screen where the pointer surface takes
// a click and no object before it lies over it (a house picks its objects in order), as a
// player sees it: of those points, the one nearest their middle; none when it is out of sight.
inline std::optional<WalkPoint> MapObjectOnScreen(const CStageScene& stage, size_t index,
                                                  const std::string& surface) {
    const CModelNode* const node = stage.GetMapObject(index);
    if (node == nullptr || node->GetInstance() == nullptr) {
        return std::nullopt;
    }
    const auto earlierHit = [&](int32_t x, int32_t y) {
        for (size_t before = 0; before < index; ++before) {
            const CModelNode* const other = stage.GetMapObject(before);
            if (other != nullptr && other->GetParent() != nullptr &&
                other->GetInstance() != nullptr && other->GetInstance()->HitTest(x, y)) {
                return true;
            }
        }
        return false;
    };
    constexpr int32_t      STEP = 4;
    std::vector<WalkPoint> covered;
    for (int32_t y = STEP / 2; y < 600; y += STEP) {
        for (int32_t x = STEP / 2; x < 800; x += STEP) {
            if (node->GetInstance()->HitTest(x, y) && SurfaceTakesPoint(surface, {x, y}) &&
                !earlierHit(x, y)) {
                covered.push_back({x, y});
            }
        }
    }
    if (covered.empty()) {
        return std::nullopt;
    }
    int64_t sumX = 0, sumY = 0;
    for (const WalkPoint& at : covered) {
        sumX += at.x;
        sumY += at.y;
    }
    const auto    count   = static_cast<int64_t>(covered.size());
    const int64_t middleX = sumX / count, middleY = sumY / count;
    const auto    distance = [&](const WalkPoint& at) {
        return (at.x - middleX) * (at.x - middleX) + (at.y - middleY) * (at.y - middleY);
    };
    return *std::min_element(
        covered.begin(), covered.end(),
        [&](const WalkPoint& a, const WalkPoint& b) { return distance(a) < distance(b); });
}

// The help a run's first server selection shows: its OK is clicked once it takes the click, once
// for each help, as a player reads and closes it. The help may open before the channel list has
// come, under the wait box, whose layer holds the clicks until the list closes it.
inline void CloseSelectionHelp() {
    static std::weak_ptr<CDialogBase*> clicked;
    const auto* const                  selection = Current<CStateLobbySel>();
    CLobbySelHelpDlg* const help = selection != nullptr ? selection->GetHelpDialog() : nullptr;
    if (help == nullptr || !help->IsOpened() || help->IsClosed() ||
        !ControlTakesClicks("ButtonOK")) {
        return;
    }
    const auto done = clicked.lock();
    if (done == nullptr || *done != help) {
        clicked = help->GetLife();
        ClickControl("ButtonOK");
    }
}

// The server selection has its whole list, its first-run dialogs are closed, and it has taken
// input a few frames.
inline bool SelectionReady(int settled) {
    CloseSelectionHelp();
    const auto* const selection = Current<CStateLobbySel>();
    return Running(STATE_LOBBY_SEL) && selection != nullptr && selection->IsListComplete() &&
           selection->GetHelpDialog() == nullptr && selection->GetNewPlayerDialog() == nullptr &&
           settled > 2;
}

// The sandbox's listed player whose information panel has a background of its own (12).
inline std::string PanelPlayer() {
    return Gbk("小白");
}

// A right click on the user list's row of that player.
// The control of that name in the current screen's layer: a dialog's control of the same name
// takes the name's entry while it is open and leaves none when it goes.
inline Ctl2D::CCtlWindow* FindScreenControl(Ctl2D::CCtlWindow* under, const std::string& name) {
    for (Ctl2D::CCtlWindow* child = under != nullptr ? under->GetFirstChild() : nullptr;
         child != nullptr; child  = child->GetNextSibling()) {
        if (child->GetName() == name) {
            return child;
        }
        if (Ctl2D::CCtlWindow* const found = FindScreenControl(child, name)) {
            return found;
        }
    }
    return nullptr;
}

inline void RightClickUserRow(const std::string& name) {
    const auto* const users = dynamic_cast<const Ctl2D::CCtlReportList*>(
        FindScreenControl(g_pMrvUIMgr->GetLayerRoot(UI_LAYER_SCREEN), "AllUserList"));
    ASSERT_NE(users, nullptr);
    for (int32_t row = 0; row < users->GetItemCount(); ++row) {
        std::string key;
        if (users->GetCellText(row, 0, &key) && key == name) {
            float xy[2] = {0, 0};
            users->GetScreenPos(xy);
            PushRightClick({static_cast<int32_t>(xy[0]) + 100, static_cast<int32_t>(xy[1]) +
                                                                   row * users->GetRowHeight() +
                                                                   users->GetRowHeight() / 2});
            return;
        }
    }
    ADD_FAILURE() << "no row of the player in the user list";
}

// The hall's lobby page lists the sandbox's channel: the player and three others (the visitor
// comes seconds later).
inline bool HallLobbyListed(int settled) {
    const auto* const hall  = Current<CStateCommunityHall>();
    const auto* const users = g_pMrvUIMgr->FindControlAs<Ctl2D::CCtlReportList>("AllUserList");
    return hall != nullptr && hall->GetPage() == HALL_PAGE_LOBBY && users != nullptr &&
           users->GetItemCount() == 4 && settled > 2;
}

// The login's inputs, a frame apart: a click takes the focus in the frame's input pass, while
// typed text goes to the focused box as its event arrives.
class CLoginTyping {
public:
    explicit CLoginTyping(const char* account = "walker") : m_account(account) {}
    // One input a frame; true in the frame the OK is clicked.
    bool Step() {
        switch (m_next++) {
            case 0:
                PushClick(ACCOUNT_BOX);
                return false;
            case 1:
                PushText(m_account);
                return false;
            case 2:
                PushClick(PASSWORD_BOX);
                return false;
            case 3:
                PushText("walk-pw");
                return false;
            default:
                PushClick(LOGIN_OK);
                return true;
        }
    }

private:
    const char* m_account;
    int         m_next = 0;
};

// One move onto the point, then two clicks: a move between them would disarm the double click.
inline void PushDoubleClick(WalkPoint at) {
    PushClick(at);
    PushPress(at, SDL_BUTTON_LEFT, 2);
}

// What a runtime log's text names as missing or unreadable, a line each: the files a walk
// asked for and the sample installation lacks, and the models built without their mesh.
inline std::string MissingFilesIn(const std::string& text) {
    const auto has = [](const std::string& message, const char* part) {
        return message.find(part) != std::string::npos;
    };
    std::string       missing;
    const std::string open = "<Message>", close = "</Message>";
    for (size_t at = text.find(open); at != std::string::npos; at = text.find(open, at + 1)) {
        const size_t      end     = text.find(close, at);
        const std::string message = text.substr(at + open.size(), end - at - open.size());
        const bool        gap     = has(message, " is missing") || has(message, " are missing") ||
                         has(message, "cannot read") || has(message, "Fail to Load") ||
                         has(message, "needs a mesh");
        if (gap) {
            missing += message + "\n";
        }
    }
    return missing;
}

// The same of the client's log so far.
inline std::string MissingFilesInTheLog() {
    return MissingFilesIn(ReadWholeFile(CLogMgr::DefaultPath()));
}

// Every sample replay in the player's replay folder, over what is there, as scripts/play.sh
// installs them. Call under ASSERT_NO_FATAL_FAILURE.
inline void InstallSampleReplays() {
    std::error_code ec;
    std::filesystem::create_directories(ReplayFolder(), ec);
    for (const auto& sample :
         std::filesystem::directory_iterator(TestBuildPath("sample/replays"), ec)) {
        std::filesystem::copy_file(sample.path(), ReplayFolder() / sample.path().filename(),
                                   std::filesystem::copy_options::overwrite_existing, ec);
        ASSERT_FALSE(ec) << sample.path() << ": " << ec.message();
    }
    ASSERT_FALSE(ec) << ec.message();
}

// A walk's frames: each moves the test clock by a step and is drawn as fast as it comes, as the
// pacer leaves a held clock alone. The step is a frame of a machine drawing 30 a second, the
// software rasterizer's pace and half the frames of a fast machine's; a walk may take the fast
// machine's instead (`m_stepMs`). A frame the OpenGL device draws costs the software rasterizer
// about 50 ms of processor time: those walks put on the screen only the frames they may capture
// (`m_drawFrame`).
constexpr uint32_t WALK_STEP_MS        = 33;
constexpr uint32_t WALK_SMOOTH_STEP_MS = 16;

// The capture device keeping a frame's draws only while a walk asks: copying every vertex of
// the 3D scenes would slow each frame of a walk.
class CWalkCaptureDevice : public CCaptureDevice {
public:
    bool keep = false;

protected:
    void DoDraw(const DrawCall& draw) override {
        if (keep) {
            CCaptureDevice::DoDraw(draw);
        } else {
            CRecordingDevice::DoDraw(draw);
        }
    }
};

// The whole client on the sample installation folder.
class CWalkFixture : public CProgramFixture {
protected:
    CWalkFixture() : m_gameEnv("MARIVO_GAME_DIR", std::string(TestGameDir())) {}

    // What a stalled walk saw: the state, the screen and the end of the client's log.
    static std::string Scene() {
        std::ostringstream out;
        out << "state " << (g_pStateMgr != nullptr ? g_pStateMgr->GetCurrentId() : -1)
            << ", own team " << OwnTeam() << ", screen takes input " << ScreenTakesInput() << "\n"
            << RoomLeave() << MatchResults() << InterfaceScene() << "the client's log ends:\n";
        const std::string text = ReadWholeFile(CLogMgr::DefaultPath());
        out << text.substr(text.size() > LOG_TAIL ? text.size() - LOG_TAIL : 0);
        return out.str();
    }

    // Where a waiting room that was told to go is going, and whether it goes at once.
    static std::string RoomLeave() {
        const CStateRoom* const room = Current<CStateRoom>();
        if (room == nullptr || room->GetNextState() == -1) {
            return "";
        }
        return "the room leaves for state " + std::to_string(room->GetNextState()) +
               (room->IsLeaveNow() ? " now\n" : " later\n");
    }

    // Where a match's result screen stood: its reveal's stage and the recording behind it.
    static std::string MatchResults() {
        const CStateGameplayMatch* const match = Current<CStateGameplayMatch>();
        const CStatisticDlg* const dialog = match != nullptr ? match->GetResultDialog() : nullptr;
        if (dialog == nullptr) {
            return "";
        }
        return "the match's results at stage " + std::to_string(dialog->GetStage()) +
               ", its recording " + (match->HasPlaybackBegun() ? "begun" : "not begun") +
               (match->IsPlayingBack() ? " and playing\n" : "\n");
    }

    // What the interface stood in: the fade, the effects on their way, the mouse capture and,
    // layer by layer from the screen's up, the shown windows two levels down.
    static std::string InterfaceScene() {
        if (g_pMrvUIMgr == nullptr) {
            return "no interface\n";
        }
        std::ostringstream out;
        out << "fading " << g_pMrvUIMgr->IsFading() << " (done " << g_pMrvUIMgr->IsFadeDone()
            << "), effects underway:";
        for (const std::string& name : g_pMrvUIMgr->EffectsUnderway()) {
            out << ' ' << name;
        }
        const Ctl2D::CCtlEventSink* const capture = Ctl2D::CCtlWindow::GetCaptureSink();
        out << "\nmouse capture " << Ctl2D::CCtlWindow::IsCaptureActive() << ' '
            << (capture != nullptr ? capture->GetName() : std::string("-")) << '\n';
        const auto shownChildren = [](const Ctl2D::CCtlWindow* parent) {
            std::vector<const Ctl2D::CCtlWindow*> shown;
            for (const Ctl2D::CCtlWindow* child = parent->GetFirstChild(); child != nullptr;
                 child                          = child->GetNextSibling()) {
                if (child->IsShownFlag()) {
                    shown.push_back(child);
                }
            }
            return shown;
        };
        const auto label = [](const Ctl2D::CCtlWindow* window) {
            const std::string& name = window->GetName();
            return (name.empty() ? std::string("(unnamed)") : name) +
                   (window->IsDisabled() ? " (disabled)" : "");
        };
        for (int32_t layer = UI_LAYER_SCREEN; layer <= UI_LAYER_TOOLTIP; ++layer) {
            const Ctl2D::CCtlStatic* const root = g_pMrvUIMgr->GetLayerRoot(layer);
            if (root == nullptr) {
                continue;
            }
            out << "layer " << layer << ':';
            for (const Ctl2D::CCtlWindow* window : shownChildren(root)) {
                out << ' ' << label(window) << " [";
                for (const Ctl2D::CCtlWindow* child : shownChildren(window)) {
                    out << ' ' << label(child);
                }
                out << " ]";
            }
            out << '\n';
        }
        // A box's words say why the screen waits.
        if (const CNoticeDlg* const box = g_pMrvUIMgr->GetMessageBox()) {
            out << "message box of kind " << box->GetKind() << ": \"" << GbkToUtf8(box->GetText())
                << "\"\n";
        }
        return out.str();
    }

    // Runs the client as a process of its own would start it. Such a process finds the stages'
    // process-wide counters and the random sequences at their beginnings; a walk starts the
    // client in a process that earlier walks ran it in, and would meet their sea half scrolled and
    // their draws used up, so that its screens and timings would hang on which walks ran before.
    static int RunClient(const std::vector<std::string>& tokens, const EntryOptions& options) {
        GetStageRoutineState() = StageRoutineState{};
        GetMtRandom()          = CMtRandom{};
        CrtSrand(1);  // as a new thread of the run time starts
        CMtRandom blinks;
        CAvatarModel::SetBlinkRandom(&blinks);
        const int code = RunEntry(tokens, options);
        CAvatarModel::SetBlinkRandom(nullptr);
        return code;
    }

    // How a walk's run of the client ended.
    struct WalkRun {
        int         code = 0;
        std::string failure;  // the engine failure the client reported
        std::string stalled;  // what a walk that ran out of time saw
    };
    // What a walk draws with: the recording device, or the OpenGL device (on Mesa without a
    // display under SDL's offscreen driver). Capture records as Recording does and also keeps
    // what each frame drew, vertices and textures, while the walk sets `m_captureDraws`.
    enum class WalkDevice { Recording, OpenGL, Capture };
    // Runs the whole client against the server, calling `frame` after every frame with the
    // frames the screen has taken input in a row, until it says the walk is done or `limit`
    // has passed. `more` follows the launcher's tokens ("-state=30").
    WalkRun RunWalk(const CTestServer& server, std::chrono::seconds limit,
                    const std::function<bool(int settled)>& frame,
                    WalkDevice                              drawing = WalkDevice::Recording,
                    const std::vector<std::string>&         more    = {}) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        // A walk on the real clock would wait out every song and timer and stall under load.
        EXPECT_TRUE(server.HasTestClock()) << "the walk's server is started without its test clock";
        std::optional<CWalkClock> clock;
        if (server.HasTestClock()) {
            clock.emplace(server, m_stepMs);
        }
        CRecordingDevice*   device  = nullptr;
        CWalkCaptureDevice* capture = nullptr;
        int                 settled = 0;
        bool              done    = false;
        WalkRun           run;
        EntryOptions      options;
        if (drawing == WalkDevice::Recording) {
            options.root.makeRenderDevice = [&device] {
                auto made = std::make_unique<CRecordingDevice>();
                device    = made.get();
                return made;
            };
        }
        if (drawing == WalkDevice::Capture) {
            options.root.makeRenderDevice = [&device,
                                             &capture]() -> std::unique_ptr<CRenderDevice> {
                auto made = std::make_unique<CWalkCaptureDevice>();
                device    = made.get();
                capture   = made.get();
                return made;
            };
        }
        if (drawing == WalkDevice::OpenGL) {
            options.root.drawFrame = m_drawFrame;
        }
        options.root.pacing     = FramePacing::None;
        options.reportError     = [&run](const std::string& text) { run.failure = text; };
        options.root.afterFrame = [&] {
            // The 3D hall and the song draw for many frames: the recording is dropped after
            // each, or its growth would slow the frames the walk is timed by.
            if (device != nullptr) {
                device->ClearCalls();
            }
            if (capture != nullptr) {
                m_frameDraws = std::move(capture->draws);
                capture->draws.clear();
                capture->keep = m_captureDraws;
            }
            g_pSysRoot->SetActive(true);
            if (clock) {
                clock->BeforeWalkStep();
            }
            settled = ScreenTakesInput() ? settled + 1 : 0;
            done    = done || frame(settled);
            if (clock) {
                clock->AfterWalkStep();
            }
            const bool late = std::chrono::steady_clock::now() > deadline;
            if (late && run.stalled.empty()) {
                run.stalled = Scene();
            }
            // Closing the window would open the quit prompt on some screens; end as its OK does.
            if ((done || late) && g_pWindowWnd != nullptr) {
                EndClient();
            }
        };
        std::vector<std::string> tokens = {"127.0.0.1", std::to_string(server.GetPort()), "0", "1"};
        tokens.insert(tokens.end(), more.begin(), more.end());
        run.code = RunClient(tokens, options);
        return run;
    }

    // Ends the run as a walk's last step does, keeping first what the log names as missing: a
    // clean exit takes the log away.
    void EndClient() {
        m_missing = MissingFilesInTheLog();
        if (g_pWindowWnd != nullptr) {
            g_pWindowWnd->PostDestroy();
        }
    }

    CScopedEnv  m_gameEnv;
    std::string m_missing;  // as the walk ended
    // Asked after each frame's update of an OpenGL walk: whether to draw it. Null: every frame.
    std::function<bool()> m_drawFrame;
    uint32_t              m_stepMs = WALK_STEP_MS;  // the walk's clock's move after each frame
    // A walk on WalkDevice::Capture: what the frame just drawn drew, kept while asked for.
    bool                      m_captureDraws = false;
    std::vector<CapturedDraw> m_frameDraws;

private:
    static constexpr size_t LOG_TAIL = 4000;
};

// The open message box when its text holds `utf8`; else null.
inline CNoticeDlg* BoxSaying(const char* utf8) {
    CNoticeDlg* const box = g_pMrvUIMgr != nullptr ? g_pMrvUIMgr->GetMessageBox() : nullptr;
    if (box == nullptr || !box->IsOpened() || box->IsAnswered()) {
        return nullptr;
    }
    return GbkToUtf8(box->GetText()).find(utf8) != std::string::npos ? box : nullptr;
}

// A box of kind 0 only says the screen waits for the server; it asks nothing.
inline bool IsWaitBox(const CDialogBase* dialog) {
    const auto* const box = dynamic_cast<const CNoticeDlg*>(dialog);
    return box != nullptr && box->GetKind() == 0;
}

// The dialogs over the screen that a player would have to answer or close: those on the UI
// manager's stack and its message box.
inline std::vector<const CDialogBase*> StandingDialogs() {
    std::vector<const CDialogBase*> standing;
    const auto add = [&standing](const CDialogBase* dialog) {
        if (dialog != nullptr && !dialog->IsClosed() && !IsWaitBox(dialog) &&
            std::find(standing.begin(), standing.end(), dialog) == standing.end()) {
            standing.push_back(dialog);
        }
    };
    for (const CDialogBase* const dialog : g_pMrvUIMgr->GetDialogs()) {
        add(dialog);
    }
    add(g_pMrvUIMgr->GetMessageBox());
    return standing;
}

// What a dialog is, for a walk's report: its class, and a box's kind and words.
inline std::string DescribeDialog(const CDialogBase* dialog) {
    std::ostringstream out;
    out << typeid(*dialog).name();
    if (const auto* const box = dynamic_cast<const CNoticeDlg*>(dialog)) {
        out << " (kind " << box->GetKind() << ": " << GbkToUtf8(box->GetText()) << ")";
    }
    return out.str();
}

// The hall has run its walk from the server selection: the camera set has played and the
// square takes the pointer.
// The square has arrived once the notice of the hall's first entry of a run is out of the way:
// while it is open this closes it with its OK, as a player does (it opens without effects,
// so it takes input from its first frame).
inline bool HallSquareArrived() {
    const auto* const hall = Current<CStateCommunityHall>();
    if (!Running(STATE_COMMUNITY_HALL) || hall == nullptr || hall->GetPage() != HALL_PAGE_SQUARE ||
        g_pStateMgr->m_hallAction != 0 || hall->GetScene() == nullptr ||
        hall->GetScene()->m_walkStep != 1) {
        return false;
    }
    const CDialogBase* const notice = hall->GetDialog(HallDialog::BossNotice);
    if (notice == nullptr) {
        return true;
    }
    static std::weak_ptr<CDialogBase*> clicked;  // one click for each notice
    if (notice->IsCreated() && clicked.lock() != notice->GetLife().lock()) {
        clicked = notice->GetLife();
        PushClick(BOSS_NOTICE_OK);
    }
    return false;
}

// The way to the server selection: the login typed a frame apart (a click takes the focus in
// the frame's input pass, typed text goes to the focused box as its event arrives), then the
// selection ready for a click.
class CSelectionApproach {
public:
    // `device`, when given, is the selection's device box the player ticks before going on
    // ("keyboardmode" or "blanketmode").
    explicit CSelectionApproach(const char* account = "walker", const char* device = nullptr)
        : m_typing(account), m_device(device) {}
    // One frame of the way; true from the frame the selection takes a click.
    bool Step(int settled) {
        switch (m_leg) {
            case Leg::Login:
                if (Running(STATE_LOGIN) && settled > 2) {
                    m_leg = Leg::Typed;
                }
                return false;
            case Leg::Typed:
                if (m_typing.Step()) {
                    m_leg = Leg::Selection;
                }
                return false;
            case Leg::Selection:
                if (!SelectionReady(settled)) {
                    return false;
                }
                if (m_device == nullptr) {
                    return true;
                }
                ClickControl(m_device);
                m_leg = Leg::Device;
                return false;
            case Leg::Device:
                // The tick is sent and the screen takes input again.
                return ++m_deviceFrames > 3 && settled > 2;
        }
        return false;
    }

private:
    enum class Leg { Login, Typed, Selection, Device };
    Leg          m_leg = Leg::Login;
    CLoginTyping m_typing;
    const char*  m_device;
    int          m_deviceFrames = 0;
};

// The activity hub the state manager holds in its first pop-up slot, or null.
inline CActiveDegreeDlg* ShownHub() {
    return dynamic_cast<CActiveDegreeDlg*>(
        g_pStateMgr != nullptr ? g_pStateMgr->GetPopup(CActiveDegreeDlg::HUB_SLOT) : nullptr);
}

// The hub that each entry of the hall's lobby page brings, closed with its "ComeBack" as a
// player does once it stands: made, its summary in, its opening effect over and no box over it.
// It is modal, so the screen under it takes no input: its own frames are counted. Asked from the
// frame the lobby page has been entered, as the entry makes the hub at once: no hub then means
// none came (the limited channel) or it has gone.
class CHubCloser {
public:
    // One frame; true from the frame no hub is held.
    bool Step() {
        const CActiveDegreeDlg* const hub = ShownHub();
        if (hub == nullptr) {
            return true;
        }
        const auto* const level  = g_pMrvUIMgr->FindControlAs<Ctl2D::CCtlLabel>("Level");
        const bool        stands = hub->IsCreated() && !hub->IsClosed() && level != nullptr &&
                            !level->GetText().empty() && !g_pMrvUIMgr->IsAnyEffectUnderway() &&
                            g_pMrvUIMgr->GetMessageBox() == nullptr;
        m_frames = stands ? m_frames + 1 : 0;
        if (m_frames > 2 && m_clicked.lock() != hub->GetLife().lock()) {
            m_clicked = hub->GetLife();  // one click for each hub
            ClickControl("ComeBack");
        }
        return false;
    }

private:
    int                         m_frames = 0;
    std::weak_ptr<CDialogBase*> m_clicked;
};

// The way into the community hall: the server selection's first server, then the square once
// it has arrived; for the lobby page on from there, the dance rooms' building, the hub its entry
// brings closed, and the page's users listed.
class CHallApproach {
public:
    enum class Goal { Square, LobbyPage };
    explicit CHallApproach(Goal goal = Goal::Square, const char* account = "walker",
                           const char* device = nullptr)
        : m_goal(goal), m_selection(account, device) {}
    // One frame of the way; true from the frame the goal takes a click.
    bool Step(int settled) {
        switch (m_leg) {
            case Leg::Selection:
                if (m_selection.Step(settled)) {
                    PushClick(ENTER_ROOM);
                    m_leg = Leg::Entering;
                }
                return false;
            case Leg::Entering:
                // Once the square has arrived, as a player can only act then: a request made
                // while the hall still runs its arrival is lost to it.
                if (!HallSquareArrived() || settled <= 2) {
                    return false;
                }
                if (m_goal == Goal::Square) {
                    return true;
                }
                PushClick(DANCE_ROOMS);
                m_leg = Leg::Lobby;
                return false;
            case Leg::Lobby: {
                const auto* const hall = Current<CStateCommunityHall>();
                if (hall == nullptr || hall->GetPage() != HALL_PAGE_LOBBY) {
                    return false;
                }
                m_leg = Leg::Hub;
                [[fallthrough]];
            }
            case Leg::Hub:
                if (!m_hub.Step()) {
                    return false;
                }
                m_leg = Leg::Listed;
                [[fallthrough]];
            case Leg::Listed:
                return HallLobbyListed(settled);
        }
        return false;
    }

private:
    enum class Leg { Selection, Entering, Lobby, Hub, Listed };
    Goal               m_goal;
    Leg                m_leg = Leg::Selection;
    CSelectionApproach m_selection;
    CHubCloser         m_hub;
};

// The way into a shared house: the hall's square, its houses, then "Intohouse" once the page
// shows it, as a player clicks it.
class CSharedHouseApproach {
public:
    explicit CSharedHouseApproach(const char* account) : m_hall(CHallApproach::Goal::Square, account) {}
    // One frame of the way; true from the frame "Intohouse" is clicked.
    bool Step(int settled) {
        if (m_clicked) {
            return true;
        }
        if (!m_houses) {
            if (m_hall.Step(settled)) {
                Current<CStateCommunityHall>()->PickedArea(6);  // the houses
                m_houses = true;
            }
            return false;
        }
        const auto* const hall = Current<CStateCommunityHall>();
        const auto* const into = g_pMrvUIMgr->FindControl("Intohouse");
        if (hall != nullptr && hall->GetPage() == HALL_PAGE_HOUSE && into != nullptr &&
            into->IsShownFlag() && !g_pMrvUIMgr->IsAnyEffectUnderway() && settled > 2) {
            ClickControl("Intohouse");
            m_clicked = true;
        }
        return m_clicked;
    }

private:
    CHallApproach m_hall;
    bool          m_houses  = false;
    bool          m_clicked = false;
};

// The way of the walks that begin in the room-list lobby: the server selection's first server,
// the hall, then the lobby by request.
class CLobbyApproach {
public:
    // One frame of the way; true in the frame the lobby is requested.
    bool Step(int settled) {
        if (m_requested || !m_hall.Step(settled)) {
            return false;
        }
        g_pStateMgr->RequestState(STATE_LOBBY);
        m_requested = true;
        return true;
    }

private:
    CHallApproach m_hall;
    bool          m_requested = false;
};

// The checks every walk ends with once the client has exited: a clean exit, the walk's last
// step reached (`scene` says what a stalled walk saw), no file asked for that the sample
// installation lacks (`missing`, as the walk ended), and a server that heard nothing it did not
// expect and never the password. Stops the server; returns its output for the walk's own checks.
template <typename Step>
std::string EndWalk(CTestServer& server, int exitCode, const std::string& failure, Step reached,
                    const std::string& scene, const std::string& missing) {
    EXPECT_EQ(exitCode, ENTRY_EXIT_CLEAN) << failure;
    EXPECT_EQ(missing, "") << "the files the walk asked for and the sample installation lacks";
    EXPECT_EQ(reached, Step::Done)
        << "stopped at step " << static_cast<int>(reached) << ", " << scene << "\n"
        << server.GetOutput();
    server.Stop();
    const std::string out = server.GetOutput();
    EXPECT_EQ(out.find("FAIL"), std::string::npos) << out;
    EXPECT_EQ(out.find("walk-pw"), std::string::npos);
    return out;
}
