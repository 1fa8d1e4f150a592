// The agency's countdowns tick every frame whatever screen is up: a frame with 400 running
// timers in the agency's eight groups, none of them due, only compares times. The shop's eight
// customers walk every frame too.

#include <benchmark/benchmark.h>

#include <array>
#include <string>

#include "BenchAllocations.h"
#include "gamedata/agency/CountdownMgr.h"
#include "state/vevivstar/AgencyCustomers.h"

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

// Eight customers' walk rules and one movement step, a frame on which nobody reaches a point:
// the tests of the leg's end, the counter, the doors and the exit, then the step along the
// first leg, towards the door on the start's side.
void BM_EightCustomersWalkAFrame(benchmark::State& state) {
    struct Walker {
        agency::ShopPoint position, from, to;
        float             facing = 0;
    };
    std::array<Walker, 8> walkers{};
    for (int32_t slot = 0; slot < 8; ++slot) {
        const agency::CustomerPath& path   = agency::PathOf(slot);
        walkers[static_cast<size_t>(slot)] = {path.start, path.start,
                                              agency::DoorOnSideOf(path.start), 0};
    }
    uint32_t now     = 1000;
    uint64_t grown   = 0;
    int32_t  reached = 0;
    for (auto _ : state) {
        const size_t before = g_benchAllocations.load();
        for (int32_t slot = 0; slot < 8; ++slot) {
            Walker&                     w    = walkers[static_cast<size_t>(slot)];
            const agency::CustomerPath& path = agency::PathOf(slot);
            reached += agency::NearPoint(w.position, w.to, 1.0f) ? 1 : 0;
            reached += agency::NearPoint(w.position, path.counter, 1.0f) ? 1 : 0;
            for (const agency::ShopPoint& door : agency::ShopDoors()) {
                reached += agency::NearPoint(w.position, door, 1.0f) ? 1 : 0;
            }
            reached += agency::NearPoint(w.position, path.exit, 1.0f) ? 1 : 0;
            agency::StepCustomerMove(w.position, w.facing, w.from, w.to, 0, now % 20000, 1.0f);
        }
        grown += g_benchAllocations.load() - before;
        now += 16;
        benchmark::DoNotOptimize(walkers);
    }
    if (reached != 0) {
        state.SkipWithError("a customer reached a point within the first 20 seconds");
    }
    state.counters["allocations"] = static_cast<double>(grown);
    if (grown != 0) {
        state.SkipWithError("a walking frame allocated");
    }
}
BENCHMARK(BM_EightCustomersWalkAFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
