#include <cmath>
#include <fstream>
#include <iterator>
#include <optional>

#include "TestPaths.h"
#include "PlayFixture.h"
#include "note/NoteBoard.h"
#include "platform/Clock.h"
#include "platform/InputKeys.h"
#include "script/JudgeScript.h"
#include "system/KeyBindings.h"

namespace {

SNoteRoomInputs KeySoundRoom() {
    SNoteRoomInputs room;
    room.keySoundByte = 1;
    return room;
}

}  // namespace

// The windows come from the first row that applies.
TEST(PlayWindows, FirstMatchingRowSetsTheWindows) {
    struct SCase {
        uint8_t keySound, subKind, keyMode;
        int32_t w1, w2, w3, w4;
    };
    const SCase cases[] = {
        {0, 2, 4, 25, 20, 15, 6},  // key-sound byte 0 wins over everything
        {1, 2, 4, 25, 25, 18, 6},  // then the sub-kind 2
        {1, 0, 4, 23, 19, 13, 5},  // then the drum
        {1, 0, 0, 20, 16, 10, 5}, {1, 1, 5, 20, 16, 10, 5},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.keySound) << int(c.subKind) << int(c.keyMode));
        SNoteRoomInputs room;
        room.keySoundByte = c.keySound;
        room.subKind      = c.subKind;
        room.keyMode      = c.keyMode;
        CNewNote note;
        note.SetRoomInputs(room);
        EXPECT_EQ(note.GetWindow(1), c.w1);
        EXPECT_EQ(note.GetWindow(2), c.w2);
        EXPECT_EQ(note.GetWindow(3), c.w3);
        EXPECT_EQ(note.GetWindow(4), c.w4);
    }
}

// With W1 = 20 a plain note at tick 384 enters the queue at tick 364, and is missed while
// tick 405 is processed.
TEST_F(PlayTest, ANoteUnpressedIsMissedOneTickPastTheWidestWindow) {
    Load(MakeChart(3, {Sparse(2, 2, 4, {{0, MakeNoteEvent(1)}})}), KeySoundRoom());
    Start();
    GoTo(363);
    EXPECT_TRUE(m_note.GetPendingNotes(0).empty());
    GoTo(364);
    ASSERT_EQ(m_note.GetPendingNotes(0).size(), 1u);
    GoTo(404);
    EXPECT_EQ(m_note.GetCounters().miss, 0);
    GoTo(405);
    EXPECT_TRUE(m_note.GetPendingNotes(0).empty());
    EXPECT_EQ(m_note.GetCounters().miss, 1);
    ASSERT_EQ(m_grades.size(), 1u);
    EXPECT_EQ(m_grades[0].grade, 1);
    EXPECT_EQ(m_note.GetLastGrade(0), 1);
    EXPECT_TRUE(m_judge->distances.empty());  // the edge needs no script
}

// Two notes 5 ticks either side of the press: the earlier is judged. A release marker is
// never chosen, even when it is the nearest.
TEST_F(PlayTest, ThePressJudgesTheNearestPendingNote) {
    Load(MakeChart(3, {Sparse(1, 2, 96, {{0, MakeNoteEvent(1)}, {5, MakeNoteEvent(2)}}),
                       Sparse(1, 3, 96,
                              {{0, MakeNoteEvent(3, NOTE_KIND_LONG_START)},
                               {4, MakeNoteEvent(0, NOTE_KIND_LONG_END)},
                               {8, MakeNoteEvent(4)}})}),
         KeySoundRoom());
    Start();
    GoTo(197);
    m_note.JudgePress(0, 1);
    ASSERT_EQ(m_judge->distances, std::vector<int32_t>{5});
    ASSERT_EQ(m_note.GetPendingNotes(0).size(), 1u);
    EXPECT_EQ(m_note.GetPendingNotes(0)[0].tick, 10);

    // Lane 1: the head at 192 is held; the marker at 200 is nearest at 201 but the note at
    // 208 is judged.
    m_note.JudgePress(1, 1);
    GoTo(201);
    m_judge->distances.clear();
    m_note.JudgePress(1, 1);
    EXPECT_EQ(m_judge->distances, std::vector<int32_t>{7});
    EXPECT_EQ(NoteEventKind(m_note.GetPendingNotes(1).at(0).event), NOTE_KIND_LONG_END);
}

