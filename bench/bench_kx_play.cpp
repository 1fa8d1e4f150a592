// The beat-battle play state's frame with six dressed dancers on the sample installation: one
// echoed MISS a seat (its grade, score, rank board and the stumble, the costliest echo without
// rules to start queued moves), the queue's dispatch and every dancer's update. Under 2 ms of
// CPU a frame; the rules' own frame is bench_kx's.

#include <benchmark/benchmark.h>

#include <array>
#include <cstring>
#include <memory>
#include <string>

#include "MrvUIMgr.h"
#include "SampleBenchWorld.h"
#include "avatar/KXDancer.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "gamedata/room/RoomData.h"
#include "net/Msg.h"
#include "net/MsgIds.h"
#include "state/gameplay_kx/StateGamePlay_KX.h"

namespace {

CMsg KxEcho(uint8_t seat, uint8_t grade, int16_t halfBar) {
    std::array<uint8_t, 26> body{};
    body[0]             = seat;
    const int16_t move  = 3;
    const int32_t score = 100;
    std::memcpy(&body[9], &move, 2);
    std::memcpy(&body[11], &score, 4);
    body[15] = 6;
    body[16] = grade;
    std::memcpy(&body[17], &halfBar, 2);
    body[19] = 1;
    CMsg msg(MSG_KX_JUDGEMENT_ECHO);
    msg.WriteData(body.data(), body.size());
    msg.Clear();
    return msg;
}

// Six players seated in a beat-battle room of 120 beats a minute, the first the local one.
struct KXBenchSeats {
    KXBenchSeats() {
        CPlayerInfo local;
        SetText(local.nickname, "p0");
        players.AddPlayer(local, true, true);
        for (size_t i = 0; i < seats.size(); ++i) {
            SetText(seats[i].nickname, "p" + std::to_string(i));
            seats[i].gender       = static_cast<uint8_t>(i % 2);
            room.m_seatPlayers[i] = &seats[i];
            room.m_seatStates[i]  = SEAT_OCCUPIED;
            kx.seated[i]          = true;
            kx.names[i]           = "p" + std::to_string(i);
        }
        kx.players = 6;
        kx.bpm     = 120;
    }
    CPlayerInfoMgr             players;
    CRoomData                  room;
    std::array<CPlayerInfo, 6> seats{};
    KXPlayRoom                 kx;
};

// The state on `clock`, sending and sounding nothing, its dancers dressed.
void LoadKXBench(CStateGamePlay_KX& play, const uint32_t& clock) {
    play.Hooks().now    = [&clock] { return clock; };
    play.Hooks().send   = [](const CMsg&, int32_t) {};
    play.Hooks().playSE = [](int32_t) {};
    play.LoadAvatars();
}

void BM_KXPlayFrameSixDancers(benchmark::State& state) {
    CSampleBenchWorld world;
    if (!world.Ok()) {
        state.SkipWithError(world.Error().c_str());
        return;
    }
    CBenchUi          ui;
    KXBenchSeats      table;
    uint32_t          clock = 1000;
    CStateGamePlay_KX play(table.kx);
    LoadKXBench(play, clock);
    for (size_t k = 0; k < 6; ++k) {
        if (play.GetDancer(k) == nullptr || play.GetDancer(k)->GetModel() == nullptr) {
            state.SkipWithError("the six dancers were not all dressed");
            return;
        }
    }
    int16_t halfBar = 0;
    for (auto _ : state) {
        clock += 16;
        ++halfBar;
        for (uint8_t seat = 0; seat < 6; ++seat) {
            CMsg echo = KxEcho(seat, 4, halfBar);
            play.OnMessage(echo);
        }
        play.DispatchPendingDances();
        for (size_t k = 0; k < 6; ++k) {
            play.GetDancer(k)->Update();
            play.GetDancer(k)->UpdateHandTrail();
        }
    }
    if (play.GetDancer(0)->totalScore <= 0 || !play.GetPendingDances().empty()) {
        state.SkipWithError("the echoes did not score, or queued a move for a miss");
    }
    play.Exit();
}
BENCHMARK(BM_KXPlayFrameSixDancers)->Unit(benchmark::kMicrosecond);

// A frame of the ending's wait (phase 5) with six dressed dancers and their pets: the end
// motions' check, the stage's leaders and name plates, the heads' pictures and the dispatch.
void BM_KXEndWaitFrameSixDancersWithPets(benchmark::State& state) {
    CSampleBenchWorld world;
    if (!world.Ok()) {
        state.SkipWithError(world.Error().c_str());
        return;
    }
    CBenchUi     ui;
    KXBenchSeats table;
    for (size_t i = 0; i < table.seats.size(); ++i) {
        auto pet   = std::make_unique<CAvatarInfo>();
        pet->kind  = 1000005;  // the sample puppy
        pet->stage = static_cast<uint8_t>(i % 2);
        table.seats[i].SetPet(0, std::move(pet));
        table.seats[i].SetCarriedPet(0);
    }
    uint32_t          clock = 1000;
    CStateGamePlay_KX play(table.kx);
    LoadKXBench(play, clock);
    for (size_t k = 0; k < 6; ++k) {
        const CKXDancer* const dancer = play.GetDancer(k);
        if (dancer == nullptr || dancer->GetModel() == nullptr ||
            dancer->GetCompanion() == nullptr) {
            state.SkipWithError("the six dancers were not all dressed with their pets");
            return;
        }
        play.GetDancer(k)->totalScore = static_cast<int32_t>(100 * k);
    }
    uint8_t over = 1;
    play.OnSongOverEvent(&over);
    play.UpdateGameEnd();  // 4
    play.UpdateGameEnd();  // 5: the end motions start
    if (play.GetEndPhase() != 5) {
        state.SkipWithError("the ending did not reach its wait");
        return;
    }
    int64_t frames = 0;
    for (auto _ : state) {
        // The clock stands: the wait's ten-second bound must not end it while it is measured.
        play.UpdateGameEnd();
        play.UpdateStagePositions();
        play.StepExpressions();
        play.DispatchPendingDances();
        frames += play.GetEndPhase() == 5 ? 1 : 0;
    }
    if (frames != static_cast<int64_t>(state.iterations())) {
        state.SkipWithError("the wait ended while it was measured");
    }
    play.Exit();
}
BENCHMARK(BM_KXEndWaitFrameSixDancersWithPets)->Unit(benchmark::kMicrosecond);

}  // namespace
