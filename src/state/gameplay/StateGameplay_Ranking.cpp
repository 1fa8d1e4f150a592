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
    // Holds the sum of the team's scores, which RankTeams may replace with the leader's own score.
    // At 64 bits it does not wrap as the signed 32-bit sums of PlayLoverRanking do.
    uint64_t value    = 0;
};

// The rank of `slot` among the slots of `in` that have a score.
int32_t RankAmong(const std::array<std::optional<uint32_t>, PLAY_SEATS>& scores,
                  const std::array<bool, PLAY_SEATS>& in, size_t slot) {
    // The slot must have a score, since it is read unchecked. Equal scores rank by lower slot, so
    // no two slots of the group share a rank: scores 500, 700, 500 in slots 0, 1, 2 give ranks 1,
    // 0, 2.
    int32_t rank = 0;
    for (size_t j = 0; j < PLAY_SEATS; ++j) {
        if (in[j] && scores[j] &&
            (*scores[j] > *scores[slot] || (j < slot && *scores[j] == *scores[slot]))) {
            ++rank;
        }
    }
    return rank;
}

// A rank outside the seats, such as the -1 of an unranked slot, becomes PLAY_NO_SLOT rather than
// being narrowed to a byte.
uint8_t RankByte(int32_t rank) {
    return rank < 0 || rank >= int32_t(PLAY_SEATS) ? PLAY_NO_SLOT : uint8_t(rank);
}

}  // namespace

// A slot without a score keeps the rank the caller passed in, so `ranks` must be initialised
// beforehand.
void PlayScoreRanks(const std::array<std::optional<uint32_t>, PLAY_SEATS>& scores,
                    std::array<int32_t, PLAY_SEATS>&                    ranks) {
    std::array<bool, PLAY_SEATS> all;
    all.fill(true);
    for (size_t slot = 0; slot < PLAY_SEATS; ++slot) {
        if (scores[slot]) {
            ranks[slot] = RankAmong(scores, all, slot);
        }
    }
}

