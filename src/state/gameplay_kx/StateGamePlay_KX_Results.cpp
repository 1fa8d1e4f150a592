// What the beat-battle state reads of the server's echoes and result, and the small rules it
// applies to them: the readers take a whole message or nothing, the result rows go in the
// dialog's order, and the rank board ranks the dancers by score and by team.

#include <algorithm>

#include "net/Msg.h"
#include "platform/LogMgr.h"
#include "state/gameplay_kx/StateGamePlay_KX_local.h"

namespace {

// Decodes the server's judgement echoes, score bonuses and final result into plain structs, and
// works out display orders from scores and ranks without touching the play state. KxRead copies as
// many bytes as its target holds, so the field types and the order of the reads are the message
// format. KXReadGameResult does not fill an entry's team, and KXOrderResultRows groups by it, so
// the team has to be set between the two. KXRankDancers works from its input alone and can be
// called again whenever scores change.
template <typename T>
void KxRead(CMsg& msg, T& value) {
    msg.ReadData(&value, sizeof(value));
}

}  // namespace

std::optional<KXJudgeEcho> KXReadJudgeEcho(CMsg& msg) {
    KXJudgeEcho e;
    uint8_t     skip8  = 0;
    uint16_t    skip16 = 0;
    KxRead(msg, e.seat);
    // Values that are not kept must still be read, one or two bytes each, because that is what
    // moves the read position on. Leaving one out would shift all the fields after it.
    KxRead(msg, skip8);
    KxRead(msg, skip8);
    KxRead(msg, e.finishReady);
    KxRead(msg, skip8);
    KxRead(msg, skip8);
    KxRead(msg, skip8);
    KxRead(msg, skip16);
    KxRead(msg, e.shownMove);
    KxRead(msg, e.score);
    KxRead(msg, e.level);
    KxRead(msg, e.grade);
    KxRead(msg, e.halfBar);
    KxRead(msg, e.streak);
    KxRead(msg, skip8);
    KxRead(msg, skip8);
    KxRead(msg, e.offsetBits);
    if (msg.IsBad()) {
        return std::nullopt;
    }
    return e;
}

// The fields come in another order than in the dancer's echo, with the score after the streak, so
// the two readers cannot share their sequence.
std::optional<KXPetEcho> KXReadPetEcho(CMsg& msg) {
    KXPetEcho e;
    uint8_t   skip8 = 0;
    KxRead(msg, e.seat);
    KxRead(msg, e.shownMove);
    KxRead(msg, skip8);
    KxRead(msg, e.grade);
    KxRead(msg, e.halfBar);
    KxRead(msg, e.streak);
    KxRead(msg, e.score);
    KxRead(msg, e.offsetBits);
    if (msg.IsBad()) {
        return std::nullopt;
    }
    return e;
}

std::optional<std::vector<KXScoreBonus>> KXReadScoreBonus(CMsg& msg) {
    uint8_t n = 0;
    KxRead(msg, n);
    // The count is one byte, so at most 255 entries are made before the message is known to be
    // complete. A count of 0 gives an empty list, which is a valid answer and differs from
    // nullopt.
    std::vector<KXScoreBonus> bonuses(n);
    for (KXScoreBonus& b : bonuses) {
        KxRead(msg, b.seat);
        KxRead(msg, b.value);
        KxRead(msg, b.action);
        KxRead(msg, b.expression);
    }
    if (msg.IsBad()) {
        return std::nullopt;
    }
    return bonuses;
}

