#pragma once

// Shared by the family shop's topic files: the categories' control and picture names and small
// helpers over the screen's named controls (each does nothing for a control that is not there).

#include <cstdint>
#include <string>

#include "2DControl/CtlButton.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/CtlNumLabel.h"
#include "state/hall/StateCommunityHall_local.h"

namespace familyshop {

inline constexpr const char* PICTURE_FOLDER = "FamilyShop\\";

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

inline Ctl2D::CCtlLabel* Label(const std::string& name) {
    return dynamic_cast<Ctl2D::CCtlLabel*>(hall::Find(name));
}
inline void SetText(const std::string& name, const std::string& text) {
    if (Ctl2D::CCtlLabel* const label = Label(name)) {
        label->SetText(text);
    }
}
inline void SetNumber(const std::string& name, int32_t value) {
    Ctl2D::CCtlEventSink* const control = hall::Find(name);
    if (auto* const digits = dynamic_cast<Ctl2D::CCtlNumLabel*>(control)) {
        digits->SetSignedNumber(value);
    } else if (auto* const label = dynamic_cast<Ctl2D::CCtlLabel*>(control)) {
        label->SetNumber(value);
    }
}
inline Ctl2D::CCtl3StateButton* Check(const std::string& name) {
    return dynamic_cast<Ctl2D::CCtl3StateButton*>(hall::Find(name));
}
inline void SetChecked(const std::string& name, bool checked) {
    if (Ctl2D::CCtl3StateButton* const button = Check(name)) {
        button->SetChecked(checked);
    }
}
inline bool IsChecked(const std::string& name) {
    const Ctl2D::CCtl3StateButton* const button = Check(name);
    return button != nullptr && button->IsChecked();
}
inline std::string Row(const char* format, int32_t row) {
    return hall::Named(format, row);
}

}  // namespace familyshop