// Starts from the last result and overwrites what the current scores decide, so a slot that lost
// its score keeps its old ranks. The steps build on each other: ranks within mats and keyboards,
// one joint solo order, a leader for each couple, then the rows by team mode.
PlayLoverRanks PlayLoverRanking(const PlayLoverRankInput& in, PlayLoverRanks last) {
    PlayLoverRanks out = last;
    out.ordinary       = false;
    std::array<bool, PLAY_SEATS> mat{}, keys{};
    for (size_t slot = 0; slot < PLAY_SEATS; ++slot) {
        if (in.scores[slot]) {
            (in.inputs[slot] == 0 ? mat : keys)[slot] = true;
        }
    }
    size_t onMats = 0;
    for (size_t slot = 0; slot < PLAY_SEATS; ++slot) {
        if (mat[slot]) {
            out.mat[slot] = RankAmong(in.scores, mat, slot);
        } else if (keys[slot]) {
            out.keyboard[slot] = RankAmong(in.scores, keys, slot);
        }
    }
    // Counts the carried ranks too, so a mat slot without a score now still holds its place ahead
    // of the keyboards.
    for (size_t slot = 0; slot < PLAY_SEATS; ++slot) {
        onMats += out.mat[slot] != -1 ? 1 : 0;
    }
    for (size_t slot = 0; slot < PLAY_SEATS; ++slot) {
        // Mat dancers come first and keyboard dancers follow. With two on mats, the best keyboard
        // dancer (rank 0) gets solo rank 2. A slot with neither rank keeps its last solo rank.
        out.solo[slot] = out.mat[slot] != -1 ? out.mat[slot]
                         : out.keyboard[slot] != -1 ? int32_t(onMats) + out.keyboard[slot]
                                                    : out.solo[slot];
    }
    // Each couple is led by its male partner unless the female ranks strictly better.
    std::array<uint8_t, PLAY_TEAMS> featured{PLAY_NO_SLOT, PLAY_NO_SLOT, PLAY_NO_SLOT};
    for (size_t c = 0; c < PLAY_TEAMS; ++c) {
        // Couples are stored as slot pairs, the female first. A partner without a score cannot
        // lead, and if neither qualifies the couple features nobody.
        const uint8_t f = in.couples[2 * c], m = in.couples[2 * c + 1];
        const bool    fCounts = f < PLAY_SEATS && in.scores[f] && out.solo[f] != -1;
        const bool    mHere   = m < PLAY_SEATS && in.scores[m].has_value();
        uint8_t       leader  = PLAY_NO_SLOT;
        if (mHere && (!fCounts || (out.solo[m] != -1 && out.solo[m] <= out.solo[f]))) {
            leader = m;
        } else if (fCounts) {
            leader = f;
        }
        // Team numbers start at 1, so the 0 of a leaderless couple fails the range test below. If
        // two couples carry the same team, the later one's leader replaces the earlier.
        const uint8_t team = leader < PLAY_SEATS ? in.teams[leader] : 0;
        if (team >= 1 && team <= PLAY_TEAMS) {
            featured[team - 1] = leader;
        }
    }
    // Leaders are packed in team order without gaps. If just teams 1 and 3 have one, team 3's
    // leader sits at index 1, and teamRanks below uses these packed indices, not team numbers.
    out.featured.fill(PLAY_NO_SLOT);
    size_t packed = 0;
    for (uint8_t slot : featured) {
        if (slot != PLAY_NO_SLOT) {
            out.featured[packed++] = slot;
        }
    }
    PlayRanking& ranking = out.ranking;
    ranking.teamMode     = in.teamMode;
    // Sums the scored slots on the leader's team. A total of 3000000000 turns into -1294967296 and
    // so ranks below any positive sum.
    const auto sum       = [&in](uint8_t leader) {
        int64_t total = 0;
        for (size_t slot = 0; slot < PLAY_SEATS; ++slot) {
            total += in.scores[slot] && in.teams[slot] == in.teams[leader] ? *in.scores[slot] : 0;
        }
        return int32_t(uint32_t(total));  // the sums compare as signed 32-bit values
    };
    // Puts the leader's partners on the row after the leader's. Featured slots are skipped so that
    // a leader's own rank is not overwritten.
    const auto members = [&](uint8_t leader, uint8_t leaderRank) {
        for (uint8_t slot = 0; slot < PLAY_SEATS; ++slot) {
            if (slot != leader && in.scores[slot] && in.teams[slot] == in.teams[leader] &&
                std::find(out.featured.begin(), out.featured.end(), slot) == out.featured.end()) {
                ranking.slotRanks[slot] = uint8_t(leaderRank + 1);
            }
        }
    };
    switch (in.teamMode) {
        case 0:
            for (size_t slot = 0; slot < PLAY_SEATS; ++slot) {
                if (in.scores[slot]) {
                    ranking.slotRanks[slot] = RankByte(out.solo[slot]);
                }
            }
            break;
        case 1: {
            // Without a leader nothing is written, and the ranks of the last call stand.
            if (packed == 0) {
                break;
            }
            if (packed == 1) {
                ranking.slotRanks[out.featured[0]] = 0;
                ranking.teamRanks[0]               = 0;
                members(out.featured[0], 0);
                break;
            }
            // A tie goes to the lower team. With sums 900 and 900 the first leader takes row 0 and
            // its partner row 1, the second pair rows 2 and 3. A third packed leader is not placed
            // here.
            const bool    firstWins = sum(out.featured[0]) >= sum(out.featured[1]);
            const uint8_t a = firstWins ? 0 : 2, b = firstWins ? 2 : 0;
            ranking.slotRanks[out.featured[0]] = a;
            ranking.slotRanks[out.featured[1]] = b;
            ranking.teamRanks[0]               = firstWins ? 0 : 1;
            ranking.teamRanks[1]               = firstWins ? 1 : 0;
            members(out.featured[0], a);
            members(out.featured[1], b);
            break;
        }
        case 3: {
            // Three pairs cannot be ordered without three leaders. The mode drops to 1 and
            // `ordinary` reports it, but this call leaves the carried ranks as they are.
            if (packed < PLAY_TEAMS) {
                ranking.teamMode = 1;
                out.ordinary     = true;
                break;
            }
            std::array<size_t, PLAY_TEAMS> order{0, 1, 2};
            std::stable_sort(order.begin(), order.end(), [&](size_t x, size_t y) {
                return sum(out.featured[x]) > sum(out.featured[y]);
            });
            // Sums 100, 300, 200 give the order 1, 2, 0: the leaders take rows 4, 0, 2 and
            // teamRanks becomes 2, 0, 1. slotRanks is indexed by slot, teamRanks by featured
            // index.
            for (size_t place = 0; place < PLAY_TEAMS; ++place) {
                const uint8_t leader          = out.featured[order[place]];
                ranking.slotRanks[leader]     = uint8_t(2 * place);
                ranking.teamRanks[order[place]] = uint32_t(place);
                members(leader, uint8_t(2 * place));
            }
            break;
        }
        default:
            break;  // threes keep their ranks
    }
    return out;
}

