// The waiting room's frame with all sixteen seats taken: the periodic asks, the dialog slots,
// the seat plates and the sixteen figures' status effects, walks and motions, on the sample
// installation with a recording device. Under 1 ms of CPU a frame once the figures are built.

#include <benchmark/benchmark.h>

#include <array>
#include <memory>
#include <string>

#include "SampleBenchWorld.h"
#include "gamedata/PlayerInfo.h"
#include "gamedata/PlayerInfoMgr.h"
#include "gamedata/RoomData.h"
#include "state/room/StateRoom.h"

namespace {

void BM_RoomFrameSixteenSeats(benchmark::State& state) {
    CSampleBenchWorld world;
    if (!world.Ok()) {
        state.SkipWithError(world.Error().c_str());
        return;
    }
    CPlayerInfoMgr players;
    CPlayerInfo    local;
    SetText(local.nickname, "p1");
    players.AddPlayer(local, true, true);
    CRoomData                   room;
    std::array<CPlayerInfo, 16> seats{};
    for (size_t i = 0; i < seats.size(); ++i) {
        SetText(seats[i].nickname, "p" + std::to_string(i));
        seats[i].formByte     = 255;
        seats[i].gender       = static_cast<uint8_t>(i % 2);
        room.m_seatPlayers[i] = &seats[i];
        room.m_seatStates[i]  = SEAT_OCCUPIED;
    }
    room.m_ownSeat    = 1;
    room.m_masterSeat = 0;
    uint32_t   clock  = 1000;
    CStateRoom roomState;
    roomState.SetClock([&clock] { return clock; });
    roomState.Initialize();
    int32_t figures = 0;
    for (int32_t seat = 0; seat < CStateRoom::SEATS; ++seat) {
        figures += roomState.GetSeatAvatar(seat) != nullptr ? 1 : 0;
    }
    if (figures != CStateRoom::SEATS) {
        state.SkipWithError("the sixteen seats were not all given a figure");
        return;
    }
    for (auto _ : state) {
        clock += 16;
        roomState.MainStep();
    }
}
BENCHMARK(BM_RoomFrameSixteenSeats)->Unit(benchmark::kMicrosecond);

}  // namespace
