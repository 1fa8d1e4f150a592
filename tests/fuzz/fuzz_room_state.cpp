// Any body under any of the waiting room's message ids, first into the room record and then
// into one room state, as the router hands them on, then a frame with the answers and picks a
// player could give; both keep what earlier inputs left, so starts, seat moves, walks, item
// shows, battle items and pair motions meet seated players and built figures. Selector 0xFF
// seats a fresh set of players, 0xFD the same in the players' own shared house (its stage, the
// furniture and the task board); selector 0xFE takes any id from the next two bytes, so the
// dispatcher and the dialogs it hands messages on to meet ids it has no case for.
#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>

#include "FuzzMessage.h"
#include "gamedata/house/HouseRoomData.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "gamedata/room/RoomData.h"
#include "net/Msg.h"
#include "net/MsgIds.h"
#include "state/room/StateRoom.h"

namespace fuzz_room_state {

namespace {

constexpr uint16_t kIds[] = {
    MSG_ROOM_START_ACK,        MSG_ROOM_START_TEAM_ACK,     MSG_ROOM_START_HUNT_TEAM_ACK,
    MSG_ROOM_START_COUPLE_ACK, MSG_ROOM_START_HUNT_COUPLE_ACK, MSG_ROOM_START_BEAT_BATTLE_ACK,
    MSG_ROOM_START_HUNT_ACK,   MSG_ROOM_COUNTDOWN,          MSG_ROOM_SEAT_TOGGLE_REFUSED,
    MSG_ROOM_SEAT_STATE,       MSG_ROOM_LEAVE_REPLY,        MSG_ROOM_REMOVED,
    MSG_ROOM_FURNITURE_ACK,    MSG_ROOM_FURNITURE_SEATED,   MSG_ROOM_FURNITURE_ROSE,
    MSG_ROOM_SEAT_MOVE,        MSG_ROOM_SEAT_SWAP,          MSG_ROOM_WALK,
    MSG_ROOM_OUTFIT,           MSG_ROOM_PET,                MSG_OWN_PET_CHANGED,
    MSG_ROOM_TEAM,             MSG_ROOM_SCENE,              MSG_ROOM_MODE,
    MSG_ROOM_SONG,             MSG_ROOM_TITLE,              MSG_ROOM_MODE_REFUSED,
    MSG_ROOM_PLAYER_ENTERED,   MSG_ROOM_PLAYER_LEFT,        MSG_ROOM_READY,
    // The room's items, battle panel and notices.
    MSG_ROOM_ITEM_ACTION_ACK,  MSG_ROOM_ITEM_ACTION,        MSG_ROOM_ITEM_USE_ACK,
    MSG_ROOM_ITEM_USED,        MSG_ROOM_TITLE_CHANGED,      MSG_ROOM_ACHIEVEMENTS,
    MSG_IDLE_RESULT,           MSG_ITEM_SHOW,               MSG_BATTLE_ATTACK_BOUGHT,
    MSG_BATTLE_ATTACK_SOLD,    MSG_BATTLE_DEFENCE_BOUGHT,   MSG_BATTLE_DEFENCE_SOLD,
    MSG_BATTLE_ROLE,           MSG_SEAT_STATUS_ITEMS,       MSG_RAINBOW_TASK,
    MSG_ROOM_CHART_BYTE,
    // The players' interactions: pair motions, expressions, poses and promoter questions.
    MSG_INTER_MOTION_ASK,      MSG_INTER_MOTION_INVITED,    MSG_INTER_MOTION_START,
    MSG_MONKEY_EXPRESSION_SHOWN, MSG_ZAZAR_ERADU_EXPRESSION_SHOWN, MSG_OWN_POSE,
    MSG_SEAT_POSE,             MSG_PROMOTER_INVITE,         MSG_PROMOTER_ANSWER_SENT,
    MSG_STUDENT_ENLIST_RESULT, MSG_STUDENT_APPLY_ASK,      MSG_STUDENT_ANSWER_SENT,
    MSG_STUDENT_APPLY_RESULT,  MSG_PROMOTER_FLAGS,
    // The frame's answers, the whole room again, the boss and the notices read inline.
    MSG_ROOM_SNAPSHOT,         MSG_BOSS_STATE,              MSG_ROOM_IGNORED_VALUE,
    MSG_MONSTER_BOOK,          MSG_ACTIVE_DEGREE_CLOSED,
    // The seats' small updates and a house's furniture, baby, fairy and tasks.
    MSG_PLAYER_INFO,           MSG_MAIL_LIST,               MSG_ROOM_RING_SEED,
    MSG_ROOM_GIFT_PACK_FLAG,   MSG_SEAT_SUIT,               MSG_SEAT_BABY,
    MSG_SEAT_PET_MOOD,         MSG_PET_COMMAND_WORD,        MSG_SEAT_SPECIAL_FLAGS,
    MSG_OWN_TITLE,             MSG_BABY_STATUS,             MSG_SEAT_BABY_STATUS,
    MSG_SEAT_FAIRY_STATE,      MSG_HOUSE_TASK_STATES,
};

struct World {
    World() {
        players.AddPlayer(FuzzPlayer("p1"), true, true);
        Seat();
    }
    void Seat(bool house = false) {
        state.reset();
        room.ResetRoom();
        room.m_houseRoom          = house ? 1 : 0;
        room.m_houseRoomSet       = 2;
        room.m_houseId            = house ? 5 : -1;
        houseData.m_info.m_houseId = 5;
        for (size_t i = 0; i < seats.size(); i += 3) {
            SetText(seats[i].nickname, "p" + std::to_string(i));
            seats[i].formByte     = static_cast<uint8_t>(i % 5 == 0 ? 1 : 255);
            seats[i].teamByte     = static_cast<uint8_t>(i % 4);
            room.m_seatPlayers[i] = &seats[i];
            room.m_seatStates[i]  = SEAT_OCCUPIED;
        }
        room.m_ownSeat    = 3;
        room.m_masterSeat = 3;
        state             = std::make_unique<CStateRoom>();
        state->SetClock([] { return 1000u; });
        state->Initialize();
    }
    CPlayerInfoMgr              players;
    CRoomData                   room;
    CHouseRoomData              houseData;
    std::array<CPlayerInfo, 16> seats{};
    std::unique_ptr<CStateRoom> state;
};

}  // namespace

int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Kept for the whole run: the figures' billboards must not outlive their engine's pools at exit.
    static World& world = *new World;
    if (size < 1) {
        return 0;
    }
    const uint8_t selector = data[0];
    if (selector == 0xFF || selector == 0xFD) {
        world.Seat(selector == 0xFD);
        return 0;
    }
    const bool   anyId = selector == 0xFE && size >= 3;
    const size_t skip  = anyId ? 3 : 1;
    const uint16_t id =
        anyId ? static_cast<uint16_t>(data[1] | (data[2] << 8)) : kIds[selector % std::size(kIds)];
    CMsg msg = FuzzMessage(id, data + skip, size - skip);
    if (world.room.OnMsg(msg)) {
        msg.Clear();
        world.houseData.OnMsg(msg);
        msg.Clear();
        world.players.OnMsg(msg);
        msg.Clear();
        world.state->OnMessage(msg);
    }
    world.state->MainStep();
    world.state->OnStartButtonClick(nullptr);
    // Whatever the readers left is answered and picked as a player would.
    world.state->OnInterMotionAnswer(selector & 1 ? 3 : 4);
    world.state->QueueMenuPick(selector % 20);
    world.state->QueueKickPick(selector % 17);
    world.state->QueuePetPick(selector % 18);
    world.state->OnHouseObjectPicked(selector % 12);
    return 0;
}

}  // namespace fuzz_room_state