PlayRankPanel PlayRoundRankPanel(const std::array<bool, PLAY_SEATS>&                    seated,
                                 const std::array<uint8_t, PLAY_SEATS + 1>&             seatSlot,
                                 const std::array<std::optional<uint32_t>, PLAY_SEATS>& scores,
                                 const std::array<int32_t, PLAY_SEATS>& ranks, uint32_t dancers,
                                 uint8_t ownSeat) {
    PlayRankPanel panel;
    for (uint8_t seat = 0; seat < PLAY_SEATS; ++seat) {
        if (!seated[seat]) {
            continue;
        }
        const uint8_t slot = seatSlot[seat];
        if (slot >= PLAY_SEATS) {
            return panel;  // the rows after it wait for the next refresh, none is emptied
        }
        const int32_t rank = ranks[slot];
        // The range test must come before the rank is used as a row index; soloRanks can hold a
        // value carried over from an earlier refresh.
        if (!scores[slot] || rank < 0 || rank >= int32_t(PLAY_SEATS)) {
            continue;
        }
        panel.draw[size_t(rank)] = PlayRankRowDraw::Fill;
        panel.rows[size_t(rank)] = {seat, *scores[slot], seat == ownSeat};
    }
    // Rows past the dancer count are marked for emptying unless a seat filled them above. With
    // four dancers this starts at row index 4.
    for (size_t row = dancers; row < PLAY_SEATS; ++row) {
        if (panel.draw[row] == PlayRankRowDraw::Keep) {
            panel.draw[row] = PlayRankRowDraw::EmptyIfNamed;
        }
    }
    return panel;
}

std::array<std::optional<uint32_t>, PLAY_SEATS> CPlaySession::RankRoundSlots() {
    std::array<std::optional<uint32_t>, PLAY_SEATS> scores;
    for (size_t slot = 0; slot < PLAY_SEATS; ++slot) {
        if (slots[slot]) {
            scores[slot] = slots[slot]->score;
        }
    }
    PlayScoreRanks(scores, soloRanks);
    // Empty slots are copied as well, with whatever solo rank they last had, so readers must check
    // that the slot is occupied.
    for (size_t slot = 0; slot < PLAY_SEATS; ++slot) {
        ranking.slotRanks[slot] = RankByte(soloRanks[slot]);
    }
    return scores;
}

void CPlaySession::UpdateRoundRankPanel() {
    // Ranking must run first: it refreshes soloRanks, which the panel is built from along with the
    // same scores.
    const auto scores = RankRoundSlots();
    PlayCall(hooks.drawRankPanel, PlayRoundRankPanel(seatPlayers, seatSlot, scores, soloRanks,
                                                     dancerCount, rules.room.ownSeat));
}

