#pragma once

// The ring names a couple or a pair of intimate friends may wear, by ring number 1-11. The couple
// rings are 1-10 (11 names none); intimate friends have the same ten rings in another order and
// one ring of their own. Shared by the hall, the lobby and the room.

#include <cstdint>
#include <string>

// GBK names; a number outside the table names nothing (an empty string).
const std::string& CoupleRingName(int32_t ring);
const std::string& IntimateRingName(int32_t ring);
