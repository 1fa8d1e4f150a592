// Six dressed dancers of the sample data with a companion, as a play scene holds them. The
// assembly of six with warm caches (models, parts, prop, wings' bones, trails, sequence seek),
// then a frame: dance steps, placement and glide, model update (pose, attachments, item effect
// placement), effects and hand trails. Targets: assembly of six under 2 ms, a frame of all six
// under 1 ms of CPU.
//
// Six room avatars of the sample data, each with a pet, a baby and a fairy, walking on the
// sample room's walk mask with both trails running: a frame of all six (walk, placement,
// follows, motions, effects, trails, model updates) under 0.5 ms, without allocation.

#include <benchmark/benchmark.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>

#include "BenchAllocations.h"
#include "SampleBenchWorld.h"
#include "SampleDancers.h"
#include "avatar/RoomAvatar.h"
#include "system/PackFile.h"
#include "world/WalkMask.h"
#include "platform/LocalTime.h"
#include "platform/RenderDeviceRecording.h"
#include "system/ArcFile.h"
#include "system/MotionPlayer.h"
#include "system/RenderSysD3D.h"
#include "system/SceneTime.h"
#include "system/TextureMgr.h"

namespace {


void BM_SixDancersAssembly(benchmark::State& state) {
    CSampleBenchWorld world;
    if (!world.Ok()) {
        state.SkipWithError(world.Error().c_str());
        return;
    }
    world.Dancers().Make(0, 0.5f);  // warm the caches
    for (auto _ : state) {
        std::unique_ptr<CDancer> six[SAMPLE_DANCERS];
        for (int32_t seat = 0; seat < SAMPLE_DANCERS; ++seat) {
            six[seat] = world.Dancers().Make(seat, 0.5f);
            if (six[seat] == nullptr || six[seat]->GetModel()->GetPart(2) == nullptr) {
                state.SkipWithError("a dancer was not dressed");
                return;
            }
        }
        state.PauseTiming();  // the teardown is not assembly
        for (auto& dancer : six) {
            dancer.reset();
        }
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SixDancersAssembly)->Unit(benchmark::kMicrosecond);

void BM_SixDancersFrame(benchmark::State& state) {
    CSampleBenchWorld world;
    if (!world.Ok()) {
        state.SkipWithError(world.Error().c_str());
        return;
    }
    std::unique_ptr<CDancer> six[SAMPLE_DANCERS];
    for (int32_t seat = 0; seat < SAMPLE_DANCERS; ++seat) {
        six[seat] = world.Dancers().Make(seat, 0.5f);
    }
    // Four beats at the sample songs' 120 a minute: the play state then starts the next group.
    constexpr uint32_t    kGroupFrames = 2000 / 16;
    const CDanceSequence& sequence     = world.Dancers().Sequence();
    uint32_t              steps = 0, frames = 0;
    for (auto _ : state) {
        world.Clock().SetTime(world.Clock().GetTime() + 16);
        if (++frames % kGroupFrames == 0) {
            for (int32_t seat = 0; seat < SAMPLE_DANCERS; ++seat) {
                const uint32_t group =
                    (uint32_t(seat) + frames / kGroupFrames) % sequence.GetGroupCount();
                six[seat]->SetDanceGroup(sequence.GetGroup(group),
                                         sequence.GetGroupDuration(group));
                six[seat]->StepDance();
            }
        }
        for (auto& dancer : six) {
            if (dancer->stepIndex < dancer->danceGroup->steps.size() ||
                !dancer->GetModel()->GetHierarchy()->GetMotionPlayer()->IsPlaying()) {
                ++steps;
            }
            dancer->UpdateDance(1);
            dancer->Update();
            dancer->GetModel()->UpdateWorldTransform(true);
            if (CAvatarModel* pet = dancer->GetCompanion()) {
                pet->UpdateWorldTransform(true);
            }
            dancer->UpdateEffects();
            dancer->UpdateHandTrail();
        }
    }
    for (const auto& dancer : six) {
        if (dancer->GetModel()->GetHierarchy()->GetMotionPlayer()->GetMotion() == nullptr) {
            state.SkipWithError("a dancer had no motion");
        }
    }
    // The frames must have danced: a dancer whose step never ends only holds a pose. The
    // steps end within a group's frames; the first short runs that size the batch may not see it.
    if (steps == 0 && state.iterations() >= kGroupFrames) {
        state.SkipWithError("no dancer started a step in the frames timed");
    }
    state.counters["dancers"] = SAMPLE_DANCERS;
}
BENCHMARK(BM_SixDancersFrame)->Unit(benchmark::kMicrosecond);

// The sample room's walk mask (scene 52), as the stage scene reads it.
bool LoadRoomMask(CWalkMask* mask) {
    SetCurrentPack("Datas\\Scene\\ScnRoom.bin");
    CPackFile file;
    bool      ok = file.Open("mask.msk");
    if (ok) {
        std::vector<uint8_t> bytes(file.GetSize());
        ok = file.Read(bytes.data(), uint32_t(bytes.size())) == bytes.size() &&
             mask->ReadFrom(bytes.data(), bytes.size(), nullptr);
        file.Close();
    }
    ResetCurrentPack();
    return ok;
}

void BM_SixRoomAvatarsFrame(benchmark::State& state) {
    CSampleBenchWorld world;
    CWalkMask         mask;
    if (!world.Ok() || !LoadPetDressTable() || !LoadBabyDressTable() || !LoadAngelDressTable() ||
        !LoadPetHeadEarTable() || !LoadRoomMask(&mask)) {
        state.SkipWithError(world.Ok() ? "the companion tables or the room mask did not load"
                                       : world.Error().c_str());
        return;
    }
    CPlayerInfo                  players[SAMPLE_DANCERS];
    std::unique_ptr<CRoomAvatar> six[SAMPLE_DANCERS];
    for (int32_t seat = 0; seat < SAMPLE_DANCERS; ++seat) {
        CPlayerInfo& player = players[seat];
        player.gender       = uint8_t(seat % 2);
        for (int32_t& code : player.worn) {
            code = ITEM_CODE_EMPTY;
        }
        player.bodyClass = 1;
        auto pet         = std::make_unique<CAvatarInfo>();
        pet->kind        = 1000005;
        player.SetPet(0, std::move(pet));
        player.SetCarriedPet(0);
        auto baby  = std::make_unique<CAvatarLook>();
        baby->kind = 1100000;
        player.SetBaby(std::move(baby));
        player.babyId            = 1;
        player.constellationMark = seat % 2 == 0 ? 12 : uint8_t(seat);
        player.specialFlags[9]   = 1;  // mode entry 10: sparkles
        SetCurrentPack("Datas\\Avatar.bin");
        six[seat] = std::make_unique<CRoomAvatar>(
            &player, CreatePlayerAvatar(player, true, true, false), &mask, 52);
        CRoomAvatar& avatar = *six[seat];
        if (avatar.GetModel() == nullptr || avatar.GetPetModel() == nullptr ||
            avatar.GetBabyModel() == nullptr) {
            state.SkipWithError("a room avatar or a companion was not built");
            return;
        }
        avatar.SetPosition(-140.0f + 25.0f * float(seat), 0.0f, 40.0f);
        avatar.StartWalk(uint32_t(seat % 4));
        avatar.StartTrail();
        avatar.StartHandTrail();
    }
    const auto frame = [&](uint32_t n) {
        world.Clock().SetTime(world.Clock().GetTime() + 16);
        for (int32_t seat = 0; seat < SAMPLE_DANCERS; ++seat) {
            CRoomAvatar& avatar = *six[seat];
            if (n % 60 == 0) {
                avatar.StartWalk(uint32_t(avatar.direction + 2) % 4);  // a turn, not a new walk
            }
            avatar.UpdateStatusEffects();
            avatar.UpdateWalk();
            avatar.Update();
            avatar.UpdateMotion();
            avatar.UpdatePetMotion();
            avatar.UpdateBabyMotion();
            avatar.UpdateFairy();
            avatar.UpdateTrail();
            avatar.UpdateHandTrail();
            avatar.UpdateSparkles(10);
            for (CAvatarModel* m : {avatar.GetModel(), avatar.GetPetModel(), avatar.GetBabyModel(),
                                    avatar.GetFairyModel()}) {
                if (m != nullptr) {
                    m->UpdateWorldTransform(true);
                }
            }
        }
    };
    for (uint32_t n = 1; n <= 120; ++n) {
        frame(n);  // warm: every lazily made buffer exists
    }
    uint32_t       n      = 0;
    const size_t before = g_benchAllocations.load();
    for (auto _ : state) {
        frame(++n);
    }
    const size_t allocations = g_benchAllocations.load() - before;
    Vec3           moved{};
    for (const auto& avatar : six) {
        moved.x += std::abs(avatar->position.x + 140.0f);
        moved.z += std::abs(avatar->position.z - 40.0f);
    }
    if (allocations != 0) {
        state.SkipWithError(
            ("the frames allocated " + std::to_string(allocations) + " times").c_str());
    }
    if (moved.x + moved.z == 0.0f) {
        state.SkipWithError("no avatar walked");
    }
    state.counters["avatars"] = SAMPLE_DANCERS;
}
BENCHMARK(BM_SixRoomAvatarsFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
