#pragma once

// One pet as the player records carry it (the profile reply and the full record 2038 alike):
// id, name, kind, title, shown byte, level, four values, form, thirteen worn items in their wire
// order and three values. The caller checks the count against the body first.

#include <cstddef>

#include "gamedata/player/PlayerInfo.h"

class CMsg;

// A pet on the wire at its shortest: every string empty.
constexpr size_t PET_RECORD_MIN_BYTES =
    4 + 1 + 4 + 1 + 1 + 1 + 4 + 6 + 1 + 4 * PET_ITEM_SLOTS + 1 + 8;

void ReadPetFields(CMsg& msg, CAvatarInfo& pet);
// The thirteen worn items alone, in their wire order, as other pet messages carry them too.
void ReadPetWornItems(CMsg& msg, CAvatarInfo& pet);
