#include "MrvGameMgr.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "BackgroundMgr.h"
#include "MrvUIMgr.h"
#include "ProgramTestSupport.h"
#include "StateMgr.h"
#include "SysRoot.h"
#include "dialog/notice/ActiveDegreeDlg.h"
#include "dialog/notice/NoticeDlg.h"
#include "dialog/notice/QiutDlg.h"
#include "net/InstanceMgr.h"
#include "platform/Clock.h"
#include "platform/Gbk.h"
#include "platform/LogMgr.h"
#include "platform/RenderDeviceRecording.h"
#include "platform/UserDirs.h"
#include "state/IState.h"
#include "system/InputMgrDInput.h"
#include "system/RenderSysD3D.h"
#include "system/WindowWnd.h"

namespace {

// One timeline of the frame: the device calls that matter and the UI and state passes.
class CTimeline {
public:
    explicit CTimeline(const CRecordingDevice& device) : m_device(device) {}

    void Mark(const std::string& what) {
        Flush();
        m_events.push_back(what);
    }
    void Flush() {
        const auto& calls = m_device.GetCalls();
        for (; m_seen < calls.size(); ++m_seen) {
            switch (calls[m_seen].call) {
                case DevCall::Present:
                    m_events.push_back("present");
                    break;
                case DevCall::BeginScene:
                    m_events.push_back("begin");
                    break;
                case DevCall::EndScene:
                    m_events.push_back("end");
                    break;
                case DevCall::Clear:
                    m_events.push_back(calls[m_seen].a == DevClear::ZBuffer ? "clear depth"
                                                                            : "clear");
                    break;
                default:
                    break;
            }
        }
    }
    std::vector<std::string> Take() {
        Flush();
        return std::exchange(m_events, {});
    }
    void Skip() {
        m_seen = m_device.GetCalls().size();
        m_events.clear();
    }

private:
    const CRecordingDevice&  m_device;
    size_t                   m_seen = 0;
    std::vector<std::string> m_events;
};

class CTimelineUIMgr : public CMrvUIMgr {
public:
    explicit CTimelineUIMgr(CTimeline& timeline) : m_timeline(timeline) {}

    void RenderBackLayer() override { m_timeline.Mark("back layer"); }
    void RenderLayer1() override { m_timeline.Mark("layer 1"); }
    void RenderMainLayers() override { m_timeline.Mark("main layers"); }
    void RenderFade() override { m_timeline.Mark("fade"); }
    void RenderTopLayer() override { m_timeline.Mark("top layer"); }
    void RenderLayer10() override { m_timeline.Mark("layer 10"); }
    void Update() override { m_timeline.Mark("UI update"); }
    void OpenMessageBox(int32_t kind, int32_t a, int32_t b, int32_t c) override {
        m_timeline.Mark("message box " + std::to_string(kind));
        CMrvUIMgr::OpenMessageBox(kind, a, b, c);
    }
    void SetMessageString(const std::string& text) override { m_messageText = text; }

    std::string m_messageText;

private:
    CTimeline& m_timeline;
};

class CDrawingState : public IState {
public:
    explicit CDrawingState(CTimeline& timeline) : m_timeline(timeline) {}

    void Initialize() override {}
    void Exit() override {}
    void MainStep() override { m_timeline.Mark("state step"); }
    void Render3D() override { m_timeline.Mark("state 3D"); }
    void RenderOverUI() override { m_timeline.Mark("state over UI"); }
    bool IsBusy() const override { return IState::IsBusy() || m_busy; }

    bool m_busy = false;

private:
    CTimeline& m_timeline;
};

std::tm FixedTime() {
    std::tm time{};
    time.tm_year = 2024 - 1900;
    time.tm_mon  = 2;
    time.tm_mday = 5;
    time.tm_hour = 7;
    time.tm_min  = 8;
    time.tm_sec  = 9;
    return time;
}

// The game manager on the recording device, with the managers its frame reaches, in an
// installation folder with a pack.
class GameFrame : public CProgramFixture {
protected:
    GameFrame()
        : m_packMade((MakePack(m_folder.Path()), true)),
          m_cwd(m_folder.Path()),
          m_log(m_home / "log.xml", LOG_THRESHOLD_ALL),
          m_clock(50000),
          m_device(new CRecordingDevice),
          m_timeline(*m_device),
          m_ui(m_timeline) {
        m_render.InitializeWithDevice(std::unique_ptr<CRecordingDevice>(m_device));
        m_input.Initialize();
        m_game.SetLocalTimeSource(FixedTime);
        m_game.Initialize();
    }
    ~GameFrame() override {
        m_game.Release();
        m_input.Shutdown();
    }

