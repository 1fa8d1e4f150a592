// The whole client, headless, against the sandbox: the server goes away while the song plays.
// The loss is said at once over the song, as in the waiting room, and the box's OK leads to the
// login screen.

#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "MrvUIMgr.h"
#include "SongApproach.h"
#include "StateMgr.h"
#include "WalkSupport.h"
#include "dialog/notice/NoticeDlg.h"
#include "platform/Gbk.h"
#include "state/gameplay/StateGameplay.h"

namespace {

constexpr WalkPoint BOX_CLOSE = {400, 350};  // the message box's 确定

class PlayLossWalk : public CWalkFixture {};

TEST_F(PlayLossWalk, AServerLostMidSongIsSaidOverTheSongAndLeadsToTheLogin) {
    CTestServer server(TestServerScript::Sandbox(),
                       {.runTimeoutMs = 0, .params = QuietWalkParams(), .testClock = true});
    ASSERT_NE(server.GetPort(), 0) << server.GetOutput();

    enum class Step { Approach, Playing, Lost, Login, Done };
    CSongApproach approach;
    Step          step = Step::Approach;

    const WalkRun run = RunWalk(server, std::chrono::seconds(90), [&](int settled) {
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
        return step == Step::Done;
    });
    EndWalk(server, run.code, run.failure, step, run.stalled, m_missing);
}

}  // namespace
