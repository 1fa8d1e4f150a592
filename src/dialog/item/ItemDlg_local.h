#pragma once

// What the inventory's topic files share.

#include <algorithm>
#include <cstdint>

#include "gamedata/PlayerInfo.h"
#include "gamedata/PlayerInfoMgr.h"

namespace itemdlg {

// The local player's record; named apart from the other files' helpers, since the merged build
// units see this namespace wherever an item file opened it.
inline CPlayerInfo* OwnRecord() {
    return g_pPlayerInfoMgr != nullptr ? g_pPlayerInfoMgr->GetLocalPlayer() : nullptr;
}

// A balance moved by an amount the server sent, held inside 32 bits.
inline int32_t AddMoney(int32_t balance, int64_t amount) {
    return static_cast<int32_t>(
        std::clamp<int64_t>(int64_t{balance} + amount, INT32_MIN, INT32_MAX));
}

}  // namespace itemdlg