    // Runs a state of id 1 until its loading has ended.
    CDrawingState* EnterDrawingState() {
        // The factory outlives this call: a later login (a lost connection's way back) makes
        // its state through it too.
        m_made = nullptr;
        g_pStateMgr->SetStateFactory(STATE_LOGIN, [this] {
            auto state = std::make_unique<CDrawingState>(m_timeline);
            m_made     = state.get();
            return state;
        });
        g_pStateMgr->RequestState(STATE_LOGIN);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (std::chrono::steady_clock::now() < deadline &&
               (g_pStateMgr->GetState() == nullptr ||
                g_pStateMgr->GetState()->GetStep() != StateStep::Running)) {
            m_game.Update();
        }
        EXPECT_NE(m_made, nullptr);
        return m_made;
    }

    void PressPrintScreen() {
        SDL_Event key{};
        key.type                = SDL_KEYDOWN;
        key.key.timestamp       = SDL_GetTicks();
        key.key.keysym.scancode = SDL_SCANCODE_PRINTSCREEN;
        key.key.state           = SDL_PRESSED;
        m_input.HandleSdlEvent(key);
        m_input.Update();
    }

    // A key pressed and let go, as one frame's input.
    void PressKey(SDL_Scancode scancode, bool down = true) {
        SDL_Event key{};
        key.type                = down ? SDL_KEYDOWN : SDL_KEYUP;
        key.key.timestamp       = SDL_GetTicks();
        key.key.keysym.scancode = scancode;
        key.key.state           = down ? SDL_PRESSED : SDL_RELEASED;
        m_input.HandleSdlEvent(key);
    }

    void EnterHallWithoutConnection();

    std::filesystem::path ScreenshotFolder() const {
        return UserDirPath(UserDir::Data) / "screensave";
    }

