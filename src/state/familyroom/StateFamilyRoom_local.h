#pragma once

// Shared by the clubhouse's topic files: the screen's named controls (the dialog layer's
// helpers, which do nothing for a control that is not there), the furniture's control names and
// the texts.

#include <cstdint>
#include <string>

#include "2DControl/CtlLabel.h"
#include "2DControl/CtlListCtrl.h"
#include "dialog/LayerControls.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "net/Msg.h"
#include "platform/Gbk.h"
#include "state/hall/StateCommunityHall_local.h"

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

// The screen's named controls.
using layerctl::Check;
using layerctl::Find;
using layerctl::IsVisible;
using layerctl::LabelText;
using layerctl::SetLabelText;
using layerctl::SetPicture;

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
