#pragma once

// A note engine on a hand-driven clock, with a judge that grades by a table of distances and a
// sound output that records what it is asked to play.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "NoteFixture.h"
#include "note/NoteSoundOutput.h"
#include "platform/LocalTime.h"

struct SSoundCall {
    enum Kind { Play, Stop, StopAll, Effect, StopSong } kind;
    uint32_t id      = 0;  // the key sound, or the effect
    int32_t  volume  = 0;
    int32_t  pan     = 0;
    int      channel = 0;
};

class CRecordingSound final : public INoteSoundOutput {
public:
    std::vector<SSoundCall> calls;

    void PlayKeySound(uint32_t id, int32_t volume, int32_t pan, int channel) override {
        calls.push_back({SSoundCall::Play, id, volume, pan, channel});
    }
    void StopKeySound(uint32_t id, int channel) override {
        calls.push_back({SSoundCall::Stop, id, 0, 0, channel});
    }
    void StopAllKeySounds() override { calls.push_back({SSoundCall::StopAll}); }
    void PlayEffect(int index) override {
        calls.push_back({SSoundCall::Effect, static_cast<uint32_t>(index)});
    }
    void StopSong() override { calls.push_back({SSoundCall::StopSong}); }

    size_t                Count(SSoundCall::Kind kind) const;
    size_t                CountEffect(int index) const;
    std::vector<uint32_t> PlayedIds(int channel) const;
};

// Grades 4 within 5 ticks, 3 within 10, 2 within 16, else 1, unless the test sets its own rule.
class CTableJudge final : public IJudgeScript {
public:
    std::function<int32_t(int32_t distance)> rule;
    std::vector<int32_t>                     distances;  // of every call, in order
    std::vector<int32_t>                     lanes;
    int                                      luckyAnswer = -1;  // -1 leaves the byte
    bool                                     autoPlay    = false;

    int32_t ChooseJudgeResult(int32_t distance, uint8_t& lucky, int32_t lane, uint8_t, uint8_t,
                              uint8_t, int32_t) override;
    int32_t ChooseDrumJudgeResult(int32_t distance, uint8_t& lucky, uint8_t) override;
    int32_t ChooseMoveupJudgeResult(int32_t distance, int32_t lane) override;
    bool    IsAutoPlay() const override { return autoPlay; }

private:
    int32_t Grade(int32_t distance, uint8_t& lucky);
};

// At tempo 125 the clock passes 100 ticks a second: one tick is 10 ms.
constexpr float   PLAY_TEMPO = 125.0f;
constexpr int32_t MS_A_TICK  = 10;

class CKeyBindings;
class CNoteBoard;

class PlayTest : public ::testing::Test {
protected:
    PlayTest();

    // Loads a level-0 chart at PLAY_TEMPO (unless the chart says otherwise).
    void Load(STextChart chart, const SNoteRoomInputs& room);
    // Starts play and runs the countdown, so the next frame moves the clock.
    void Start();
    void Frame(uint32_t ms);
    // Frames of up to 10 ms until the position stands half a tick past `tick`.
    void GoTo(int32_t tick);
    // A board with S bound to lane 0, its chart one note at tick 200 at PLAY_TEMPO, started
    // and past its countdown, the clock still at the chart's start.
    void StartOneNoteBoard(CNoteBoard& board, CKeyBindings& bindings, const SNoteRoomInputs& room);

    // The local time, held still and moved by the test.
    void AdvanceTime(uint32_t ms) { m_time->SetTime(m_time->GetTime() + ms); }

    std::unique_ptr<ILocalTime> m_time;
    CRecordingSound             m_sound;
    CTableJudge*                m_judge = nullptr;  // owned by the engine
    CNewNote                    m_note;
    std::vector<SGradeRecord>   m_grades;  // every judgement event
};

STextChartPackage Package(int32_t measure, uint16_t channel, std::vector<uint32_t> events);
// A package of `grid` events with the given (index, event) pairs set.
STextChartPackage Sparse(int32_t measure, uint16_t channel, int grid,
                         std::vector<std::pair<int, uint32_t>> events);
