// The waiting room's frame with all sixteen seats taken: the periodic asks, the dialog slots,
// the seat plates and marks, the sixteen figures' status effects, walks and motions, and the
// drawing of the stage with the six play seats' portraits, on the sample installation with a
// recording device. Under 1 ms of CPU a frame once the figures are built.
// Then the frame's helpers alone in the players' own shared house (the overhead plates' order,
// the figures' effects, the item shows, the ring names and the task board): under 100 µs a
// frame together, and no allocation once they run; the benchmark fails when a frame allocates.

#include <benchmark/benchmark.h>

#include <array>
#include <memory>
#include <string>

#include "BenchAllocations.h"
#include "SampleBenchWorld.h"
#include "gamedata/house/HouseRoomData.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "gamedata/room/RoomData.h"
#include "net/Msg.h"
#include "net/MsgIds.h"
#include "state/room/StateRoom.h"

namespace {

// Sixteen players, men and women in turn, each on their seat.
void SeatSixteen(CRoomData& room, std::array<CPlayerInfo, 16>& seats) {
    for (size_t i = 0; i < seats.size(); ++i) {
        SetText(seats[i].nickname, "p" + std::to_string(i));
        seats[i].formByte     = 255;
        seats[i].gender       = static_cast<uint8_t>(i % 2);
        room.m_seatPlayers[i] = &seats[i];
        room.m_seatStates[i]  = SEAT_OCCUPIED;
    }
}

// The local player "p1", whom the room seats at 1.
void AddLocalPlayer(CPlayerInfoMgr& players) {
    CPlayerInfo local;
    SetText(local.nickname, "p1");
    players.AddPlayer(local, true, true);
}

void BM_RoomFrameSixteenSeats(benchmark::State& state) {
    CSampleBenchWorld world;
    if (!world.Ok()) {
        state.SkipWithError(world.Error().c_str());
        return;
    }
    CPlayerInfoMgr players;
    AddLocalPlayer(players);
    CRoomData                   room;
    std::array<CPlayerInfo, 16> seats{};
    SeatSixteen(room, seats);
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
    if (!roomState.GetPortraits().IsCreated()) {
        state.SkipWithError("the six portraits have no targets");
        return;
    }
    for (auto _ : state) {
        world.Recording().ClearCalls();
        clock += 16;
        roomState.MainStep();
        roomState.Render3D();  // the stage and the six play seats' portraits
    }
    for (int32_t seat = 0; seat < CSeatPortraits::SEATS; ++seat) {
        if (roomState.GetPortraits().GetTarget(seat) == 0) {
            state.SkipWithError("a play seat's portrait was never drawn");
            return;
        }
    }
}
BENCHMARK(BM_RoomFrameSixteenSeats)->Unit(benchmark::kMicrosecond);

void BM_RoomFrameHelpersSixteenSeats(benchmark::State& state) {
    CSampleBenchWorld world;
    if (!world.Ok()) {
        state.SkipWithError(world.Error().c_str());
        return;
    }
    CPlayerInfoMgr players;
    AddLocalPlayer(players);
    CRoomData                   room;
    CHouseRoomData              house;
    std::array<CPlayerInfo, 16> seats{};
    SeatSixteen(room, seats);
    for (size_t i = 0; i < seats.size(); ++i) {
        seats[i].worn[8] = i % 4 == 0 ? 17379 : i % 4 == 1 ? 21743 : 0x7FFFFFFF;  // clouds
    }
    room.m_ownSeat         = 1;
    room.m_masterSeat      = 1;
    room.m_houseRoom       = 1;
    room.m_houseRoomSet    = 2;
    room.m_houseId         = 77;
    house.m_info.m_houseId = 77;
    uint32_t   clock       = 1000;
    CStateRoom roomState;
    roomState.SetClock([&clock] { return clock; });
    roomState.Initialize();
    if (!roomState.HasTaskBoard() || roomState.GetSeatAvatar(15) == nullptr) {
        state.SkipWithError("the house room built no task board or not every figure");
        return;
    }
    // Tasks under way: the board turns its frames.
    CMsg tasks(MSG_HOUSE_TASKS);
    for (const int32_t code : {501, 601, 701}) {
        tasks.WriteData(&code, 4);
    }
    tasks.Clear();
    players.OnMsg(tasks);
    CMsg states(MSG_HOUSE_TASK_STATES);
    MsgWriteByte(states, 3);
    for (const int32_t code : {501, 601, 701}) {
        states.WriteData(&code, 4);
        MsgWriteByte(states, 0);
    }
    states.Clear();
    players.OnMsg(states);
    states.Clear();
    roomState.OnMessage(states);
    const auto frame = [&] {
        clock += 16;
        roomState.StepSeatHelpers();
        roomState.UpdateItemShows();
        roomState.ShowRingNames();
    };
    for (int i = 0; i < 30; ++i) {
        frame();  // the order settles, the arrows are shown once
    }
    uint64_t grown = 0;
    for (auto _ : state) {
        const size_t before = g_benchAllocations.load();
        frame();
        grown += g_benchAllocations.load() - before;
    }
    state.counters["allocations"] = static_cast<double>(grown);
    if (roomState.GetTaskState() != 0) {
        state.SkipWithError("the task board does not show the tasks under way");
    } else if (grown != 0) {
        state.SkipWithError("a running frame allocated");
    }
}
BENCHMARK(BM_RoomFrameHelpersSixteenSeats)->Unit(benchmark::kMicrosecond);

}  // namespace
