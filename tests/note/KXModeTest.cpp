// The base beat-battle rules on a driven clock: bars and phase from the song channel, one
// judgement a bar, the judgement message byte for byte, and the faults a bad song record, a
// bad judge answer or an unknown seat would cause.

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <limits>

#include "KXModeFixture.h"
#include "gamedata/room/DomTable.h"
#include "net/MsgIds.h"

namespace {

using KXBaseRulesTest = KXRulesTest;

// The moves of the sample installation, as the table tool builds them.
std::vector<CDomRow> SampleStepRows() {
    std::ifstream file(TestBuildPath("game-stage/pack/Datas/Step_Info.dom"), std::ios::binary);
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(file),
                                     std::istreambuf_iterator<char>()};
    CDomTable                  table;
    EXPECT_TRUE(table.Parse(bytes, "Step_Info.dom", true, STEP_RECORD_BYTES));
    return table.rows;
}

// The rules with the sample judge and the sample moves, typing the moves they offer.
class KXSampleMovesTest : public KXRulesTest {
protected:
    KXSampleMovesTest() { SetSong(120.0f, 0.0f, 2, 60); }

    // Types `move` into the first bar from `bar` whose judgement is armed and presses Space
    // just after its line; the bar after it.
    int32_t PlayMove(const CDanceMove& move, int32_t bar) {
        for (;; ++bar) {
            if (bar > 60) {
                ADD_FAILURE() << "no bar was armed for a judgement";
                return bar;
            }
            RunTo(static_cast<uint32_t>(bar - 2) * 2000 + 1100);  // past the half bar before
            if (m_mode->IsJudgeArmed()) {
                break;
            }
        }
        constexpr uint8_t PAD[] = {0, 0x4F, 0x50, 0x51, 0x4B, 0x4C, 0x4D, 0x47, 0x48, 0x49};
        for (const char digit : move.ToDigitString()) {
            Press(PAD[digit - '0']);
        }
        Frame(16);
        PressInBar(bar, PERFECT);
        return bar + 1;
    }
    SKXJudgement LastJudgement() const {
        const std::vector<SSentMsg> sent = SentOf(MSG_KX_JUDGEMENT);
        return sent.empty() ? SKXJudgement{} : ReadJudgement(sent.back().body);
    }

    CKXPoolScope m_samplePool{SampleStepRows()};
};

// Bar 1 begins the bar offset into the song; the half bar equals the bar in a bar's second half.
TEST_F(KXBaseRulesTest, BarsFollowTheSongAtItsTempoAndOffset) {
    struct SCase {
        float    barOffset;
        uint32_t ms;
        int32_t  bar, halfBar;
    };
    const SCase cases[] = {
        {0.0f, 1984, 1, 1}, {0.0f, 2000, 2, 1}, {0.0f, 500, 1, 0},
        {0.0f, 5504, 3, 3}, {0.0f, 6496, 4, 3}, {0.5f, 992, 0, 0},
        {0.5f, 1008, 1, 0}, {0.5f, 2016, 1, 1}, {0.5f, 3008, 2, 1},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.barOffset << " " << c.ms);
        SetSong(120.0f, c.barOffset, 2, 40);
        Start(0);
        EXPECT_FLOAT_EQ(m_mode->GetBarMsValue(), 2000.0f);
        EXPECT_FLOAT_EQ(m_mode->GetBeatMs(), 500.0f);
        EXPECT_EQ(m_song.loaded, "KXMusic\\kx_sample01.ogg");
        RunTo(c.ms);
        EXPECT_EQ(m_mode->GetBar(), c.bar);
        EXPECT_EQ(m_mode->GetHalfBar(), c.halfBar);
    }
}

TEST_F(KXBaseRulesTest, APressBeforeTheLineReportsANegativeOffsetAndOneAfterItAPositive) {
    Start(0);
    PressInBar(4, 1840);  // phase 0.92: COOL, in the second half of bar 4
    PressInBar(6, 160);   // phase 0.08: COOL, in the first half of bar 6
    const std::vector<SSentMsg> sent = SentOf(MSG_KX_JUDGEMENT);
    ASSERT_EQ(sent.size(), 2u);
    const SKXJudgement before = ReadJudgement(sent[0].body);
    const SKXJudgement after  = ReadJudgement(sent[1].body);
    EXPECT_EQ(before.grade, 2);
    EXPECT_FLOAT_EQ(before.offset, -0.05f);
    EXPECT_EQ(before.halfBar, 4);
    EXPECT_EQ(after.grade, 2);
    EXPECT_FLOAT_EQ(after.offset, 0.05f);
    EXPECT_EQ(after.halfBar, 5);
    EXPECT_EQ(after.levelBefore, 2);
    EXPECT_EQ(after.level, 3);
}

