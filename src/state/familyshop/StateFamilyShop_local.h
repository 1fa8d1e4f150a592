#pragma once

// Shared by the family shop's topic files: the categories' control and picture names and the
// dialog layer's helpers over the screen's named controls (each does nothing for a control that
// is not there).

#include <cstdint>
#include <string>

#include "2DControl/CtlLabel.h"
#include "dialog/LayerControls.h"
#include "state/hall/StateCommunityHall_local.h"

namespace familyshop {

inline constexpr const char* PICTURE_FOLDER = "FamilyShop\\";

// The screen's named controls.
using layerctl::Check;
using layerctl::EditText;
using layerctl::Find;
using layerctl::IsChecked;
using layerctl::Named;
using layerctl::SetEditText;
using layerctl::SetLabelText;
using layerctl::SetNumber;

// Per category 1..6 (index 0 is category 1).
struct Category {
    const char* tab;        // the grid tab
    const char* rowMark;    // "%d": row 1..4
    const char* picture;    // "%d": item index + 1
    const char* nameLabel;  // in the preview panel; null for the props
    const char* marker;     // the hidden marker check box; null for the props
    const char* preview;    // "%d": index + 1; null for the props
    int32_t     previews;   // preview labels in the layout
};
inline constexpr Category CATEGORIES[] = {
    {"CBSignIn_InFS", "LBSnSignIn_%d", "FamilyShop\\SignIn_small\\check%d.png", "LBSignIn",
     "CBSignIn", "LBFamCheckIn%d", 4},
    {"CBMessageBoard_InFS", "LBSnMesBd_%d", "FamilyShop\\Message_small\\message%d.png",
     "LBMessageBoard", "CBMessageBoard", "LBFamBBS%d", 4},
    {"CBAffiche_InFS", "LBSnAffiche_%d", "FamilyShop\\Affiche_small\\affiche%d.png", "LBAffiche",
     "CBAffiche", "LBAffiche%d", 2},
    {"CBClock_InFS", "LBSnClock_%d", "FamilyShop\\Clock_small\\clock%d.png", "LBClock", "CBClock",
     "LBClock%d", 2},
    {"CBCashBox_InFS", "LBSnCashBox_%d", "FamilyShop\\CashBox_small\\bank%d.png", "LBCashBox",
     "CBCashBox", "LBFamFortune%d", 2},
    {"CBProp_InFS", "LBSnProp_%d", "FamilyShop\\Prop_small\\prop%d.png", nullptr, nullptr, nullptr,
     0},
};

}  // namespace familyshop
