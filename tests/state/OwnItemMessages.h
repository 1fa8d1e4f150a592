#pragma once

// The own items as the server writes them, for the tests of the states that read the item list
// with the owned-item list: one item of a page (7001) or of the list's end (7018), and the end.

#include <cstdint>
#include <vector>

#include "MsgWriter.h"
#include "net/Msg.h"
#include "net/MsgIds.h"

struct OwnItemEntry {
    int16_t     kind  = 0;
    int32_t     code  = 0;
    int16_t     count = 1;
    uint8_t     worn  = 0;
    const char* name  = "item";
};

// Kind, code, count, a byte, no validity, a byte, the name, level limit 1, worn.
inline void WriteOwnItem(MsgWriter& msg, const OwnItemEntry& item) {
    const int16_t levelLimit = 1;
    msg.i16(item.kind).i32(item.code).i16(item.count).u8(0).str("").u8(0).str(item.name);
    msg.i16(levelLimit).u8(item.worn);
}

// The item list's end (7018): a zero, the new-mail hint, then the items.
inline CMsg OwnItemListEnd(uint8_t mailHint, const std::vector<OwnItemEntry>& items) {
    MsgWriter msg(MSG_ITEM_LIST_APPEND);
    msg.i32(0).u8(mailHint).i32(static_cast<int32_t>(items.size()));
    for (const OwnItemEntry& item : items) {
        WriteOwnItem(msg, item);
    }
    return msg.Get();
}
