#pragma once

// Shared by the match rooms' topic files.

#include <cstdint>
#include <memory>
#include <string>

#include "2DControl/CtlLabel.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "state/hall/StateCommunityHall_local.h"

namespace matchroom {

using hall::Enable;
using hall::Find;
using hall::FindEffect;
using hall::Named;
using hall::PlaySE;
using hall::Send;
using hall::SendEmpty;
using hall::SendName;
using hall::Show;
using layerctl::SetLabelText;

constexpr uint32_t CHAT_LINE_COLOUR = 0xFF72C2FF;
constexpr uint32_t EMPTY_TITLE      = 0xFFFF80C0;
constexpr Vec3     ROOM_CAMERA_EYE{0.0f, 65.0f, -240.0f};
constexpr Vec3     ROOM_CAMERA_TARGET{0.0f, 20.0f, 200.0f};
constexpr uint8_t  OWN_CLOTHES     = 255;
constexpr uint8_t  OWN_CLOTHES_TOO = 254;

// The edge of a control's text (a label's, a list's lines): its colour and the style (1 to 3)
// the font draws it in; a missing control is skipped.
inline void SetLabelEdge(Ctl2D::CCtlStatic* control, uint32_t colour, int32_t style) {
    if (control != nullptr) {
        control->m_outlineColour = colour;
        control->m_textStyle     = style;
    }
}
inline void SetLabelEdge(const std::string& name, uint32_t colour, int32_t style) {
    SetLabelEdge(Find<Ctl2D::CCtlStatic>(name), colour, style);
}

// A modal window (a box, or a dialog that holds the screen) takes the keys and the picks.
inline bool ModalOpen() {
    return CDialogBase::UI() != nullptr &&
           (CDialogBase::UI()->GetMessageBox() != nullptr || CDialogBase::UI()->IsModal());
}

}  // namespace matchroom
