#pragma once

// The monster-hunting manager, as far as pet models and the dance need it: the default items of
// a tamed monster, the names of its motions and the hunter's skills. The hunting screens and
// their messages come with their own subsystem.

#include <array>
#include <cstdint>
#include <string>

#include "PlayerInfo.h"

class CMonsterHuntMgr {
public:
    static constexpr int32_t FIRST_MONSTER = 1000145;
    static constexpr int32_t LAST_MONSTER  = 1000167;
    static constexpr int32_t SKILLS        = 6;

    // Skills 0..2 choose the hunting tool, 3 and 4 the combo attacks, 5 the combo heal.
    bool SkillTest(int32_t skill) const { return skill >= 0 && skill < SKILLS && skills[skill]; }
    std::array<bool, SKILLS> skills{};

    // Empties the pet's 13 default items; a monster's hair slot (1) shows the monster itself.
    static void FillPetDefaults(CAvatarInfo& pet) {
        for (int32_t& code : pet.baseItems) {
            code = ITEM_CODE_EMPTY;
        }
        if (pet.kind >= FIRST_MONSTER && pet.kind <= LAST_MONSTER) {
            pet.baseItems[1] = pet.kind + 50891;
        }
    }

    // "<kind>_wait.mot" and kin by action; an action without a motion gives "<kind>_" alone.
    static std::string GetPetMotionName(int32_t action, int32_t kind) {
        const char* suffix = "";
        switch (action) {
        case 0: case 5: case 6: case 9: case 12: case 14: case 15: case 19: case 22:
            suffix = "wait.mot";
            break;
        case 2: suffix = "move.mot"; break;
        case 7: case 25: suffix = "beatk.mot"; break;
        case 20: case 24: suffix = "runaway.mot"; break;
        case 23: suffix = "catch.mot"; break;
        case 26: suffix = "atk.mot"; break;
        case 27: suffix = "fall.mot"; break;
        case 28: suffix = "dance.mot"; break;
        default: break;
        }
        return std::to_string(kind) + "_" + suffix;
    }
};
