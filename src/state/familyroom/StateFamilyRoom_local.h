#pragma once

// Shared by the clubhouse's topic files: the screen's named controls (the hall's helpers, which
// do nothing for a control that is not there), the furniture's control names and the texts.

#include <cstdint>
#include <string>

#include "2DControl/CtlButton.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/CtlListCtrl.h"
#include "2DControl/CtlStatic.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "net/Msg.h"
#include "platform/Gbk.h"
#include "state/hall/StateCommunityHall_local.h"
#include "system/UIPicMgr.h"

namespace familyroom {

inline constexpr const char* PICTURE_FOLDER = "FamilyRoom\\";
inline constexpr uint32_t    SUPER_COLOUR   = 0xFFFF7600;

// The controls of each furniture type, "%d" the style.
inline constexpr const char* FURNITURE_CONTROL[] = {"BnFamCheckIn%d", "BnFamBBS%d", "affiche%d",
                                                    "clockshow%d", "BnFamFortune%d"};

// A field of a reply; zero past the end, which marks the message bad.
template <typename T>
T Read(CMsg& msg) {
    T value{};
    msg.ReadData(&value, sizeof value);
    return value;
}
// A text field kept to at most `maxBytes`, cut on a whole character.
inline std::string ReadText(CMsg& msg, size_t maxBytes) {
    std::string text;
    msg >> text;
    return GbkTruncate(text, maxBytes);
}

inline Ctl2D::CCtlLabel* Label(const std::string& name) {
    return dynamic_cast<Ctl2D::CCtlLabel*>(hall::Find(name));
}
inline void SetText(const std::string& name, const std::string& text) {
    if (Ctl2D::CCtlLabel* const label = Label(name)) {
        label->SetText(text);
    }
}
inline std::string TextOfLabel(const std::string& name) {
    const Ctl2D::CCtlLabel* const label = Label(name);
    return label != nullptr ? label->GetText() : std::string();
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
inline void SetChecked(const std::string& name, bool checked) {
    if (auto* const button = dynamic_cast<Ctl2D::CCtl3StateButton*>(hall::Find(name))) {
        button->SetChecked(checked);
    }
}
inline bool IsShown(const std::string& name) {
    const Ctl2D::CCtlEventSink* const control = hall::Find(name);
    return control != nullptr && control->IsShownFlag();
}
inline Ctl2D::CCtlReportList* List(const std::string& name) {
    return dynamic_cast<Ctl2D::CCtlReportList*>(hall::Find(name));
}
inline void StartEffect(const char* name) {
    hall::Restart(hall::FindEffect(name));
}

// A level as the family lists show it: "???" for none (0xFFFF), "S%d" from 196, else the number.
inline std::string OrderText(int32_t value) {
    if (value == 0xFFFF || value == -1) {
        return "???";
    }
    return value >= 196 ? "S" + std::to_string(value - 195) : std::to_string(value);
}

}  // namespace familyroom