TEST_F(PlayTest, AnOnlyReleaseMarkerGivesNoNoteAndNoSound) {
    Load(MakeChart(3, {Sparse(1, 2, 4,
                              {{0, MakeNoteEvent(3, NOTE_KIND_LONG_START)},
                               {1, MakeNoteEvent(3, NOTE_KIND_LONG_END)}})}),
         KeySoundRoom());
    Start();
    GoTo(192);
    m_note.JudgePress(0, 1);  // the head
    m_note.JudgeRelease(0);   // early: grade 1 for the release
    m_sound.calls.clear();
    m_judge->distances.clear();
    GoTo(230);
    ASSERT_EQ(m_note.GetPendingNotes(0).size(), 1u);
    m_note.JudgePress(0, 1);
    EXPECT_TRUE(m_judge->distances.empty());
    EXPECT_EQ(m_sound.Count(SSoundCall::Play), 0u);
}

// Pressing a lane with nothing queued replays its last sound when presses sound, else nothing.
TEST_F(PlayTest, APressOnAnEmptyLanePlaysItsLastSoundOnlyWhenPressesSound) {
    for (const uint8_t keySound : {0, 1}) {
        SCOPED_TRACE(int(keySound));
        SNoteRoomInputs room;
        room.keySoundByte = keySound;
        m_sound.calls.clear();
        Load(MakeChart(3, {Sparse(2, 2, 4, {{0, MakeNoteEvent(9)}})}), room);
        Start();
        GoTo(10);
        m_note.JudgePress(0, 1);
        EXPECT_EQ(m_sound.PlayedIds(2),
                  keySound == 1 ? std::vector<uint32_t>{8} : std::vector<uint32_t>{});
        m_note.JudgePress(0, 0);  // auto-play never sounds
        EXPECT_EQ(m_sound.PlayedIds(2).size(), keySound == 1 ? 1u : 0u);
    }
}

// A long note: held from its head, released well at its end; a head pressed too far off fails
// the note and plays nothing; a note still held past its end is missed there.
TEST_F(PlayTest, LongNotesAreHeldReleasedFailedAndMissed) {
    struct SCase {
        int32_t  pressAt;
        int32_t  afterPress;
        int32_t  releaseAt;  // -1: never
        int32_t  afterRelease;
        uint32_t headSounds;
        int32_t  misses;  // once the end has passed the window
    };
    using R             = SLongNoteRecord;
    const SCase cases[] = {
        {192, R::Held, 290, R::ReleasedWell, 1, 0},
        {192, R::Held, 280, R::ReleasedMissed, 1, 1},  // 8 early
        {203, R::Failed, 290, R::Failed, 0, 2},        // 11 off, W3 is 10: the end misses too
        {192, R::Held, -1, R::Held, 1, 1},             // never released: missed at 309
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.pressAt * 1000 + c.releaseAt);
        m_judge->rule = [](int32_t d) { return d <= 5 ? 4 : 1; };
        m_sound.calls.clear();
        Load(MakeChart(3, {Sparse(1, 2, 2,
                                  {{0, MakeNoteEvent(3, NOTE_KIND_LONG_START)},
                                   {1, MakeNoteEvent(0, NOTE_KIND_LONG_END)}})}),
             KeySoundRoom());
        Start();
        GoTo(c.pressAt);
        m_note.JudgePress(0, 1);
        EXPECT_EQ(m_sound.PlayedIds(2).size(), c.headSounds);
        ASSERT_EQ(m_note.GetLongNotes().size(), 1u);
        EXPECT_EQ(m_note.GetLongNotes()[0].state, c.afterPress);
        if (c.releaseAt >= 0) {
            GoTo(c.releaseAt);
            m_note.JudgeRelease(0);
            EXPECT_EQ(m_note.GetLongNotes()[0].state, c.afterRelease);
        }
        GoTo(308);
        const int32_t before = m_note.GetCounters().miss;
        GoTo(309);
        EXPECT_EQ(m_note.GetCounters().miss - before,
                  c.afterRelease == R::Held || c.afterRelease == R::Failed ? 1 : 0);
        EXPECT_EQ(m_note.GetCounters().miss, c.misses);
    }
}