TEST_F(KXBaseRulesTest, TwoSpacesInAFrameJudgeOnce) {
    Start(0);
    RunTo(6004);
    Press(0x39);
    Press(0x39);
    RunTo(6020);
    RunTo(7000);
    EXPECT_EQ(SentOf(MSG_KX_JUDGEMENT).size(), 1u);
}

TEST_F(KXBaseRulesTest, NothingHappensBeforeTheMusicStarts) {
    m_mode = CreateKXMode(0, Inputs(0, OpenJudgeText()));
    m_mode->Init(0, 7);
    Press(0x39);
    for (int i = 0; i < 400; ++i) {
        Frame(16);
    }
    EXPECT_EQ(m_keys.GetTranslated().size(), 1u);  // not even read
    EXPECT_EQ(m_mode->GetBar(), 0);
    EXPECT_TRUE(m_sent.empty());
}

TEST_F(KXBaseRulesTest, ABadSongRecordIsRefusedAndTheRulesStayIdle) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct SCase {
        const char* name;
        int32_t     number;
        float       bpm, barOffset;
        int32_t     firstBar, lastBar;
    };
    const SCase cases[] = {
        {"no record", KX_TEST_SONG + 1, 120, 0, 2, 40},
        {"zero tempo", KX_TEST_SONG, 0, 0, 2, 40},
        {"negative tempo", KX_TEST_SONG, -120, 0, 2, 40},
        {"tempo NaN", KX_TEST_SONG, nan, 0, 2, 40},
        {"tempo infinite", KX_TEST_SONG, inf, 0, 2, 40},
        {"offset NaN", KX_TEST_SONG, 120, nan, 2, 40},
        {"last bar first", KX_TEST_SONG, 120, 0, 9, 8},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        SetSong(c.bpm, c.barOffset, c.firstBar, c.lastBar);
        m_mode = CreateKXMode(0, Inputs(0, OpenJudgeText()));
        m_mode->Init(0, 7);
        EXPECT_FALSE(m_mode->StartMusic(c.number));
        Frame(16);
        EXPECT_EQ(m_mode->GetMusicStartTime(), 0u);
        EXPECT_EQ(m_mode->GetBar(), 0);
    }
}

TEST_F(KXBaseRulesTest, AStuckSoundPositionStillMovesTheSongAndADriftMovesTheSound) {
    Start(0);
    RunTo(5000);
    m_song.stuckAt = m_song.GetPositionMs();
    m_song.stuck   = true;
    int32_t last   = m_mode->GetSongMs();
    float   phase  = m_mode->GetPhase();
    for (int i = 0; i < 10; ++i) {
        Frame(16);
        EXPECT_GT(m_mode->GetSongMs(), last);
        EXPECT_NE(m_mode->GetPhase(), phase);
        last  = m_mode->GetSongMs();
        phase = m_mode->GetPhase();
    }
    EXPECT_TRUE(m_song.seeks.empty());
    m_song.stuck = false;
    m_song.lag   = 600;  // more than a beat ahead of the wall clock
    Frame(16);
    ASSERT_EQ(m_song.seeks.size(), 1u);
    EXPECT_EQ(m_song.seeks[0], SongNow());
}

TEST_F(KXBaseRulesTest, ASongWhoseMusicEndedGoesOnByTheClockAndNeverBackToItsStart) {
    Start(0);
    RunTo(8000);
    const int32_t bar  = m_mode->GetBar();
    int32_t       last = m_mode->GetSongMs();
    m_song.stuckAt     = 0;  // a finished stream reads 0
    m_song.stuck       = true;
    for (int i = 0; i < 10; ++i) {
        Frame(16);
        EXPECT_GT(m_mode->GetSongMs(), last);
        EXPECT_GE(m_mode->GetBar(), bar);
        last = m_mode->GetSongMs();
    }
    EXPECT_NEAR(m_mode->GetSongMs(), static_cast<int32_t>(SongNow()), 16);
    EXPECT_TRUE(m_song.seeks.empty()) << "a finished song is not sought again";
}

