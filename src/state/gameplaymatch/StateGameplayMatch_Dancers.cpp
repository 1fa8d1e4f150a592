// The match's dancers: their places in the solo row and the team sides, the leader of a solo
// match, the ranks of the dancers and the teams, and the replay's game-info block.

#include <algorithm>
#include <iterator>

#include "avatar/AvatarModel.h"
#include "avatar/Dancer.h"
#include "avatar/MotionLib.h"
#include "dialog/IUIHost.h"
#include "gamedata/room/ReplayFile.h"
#include "gamedata/room/ReplayRecorder.h"
#include "platform/Gbk.h"
#include "platform/LogMgr.h"
#include "sound/SoundMgr.h"
#include "state/IState.h"
#include "state/gameplay/StateGameplay.h"
#include "state/gameplay/StateGameplay_Dancers.h"
#include "state/gameplay/StateGameplay_Screen.h"
#include "state/gameplay/StateGameplay_Screen_local.h"
#include "state/gameplaymatch/StateGameplayMatch.h"
#include "state/gameplaymatch/StateGameplayMatch_local.h"
#include "system/BillboardSet.h"
#include "system/UIPicMgr.h"

using namespace gameplaymatch;

namespace {

// Places a match's dancers, picks their leaders, ranks dancers and teams, and runs the closing
// poses up to the results. The free functions work on plain inputs; the CStateGameplayMatch
// methods gather those from m_session and store what comes back. UpdateLeaders chooses leaders by
// score and fills leaders.featured, which RankDancers and StepMatchEnd read. BeginMatchEnd starts
// m_endStep, and repeated calls of StepMatchEnd carry it through wait, poses and idling to
// OpenResults. Seats and slots are separate numberings: a slot counts only seated dancers, and
// seatSlot and SeatOfDancer convert between the two.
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

// One team formation: place[side][row] holds ground coordinates, and row 0 is the side's front
// place. Only the first sides by rows entries count; the rest of the 3 by 3 array is zero filling,
// so both limits must be checked before indexing.
struct MatchSides {
    uint32_t sides, rows;
    MatchXZ  place[3][3];
};
// Indexed by team kind less one. Kind 2 is two sides of three; kinds 1 and 3 have three sides of
// two.
constexpr MatchSides kMatchSides[3] = {
    {3, 2, {{{-25, 0}, {-75, 50}}, {{25, 0}, {75, 50}}, {{0, 0}, {0, 0}}}},
    {2, 3, {{{-60, 0}, {-90, 50}, {-30, 50}}, {{60, 0}, {30, 50}, {90, 50}}}},
    {3, 2, {{{-60, 0}, {-100, 50}}, {{20, 0}, {-20, 50}}, {{100, 0}, {60, 50}}}},
};

Vec3 MatchAt(const MatchXZ& p) {
    return {p.x, 0.0f, p.z};
}

}  // namespace

// The row is chosen by how many dance, so the same place moves with the count: place 1 is (-50,
// 50) among four but (-100, 50) among five. Refusing place >= count also keeps the zero-filled
// tail of a short row from being returned as a position.
std::optional<Vec3> MatchSoloPlace(uint32_t count, uint32_t place) {
    if (count < 1 || count > PLAY_SEATS || place >= count) {
        return std::nullopt;
    }
    return MatchAt(kMatchSolo[count - 1][place]);
}

// Sides and rows count from 0 and are checked against the chosen formation, not the array size:
// side 2 exists for kinds 1 and 3 but gives nothing for kind 2, and row 2 exists only for kind 2.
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

