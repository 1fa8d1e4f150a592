// Lover mode's frame for three couples: each partner's PERFECT share lighting its side of the
// couple's hearts, the leader changing (with its exchange and glide), and the three winks over
// the lit hearts. Under 0.2 ms of CPU, with no allocation: the frame's report is kept.

#include <benchmark/benchmark.h>

#include "state/gameplay/StateGameplay_Lover.h"

namespace {

void BM_LoverCouplesFrame(benchmark::State& state) {
    std::array<PlayLoverSeat, PLAY_SEATS> seats{};
    for (uint8_t s = 0; s < PLAY_SEATS; ++s)
        seats[s] = {true, uint8_t(1 + s / 2), s % 2 == 1};
    const PlayLoverCouples plan = PlanLoverCouples(6, seats);
    CPlayLoverHearts       hearts;
    hearts.Reset(plan.SeatsOfEntries(), plan.couples);
    std::array<PlayLoverPartner, PLAY_SEATS>   partners{};
    std::array<CHeartWink, PLAY_LOVER_COUPLES> winks{CHeartWink(0, 0), CHeartWink(0, 1),
                                                     CHeartWink(0, 0)};
    CPlayLoverHearts::Frame                    frame;
    uint32_t                                   now = 0, lit = 0;
    for (auto _ : state) {
        now += 16;
        for (uint8_t s = 0; s < PLAY_SEATS; ++s) {
            // The couples take the lead in turn, so exchanges and glides keep running.
            partners[s] = {true, (now / 16 + s * 37 + (now / 2000 % 3) * 50 * (s / 2)) % 500, 500};
        }
        if (hearts.GlideDone(now))
            hearts.EndGlide();
        hearts.Update(now, 500, partners, {true, true, true}, frame);
        for (uint32_t c = 0; c < PLAY_LOVER_COUPLES; ++c) {
            winks[c].SetLimits(frame.litA[c], frame.litB[c]);
            winks[c].Highlight([&lit](uint32_t) { ++lit; });
            winks[c].Advance(now);
        }
        benchmark::DoNotOptimize(frame);
        benchmark::DoNotOptimize(lit);
    }
}
BENCHMARK(BM_LoverCouplesFrame);

}  // namespace
