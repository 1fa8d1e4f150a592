// Any body under any of the match play states' message ids, into one match play state and one
// stage match play state whose rounds, dancers and timed events keep what earlier inputs left,
// so round changes meet loaded songs and echoes meet seated dancers. The first byte picks the
// state (bit 7: the stage's) and the id (0x7E: the id from the next two bytes); 0x7F builds
// both afresh on a room drawn from the next byte; 0x7D runs a few frames.
#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>

#include "FuzzMessage.h"
#include "avatar/Dancer.h"
#include "net/Msg.h"
#include "net/MsgIds.h"
#include "platform/MrvException.h"
#include "state/gameplaymatch/StateGameplayMatch.h"

namespace fuzz_match_play {

namespace {

constexpr uint16_t kIds[] = {
    MSG_MATCH_SONG_DATA, MSG_MATCH_READY,      MSG_MATCH_STAGE_READY,
    MSG_PLAY_START,      MSG_PLAY_NEXT_ROUND,  MSG_MATCH_SPECIAL_NOTES_ACK,
    MSG_PLAY_ECHO,       MSG_PLAY_SEAT_RANK,   MSG_PLAY_SEAT_MILESTONE,
    MSG_MATCH_STAGE_OUT, MSG_PLAY_UNUSED_BYTE, MSG_ROOM_PLAYER_LEFT,
    MSG_PLAY_SEAT_POWER, MSG_PLAY_ITEM_USED,   MSG_PLAY_ITEM_ENDED,
    MSG_PLAY_ITEM_STRUCK, MSG_FRIEND_LIST,
    MSG_PLAY_RESULTS, MSG_MATCH_STAGE_RANKS, MSG_MATCH_STAGE_RESULT,
    MSG_MATCH_ITEM_RESULT, MSG_ROOM_LEAVE_REPLY,
};

struct World {
    World() { Build(0x15); }
    void Build(uint8_t shape) {
        MatchPlayRoom room;
        room.teamMode    = shape % 7;
        room.teamKind    = (shape >> 3) % 5;
        room.showTime    = (shape >> 5) & 1;
        room.keyMode     = (shape & 0x40) != 0 ? 2 : 0;
        room.inputDevice = (shape >> 6) % 3;
        room.ownSeat     = shape % 8;
        room.playerCount = 1 + shape % 6;
        for (size_t i = 0; i < states.size(); ++i) {
            states[i] = std::make_unique<CStateGameplayMatch>(room, i == 1);
            MatchServices svc;
            svc.now       = [this] { return now; };
            svc.serverNow = [this] { return now; };
            svc.send      = [](CMsg&, int32_t) {};
            svc.loadRound = [](uint8_t, const MatchRoundData&) {
                return std::optional<MatchRoundSong>(MatchRoundSong{});
            };
            svc.stepChart = [this](uint8_t, bool) { return (now / 1000) % 3 == 0; };
            states[i]->SetServices(std::move(svc));
            for (uint8_t seat = 0; seat < room.playerCount; ++seat) {
                states[i]->GetSession().Seat(seat, std::make_unique<CDancer>(seat % 2, nullptr));
            }
            states[i]->MainStep();  // to the songs' phase
        }
    }
    std::array<std::unique_ptr<CStateGameplayMatch>, 2> states;
    uint32_t                                            now = 1000;
};

}  // namespace

int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static World& world = *new World;
    if (size < 1) {
        return 0;
    }
    const uint8_t        selector = data[0] & 0x7F;
    CStateGameplayMatch& state    = *world.states[(data[0] >> 7) & 1];
    if (selector == 0x7F) {
        world.Build(size >= 2 ? data[1] : 0);
        return 0;
    }
    if (selector == 0x7D) {
        for (int i = 0; i < 8; ++i) {
            world.now += 700;
            state.MainStep();
            state.OnSongStart();
        }
        return 0;
    }
    const bool     anyId = selector == 0x7E && size >= 3;
    const size_t   skip  = anyId ? 3 : 1;
    const uint16_t id =
        anyId ? static_cast<uint16_t>(data[1] | (data[2] << 8)) : kIds[selector % std::size(kIds)];
    CMsg msg = FuzzMessage(id, data + skip, size - skip);
    try {
        state.OnMessage(msg);
    } catch (const CMrvException&) {
        // A song-data error is the game's fatal error, raised as it is meant to be.
    }
    state.MainStep();
    return 0;
}

}  // namespace fuzz_match_play