// Walks the seats in order, giving each seated dancer the next slot and then a place. In a team
// match sides go to teams as they are first met, not by team number. With kind 1 and teams 2, 1, 2
// in seats 0 to 2, team 2 takes side 0 with (-25, 0) and (-75, 50), and team 1 takes side 1 with
// (25, 0).
MatchDancerPlan PlanMatchDancers(const MatchDancerPlanInput& in) {
    MatchDancerPlan plan;
    uint32_t        count = 0;
    for (const bool seated : in.seated) {
        count += seated ? 1 : 0;
    }
    // Starts at 1 because place 0, the front of the solo row, is kept for the master wherever the
    // master sits.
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
            // When the master is not seated, k can reach count, which MatchSoloPlace would refuse;
            // the clamp keeps it within the row.
            place.position   = MatchSoloPlace(count, std::min(k, count - 1)).value_or(Vec3{});
            continue;
        }
        // The slot is already assigned here, so a dancer who gets no side below still counts and
        // still has a slot.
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
                // Side 0 went to the first team met, so the search starts at 1. In a two-sided
                // formation a third team finds nothing free and its dancers stay without a side.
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
            // Runs once per team, when its side is taken, so the first seated member in seat order
            // becomes the leader and, with placed still 0, gets the front row.
            plan.leaderSeats[team - 1] = seat;
        }
        // A team with more members than the formation has rows gets no position for the extra
        // ones, though they still carry the side.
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

// Takes scores by seat, with an empty entry for anyone who may not lead, and returns -1 when all
// are empty. The strict comparison lets the lowest seat win a tie among newcomers.
int32_t PickMatchLeader(const std::array<std::optional<uint32_t>, PLAY_SEATS>& aliveScores,
                        int32_t                                                current) {
    int32_t best = -1;
    for (int32_t seat = 0; seat < int32_t(PLAY_SEATS); ++seat) {
        if (aliveScores[size_t(seat)] &&
            (best < 0 || *aliveScores[size_t(seat)] > *aliveScores[size_t(best)])) {
            best = seat;
        }
    }
    // A sitting leader keeps the lead on equal scores. With 500, 700, 700 in seats 0 to 2 and seat
    // 2 leading, the loop finds seat 1 but seat 2 is returned; otherwise a tie would set off a
    // needless trade of places.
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

// The range test must come first, since -1 stands for no leader and would index outside present.
bool MatchHasLeader(const MatchRankInput& in, size_t i) {
    const int32_t slot = in.leaderSlots[i];
    return slot >= 0 && slot < int32_t(PLAY_SEATS) && in.present[size_t(slot)];
}

}  // namespace

// Produces two orders: rank compares dancers by score within their rank group, while slotRank
// lists them team by team, each leader followed by the members. Without teams slotRank simply
// repeats rank.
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
            // Group 0 ranks ahead of the others whatever the scores. Slots 0 to 2 with groups 0,
            // 1, 0 and scores 300, 900, 100 get ranks 0, 2, 1.
            out.rank[slot]       = in.rankGroups[slot] == 0 ? within : within + groupZero;
        }
    }
    // Three-way ranking needs all three leaders present. If one is missing the kind drops to 1,
    // which ranks only the first two entries of leaderSlots; the caller learns of it through
    // out.teamKind.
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
    // Each team takes a block of stride positions, ordered by its leader's score alone, not by a
    // team total. For kind 2, if team 2's leader has 900 and team 1's has 800, team 2 fills
    // slotRank 0 to 2 and team 1 fills 3 to 5.
    const uint32_t         stride = out.teamKind == 2 ? 3 : 2;
    std::array<int32_t, 3> leaderPosition{-1, -1, -1};
    for (size_t place = 0; place < leaders.size(); ++place) {
        const size_t team                          = leaders[place];
        out.teamPlace[team]                        = int32_t(place);
        leaderPosition[team]                       = int32_t(place * stride);
        out.slotRank[size_t(in.leaderSlots[team])] = uint8_t(place * stride);
    }
    for (size_t team = 0; team < 3; ++team) {
        // A team without a placed leader has no block, so its members' slotRank is left untouched.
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
            // Only kind 2 has two members behind a leader, so only there do they need separate
            // offsets, 1 and 2, by score. The other kinds have blocks of two, where 1 is the only
            // position after the leader.
            const int32_t offset     = out.teamKind == 2 ? int32_t(m) + 1 : 1;
            out.slotRank[members[m]] = uint8_t(leaderPosition[team] + offset);
        }
    }
    return out;
}

// Only maps the fields; BuildPlayGameInfo lays out the bytes, so a match shares the block format
// of the ordinary play. The measure count travels in extra and the input device in listSelector.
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

// Direction 1 moves the chat up whatever the pad position, direction 2 only when the pad position
// is not 0, and any other direction leaves it.
bool MatchChatMovesUp(uint8_t noteDirection, uint8_t notePadPos) {
    return noteDirection == 1 || (noteDirection == 2 && notePadPos != 0);
}

