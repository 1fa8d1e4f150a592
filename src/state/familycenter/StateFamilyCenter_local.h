#pragma once

// Shared by the family centre's topic files: the screen's named controls (the hall's helpers,
// which do nothing for a control that is not there) and the few settings they take.

#include <cstdint>
#include <string>

#include "2DControl/CtlButton.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/CtlListCtrl.h"
#include "2DControl/CtlNumLabel.h"
#include "2DControl/CtlStatic.h"
#include "gamedata/player/PlayerInfo.h"
#include "state/hall/StateCommunityHall_local.h"
#include "system/UIPicMgr.h"

namespace familycenter {

inline constexpr const char* PICTURE_FOLDER = "FamilyCenter\\";

inline Ctl2D::CCtlLabel* Label(const std::string& name) {
    return dynamic_cast<Ctl2D::CCtlLabel*>(hall::Find(name));
}
inline void SetText(const std::string& name, const std::string& text) {
    if (Ctl2D::CCtlLabel* const label = Label(name)) {
        label->SetText(text);
    }
}
// A page number: a number label where the layout has one, else a plain label.
inline void SetNumber(const std::string& name, int32_t value) {
    Ctl2D::CCtlEventSink* const control = hall::Find(name);
    if (auto* const digits = dynamic_cast<Ctl2D::CCtlNumLabel*>(control)) {
        digits->SetSignedNumber(value);
    } else if (auto* const label = dynamic_cast<Ctl2D::CCtlLabel*>(control)) {
        label->SetNumber(value);
    }
}
inline void SetPicture(const std::string& name, const std::string& picture) {
    auto* const target = dynamic_cast<Ctl2D::CCtlStatic*>(hall::Find(name));
    if (target == nullptr) {
        return;
    }
    const TexFrame frame = g_pUIPicMgr != nullptr ? g_pUIPicMgr->GetAnim(picture) : TexFrame{};
    const DevRect  rect{frame.left, frame.top, frame.right, frame.bottom};
    target->SetPicture(frame.texture, &rect, frame.flag != 0);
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
inline Ctl2D::CCtlReportList* List(const std::string& name) {
    return dynamic_cast<Ctl2D::CCtlReportList*>(hall::Find(name));
}
inline bool Is(const Ctl2D::CCtlEventSink* sender, const std::string& name) {
    return sender != nullptr && sender == hall::Find(name);
}
// The text of an edit box, "" without one.
std::string EditText(const std::string& name);
void        SetEditText(const std::string& name, const std::string& text);

// A formal member of the family named in the record (not an applicant). The profile carries the
// has-family byte; the formal flag is kept for the screens that set it.
inline bool IsFormalMember(const CPlayerInfo& player) {
    return player.isFormalMember != 0 || player.hasFamily != 0;
}

// A level as the family lists show it: "???" for none, "S%d" above 195, else the number.
std::string LevelText(int32_t level);

}  // namespace familycenter
