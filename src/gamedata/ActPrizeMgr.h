#pragma once

// The activity prizes the server grants during a song, kept until the result rows show them;
// the room empties the list at the next game's start. The prize screens come with activities.

#include <cstdint>
#include <vector>

struct ActPrize {
    int32_t kind = 0, value = 0;
    uint8_t a = 0, b = 0;
};

class CActPrizeMgr {
public:
    void AddPending(const ActPrize& prize) { pending.push_back(prize); }
    void ClearPending() { pending.clear(); }

    std::vector<ActPrize> pending;
};
