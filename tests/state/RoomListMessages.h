#pragma once

// The room-list messages as the server writes them, for the room-list lobby's and the hall's
// tests: a room of the list with every field at hand, a list in one part, and the two replies.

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
};

inline void WriteRoom(MsgWriter& msg, const Room& r) {
    const int32_t song = 3;
    msg.u8(r.number).u8(r.state).str(r.name).u8(r.badge).i32(r.value);
    msg.u8s({r.password, r.keyboard, r.rawKind, r.teamMode, r.style, r.players, r.males, r.most});
    msg.i32(song).u8(1);
}

inline CMsg RoomList(const std::vector<Room>& rooms, uint8_t more = 0) {
    MsgWriter msg(MSG_ROOM_LIST);
    msg.i32(static_cast<int32_t>(rooms.size())).u8(more);
    for (const Room& r : rooms) {
        WriteRoom(msg, r);
    }
    return msg.Get();
}

// A join (3003) or create (2005) reply; a refused join carries its reason.
inline CMsg Reply(uint16_t id, int32_t result, int32_t reason = 0) {
    return result != 0 && id == MSG_ROOM_ENTER_REPLY ? IntsMsg(id, {result, reason})
                                                     : IntsMsg(id, {result});
}
