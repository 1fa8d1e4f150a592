// A replay's frame: FireDueEvents over 10,000 recorded events followed by one PopDueEvent, as
// the replay state runs each frame, with the playback clock moving one 60 Hz frame each time.
// A frame should stay under 50 µs. Events fall due faster than one a frame, so every frame
// takes one, in recorded order; the benchmark fails at the first frame that does not.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "gamedata/room/ReplayRecorder.h"

namespace {

void BM_ReplayFrame(benchmark::State& state) {
    constexpr uint32_t kEvents = 10000;
    constexpr uint32_t kFrame  = 16;
    uint32_t           clock   = 0;
    CReplayRecorder    recorder;
    recorder.SetClock([&clock] { return clock; });
    recorder.Reset();
    recorder.SetTimeBase(1);
    recorder.StartRecording();
    // One event every 10 ms of a 100-second song, over every seat and the common kinds.
    for (uint32_t i = 0; i < kEvents; ++i) {
        recorder.RecordEvent(1 + 10 * i, static_cast<int32_t>(i % 6), i % 3 == 0 ? 2 : 24,
                             static_cast<int32_t>(i));
    }
    recorder.StartPlayback();
    ReplayEvent out;
    uint64_t    taken = 0;
    uint32_t    next  = 0;  // the event this pass takes next
    for (auto _ : state) {
        clock += kFrame;
        if (clock > 10 * kEvents + 1000) {
            state.PauseTiming();
            clock = 0;
            next  = 0;
            recorder.RewindPlayback(false);
            state.ResumeTiming();
        }
        recorder.FireDueEvents();
        if (!recorder.PopDueEvent(&out) || out.p1 != static_cast<int32_t>(next) ||
            out.seat != next % 6) {
            state.SkipWithError(
                ("playback did not take event " + std::to_string(next) + " in its frame").c_str());
            break;
        }
        ++next;
        ++taken;
        benchmark::DoNotOptimize(out);
    }
    state.counters["events taken"] = static_cast<double>(taken);
}
BENCHMARK(BM_ReplayFrame);

}  // namespace
