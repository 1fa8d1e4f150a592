// The whole client, headless, against the sandbox: the server goes away while the song plays.
// The loss is said at once over the song, as in the waiting room, and the box's OK leads to the
// login screen.

#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "Entry.h"
#include "MrvUIMgr.h"
#include "SongApproach.h"
#include "StateMgr.h"
#include "SysRoot.h"
#include "WalkSupport.h"
#include "dialog/notice/NoticeDlg.h"
#include "platform/Gbk.h"
#include "platform/RenderDeviceRecording.h"
#include "state/gameplay/StateGameplay.h"
#include "system/WindowWnd.h"
#include "testserver/TestServerProcess.h"

namespace {

constexpr WalkPoint BOX_CLOSE = {400, 350};  // the message box's 确定

class PlayLossWalk : public CWalkFixture {};

TEST_F(PlayLossWalk, AServerLostMidSongIsSaidOverTheSongAndLeadsToTheLogin) {
    CTestServer server(TestServerScript::Sandbox(),
                       {.runTimeoutMs = 0, .params = {{"invite_ms", "0"}}});
    ASSERT_NE(server.GetPort(), 0) << server.GetOutput();

    enum class Step { Approach, Playing, Lost, Login, Done };
    CSongApproach approach;
    Step          step     = Step::Approach;
    int           settled  = 0;
    const auto    deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
    std::string   failure;
    std::string   stalled;

    CRecordingDevice* device = nullptr;
    EntryOptions      options;
    options.root.makeRenderDevice = [&device] {
        auto made = std::make_unique<CRecordingDevice>();
        device    = made.get();
        return made;
    };
    options.root.pacing     = FramePacing::None;
    options.reportError     = [&](const std::string& text) { failure = text; };
    options.root.afterFrame = [&] {
        if (device != nullptr) {
            device->ClearCalls();
        }
        g_pSysRoot->SetActive(true);
        settled = ScreenTakesInput() ? settled + 1 : 0;
        auto* const play =
            dynamic_cast<CStateGameplay*>(g_pStateMgr != nullptr ? g_pStateMgr->GetState() : nullptr);
        switch (step) {
            case Step::Approach:
                if (approach.Step(settled)) {
                    step = Step::Playing;
                }
                break;
            case Step::Playing:
                if (play != nullptr && play->GetPhase() == PLAY_PHASE_PLAYING) {
                    server.Stop();
                    step = Step::Lost;
                }
                break;
            case Step::Lost: {
                // The player reads the box once it has opened, over the song, and confirms.
                const CNoticeDlg* const box = g_pMrvUIMgr->GetMessageBox();
                if (box != nullptr && box->IsOpened()) {
                    EXPECT_EQ(box->GetText(), Gbk("与服务器连接中断!"));
                    EXPECT_NE(play, nullptr) << "said during the song";
                    EXPECT_FALSE(g_pMrvUIMgr->IsFading()) << "no black over the box";
                    PushClick(BOX_CLOSE);
                    step = Step::Login;
                }
                break;
            }
            case Step::Login:
                if (Running(STATE_LOGIN)) {
                    step = Step::Done;
                }
                break;
            case Step::Done:
                break;
        }
        const bool late = std::chrono::steady_clock::now() > deadline;
        if (late && stalled.empty()) {
            stalled = Scene();
        }
        if ((step == Step::Done || late) && g_pWindowWnd != nullptr) {
            g_pWindowWnd->PostDestroy();
        }
    };
    const int code =
        RunEntry({"127.0.0.1", std::to_string(server.GetPort()), "0", "1"}, options);
    EXPECT_EQ(code, ENTRY_EXIT_CLEAN) << failure;
    EXPECT_EQ(step, Step::Done) << "stopped at step " << static_cast<int>(step) << ", " << stalled
                                << "\n" << server.GetOutput();
}

}  // namespace
