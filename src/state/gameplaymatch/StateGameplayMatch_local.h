#pragma once

// Shared by the match play states' topic files.

#include <cstdint>

namespace gameplaymatch {

constexpr int32_t  STATE_ROOM_ID = 6;
constexpr uint8_t  LAST_ROUND    = 4;
constexpr uint8_t  NO_ROUND      = 255;
constexpr uint8_t  ITEM_BATTLE   = 5;
constexpr uint8_t  KEY_MODE_SWAP = 2;  // reverse keys: the note settings are reported
constexpr uint32_t ROUND_EVENT   = 10;
constexpr uint32_t MUSIC_EVENT   = 4;

}  // namespace gameplaymatch