// --- the dancers in the frame -------------------------------------------------------------------

namespace {

constexpr uint32_t kMatchEndWaitMs   = 1000;
constexpr int      kMatchEndTune     = 24;
constexpr float    kMatchPoseStep    = 0.03f;
// The pose and idle numbers are motion categories, not single motions: GetRandomMotion picks
// within one by the dancer's gender.
constexpr int32_t  kMatchWinPose     = 5;
constexpr int32_t  kMatchItemWinPose = 35;
constexpr int32_t  kMatchLosePose    = 4;
constexpr int32_t  kMatchEndIdle     = 21;
constexpr int32_t  kMatchEndIdleFlying = 45, kMatchEndIdleCarried = 48;

}  // namespace

// The flags are reset only when there is a motion to play, so a failed lookup leaves the dancer in
// the current motion untouched.
void gameplaymatch::MatchPoseMotion(CDancer& dancer, CMotionResource* motion) {
    if (motion != nullptr) {
        dancer.ResetMotionFlags();
        dancer.PlayEndMotion(motion, kMatchPoseStep);
    }
}

void gameplaymatch::MatchPose(CDancer& dancer, int32_t category) {
    if (g_pMotionLib != nullptr) {
        MatchPoseMotion(dancer, g_pMotionLib->GetRandomMotion(category, dancer.gender != 0));
    }
}

// Returns a portrait number from 1 to 4, or 0 for a name that is not an opponent's. The literals
// go through Gbk first, so the nickname must come in that encoding for the comparison to match.
uint32_t MatchOpponentPortrait(std::string_view nickname) {
    // The stage's four opponents, in the order of their portraits.
    static constexpr const char* kOpponents[4] = {"街舞达人", "爵士女王", "机械舞王", "霹雳旋风"};
    for (uint32_t i = 0; i < std::size(kOpponents); ++i) {
        if (nickname == Gbk(kOpponents[i])) {
            return i + 1;
        }
    }
    return 0;
}

std::optional<Vec3> MatchWalkOffPlace(int32_t index) {
    static constexpr Vec3 kPlaces[5] = {
        {-145, 0, 145}, {-114, 0, 189}, {-36, 0, 225}, {35, 0, 227}, {160, 0, 130}};
    if (index < 0 || index >= int32_t(std::size(kPlaces))) {
        return std::nullopt;
    }
    return kPlaces[index];
}

// The start time is shared by all the slots and restarts only when a picture was really loaded, so
// a refused milestone does not disturb the pictures already running.
void CStateGameplayMatch::OnEmote(uint8_t slot, uint16_t milestone) {
    if (PlayLoadHeadPicture(m_seatHeadAnims, m_emoteFrameIndex, slot, milestone)) {
        m_emoteStart = Now();
    }
}

void CStateGameplayMatch::StepHeadBillboards() {
    const uint32_t now = Now();
    // Limits the stepping to once per tick however often it is called. The unsigned difference
    // stays right when the millisecond clock wraps.
    if (now - m_emoteTickMs <= PLAY_HEAD_TICK_MS) {
        return;
    }
    PlayStepHeadPictures(*m_session, m_seatHeadAnims, m_emoteFrameIndex, now - m_emoteStart,
                         m_emptyFrame);
    m_emoteTickMs = now;
}

// Closes up the gaps left by seats without a dancer: leader seats of none, 4, 2 become 4, 2, none.
// Readers can therefore start from featured[0].
void CStateGameplayMatch::RebuildShownLeaders() {
    PlayLeaders& leaders = m_session->leaders;
    size_t       next    = 0;
    leaders.featured.fill(PLAY_NO_SEAT);
    for (const int32_t seat : leaders.seats) {
        if (m_session->DancerAtSeat(seat) != nullptr) {
            leaders.featured[next++] = seat;
        }
    }
}

