#pragma once

// What the room record's files share: the wire values of its messages, read whole into plain
// values before any of them is applied.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "RoomData.h"
#include "gamedata/house/HouseRoomData.h"
#include "gamedata/player/PlayerInfo.h"
#include "net/Msg.h"

template <class T>
T RoomRead(CMsg& msg) {
    T value{};
    msg.ReadData(&value, sizeof value);
    return value;
}

inline std::string RoomReadText(CMsg& msg) {
    std::string text;
    msg >> text;
    return text;
}

struct RoomBlockWire {
    uint8_t     roomNumber = ROOM_NONE;
    uint8_t     ownSeat    = 0;
    uint8_t     ownTeam    = 0;
    std::string roomName;
    uint8_t     roomSetKind    = 0;
    int32_t     song           = 0;
    int32_t     beatBattleSong = 0;
    int32_t     keyMusicSong   = 0;
    int32_t     newLeanSong    = 0;
    int32_t     scene          = 0;
    uint32_t    formation      = 0;
    uint8_t     rawRoomKind    = 0;
    uint8_t     beatBattleVariant = 0;
    uint8_t     teamMode       = 0;
    uint8_t     huntSubMode    = 0;
    uint8_t     playStyle      = 0;
    uint8_t     difficulty     = 0;
    uint8_t     masterSeat     = 0;
    uint8_t     levelRange     = ROOM_NONE;
    uint8_t     bpmRange       = ROOM_NONE;
    uint8_t     keyMusicLevelRange = ROOM_NONE;

    // The house part; its pot level, pots and photo belong to the house record.
    uint8_t     houseRoom       = 0;
    HouseRoomPart housePart;
    int32_t     houseId         = -1;
    bool          houseIdOnWire   = false;  // 2005 carries none
    uint8_t     houseValueA     = 0;
    uint8_t     houseRoomSet    = 0;
    int32_t     houseWallpaper  = 0;
    int32_t     houseDecoration = 0;
    std::string houseTitle;
};

struct RoomSeatWire {
    CPlayerInfo                  fresh;  // fields read before the record is found
    std::array<int32_t, 4>       baseParts{};  // base parts 2, 3, 4 and 6
    std::vector<int32_t>         worn;
    int32_t                      petId = -1;
    std::unique_ptr<CAvatarInfo> pet;
    int32_t                      babyId = -1;
    std::unique_ptr<CAvatarLook> baby;
    uint8_t                      angel = 0, playItemC = 0, playItemA = 0, playItemB = 0;
    bool                         hasSixSlots = false;
    std::array<int32_t, 6>       sixSlots{};
    int32_t                      seatValueI = 0;
    std::array<int32_t, 3>       statusItems{};
};

// Which message a seat record came in: their lists of special items differ a little.
enum class SeatMsg : int { Entry, Entered, Snapshot, HouseEntry, HouseEntered };
// The house messages' resident records: no team or ready byte, the admiration's place read as
// the seat profile value H, and nothing after the six-slot list.
inline bool IsHouseSeatMsg(SeatMsg kind) {
    return kind == SeatMsg::HouseEntry || kind == SeatMsg::HouseEntered;
}

// The sixteen seat entries of the entry reply and the snapshot.
struct RoomSeatEntries {
    std::array<uint8_t, ROOM_SEATS>                       seats{};
    std::array<int32_t, ROOM_SEATS>                       states{};
    std::array<std::unique_ptr<RoomSeatWire>, ROOM_SEATS> records;
};
bool RoomReadSeatEntries(CMsg& msg, RoomSeatEntries& entries, SeatMsg kind);

void RoomReadBlockRest(CMsg& msg, RoomBlockWire& block);  // from the own seat on
void RoomReadHousePart(CMsg& msg, RoomBlockWire& block, bool withHouseId);
// False when a count in the record is impossible; the message is then marked short.
bool RoomReadSeat(CMsg& msg, RoomSeatWire& record, SeatMsg kind);

// A house resident record read whole (13006 as an entry, 13007 as a newcomer) into the player
// manager's record of its nickname; null when there is no player manager.
CPlayerInfo* ApplyHouseResident(RoomSeatWire& record, SeatMsg kind);

// The six-slot list: a count, then value and slot number pairs; slots 1..6 keep their value.
// False (and the list left alone) when the count is negative or longer than the message.
bool RoomReadSixSlots(CMsg& msg, bool& present, std::array<int32_t, 6>& slots);
void RoomReadPet(CMsg& msg, CAvatarInfo& pet);
void RoomReadBaby(CMsg& msg, CAvatarLook& baby);

// Copies the modes into the names the dancer reads them by: the key mode (the play style), the
// room sub-kind and the scene id. After every room message and reset.
void RoomMirrorPlayModes(CRoomData& room);
