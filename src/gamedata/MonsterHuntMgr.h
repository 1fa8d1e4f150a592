#pragma once

// The monster-hunting manager, as far as pet models need it: the default items of a tamed
// monster. The hunting screens and their messages come with their own subsystem.

#include <cstdint>

#include "PlayerInfo.h"

class CMonsterHuntMgr {
public:
    static constexpr int32_t FIRST_MONSTER = 1000145;
    static constexpr int32_t LAST_MONSTER  = 1000167;

    // Empties the pet's 13 default items; a monster's hair slot (1) shows the monster itself.
    static void FillPetDefaults(CAvatarInfo& pet) {
        for (int32_t& code : pet.baseItems) {
            code = ITEM_CODE_EMPTY;
        }
        if (pet.kind >= FIRST_MONSTER && pet.kind <= LAST_MONSTER) {
            pet.baseItems[1] = pet.kind + 50891;
        }
    }
};
