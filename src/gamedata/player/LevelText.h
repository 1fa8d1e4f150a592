#pragma once

// How a player's level reads wherever it is shown (player lists, the player panel): a number up
// to 190, one of five emblem pictures for 191-195, "S1".. from 196, "???" when it is hidden.

#include <cstdint>
#include <string>

constexpr int32_t LEVEL_PLAIN_LAST   = 190;
constexpr int32_t LEVEL_EMBLEM_FIRST = 191;
constexpr int32_t LEVEL_EMBLEM_LAST  = 195;
constexpr int32_t LEVEL_HIDDEN       = 0xFFFF;  // the record's level when its owner hides it

struct LevelLook {
    std::string text;        // "???", "12", "S5"; empty under an emblem
    int32_t     emblem = 0;  // 191..195 when an emblem picture stands for the level, else 0
};

LevelLook LevelLookOf(int32_t level, bool hidden);
