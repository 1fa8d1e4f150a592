#pragma once

// Shared by the family centre's topic files: the screen's named controls (the dialog layer's
// helpers, which do nothing for a control that is not there) and the few settings they take.

#include <cstdint>
#include <string>

#include "2DControl/CtlLabel.h"
#include "2DControl/CtlListCtrl.h"
#include "dialog/LayerControls.h"
#include "gamedata/player/PlayerInfo.h"
#include "state/hall/StateCommunityHall_local.h"

namespace familycenter {

inline constexpr const char* PICTURE_FOLDER    = "FamilyCenter\\";
inline constexpr int32_t     STATE_FAMILY_ROOM = 24;
inline constexpr int32_t     FAMILY_ANSWER_OK  = 1;  // the server's yes to a family request
inline constexpr int32_t     FLAG_LATER        = 0;  // a send that may wait for the frame's end

// The screen's named controls.
using layerctl::Check;
using layerctl::EditText;
using layerctl::Find;
using layerctl::Is;
using layerctl::IsChecked;
using layerctl::SetEditText;
using layerctl::SetLabelText;
using layerctl::SetNumber;
using layerctl::SetPicture;

// A formal member of the family named in the record (not an applicant). The profile carries the
// has-family byte; the formal flag is kept for the screens that set it.
inline bool IsFormalMember(const CPlayerInfo& player) {
    return player.isFormalMember != 0 || player.hasFamily != 0;
}

// A level as the family lists show it: "???" for none, "S%d" above 195, else the number.
std::string LevelText(int32_t level);

}  // namespace familycenter
