#pragma once

// The 2D use animation of an item: its frame count and frame time.

#include <cstdint>

// Returns the number of frames of the item's use animation and stores its frame time in
// milliseconds; an item without an animation gives 0 frames and 0 ms.
int32_t SetItemUseAnim(int32_t itemCode, int32_t& frameTimeMs);