std::optional<KXGameResult> KXReadGameResult(CMsg& msg, uint8_t subMode) {
    uint32_t n = 0;
    KxRead(msg, n);
    // The count is 32 bits wide and sizes the vector below, so it is checked for a short message
    // and against the seat limit before anything is allocated.
    if (msg.IsBad()) {
        return std::nullopt;
    }
    if (n > KX_RESULT_MAX) {
        MRV_LOG_WARNING(
            "the beat-battle result (4083) has %u entries, more than the %u seats: "
            "ignored",
            n, KX_RESULT_MAX);
        return std::nullopt;
    }
    // In sub-modes 7 and 8 each entry carries three more pet fields ahead of its last value. The
    // caller's sub-mode must match the one the result was sent for, or every entry after the first
    // would be read from the wrong place.
    const bool   pet = subMode == 7 || subMode == 8;
    KXGameResult result;
    result.entries.resize(n);
    for (KXResultEntry& e : result.entries) {
        KxRead(msg, e.seat);
        for (int32_t& column : e.columns) {
            KxRead(msg, column);
        }
        KxRead(msg, e.score);
        KxRead(msg, e.rank);
        KxRead(msg, e.pictureA);
        KxRead(msg, e.pictureB);
        KxRead(msg, e.experience);
        KxRead(msg, e.valueA);
        KxRead(msg, e.levelsGained);
        KxRead(msg, e.valueB);
        KxRead(msg, e.valueC);
        KxRead(msg, e.flagD);
        for (int32_t& value : e.valuesEFG) {
            KxRead(msg, value);
        }
        if (pet) {
            KxRead(msg, e.petValue);
            KxRead(msg, e.petIndex);
            KxRead(msg, e.petExperience);
        }
        KxRead(msg, e.valueH);
    }
    KxRead(msg, result.flag);
    if (msg.IsBad()) {
        return std::nullopt;
    }
    return result;
}

// Sorts each team by itself and then joins the teams. Team 0 goes first if it has rows; otherwise
// the teams whose best rank is 1 or 2 lead. If team 2's best rank is 1 and team 1's is 2, the rows
// are team 2, team 1, team 3.
std::vector<KXResultEntry> KXOrderResultRows(std::vector<KXResultEntry> entries) {
    std::array<std::vector<KXResultEntry>, 4> teams;
    for (KXResultEntry& e : entries) {
        // An entry with a team above 3 gets no row, so the result can be shorter than the input.
        if (e.team < teams.size()) {
            teams[e.team].push_back(std::move(e));
        }
    }
    // Ranks ascend; equal ranks by descending score; the order found otherwise.
    for (auto& team : teams) {
        std::stable_sort(team.begin(), team.end(),
                         [](const KXResultEntry& a, const KXResultEntry& b) {
                             return a.rank != b.rank ? a.rank < b.rank : a.score > b.score;
                         });
    }
    std::vector<KXResultEntry> rows;
    std::array<bool, 4>        taken{};
    const auto                 take = [&](size_t t) {
        for (KXResultEntry& e : teams[t]) {
            rows.push_back(std::move(e));
        }
        // The entries have been moved out, so the flag keeps the later loops from adding the same
        // team again as empty shells.
        taken[t] = true;
    };
    if (!teams[0].empty()) {
        take(0);
    } else {
        // 255 marks an empty team and can match neither 1 nor 2. The best ranks are noted before
        // any team is taken, while the front entries are still intact.
        std::array<uint8_t, 4> best{255, 255, 255, 255};
        for (size_t t = 1; t < 4; ++t) {
            best[t] = teams[t].empty() ? 255 : teams[t].front().rank;
        }
        for (const uint8_t m : {uint8_t{1}, uint8_t{2}}) {
            for (size_t t = 1; t < 4; ++t) {
                if (!taken[t] && best[t] == m) {
                    take(t);
                }
            }
        }
    }
    // The teams left over follow in number order whatever their best rank is.
    for (size_t t = 1; t < 4; ++t) {
        if (!taken[t]) {
            take(t);
        }
    }
    return rows;
}

bool KXEchoAddsScore(uint8_t subMode, uint8_t teamLayout) {
    return subMode == 0 || subMode == 1 || subMode == 7 || subMode == 8 || teamLayout != 0;
}

