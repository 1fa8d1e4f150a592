// The shared house's frame with both residents in: their figures with zodiac fairies, the
// partner's pet and baby, the head labels, the chat bubbles with a line said, the task mark and the
// house scene, on the sample installation with a recording device. Under 1 ms of CPU a frame once
// the figures are built, and no allocation once it runs; the benchmark fails when a frame
// allocates.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "2DControl/CtlChatBubble.h"
#include "BenchAllocations.h"
#include "SampleBenchWorld.h"
#include "avatar/AvatarModel.h"
#include "avatar/RoomAvatar.h"
#include "gamedata/house/HouseRoomData.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "gamedata/social/MailCache.h"
#include "net/Msg.h"
#include "net/MsgIds.h"
#include "state/cohabithouse/StateMyCohabitHouse.h"
#include "world/StageScene.h"

namespace {

// A resident with a fairy and, when asked, a pet out and a baby. The local player's pet and baby
// would add the once-a-minute state requests, which are not the frame's work.
CPlayerInfo Resident(const char* nickname, uint8_t gender, uint8_t sign, bool companions) {
    CPlayerInfo player;
    SetText(player.nickname, nickname);
    player.gender    = gender;
    player.formByte  = 255;
    player.bodyClass = 1;
    player.level     = 120;
    player.titleByte = 3;
    for (int32_t& code : player.worn) {
        code = ITEM_CODE_EMPTY;
    }
    player.constellationMark = sign;
    if (!companions) {
        return player;
    }
    auto pet  = std::make_unique<CAvatarInfo>();
    pet->kind = 1000005;
    player.SetPet(0, std::move(pet));
    player.SetCarriedPet(0);
    auto baby  = std::make_unique<CAvatarLook>();
    baby->kind = 1100000;
    player.SetBaby(std::move(baby));
    player.babyId = 1;
    return player;
}

void BM_SharedHouseFrame(benchmark::State& state) {
    CSampleBenchWorld world;
    if (!world.Ok()) {
        state.SkipWithError(world.Error().c_str());
        return;
    }
    CPlayerInfoMgr players;
    CMailCache     mails;
    players.AddPlayer(Resident("p1", 1, 3, false), true, true);
    players.AddPlayer(Resident("Ann", 0, 12, true), false, true);
    CHouseRoomData house;
    house.m_residents[0]       = players.GetLocalPlayer();
    house.m_residents[1]       = players.FindPlayer("Ann");
    house.m_ownIndex           = 0;
    house.m_sceneKind          = 2;
    house.m_info.m_houseType   = 2;
    uint32_t             clock = 1000;
    CStateMyCohabitHouse houseState;
    houseState.SetClock([&clock] { return clock; });
    houseState.Initialize();
    if (houseState.GetScene() == nullptr || houseState.GetResident(0) == nullptr ||
        houseState.GetResident(1) == nullptr ||
        houseState.GetResident(1)->GetPetModel() == nullptr) {
        state.SkipWithError("the house built no scene, figure or pet");
        return;
    }
    for (int32_t i = 0; i < CStateMyCohabitHouse::RESIDENTS; ++i) {
        if (Ctl2D::CCtlChatBubble* const bubble = houseState.GetBubble(i, 1 - i)) {
            bubble->Say(std::string("hello"));
        }
    }
    // The item show answered: no more asks.
    CMsg shown(MSG_ITEM_SHOW);
    MsgWriteByte(shown, 0);
    shown.Clear();
    houseState.OnMessage(shown);
    const auto frame = [&] {
        world.Recording().ClearCalls();
        clock += 16;
        houseState.MainStep();
    };
    for (int i = 0; i < 30; ++i) {
        frame();  // the item show's asks, the first labels and motions settle
    }
    // The frame's work shows in the figures: both residents stay dressed in the house and the
    // pet keeps playing its motion (residents without a held flag stand still).
    const auto figuresOut = [&houseState] {
        for (int32_t i = 0; i < CStateMyCohabitHouse::RESIDENTS; ++i) {
            const CRoomAvatar* const resident = houseState.GetResident(i);
            if (resident == nullptr || resident->GetModel() == nullptr) {
                return false;
            }
        }
        const CAvatarModel* const pet = houseState.GetResident(1)->GetPetModel();
        return pet != nullptr && (pet->GetMotionFlags() & 1) != 0;
    };
    if (!figuresOut()) {
        state.SkipWithError("the settled house lost a figure or its pet plays no motion");
        return;
    }
    uint64_t grown = 0;
    for (auto _ : state) {
        const size_t before = g_benchAllocations.load();
        frame();
        grown += g_benchAllocations.load() - before;
    }
    state.counters["allocations"] = static_cast<double>(grown);
    if (grown != 0) {
        state.SkipWithError("a running frame allocated");
    } else if (houseState.GetScene() == nullptr || !figuresOut()) {
        state.SkipWithError("after the timed frames a figure is gone or the pet plays no motion");
    }
}
BENCHMARK(BM_SharedHouseFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
