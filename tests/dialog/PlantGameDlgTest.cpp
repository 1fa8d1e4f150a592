// The flower-pot game on its sample layout with a driven clock and lanes: where a pour lands,
// how the fill decides a good, perfect, short or overflowing pot, the turns and tries that win
// or lose, the result request and the mini-game mark.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "StateMgr.h"
#include "dialog/garden/PlantGameDlg.h"
#include "gamedata/house/GrowSysData.h"
#include "net/MsgIds.h"
#include "room/RoomDialogsFixture.h"

namespace {

// Plays the flower-pot game on a clock that moves only through Advance and with lanes taken from
// m_lane, so pour positions and fill levels can be worked out exactly. Open builds a fresh game
// and starts it. SlideTo, Press, Advance and Release, in that order, then play one pot, while Good
// and Miss play whole turns. The game also works on the fixture's mini-game mark and garden data,
// which some tests set beforehand and check afterwards.
class PlantGame : public CRoomDialogsFixture {
protected:
    PlantGame() {
        InstallContentLayout(TestSourcePath("content"), "MiniGame/PlantGameDlg.xml", m_dir.Path());
    }

    void Open(uint8_t doubled = 0, int32_t difficulty = 1) {
        // The old game goes before the new one is built. Plain assignment would destroy it last,
        // after the new game had set the mini-game mark that destruction clears. Clearing m_sent
        // next also drops whatever the old game sent while going.
        m_game.reset();
        m_sent.clear();
        m_game = std::make_unique<CPlantGameDlg>(4, doubled);
        // Clock and lane source are set before Run, so the game runs on the test's values from its
        // first step.
        m_game->SetClock([this] { return m_now; });
        m_game->SetRandom([this] { return m_lane; });
        m_game->Run();
        ASSERT_TRUE(m_game->IsCreated());
        ASSERT_FALSE(m_game->IsClosed());
        Settle(*m_game);
        m_game->OnDifficultyClick(difficulty);
        m_game->OnStartClick();
    }
    // Makes one update at the new time, however long the jump, with no steps in between.
    void Advance(uint32_t ms) {
        m_now += ms;
        m_game->Update();
    }
    // The pot comes down, then slides until its aim is `d` pixels right of the target.
    void SlideTo(float d) {
        Advance(CPlantGameDlg::DROP_MS);
        ASSERT_EQ(m_game->GetPhase(), CPlantGameDlg::Phase::Sliding);
        const int32_t lane = m_game->GetLane();
        // The pot slides left, so this is the distance until its aim is d right of the target: an
        // aim starting 300 px right with d = 10 leaves 290 px. It must not be negative, as the
        // time is cast to unsigned. Rounding to whole milliseconds leaves a small error.
        const float   way =
            m_game->GetLaneStartX(lane) + m_game->GetAimOffset(lane) - m_game->GetTargetX() - d;
        Advance(static_cast<uint32_t>(std::lround(way / m_game->GetSlideRate())));
    }
    // The signed distance from target to aim, positive on the right and shrinking as the pot
    // slides.
    float Off() const {
        return m_game->GetPotX() + m_game->GetAimOffset(m_game->GetLane()) - m_game->GetTargetX();
    }
    // The space bar through the layout's key control, then the lane's pour effect ends.
    void Press() {
        Ctl2D::CCtlEventSink* const keys = m_ui.FindControl("shortcut");
        ASSERT_NE(keys, nullptr);
        keys->m_onKeyDown.Invoke(CPlantGameDlg::KEY_SPACE, 0, keys);
        // The end of the pour effect is reported by hand, so the landing is already decided when
        // Press returns.
        m_game->OnPourEnd();
    }
    void Release() {
        Ctl2D::CCtlEventSink* const keys = m_ui.FindControl("shortcut");
        ASSERT_NE(keys, nullptr);
        keys->m_onKeyUp.Invoke(CPlantGameDlg::KEY_SPACE, 0, keys);
    }
    // A good pot on the current turn, then the pot leaves and the next turn starts.
    void Good() {
        SlideTo(2);
        Press();
        // Both times fill to 100: 5000 / 50 on lane 0 and 2500 / 25 on lane 1. With the pour 2 px
        // off, the pot is even a perfect one.
        Advance(m_game->GetLane() == 0 ? 5000 : 2500);
        Release();
        FinishTurn();
    }
    // The pot comes down and slides off without a pour, which counts as a failure.
    void Miss() {
        Advance(CPlantGameDlg::DROP_MS);
        FinishTurn();
    }
    void FinishTurn() {
        const int32_t turns = m_game->GetTurnsPlayed();
        // The turn count rises when a turn starts, so the last turn leaves it unchanged and the
        // Ended check has to stop the loop. The bound of 100 steps, 50 seconds of game time, keeps
        // a stalled game from hanging the test.
        for (int i = 0; i < 100 && m_game->GetTurnsPlayed() == turns &&
                        m_game->GetPhase() != CPlantGameDlg::Phase::Ended;
             ++i) {
            Advance(500);
        }
    }
    void Click(const std::string& name) {
        Ctl2D::CCtlEventSink* const control = m_ui.FindControl(name);
        ASSERT_NE(control, nullptr) << name;
        control->m_onCommand.Invoke(0, control, 0);
    }

