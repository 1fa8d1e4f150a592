#pragma once

// The ring names a couple or a pair of intimate friends may wear, by ring number 1-11. The couple
// rings are 1-10 (11 names none); intimate friends have the same ten rings in another order and
// one ring of their own. Shared by the hall, the lobby and the room. The room's two play rings
// are named by their ring bits.

#include <cstdint>
#include <string>

// GBK names; a number outside the table names nothing (an empty string).
const std::string& CoupleRingName(int32_t ring);
const std::string& IntimateRingName(int32_t ring);

// The name of a play ring by its bit (1, 16, 256, 0x10000, 0x100000, 0x1000000); empty for
// any other value.
const std::string& PlayRingName(uint32_t bit);
