/*
 * Backs the play tests with a sound output, a judge and a clock that tests can steer and read
 * back. Time moves only through Frame, which advances the held clock and then runs one engine
 * update; the engine answers through the recorded sound calls, the judge's lists and the grades
 * copied from its judgement event. A chart has to be loaded before Start, and Start has to come
 * before GoTo, which runs frames only in play phase 2.
 */
#include "PlayFixture.h"

#include <algorithm>
#include <cmath>

#include "note/NoteBoard.h"
#include "platform/InputKeys.h"
#include "system/KeyBindings.h"

size_t CRecordingSound::Count(SSoundCall::Kind kind) const {
    size_t n = 0;
    for (const SSoundCall& call : calls) {
        n += call.kind == kind ? 1 : 0;
    }
    return n;
}

size_t CRecordingSound::CountEffect(int index) const {
    size_t n = 0;
    for (const SSoundCall& call : calls) {
        n += call.kind == SSoundCall::Effect && call.id == static_cast<uint32_t>(index) ? 1 : 0;
    }
    return n;
}

std::vector<uint32_t> CRecordingSound::PlayedIds(int channel) const {
    std::vector<uint32_t> ids;
    for (const SSoundCall& call : calls) {
        if (call.kind == SSoundCall::Play && call.channel == channel) {
            ids.push_back(call.id);
        }
    }
    return ids;
}

// The distance is compared signed, so a negative one grades 4 unless a rule is set; by the table
// 10 gives 3 and 17 gives 1.
int32_t CTableJudge::Grade(int32_t distance, uint8_t& lucky) {
    distances.push_back(distance);
    if (luckyAnswer >= 0) {
        lucky = static_cast<uint8_t>(luckyAnswer);
    }
    if (rule) {
        return rule(distance);
    }
    return distance <= 5 ? 4 : distance <= 10 ? 3 : distance <= 16 ? 2 : 1;
}

int32_t CTableJudge::ChooseJudgeResult(int32_t distance, uint8_t& lucky, int32_t lane, uint8_t,
                                       uint8_t, uint8_t, int32_t) {
    lanes.push_back(lane);
    return Grade(distance, lucky);
}

int32_t CTableJudge::ChooseDrumJudgeResult(int32_t distance, uint8_t& lucky, uint8_t) {
    // The drum call has no lane, so -1 keeps lanes in step with distances, entry for entry.
    lanes.push_back(-1);
    return Grade(distance, lucky);
}

int32_t CTableJudge::ChooseMoveupJudgeResult(int32_t distance, int32_t lane) {
    lanes.push_back(lane);
    uint8_t unused = 0;
    return Grade(distance, unused);
}

PlayTest::PlayTest() : m_time(CreateLocalTime()) {
    m_time->SetStep(0);
    m_time->SetTime(5000);
    auto judge = std::make_unique<CTableJudge>();
    // The raw pointer has to be taken before the move, which leaves judge empty.
    m_judge    = judge.get();
    m_note.SetJudgeScript(std::move(judge));
    m_note.SetLocalTime(m_time.get());
    m_note.SetSoundOutput(&m_sound);
    m_note.m_onJudgement.Add(NewDelegateFn<SGradeRecord*>(
        [this](SGradeRecord* record) { m_grades.push_back(*record); }));
}

void PlayTest::Load(STextChart chart, const SNoteRoomInputs& room) {
    // A tempo of exactly 120 counts as unset here; a test that needs 120 calls LoadDance itself.
    if (chart.tempo == 120.0f) {
        chart.tempo = PLAY_TEMPO;
    }
    ASSERT_TRUE(LoadDance(m_note, chart, room));
}

void PlayTest::StartOneNoteBoard(CNoteBoard& board, CKeyBindings& bindings,
                                 const SNoteRoomInputs& room) {
    bindings.SetBinding(KC_S, KC_S);
    board.SetKeyBindings(&bindings);
    CNewNote& note = *board.GetNote();
    note.SetLocalTime(m_time.get());
    STextChart chart = MakeChart(3, {Sparse(1, 2, 4, {{0, MakeNoteEvent(1)}})});
    chart.tempo      = PLAY_TEMPO;
    ASSERT_TRUE(LoadDance(note, chart, room));
    note.StartPlay(0);
    note.GetEffectLayer().SetCountdownStepMs(0);
    for (int i = 0; i < 3; ++i) {
        board.Update(1);
    }
}

void PlayTest::Start() {
    m_note.ResetPlayState();
    m_note.StartPlay(0);
    m_note.GetEffectLayer().SetCountdownStepMs(0);
    for (int i = 0; i < 3; ++i) {
        m_note.UpdatePlay();
    }
    ASSERT_EQ(m_note.GetEffectLayer().GetState(), NoteLayerState::Running);
}

void PlayTest::Frame(uint32_t ms) {
    AdvanceTime(ms);
    m_note.UpdatePlay();
}

// The tick has to lie ahead, as the clock only moves forward. Stopping half a tick past it lets
// the next 10 ms frame cross the following tick: at PLAY_TEMPO, 47.5 becomes 48.5.
void PlayTest::GoTo(int32_t tick) {
    // Frames of about a tick, as a player's machine runs them.
    const float target = static_cast<float>(tick) + 0.5f;
    for (int guard = 0; guard < 100000 && m_note.GetPlayPhase() == 2; ++guard) {
        const float ticks = target - m_note.GetPosition();
        const auto  ms =
            static_cast<uint32_t>(std::lround(ticks * 1000.0f / m_note.GetTicksPerSecond()));
        // Less than half a millisecond is left, so the position is as close as whole milliseconds
        // allow.
        if (ms == 0) {
            break;
        }
        Frame(std::min<uint32_t>(ms, 10));
    }
}

STextChartPackage Package(int32_t measure, uint16_t channel, std::vector<uint32_t> events) {
    return STextChartPackage{measure, channel, std::move(events)};
}

STextChartPackage Sparse(int32_t measure, uint16_t channel, int grid,
                         std::vector<std::pair<int, uint32_t>> events) {
    // Unset slots stay 0, meaning no event. Each index must be below grid, and it sets the time:
    // index 1 of 4 falls on tick 48 of a 192-tick measure.
    std::vector<uint32_t> words(static_cast<size_t>(grid), 0);
    for (const auto& [index, word] : events) {
        words[static_cast<size_t>(index)] = word;
    }
    return Package(measure, channel, std::move(words));
}
