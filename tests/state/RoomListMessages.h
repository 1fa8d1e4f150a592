#pragma once

// The room-list messages as the server writes them, for the room-list lobby's and the hall's
// tests: a room of the list with every field at hand, a list in one part, and the two replies.

#include <cstdint>
#include <vector>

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

inline void WriteRoom(CMsg& msg, const Room& r) {
    const int32_t song = 3;
    MsgWriteByte(msg, r.number);
    MsgWriteByte(msg, r.state);
    msg << r.name;
    MsgWriteByte(msg, r.badge);
    msg.WriteData(&r.value, 4);
    for (const uint8_t b : {r.password, r.keyboard, r.rawKind, r.teamMode, r.style, r.players,
                            r.males, r.most}) {
        MsgWriteByte(msg, b);
    }
    msg.WriteData(&song, 4);
    MsgWriteByte(msg, 1);
}

inline CMsg RoomList(const std::vector<Room>& rooms, uint8_t more = 0) {
    CMsg          msg(MSG_ROOM_LIST);
    const int32_t count = static_cast<int32_t>(rooms.size());
    msg.WriteData(&count, 4);
    MsgWriteByte(msg, more);
    for (const Room& r : rooms) {
        WriteRoom(msg, r);
    }
    msg.Clear();
    return msg;
}

// A join (3003) or create (2005) reply; a refused join carries its reason.
inline CMsg Reply(uint16_t id, int32_t result, int32_t reason = 0) {
    CMsg msg(id);
    msg.WriteData(&result, 4);
    if (result != 0 && id == MSG_ROOM_ENTER_REPLY) {
        msg.WriteData(&reason, 4);
    }
    msg.Clear();
    return msg;
}