    CTempDir          m_folder;
    bool              m_packMade;
    CScopedCurrentDir m_cwd;
    CLogMgr           m_log;
    CManualClockScope m_clock;
    CSysRoot          m_root;  // not run: only its active flag
    CInstanceMgr      m_instance;
    CInputMgrDInput   m_input;
    CRecordingDevice* m_device;
    CTimeline         m_timeline;
    CTimelineUIMgr    m_ui;
    CRenderSysD3D     m_render;
    CMrvGameMgr       m_game;
    CDrawingState*    m_made = nullptr;  // the last state the login factory made
};

TEST_F(GameFrame, AFrameUpdatesThenDrawsItsPassesInOrder) {
    ASSERT_NE(EnterDrawingState(), nullptr);
    m_timeline.Skip();
    m_game.Update();
    const std::vector<std::string> expected = {
        "state step",  "UI update", "present",     "clear",       "begin",         "back layer",
        "layer 1",     "state 3D",  "clear depth", "main layers", "state over UI", "clear depth",
        "clear depth", "fade",      "top layer",   "end",
    };
    EXPECT_EQ(m_timeline.Take(), expected);
}

TEST_F(GameFrame, ALostDeviceSkipsTheDrawingButNotTheUpdate) {
    ASSERT_NE(EnterDrawingState(), nullptr);
    m_device->SetPresentResult(DevResult::DeviceLost);
    m_device->SetCooperativeLevel(DevResult::DeviceLost);
    m_root.SetActive(true);
    PressPrintScreen();
    m_timeline.Skip();
    m_game.Update();
    EXPECT_EQ(m_timeline.Take(), (std::vector<std::string>{"state step", "UI update", "present"}));
    EXPECT_FALSE(std::filesystem::exists(ScreenshotFolder() / "20240305_070809.bmp"))
        << "no picture from a skipped frame";
}

TEST_F(GameFrame, CaptureModeRunsTheClockInFiftyMillisecondStepsAndDrawsTheVideoLayer) {
    m_game.SetCaptureMode(1);
    ILocalTime* const clock = g_pInstanceMgr->GetLocalTime();
    const uint32_t    start = clock->GetTime();
    m_timeline.Skip();
    m_game.Update();
    m_game.Update();
    EXPECT_EQ(clock->GetTime() - start, 2 * CMrvGameMgr::CAPTURE_FRAME_MS);
    const std::vector<std::string> frame = m_timeline.Take();
    EXPECT_EQ(std::count(frame.begin(), frame.end(), "layer 10"), 2);
}

// F11 lays the frame's statistics over the screen and takes them away again; Ctrl+F11 writes one
// line of them to the log, a few frames later, when the GL's counts of that frame have come.
TEST_F(GameFrame, F11ShowsTheFrameStatisticsAndCtrlF11LogsThem) {
    ASSERT_NE(EnterDrawingState(), nullptr);
    m_root.SetActive(true);
    m_game.Update();
    const uint32_t plain = m_device->GetFrameStats().total.draws;
    EXPECT_FALSE(m_device->FrameStatsEnabled()) << "no timing while nobody asks";

    PressKey(SDL_SCANCODE_F11);
    m_input.Update();
    m_game.Update();
    EXPECT_TRUE(m_device->FrameStatsEnabled());
    EXPECT_GT(m_device->GetFrameStats().total.draws, plain) << "the overlay is drawn";
    PressKey(SDL_SCANCODE_F11, false);
    m_input.Update();
    m_game.Update();
    EXPECT_GT(m_device->GetFrameStats().total.draws, plain) << "it stays without the key";

    PressKey(SDL_SCANCODE_F11);
    m_input.Update();
    m_game.Update();
    EXPECT_FALSE(m_device->FrameStatsEnabled());
    EXPECT_EQ(m_device->GetFrameStats().total.draws, plain);
    PressKey(SDL_SCANCODE_F11, false);

    PressKey(SDL_SCANCODE_LCTRL);
    PressKey(SDL_SCANCODE_F11);
    m_input.Update();
    for (int frame = 0; frame < 6; ++frame) {
        m_game.Update();
        m_input.Update();
    }
    EXPECT_FALSE(m_device->FrameStatsEnabled()) << "on for the line only";
    EXPECT_EQ(m_device->GetFrameStats().total.draws, plain) << "no overlay for a log line";
    const std::string log = ReadWholeFile(m_home / "log.xml");
    EXPECT_NE(log.find(" draws, "), std::string::npos) << log.substr(log.size() > 2000 ? log.size() - 2000 : 0);
}

TEST_F(GameFrame, PrintScreenSavesAPictureNamedByTheTimeWhileActive) {
    const auto picture = ScreenshotFolder() / "20240305_070809.bmp";

    PressPrintScreen();
    m_game.Update();
    EXPECT_FALSE(std::filesystem::exists(picture)) << "the window is not active";

    m_root.SetActive(true);
    PressPrintScreen();
    m_game.Update();
    ASSERT_TRUE(std::filesystem::exists(picture));
    EXPECT_EQ(ReadWholeFile(picture).substr(0, 2), "BM");

    // More within one second: each keeps a name of its own, and the first stays.
    for (const char* const next : {"20240305_070809_1.bmp", "20240305_070809_2.bmp"}) {
        SCOPED_TRACE(next);
        WriteWholeFile(picture, "the first");
        m_game.Update();  // the key is pressed only in the frame it went down
        PressPrintScreen();
        m_game.Update();
        EXPECT_EQ(ReadWholeFile(picture), "the first");
        EXPECT_EQ(ReadWholeFile(ScreenshotFolder() / next).substr(0, 2), "BM");
    }
    m_game.Update();

    // A lost picture is said on stderr: the log goes with a clean exit. Every name of the
    // second is taken by a folder, so nothing can be written.
    for (const auto& entry : std::filesystem::directory_iterator(ScreenshotFolder())) {
        std::filesystem::remove(entry.path());
    }
    std::filesystem::create_directory(picture);
    for (int n = 1; n < CMrvGameMgr::SHOTS_A_SECOND; ++n) {
        std::filesystem::create_directory(ScreenshotFolder() /
                                          ("20240305_070809_" + std::to_string(n) + ".bmp"));
    }
    testing::internal::CaptureStderr();
    PressPrintScreen();
    m_game.Update();
    std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("screenshot could not be saved in " + ScreenshotFolder().string()),
              std::string::npos)
        << said;
    m_game.Update();

