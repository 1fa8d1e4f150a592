#pragma once

// The line that tells what a pet's skill does: the kind picks a group, the level a step of five
// levels (0-4, 5-9, .. 45-49, then exactly 50); past 50 a group has nothing to say. A few kinds
// have one fixed line whatever the level.

#include <cstdint>
#include <string>

class CAvatarInfo;

// UTF-8; empty when nothing applies.
const char* PetSkillTextUtf8(int32_t kind, int32_t level);
// The same in GBK, as the pet views show it.
std::string PetSkillText(int32_t kind, int32_t level);
std::string PetSkillText(const CAvatarInfo& pet);