TEST_F(KXBaseRulesTest, AnOnlookerNeitherJudgesNorTypesNorDraws) {
    for (const uint8_t seat : {6, 15, 200}) {
        SCOPED_TRACE(static_cast<int>(seat));
        m_sent.clear();
        Start(0, seat);
        for (int32_t bar = 3; bar < 8; ++bar) {
            RunTo(static_cast<uint32_t>(bar - 1) * 2000 + 4);
            Press(0x50);
            Press(0x39);
            RunTo(static_cast<uint32_t>(bar - 1) * 2000 + 40);
            EXPECT_FALSE(m_mode->IsMovesShown());
            EXPECT_EQ(m_mode->GetKeySequence()->GetTyped().keyCount, 0u);
        }
        EXPECT_TRUE(m_sent.empty());
        EXPECT_TRUE(m_mode->GetMoveSnapshots().empty());
    }
}

TEST_F(KXBaseRulesTest, TheSongIsOverOnEveryFrameAfterThreeBarsPastTheLast) {
    SetSong(120.0f, 0.0f, 2, 4);
    Start(0);
    int32_t overs = 0;
    m_mode->OnSongOver.Add(NewDelegateFn<uint8_t*>([&overs](uint8_t* zero) {
        EXPECT_EQ(*zero, 0);
        ++overs;
    }));
    RunTo(7 * 2000 - 16);  // bar 7 = last + 3
    EXPECT_EQ(overs, 0);
    for (int i = 1; i <= 5; ++i) {
        Frame(16);
        EXPECT_EQ(overs, i);
    }
}

TEST_F(KXBaseRulesTest, AJudgeAnswerOutsideTheGradesIsTakenAsAMiss) {
    Start(0, 0,
          OpenJudgeText() +
              "function updatePanjung(p) m_currPanjung = 7 end\n"
              "function setmiss() m_currPanjung = 9 return 9 end\n");
    int32_t grade = -1;
    m_mode->OnJudged.Add(NewDelegateFn<int32_t*, uint8_t*, int32_t*>(
        [&grade](int32_t* g, uint8_t*, int32_t*) { grade = *g; }));
    PressInBar(4, 20);
    const std::vector<SSentMsg> sent = SentOf(MSG_KX_JUDGEMENT);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(ReadJudgement(sent[0].body).grade, 4);
    EXPECT_FLOAT_EQ(ReadJudgement(sent[0].body).offset, 0.78f);
    EXPECT_EQ(grade, 4);
}

TEST_F(KXBaseRulesTest, TheLevelFieldStopsAtEleven) {
    for (const int32_t level : {11, 12, 13}) {
        SCOPED_TRACE(level);
        m_sent.clear();
        CKXNormalProbe* const rules = StartAs<CKXNormalProbe>(0);
        RunTo(5600);
        rules->SetLevelForTest(level);
        PressInBar(4, 20);
        const std::vector<SSentMsg> sent = SentOf(MSG_KX_JUDGEMENT);
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(ReadJudgement(sent[0].body).level, std::min(level, 11));
    }
}

// A PERFECT on a ready hard finish: the state at entry, the finish move (-3) queued next, and
// the shown move as its absolute value modulo 3.
TEST_F(KXBaseRulesTest, AJudgementBegunWithTheFinishReadyIsReportedByteForByte) {
    CKXNormalProbe* const rules = StartAs<CKXNormalProbe>(0, 3);
    RunTo(5600);
    rules->ReadyHardFinish();
    int32_t performed = 0;
    rules->OnFinishPerformed.Add(
        NewDelegateFn<uint8_t*>([&performed](uint8_t* r) { performed += *r; }));
    PressInBar(4, 20);
    const std::vector<SSentMsg> sent = SentOf(MSG_KX_JUDGEMENT);
    ASSERT_EQ(sent.size(), 1u);
    const std::vector<uint8_t> expected = {
        3,    0,    1, 1, 1, 30, 9,  // seat, 0, hard, ready, finish mode, power, level
        0xFD, 0xFF,                  // judged: the finish move
        1,    0,                     // shown: |-1| mod 3
        0,    0,    0, 0,            // score
        9,    0,                     // level before, grade PERFECT
        3,    0,                     // half bar
        1,    0,    0,               // streak, eight keys, mark
        0,    0,    0, 0,            // offset 0
    };
    EXPECT_EQ(sent[0].body, expected);
    EXPECT_EQ(performed, 1);
    EXPECT_TRUE(rules->IsFinishReady());
}

