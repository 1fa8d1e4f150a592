#pragma once

// The own summary panel's labels that the hall's lobby page, the room-list lobby and the match
// lobby fill alike from the local record, and the game keys its device gives. A label the layout
// does not have is passed over.

#include <cstdint>
#include <string>

class CPlayerInfo;
namespace Ctl2D {
class CCtlAvtShow;
}

void SetPanelLabel(const char* name, const std::string& text);
// The experience, the three moneys and Y (shown up to 99999).
void FillPanelMoney(const CPlayerInfo& player);
// The dance and beat-battle records and the level-80 rank, brought up to date first.
void FillPanelRecords(CPlayerInfo& player);
// Only the chosen device's input codes become game keys: the keyboard's or the dance mat's.
void FilterOwnDeviceKeys(const CPlayerInfo& player);
// The player's figure in the panel's avatar view, dressed from the record, turned by `yaw` and
// moving in `motion`; a figure that cannot be built is logged (`screen` names where) and the
// view stays as it was.
void ShowPanelFigure(Ctl2D::CCtlAvtShow* view, const CPlayerInfo& player, float yaw,
                     int32_t motion, const char* screen);
