// One frame of play and one call of the judge script. Targets: a frame of 7 lanes with about
// 40 notes in view under 20 us; a judge call under 2 us.

#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <string>

#include "TestPaths.h"
#include "ChartCompiler.h"
#include "note/NewNote.h"
#include "platform/LocalTime.h"
#include "script/JudgeScript.h"

namespace {

std::string JudgeText() {
    std::ifstream file(TestSourcePath("content/scripts/judge.lua"), std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Seven lanes of sixteenth-note grids about half full (some 36 notes a measure, a screen shows
// a measure and a quarter), long notes now and then, two background channels.
std::vector<uint8_t> SevenLaneChart() {
    STextChart c;
    c.tempo                = 150.0f;
    STextChartLevel& level = c.levels[0];
    level.measures         = 100;  // the notes of a level stay under 4000
    for (int32_t m = 0; m <= level.measures; ++m) {
        for (int lane = 0; lane < 7; ++lane) {
            std::vector<uint32_t> events(16, 0);
            if ((m + lane) % 9 == 0) {
                events[2] = MakeNoteEvent(1, NOTE_KIND_LONG_START);
                events[9] = MakeNoteEvent(1, NOTE_KIND_LONG_END);
            } else {
                for (int j = (m + lane) % 3; j < 16; j += 3) {
                    events[static_cast<size_t>(j)] = MakeNoteEvent(static_cast<uint32_t>(lane + 1));
                }
            }
            level.packages.push_back({m, static_cast<uint16_t>(lane + 2), events});
        }
        level.packages.push_back({m, 9, std::vector<uint32_t>(8, MakeNoteEvent(20))});
        level.packages.push_back({m, 10, {MakeNoteEvent(21, 0, 0, 0, true), 0, 0, 0}});
    }
    return BuildChartPayload(c);
}

void BM_NoteEngineFrame(benchmark::State& state) {
    CScriptHost                       host;
    CScriptRegistry                   registry(host);
    const std::unique_ptr<ILocalTime> time = CreateLocalTime();
    time->SetStep(0);
    time->SetTime(0);
    CNewNote note;
    auto     judge = std::make_unique<CJudgeScript>(JudgeText(), &registry);
    if (!judge->IsLoaded()) {
        state.SkipWithError("the judge script does not load");
        return;
    }
    SNoteRoomInputs room;
    room.keyMode      = 6;
    room.keySoundByte = 1;
    note.SetRoomInputs(room);
    note.SetLocalTime(time.get());
    note.SetJudgeScript(std::move(judge));
    if (!note.LoadChartPayload(SevenLaneChart(), CNewNote::LoadRules::Tutorial)) {
        state.SkipWithError("the chart does not load");
        return;
    }
    int64_t judged = 0;
    note.m_onJudgement.Add(NewDelegateFn<SGradeRecord*>([&](SGradeRecord*) { ++judged; }));
    auto start = [&] {
        note.ResetPlayState();
        note.StartPlay(0);
        note.GetEffectLayer().SetCountdownStepMs(0);
        for (int i = 0; i < 3; ++i) {
            note.UpdatePlay();
        }
    };
    int32_t frame    = 0;
    auto    runFrame = [&] {
        time->SetTime(time->GetTime() + 16);
        note.UpdatePlay();
        const int32_t lane = frame % 7;
        if (frame % 2 == 0) {
            note.JudgePress(lane, 1);
        } else {
            note.JudgeRelease(lane);
        }
        ++frame;
    };
    // Ten seconds of play first: the frames must judge notes, or there is nothing to measure.
    start();
    for (int i = 0; i < 625; ++i) {
        runFrame();
    }
    if (judged == 0) {
        state.SkipWithError("no note was judged");
        return;
    }
    // And every ten seconds of the timed play judges notes too.
    int64_t judgedBefore = judged;
    int32_t windowStart  = frame;
    for (auto _ : state) {
        runFrame();
        if (note.GetPlayPhase() == 5) {
            state.PauseTiming();
            start();
            state.ResumeTiming();
        }
        if (frame - windowStart == 625) {
            if (judged == judgedBefore) {
                state.SkipWithError("ten seconds of play judged no note");
                break;
            }
            judgedBefore = judged;
            windowStart  = frame;
        }
    }
    state.counters["judged/frame"] = static_cast<double>(judged) / static_cast<double>(frame);
    note.SetJudgeScript(nullptr);
}
BENCHMARK(BM_NoteEngineFrame);

void BM_JudgeScriptCall(benchmark::State& state) {
    CScriptHost     host;
    CScriptRegistry registry(host);
    CJudgeScript    judge(JudgeText(), &registry);
    if (!judge.IsLoaded()) {
        state.SkipWithError("the judge script does not load");
        return;
    }
    // The sample script's grades in mode 1 (windows of 20, 16, 10 and 5 ticks): 4 up to 5
    // ticks, 3 up to 10, 2 up to 16, 1 up to 20, then a miss.
    constexpr int32_t GRADES[24] = {4, 4, 4, 4, 4, 4, 3, 3, 3, 3, 3, 2,
                                    2, 2, 2, 2, 2, 1, 1, 1, 1, 0, 0, 0};
    int32_t           distance   = 0;
    for (auto _ : state) {
        uint8_t       lucky = 0;
        const int32_t grade = judge.ChooseJudgeResult(distance, lucky, 2, 0, 0, 0, 1);
        if (grade != GRADES[distance] || lucky != 0) {
            state.SkipWithError(("a hit " + std::to_string(distance) + " ticks off was graded " +
                                 std::to_string(grade) + ", not " +
                                 std::to_string(GRADES[distance]))
                                    .c_str());
            break;
        }
        distance = (distance + 1) % 24;
    }
}
BENCHMARK(BM_JudgeScriptCall);

}  // namespace
