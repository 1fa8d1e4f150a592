#pragma once

// What the inventory's topic files share.

#include "gamedata/PlayerInfo.h"
#include "gamedata/PlayerInfoMgr.h"

namespace itemdlg {

// The local player's record; named apart from the other files' helpers, since the merged build
// units see this namespace wherever an item file opened it.
inline CPlayerInfo* OwnRecord() {
    return g_pPlayerInfoMgr != nullptr ? g_pPlayerInfoMgr->GetLocalPlayer() : nullptr;
}

}  // namespace itemdlg
