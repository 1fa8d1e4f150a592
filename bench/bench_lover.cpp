// Lover mode's frame for three couples: each partner's PERFECT share lighting its side of the
// couple's hearts, the leader changing (with its exchange and glide), and the three winks over
// the lit hearts. Under 0.2 ms of CPU, with no allocation: the frame's report is kept. Then the
// same in the play state, over its 132 heart billboards (`UpdateCouples`, `AnimateHearts`).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>

#include "BenchAllocations.h"
#include "avatar/Dancer.h"
#include "state/gameplay/StateGameplay.h"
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
    uint32_t                                   now = 0, lit = 0, exchanges = 0, mostLit = 0;
    bool                                       strayWink = false;
    for (auto _ : state) {
        now += 16;
        for (uint8_t s = 0; s < PLAY_SEATS; ++s) {
            // The couples take the lead in turn, so exchanges and glides keep running.
            partners[s] = {true, (now / 16 + s * 37 + (now / 2000 % 3) * 50 * (s / 2)) % 500, 500};
        }
        if (hearts.GlideDone(now))
            hearts.EndGlide();
        hearts.Update(now, 500, partners, {true, true, true}, frame);
        exchanges += frame.exchangedWith ? 1 : 0;
        for (uint32_t c = 0; c < PLAY_LOVER_COUPLES; ++c) {
            mostLit = std::max({mostLit, frame.litA[c], frame.litB[c]});
            winks[c].SetLimits(frame.litA[c], frame.litB[c]);
            winks[c].Highlight([&, c](uint32_t heart) {
                // A wink shows only over a lit heart of its own couple.
                const bool     sideB = heart > PLAY_LOVER_SIDE;
                const uint32_t at    = sideB ? heart - PLAY_LOVER_SIDE : heart;
                strayWink |= at == 0 || at > (sideB ? frame.litB[c] : frame.litA[c]);
                ++lit;
            });
            winks[c].Advance(now);
        }
        benchmark::DoNotOptimize(frame);
        benchmark::DoNotOptimize(lit);
    }
    // The first frame already lights hearts, winks over them and sends the best couple forward.
    if (exchanges == 0 || lit == 0 || mostLit == 0 || mostLit > PLAY_LOVER_SIDE || strayWink) {
        state.SkipWithError("the couples lit no heart, winked off one or never changed leader");
    }
}
BENCHMARK(BM_LoverCouplesFrame);

void BM_LoverStateFrame(benchmark::State& state) {
    PlayStateRoom room;
    room.bytes.gameKind = 2;
    room.noteSettings.assign(84, 0);
    for (uint8_t seat = 0; seat < PLAY_SEATS; ++seat) {
        room.seated[seat]  = true;
        room.teams[seat]   = uint8_t(1 + seat / 2);
        room.genders[seat] = seat % 2;
    }
    uint32_t now  = 1000;
    auto     play = std::make_unique<CStateGameplay>(room);
    play->SetClock([&now] { return now; });
    play->SetSender([](const CMsg&, int32_t) {});
    play->SetStateRequest([](int32_t) {});
    play->SetPlayLoad([] {});
    play->SetChartSetup([&play, &room] {
        CPlaySession& s = play->GetSession();
        for (uint8_t seat = 0; seat < PLAY_SEATS; ++seat) {
            s.Seat(seat, std::make_unique<CDancer>(room.genders[seat], nullptr));
            s.replays[seat] = std::make_unique<CDancer>(room.genders[seat], nullptr);
        }
        play->CreateLoverDancers();
    });
    play->Initialize();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (play->GetPhase() == PLAY_PHASE_LOADING && std::chrono::steady_clock::now() < deadline) {
        play->MainStep();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (play->GetBigHeart(2) == nullptr) {
        state.SkipWithError("the three couples have no hearts");
        return;
    }
    play->SetLoverNotes(500);
    CPlaySession& s     = play->GetSession();
    uint64_t      grown = 0;
    for (auto _ : state) {
        now += 16;
        for (uint8_t seat = 0; seat < PLAY_SEATS; ++seat) {
            // The couples take the lead in turn, so exchanges and glides keep running.
            s.DancerAtSeat(seat)->perfect =
                (now / 16 + seat * 37 + (now / 2000 % 3) * 50 * (seat / 2)) % 500;
        }
        const size_t before = g_benchAllocations.load();
        play->UpdateCouples();
        play->AnimateHearts();
        grown += g_benchAllocations.load() - before;
    }
    state.counters["allocations"] = static_cast<double>(grown);
    if (grown != 0) {
        state.SkipWithError("a couples' frame allocated");
    }
    play->Exit();
}
BENCHMARK(BM_LoverStateFrame);

}  // namespace
