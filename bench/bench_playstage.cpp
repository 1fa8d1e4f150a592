// The play state's stage work of one frame among six dancers: the room's six echoes, the
// ranking panel's order and the leaders' step with a trade of places under way; and its draw
// hook's share of a frame, the six dancers' hand trails.
//
// With the sample installation: six seats dressed as dancers with companions, trails and name
// tags by CreateSeatDancers, warm caches, under 10 ms; and the main step of a playing frame
// among them (name tags, the stage's ambience, the ordinary frame) under 2 ms of CPU.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <functional>
#include <memory>

#include "SampleBenchWorld.h"
#include "avatar/Dancer.h"
#include "gamedata/player/PlayerInfo.h"
#include "net/MsgIds.h"
#include "platform/LocalTime.h"
#include "platform/RenderDeviceRecording.h"
#include "state/gameplay/StateGameplay.h"
#include "state/gameplay/StateGameplay_Session.h"
#include "system/ArcFile.h"
#include "system/PackFile.h"
#include "system/RenderSysD3D.h"
#include "system/Resource.h"
#include "system/SceneTime.h"
#include "system/TextureMgr.h"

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

// A play state on the bench's clock that sends, asks and loads nothing; `chartSetup` seats its
// dancers.
void WireQuietPlay(CStateGameplay& play, uint32_t& clock, std::function<void()> chartSetup) {
    play.SetClock([&clock] { return clock; });
    play.SetServerClock([] { return 1000000u; });
    play.SetSender([](const CMsg&, int32_t) {});
    play.SetStateRequest([](int32_t) {});
    play.SetPlayLoad([] {});
    play.SetChartSetup(std::move(chartSetup));
}

// Six undressed dancers of full life.
void SeatSixDancers(CPlaySession& song) {
    for (uint8_t seat = 0; seat < 6; ++seat) {
        auto dancer     = std::make_unique<CDancer>(0, nullptr);
        dancer->life    = 1000;
        dancer->lifeMax = 1000;
        song.Seat(seat, std::move(dancer));
    }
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

// A playing frame of the play state itself among six dancers: the phase step, the rules'
// knock-out step, the ranking and the stage, with a judgement and a group boundary now and then.
void BM_PlayStateFrame(benchmark::State& state) {
    PlayStateRoom room;
    room.seated.fill(true);
    room.noteSettings.assign(84, 0);
    CStateGameplay play(room);
    uint32_t       clock = 1000;
    WireQuietPlay(play, clock, [&play] {
        play.GetSession().rules.SetLifeDeltas();
        SeatSixDancers(play.GetSession());
    });
    play.Initialize();
    while (play.GetPhase() == PLAY_PHASE_LOADING) {
        play.StepNormalPlay();
    }
    CMsg start(MSG_PLAY_START);
    PlayWrite<uint32_t>(start, 0);
    start.Clear();
    play.OnMessage(start);
    play.StepNormalPlay();
    play.GetSession().OnMusicStart();
    play.StepNormalPlay();
    uint32_t frame = 0;
    for (auto _ : state) {
        clock += 16;
        if (++frame % 30 == 0) {
            uint8_t grade = PLAY_GRADE_PERFECT;
            play.GetSession().rules.OnJudgement(&grade);
        }
        play.StepNormalPlay();
        benchmark::ClobberMemory();
    }
    if (play.GetPhase() != PLAY_PHASE_PLAYING || play.GetSession().dancerCount != 6) {
        state.SkipWithError("the song was not playing among six dancers");
    }
}
BENCHMARK(BM_PlayStateFrame);

// A round frame of a PK among six dancers: two contestants dance, four wait, and the sides'
// swap walks run all the time (a new one as soon as the last has snapped), with the round's
// checks and rank panel. Goal: under 2 ms of CPU.
void BM_RoundSwapFrame(benchmark::State& state) {
    PlayStateRoom room;
    room.bytes.gameKind = 1;
    room.seated.fill(true);
    CStateGameplay play(room);
    uint32_t       clock = 1000;
    WireQuietPlay(play, clock, [&play] { SeatSixDancers(play.GetSession()); });
    play.Initialize();
    while (play.GetPhase() == PLAY_PHASE_LOADING) {
        play.MainStep();
    }
    CPlaySession& song = play.GetSession();
    song.phase         = PLAY_PHASE_PLAYING;
    uint32_t frame     = 0;
    for (auto _ : state) {
        clock += 16;
        if (!song.rounds.swaps[0].Active()) {
            song.rounds.swaps     = PlayRoundSwaps(6, 1 + frame % 2, 0, 3);
            song.rounds.swapTimer = clock;
        }
        song.slots[(++frame) % 6]->score += 10;
        play.MainStep();
        benchmark::ClobberMemory();
    }
    if (song.rounds.count != 3 || song.dancerCount != 6) {
        state.SkipWithError("the rounds did not start among six dancers");
    }
}
BENCHMARK(BM_RoundSwapFrame);

// The draw hook of a playing frame among six dancers whose two ribbons are full: twelve strips
// copied into the shared rings and drawn, on the recording device.
void BM_PlayStateDrawTrails(benchmark::State& state) {
    auto              device = std::make_unique<CRecordingDevice>();
    CRecordingDevice* calls  = device.get();
    CRenderSysD3D     render;
    render.InitializeWithDevice(std::move(device));
    PlayStateRoom room;
    room.seated.fill(true);
    room.noteSettings.assign(84, 0);
    CStateGameplay play(room);
    CPlaySession&  song = play.GetSession();
    for (uint8_t seat = 0; seat < 6; ++seat) {
        auto dancer = std::make_unique<CDancer>(0, nullptr);
        for (const bool left : {true, false}) {
            CTrailStrip& strip = dancer->GetTrail(left);
            strip.Create(DANCER_TRAIL_SEGMENTS, 0, 0xFFFFFFFF);
            for (int32_t i = 0; i < 2 * DANCER_TRAIL_SEGMENTS; ++i) {
                strip.Shift();
            }
        }
        song.Seat(seat, std::move(dancer));
    }
    song.phase = PLAY_PHASE_PLAYING;
    for (auto _ : state) {
        calls->ClearCalls();
        if (!render.BeginScene()) {
            state.SkipWithError("the recording device began no scene");
            break;
        }
        play.Render3D();
        render.EndScene();
        benchmark::ClobberMemory();
    }
    if (calls->GetDrawCount() != 12 * static_cast<uint64_t>(state.iterations())) {
        state.SkipWithError("the twelve ribbons were not drawn each frame");
    }
}
BENCHMARK(BM_PlayStateDrawTrails);

}  // namespace

