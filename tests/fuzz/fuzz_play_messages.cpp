// Any bodies under any of the play state's message ids, into a song of the input's own with
// three seated dancers: an input is one or more commands split at the bytes FD FD FD FD, so that
// a song keeps what its earlier commands left (leaves, note blocks, phases, queued dances, gift
// records up to their bound). A first byte of 0xFF seats the dancers in a room of the next
// byte's kind (the key mode, show time, the monster hunt and the playing phase from its upper
// bits; kind 0 without it). A command's first byte is the selector: 0xFE crosses a dance group
// boundary (a beat in move-up rooms) and steps the modes, or in the round kinds the round's
// checks, its result and its swap walks; a certification song (subkind 3) tests its tasks at
// that step too; any other picks the message id, its body the rest of the command.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <vector>

#include "DanceWriter.h"
#include "avatar/DanceSequence.h"
#include "gamedata/activity/AngelBadgeMgr.h"
#include "gamedata/room/ReplayRecorder.h"
#include "net/Msg.h"
#include "net/MsgIds.h"
#include "state/gameplay/StateGameplay_Session.h"

namespace fuzz_play_messages {

namespace {

constexpr uint16_t kIds[] = {
    MSG_PLAY_START,        MSG_PLAY_NOTE_BLOCK,     MSG_ROOM_LEAVE_REPLY,  MSG_ROOM_PLAYER_LEFT,
    MSG_ACTIVITY_PRIZE,    MSG_PLAY_SEAT_MILESTONE, MSG_PLAY_REVIVE_COUNT, MSG_FRIEND_LIST,
    MSG_PLAY_UNUSED_BYTE,  MSG_PLAY_UNUSED_PAIR,    MSG_MONSTER_UNUSED,    MSG_MISSION_TEXT,
    MSG_PLAY_ECHO,         MSG_PLAY_ECHO_KEYMUSIC,  MSG_PLAY_SEAT_RANK,    MSG_PLAY_BUBBLE_HIT,
    MSG_PLAY_BUBBLE_LISTS, MSG_PLAY_SEAT_POWER,     MSG_PLAY_SEAT_DRUM,    MSG_PLAY_HEAL_COUNT,
    MSG_PLAY_ITEM_USED,    MSG_PLAY_ITEM_STRUCK,    MSG_PLAY_ITEM_ENDED,   MSG_PLAY_DEFENCE_COUNT,
    MSG_MONSTER_LIFE,      MSG_MONSTER_STRIKE,      MSG_HUNT_CATCH,        MSG_HUNT_SEAT_HIT,
    MSG_GIFT_RECORDS,      MSG_GIFT_RECORDS_REPEATED, MSG_GIFT_CHOICES,    MSG_PLAY_TURN_PLATE,
    MSG_PLAY_ROUND_FINISHED, MSG_PLAY_NEXT_ROUND,   MSG_PLAY_ROUND_POSE,   MSG_ROOM_WALK,
};

const CDanceSequence& Sequence() {
    static CDanceSequence sequence;
    static bool           loaded = false;
    if (!loaded) {
        PasRecord record;
        for (int g = 0; g < 6; ++g) {
            record.groups.push_back({0, 2, {PasStepRecord{"step.mot", 0, 10, 1.5f}}});
        }
        const std::string bytes = EncodePas(record);
        loaded                  = sequence.LoadFromMemory(
                             std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), "fuzz");
    }
    return sequence;
}

// What a song holds on to, made for each input and freed at its end, so that the leak check
// sees each input alone.
struct SongWorld {
    CReplayRecorder recorder;
    CAngelBadgeMgr  angels;
};

std::unique_ptr<CPlaySession> NewSong(SongWorld& world, uint8_t kind) {
    PlayRoom room;
    room.gameKind = kind % 12;
    room.keyMode  = (kind & 0x40) != 0 ? 3 : 0;
    room.showTime = (kind & 0x80) != 0 ? 1 : 0;
    room.subKind  = (kind & 0x20) != 0 ? 2 : 0;
    // A certification song tests its step's tasks; the step comes from the kind too.
    CAngelBadgeMgr& angels = world.angels;
    if ((kind & 0x28) == 0x08) {
        room.subKind = 3;
        angels.StartStep(static_cast<uint8_t>(kind % 12));
    }
    PlayServices services;
    services.send = [](CMsg&, int32_t) {};
    auto song     = std::make_unique<CPlaySession>(services, room, PlayPlayer{}, PlayHooks{});
    // The round kinds play four seats without gaps.
    const bool rounds = room.gameKind == 1 || room.gameKind == 7;
    for (uint8_t seat : rounds ? std::vector<uint8_t>{0, 1, 2, 3} : std::vector<uint8_t>{0, 2, 4}) {
        song->Seat(seat, std::make_unique<CDancer>(0, nullptr));
        song->seatPlayers[seat] = true;
    }
    song->rules.playerCount = rounds ? 4 : 5;
    song->phase      = (kind & 0x10) != 0 ? PLAY_PHASE_PLAYING : PLAY_PHASE_NOTE_BLOCK;
    song->sequence   = &Sequence();
    song->recorder   = &world.recorder;
    song->beatLength = 500.0f;
    song->rules.angels      = &angels;
    if (rounds) {
        song->BeginRounds({&Sequence(), &Sequence()});
    }
    return song;
}

void RunCommand(CPlaySession& song, const uint8_t* data, size_t size) {
    if (size < 1) {
        return;
    }
    const uint8_t selector = data[0];
    if (selector == 0xFE) {
        if (const uint8_t kind = song.rules.room.gameKind; kind == 1 || kind == 7) {
            song.OnRoundGroupEnd();
            song.CheckRoundKnockOut();
            song.CheckRoundGameOver();
            song.ShowRoundResult();
            song.ReportRoundMotionsDone();
            song.StepSwapWalks();
            song.ReportWalkStop();
            song.UpdateRanking();
            return;
        }
        if (song.rules.room.keyMode == 3) {
            song.OnMoveUpBeat();
        } else {
            song.OnGroupBoundary();
        }
        song.UpdateRanking();
        song.UpdateStage();
        song.StepSeatPowerDances();
        song.StepHandTrails();
        song.StepModes();
        song.CheckAngelTasksAtEnd();
        return;
    }
    CMsg msg(kIds[selector % std::size(kIds)]);
    msg.WriteData(data + 1, size - 1);
    msg.Clear();
    song.OnMessage(msg);
}

}  // namespace

int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const uint8_t* const end  = data + size;
    uint8_t              kind = 0;
    if (size >= 2 && data[0] == 0xFF) {
        kind = data[1];
        data += 2;
    }
    SongWorld world;
    world.recorder.StartRecording();
    const std::unique_ptr<CPlaySession> song    = NewSong(world, kind);
    constexpr uint8_t                   SPLIT[] = {0xFD, 0xFD, 0xFD, 0xFD};
    while (data < end) {
        const uint8_t* const next = std::search(data, end, std::begin(SPLIT), std::end(SPLIT));
        RunCommand(*song, data, static_cast<size_t>(next - data));
        data = next == end ? end : next + std::size(SPLIT);
    }
    return 0;
}

}  // namespace fuzz_play_messages
