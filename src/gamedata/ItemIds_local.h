#pragma once

// Item ids that several game-data files single out.

#include <cstdint>

// The loudspeakers, whose counts the player's record keeps.
constexpr int32_t ITEM_SMALL_SPEAKER = 100000;
constexpr int32_t ITEM_BIG_SPEAKER   = 100140;
