// The match's dancers: their places in the solo row and the team sides, the leader of a solo
// match, the ranks of the dancers and the teams, and the replay's game-info block.

#include <algorithm>

#include "state/gameplay/StateGameplay.h"
#include "state/gameplaymatch/StateGameplayMatch.h"

namespace {

struct MatchXZ {
    float x, z;
};

// The match's solo rows differ from the dance play's: the master stands at the centre of five.
constexpr MatchXZ kMatchSolo[6][6] = {
    {{-25, 0}},
    {{-25, 0}, {-50, 50}},
    {{-25, 0}, {-50, 50}, {50, 50}},
    {{-25, 0}, {-50, 50}, {50, 50}, {0, 50}},
    {{0, 0}, {-100, 50}, {100, 50}, {-50, 50}, {50, 50}},
    {{-25, 0}, {-100, 50}, {100, 50}, {-50, 50}, {50, 50}, {0, 50}},
};

struct MatchSides {
    uint32_t sides, rows;
    MatchXZ  place[3][3];
};
constexpr MatchSides kMatchSides[3] = {
    {3, 2, {{{-25, 0}, {-75, 50}}, {{25, 0}, {75, 50}}, {{0, 0}, {0, 0}}}},
    {2, 3, {{{-60, 0}, {-90, 50}, {-30, 50}}, {{60, 0}, {30, 50}, {90, 50}}}},
    {3, 2, {{{-60, 0}, {-100, 50}}, {{20, 0}, {-20, 50}}, {{100, 0}, {60, 50}}}},
};

Vec3 MatchAt(const MatchXZ& p) {
    return {p.x, 0.0f, p.z};
}

}  // namespace

std::optional<Vec3> MatchSoloPlace(uint32_t count, uint32_t place) {
    if (count < 1 || count > PLAY_SEATS || place >= count) {
        return std::nullopt;
    }
    return MatchAt(kMatchSolo[count - 1][place]);
}

std::optional<Vec3> MatchTeamPlace(uint8_t teamKind, uint32_t side, uint32_t row) {
    if (teamKind < 1 || teamKind > 3) {
        return std::nullopt;
    }
    const MatchSides& s = kMatchSides[teamKind - 1];
    if (side >= s.sides || row >= s.rows) {
        return std::nullopt;
    }
    return MatchAt(s.place[side][row]);
}

MatchDancerPlan PlanMatchDancers(const MatchDancerPlanInput& in) {
    MatchDancerPlan plan;
    uint32_t        count = 0;
    for (const bool seated : in.seated) {
        count += seated ? 1 : 0;
    }
    uint32_t                nextPlace = 1;
    std::array<uint8_t, 4>  sideOfTeam{MATCH_NO_SIDE, MATCH_NO_SIDE, MATCH_NO_SIDE, MATCH_NO_SIDE};
    std::array<uint32_t, 4> placed{};
    std::array<bool, 3>     sideHeld{};
    const uint32_t          sides =
        in.teamKind >= 1 && in.teamKind <= 3 ? kMatchSides[in.teamKind - 1].sides : 0;
    for (uint8_t seat = 0; seat < PLAY_SEATS; ++seat) {
        if (!in.seated[seat]) {
            continue;
        }
        MatchDancerPlace& place = plan.seats[seat];
        place.slot              = uint8_t(plan.dancers++);
        if (in.teamKind == 0 || in.teamKind > 3) {
            const uint32_t k = seat == in.masterSeat ? 0 : nextPlace++;
            place.position   = MatchSoloPlace(count, std::min(k, count - 1)).value_or(Vec3{});
            continue;
        }
        const uint8_t team = in.teams[seat];
        if (team < 1 || team > 3) {
            continue;  // no side for a team byte the formations do not know
        }
        uint8_t side = sideOfTeam[team];
        if (side == MATCH_NO_SIDE) {
            const bool anyHeld = sideHeld[0] || sideHeld[1] || sideHeld[2];
            if (!anyHeld) {
                side = 0;
            } else {
                for (uint8_t s = 1; s < sides; ++s) {
                    if (!sideHeld[s]) {
                        side = s;
                        break;
                    }
                }
            }
            if (side == MATCH_NO_SIDE) {
                continue;
            }
            sideOfTeam[team]           = side;
            sideHeld[side]             = true;
            plan.leaderSeats[team - 1] = seat;
        }
        if (const std::optional<Vec3> at = MatchTeamPlace(in.teamKind, side, placed[team])) {
            place.position = *at;
        }
        ++placed[team];
        place.side = side;
    }
    if (in.teamKind == 0 && in.masterSeat < PLAY_SEATS && in.seated[in.masterSeat]) {
        plan.leaderSeats[0] = in.masterSeat;
    }
    return plan;
}

int32_t PickMatchLeader(const std::array<std::optional<uint32_t>, PLAY_SEATS>& aliveScores,
                        int32_t                                                current) {
    int32_t best = -1;
    for (int32_t seat = 0; seat < int32_t(PLAY_SEATS); ++seat) {
        if (aliveScores[size_t(seat)] &&
            (best < 0 || *aliveScores[size_t(seat)] > *aliveScores[size_t(best)])) {
            best = seat;
        }
    }
    if (best >= 0 && current >= 0 && current < int32_t(PLAY_SEATS) &&
        aliveScores[size_t(current)] &&
        *aliveScores[size_t(current)] == *aliveScores[size_t(best)]) {
        return current;
    }
    return best;
}

