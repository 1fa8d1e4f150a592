#pragma once

// A seat's outfit as the room's server writes it, for the room states' tests: the seat and two
// bytes, four empty values, then the count (the list's length unless given, to write a bad count)
// and the item codes.

#include <cstdint>
#include <initializer_list>

#include "MsgWriter.h"
#include "net/Msg.h"
#include "net/MsgIds.h"

inline CMsg Outfit(uint8_t seat, std::initializer_list<int32_t> items, int32_t count = -1) {
    const int32_t none = 0x7FFFFFFF;
    return MsgWriter(MSG_ROOM_OUTFIT)
        .u8s({seat, 2, 1})
        .i32s({none, none, none, none})
        .i32(count >= 0 ? count : static_cast<int32_t>(items.size()))
        .i32s(items)
        .Get();
}
