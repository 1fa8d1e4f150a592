// The ranking panel's order: every dancer by score, or the teams by their sums with each
// member beside its leader.

#include <algorithm>

#include "state/gameplay/StateGameplay_Session.h"

namespace {

// Team values are compared by the first being at least the second: ties go to the earlier
// featured seat.
struct RankedTeam {
    size_t   featured = 0;  // index into the featured seats
    uint8_t  slot     = PLAY_NO_SLOT;
    uint8_t  team     = 0;
    uint64_t value    = 0;
};

}  // namespace

void CPlaySession::UpdateRanking() {
    if (giftRevealA || giftRevealB) {
        return;
    }
    auto&      ranks = ranking.slotRanks;
    const auto score = [this](size_t slot) { return slots[slot] ? slots[slot]->score : 0u; };
    // Solo: the higher scores, then the equal scores of lower slots, go before.
    for (size_t i = 0; i < PLAY_SEATS; ++i) {
        uint8_t rank = 0;
        for (size_t j = 0; j < PLAY_SEATS && slots[i]; ++j) {
            if (slots[j] && (score(j) > score(i) || (j < i && score(j) == score(i)))) {
                ++rank;
            }
        }
        ranks[i] = rank;
    }
    if (ranking.teamMode != 0) {
        RankTeams();
    }
}

void CPlaySession::RankTeams() {
    auto&                   ranks = ranking.slotRanks;
    std::vector<RankedTeam> teams;
    bool                    missing = false;
    for (size_t k = 0; k < PLAY_TEAMS; ++k) {
        const int32_t seat   = leaders.featured[k];
        CDancer*      leader = DancerAtSeat(seat);
        if (leader == nullptr) {
            missing = true;
            continue;
        }
        RankedTeam entry{k, seatSlot[size_t(seat)], leader->team, 0};
        for (const auto& dancer : slots) {
            entry.value += dancer && dancer->team == leader->team ? dancer->score : 0;
        }
        teams.push_back(entry);
    }
    // Three teams need three leaders; without one the room ranks as pairs for the song's rest.
    if (ranking.teamMode == 3 && missing) {
        ranking.teamMode = 1;
    }
    const uint8_t mode = ranking.teamMode;
    if (mode == 3 && rules.room.gameKind == 8) {
        for (RankedTeam& entry : teams) {
            entry.value = slots[entry.slot]->score;
        }
    }
    if (mode != 3 && teams.size() > 2) {
        teams.resize(2);
    }
    std::stable_sort(teams.begin(), teams.end(),
                     [](const RankedTeam& a, const RankedTeam& b) { return a.value > b.value; });
    // The leaders' places: pairs and three pairs leave a row for each partner, threes two.
    const uint8_t stride = mode == 2 ? 3 : 2;
    for (size_t place = 0; place < teams.size(); ++place) {
        const RankedTeam& team           = teams[place];
        const uint8_t     lead           = uint8_t(place * stride);
        ranking.teamRanks[team.featured] = uint32_t(place);
        ranks[team.slot]                 = lead;
        std::vector<uint8_t> members;
        for (uint8_t slot = 0; slot < PLAY_SEATS; ++slot) {
            if (slots[slot] && slot != team.slot && slots[slot]->team == team.team) {
                members.push_back(slot);
            }
        }
        if (mode != 2) {
            for (uint8_t slot : members) {
                ranks[slot] = uint8_t(lead + 1);
            }
            continue;
        }
        std::stable_sort(members.begin(), members.end(), [this](uint8_t a, uint8_t b) {
            return slots[a]->score > slots[b]->score;
        });
        for (size_t m = 0; m < members.size() && m < 2; ++m) {
            ranks[members[m]] = uint8_t(place * 3 + 1 + m);
        }
    }
}

void CPlaySession::RefreshRankPanel() {
    if (!replayPlaying) {
        UpdateRanking();
    }
    PlayCall(hooks.refreshRankPanel);
}

std::array<PlayRankRow, 6> CPlaySession::RankRows() const {
    std::array<PlayRankRow, 6> rows{};
    for (uint8_t seat = 0; seat < PLAY_SEATS; ++seat) {
        const uint8_t slot = seatSlot[seat];
        if (slot >= PLAY_SEATS || !slots[slot] || ranking.slotRanks[slot] >= rows.size()) {
            continue;
        }
        rows[ranking.slotRanks[slot]] = {seat, slots[slot]->score, seat == rules.room.ownSeat};
    }
    return rows;
}

std::optional<PlayOwnRank> CPlaySession::OwnRank() const {
    const PlayRoom& room = rules.room;
    const uint8_t   own  = OwnSlot();
    if (rules.spectator || own >= PLAY_SEATS || !slots[own] || room.gameKind == 1 ||
        room.showTime != 0 || room.keyMode == 6 || room.subKind == 2) {
        return std::nullopt;
    }
    if (room.teamLayout == 0) {
        return PlayOwnRank{ranking.slotRanks[own] + 1u, dancerCount};
    }
    PlayOwnRank result{ranking.slotRanks[own] + 1u, 0};
    bool        found = false;
    for (size_t k = 0; k < PLAY_TEAMS; ++k) {
        const CDancer* leader = DancerAtSeat(leaders.featured[k]);
        if (leader == nullptr) {
            continue;
        }
        ++result.count;
        if (!found && leader->team == slots[own]->team) {
            result.rank = ranking.teamRanks[k] + 1;
            found       = true;
        }
    }
    return result;
}
