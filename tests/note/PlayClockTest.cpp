#include <cmath>
#include <limits>

#include "PlayFixture.h"

namespace {

// Channel 9 sounds every tick of every measure; tick t plays key sound t.
std::vector<STextChartPackage> EveryTick(int32_t measures) {
    std::vector<STextChartPackage> packages;
    for (int32_t m = 0; m <= measures; ++m) {
        std::vector<uint32_t> events;
        for (uint32_t t = 0; t < 192; ++t) {
            events.push_back(MakeNoteEvent(t + 1));
        }
        packages.push_back(Package(m, 9, events));
    }
    return packages;
}

std::vector<uint32_t> Ticks(uint32_t first, uint32_t last) {
    std::vector<uint32_t> ticks;
    for (uint32_t t = first; t <= last; ++t) {
        ticks.push_back(t);
    }
    return ticks;
}

}  // namespace

// 120 BPM is 96 ticks a second; ten measures end at (10 + 1) x 192; play starts a measure
// early, so the end comes 2304 ticks, 24 s, later. However the frames fall, every tick of the
// background channel sounds once, in order.
TEST_F(PlayTest, TenMeasuresAt120EndAfter24SecondsWithEveryTickOnce) {
    for (const uint32_t frameMs : {10u, 125u, 1000u, 24000u}) {
        SCOPED_TRACE(frameMs);
        m_sound.calls.clear();
        STextChart chart = MakeChart(10, EveryTick(10));
        ASSERT_TRUE(LoadDance(m_note, chart, {}));
        Start();
        EXPECT_EQ(m_note.GetEndTick(), 2112);
        EXPECT_EQ(m_note.GetPosition(), -192.0f);
        EXPECT_EQ(m_note.GetTicksPerSecond(), 96.0f);
        uint32_t elapsed = 0;
        while (m_note.GetPlayPhase() == 2 && elapsed < 30000) {
            Frame(frameMs);
            elapsed += frameMs;
        }
        EXPECT_EQ(m_note.GetPlayPhase(), 5);
        EXPECT_GE(elapsed, 24000u);
        EXPECT_LT(elapsed, 24000u + frameMs + 1);

        std::vector<uint32_t> expected;
        for (int m = 0; m <= 10; ++m) {
            const auto one = Ticks(0, 191);
            expected.insert(expected.end(), one.begin(), one.end());
        }
        // The last frame ends the play instead of dispatching.
        const std::vector<uint32_t> played = m_sound.PlayedIds(9);
        ASSERT_LE(played.size(), expected.size());
        EXPECT_TRUE(std::equal(played.begin(), played.end(), expected.begin()));
        EXPECT_LE(expected.size() - played.size(), frameMs * 96 / 1000 + 2);
    }
}

// A measure of length 0.75 is cut after its tick 144; the next measure starts with its tick 0.
// Frames of any length across the cut dispatch no tick twice and skip no measure's start.
TEST_F(PlayTest, AShortMeasureIsCutAfterTick144AndNoTickIsDispatchedTwice) {
    for (const uint32_t frameMs : {10u, 333u, 1000u, 3000u}) {
        SCOPED_TRACE(frameMs);
        m_sound.calls.clear();
        std::vector<STextChartPackage> packages = EveryTick(3);
        packages.push_back(Package(1, 0, {FloatEvent(0.75f)}));
        ASSERT_TRUE(LoadDance(m_note, MakeChart(3, packages), {}));
        Start();
        GoTo(-1);  // the first frames before the song, then the frames under test
        uint32_t elapsed = 0;
        while (m_note.GetPlayPhase() == 2 && elapsed < 20000) {
            Frame(frameMs);
            elapsed += frameMs;
        }
        std::vector<uint32_t> expected = Ticks(0, 191);
        for (const auto& part : {Ticks(0, 144), Ticks(0, 191), Ticks(0, 191)}) {
            expected.insert(expected.end(), part.begin(), part.end());
        }
        const std::vector<uint32_t> played = m_sound.PlayedIds(9);
        ASSERT_LE(played.size(), expected.size());
        EXPECT_TRUE(std::equal(played.begin(), played.end(), expected.begin()));
        // 768 ticks to the end less the 48 cut away: 7.5 s.
        EXPECT_GE(elapsed, 7500u);
        EXPECT_LE(elapsed, 7520u + frameMs);
    }
}

TEST_F(PlayTest, ATempoChangeAtTick96TakesEffectWithinTheFrame) {
    Load(MakeChart(3, {Package(0, 1, {0, FloatEvent(250.0f)})}), {});
    Start();
    GoTo(95);
    EXPECT_EQ(m_note.GetTempo(), PLAY_TEMPO);
    Frame(20);  // passes tick 96
    EXPECT_EQ(m_note.GetTempo(), 250.0f);
    EXPECT_EQ(m_note.GetTicksPerSecond(), 200.0f);
    const float before = m_note.GetPosition();
    Frame(100);
    EXPECT_NEAR(m_note.GetPosition() - before, 20.0f, 0.01f);
}

