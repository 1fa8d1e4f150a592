// The match play state's playing frame with six dancers: one echoed dance group a frame (its
// score, life and the dancer's catch-up), the group clock with the local report, the knock-out
// check, the leaders and the ranking of the dancers and their teams. The dancers carry no
// figures yet (the match's setup dresses none), so this is the match's own work per frame.
// Under 2 ms of CPU a frame.

#include <benchmark/benchmark.h>

#include <memory>
#include <span>
#include <string>

#include "DanceWriter.h"
#include "avatar/DanceSequence.h"
#include "avatar/Dancer.h"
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
    PasRecord record;
    record.headerValue = 4;
    for (int g = 0; g < 64; ++g) {
        record.groups.push_back({0, 2, {PasStepRecord{"step.mot", 0, 10, 1.0f}}});
    }
    const std::string bytes = EncodePas(record);
    CDanceSequence    sequence;
    if (!sequence.LoadFromMemory(
            std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), "bench")) {
        state.SkipWithError("the dance sequence did not load");
        return;
    }
    MatchPlayRoom room;
    room.playerCount = 6;
    room.teamKind    = 0;
    CStateGameplayMatch match(room, false);
    uint32_t            clock = 1000;
    MatchServices       svc;
    svc.now       = [&clock] { return clock; };
    svc.serverNow = [&clock] { return clock; };
    svc.send      = [](CMsg&, int32_t) {};
    svc.loadRound = [&sequence](uint8_t, const MatchRoundData&) {
        MatchRoundSong song;
        song.chartSeconds = 60;
        song.measures     = 30;
        song.sequence     = &sequence;
        return std::optional<MatchRoundSong>(song);
    };
    match.SetServices(std::move(svc));
    for (uint8_t seat = 0; seat < 6; ++seat) {
        auto dancer     = std::make_unique<CDancer>(seat % 2, nullptr);
        dancer->lifeMax = 1000;
        dancer->life    = 1000;
        match.GetSession().Seat(seat, std::move(dancer));
    }
    match.MainStep();
    for (uint32_t r = 0; r < MATCH_ROUNDS; ++r) {
        CMsg data(MSG_MATCH_SONG_DATA);
        PlayWrite<int32_t>(data, 0);
        PlayWrite<uint32_t>(data, 6);
        PlayWrite<uint8_t>(data, 1);
        const std::string blocks(2 * MATCH_NOTE_SETTINGS, '\0');
        data.WriteData(blocks.data(), blocks.size());
        data.Clear();
        match.OnMessage(data);
    }
    match.MainStep();
    CMsg ready(MSG_MATCH_READY);
    for (int i = 0; i < 6; ++i) {
        PlayWrite<uint8_t>(ready, 255);
        PlayWrite<uint32_t>(ready, 0);
        PlayWrite<uint8_t>(ready, 0);
    }
    ready.Clear();
    match.OnMessage(ready);
    CMsg start(MSG_PLAY_START);
    PlayWrite<uint32_t>(start, clock);
    start.Clear();
    match.OnMessage(start);
    clock += 1;
    match.MainStep();
    match.OnSongStart();
    match.MainStep();
    if (match.GetPhase() != MATCH_PHASE_PLAYING) {
        state.SkipWithError("the match did not reach its playing phase");
        return;
    }
    uint32_t frame = 0;
    for (auto _ : state) {
        clock += 16;
        ++frame;
        const uint8_t  seat  = uint8_t(1 + frame % 5);
        const uint32_t group = match.GetSession().groupIndex;
        CMsg           echo  = Echo(seat, group, frame * 10 + seat);
        match.OnMessage(echo);
        match.MainStep();
        MatchRankInput ranks;
        for (size_t slot = 0; slot < 6; ++slot) {
            ranks.present[slot] = true;
            ranks.scores[slot]  = match.GetSession().slots[slot]->score;
        }
        benchmark::DoNotOptimize(RankMatchDancers(ranks));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MatchPlayFrameSixDancers)->Unit(benchmark::kMicrosecond);

}  // namespace
