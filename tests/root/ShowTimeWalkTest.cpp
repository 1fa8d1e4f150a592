// The whole client, headless, against the sandbox, through a ShowTime song outside the match
// channels, as a player comes to one: the walk creates a room, opens its song dialog, picks
// "ShowTime" in the dialog's mode list and the sample song, confirms, and starts the room once
// the server's echo of the mode has reached it. The song plays on the ShowTime play screen to its
// end, with a show started by Space as the energy gauge lights its first level, and its results
// come on the ShowTime result screen, not the plain one; at rest it has no overlaps and the log
// names no missing file, and its OK leads back to the room, a ShowTime room still. Where the
// OpenGL device can draw, the result screen is captured and checked against its reference
// (screens/show_time_result.png); only that frame is drawn.

#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>

#include "2DControl/CtlButton.h"
#include "2DControl/CtlLabel.h"
#include "MrvUIMgr.h"
#include "ScreenRecorder.h"
#include "SongApproach.h"
#include "StateMgr.h"
#include "WalkSupport.h"
#include "dialog/room/MusicSelDlg.h"
#include "dialog/statis/StatisticDlg.h"
#include "gamedata/room/RoomData.h"
#include "platform/Gbk.h"
#include "state/gameplay/StateGameplay.h"
#include "state/room/StateRoom.h"
#include "testserver/TestServerProcess.h"

