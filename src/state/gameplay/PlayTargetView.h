#pragma once

// The item target views of the dance play and the match: each seat's figure waits hidden in its
// view, in the player's own skin tone; an item that lands on the seat shows it in the item's face
// playing the item's motion once.

#include <cstdint>

class CPlayerInfo;
namespace Ctl2D {
class CCtlAvtShow;
}

void DressItemTargetView(Ctl2D::CCtlAvtShow* view, const CPlayerInfo& player);
// Nothing without a dressed view or a player.
void PlayItemOnTargetView(Ctl2D::CCtlAvtShow* view, const CPlayerInfo* player, uint8_t item);
