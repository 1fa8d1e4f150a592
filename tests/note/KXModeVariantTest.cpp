// The variant rules played on a driven clock: each case presses Space at chosen points of
// chosen bars (120 BPM, 2000 ms a bar) and reads the level, power and messages that follow.
// Grades come from the sample judge by phase: +20 ms PERFECT, +100 GREAT, +160 COOL, +240 BAD.

#include <gtest/gtest.h>

#include "KXModeFixture.h"
#include "net/MsgIds.h"

namespace {

// Shared fixture for the variant cases: each case starts one rules type through Start, presses
// Space with PressInBar and reads the outcome from the mode's getters, from the messages in m_sent
// and, where CountJudged was called, from the two event counters. The bar number is the script's
// clock, so a case must move it forward by as many bars as its rules need between judgements, one
// or two.
class KXVariantTest : public KXRulesTest {
protected:
    // Bars 2 to 90 are playable. The longest script, the crazy one, presses no later than bar 48,
    // so the song's end can't cut a case short.
    KXVariantTest() { SetSong(120.0f, 0.0f, 2, 90); }

    // Call it after Start, because the handlers are added to the mode m_mode holds at that moment.
    // The lambdas capture the fixture, and player and pet judgements are counted apart.
    void CountJudged() {
        m_mode->OnJudged.Add(NewDelegateFn<int32_t*, uint8_t*, int32_t*>(
            [this](int32_t*, uint8_t*, int32_t*) { ++m_judged; }));
        m_mode->OnPetJudged.Add(NewDelegateFn<int32_t*, uint8_t*, int32_t*>(
            [this](int32_t*, uint8_t*, int32_t*) { ++m_petJudged; }));
    }