namespace {

constexpr auto SHOW_TIME_LIMIT = std::chrono::seconds(150 * WALK_BUDGET_SCALE);
// The frames the result screen stands finished before it is captured: a control arranged in one
// frame draws its pictures in the next.
constexpr int RESULT_SETTLE_FRAMES = 5;

// Around the results, the stage stands as the song left it; the player's portrait breathes; the
// counts, grade and experience are the walk's play, which a slow machine may make a note worse.
const ScreenShot SHOW_TIME_RESULT_SHOT = {"show_time_result",
                                          {{0, 0, 800, 26},
                                           {0, 574, 800, 600},
                                           {0, 0, 26, 600},
                                           {774, 0, 800, 600},
                                           {66, 108, 126, 160},
                                           {250, 112, 758, 158},
                                           {690, 444, 760, 514}}};

// The room's step to the ShowTime mode, by clicks as a player makes them: the room's song
// button, the song dialog's mode picker, the list's "ShowTime", the sample song's row (the pick
// fills the rows again), the dialog's OK. The start waits until the room holds the mode the
// server echoed.
class CShowTimePick {
public:
    bool Step(int settled) {
        auto* const room = Current<CStateRoom>();
        auto* const dialog =
            room != nullptr ? dynamic_cast<CMusicSelDlg*>(room->GetRoomDialog()) : nullptr;
        const auto* const list = g_pMrvUIMgr->FindControlAs<Ctl2D::CCtlComboButton>("TeamModeList");
        switch (m_leg) {
            case Leg::Open:
                if (settled > 2 && ControlTakesClicks("songselect")) {
                    ClickControl("songselect");
                    m_leg = Leg::Picker;
                }
                return false;
            case Leg::Picker:
                if (dialog != nullptr && dialog->IsOpened() && ControlTakesClicks("btnTeamMode")) {
                    ClickControl("btnTeamMode");
                    m_leg = Leg::Item;
                }
                return false;
            case Leg::Item:
                if (dialog == nullptr || list == nullptr || !list->IsShownFlag()) {
                    return false;
                }
                for (const Ctl2D::CCtlButton* const item : list->GetItems()) {
                    if (item->IsShownFlag() && item->GetText() == "ShowTime") {
                        PushClick(ControlCentre(*item));
                        m_leg = Leg::Song;
                        return false;
                    }
                }
                ADD_FAILURE() << "the song dialog's mode list has no ShowTime";
                m_leg = Leg::Song;
                return false;
            case Leg::Song: {
                // The sample song, by its title.
                if (dialog == nullptr || list == nullptr || list->IsShownFlag()) {
                    return false;
                }
                for (int row = 1; row <= CMusicSelDlg::ROWS; ++row) {
                    const std::string name = "musicSel_" + std::to_string(row);
                    const auto* const cell = g_pMrvUIMgr->FindControlAs<Ctl2D::CCtlLabel>(name);
                    if (cell != nullptr && GbkToUtf8(cell->GetText()) == " 第二支舞" &&
                        ControlTakesClicks(name)) {
                        ClickControl(name);
                        m_leg = Leg::Ok;
                        return false;
                    }
                }
                return false;
            }
            case Leg::Ok:
                if (dialog != nullptr && dialog->GetSelectedSong() == SAMPLE_SONG &&
                    ControlTakesClicks("ok")) {
                    EXPECT_EQ(dialog->GetModeLabelIndex(), 4) << "the dialog shows ShowTime";
                    ClickControl("ok");
                    m_leg = Leg::Echo;
                }
                return false;
            case Leg::Echo:
                return room != nullptr && room->GetRoomDialog() == nullptr &&
                       g_pRoomData->m_teamMode4 == 1 && settled > 2;
        }
        return false;
    }

private:
    static constexpr int32_t SAMPLE_SONG = 4;  // the sandbox's song, whose chart it hands out
    enum class Leg { Open, Picker, Item, Song, Ok, Echo };
    Leg m_leg = Leg::Open;
};

// The controls only the plain result screen has: its family emblem, the lovers' heart and the
// activity marks.
constexpr const char* PLAIN_RESULT_ONLY[] = {"GetEmblem", "statis_heart", "Noticeact1",
                                             "NoticeJar"};

// A press of Space, which starts a show once the energy gauge has reached a level.
void PushShowKey() {
    PushKey(SDL_SCANCODE_SPACE);
}

class ShowTimeWalk : public CScreenshotFixture {};

TEST_F(ShowTimeWalk, AShowTimeSongPickedInTheSongDialogEndsOnItsOwnResultScreen) {
    std::string glError;
    const bool  drawing = PrepareDrawing(&glError);
    if (!drawing) {
        std::printf("the ShowTime results are not captured: no OpenGL 3.3 context (%s)\n",
                    glError.c_str());
    }
    // No notices or visitors: they come on the server's timers, over the results.
    CTestServer server(TestServerScript::Sandbox(),
                       {.runTimeoutMs = 0,
                        .params       = QuietWalkParams({{"notices", "0"}, {"visitor_ms", "0"}}),
                        .testClock    = true});
    ASSERT_NE(server.GetPort(), 0) << server.GetOutput();

    enum class Step { Approach, Playing, Result, Back, Done };
    CSongApproach approach;
    CShowTimePick pick;
    approach.SetRoomStep([&pick](int settled) { return pick.Step(settled); });
    Step            step = Step::Approach;
    CNotePlayer     player;
    CResultRest     rest;
    CScreenRecorder recorder(UpdatingScreens(), "show_time");
    int             still    = 0;  // frames the finished result screen has stood
    bool            captured = false, showTimePlay = false, showStarted = false;
    bool            rested     = false;  // the result screen stood at rest
    int             backFrames = 0;

    const auto frame = [&](int settled) {
        CStateGameplay* const play = Current<CStateGameplay>();
        switch (step) {
            case Step::Approach:
                if (approach.Step(settled)) {
                    step = Step::Playing;
                }
                break;
            case Step::Playing:
                if (play == nullptr) {
                    break;
                }
                player.Step(*play);
                showTimePlay =
                    showTimePlay || (play->IsChartStarted() && play->GetSelectors().showTime == 1);
                // The gauge's first level lights: the player starts a show.
                if (const auto* const level = g_pMrvUIMgr->FindControl("EnergyLevel1");
                    !showStarted && play->IsChartStarted() && level != nullptr &&
                    level->IsShownFlag()) {
                    PushShowKey();
                    showStarted = true;
                }
                if (play->GetResultDialog() != nullptr) {
                    step = Step::Result;
                }
                break;
            case Step::Result: {
                const CStatisticDlg* const result =
                    play != nullptr ? play->GetResultDialog() : nullptr;
                if (result == nullptr) {
                    break;
                }
                const bool done = result->GetStage() == CStatisticDlg::STAGE_DONE;
                still           = done ? still + 1 : 0;
                if (drawing && !captured && still > RESULT_SETTLE_FRAMES) {
                    recorder.Capture(SHOW_TIME_RESULT_SHOT);
                    captured = true;
                }
                if ((!drawing || captured) &&
                    rest.ReadyForOk(result, "the ShowTime result screen")) {
                    rested = true;
                    for (const char* const plainOnly : PLAIN_RESULT_ONLY) {
                        EXPECT_EQ(g_pMrvUIMgr->FindControl(plainOnly), nullptr)
                            << "the results stand on the plain screen, with its " << plainOnly;
                    }
                    ClickControl("ok");
                    step = Step::Back;
                }
                break;
            }
            case Step::Back:
                // The room again, from the server's snapshot, with the player in its seat and
                // the room still a ShowTime room.
                if (Running(STATE_ROOM) && g_pRoomData->GetSeatPlayer(0) != nullptr &&
                    ++backFrames > 30) {
                    EXPECT_EQ(g_pRoomData->m_teamMode4, 1) << "the room lost its ShowTime mode";
                    step = Step::Done;
                }
                break;
            case Step::Done:
                break;
        }
        return step == Step::Done;
    };
    m_drawFrame       = [&] { return drawing && !captured && still >= RESULT_SETTLE_FRAMES; };
    const WalkRun run = RunWalk(server, SHOW_TIME_LIMIT, frame,
                                drawing ? WalkDevice::OpenGL : WalkDevice::Recording);
    recorder.WriteFiles();
    EXPECT_TRUE(recorder.GetFailure().empty()) << recorder.GetFailure();
    const std::string out = EndWalk(server, run.code, run.failure, step, run.stalled, m_missing);
    rest.ReportProblems();
    EXPECT_TRUE(!drawing || captured) << "the ShowTime result screen was not captured";
    EXPECT_TRUE(showTimePlay) << "the song did not play as a ShowTime song";
    EXPECT_TRUE(rested) << "the result screen never stood at rest";
    EXPECT_TRUE(showStarted) << "the energy gauge never reached its first level";
    EXPECT_NE(out.find("show time from group"), std::string::npos) << "no show started\n" << out;
    EXPECT_NE(out.find("song end"), std::string::npos) << out;
    EXPECT_NE(out.find("left play"), std::string::npos) << out;
}

}  // namespace
