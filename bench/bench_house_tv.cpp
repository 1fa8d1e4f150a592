// Opening the house television on a folder of 1,000 replays: each file's tag and header read,
// the list sorted newest first. Warm cache; it should stay under 100 ms. The replays carry a
// few kilobytes of steps each, so a reader that read whole files would show. The benchmark
// fails when the list does not hold every replay.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>

#include "TestSupport.h"
#include "dialog/house/HouseTvDlg.h"
#include "gamedata/room/ReplayFile.h"

namespace {

void BM_HouseTvOpen(benchmark::State& state) {
    constexpr int kReplays = 1000;
    CTempDir      dir;
    for (int i = 0; i < kReplays; ++i) {
        ReplayContents c;
        const uint32_t date[6] = {13,
                                  1 + static_cast<uint32_t>(i % 12),
                                  1 + static_cast<uint32_t>(i % 28),
                                  static_cast<uint32_t>(i % 24),
                                  static_cast<uint32_t>(i % 60),
                                  0};
        for (size_t f = 0; f < 6; ++f) {
            ReplayPutU32(c.header.data(), REPLAY_INFO_DATE + 4 * f, date[f]);
        }
        c.roundCount = 1;
        for (uint32_t s = 0; s < 100; ++s) {
            c.steps[0].push_back({0, s + 1, 10 * s, 1.0f, 0, 500, 0});
        }
        ReplayPutU32(c.header.data(), REPLAY_INFO_PLAYERS, 0);
        char name[32];
        std::snprintf(name, sizeof name, "13%04d000000.rec", i);
        WriteWholeFile(dir.Path() / name, EncodeReplayFile(ViewOfReplay(c)));
    }
    size_t listed = 0;
    for (auto _ : state) {
        const auto list = CHouseTvDlg::ScanReplays(dir.Path());
        listed          = list.size();
        benchmark::DoNotOptimize(list.data());
    }
    if (listed != kReplays) {
        state.SkipWithError("the television did not list every replay");
    }
    state.counters["replays"] = static_cast<double>(listed);
}
BENCHMARK(BM_HouseTvOpen)->Unit(benchmark::kMillisecond);

}  // namespace