    int32_t m_judged    = 0;
    int32_t m_petJudged = 0;
};

TEST_F(KXVariantTest, FreeRisesOnPowerAndABadNeverTakesItBelowZero) {
    CKXModeFree* const rules = Start<CKXModeFree>(1);
    ASSERT_NE(rules, nullptr);
    EXPECT_EQ(rules->GetLevel(), 6);
    EXPECT_TRUE(rules->IsFinishMode());
    // Each judgement waits a bar: the next is two bars on.
    const uint32_t presses[] = {PERFECT, PERFECT, GREAT, GREAT};
    int32_t        bar       = 4;
    // The presses fall in bars 4, 6, 8 and 10 and together give 14 power, one short of the fifteen
    // the gauge is measured against. The level must therefore still be 6, and the PERFECT in bar
    // 12 is the one that raises it and puts the power back to 0.
    for (const uint32_t into : presses) {
        PressInBar(bar, into);
        bar += 2;
    }
    EXPECT_EQ(rules->GetPower(), 14);
    EXPECT_EQ(rules->GetLevel(), 6);
    EXPECT_NEAR(rules->GetFreeGauge(), 14.0f / 15.0f, 1e-6);
    PressInBar(bar, PERFECT);
    EXPECT_EQ(rules->GetLevel(), 7);
    EXPECT_EQ(rules->GetPower(), 0);
    EXPECT_EQ(SentOf(MSG_KX_JUDGEMENT).size(), 5u);

    // The second run begins again from no power. It reads through m_mode, since `rules` belongs to
    // the first Start.
    Start<CKXModeFree>(1);
    PressInBar(4, COOL);
    EXPECT_EQ(m_mode->GetPower(), 1);
    PressInBar(6, BAD);
    EXPECT_EQ(m_mode->GetPower(), 0);
    EXPECT_EQ(m_mode->GetLevel(), 6);
}

TEST_F(KXVariantTest, SyncFourRisesAfterAsManyJudgementsAsItsLevel) {
    CKXModeSync* const rules = Start<CKXModeSync>(2);
    ASSERT_NE(rules, nullptr);
    EXPECT_EQ(rules->GetLevel(), 1);
    // Level 1 needs one judgement, level 2 two, level 3 three and level 4 four, so the level
    // reaches 5 on judgement 1 + 2 + 3 + 4 = 10. These rules judge in consecutive bars, hence the
    // step of one.
    const int32_t levelAfter[] = {2, 2, 3, 3, 3, 4, 4, 4, 4, 5};
    int32_t       bar          = 4;
    for (const int32_t level : levelAfter) {
        SCOPED_TRACE(bar);
        PressInBar(bar++, PERFECT);
        EXPECT_EQ(rules->GetLevel(), level);
    }
    EXPECT_EQ(SentOf(MSG_KX_JUDGEMENT).size(), 10u);
    EXPECT_EQ(ReadJudgement(SentOf(MSG_KX_JUDGEMENT).back().body).level, 4);  // level at entry
}

TEST_F(KXVariantTest, AfterASyncMissTheNextJudgementIsOnlyReportedAsSkipped) {
    Start<CKXModeSync>(2);
    CountJudged();
    PressInBar(4, PERFECT);
    RunTo(5 * 2000 + 1000);  // bar 5 passes without a press: judged as a miss
    ASSERT_EQ(SentOf(MSG_KX_JUDGEMENT).size(), 2u);
    EXPECT_EQ(ReadJudgement(SentOf(MSG_KX_JUDGEMENT)[1].body).grade, 4);
    EXPECT_EQ(m_judged, 2);
    // The press after a miss sends the empty skip message instead of a judgement and raises no
    // OnJudged, so both counts stay at 2. The skip is spent by this one press: bar 7 is judged as
    // usual.
    PressInBar(6, PERFECT);
    EXPECT_EQ(SentOf(MSG_KX_JUDGEMENT).size(), 2u);
    ASSERT_EQ(SentOf(MSG_KX_JUDGEMENT_SKIPPED).size(), 1u);
    EXPECT_TRUE(SentOf(MSG_KX_JUDGEMENT_SKIPPED)[0].body.empty());
    EXPECT_EQ(m_judged, 2);
    PressInBar(7, PERFECT);
    EXPECT_EQ(SentOf(MSG_KX_JUDGEMENT).size(), 3u);
    EXPECT_EQ(m_judged, 3);
}

TEST_F(KXVariantTest, CrazyAtNineReadiesTheFinishAndItsMoveTakesItToTen) {
    CKXModeCrazy* const rules = Start<CKXModeCrazy>(5);
    ASSERT_NE(rules, nullptr);
    int32_t bar = 4;
    while (rules->GetLevel() < 9) {
        // Ends the loop with a failure if the level stops rising, where it would otherwise run
        // forever.
        ASSERT_LT(bar, 40);
        PressInBar(bar, PERFECT);
        bar += 2;
    }
    // At level 9 the first three PERFECTs leave the finish unready and the fourth readies it
    // without changing the level. Only the fifth, made with the finish ready, moves to 10 and
    // clears the ready state.
    for (int i = 0; i < 3; ++i) {
        PressInBar(bar, PERFECT);
        bar += 2;
        EXPECT_FALSE(rules->IsFinishReady());
    }
    PressInBar(bar, PERFECT);
    bar += 2;
    EXPECT_TRUE(rules->IsFinishReady());
    EXPECT_EQ(rules->GetLevel(), 9);
    PressInBar(bar, PERFECT);
    EXPECT_EQ(rules->GetLevel(), 10);
    EXPECT_FALSE(rules->IsFinishReady());
    EXPECT_EQ(rules->GetCountdown(), 4);  // pressed after the line: sel 0
}

TEST_F(KXVariantTest, FromLevelSixThePlayerAndThePetTakeTurns) {
    CKXModePet* const rules = Start<CKXModePet>(7);
    ASSERT_NE(rules, nullptr);
    CountJudged();
    int32_t bar = 4;
    while (rules->GetLevel() < 6) {
        ASSERT_LT(bar, 30);
        PressInBar(bar++, PERFECT);
    }
    // Drops the messages of the climb to level 6, so that the indexes 0 to 2 below match the three
    // turns.
    m_sent.clear();
    const bool petTurns[] = {false, true, false};
    for (const bool pet : petTurns) {
        SCOPED_TRACE(bar);
        // The turn is read before the press, because the judgement hands it to the other side.
        EXPECT_EQ(rules->IsPetTurn(), pet);
        PressInBar(bar++, PERFECT);
    }
    ASSERT_EQ(m_sent.size(), 3u);
    EXPECT_EQ(m_sent[0].id, MSG_KX_JUDGEMENT);
    EXPECT_EQ(m_sent[1].id, MSG_KX_PET_JUDGEMENT);
    EXPECT_EQ(m_sent[2].id, MSG_KX_JUDGEMENT);
    ASSERT_EQ(m_sent[1].body.size(), 12u);
    EXPECT_EQ(m_sent[1].body[3], 3);  // level 6 at entry, less 3
    EXPECT_EQ(m_sent[1].body[4], 0);  // PERFECT
    EXPECT_EQ(m_petJudged, 1);
}

TEST_F(KXVariantTest, AFamilyOfOneIsNotJudgedBeforeItsFirstPress) {
    // Set before Start so that the mode begins with a single player.
    m_players                  = 1;
    CKXModeFamily* const rules = Start<CKXModeFamily>(9);
    ASSERT_NE(rules, nullptr);
    CountJudged();
    // Runs to the first moment of bar 13. The bars passed without a press give no miss here,
    // unlike under the sync rules.
    RunTo(12 * 2000);
    EXPECT_TRUE(m_sent.empty());
    EXPECT_EQ(m_judged, 0);
    PressInBar(13, PERFECT);
    EXPECT_EQ(SentOf(MSG_KX_JUDGEMENT).size(), 1u);
    EXPECT_EQ(m_judged, 1);
}

}  // namespace
