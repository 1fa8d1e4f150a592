// Any body under any of the match rooms' message ids, first into the room record and the player
// manager and then into one match room or one stage match room, as the router hands them on,
// then a frame with the arrows a player could press; both keep what earlier inputs left, so
// walks, seat moves and leaves meet seated players and built figures. Selector 0xFF seats a
// fresh set of players in a match room, 0xFD in a stage match room (the player on seat 1, its
// countdown notices); selector 0xFE takes any id from the next two bytes, so the dispatcher
// meets ids it has no case for.
#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>

#include "FuzzMessage.h"
#include "gamedata/item/MyItemList.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "gamedata/room/RoomData.h"
#include "net/Msg.h"
#include "net/MsgIds.h"
#include "platform/InputKeys.h"
#include "state/matchroom/StateMatchRoom.h"

namespace fuzz_match_room {

namespace {

constexpr uint16_t kIds[] = {
    MSG_MATCH_COUNTDOWN,
    MSG_ROOM_TITLE,
    MSG_ROOM_PLAYER_ENTERED,
    MSG_ROOM_LEAVE_REPLY,
    MSG_ROOM_PLAYER_LEFT,
    MSG_ROOM_SEAT_STATE,
    MSG_ROOM_REMOVED,
    MSG_ROOM_SNAPSHOT,
    MSG_ROOM_SEAT_MOVE,
    MSG_ROOM_READY,
    MSG_ROOM_WALK,
    MSG_ROOM_SCENE,
    MSG_ROOM_TEAM,
    MSG_ROOM_START_ACK,
    MSG_MATCH_START_ACK,
    // The players' actions, logged until they are handled.
    MSG_PLAYER_INFO,
    MSG_FRIEND_ADDED,
    MSG_FRIEND_REMOVED,
    MSG_BLACKLIST_ADDED,
    MSG_BLACKLIST_REMOVED,
    MSG_ROOM_OUTFIT,
    MSG_ROOM_PET,
    MSG_SEAT_PET_MOOD,
    MSG_OWN_POSE,
    MSG_SEAT_POSE,
    MSG_ROOM_TITLE_CHANGED,
    MSG_PET_COMMAND_WORD,
    MSG_SEAT_SUIT,
    MSG_ROOM_SONG,
    MSG_OWN_TITLE,
    MSG_SEAT_SPECIAL_FLAGS,
    MSG_ITEM_LIST_APPEND,
    MSG_PET_ADVENTURE,
    MSG_PET_ITEM_LIST,
    MSG_PET_STATE,
    MSG_PET_LEVEL,
    MSG_PET_ACTION_ANSWER,
};
constexpr int32_t kArrows[] = {KC_UP, KC_LEFT, KC_DOWN, KC_RIGHT};

struct World {
    World() {
        players.AddPlayer(FuzzPlayer("p1"), true, true);
        Seat(false);
    }
    void Seat(bool stage) {
        state.reset();
        room.ResetRoom();
        room.m_channelKind = stage ? CHANNEL_KIND_STAGE_MATCH : CHANNEL_KIND_MATCH;
        for (size_t i = 0; i < seats.size(); i += 3) {
            SetText(seats[i].nickname, "p" + std::to_string(i));
            seats[i].formByte     = static_cast<uint8_t>(i % 5 == 0 ? 2 : 255);
            seats[i].teamByte     = static_cast<uint8_t>(i % 9);
            seats[i].idleKind     = static_cast<uint8_t>(i * 7);
            room.m_seatPlayers[i] = &seats[i];
            room.m_seatStates[i]  = SEAT_OCCUPIED;
        }
        room.m_ownSeat    = stage ? 1 : 3;
        room.m_masterSeat = 0;
        if (stage) {
            room.m_seatPlayers[1] = &seats[1];
            room.m_seatStates[1]  = SEAT_OCCUPIED;
            state                 = std::make_unique<CStateMatchRoom_Stage>();
        } else {
            state = std::make_unique<CStateMatchRoom>();
        }
        state->SetClock([this] { return now; });
        state->SetServerClock([this] { return now; });
        state->Initialize();
    }
    CPlayerInfoMgr                   players;
    CMyItemList                      items;
    CRoomData                        room;
    std::array<CPlayerInfo, 16>      seats{};
    std::unique_ptr<CStateMatchRoom> state;
    uint32_t                         now = 1000;
};

}  // namespace

int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Kept for the whole run: the figures must not outlive their engine's pools at exit.
    static World& world = *new World;
    if (size < 1) {
        return 0;
    }
    const uint8_t selector = data[0];
    if (selector == 0xFF || selector == 0xFD) {
        world.Seat(selector == 0xFD);
        return 0;
    }
    const bool     anyId = selector == 0xFE && size >= 3;
    const size_t   skip  = anyId ? 3 : 1;
    const uint16_t id =
        anyId ? static_cast<uint16_t>(data[1] | (data[2] << 8)) : kIds[selector % std::size(kIds)];
    CMsg msg = FuzzMessage(id, data + skip, size - skip);
    if (world.room.OnMsg(msg)) {
        msg.Clear();
        world.players.OnMsg(msg);
        msg.Clear();
        world.items.OnMsg(msg);
        msg.Clear();
        world.state->OnMessage(msg);
    }
    world.now += 16 + selector;
    const int32_t arrow = kArrows[selector % std::size(kArrows)];
    if (selector & 0x10) {
        world.state->OnArrowKeyDown(arrow);
    } else {
        world.state->OnArrowKeyUp(arrow);
    }
    world.state->MainStep();
    return 0;
}

}  // namespace fuzz_match_room
