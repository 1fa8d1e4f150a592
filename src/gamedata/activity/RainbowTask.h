#pragma once

// The rainbow task's state (63301), which the hall, the room and the shared house receive alike:
// one reader puts it into the player manager, and the screens only decide what they open.

#include <array>
#include <cstdint>

#include "gamedata/player/PlayerInfoMgr.h"

class CMsg;

enum class RainbowTaskOutcome {
    Stored,         // result 0: the values are kept; the rainbow task dialog opens afresh
    DatabaseError,  // result -1: "数据库错误"
    Nothing,        // any other result, or a short reply (logged)
};

// Reads 63301 whole (i32 result; result 0: four u8, three i32). Result 0 stores colour, accepted,
// ring, stage, bonus, red count and cooldown minutes in the player manager's rainbow state, with
// `now` (ms) as the cooldown start.
RainbowTaskOutcome ApplyRainbowTask(CMsg& msg, uint32_t now);
// The reply as every screen takes it: true when the task is stored and the rainbow dialog is to
// open afresh (an open one makes way for it); a database error is told in a box.
bool RainbowTaskOpensDialog(CMsg& msg, uint32_t now);
// The seven values 63301 carries, in its order.
inline std::array<int32_t, 7> RainbowValues(const RainbowState& s) {
    return {s.colour, s.accepted, s.ring, s.stage, s.bonus, s.redCount, s.cooldownMinutes};
}