    std::filesystem::remove_all(ScreenshotFolder());
    WriteWholeFile(ScreenshotFolder(), "a file");
    testing::internal::CaptureStderr();
    PressPrintScreen();
    m_game.Update();
    said = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(std::filesystem::is_directory(ScreenshotFolder())) << "a file of that name stays";
    EXPECT_NE(said.find("is not a folder"), std::string::npos) << said;
    std::filesystem::remove(ScreenshotFolder());
}

TEST_F(GameFrame, ClosingOrASignalWhileTheStateIsBusyQuitsOnceItIsDone) {
    CDrawingState* const state = EnterDrawingState();
    ASSERT_NE(state, nullptr);
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    // The close button and a signal alike wait for a busy state; on the login screen the close
    // button asks first and a signal quits at once.
    const struct {
        const char* name;
        bool        signal;
    } cases[] = {{"the close button", false}, {"a signal", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto send = [&](CWindowWnd& window) {
            window.Initialize({});
            window.m_onCloseRequest = [this] { m_root.OnCloseRequest(); };
            window.m_onQuit         = [this] { m_root.OnQuitRequest(); };
            SDL_Event close{};
            close.type            = SDL_WINDOWEVENT;
            close.window.event    = SDL_WINDOWEVENT_CLOSE;
            close.window.windowID = window.GetPlatformWindow()->GetId();
            window.HandleEvent(c.signal ? quit : close);
        };
        g_pStateMgr->m_quitRequested = 0;
        g_pStateMgr->SetPopup(CStateMgr::QUIT_POPUP_SLOT, nullptr);
        CWindowWnd window;
        state->m_busy = true;
        send(window);
        EXPECT_EQ(g_pStateMgr->m_quitRequested, 1);
        m_game.Update();
        EXPECT_FALSE(window.IsQuitPosted()) << "the state is still busy";

        state->m_busy = false;
        m_game.Update();
        EXPECT_TRUE(window.IsQuitPosted());

        CWindowWnd idle;  // the login screen, not busy
        send(idle);
        EXPECT_EQ(idle.IsQuitPosted(), c.signal);
        const bool asked =
            dynamic_cast<CQiutDlg*>(g_pStateMgr->GetPopup(CStateMgr::QUIT_POPUP_SLOT)) != nullptr;
        EXPECT_EQ(asked, !c.signal);
    }
}

// A pop-up that tells when it goes, standing for a hub left from an earlier close.
class CHeldPopup final : public CDialogBase {
public:
    explicit CHeldPopup(bool* gone) : m_gone(gone) {}
    ~CHeldPopup() override { *m_gone = true; }

private:
    bool* m_gone;
};

TEST_F(GameFrame, ClosingInTheHallOpensTheHubInPlaceOfTheOneHeldButItsFirstPagesAsk) {
    ASSERT_NE(EnterDrawingState(), nullptr);
    EnterHallWithoutConnection();
    ASSERT_EQ(g_pStateMgr->GetCurrentId(), STATE_COMMUNITY_HALL);
    const struct {
        int32_t page;
        bool    hub;
    } cases[] = {{4, true}, {-1, true}, {1, false}, {2, false}};
    bool gone = false;  // outlives every held pop-up
    for (const auto& c : cases) {
        SCOPED_TRACE(c.page);
        g_pStateMgr->SetPopup(CStateMgr::QUIT_POPUP_SLOT, nullptr);
        g_pStateMgr->SetPopup(CActiveDegreeDlg::HUB_SLOT, nullptr);
        gone = false;
        g_pStateMgr->SetPopup(CActiveDegreeDlg::HUB_SLOT, std::make_unique<CHeldPopup>(&gone));
        g_pStateMgr->m_hallPage = c.page;
        m_root.OnCloseRequest();
        EXPECT_EQ(gone, c.hub) << "the held one is deleted first";
        EXPECT_EQ(dynamic_cast<CActiveDegreeDlg*>(g_pStateMgr->GetPopup(0)) != nullptr, c.hub);
        EXPECT_EQ(
            dynamic_cast<CQiutDlg*>(g_pStateMgr->GetPopup(CStateMgr::QUIT_POPUP_SLOT)) != nullptr,
            !c.hub);
    }
    g_pStateMgr->SetPopup(CActiveDegreeDlg::HUB_SLOT, nullptr);
    g_pStateMgr->SetPopup(CStateMgr::QUIT_POPUP_SLOT, nullptr);
    g_pStateMgr->m_hallPage = 0;
}

// Without a connection only the login screen can be asked for; the redirect to the hall
// reaches a state that needs one. Runs until the hall is built and one frame more.
void GameFrame::EnterHallWithoutConnection() {
    g_pStateMgr->SetStateFactory(STATE_COMMUNITY_HALL,
                                 [this] { return std::make_unique<CDrawingState>(m_timeline); });
    g_pStateMgr->m_redirectToHall = 1;
    g_pStateMgr->RequestState(STATE_LOGIN);
    m_timeline.Skip();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    do {
        m_game.Update();
    } while (std::chrono::steady_clock::now() < deadline &&
             (g_pStateMgr->GetCurrentId() != STATE_COMMUNITY_HALL || g_pStateMgr->IsStateBusy()));
    m_game.Update();
    g_pStateMgr->m_redirectToHall = 0;
}

TEST_F(GameFrame, ALostConnectionOpensOneBoxOutsideTheLoginScreenAndTheWebPages) {
    ASSERT_NE(EnterDrawingState(), nullptr);
    m_game.Update();
    EXPECT_FALSE(m_game.IsLostLinkShown()) << "the login screen needs no connection";

    EnterHallWithoutConnection();
    ASSERT_EQ(g_pStateMgr->GetCurrentId(), STATE_COMMUNITY_HALL);
    EXPECT_TRUE(m_game.IsLostLinkShown());
    const std::vector<std::string> frames = m_timeline.Take();
    EXPECT_EQ(std::count(frames.begin(), frames.end(), "message box 1"), 1) << "shown once";
    EXPECT_EQ(m_ui.m_messageText, Gbk("与服务器连接中断!"));

    m_game.OnLostLinkOk();
    EXPECT_FALSE(m_game.IsLostLinkShown());
    EXPECT_EQ(g_pStateMgr->GetRequestedId(), STATE_LOGIN) << "back to the login screen";
}

}  // namespace