// The best-scoring dancer still dancing leads (each team's its team); a new leader trades
// places with the old one in a one-second glide.
void CStateGameplayMatch::UpdateLeaders() {
    CPlaySession&  s   = *m_session;
    const uint32_t now = Now();
    // The room's team kind chooses the form and the targets, whatever the ranking fell back to.
    const uint8_t kind  = m_room.teamKind <= 3 ? m_room.teamKind : 0;
    const size_t  teams = kind == 0 ? 1 : PLAY_TEAMS;
    for (size_t team = 0; team < teams; ++team) {
        // While TradeStep reports true for a team, no new leader is chosen for it, so a second
        // trade cannot start on top of the first.
        if (s.TradeStep(team, now)) {
            continue;
        }
        const int32_t current = s.leaders.seats[team];
        int32_t       chosen  = -1;
        if (kind == 0 && m_show.active && m_room.ownSeat < PLAY_SEATS) {
            chosen = m_room.ownSeat;  // the own show puts the own dancer in front
        } else {
            std::array<std::optional<uint32_t>, PLAY_SEATS> alive;
            for (uint8_t seat = 0; seat < PLAY_SEATS; ++seat) {
                const CDancer* const dancer = s.DancerAtSeat(seat);
                // Only status 0 counts as still dancing. A dancer who is down cannot take the
                // lead, or keep it while another candidate remains.
                if (dancer != nullptr && dancer->status == 0 &&
                    (kind == 0 || dancer->team == team + 1)) {
                    alive[seat] = dancer->score;
                }
            }
            chosen = PickMatchLeader(alive, current);
        }
        CDancer* const leader = s.DancerAtSeat(chosen);
        // With nobody left to choose, the old leader stays in place.
        if (chosen < 0 || chosen == current || leader == nullptr) {
            continue;
        }
        // The front is place 0 of the solo row, or row 0 of the new leader's own side; if the
        // formation has none, the leader's present base position serves.
        const std::optional<Vec3> front = kind == 0 ? MatchSoloPlace(s.dancerCount, 0)
                                                    : MatchTeamPlace(kind, leader->teamIndex, 0);
        s.BeginTrade(team, chosen, front.value_or(leader->basePosition), now);
    }
    for (uint32_t slot = 0; slot < s.dancerCount; ++slot) {
        if (CDancer* const dancer = s.slots[slot].get()) {
            // A held pose stops only the dance step; Update still has to run for every dancer.
            if (dancer->holdPose == 0) {
                dancer->UpdateDance(uint8_t(m_room.teamMode));
            }
            dancer->Update();
        }
    }
    RebuildShownLeaders();
}

void CStateGameplayMatch::RankDancers() {
    const CPlaySession& s = *m_session;
    MatchRankInput      in;
    in.teamKind = m_teamKind;
    for (uint32_t slot = 0; slot < s.dancerCount && slot < PLAY_SEATS; ++slot) {
        if (const CDancer* const dancer = s.slots[slot].get()) {
            in.present[slot]    = true;
            in.scores[slot]     = dancer->score;
            in.rankGroups[slot] = m_rankGroups[slot];
            in.teams[slot]      = dancer->team;
        }
    }
    // Leaders are kept by seat but ranked by slot, so each is translated here; an empty entry or a
    // seat without a slot becomes -1, which MatchHasLeader rejects.
    for (size_t i = 0; i < PLAY_TEAMS; ++i) {
        const int32_t seat = s.leaders.featured[i];
        const uint8_t slot =
            seat >= 0 && seat < int32_t(PLAY_SEATS) ? s.seatSlot[size_t(seat)] : PLAY_NO_SLOT;
        in.leaderSlots[i] = slot < PLAY_SEATS ? int32_t(slot) : -1;
    }
    const MatchRanks ranks = RankMatchDancers(in);
    m_rank                 = ranks.rank;
    m_slotRank             = ranks.slotRank;
    m_teamPlace            = ranks.teamPlace;
    // The lowered kind is stored and passed in next time, so the change lasts even if three
    // leaders are present again later.
    if (ranks.teamKind != m_teamKind) {
        MRV_LOG_INFO("three teams without three leaders: the match ranks two sides from now on");
        m_teamKind = ranks.teamKind;
    }
    ShowRankList();
}

void CStateGameplayMatch::StepDancerEffects() {
    m_session->StepHandTrails();
}