// Drum: the left pad alone judges pad 0; the right pad while the left is down judges the
// both-pads note (pad 2) and not pad 1.
TEST_F(PlayTest, DrumDoublePads) {
    SNoteRoomInputs room;
    room.keySoundByte = 1;
    room.keyMode      = 4;
    Load(MakeChart(3, {Sparse(1, 2, 4, {{0, MakeNoteEvent(1)}, {2, MakeNoteEvent(3)}}),
                       Sparse(1, 2, 4, {{0, MakeNoteEvent(1)}, {2, MakeNoteEvent(3)}})}),
         room);
    Start();
    CNoteBoard board(room, nullptr);  // only for its key handling
    ASSERT_EQ(m_note.GetWindow(3), 13);
    GoTo(192);
    ASSERT_EQ(m_note.GetPendingNotes(0).size(), 1u);
    m_note.SetKeyDown(0, 1);
    m_note.JudgeDrumPress(0, 1);
    EXPECT_TRUE(m_note.GetPendingNotes(0).empty());
    GoTo(288);
    ASSERT_EQ(m_note.GetPendingNotes(2).size(), 1u);
    m_judge->distances.clear();
    m_note.JudgeDrumPress(2, 1);
    EXPECT_EQ(m_judge->distances, std::vector<int32_t>{0});
    EXPECT_TRUE(m_note.GetPendingNotes(2).empty());
    EXPECT_EQ(m_note.GetCounters().perfect, 2);
    EXPECT_EQ(m_sound.CountEffect(200), 1u);  // pad 0: the kit's first sound
    EXPECT_EQ(m_sound.CountEffect(201), 1u);  // both pads: its second
}

TEST(PlayBoard, KeysMapToLanesAndDrumPadsCombine) {
    struct SCase {
        uint32_t key;
        int32_t  lane;
    };
    const SCase cases[] = {{KC_S, 0},     {KC_LSHIFT, 0}, {KC_D, 1}, {KC_RSHIFT, 1}, {KC_F, 2},
                           {KC_SPACE, 3}, {KC_J, 4},      {KC_K, 5}, {KC_L, 6},      {KC_A, -1}};
    for (const SCase& c : cases) {
        EXPECT_EQ(CNoteBoard::LaneOfKey(c.key), c.lane) << c.key;
    }
}

// The board turns the frame's bound key events into presses; while the lanes play
// themselves the events are consumed and the held flags keep their values.
TEST_F(PlayTest, TheBoardConsumesKeyEventsAndIgnoresThemWhileLanesPlayThemselves) {
    CKeyBindings    bindings;
    SNoteRoomInputs room  = KeySoundRoom();
    auto            judge = std::make_unique<CTableJudge>();
    CTableJudge*    seen  = judge.get();
    CNoteBoard      board(room, std::move(judge));
    ASSERT_NO_FATAL_FAILURE(StartOneNoteBoard(board, bindings, room));
    CNewNote& note = *board.GetNote();
    AdvanceTime(3900);  // to tick 198
    board.Update(1);
    bindings.Translate({INPUT_KEY_DOWN, KC_S, 0, 0});
    board.Update(1);
    EXPECT_TRUE(bindings.GetTranslated().empty());
    EXPECT_EQ(seen->distances, std::vector<int32_t>{6});
    EXPECT_EQ(note.GetLaneHeldFlag(0), 1);

    board.SelectLaneSet1();
    bindings.Translate({INPUT_KEY_UP, KC_S, 0, 0});
    board.Update(1);
    EXPECT_TRUE(bindings.GetTranslated().empty());
    EXPECT_EQ(note.GetLaneHeldFlag(0), 1);

    // Phase 5: every key sound and the song stop, and keys wait.
    CRecordingSound sound;
    note.SetSoundOutput(&sound);
    note.SetPlayPhase(5);
    board.SelectLaneSet0();
    bindings.Translate({INPUT_KEY_UP, KC_S, 0, 0});
    board.Update(1);
    EXPECT_EQ(sound.Count(SSoundCall::StopAll), 1u);
    EXPECT_EQ(sound.Count(SSoundCall::StopSong), 1u);
    EXPECT_EQ(bindings.GetTranslated().size(), 1u);
}

