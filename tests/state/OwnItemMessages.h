#pragma once

// The own items as the server writes them, for the tests of the states that read the item list
// with the owned-item list: one item of a page (7001) or of the list's end (7018), and the end.

#include <cstdint>
#include <vector>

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
inline void WriteOwnItem(CMsg& msg, const OwnItemEntry& item) {
    const int16_t levelLimit = 1;
    msg.WriteData(&item.kind, 2).WriteData(&item.code, 4).WriteData(&item.count, 2);
    MsgWriteByte(msg, 0);
    msg << "";
    MsgWriteByte(msg, 0);
    msg << item.name;
    msg.WriteData(&levelLimit, 2);
    MsgWriteByte(msg, item.worn);
}

// The item list's end (7018): a zero, the new-mail hint, then the items.
inline CMsg OwnItemListEnd(uint8_t mailHint, const std::vector<OwnItemEntry>& items) {
    CMsg          msg(MSG_ITEM_LIST_APPEND);
    const int32_t zero = 0, count = static_cast<int32_t>(items.size());
    msg.WriteData(&zero, 4);
    MsgWriteByte(msg, mailHint);
    msg.WriteData(&count, 4);
    for (const OwnItemEntry& item : items) {
        WriteOwnItem(msg, item);
    }
    return msg;
}