namespace {

// Six players, every other one with the puppy, one with a baby beside it.
PlayStateRoom SixDressedRoom() {
    PlayStateRoom room;
    room.noteSettings.assign(84, 0);
    for (uint8_t seat = 0; seat < 6; ++seat) {
        auto player    = std::make_shared<CPlayerInfo>();
        player->gender = seat % 2;
        player->FillDefaultParts();
        SetText(player->nickname, "dancer" + std::to_string(seat));
        if (seat % 2 == 0) {
            auto pet      = std::make_unique<CAvatarInfo>();
            pet->kind     = 1000005;
            pet->items[0] = 1040001;  // a bow on its head
            player->SetPet(0, std::move(pet));
            player->SetCarriedPet(0);
        }
        if (seat == 3) {
            auto baby  = std::make_unique<CAvatarLook>();
            baby->kind = 1100000;
            player->SetBaby(std::move(baby));
        }
        room.seated[seat]  = true;
        room.names[seat]   = std::string(TextOf(player->nickname));
        room.genders[seat] = player->gender;
        room.players[seat] = std::move(player);
    }
    return room;
}

bool Dressed(CStateGameplay& play) {
    const CPlaySession& song = play.GetSession();
    if (song.dancerCount != 6) {
        return false;
    }
    for (uint8_t slot = 0; slot < 6; ++slot) {
        if (song.slots[slot]->GetModel() == nullptr || song.replays[slot] == nullptr) {
            return false;
        }
    }
    return song.slots[0]->GetCompanion() != nullptr && song.slots[3]->GetCompanion() != nullptr;
}

void BM_CreateSixSeatDancers(benchmark::State& state) {
    CSampleBenchWorld world;
    if (!world.Ok()) {
        state.SkipWithError(world.Error().c_str());
        return;
    }
    const PlayStateRoom room = SixDressedRoom();
    {
        CStateGameplay warm(room);  // the caches
        warm.CreateSeatDancers();
        warm.SetSender([](const CMsg&, int32_t) {});
        warm.Exit();
    }
    for (auto _ : state) {
        state.PauseTiming();
        auto play = std::make_unique<CStateGameplay>(room);
        play->SetSender([](const CMsg&, int32_t) {});
        state.ResumeTiming();
        play->CreateSeatDancers();
        state.PauseTiming();  // the teardown is not the setup
        const bool dressed = Dressed(*play);
        play->Exit();
        play.reset();
        state.ResumeTiming();
        if (!dressed) {
            state.SkipWithError("six dressed dancers with their companions were not made");
            return;
        }
    }
}
BENCHMARK(BM_CreateSixSeatDancers)->Unit(benchmark::kMillisecond);

void BM_SixDressedDancersMainStep(benchmark::State& state) {
    CSampleBenchWorld world;
    if (!world.Ok()) {
        state.SkipWithError(world.Error().c_str());
        return;
    }
    CStateGameplay play(SixDressedRoom());
    uint32_t       clock = 1000;
    WireQuietPlay(play, clock, [&play] {
        play.GetSession().rules.SetLifeDeltas();
        play.CreateSeatDancers();
    });
    play.Initialize();
    while (play.GetPhase() == PLAY_PHASE_LOADING) {
        play.MainStep();
    }
    CMsg start(MSG_PLAY_START);
    PlayWrite<uint32_t>(start, 0);
    start.Clear();
    play.OnMessage(start);
    play.MainStep();
    play.GetSession().OnMusicStart();
    play.MainStep();
    for (auto _ : state) {
        clock += 16;
        play.MainStep();
        benchmark::ClobberMemory();
    }
    if (play.GetPhase() != PLAY_PHASE_PLAYING || !Dressed(play)) {
        state.SkipWithError("the song was not playing among six dressed dancers");
    }
    play.Exit();
}
BENCHMARK(BM_SixDressedDancersMainStep)->Unit(benchmark::kMicrosecond);

}  // namespace