namespace {

// Rank among the present slots of one rank group: higher scores first, equal scores by slot.
int32_t MatchRankWithin(const MatchRankInput& in, size_t slot) {
    int32_t rank = 0;
    for (size_t other = 0; other < PLAY_SEATS; ++other) {
        if (!in.present[other] || in.rankGroups[other] != in.rankGroups[slot] || other == slot) {
            continue;
        }
        if (in.scores[other] > in.scores[slot] ||
            (in.scores[other] == in.scores[slot] && other < slot)) {
            ++rank;
        }
    }
    return rank;
}

bool MatchHasLeader(const MatchRankInput& in, size_t i) {
    const int32_t slot = in.leaderSlots[i];
    return slot >= 0 && slot < int32_t(PLAY_SEATS) && in.present[size_t(slot)];
}

}  // namespace

MatchRanks RankMatchDancers(const MatchRankInput& in) {
    MatchRanks out;
    out.teamKind      = in.teamKind;
    int32_t groupZero = 0;
    for (size_t slot = 0; slot < PLAY_SEATS; ++slot) {
        groupZero += in.present[slot] && in.rankGroups[slot] == 0 ? 1 : 0;
    }
    for (size_t slot = 0; slot < PLAY_SEATS; ++slot) {
        if (in.present[slot]) {
            const int32_t within = MatchRankWithin(in, slot);
            out.rank[slot]       = in.rankGroups[slot] == 0 ? within : within + groupZero;
        }
    }
    if (out.teamKind == 3 &&
        !(MatchHasLeader(in, 0) && MatchHasLeader(in, 1) && MatchHasLeader(in, 2))) {
        out.teamKind = 1;
    }
    if (out.teamKind == 0 || out.teamKind > 3) {
        for (size_t slot = 0; slot < PLAY_SEATS; ++slot) {
            if (in.present[slot]) {
                out.slotRank[slot] = uint8_t(out.rank[slot]);
            }
        }
        return out;
    }
    // The leaders by score, strictly: on equal scores the earlier leader goes first.
    std::vector<size_t> leaders;
    const size_t        count = out.teamKind == 3 ? 3 : 2;
    for (size_t i = 0; i < count; ++i) {
        if (MatchHasLeader(in, i)) {
            leaders.push_back(i);
        }
    }
    std::stable_sort(leaders.begin(), leaders.end(), [&](size_t a, size_t b) {
        return in.scores[size_t(in.leaderSlots[a])] > in.scores[size_t(in.leaderSlots[b])];
    });
    const uint32_t         stride = out.teamKind == 2 ? 3 : 2;
    std::array<int32_t, 3> leaderPosition{-1, -1, -1};
    for (size_t place = 0; place < leaders.size(); ++place) {
        const size_t team                          = leaders[place];
        out.teamPlace[team]                        = int32_t(place);
        leaderPosition[team]                       = int32_t(place * stride);
        out.slotRank[size_t(in.leaderSlots[team])] = uint8_t(place * stride);
    }
    for (size_t team = 0; team < 3; ++team) {
        if (leaderPosition[team] < 0) {
            continue;
        }
        std::vector<size_t> members;
        for (size_t slot = 0; slot < PLAY_SEATS; ++slot) {
            if (in.present[slot] && in.teams[slot] == team + 1 &&
                int32_t(slot) != in.leaderSlots[team]) {
                members.push_back(slot);
            }
        }
        std::stable_sort(members.begin(), members.end(),
                         [&](size_t a, size_t b) { return in.scores[a] > in.scores[b]; });
        for (size_t m = 0; m < members.size(); ++m) {
            const int32_t offset     = out.teamKind == 2 ? int32_t(m) + 1 : 1;
            out.slotRank[members[m]] = uint8_t(leaderPosition[team] + offset);
        }
    }
    return out;
}

std::array<uint8_t, 188> BuildMatchGameInfo(const MatchGameInfo& info) {
    PlayGameInfo play;
    play.random       = info.random;
    play.scene        = info.scene;
    play.players      = info.players;
    play.song         = info.song;
    play.ownSeat      = info.ownSeat;
    play.songSeconds  = info.songSeconds;
    play.extra        = uint32_t(info.measures);
    play.difficulty   = info.difficulty;
    play.listSelector = info.inputDevice;
    play.gameKind     = 3;  // a match
    play.teamLayout   = info.teamKind;
    play.roomName     = info.roomName;
    play.speedIndex   = info.speedIndex;
    play.date         = info.date;
    play.beatLength   = uint32_t(info.msPerBeat);
    return BuildPlayGameInfo(play);
}

bool MatchChatMovesUp(uint8_t noteDirection, uint8_t notePadPos) {
    return noteDirection == 1 || (noteDirection == 2 && notePadPos != 0);
}