// The match is over for the local player: after the last song the dancers strike their poses
// first (a solo match of one goes straight on), after GAME OVER once its pictures have run.
void CStateGameplayMatch::BeginMatchEnd() {
    // Makes repeated calls harmless: the end begins once. A gameOverState other than 0 or 3 leaves
    // m_resultStep at 0, so a later call tries again.
    if (m_resultStep != 0) {
        return;
    }
    const uint32_t over = m_session->rules.gameOverState;
    if (over == 0) {
        // The songs have all been danced: the closing tune loops until the state is left.
        if (!m_stage && g_pSoundMgr != nullptr) {
            g_pSoundMgr->PlayLoopSE(kMatchEndTune);
        }
        m_resultStep = 1;
        // The stage always has its opponent to pose against.
        const bool withPoses =
            m_stage ||
            ((m_room.teamMode == 0 || m_room.teamMode == ITEM_BATTLE) && m_room.playerCount > 1);
        if (withPoses) {
            m_endStep = 1;
            if (!m_stage && m_room.showTime == 1) {
                RollShowBonus();
            }
        } else {
            OpenResults();
        }
    } else if (over == 3) {
        m_resultStep = 1;
        if (m_stage) {
            m_endStep = 1;  // the stage poses whoever still stands
        } else {
            OpenResults();
        }
    }
}

// Advances at most one step per call, in the order 1, 4, 5, 6, then 0, which is idle.
void CStateGameplayMatch::StepMatchEnd() {
    CPlaySession&  s   = *m_session;
    const uint32_t now = Now();
    switch (m_endStep) {
        case 1:
            m_endStep  = 4;
            // A stamp of 0 means no wait. Otherwise the poses come kMatchEndWaitMs later: a stamp
            // of 20000 holds them back until 21000.
            m_endStamp = m_stage || m_room.showTime == 1 ? now : 0;
            // The item battle's effects and its timer go before the poses.
            if (!m_stage && m_room.teamMode == ITEM_BATTLE) {
                ResetItemEffects();
                if (m_screen) {
                    playscreen::Show(m_screen->LookUp("itemtimer"), false);
                }
            }
            return;
        case 4: {
            if (m_endStamp != 0 && now - m_endStamp < kMatchEndWaitMs) {
                return;
            }
            // Moves on before posing, so the poses are struck only once.
            m_endStep = 5;
            if (m_stage) {
                StrikeStagePoses();
                return;
            }
            // The winner: the leader, or in teams the best-scoring of the teams' leaders.
            int32_t winner = s.leaders.featured[0];
            if (m_teamKind != 0) {
                for (const int32_t seat : s.leaders.featured) {
                    const CDancer* const a = s.DancerAtSeat(seat);
                    const CDancer* const b = s.DancerAtSeat(winner);
                    // Strictly greater, so on equal scores the leader listed earlier in featured
                    // stays the winner.
                    if (a != nullptr && (b == nullptr || a->score > b->score)) {
                        winner = seat;
                    }
                }
            }
            const CDancer* const best = s.DancerAtSeat(winner);
            const int32_t win = m_room.teamMode == ITEM_BATTLE ? kMatchItemWinPose : kMatchWinPose;
            for (uint32_t slot = 0; slot < s.dancerCount; ++slot) {
                CDancer* const dancer = s.slots[slot].get();
                if (dancer == nullptr) {
                    continue;
                }
                // In teams the whole team of the best leader wins. If no leader is found, everyone
                // takes the losing pose.
                const bool won = dancer == best ||
                                 (m_teamKind != 0 && best != nullptr && dancer->team == best->team);
                MatchPose(*dancer, won ? win : kMatchLosePose);
            }
            return;
        }
        case 5: {
            bool all = true;
            for (uint32_t slot = 0; slot < s.dancerCount; ++slot) {
                CDancer* const dancer = s.slots[slot].get();
                // A slot already sent to idle is skipped; its idle motion would otherwise count as
                // still playing and hold the results back.
                if (dancer == nullptr || m_idleAfterPose[slot]) {
                    continue;
                }
                if (dancer->IsMotionPlaying()) {
                    all = false;
                    continue;
                }
                m_idleAfterPose[slot] = true;
                if (g_pMotionLib != nullptr && dancer->GetModel() != nullptr) {
                    // Afloat, carried or standing, as the figure waited before the song.
                    const int32_t category = dancer->raisedFlag != 0 ? kMatchEndIdleFlying
                                             : dancer->flagB != 0    ? kMatchEndIdleCarried
                                                                     : kMatchEndIdle;
                    if (CMotionResource* const idle =
                            g_pMotionLib->GetRandomMotion(category, dancer->gender != 0)) {
                        dancer->GetModel()->PlayMotion(idle, 1, 1, 0, 0, -1, -1);
                    }
                }
            }
            if (all) {
                m_endStep = 6;
            }
            return;
        }
        case 6:
            m_endStep = 0;
            OpenResults();
            return;
        default:
            return;
    }
}

