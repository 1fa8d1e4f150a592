#pragma once

// What the message fuzz targets share: the message an input carries, a player record to stand
// for the local player the readers look up, and a bound on what earlier inputs leave behind.

#include <cstddef>
#include <cstdint>

#include "gamedata/item/MyItemList.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/social/MailCache.h"
#include "net/Msg.h"

// The message `id` with `bodyBytes` bytes of `body`, rewound to the start of its body for a
// reader. A body past the largest frame leaves the message bad and empty.
inline CMsg FuzzMessage(uint16_t id, const uint8_t* body, size_t bodyBytes) {
    CMsg msg(id);
    msg.WriteData(body, bodyBytes);
    msg.Clear();
    return msg;
}

// A player record with the given nickname and everything else as a new record has it.
inline CPlayerInfo FuzzPlayer(const char* nickname) {
    CPlayerInfo player;
    SetText(player.nickname, nickname);
    return player;
}

// Dress rows of two hands and a one-piece, for the readers that place worn items by part kind.
constexpr const char* FUZZ_DRESS_ROWS =
    "16569 a_man_hand.x\n17379 b_man_hand.x\n15001 c_woman_one.x\n";

// The own items and the mails that earlier inputs keep adding to, emptied past 4096 entries.
inline void KeepFuzzListsSmall(CMyItemList& items, CMailCache& mails) {
    if (items.items.size() > 4096) {
        items.items.clear();
    }
    if (mails.Count() > 4096) {
        mails.Clear();
    }
}
