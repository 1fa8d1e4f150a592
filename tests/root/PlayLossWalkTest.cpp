// The whole client, headless, against the sandbox: the server goes away while the song plays.
// The loss is said at once over the song, as in the waiting room: the song stops, the box stands
// over everything, and its OK leads to a login that nothing of the dead session asks over.

#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

#include "2DControl/CtlLabel.h"
#include "MrvUIMgr.h"
#include "ScreenRecorder.h"
#include "SongApproach.h"
#include "StateMgr.h"
#include "WalkSupport.h"
#include "dialog/notice/NoticeDlg.h"
#include "platform/Gbk.h"
#include "sound/SoundMgr.h"
#include "state/gameplay/StateGameplay.h"
#include "system/RenderSysD3D.h"

namespace {

constexpr WalkPoint BOX_CLOSE = {400, 350};  // the message box's 确定
// The walk's frames between the two looks at the box: a second and a half, in which a playing
// song's notes would climb through its rectangle and its clock would turn.
constexpr int BOX_WATCH_FRAMES = 45;
// The frames the login stands before it is taken for at rest.
constexpr int LOGIN_REST_FRAMES = 30;

class PlayLossWalk : public CScreenshotFixture {};

constexpr int CHANNEL_STEPS = 8;  // what a colour may be off by and still read the same

bool SamePixel(const DecodedImage& a, int32_t ax, const DecodedImage& b, int32_t bx, int32_t y) {
    const size_t row = static_cast<size_t>(y) * a.width;
    const size_t at = (row + static_cast<size_t>(ax)) * 4, bt = (row + static_cast<size_t>(bx)) * 4;
    for (size_t channel = 0; channel < 3; ++channel) {
        if (std::abs(int{a.bgra[at + channel]} - int{b.bgra[bt + channel]}) > CHANNEL_STEPS) {
            return false;
        }
    }
    return true;
}

// The pixels inside the rectangle (less a margin for the box's rounded corners) that differ
// between two frames.
size_t ChangedInside(const DecodedImage& a, const DecodedImage& b, const DevRect& rect) {
    constexpr int32_t MARGIN  = 8;
    size_t            changed = 0;
    for (int32_t y = rect.top + MARGIN; y < rect.bottom - MARGIN; ++y) {
        for (int32_t x = rect.left + MARGIN; x < rect.right - MARGIN; ++x) {
            changed += SamePixel(a, x, b, x, y) ? 0 : 1;
        }
    }
    return changed;
}

// The box's plain body, under its title bar and beside its text and button, against the same
// place on its other side: the pixels that differ. Something over one side shows here even
// when it stands still.
size_t UnevenSides(const DecodedImage& frame, const DevRect& box) {
    constexpr int32_t TITLE_BAR = 32, MARGIN = 8, SIDE = 90;
    size_t            uneven = 0;
    for (int32_t y = box.top + TITLE_BAR; y < box.bottom - MARGIN; ++y) {
        for (int32_t x = box.left + MARGIN; x < box.left + MARGIN + SIDE; ++x) {
            uneven += SamePixel(frame, x, frame, box.right - 1 - (x - box.left), y) ? 0 : 1;
        }
    }
    return uneven;
}

// Where the box's panel stands: its layout fills the screen, its kind shows one panel.
DevRect BoxPanel(const CNoticeDlg& box) {
    const Ctl2D::CCtlWindow* const root = box.GetRootWindow();
    for (const Ctl2D::CCtlWindow* panel = root != nullptr ? root->GetFirstChild() : nullptr;
         panel != nullptr; panel = panel->GetNextSibling()) {
        if (panel->IsShownFlag()) {
            float xy[2] = {0, 0};
            panel->GetScreenPos(xy);
            const auto left = static_cast<int32_t>(xy[0]), top = static_cast<int32_t>(xy[1]);
            return {left, top, left + panel->GetWidth(), top + panel->GetHeight()};
        }
    }
    ADD_FAILURE() << "the box shows no panel";
    return {0, 0, 0, 0};
}

std::string SongClock() {
    const auto* const clock = g_pMrvUIMgr->FindControlAs<Ctl2D::CCtlLabel>("musictime");
    return clock != nullptr ? clock->GetText() : std::string();
}

// Escape in the song takes no step back; the song plays on. The sandbox's partner invitation
// comes in the song and is held for its end, and the server goes right after it. Where the
// OpenGL device can draw, the box's panel is looked at twice with the walk's clock running
// between: nothing of the song moves over it, and its plain body reads alike on both sides.
TEST_F(PlayLossWalk, AServerLostMidSongIsSaidOverTheSongAndLeadsToTheLogin) {
    std::string glError;
    const bool  drawing = PrepareDrawing(&glError);
    if (!drawing) {
        std::printf("the box is not looked at: no OpenGL 3.3 context off screen (%s)\n",
                    glError.c_str());
    }
    CTestServer server(TestServerScript::Sandbox(),
                       {.runTimeoutMs = 0,
                        .params       = QuietWalkParams({{"partner_invite_ms", "4000"}}),
                        .testClock    = true});
    ASSERT_NE(server.GetPort(), 0) << server.GetOutput();

    enum class Step { Approach, Escape, Playing, Lost, Look, Watch, Login, Done };
    CSongApproach approach;
    Step          step = Step::Approach;
    int           frames = 0;
    bool          drawNext = false;
    DecodedImage  first;
    std::string   clockAtLoss;
    const auto    capture = [&](DecodedImage& frame) {
        frame = {};
        EXPECT_EQ(g_pRenderSys->GetDevice()->ReadPixels(SURFACE_BACKBUFFER, &frame.bgra,
                                                        &frame.width, &frame.height),
                  DevResult::Ok);
    };

    m_drawFrame       = [&] { return std::exchange(drawNext, false); };
    const WalkRun run = RunWalk(
        server, std::chrono::seconds(90),
        [&](int settled) {
            auto* const play = Current<CStateGameplay>();
            switch (step) {
                case Step::Approach:
                    if (approach.Step(settled)) {
                        step = Step::Escape;
                    }
                    break;
                case Step::Escape:
                    if (play != nullptr && play->GetPhase() == PLAY_PHASE_PLAYING) {
                        PushKey(SDL_SCANCODE_ESCAPE);
                        step = Step::Playing;
                    }
                    break;
                case Step::Playing:
                    if (play == nullptr || play->GetPhase() != PLAY_PHASE_PLAYING) {
                        ADD_FAILURE() << "Escape took the song away";
                        step = Step::Done;
                        break;
                    }
                    EXPECT_TRUE(StandingDialogs().empty()) << "Escape opened something in the song";
                    if (server.GetOutput().find("partner invitation sent") != std::string::npos) {
                        server.Stop();
                        step = Step::Lost;
                    }
                    break;
                case Step::Lost: {
                    // The player reads the box once it has opened, over the song.
                    const CNoticeDlg* const box = g_pMrvUIMgr->GetMessageBox();
                    if (box == nullptr || !box->IsOpened() || g_pMrvUIMgr->IsAnyEffectUnderway()) {
                        break;
                    }
                    EXPECT_EQ(box->GetText(), Gbk("与服务器连接中断!"));
                    EXPECT_NE(play, nullptr) << "said during the song";
                    EXPECT_FALSE(g_pMrvUIMgr->IsFading()) << "no black over the box";
                    EXPECT_FALSE(g_pSoundMgr->IsSongPlaying()) << "the song plays on behind the box";
                    clockAtLoss = SongClock();
                    drawNext    = drawing;  // the next frame is drawn and looked at
                    step        = Step::Look;
                    break;
                }
                case Step::Look:
                    if (drawing) {
                        capture(first);
                    }
                    frames = 0;
                    step   = Step::Watch;
                    break;
                case Step::Watch: {
                    const CNoticeDlg* const box = g_pMrvUIMgr->GetMessageBox();
                    if (box == nullptr || box->GetRootWindow() == nullptr) {
                        ADD_FAILURE() << "the box went unanswered";
                        step = Step::Done;
                        break;
                    }
                    if (++frames == BOX_WATCH_FRAMES) {
                        drawNext = drawing;
                    }
                    if (frames <= BOX_WATCH_FRAMES) {
                        break;
                    }
                    EXPECT_EQ(SongClock(), clockAtLoss) << "the song's clock runs on";
                    if (drawing) {
                        DecodedImage second;
                        capture(second);
                        const DevRect panel = BoxPanel(*box);
                        EXPECT_EQ(ChangedInside(first, second, panel), 0u)
                            << "something of the song moves over the box";
                        EXPECT_EQ(UnevenSides(second, panel), 0u)
                            << "something of the song stands over the box";
                    }
                    PushClick(BOX_CLOSE);
                    frames = 0;
                    step   = Step::Login;
                    break;
                }
                case Step::Login:
                    if (!Running(STATE_LOGIN)) {
                        break;
                    }
                    // The held invitation, or anything else the dead session left, never asks.
                    for (const CDialogBase* const dialog : StandingDialogs()) {
                        ADD_FAILURE() << "on the login: " << DescribeDialog(dialog);
                        step = Step::Done;
                    }
                    if (++frames > LOGIN_REST_FRAMES) {
                        step = Step::Done;
                    }
                    break;
                case Step::Done:
                    break;
            }
            return step == Step::Done;
        },
        drawing ? WalkDevice::OpenGL : WalkDevice::Recording);
    EndWalk(server, run.code, run.failure, step, run.stalled, m_missing);
}

}  // namespace