// With the lane set running, every lane note is judged at its own tick, silently.
TEST_F(PlayTest, LaneSetOneJudgesEveryNoteAtItsTick) {
    Load(MakeChart(3, {Sparse(1, 2, 4, {{0, MakeNoteEvent(1)}, {1, MakeNoteEvent(2)}}),
                       Sparse(1, 5, 2, {{1, MakeNoteEvent(3)}})}),
         KeySoundRoom());
    Start();
    m_note.ApplyLaneSet1();
    GoTo(400);
    EXPECT_EQ(m_judge->distances, (std::vector<int32_t>{0, 0, 0}));
    EXPECT_EQ(m_judge->lanes, (std::vector<int32_t>{0, 0, 3}));
    EXPECT_EQ(m_note.GetCounters().perfect, 3);
}

// The script's auto-play needs the chat's hidden switch too, and only a developer build
// honours the pair.
TEST_F(PlayTest, ScriptAutoPlayIsADeveloperPrivilege) {
    SNoteRoomInputs room = KeySoundRoom();
    room.hiddenTestFlag  = 1;
    m_judge->autoPlay    = true;
    Load(MakeChart(3, {Sparse(1, 2, 4, {{0, MakeNoteEvent(1)}})}), room);
    Start();
    GoTo(400);
#if defined(MRV_DEVELOPER)
    EXPECT_EQ(m_note.GetCounters().perfect, 1);
#else
    EXPECT_EQ(m_note.GetCounters().perfect, 0);
    EXPECT_EQ(m_note.GetCounters().miss, 1);
#endif
}

// Move-up with the lock option: a missed lane locks the keys until the next level-lane note
// passes.
TEST_F(PlayTest, AMoveUpMissLocksTheKeysUntilTheLevelLanePasses) {
    SNoteRoomInputs room  = KeySoundRoom();
    room.keyMode          = 3;
    room.moveUpLockOption = 1;
    const uint32_t level  = MakeNoteEvent(50);
    Load(MakeChart(3, {Sparse(1, 2, 4, {{0, MakeNoteEvent(1)}, {1, MakeNoteEvent(2)}}),
                       Sparse(1, 8, 4, {{3, level}}), Sparse(2, 2, 4, {{0, MakeNoteEvent(1)}}),
                       Sparse(2, 8, 4, {{3, level}})}),
         room);
    Start();
    m_judge->rule = [](int32_t) { return 1; };
    GoTo(192);
    m_note.JudgeMoveUpPress(0, 1);
    EXPECT_EQ(m_note.GetMoveUpLock(), 1);
    EXPECT_EQ(m_sound.CountEffect(194), 1u);
    GoTo(240);
    m_note.JudgeMoveUpPress(0, 1);  // ignored
    EXPECT_EQ(m_judge->distances.size(), 1u);
    GoTo(192 + 144 + 21);  // the level lane's note leaves the window
    EXPECT_EQ(m_note.GetMoveUpLock(), 0);
    GoTo(384);
    m_note.JudgeMoveUpPress(0, 1);
    EXPECT_EQ(m_judge->distances.size(), 2u);
}

