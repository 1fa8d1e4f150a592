#pragma once

// The activity prizes the server grants during a song, kept until the result rows show them;
// the room empties the list at the next game's start. The prize screens come with activities.

#include <cstdint>
#include <vector>

struct ActPrize {
    int32_t kind = 0, value = 0;
    uint8_t a = 0, b = 0;
};

// More prizes than game phases is a server gone wrong: the list keeps this many.
constexpr size_t ACT_PRIZE_PENDING_MAX = 64;

class CActPrizeMgr {
public:
    // False, and the prize dropped, once the list is full.
    bool AddPending(const ActPrize& prize) {
        if (pending.size() >= ACT_PRIZE_PENDING_MAX) {
            return false;
        }
        pending.push_back(prize);
        return true;
    }
    void ClearPending() { pending.clear(); }
    // The beat battle keeps at most a pair: an even kind starts the list again; an odd one
    // joins a lone even one, takes a lone odd one's place or the second place of a pair; a
    // negative odd kind, and anything once more than two wait, is dropped.
    void AddPendingPair(const ActPrize& prize) {
        if (prize.kind % 2 == 0) {
            pending.assign(1, prize);
        } else if (prize.kind < 0 || pending.size() > 2) {
            return;
        } else if (pending.empty() || (pending.size() == 1 && pending[0].kind % 2 == 0)) {
            pending.push_back(prize);
        } else {
            pending.back() = prize;
        }
    }

    std::vector<ActPrize> pending;
};