// Tempos and lengths the clock cannot run by are left out: a header tempo refuses the chart,
// an event is ignored.
TEST_F(PlayTest, TemposThatWouldStopOrReverseTheClockAreRefused) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    for (const float tempo : {0.0f, -120.0f, nan, inf}) {
        SCOPED_TRACE(tempo);
        STextChart chart = MakeChart(1, {});
        chart.tempo      = tempo;
        EXPECT_FALSE(LoadDance(m_note, chart, {}));
    }
    for (const float value : {0.0f, -60.0f, nan, inf}) {
        SCOPED_TRACE(value);
        Load(MakeChart(2, {Package(0, 1, {FloatEvent(value)}),
                           Package(0, 0, {FloatEvent(value == 0.0f ? 1.0f : value)})}),
             {});
        Start();
        GoTo(150);
        EXPECT_EQ(m_note.GetTempo(), PLAY_TEMPO);
        EXPECT_EQ(m_note.GetMeasureFraction(), 0.0f);
        GoTo(200);  // no cut: the measure plays whole
        EXPECT_NEAR(m_note.GetPosition(), 200.5f, 0.01f);
    }
}

TEST_F(PlayTest, AFrameOfHalfATickDoesNothing) {
    Load(MakeChart(2, {}), {});
    Start();
    Frame(1000);  // to tick -92 exactly
    ASSERT_EQ(m_note.GetLastProcessed(), -92.0f);
    const float last   = m_note.GetLastProcessed();
    const float scroll = m_note.GetScrollOffset();
    Frame(5);  // half a tick at 100 ticks a second
    EXPECT_EQ(m_note.GetLastProcessed(), last);
    EXPECT_EQ(m_note.GetScrollOffset(), scroll);
}

TEST_F(PlayTest, TheCountdownTimeIsNotAddedToThePosition) {
    Load(MakeChart(2, {}), {});
    m_note.StartPlay(0);
    m_note.GetEffectLayer().SetCountdownStepMs(1500);
    for (int i = 0; i < 10 && m_note.GetEffectLayer().GetState() != NoteLayerState::Running; ++i) {
        Frame(500);
    }
    ASSERT_EQ(m_note.GetEffectLayer().GetState(), NoteLayerState::Running);
    Frame(10);  // the first step after the countdown
    EXPECT_EQ(m_note.GetPosition(), -192.0f);
    Frame(100);
    EXPECT_NEAR(m_note.GetPosition(), -182.0f, 0.01f);
}

// The pet's lucky chance: 5 + 2 per five levels up to level 54; from 55 it stays as it was.
TEST_F(PlayTest, ThePetSetsTheLuckyPercent) {
    struct SCase {
        int32_t kind, level, teamMode, percent;
    };
    const SCase cases[] = {
        {1000003, 0, 0, 5},   {1000009, 54, 0, 25}, {1000310, 12, 0, 9},
        {1000003, 55, 0, -1}, {1000004, 10, 0, -1}, {1000003, 10, 6, -1},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.level);
        CNewNote        note;
        SNoteRoomInputs room;
        room.petKind  = c.kind;
        room.petLevel = c.level;
        room.teamMode = c.teamMode;
        ASSERT_TRUE(LoadDance(note, MakeChart(1, {}), room));
        note.StartPlay(0);
        EXPECT_EQ(note.GetLuckyPercent(), c.percent);
    }
}

// A round's banner holds the chart for its five seconds, then the countdown starts; a round
// announced for a player aside draws no countdown.
TEST_F(PlayTest, ARoundBannerComesBeforeTheCountdown) {
    Load(MakeChart(2, {}), {});
    m_note.ShowRoundBanner(1, 0);
    m_note.StartPlay(0);
    CNoteEffectLayer& layer = m_note.GetEffectLayer();
    for (int i = 0; i < 45; ++i) {
        Frame(100);
    }
    EXPECT_EQ(layer.GetState(), NoteLayerState::RoundBanner);
    EXPECT_EQ(m_note.GetPosition(), -192.0f) << "the chart moved under the banner";
    for (int i = 0; i < 10; ++i) {
        Frame(100);
    }
    EXPECT_EQ(layer.GetState(), NoteLayerState::Countdown1);
    EXPECT_EQ(layer.GetRoundByte(), 0);
}