// The closing fade has made the screen dark: the next state, once.
void CStateGameplayMatch::StepClosingFade() {
    if (m_nextState < 0 || m_nextRequested) {
        return;
    }
    const bool dark = m_svc.fadedOut ? m_svc.fadedOut()
                                     : UI() != nullptr && UI()->IsFading() &&
                                           UI()->IsFadeDone();
    if (!dark) {
        return;
    }
    // Set before the request goes out, so repeated calls while the screen stays dark cannot ask
    // for the state twice.
    m_nextRequested = true;
    if (m_svc.request) {
        m_svc.request(m_nextState);
    } else if (IState::States() != nullptr) {
        IState::States()->RequestState(m_nextState);
    }
}

// In a solo stage match of several, a dancer gone down takes the next free place and glides
// there for a second; once the stage's result is up nobody moves.
void CStateGameplayMatch::StepWalkOffs(const std::array<uint8_t, PLAY_SEATS>& before) {
    // The caller must take before, the statuses by slot, ahead of whatever may change them this
    // frame, since going down is seen only as a change from 0.
    if (!m_stage || m_stageResultShown != 0) {
        return;
    }
    CPlaySession&  s   = *m_session;
    const uint32_t now = Now();
    for (uint32_t slot = 0; slot < s.dancerCount && slot < PLAY_SEATS; ++slot) {
        CDancer* const dancer = s.slots[slot].get();
        const uint8_t  seat   = dancer != nullptr ? s.SeatOfDancer(dancer) : uint8_t(255);
        if (dancer == nullptr || seat >= PLAY_SEATS) {
            continue;
        }
        WalkOff&   walk     = m_walkOffs[seat];
        const bool wentDown = before[slot] == 0 && dancer->status != 0;
        // A walk index below 0 means this seat has not yet been given a place, so each dancer
        // walks off at most once.
        if (wentDown && walk.index < 0 && m_room.playerCount > 1 && m_room.teamMode == 0 &&
            !m_dancerOrder.empty()) {
            // The setup lists the places from count - 2 down: the first down takes the farthest.
            const int32_t             index = m_dancerOrder.front();
            const std::optional<Vec3> place = MatchWalkOffPlace(index);
            m_dancerOrder.erase(m_dancerOrder.begin());
            if (place) {
                walk = {index, *place, now, true};
                if (s.recorder != nullptr) {
                    s.recorder->RecordEvent(now - m_playStartMs, seat, REPLAY_EVENT_FINISH,
                                            ReplayFloatBits(place->x), ReplayFloatBits(place->y),
                                            ReplayFloatBits(place->z), -1);
                }
            }
        }
        if (!walk.walking) {
            continue;
        }
        // Each call covers a tenth of the remaining way: from x 0 towards -145 it goes to -14.5,
        // then -27.55. That never quite arrives, so once MATCH_WALK_OFF_MS has passed the position
        // is set exactly to the target.
        const bool  arrived = now - walk.start >= MATCH_WALK_OFF_MS;
        Vec3&       at      = dancer->basePosition;
        const Vec3& to      = walk.target;
        at                  = arrived ? to
                                      : Vec3{0.9f * at.x + 0.1f * to.x, 0.9f * at.y + 0.1f * to.y,
                            0.9f * at.z + 0.1f * to.z};
        if (arrived) {
            walk.walking   = false;
            // Status 3 marks the walk as finished; being other than 0, it still keeps the dancer
            // out of the choice of leader.
            dancer->status = 3;
        }
    }
}
