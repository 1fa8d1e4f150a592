#pragma once

// The room-list messages as the server writes them, for the room-list lobby's and the hall's
// tests: a room of the list with every field at hand, a list in one part (the lobby's records or
// the hall's with their house part), and the two replies.

#include <cstdint>
#include <vector>

#include "MsgWriter.h"
#include "net/Msg.h"
#include "net/MsgIds.h"

struct Room {
    uint8_t     number;
    uint8_t     state    = 1;
    const char* name     = "room";
    uint8_t     badge    = 0;
    int32_t     value    = 0;
    uint8_t     password = 0;
    uint8_t     rawKind  = 0;
    uint8_t     teamMode = 0;
    uint8_t     style    = 0;
    uint8_t     players  = 1;
    uint8_t     males    = 0;
    uint8_t     most     = 6;
    uint8_t     keyboard = 1;
    uint8_t     house     = 0;  // the hall's records: a shared house's waiting room
    uint8_t     houseKind = 0;
    const char* title     = "";
};

// The hall's records end with the house part: its flag, and when set the kind and title.
enum class RoomForm { Lobby, Hall };

inline void WriteRoom(MsgWriter& msg, const Room& r, RoomForm form = RoomForm::Lobby) {
    const int32_t song = 3;
    msg.u8(r.number).u8(r.state).str(r.name).u8(r.badge).i32(r.value);
    msg.u8s({r.password, r.keyboard, r.rawKind, r.teamMode, r.style, r.players, r.males, r.most});
    msg.i32(song).u8(1);
    if (form == RoomForm::Hall) {
        msg.u8(r.house);
        if (r.house != 0) {
            msg.u8(r.houseKind).str(r.title);
        }
    }
}

inline CMsg RoomList(const std::vector<Room>& rooms, uint8_t more = 0,
                     RoomForm form = RoomForm::Lobby) {
    MsgWriter msg(MSG_ROOM_LIST);
    msg.i32(static_cast<int32_t>(rooms.size())).u8(more);
    for (const Room& r : rooms) {
        WriteRoom(msg, r, form);
    }
    return msg.Get();
}

inline CMsg HallRoomList(const std::vector<Room>& rooms, uint8_t more = 0) {
    return RoomList(rooms, more, RoomForm::Hall);
}

// A join (3003) or create (2005) reply; a refused join carries its reason.
inline CMsg Reply(uint16_t id, int32_t result, int32_t reason = 0) {
    return result != 0 && id == MSG_ROOM_ENTER_REPLY ? IntsMsg(id, {result, reason})
                                                     : IntsMsg(id, {result});
}