// The engine with the judge script the sample data ships.
TEST_F(PlayTest, TheReferenceJudgeScriptGradesThePresses) {
    std::ifstream file(TestSourcePath("content/scripts/judge.lua"), std::ios::binary);
    ASSERT_TRUE(file);
    const std::string text((std::istreambuf_iterator<char>(file)),
                           std::istreambuf_iterator<char>());
    CScriptHost       host;
    CScriptRegistry   registry(host);
    m_note.SetJudgeScript(std::make_unique<CJudgeScript>(text, &registry));
    Load(MakeChart(3,
                   {Sparse(1, 2, 4,
                           {{0, MakeNoteEvent(1)}, {1, MakeNoteEvent(1)}, {2, MakeNoteEvent(1)}})}),
         KeySoundRoom());
    Start();
    GoTo(195);  // 3 late
    m_note.JudgePress(0, 1);
    GoTo(228);  // 12 early
    m_note.JudgePress(0, 1);
    GoTo(400);  // the third is never pressed
    ASSERT_EQ(m_grades.size(), 3u);
    EXPECT_EQ(m_grades[0].grade, 4);
    EXPECT_EQ(m_grades[1].grade, 2);
    EXPECT_EQ(m_grades[2].grade, 1);
    m_note.SetJudgeScript(nullptr);  // before the registry goes
}

// Key sounds of events: the first part plays with its own volume and pan, the second part at
// full volume in the centre; a release marker stops its sound; no sample, nothing.
TEST_F(PlayTest, NoteSoundsPlayWithTheirBanksVolumeAndPan) {
    struct SCase {
        uint32_t         event;
        int32_t          result;
        SSoundCall::Kind kind;
        uint32_t         id;
        int32_t          volume, pan;
    };
    const SCase cases[] = {
        {MakeNoteEvent(5, 0, 4, 3), 1, SSoundCall::Play, 4, 4, 3},
        {MakeNoteEvent(5), 1, SSoundCall::Play, 4, 16, 8},
        {MakeNoteEvent(5, 0, 4, 3, true), 1, SSoundCall::Play, 1004, 16, 8},
        {MakeNoteEvent(5, NOTE_KIND_LONG_END), 1, SSoundCall::Stop, 4, 0, 0},
        {MakeNoteEvent(5, NOTE_KIND_LONG_END, 0, 0, true), 1, SSoundCall::Stop, 1004, 0, 0},
        {MakeNoteEvent(0), 0, SSoundCall::StopSong, 0, 0, 0},
        {MakeNoteEvent(0, 0, 0, 0, true), 1, SSoundCall::StopSong, 0, 0, 0},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.event);
        m_sound.calls.clear();
        EXPECT_EQ(m_note.PlayNoteSound(c.event, 4), c.result);
        if (c.kind == SSoundCall::StopSong) {  // nothing reaches the output
            EXPECT_TRUE(m_sound.calls.empty());
            continue;
        }
        ASSERT_EQ(m_sound.calls.size(), 1u);
        EXPECT_EQ(m_sound.calls[0].kind, c.kind);
        EXPECT_EQ(m_sound.calls[0].id, c.id);
        EXPECT_EQ(m_sound.calls[0].channel, 4);
        if (c.kind == SSoundCall::Play) {
            EXPECT_EQ(m_sound.calls[0].volume, c.volume);
            EXPECT_EQ(m_sound.calls[0].pan, c.pan);
        }
    }
}

// A paused engine keeps its clock but takes no keys; a board whose chart never loaded unloads
// cleanly, twice.
TEST_F(PlayTest, APausedBoardKeepsTimeButTakesNoKeys) {
    CKeyBindings bindings;
    bindings.SetBinding(KC_S, KC_S);
    SNoteRoomInputs room = KeySoundRoom();
    CNoteBoard      board(room, std::make_unique<CTableJudge>());
    board.SetKeyBindings(&bindings);
    CNewNote& note = *board.GetNote();
    note.SetLocalTime(m_time.get());
    STextChart chart = MakeChart(3, {});
    chart.tempo      = PLAY_TEMPO;
    ASSERT_TRUE(LoadDance(note, chart, room));
    note.StartPlay(0);
    note.GetEffectLayer().SetCountdownStepMs(0);
    for (int i = 0; i < 3; ++i) {
        board.Update(1);
    }
    note.SetPaused(true);
    AdvanceTime(1000);
    bindings.Translate({INPUT_KEY_DOWN, KC_S, 0, 0});
    board.Update(1);
    EXPECT_NEAR(note.GetPosition(), -92.0f, 0.01f);
    EXPECT_EQ(bindings.GetTranslated().size(), 1u);
    EXPECT_EQ(note.GetLaneHeldFlag(0), 0);

    CNoteBoard empty(room, nullptr);
    EXPECT_FALSE(LoadDance(*empty.GetNote(), MakeChart(-1, {}), room));
    empty.Unload();
    empty.Unload();
    empty.Update(1);
    EXPECT_EQ(empty.GetNote(), nullptr);
}

