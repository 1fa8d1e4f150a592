// The play state's stage work of one frame among six dancers: the room's six echoes, the
// ranking panel's order and the leaders' step with a trade of places under way.

#include <benchmark/benchmark.h>

#include <memory>

#include "net/MsgIds.h"
#include "state/StateGameplay_Session.h"

namespace {

CMsg Echo(uint8_t seat, uint32_t score) {
    CMsg msg(MSG_PLAY_ECHO);
    PlayWrite<uint8_t>(msg, seat);
    PlayWrite<uint32_t>(msg, 0);
    PlayWrite<float>(msg, 1.5f);
    PlayWrite<uint32_t>(msg, score);
    PlayWrite<int32_t>(msg, 600);
    for (int i = 0; i < 4; ++i) {
        PlayWrite<uint16_t>(msg, 1);
    }
    return msg;
}

void BM_SixDancersStageFrame(benchmark::State& state) {
    uint32_t     clock = 1000;
    PlayServices services;
    services.now = [&clock] { return clock; };
    PlayRoom room;
    room.ownSeat = 0;
    CPlaySession song(std::move(services), room, PlayPlayer{}, PlayHooks{});
    for (uint8_t seat = 0; seat < 6; ++seat) {
        song.Seat(seat, std::make_unique<CDancer>(0, nullptr));
    }
    uint32_t frame = 0;
    for (auto _ : state) {
        ++frame;
        clock += 16;
        for (uint8_t seat = 0; seat < 6; ++seat) {
            // The lead moves between seats, so trades of place keep running.
            CMsg msg = Echo(seat, frame * 10 + ((seat + frame / 64) % 6) * 100);
            msg.Clear();
            song.OnMessage(msg);
        }
        song.UpdateRanking();
        song.UpdateStage();
        benchmark::ClobberMemory();
    }
    const auto rows = song.RankRows();
    if (rows[5].seat == PLAY_NO_SLOT || song.leaders.seats[0] == PLAY_NO_SEAT) {
        state.SkipWithError("the six dancers were not ranked or led");
    }
}
BENCHMARK(BM_SixDancersStageFrame);

}  // namespace
