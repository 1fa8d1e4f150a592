// The match play state's playing frame with six dancers dressed by its own setup from the sample
// installation: one echoed dance group a frame (its score, life and the dancer's catch-up), the
// group clock with the local report, the knock-out check, the ranking of the dancers, the
// leaders' trades of place, the dancers' dances, trails and effects, and the stage's update.
// Under 2 ms of CPU a frame.

#include <benchmark/benchmark.h>

#include <memory>
#include <span>
#include <string>

#include "DanceWriter.h"
#include "MatchWire.h"
#include "SampleBenchWorld.h"
#include "avatar/DanceSequence.h"
#include "avatar/Dancer.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/room/RoomData.h"
#include "net/Msg.h"
#include "net/MsgIds.h"
#include "state/gameplaymatch/StateGameplayMatch.h"

namespace {

CMsg Echo(uint8_t seat, uint32_t group, uint32_t score) {
    CMsg msg(MSG_PLAY_ECHO);
    PlayWrite<uint8_t>(msg, seat);
    PlayWrite<uint32_t>(msg, group);
    PlayWrite<float>(msg, 1.0f);
    PlayWrite<uint32_t>(msg, score);
    PlayWrite<int32_t>(msg, 800);
    for (int i = 0; i < 4; ++i) {
        PlayWrite<uint16_t>(msg, 1);
    }
    msg.Clear();
    return msg;
}

void BM_MatchPlayFrameSixDancers(benchmark::State& state) {
    CSampleBenchWorld world;
    if (!world.Ok()) {
        state.SkipWithError(world.Error().c_str());
        return;
    }
    // A song long enough for every frame the benchmark times to be a playing one: a group of two
    // beats a second, for six hours.
    constexpr int32_t SONG_SECONDS = 6 * 3600;
    PasRecord         record;
    record.headerValue = 4;
    for (int g = 0; g < SONG_SECONDS; ++g) {
        record.groups.push_back({0, 2, {PasStepRecord{"step.mot", 0, 10, 1.0f}}});
    }
    const std::string bytes = EncodePas(record);
    CDanceSequence    sequence;
    if (!sequence.LoadFromMemory(
            std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), "bench")) {
        state.SkipWithError("the dance sequence did not load");
        return;
    }
    // Six seated players in their default outfits, seat 0 the local player and the master.
    CRoomData   room;
    CPlayerInfo players[6];
    for (uint8_t seat = 0; seat < 6; ++seat) {
        players[seat].gender = seat % 2;
        players[seat].FillDefaultParts();
        SetText(players[seat].nickname, "dancer" + std::to_string(seat));
        room.m_seatPlayers[seat] = &players[seat];
    }
    MatchPlayRoom match;
    match.playerCount = 6;
    CStateGameplayMatch play(match, false);
    uint32_t            clock = 1000;
    MatchServices       svc;
    svc.now       = [&clock] { return clock; };
    svc.serverNow = [&clock] { return clock; };
    svc.send      = [](CMsg&, int32_t) {};
    svc.loadRound = [&sequence](uint8_t, const MatchRoundData&) {
        MatchRoundSong song;
        song.chartSeconds = SONG_SECONDS;
        song.measures     = SONG_SECONDS / 2;
        song.sequence     = &sequence;
        return std::optional<MatchRoundSong>(song);
    };
    svc.setup = [&play] { play.SetupMatch(); };
    play.SetServices(std::move(svc));
    play.MainStep();
    for (uint32_t r = 0; r < MATCH_ROUNDS; ++r) {
        DeliverToMatch(play, MatchSongData(6, 1));
    }
    play.MainStep();
    DeliverToMatch(play, MatchReadyWithoutEvents());
    DeliverToMatch(play, MatchStartAt(clock));
    clock += 1;
    play.MainStep();
    play.OnSongStart();
    play.MainStep();
    if (play.GetPhase() != MATCH_PHASE_PLAYING) {
        state.SkipWithError("the match did not reach its playing phase");
        return;
    }
    const CPlaySession& session = play.GetSession();
    for (uint8_t slot = 0; slot < 6; ++slot) {
        if (slot >= session.dancerCount || session.slots[slot]->GetModel() == nullptr) {
            state.SkipWithError("the setup did not dress six dancers");
            return;
        }
    }
    const uint32_t groups = sequence.GetGroupCount();
    uint32_t       frame  = 0;
    for (auto _ : state) {
        clock += 16;
        ++frame;
        // The lead moves between seats, so trades of place keep running.
        const uint8_t  seat  = uint8_t(1 + frame % 5);
        const uint32_t group = session.groupIndex;
        CMsg           echo  = Echo(seat, group, frame * 10 + ((seat + frame / 64) % 6) * 100);
        play.OnMessage(echo);
        play.MainStep();
        world.Recording().ClearCalls();
        if (play.GetPhase() != MATCH_PHASE_PLAYING || session.groupIndex >= groups) {
            state.SkipWithError("the song ended while it was measured");
            break;
        }
    }
    if (play.GetSlotRanks()[5] == 255 || session.leaders.seats[0] < 0) {
        state.SkipWithError("the six dancers were not ranked or led");
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MatchPlayFrameSixDancers)->Unit(benchmark::kMicrosecond);

}  // namespace
