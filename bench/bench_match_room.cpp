// The match room's frame with all sixteen seats taken and their name tags: the chat, the pet
// poll, the sixteen figures' status effects, walks, motions, tags and picks, the note direction,
// the tags' order, the countdown and the seat marks, on the sample installation with a
// recording device, and the 3D part that draws the six play seats' portraits into their render
// targets. Under 1 ms of CPU a frame once the figures are built.

#include <benchmark/benchmark.h>

#include <array>
#include <string>

#include "2DControl/CtlStatic.h"
#include "MrvUIMgr.h"
#include "SampleBenchWorld.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "gamedata/room/RoomData.h"
#include "net/Msg.h"
#include "net/MsgIds.h"
#include "state/matchroom/StateMatchRoom.h"
#include "system/RenderSysD3D.h"

namespace {

void BM_MatchRoomFrameSixteenSeats(benchmark::State& state) {
    CSampleBenchWorld world;
    if (!world.Ok()) {
        state.SkipWithError(world.Error().c_str());
        return;
    }
    // The screen and the tags need the UI manager over the world's recording device.
    CBenchUi ui;
    CPlayerInfoMgr players;
    CPlayerInfo    local;
    SetText(local.nickname, "p1");
    players.AddPlayer(local, true, true);
    CRoomData                   room;
    std::array<CPlayerInfo, 16> seats{};
    for (size_t i = 0; i < seats.size(); ++i) {
        SetText(seats[i].nickname, "p" + std::to_string(i));
        seats[i].formByte     = 255;
        seats[i].idleKind     = 255;
        seats[i].gender       = static_cast<uint8_t>(i % 2);
        seats[i].level        = static_cast<int16_t>(10 + i * 13);
        seats[i].titleByte    = static_cast<uint8_t>(100 + i);
        seats[i].teamByte     = static_cast<uint8_t>(i % 4);
        room.m_seatPlayers[i] = &seats[i];
        room.m_seatStates[i]  = SEAT_OCCUPIED;
    }
    room.m_channelKind    = CHANNEL_KIND_MATCH;
    room.m_ownSeat        = 1;
    room.m_masterSeat     = 0;
    uint32_t        clock = 1000;
    CStateMatchRoom matchRoom;
    matchRoom.SetClock([&clock] { return clock; });
    matchRoom.SetServerClock([&clock] { return clock; });
    matchRoom.Initialize();
    int32_t figures = 0;
    for (int32_t seat = 0; seat < CStateMatchRoom::SEATS; ++seat) {
        figures += matchRoom.GetSeatAvatar(seat) != nullptr &&
                           matchRoom.GetTagWindow(seat) != nullptr &&
                           matchRoom.GetTagWindow(seat)->IsShownFlag()
                       ? 1
                       : 0;
    }
    if (ui->FindControl("ChatList") == nullptr) {
        state.SkipWithError("the match room's screen was not loaded");
        return;
    }
    if (figures != CStateMatchRoom::SEATS) {
        state.SkipWithError("the sixteen seats were not all given a figure and a tag");
        return;
    }
    // An hour's countdown runs through every frame.
    CMsg           countdown(MSG_MATCH_COUNTDOWN);
    const uint32_t deadline = clock + 3600000;
    countdown.WriteData(&deadline, 4);
    countdown.Clear();
    matchRoom.OnMessage(countdown);
    CRenderDevice* const device = g_pRenderSys->GetDevice();
    for (auto _ : state) {
        clock += 16;
        matchRoom.MainStep();
        device->BeginScene();
        matchRoom.Render3D();
        device->EndScene();
    }
    if (!matchRoom.IsCountdownRunning()) {
        state.SkipWithError("the countdown did not run");
    }
    int32_t portraits = 0;
    for (int32_t seat = 0; seat < CSeatPortraits::SEATS; ++seat) {
        const auto* const view =
            ui->FindControlAs<Ctl2D::CCtlStatic>("AvatarView" + std::to_string(seat + 1));
        portraits += view != nullptr && view->IsShown() ? 1 : 0;
    }
    if (portraits != CSeatPortraits::SEATS) {
        state.SkipWithError("the six portraits were not all drawn");
    }
}
BENCHMARK(BM_MatchRoomFrameSixteenSeats)->Unit(benchmark::kMicrosecond);

}  // namespace
