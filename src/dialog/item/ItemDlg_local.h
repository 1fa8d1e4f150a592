#pragma once

// What the inventory's topic files share.

#include "gamedata/PlayerInfo.h"
#include "gamedata/PlayerInfoMgr.h"

namespace itemdlg {

inline CPlayerInfo* LocalPlayer() {
    return g_pPlayerInfoMgr != nullptr ? g_pPlayerInfoMgr->GetLocalPlayer() : nullptr;
}

}  // namespace itemdlg