namespace {

// The loss is seen until it is answered, whatever the screen does: the song and the result
// screen fade out to leave, and states close or replace the message box as they start.
TEST_F(GameFrame, TheLostConnectionBoxStaysInSightUntilItIsAnswered) {
    ASSERT_NE(EnterDrawingState(), nullptr);
    EnterHallWithoutConnection();
    ASSERT_NE(m_ui.GetMessageBox(), nullptr);

    m_ui.FadeOut(1000);
    m_game.Update();
    EXPECT_FALSE(m_ui.IsFading()) << "no black over the box";

    const struct {
        const char*           name;
        std::function<void()> takeAway;
    } screens[] = {
        {"a state closes the box", [this] { m_ui.CloseMessageBox(); }},
        {"a state puts up its own", [this] { m_ui.OpenMessageBox(0, 1, 0, 0); }},
    };
    for (const auto& screen : screens) {
        SCOPED_TRACE(screen.name);
        screen.takeAway();
        m_ui.m_messageText.clear();
        m_timeline.Skip();
        m_game.Update();
        const std::vector<std::string> frame = m_timeline.Take();
        EXPECT_EQ(std::count(frame.begin(), frame.end(), "message box 1"), 1) << "said again";
        EXPECT_EQ(m_ui.m_messageText, Gbk("与服务器连接中断!"));
    }

    // Answered: the login screen, and no box again.
    ASSERT_NE(m_ui.GetMessageBox(), nullptr);
    m_ui.GetMessageBox()->Answer(NOTICE_CLOSE);
    m_timeline.Skip();
    m_game.Update();
    EXPECT_EQ(g_pStateMgr->GetCurrentId(), STATE_LOGIN);
    const std::vector<std::string> frame = m_timeline.Take();
    EXPECT_EQ(std::count(frame.begin(), frame.end(), "message box 1"), 0);
}

}  // namespace
