#pragma once

// A seat's outfit as the room's server writes it, for the room states' tests: the seat and two
// bytes, four empty values, then the count (the list's length unless given, to write a bad count)
// and the item codes.

#include <cstdint>
#include <initializer_list>

#include "net/Msg.h"
#include "net/MsgIds.h"

inline CMsg Outfit(uint8_t seat, std::initializer_list<int32_t> items, int32_t count = -1) {
    CMsg msg(MSG_ROOM_OUTFIT);
    for (const uint8_t b : {seat, uint8_t{2}, uint8_t{1}}) {
        MsgWriteByte(msg, b);
    }
    for (int32_t i = 0; i < 4; ++i) {
        const int32_t none = 0x7FFFFFFF;
        msg.WriteData(&none, 4);
    }
    const int32_t n = count >= 0 ? count : static_cast<int32_t>(items.size());
    msg.WriteData(&n, 4);
    for (const int32_t code : items) {
        msg.WriteData(&code, 4);
    }
    return msg;
}