// A key is judged where the chart stood when it went down, not where the frame that takes it
// finds the chart: after one long frame, a press stamped on the note's time is still on time,
// one stamped late is as late as it was, and none lies before the previous frame. The same
// for each way a key is pressed.
TEST_F(PlayTest, AKeyIsJudgedAtItsStampNotAtTheFrameThatTakesIt) {
    enum class Kind { Plain, MoveUp, Drum };
    struct SStamp {
        float                   at;        // the position the stamp stands for; NAN: no stamp
        std::optional<uint32_t> fixed;     // a stamp set outright, ms after the frame
        int32_t                 distance;  // what the judge is asked to grade
        int32_t                 grade;
    };
    const SStamp stamps[] = {
        {192.5f, {}, 0, GRADE_PERFECT},  // on the note, taken a long frame later
        {200.5f, {}, 8, GRADE_COOL},     // late by 8 ticks, still late
        {150.5f, {}, 12, GRADE_GOOD},    // before the previous frame: judged there, at 180
        {NAN, {}, 18, GRADE_MISS},       // no stamp: this frame's position, 210
        {NAN, 100u, 18, GRADE_MISS},     // a stamp after the frame: this frame's position
    };
    for (const Kind kind : {Kind::Plain, Kind::MoveUp, Kind::Drum}) {
        for (const SStamp& s : stamps) {
            SCOPED_TRACE(testing::Message() << int(kind) << " at " << s.at);
            SNoteRoomInputs room = KeySoundRoom();
            room.keyMode         = kind == Kind::MoveUp ? 3 : kind == Kind::Drum ? 4 : 0;
            std::vector<STextChartPackage> packages = {Sparse(1, 2, 4, {{0, MakeNoteEvent(1)}})};
            if (kind == Kind::MoveUp) {  // a move-up measure needs its level lane
                packages.push_back(Sparse(1, 8, 4, {{3, MakeNoteEvent(50)}}));
            }
            Load(MakeChart(3, std::move(packages)), room);
            Start();
            GoTo(180);
            const uint32_t frameAt  = m_time->GetTime();
            const float    position = m_note.GetPosition();
            Frame(300);  // one long frame, to 210.5: the note is still queued
            ASSERT_EQ(m_note.GetPendingNotes(0).size(), 1u);
            std::optional<uint32_t> stamp =
                s.fixed ? std::optional(m_time->GetTime() + *s.fixed) : std::nullopt;
            if (!std::isnan(s.at)) {
                stamp = frameAt + static_cast<uint32_t>(std::lround((s.at - position) * MS_A_TICK));
            }
            m_judge->distances.clear();
            m_grades.clear();
            switch (kind) {
                case Kind::Plain:
                    m_note.JudgePress(0, 1, stamp);
                    break;
                case Kind::MoveUp:
                    m_note.JudgeMoveUpPress(0, 1, stamp);
                    break;
                case Kind::Drum:
                    m_note.JudgeDrumPress(0, 1, stamp);
                    break;
            }
            EXPECT_EQ(m_judge->distances, std::vector<int32_t>{s.distance});
            ASSERT_FALSE(m_grades.empty());
            EXPECT_EQ(m_grades.back().grade, s.grade);
        }
    }
}

