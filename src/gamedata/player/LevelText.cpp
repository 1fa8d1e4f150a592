/*
 * Turns a level into display text or an emblem number, testing hidden first, then rising ranges:
 * 196 gives "S1".
 */
#include "gamedata/player/LevelText.h"

LevelLook LevelLookOf(int32_t level, bool hidden) {
    LevelLook look;
    if (hidden) {
        look.text = "???";
    } else if (level <= LEVEL_PLAIN_LAST) {
        look.text = std::to_string(level);
    } else if (level <= LEVEL_EMBLEM_LAST) {
        look.emblem = level;
    } else {
        look.text = "S" + std::to_string(level - LEVEL_EMBLEM_LAST);
    }
    return look;
}