void CPlaySession::UpdateRanking() {
    // While either gift reveal flag is set, the ranks stay frozen as they were.
    if (giftRevealA || giftRevealB) {
        return;
    }
    if (PlayRoundKind(rules.room.gameKind)) {
        // The rounds rank the slots by score alone; no teams, no own rank.
        RankRoundSlots();
        return;
    }
    auto&      ranks = ranking.slotRanks;
    const auto score = [this](size_t slot) { return slots[slot] ? slots[slot]->score : 0u; };
    // Solo: the higher scores, then the equal scores of lower slots, go before.
    for (size_t i = 0; i < PLAY_SEATS; ++i) {
        // An empty slot ends up with rank 0, the same as the best dancer, so a rank means
        // something just for an occupied slot.
        uint8_t rank = 0;
        for (size_t j = 0; j < PLAY_SEATS && slots[i]; ++j) {
            if (slots[j] && (score(j) > score(i) || (j < i && score(j) == score(i)))) {
                ++rank;
            }
        }
        ranks[i] = rank;
    }
    // Team ranks are written over the solo ones, so a slot that RankTeams does not place keeps its
    // solo rank.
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
        // The featured index is stored because skipped leaders and the sort below move entries
        // away from position k.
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
    // Read after the fallback above, so a room that has just lost its third leader is already
    // ranked as pairs here.
    const uint8_t mode = ranking.teamMode;
    // In this kind the partner's score does not count: a leader with 600 beats a leader with 500
    // whose partner has 400.
    if (mode == 3 && rules.room.gameKind == 8) {
        for (RankedTeam& entry : teams) {
            entry.value = slots[entry.slot]->score;
        }
    }
    // The cut comes before the sort, so a third leader is dropped by featured order, whatever the
    // team's score.
    if (mode != 3 && teams.size() > 2) {
        teams.resize(2);
    }
    std::stable_sort(teams.begin(), teams.end(),
                     [](const RankedTeam& a, const RankedTeam& b) { return a.value > b.value; });
    // The leaders' places: pairs and three pairs leave a row for each partner, threes two.
    const uint8_t stride = mode == 2 ? 3 : 2;
    for (size_t place = 0; place < teams.size(); ++place) {
        const RankedTeam& team           = teams[place];
        // Stride 2 puts the leaders on rows 0, 2, 4 and stride 3 on rows 0 and 3.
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
        // Places at most two partners, the better score first. For the second team (place 1) the
        // leader has row 3 and the partners rows 4 and 5.
        for (size_t m = 0; m < members.size() && m < 2; ++m) {
            ranks[members[m]] = uint8_t(place * 3 + 1 + m);
        }
    }
}

void CPlaySession::RefreshRankPanel() {
    const uint8_t kind = rules.room.gameKind;
    if (PlayRoundKind(kind) || kind == 2 || PlayKindWithoutDancers(kind)) {
        // Nothing is drawn for these kinds while loading, and kinds without dancers never get a
        // panel.
        if (phase == PLAY_PHASE_LOADING || PlayKindWithoutDancers(kind)) {
            return;
        }
        if (kind == 2) {
            PlayCall(hooks.refreshLoverRankPanel);
        } else {
            UpdateRoundRankPanel();
        }
        return;
    }
    // During a replay the ranks are not recomputed here; the panel is refreshed from those already
    // held.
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
        // If two seats share a rank, the later seat takes the row. Rows without a seat keep their
        // default value.
        rows[ranking.slotRanks[slot]] = {seat, slots[slot]->score, seat == rules.room.ownSeat};
    }
    return rows;
}

std::optional<PlayOwnRank> CPlaySession::OwnRank() const {
    const PlayRoom& room = rules.room;
    const uint8_t   own  = OwnSlot();
    if (rules.spectator || own >= PLAY_SEATS || !slots[own] || room.gameKind == 1 ||
        room.gameKind == 7 ||
        room.showTime != 0 || room.keyMode == 6 || room.subKind == 2) {
        return std::nullopt;
    }
    if (room.teamLayout == 0) {
        return PlayOwnRank{ranking.slotRanks[own] + 1u, dancerCount};
    }
    // The own slot rank is a fallback for when no leader present shares the own team.
    PlayOwnRank result{ranking.slotRanks[own] + 1u, 0};
    bool        found = false;
    for (size_t k = 0; k < PLAY_TEAMS; ++k) {
        const CDancer* leader = DancerAtSeat(leaders.featured[k]);
        if (leader == nullptr) {
            continue;
        }
        // Counting goes on after the own team is found, so the total covers all leaders present. A
        // stored team rank of 1 among three leaders reads as 2 of 3.
        ++result.count;
        if (!found && leader->team == slots[own]->team) {
            result.rank = ranking.teamRanks[k] + 1;
            found       = true;
        }
    }
    return result;
}
