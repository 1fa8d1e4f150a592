// The whole client, headless, against the sandbox: a player alone in the room dances the first
// notes of the song and then lets every note go by. The life runs out: GAME OVER is heard and
// drawn over the note field, the chart and the music stop where they stand, and the results
// come long before the chart would have ended. The server hears one knock-out report and
// nothing after it, and the song's key presses as the player made them.

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "MrvUIMgr.h"
#include "SongApproach.h"
#include "StateMgr.h"
#include "WalkSupport.h"
#include "dialog/statis/StatisticDlg.h"
#include "note/NewNote.h"
#include "note/NoteBoard.h"
#include "sound/SoundMgr.h"
#include "state/gameplay/StateGameplay.h"
#include "system/TextureMgr.h"

namespace {

constexpr int      OVER_DANCED_NOTES  = 6;    // then the player's hands stay still
constexpr int      OVER_SOUND         = 44;   // GAME OVER
constexpr uint16_t OVER_CHART_ENDED   = 5;
constexpr uint32_t OVER_STILL_REST_MS = 600;
constexpr uint32_t OVER_MUSIC_STOP_MS = 100;  // the board's next frames stop the music

class PlayGameOverWalk : public CWalkFixture {};

TEST_F(PlayGameOverWalk, ALifeRunOutEndsTheSongInGameOverAndTheResultsCountTheKeysPressed) {
    CTestServer server(TestServerScript::Sandbox(),
                       {.runTimeoutMs = 0, .params = QuietWalkParams(), .testClock = true});
    ASSERT_NE(server.GetPort(), 0) << server.GetOutput();

    enum class Step { Approach, Dancing, Missing, GameOver, Result, Back, Done };
    CSongApproach      approach;
    Step               step = Step::Approach;
    CNotePlayer        player;
    CResultRest        rest;
    int                presses = 0;
    std::vector<int>   heard;
    std::set<uint32_t> pictures;  // the GAME OVER pictures drawn, frame by frame
    float              stoppedAt  = 0.0f;
    bool               chartMoved = false, musicOn = false;
    uint32_t           overAt = 0;  // the client's clock at GAME OVER

    const WalkRun run = RunWalk(server, std::chrono::seconds(120), [&](int settled) {
        CStateGameplay* const play = Current<CStateGameplay>();
        if (play != nullptr && play->GetGameOverPicture() != 0) {
            pictures.insert(play->GetGameOverPicture());
            EXPECT_EQ(g_pTextureMgr->GetImageWidth(play->GetGameOverPicture()), 360u);
        }
        switch (step) {
            case Step::Approach:
                if (approach.Step(settled)) {
                    g_pSoundMgr->SetEffectListener([&heard](int index) { heard.push_back(index); });
                    step = Step::Dancing;
                }
                break;
            case Step::Dancing:
                // The first notes danced; the presses already on their way still go.
                if (play != nullptr) {
                    player.Step(*play);
                    if (player.Presses() >= OVER_DANCED_NOTES) {
                        presses = player.Presses();
                        step    = Step::Missing;
                    }
                }
                break;
            case Step::Missing: {
                const CNewNote* const note = play != nullptr && play->GetBoard() != nullptr
                                                 ? play->GetBoard()->GetNote()
                                                 : nullptr;
                if (note != nullptr && play->GetSession().rules.gameOverState != 0) {
                    EXPECT_EQ(note->GetPlayPhase(), OVER_CHART_ENDED) << "GAME OVER ends the chart";
                    EXPECT_EQ(play->GetSession().rules.dancer->life, -150);
                    stoppedAt = note->GetPosition();
                    overAt    = ClockNowMs();
                    step      = Step::GameOver;
                }
                break;
            }
            case Step::GameOver:
                // The chart stands where GAME OVER stopped it, silent, until the results.
                if (play != nullptr && play->GetBoard() != nullptr) {
                    chartMoved =
                        chartMoved || play->GetBoard()->GetNote()->GetPosition() != stoppedAt;
                    musicOn = musicOn || (ClockNowMs() - overAt > OVER_MUSIC_STOP_MS &&
                                          g_pSoundMgr->IsSongPlaying());
                }
                if (play != nullptr && play->GetResultDialog() != nullptr &&
                    ClockNowMs() - overAt > OVER_STILL_REST_MS) {
                    step = Step::Result;
                }
                break;
            case Step::Result: {
                const CStatisticDlg* const result =
                    play != nullptr ? play->GetResultDialog() : nullptr;
                if (rest.ReadyForOk(result, "the results after GAME OVER")) {
                    ClickControl("ok");
                    step = Step::Back;
                }
                break;
            }
            case Step::Back:
                if (Running(STATE_ROOM)) {
                    step = Step::Done;
                }
                break;
            case Step::Done:
                break;
        }
        return step == Step::Done;
    });
    if (g_pSoundMgr != nullptr) {
        g_pSoundMgr->SetEffectListener(nullptr);
    }
    const std::string out = EndWalk(server, run.code, run.failure, step, run.stalled, m_missing);
    rest.ReportProblems();

    EXPECT_EQ(std::count(heard.begin(), heard.end(), OVER_SOUND), 1) << "GAME OVER's sound";
    EXPECT_FALSE(chartMoved) << "the notes still come after GAME OVER";
    EXPECT_FALSE(musicOn) << "the music plays on after GAME OVER";
    EXPECT_GE(pictures.size(), 2u) << "GAME OVER's pictures were not drawn one after another";

    // The reports: the last one is the knock-out's, with the life at its floor.
    const std::regex report(R"(report \d+: \d+ \d+ \d+ \d+, combo \d+, life (-?\d+))");
    std::vector<int> lives;
    for (auto it = std::sregex_iterator(out.begin(), out.end(), report);
         it != std::sregex_iterator(); ++it) {
        lives.push_back(std::stoi((*it)[1]));
    }
    ASSERT_FALSE(lives.empty()) << out;
    EXPECT_EQ(lives.back(), -150) << out;
    EXPECT_EQ(std::count(lives.begin(), lives.end(), -150), 1) << out;
    const size_t knockOut = out.rfind("life -150");
    EXPECT_LT(knockOut, out.find("song end, bonus")) << out;
    std::smatch counted;
    ASSERT_TRUE(std::regex_search(out, counted, std::regex(R"(key presses (\d+))"))) << out;
    EXPECT_EQ(std::stoi(counted[1]), presses) << "the result screen's report of the song's keys";
}

}  // namespace