// A long note's release is judged at its stamp too: let go on the end, taken a long frame
// later, it is released well; taken without its stamp, the same release is late.
TEST_F(PlayTest, ALongNoteReleaseIsJudgedAtItsStamp) {
    for (const bool stamped : {true, false}) {
        SCOPED_TRACE(stamped);
        m_judge->rule = [](int32_t d) { return d <= 5 ? 4 : 1; };
        Load(MakeChart(3, {Sparse(1, 2, 2,
                                  {{0, MakeNoteEvent(3, NOTE_KIND_LONG_START)},
                                   {1, MakeNoteEvent(0, NOTE_KIND_LONG_END)}})}),
             KeySoundRoom());
        Start();
        GoTo(192);
        m_note.JudgePress(0, 1);
        GoTo(280);
        const uint32_t onTheEnd =
            m_time->GetTime() +
            static_cast<uint32_t>(std::lround((288.5f - m_note.GetPosition()) * MS_A_TICK));
        Frame(200);  // to 300.5, short of the end's miss at 309
        ASSERT_EQ(m_note.GetLongNotes().size(), 1u);
        ASSERT_EQ(m_note.GetLongNotes()[0].state, SLongNoteRecord::Held);
        m_note.JudgeRelease(0, stamped ? std::optional(onTheEnd) : std::nullopt);
        EXPECT_EQ(m_note.GetLongNotes()[0].state,
                  stamped ? SLongNoteRecord::ReleasedWell : SLongNoteRecord::ReleasedMissed);
    }
}

// The board takes a key event's stamp from the client clock onto the play clock, which capture
// mode and tests move by hand: an event 180 ms old when a 300 ms frame takes it went down on
// the note.
TEST_F(PlayTest, TheBoardJudgesAKeyEventAtItsClientClockStamp) {
    CManualClockScope client(70000);
    CKeyBindings      bindings;
    SNoteRoomInputs   room  = KeySoundRoom();
    auto              judge = std::make_unique<CTableJudge>();
    CTableJudge*      seen  = judge.get();
    CNoteBoard        board(room, std::move(judge));
    ASSERT_NO_FATAL_FAILURE(StartOneNoteBoard(board, bindings, room));
    CNewNote& note = *board.GetNote();
    AdvanceTime(3725);  // to tick 180.5
    board.Update(1);
    ASSERT_NEAR(note.GetPosition(), 180.5f, 0.01f);
    AdvanceTime(300);
    client.Advance(300);
    bindings.Translate({INPUT_KEY_DOWN, KC_S, 0, ClockNowMs() - 180});
    board.Update(1);
    ASSERT_NEAR(note.GetPosition(), 210.5f, 0.01f);
    EXPECT_EQ(seen->distances, std::vector<int32_t>{0});
}

// On the lean board only the board the player stands on takes a press, and not while it leans
// in: the other presses judge nothing.
TEST_F(PlayTest, TheLeanBoardTakesPressesOnlyOnTargetAndNotWhileItLeansIn) {
    SNoteRoomInputs room;
    room.keyMode    = 7;
    room.boardStyle = 4;
    Load(MakeChart(3, {Sparse(1, 2, 96, {{0, MakeNoteEvent(1)}, {4, MakeNoteEvent(2)}})}), room);
    Start();
    GoTo(192);
    ASSERT_TRUE(m_note.IsOnTarget());
    const auto lean = [this] {
        for (int frame = 0; frame < 1000 && m_note.IsLeaning(); ++frame) {
            AdvanceTime(16);
            m_note.StepLean();
        }
    };
    const struct {
        const char* name;
        int32_t     key;     // a lean asked for first, 0 none
        bool        finish;  // the lean run to its end before the press
        bool        judged;
    } cases[] = {
        {"on target", 0, false, true},
        {"leaning in", CNewNote::LEAN_KEY_LEFT, false, false},
        {"on the left board, the target the centre", 0, true, false},
        {"back on the centre board", CNewNote::LEAN_KEY_RIGHT, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.key != 0) {
            m_note.RequestLean(c.key);
            ASSERT_TRUE(m_note.IsLeaning());
        }
        if (c.finish) {
            lean();
        }
        const size_t before = m_judge->distances.size();
        EXPECT_EQ(m_note.IsOnTarget(), c.judged || c.key != 0);
        m_note.JudgePress(0, 1);
        EXPECT_EQ(m_judge->distances.size(), before + (c.judged ? 1 : 0));
    }
}
