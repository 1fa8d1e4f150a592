// A replay's frame: FireDueEvents over 10,000 recorded events followed by one PopDueEvent, as
// the replay state runs each frame, with the playback clock moving one 60 Hz frame each time.
// A frame should stay under 50 µs. The benchmark fails when playback takes no event at all.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "gamedata/ReplayRecorder.h"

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
    for (auto _ : state) {
        clock += kFrame;
        if (clock > 10 * kEvents + 1000) {
            state.PauseTiming();
            clock = 0;
            recorder.RewindPlayback(false);
            state.ResumeTiming();
        }
        recorder.FireDueEvents();
        taken += recorder.PopDueEvent(&out) ? 1 : 0;
        benchmark::DoNotOptimize(out);
    }
    if (taken == 0) {
        state.SkipWithError("playback took no event");
    }
    state.counters["events taken"] = static_cast<double>(taken);
}
BENCHMARK(BM_ReplayFrame);

}  // namespace