KXRankBoard KXRankDancers(const KXRankInput& in) {
    KXRankBoard   board;
    // The count bounds every index into the scores, groups and ranks below, so a value outside the
    // seat range is cut here once.
    const int32_t count = std::clamp(in.count, 0, static_cast<int32_t>(KX_PLAYER_SEATS_N));
    for (int32_t p = 0; p < count; ++p) {
        int32_t rank = 0;
        for (int32_t q = 0; q < count; ++q) {
            // The rank is the number of dancers ahead, and on equal scores the lower position
            // counts as ahead, so no two dancers share a rank. Scores 500, 700, 500 give ranks 1,
            // 0, 2.
            rank += in.scores[q] > in.scores[p] || (q < p && in.scores[q] == in.scores[p]) ? 1 : 0;
        }
        board.ranks[p] = rank;
    }
    board.teamLayout = in.teamLayout;
    const auto valid = [count](int32_t position) { return position >= 0 && position < count; };
    if (in.teamLayout == 0) {
        for (int32_t p = 0; p < count; ++p) {
            board.shown[p] = static_cast<uint8_t>(board.ranks[p]);
        }
        return board;
    }
    // Each team's mates: the leader's value + 1, or in teams of three by score behind it.
    const auto mates = [&](size_t g, uint8_t leaderValue, bool ofThree) {
        std::vector<int32_t> members;
        for (int32_t p = 0; p < count; ++p) {
            if (in.group[p] == g && p != in.leaders[g]) {
                members.push_back(p);
            }
        }
        if (!ofThree) {
            for (const int32_t p : members) {
                board.shown[p] = static_cast<uint8_t>(leaderValue + 1);
            }
            return;
        }
        std::stable_sort(members.begin(), members.end(),
                         [&](int32_t a, int32_t b) { return in.scores[a] > in.scores[b]; });
        // The team's place must be set before this runs. For place 1 the two mates get 1 * 3 + 1 =
        // 4 and 5, just behind the leader's 3. Only two mates are numbered; a further one keeps
        // its initial value.
        const int32_t place = board.teamPlaces[g];
        for (size_t i = 0; i < members.size() && i < 2; ++i) {
            board.shown[members[i]] = static_cast<uint8_t>(place * 3 + 1 + static_cast<int32_t>(i));
        }
    };
    if (in.teamLayout == 3) {
        if (!valid(in.leaders[0]) || !valid(in.leaders[1]) || !valid(in.leaders[2])) {
            // Three teams need three leaders. With one missing, the board is ranked again as
            // layout 1, which cannot come back here, and the returned board carries layout 1 too.
            KXRankInput two = in;
            two.teamLayout  = 1;
            return KXRankDancers(two);
        }
        std::array<size_t, 3> order{0, 1, 2};
        std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
            return in.scores[in.leaders[a]] > in.scores[in.leaders[b]];
        });
        for (size_t i = 0; i < 3; ++i) {
            const size_t g             = order[i];
            board.teamPlaces[g]        = static_cast<int32_t>(i);
            // Teams of two take two values each: the leaders get 0, 2 and 4 in order of score and
            // their mates 1, 3 and 5. On equal scores the lower group goes first.
            const auto value           = static_cast<uint8_t>(i * 2);
            board.shown[in.leaders[g]] = value;
            mates(g, value, false);
        }
        return board;
    }
    const bool    three = in.teamLayout == 2;
    const int32_t a = in.leaders[0], b = in.leaders[1];
    if (!valid(a) || !valid(b)) {
        // With one leader left, that team takes first place unopposed. With none, the check below
        // fails as well and only the ranks are filled in.
        const size_t g = valid(a) ? 0 : 1;
        if (valid(in.leaders[g])) {
            board.shown[in.leaders[g]] = 0;
            board.teamPlaces[g]        = 0;
            mates(g, 0, three);
        }
        return board;
    }
    const int32_t scoreA            = in.family ? in.teamScoreA : in.scores[a];
    const int32_t scoreB            = in.family ? in.teamScoreB : in.scores[b];
    // A tie makes the second group the loser. In a family battle the team scores decide, so a
    // leader with fewer points can still stand first.
    const size_t  loser             = scoreB < scoreA ? 1 : scoreA < scoreB ? 0 : 1;
    const size_t  winner            = 1 - loser;
    board.teamPlaces[winner]        = 0;
    board.teamPlaces[loser]         = 1;
    board.shown[in.leaders[winner]] = 0;
    // The losing leader starts after the whole winning team: at 3 behind 0, 1, 2 in teams of
    // three, or at 2 behind 0 and 1 in pairs.
    board.shown[in.leaders[loser]]  = three ? 3 : 2;
    mates(winner, 0, three);
    mates(loser, board.shown[in.leaders[loser]], three);
    return board;
}
