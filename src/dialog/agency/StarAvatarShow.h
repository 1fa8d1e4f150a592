#pragma once

// A star's figure on an avatar show control, for the agency's dialogs and its state.

struct CVevivStarInfo;
namespace Ctl2D {
class CCtlAvtShow;
}

// Dresses a star figure and hands it to the control; false when it could not be built.
bool BuildStarAvatarShow(Ctl2D::CCtlAvtShow& show, const CVevivStarInfo& star);