// The sample judge takes every move of the sample table and the three finish moves as moves;
// only a press that completes none is refused.
TEST_F(KXSampleMovesTest, TheSampleJudgeKnowsEveryMoveOfTheSampleTable) {
    const std::vector<CDomRow>& rows = m_samplePool.Rows();
    ASSERT_GE(rows.size(), 46u);
    CJudgeScript judge(SampleJudgeText(), &m_registry);
    for (const CDomRow& row : rows) {
        EXPECT_FALSE(judge.IsInvalidIndex(row.GetInt(StepField::ID)))
            << "move " << row.GetInt(StepField::ID);
    }
    for (int32_t finish = KX_FINISH_FIRST; finish <= KX_FINISH_LAST; ++finish) {
        EXPECT_FALSE(judge.IsInvalidIndex(finish)) << "finish move " << finish;
    }
    for (const int32_t none : {-1, -2, KX_FINISH_FIRST - 1}) {
        EXPECT_TRUE(judge.IsInvalidIndex(none)) << none;
    }
}

// Typing each offered move on the beat climbs from one key to seven: the moves of six keys and
// more lie past the table's 22nd row.
TEST_F(KXSampleMovesTest, OfferedMovesOfEveryLengthGradeByTheirPress) {
    Start(0, 0, SampleJudgeText());
    RunTo(1000);  // the first moves are offered before the first bar
    int32_t bar = 4;
    for (int32_t level = 1; level <= 6; ++level) {
        SCOPED_TRACE(level);
        const std::vector<CDanceMove>& queue = m_mode->GetKeySequence()->GetQueue();
        ASSERT_FALSE(queue.empty());
        const CDanceMove move = queue.front();
        ASSERT_EQ(move.keyCount, static_cast<uint32_t>(level));
        bar                     = PlayMove(move, bar);
        const SKXJudgement seen = LastJudgement();
        EXPECT_EQ(seen.grade, KX_GRADE_PERFECT) << "move " << move.number;
        EXPECT_EQ(seen.judged, move.number);
        EXPECT_EQ(m_mode->GetLevel(), level + 1);
    }
}

// A ready hard finish offers the finish moves; typing the first on the beat performs it.
TEST_F(KXSampleMovesTest, AFinishMoveTypedOnTheBeatIsPerformed) {
    CKXNormalProbe* const rules = StartAs<CKXNormalProbe>(0, 0, SampleJudgeText());
    RunTo(4500);
    rules->ReadyHardFinish();
    int32_t bar = PlayMove(m_mode->GetKeySequence()->GetQueue().front(), 4);
    ASSERT_EQ(LastJudgement().grade, KX_GRADE_PERFECT);
    ASSERT_EQ(LastJudgement().judged, KX_FINISH_LAST);
    const std::vector<CDanceMove>& queue = m_mode->GetKeySequence()->GetQueue();
    ASSERT_FALSE(queue.empty());
    const CDanceMove finish = queue.front();
    ASSERT_EQ(finish.number, KX_FINISH_LAST);
    int32_t performed = 0;
    rules->OnFinishPerformed.Add(NewDelegateFn<uint8_t*>([&performed](uint8_t*) { ++performed; }));
    PlayMove(finish, bar);
    EXPECT_EQ(LastJudgement().grade, KX_GRADE_PERFECT);
    EXPECT_EQ(performed, 1);
}

TEST_F(KXBaseRulesTest, OnlyAChangedMoveListAddsASnapshot) {
    Start(0);
    RunTo(4500);
    const size_t lists   = m_mode->GetMoveSnapshots().size();
    const size_t records = m_mode->GetMoveRecords().size();
    ASSERT_GE(lists, 1u);
    RunTo(5000);
    EXPECT_EQ(m_mode->GetMoveSnapshots().size(), lists);
    EXPECT_EQ(m_mode->GetMoveRecords().size(), records);
    Press(0x50);  // a 2: the typed move, and the offered moves it begins, change
    Frame(16);
    ASSERT_EQ(m_mode->GetMoveRecords().size(), records + 1);
    EXPECT_EQ(m_mode->GetMoveRecords().back().keyCount, 1);
    EXPECT_EQ(m_mode->GetMoveRecords().back().keys[0], 2);
    EXPECT_EQ(m_mode->GetMoveRecords().back().songMs, m_mode->GetSongMs());
    const size_t after = m_mode->GetMoveSnapshots().size();
    EXPECT_EQ(after, lists + 1);
    RunTo(5500);
    EXPECT_EQ(m_mode->GetMoveSnapshots().size(), after);
    EXPECT_EQ(m_mode->GetMoveSnapshots().front().size(), 3u);
}

}  // namespace
