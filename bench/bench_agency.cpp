// The agency's countdowns tick every frame whatever screen is up: a frame with 400 running
// timers in the agency's eight groups, none of them due, only compares times.

#include <benchmark/benchmark.h>

#include <string>

#include "BenchAllocations.h"
#include "gamedata/CountdownMgr.h"

namespace {

void BM_CountdownTickNoneDue(benchmark::State& state) {
    uint32_t      now = 0xFFFF0000u;  // the clock wraps while the timers run
    CCountdownMgr countdowns([&now] { return now; });
    int           told = 0;
    for (int32_t group = 0; group < 8; ++group) {
        countdowns.OpenGroup(group);
        countdowns.AddListener(
            group, NewDelegateFn<const CCountdownKey&>([&told](const CCountdownKey&) { ++told; }));
        for (int32_t i = 0; i < 50; ++i) {
            const CCountdownKey key = group == 4   ? CCountdownKey("star" + std::to_string(i))
                                      : group == 5 ? CCountdownKey(CCountdownOwnerKey{"me", i})
                                                   : CCountdownKey(i);
            countdowns.SetTimer(group, key, 86400 + i);
        }
    }
    uint64_t grown = 0;
    for (auto _ : state) {
        const size_t before = g_benchAllocations.load();
        countdowns.Tick();
        grown += g_benchAllocations.load() - before;
        now += 1;
    }
    if (told != 0 || countdowns.GetTimerCount(4) != 50) {
        state.SkipWithError("a timer ran out early");
    }
    state.counters["allocations"] = static_cast<double>(grown);
    if (grown != 0) {
        state.SkipWithError("a tick with nothing due allocated");
    }
}
BENCHMARK(BM_CountdownTickNoneDue)->Unit(benchmark::kMicrosecond);

}  // namespace