    CStateMgr                      m_states;
    CGrowSysData                   m_grow;
    // Declared after the state and garden objects, so it is destroyed before them.
    std::unique_ptr<CPlantGameDlg> m_game;
    uint32_t                       m_now  = 50000;
    // Read at each draw, so it must be set before Open to decide the first pot's lane.
    int32_t                        m_lane = 0;
};

TEST_F(PlantGame, APourFarFromTheTargetNeitherLandsNorFailsAndThePlayerMayPressAgain) {
    Open();
    EXPECT_TRUE(Shown("wingame"));
    EXPECT_FALSE(Shown("winnormal"));
    SlideTo(100);
    ASSERT_NEAR(Off(), 100, 2);
    Press();
    Release();
    EXPECT_FALSE(m_game->HasLanded());
    EXPECT_FALSE(Shown("Bad0"));
    EXPECT_EQ(m_game->GetPhase(), CPlantGameDlg::Phase::Sliding);

    // Covers the remaining 90 px or so directly, because SlideTo would first wait for another
    // drop.
    Advance(static_cast<uint32_t>(std::lround((Off() - 10) / m_game->GetSlideRate())));
    Press();
    EXPECT_TRUE(m_game->HasLanded());
    EXPECT_EQ(m_game->GetPhase(), CPlantGameDlg::Phase::Filling);
    EXPECT_FALSE(m_game->IsPerfect()) << "10 px off";

    // Landing 20 px off (within 80) fails the pot.
    Open();
    SlideTo(20);
    Press();
    EXPECT_TRUE(m_game->HasLanded());
    EXPECT_TRUE(Shown("Bad0"));
    // A failed pot keeps sliding just as after a far pour, so the landing and the Bad0 picture are
    // what tell the two apart.
    EXPECT_EQ(m_game->GetPhase(), CPlantGameDlg::Phase::Sliding);
}

TEST_F(PlantGame, TheReleaseFillDecidesGoodShortAndOverflowingPots) {
    // The cases sit on both edges of the good range, 97 to 104 inclusive.
    const struct {
        int32_t fill;
        bool    good;
        bool    overflowed;
    } cases[] = {{96, false, false}, {97, true, false}, {104, true, false}, {105, false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fill);
        Open();
        SlideTo(10);
        Press();
        ASSERT_EQ(m_game->GetPhase(), CPlantGameDlg::Phase::Filling);
        const int32_t triesBefore = m_game->GetTriesLeft();
        Advance(static_cast<uint32_t>(c.fill * 50));  // lane 0: 1% per 50 ms
        // At 105, after 5250 ms, the pot overflows and leaves by itself while the key is still
        // down. The other fills wait for the release.
        EXPECT_EQ(m_game->GetPhase() == CPlantGameDlg::Phase::Leaving, c.overflowed);
        EXPECT_EQ(Shown("Full0"), c.overflowed);
        // After an overflow this release comes too late and must not change the outcome.
        Release();
        EXPECT_EQ(m_game->GetPhase(), CPlantGameDlg::Phase::Leaving);
        EXPECT_EQ(m_game->GetGoodPots(), c.good ? 1 : 0);
        EXPECT_EQ(Shown("flowergood0"), c.good);
        EXPECT_EQ(Shown("Notfull_progress0"), !c.good && !c.overflowed);
        // The turn's try was already taken when it started. A good pot hands it back, while a
        // short or overflowing one has it spent.
        EXPECT_EQ(m_game->GetTriesLeft(), triesBefore + (c.good ? 1 : 0));
    }
}

TEST_F(PlantGame, APerfectNeedsAClosePourAndAReleaseAtAHundred) {
    // A fill of 99 counts as perfect as well as 100, but 98 and 101 do not. At 10 px off even 100
    // is merely good.
    const struct {
        float   off;
        int32_t fill;
        bool    perfect;
    } cases[] = {{2, 100, true}, {2, 99, true}, {2, 101, false}, {2, 98, false}, {10, 100, false}};
    for (const auto& c : cases) {
        // Packs both values into one trace number: 2 px and a fill of 100 read 2100.
        SCOPED_TRACE(c.off * 1000 + static_cast<float>(c.fill));
        Open();
        SlideTo(c.off);
        Press();
        Advance(static_cast<uint32_t>(c.fill * 50));
        Release();
        // Fills from 98 to 101 lie inside the good range, so each case scores whether perfect or
        // not.
        EXPECT_EQ(m_game->GetGoodPots(), 1);
        EXPECT_EQ(Shown("perfect0"), c.perfect);
        EXPECT_EQ(Shown("flowergood0"), !c.perfect);
    }
}

TEST_F(PlantGame, LaneOneFillsTwiceAsFast) {
    for (const int32_t lane : {0, 1}) {
        SCOPED_TRACE(lane);
        m_lane = lane;
        Open();
        ASSERT_EQ(m_game->GetLane(), lane);
        SlideTo(3);
        Press();
        Advance(1000);
        EXPECT_EQ(m_game->GetFill(), lane == 0 ? 20 : 40);
    }
    m_lane = 1;
    Open();
    SlideTo(3);
    Press();
    // 2425 / 25 = 97, the lowest good fill; on lane 0 the same time would reach just 48.
    Advance(2425);
    Release();
    EXPECT_EQ(m_game->GetGoodPots(), 1) << "97 on the fast lane";
}

TEST_F(PlantGame, FiveFailuresLoseAtOnceAndPlayAgainReturnsToTheStart) {
    Open();
    for (int i = 0; i < 4; ++i) {
        Miss();
        EXPECT_NE(m_game->GetPhase(), CPlantGameDlg::Phase::Ended) << i;
    }
    EXPECT_TRUE(Shown("life0"));
    EXPECT_FALSE(Shown("life1"));
    // The fifth failure ends the game on turn 5, without playing on to the twelve turns of a full
    // game.
    Miss();
    EXPECT_EQ(m_game->GetPhase(), CPlantGameDlg::Phase::Ended);
    EXPECT_EQ(m_game->GetTurnsPlayed(), 5);
    EXPECT_TRUE(Shown("Lose"));
    EXPECT_FALSE(m_game->IsWon());
    EXPECT_TRUE(Enabled("BNplayAgain"));
    // Waits well past the five seconds after which a won game sends its result, so an empty list
    // means that nothing is coming.
    Advance(10000);
    EXPECT_TRUE(m_sent.empty()) << "a lost solo game sends nothing";

    m_game->OnPlayAgainClick();
    EXPECT_TRUE(Shown("winnormal"));
    EXPECT_FALSE(Shown("wingame"));
    EXPECT_FALSE(Shown("Lose"));
    EXPECT_FALSE(Enabled("BNplayAgain"));
    // Play again leads back to the start panel, and this second start resets the counts. Starting
    // counts the first turn and takes its try at once.
    m_game->OnStartClick();
    EXPECT_EQ(m_game->GetTurnsPlayed(), 1);
    EXPECT_EQ(m_game->GetTriesLeft(), CPlantGameDlg::TRIES - 1);
}

TEST_F(PlantGame, TwelveTurnsWithSevenGoodPotsWinAndSendTheResultFiveSecondsLater) {
    m_grow.m_inHouse     = 0;
    m_grow.m_partnerCare = 1;
    Open(0, 2);
    for (int i = 0; i < 7; ++i) {
        Good();
    }
    ASSERT_EQ(m_game->GetGoodPots(), 7);
    // The fifth miss falls on the twelfth turn. Five failures alone would lose, so the seven good
    // pots have to decide here.
    for (int i = 0; i < 5; ++i) {
        Miss();
    }
    ASSERT_EQ(m_game->GetPhase(), CPlantGameDlg::Phase::Ended);
    EXPECT_EQ(m_game->GetTurnsPlayed(), 12);
    EXPECT_TRUE(m_game->IsWon());
    EXPECT_TRUE(Shown("Win"));
    EXPECT_FALSE(Enabled("BNplayAgain"));
    Advance(5000);
    EXPECT_TRUE(m_sent.empty());
    // Exactly 5000 ms is not enough; the result goes out on the first update past it.
    Advance(1);
    ASSERT_EQ(SentIds(), std::vector<uint16_t>{MSG_GARDEN_GAME_RESULT});
    // The 4 is the number given to the constructor. The third to fifth bytes are the doubled flag
    // 0, the win 1 and the difficulty 2, and the last two match the garden values set at the top.
    EXPECT_EQ(m_sent[0].body, (std::vector<uint8_t>{4, 2, 0, 1, 2, 0, 1}));
    EXPECT_EQ(m_grow.m_partnerCare, 0);
    Advance(6000);
    EXPECT_EQ(m_sent.size(), 1u) << "sent once";
}

TEST_F(PlantGame, CloseBeforeTheEndSendsALossOnlyWhenPlayedTogether) {
    for (const uint8_t doubled : {uint8_t{1}, uint8_t{0}}) {
        SCOPED_TRACE(static_cast<int>(doubled));
        m_grow.m_partnerCare = 1;
        Open(doubled);
        Good();
        Click("BNclose");
        if (doubled == 1) {
            ASSERT_EQ(SentIds(), std::vector<uint16_t>{MSG_GARDEN_GAME_RESULT});
            // Against the won game's body, the doubled flag is now 1, the win 0 and the difficulty
            // 1.
            EXPECT_EQ(m_sent[0].body, (std::vector<uint8_t>{4, 2, 1, 0, 1, 0, 1}));
        } else {
            EXPECT_TRUE(m_sent.empty());
        }
        // The partner mark is cleared on closing even when no result is sent.
        EXPECT_EQ(m_grow.m_partnerCare, 0);
        // Closing may take several frames, so both the frame and the dialog are driven, with a
        // bound in case it does not finish.
        for (int i = 0; i < 50 && !m_game->IsClosed(); ++i) {
            Frame(50);
            m_game->Run();
        }
        EXPECT_TRUE(m_game->IsClosed());
    }
}

// The game's boxes go with it, but a box that came once its result had gone (the server's
// answer to it) is not the game's and outlives it.
TEST_F(PlantGame, OnlyTheBoxUpAsTheResultWentClosesWithTheGame) {
    for (const bool answerCame : {false, true}) {
        SCOPED_TRACE(answerCame);
        Open(1);
        m_ui.OpenMessageBox(1, 1, 0, 0);
        Click("BNclose");
        ASSERT_EQ(SentIds(), std::vector<uint16_t>{MSG_GARDEN_GAME_RESULT});
        if (answerCame) {
            // This box opens after the result has gone, so destroying the game must leave it up,
            // unlike the one opened before the close.
            m_ui.OpenMessageBox(3, 0, 0, 0);
        }
        m_game.reset();
        EXPECT_EQ(m_ui.GetMessageBox() != nullptr, answerCame);
        // The answer's box is still up after its round and would otherwise stay behind.
        m_ui.CloseMessageBox();
    }
}

TEST_F(PlantGame, TheMiniGameMarkHoldsWhileTheGameExists) {
    EXPECT_EQ(m_states.m_miniGameOpen, 0);
    Open();
    EXPECT_EQ(m_states.m_miniGameOpen, 1);
    // Destroying the game is enough to clear the mark; no close click is needed.
    m_game.reset();
    EXPECT_EQ(m_states.m_miniGameOpen, 0);
}

}  // namespace