// Second-part key sounds with the delay on start 40 ms later, timed by the engine's clock.
TEST_F(PlayTest, DelayedKeySoundsPlayFortyMillisecondsLaterOnTheEngineClock) {
    Load(MakeChart(2, {Sparse(0, 9, 4, {{1, MakeNoteEvent(7, 0, 3, 3, true)}})}), {});
    Start();
    m_note.SetDelayedKeySounds(true);
    GoTo(47);
    EXPECT_TRUE(m_sound.PlayedIds(9).empty());
    Frame(10);  // passes tick 48
    EXPECT_TRUE(m_sound.PlayedIds(9).empty());
    EXPECT_EQ(m_note.GetDelayedKeySoundCount(), 1u);
    Frame(20);
    EXPECT_TRUE(m_sound.PlayedIds(9).empty());
    Frame(20);
    ASSERT_EQ(m_sound.PlayedIds(9), std::vector<uint32_t>{1006});
    EXPECT_EQ(m_sound.calls.back().volume, 16);
    EXPECT_EQ(m_sound.calls.back().pan, 8);
    EXPECT_EQ(m_note.GetDelayedKeySoundCount(), 0u);
}

TEST_F(PlayTest, MarkerSamplesReachTheirLists) {
    int starts = 0, markers = 0;
    m_note.m_onStartMarker.Add(
        NewDelegateFn<int32_t, CNewNote*>([&](int32_t, CNewNote*) { ++starts; }));
    m_note.m_onMarker998.Add(NewDelegateFn<int32_t>([&](int32_t) { ++markers; }));
    Load(MakeChart(2, {Package(0, 9,
                               {MakeNoteEvent(1000), MakeNoteEvent(998), MakeNoteEvent(1000),
                                MakeNoteEvent(998)})}),
         {});
    Start();
    GoTo(200);
    EXPECT_EQ(starts, 1);
    EXPECT_EQ(markers, 2);
    EXPECT_EQ(m_note.GetStartMarkerState(), 2);
}

TEST_F(PlayTest, SpeedTable) {
    CNewNote note;
    note.SetSpeed(5);
    EXPECT_EQ(note.GetSpeedFactor(), 4.0f);
    EXPECT_EQ(note.GetPixelsPerTick(), 8);
    note.SetSpeed(9);
    EXPECT_EQ(note.GetSpeedFactor(), 4.0f);
    EXPECT_EQ(note.StepSpeed(true), 6);
    EXPECT_EQ(note.GetSpeedFactor(), 5.0f);
    note.SetSpeed(8);
    EXPECT_EQ(note.StepSpeed(true), -1);
    note.SetSpeed(0);
    EXPECT_EQ(note.StepSpeed(false), -1);
    EXPECT_EQ(note.GetSpeedIndex(), 0);
}

// Notes on both sides of a cut: each is queued once, missed once at its own time, and pressed
// on time it is graded on time; the lane's later notes are not held up.
TEST_F(PlayTest, NotesAroundACutAreQueuedAndMissedOnce) {
    SNoteRoomInputs room;
    room.keySoundByte                          = 1;
    const std::vector<STextChartPackage> chart = {
        Package(1, 0, {FloatEvent(0.75f)}),
        Sparse(1, 2, 16, {{11, MakeNoteEvent(1)}}),  // tick 132 of the short measure
        // Ticks 12, 20 (looked ahead to from both sides of the cut) and 96.
        Sparse(2, 2, 48, {{3, MakeNoteEvent(2)}, {5, MakeNoteEvent(4)}, {24, MakeNoteEvent(3)}}),
    };
    for (const bool press : {false, true}) {
        SCOPED_TRACE(press);
        m_grades.clear();
        m_judge->distances.clear();
        Load(MakeChart(3, chart), room);
        Start();
        if (press) {
            GoTo(192 + 132);
            m_note.JudgePress(0, 1);
            GoTo(192 + 144);  // the last tick before the cut; the next frame crosses it
            Frame(120);       // 12 ticks later: tick 144 is tick 0 of measure 2
            EXPECT_NEAR(m_note.GetPosition(), 384 + 12.5f, 0.01f);
            m_note.JudgePress(0, 1);
            EXPECT_EQ(m_judge->distances, (std::vector<int32_t>{0, 0}));
        }
        GoTo(384 + 96 + 21);
        ASSERT_EQ(m_grades.size(), 4u);
        EXPECT_EQ(m_grades[0].grade, press ? 4 : 1);
        EXPECT_EQ(m_grades[1].grade, press ? 4 : 1);
        EXPECT_EQ(m_grades[2].grade, 1);
        EXPECT_EQ(m_grades[3].grade, 1);  // the note at 96 reaches its edge
        EXPECT_TRUE(m_note.GetPendingNotes(0).empty());
    }
}
