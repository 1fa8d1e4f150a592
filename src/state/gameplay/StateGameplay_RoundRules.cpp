// The round kinds headless: the rounds of the seats, the server's round messages, the round's
// end, the change to the next round with its swap walks, the group reports of the contestants
// and the finale's sums, stands and punishment.

#include "state/gameplay/StateGameplay_Rounds.h"

#include <algorithm>
#include <cmath>
#include <tuple>

#include "avatar/DanceSequence.h"
#include "gamedata/room/ReplayFile.h"
#include "gamedata/room/ReplayRecorder.h"
#include "net/MsgIds.h"
#include "platform/LogMgr.h"
#include "state/gameplay/StateGameplay_Dancers.h"
#include "state/gameplay/StateGameplay_Session.h"

namespace {

// Decides the rounds of a battle in which the seats are split into a left and a right half and one
// dancer of each half competes per round. The free functions compute pairings, swaps, results and
// the finale from plain values, and the CPlaySession methods apply them to the shared rounds and
// rules state. OnRoundGroupEnd advances the dance inside a round, the result motions are shown and
// reported, and the server's next-round message runs EndRound, which swaps the contestants. Done
// counts per side and the round index feed CheckRoundGameOver, which latches the end. Replay
// events are written along the way when a recorder is set.
constexpr float   kFinaleSixFacing[6] = {0, 305, 330, 0, 30, 55};
constexpr float   kFinaleFacing[6]    = {0, 305, 0, 30, 0, 0};
constexpr uint8_t kPunishMotions[5]   = {20, 18, 19, 27, 28};
constexpr uint8_t kCeremonyPoses[25]  = {0,  17, 17, 0,  17, 3,  17, 17, 3,  17, 64, 74, 74,
                                         64, 74, 65, 75, 75, 65, 75, 3,  83, 83, 3,  83};

uint32_t Half(uint32_t players) {
    return players / 2;
}

// Round kinds key the round checks on four and six players alone.
uint32_t DoneLimit(uint32_t players) {
    // The rounds a side must finish, equal to its number of players. Zero means no limit, and
    // CheckRoundGameOver then skips the test instead of taking 0 finished rounds as enough.
    return players == 4 ? 2 : players == 6 ? 3 : 0;
}

Vec3 Stand(uint32_t players, uint32_t seat) {
    return PlayRoundStand(players, seat).value_or(Vec3{});
}

float Facing(uint32_t players, uint32_t seat) {
    return PlayRoundFacing(players, seat).value_or(0.0f);
}

// Stages span a few hundred units; a point farther out is no place on any of them.
constexpr float kStageReach = 10000.0f;

bool OnSomeStage(float x, float y, float z) {
    // A NaN or an infinity in a message fails here as well, so it does not reach a dancer's
    // position, where the blending of the walks would carry it on.
    const auto near = [](float v) { return std::isfinite(v) && std::fabs(v) <= kStageReach; };
    return near(x) && near(y) && near(z);
}

// A walk's start or stop as the replay reads it back: the direction in its byte, the point in
// float bits.
void RecordWalk(CReplayRecorder& recorder, uint32_t time, uint8_t seat, int32_t kind,
                uint8_t direction, const float (&xyz)[3]) {
    recorder.RecordSeatValueEvent(time, seat, kind, direction, ReplayFloatBits(xyz[0]),
                                  ReplayFloatBits(xyz[1]), ReplayFloatBits(xyz[2]));
}

}  // namespace

// --- pure parts ------------------------------------------------------------------------------

std::optional<uint32_t> PlayRoundCount(const std::array<bool, 6>& seated, uint32_t players) {
    if (players != 4 && players != 6) {
        return std::nullopt;
    }
    // One empty seat is enough for no rounds, since each round needs a dancer from both halves.
    // Four full seats give 2 rounds, six give 3.
    for (uint32_t seat = 0; seat < players; ++seat) {
        if (!seated[seat]) {
            return std::nullopt;
        }
    }
    return Half(players);
}

std::pair<uint8_t, uint8_t> PlayRoundContestants(uint32_t players, uint32_t round) {
    // The left half holds the first seats and the right half the rest. With six players round 1
    // pairs seats 1 and 4; the caller keeps round below half the players.
    return {uint8_t(round), uint8_t(Half(players) + round)};
}

PlayRoundReport PlayRoundReportOf(uint32_t group, uint32_t groupCount, float durationTwoAhead,
                                  float ratio) {
    // A report speaks for the group two ahead. With 10 groups, the end of group 7 still reports
    // group 9's duration, while from group 8 on there is none left and the group count with 0 is
    // sent as the end mark.
    if (group + 2 >= groupCount) {
        return {groupCount, 0.0f};
    }
    return {group, durationTwoAhead * PlayDurationFactor(ratio)};
}

std::pair<uint8_t, uint8_t> PlayRoundResultMotions(const PlayRoundSide& left,
                                                   const PlayRoundSide& right, uint8_t gameKind) {
    const auto counted = [](const PlayRoundSide& side) {
        // A side that is missing or whose life is at the floor counts as 0, so a dancer knocked
        // out with 500 points loses to one still standing with 1.
        return side.present && side.life > DANCER_LIFE_FLOOR ? side.score : 0u;
    };
    const uint32_t a   = counted(left);
    const uint32_t b   = counted(right);
    const uint8_t  win = gameKind == 7 ? PLAY_ROUND_WIN_CLAN : PLAY_ROUND_WIN_PK;
    if (a > b) {
        return {win, PLAY_ROUND_LOSE};
    }
    if (b > a) {
        return {PLAY_ROUND_LOSE, win};
    }
    // A tie has no winner, and two sides that both count 0 end here too.
    return {PLAY_ROUND_LOSE, PLAY_ROUND_LOSE};
}

std::array<PlayRoundSwap, 2> PlayRoundSwaps(uint32_t players, uint32_t round, uint8_t oldLeft,
                                            uint8_t oldRight) {
    const uint32_t               h = Half(players);
    std::array<PlayRoundSwap, 2> swaps;
    if (oldLeft != PLAY_NO_SLOT) {
        // The old contestant goes to the stand its successor leaves, and the successor to the
        // front of the half. With six players and round 1, seat 1 walks to stand 0 and the old
        // left dancer to stand 1; on the right, seat 4 goes to stand 3.
        swaps[0] = {oldLeft,           int32_t(round),         Stand(players, round),
                    Stand(players, 0), Facing(players, round), Facing(players, 0)};
    }
    if (oldRight != PLAY_NO_SLOT) {
        swaps[1] = {oldRight,          int32_t(h + round),         Stand(players, h + round),
                    Stand(players, h), Facing(players, h + round), Facing(players, h)};
    }
    return swaps;
}

PlayRoundFinale PlayRoundFinaleOf(uint32_t                                      players,
                                  const std::array<std::optional<uint32_t>, 6>& scores) {
    PlayRoundFinale finale;
    if (players != 4 && players != 6) {
        return finale;
    }
    const uint32_t         h = Half(players);
    std::array<uint8_t, 2> best{PLAY_ROUND_NO_MVP, PLAY_ROUND_NO_MVP};
    for (uint32_t slot = 0; slot < players; ++slot) {
        // A seat without a score adds nothing to its side and cannot be its best player.
        if (!scores[slot]) {
            continue;
        }
        const size_t side = slot < h ? 0 : 1;
        (side == 0 ? finale.left : finale.right) += *scores[slot];
        const int32_t score = int32_t(*scores[slot]);
        // Strictly greater, so on equal scores the lower slot stays best. A score that turns
        // negative as a signed number still counts in the sum but is passed over for best player.
        if (score >= 0 &&
            (best[side] == PLAY_ROUND_NO_MVP || score > int32_t(*scores[best[side]]))) {
            best[side] = uint8_t(slot);
        }
    }
    // On equal sums the finale goes back with only the sums filled in: no winner, cameras, best
    // player or changed stands.
    if (finale.left == finale.right) {
        return finale;
    }
    finale.winner       = finale.left > finale.right ? 0 : 1;
    finale.firstCamera  = finale.winner == 0 ? PLAY_ROUND_CAMERA_LEFT : PLAY_ROUND_CAMERA_RIGHT;
    finale.secondCamera = finale.winner == 0 ? PLAY_ROUND_CAMERA_RIGHT : PLAY_ROUND_CAMERA_LEFT;
    finale.mvp          = best[size_t(finale.winner)];
    if (finale.mvp != PLAY_ROUND_NO_MVP) {
        // The best player trades places with whoever holds the front stand of the winning half.
        // With six players, a right-side win and slot 5 best, stands 3 and 5 are exchanged; when
        // the best player is already in front, nothing changes.
        const uint8_t front       = finale.winner == 0 ? 0 : uint8_t(h);
        finale.stands[front]      = finale.mvp;
        finale.stands[finale.mvp] = front;
    }
    return finale;
}

float PlayRoundFinaleFacing(uint32_t players, uint8_t stand) {
    if (stand >= 6) {
        return 0.0f;
    }
    return players == 6 ? kFinaleSixFacing[stand] : kFinaleFacing[stand];
}

std::array<uint8_t, 6> PlayRoundPunishment(uint32_t players, int32_t winner, uint8_t pose,
                                           const std::array<bool, 6>& seatedWithDancer) {
    std::array<uint8_t, 6> bytes;
    bytes.fill(PLAY_ROUND_NO_POSE);
    if (winner < 0 || (players != 4 && players != 6)) {
        return bytes;
    }
    const uint32_t h     = Half(players);
    // The losing half is the one opposite the winner: with four players and winner 0, seats 2 and
    // 3 get the pose. Winners and seats without a dancer keep the no-pose byte.
    const uint32_t first = winner == 0 ? h : 0;
    for (uint32_t seat = first; seat < first + h; ++seat) {
        if (seatedWithDancer[seat]) {
            bytes[seat] = pose;
        }
    }
    return bytes;
}

uint8_t PlayRoundPunishmentDraw(uint32_t random) {
    // The remainder runs from 0 to 5, so the draw gives -1 to 4. As a byte -1 becomes 255, which
    // PlayPunishmentMotion rejects just like -1, so one draw in six means no motion.
    return uint8_t(int32_t((random >> 17) % 6) - 1);
}

std::optional<uint8_t> PlayPunishmentMotion(int32_t punishment) {
    if (punishment < 0 || punishment >= int32_t(std::size(kPunishMotions))) {
        return std::nullopt;
    }
    return kPunishMotions[punishment];
}

std::optional<uint8_t> PlayCeremonyPoseMotion(uint8_t pose) {
    if (pose >= std::size(kCeremonyPoses)) {
        return std::nullopt;
    }
    return kCeremonyPoses[pose];
}

bool PlayRoundOwnFamily(uint32_t players, int32_t winner, bool ownSeated,
                        const std::string& ownFamily, const std::array<PlayFamilySeat, 6>& seats) {
    // An empty family name is refused up front; otherwise it would match winners who have no
    // family either.
    if (!ownSeated || winner < 0 || ownFamily.empty() || (players != 4 && players != 6)) {
        return false;
    }
    const uint32_t h     = Half(players);
    const uint32_t first = winner == 0 ? 0 : h;
    for (uint32_t seat = first; seat < first + h; ++seat) {
        // Four-player battles take the six-player test: a finished side's counter is always 2.
        if (seats[seat].present && seats[seat].family == ownFamily &&
            seats[seat].life > DANCER_LIFE_FLOOR) {
            return true;
        }
    }
    return false;
}

// --- the session's rounds --------------------------------------------------------------------

bool CPlaySession::BeginRounds(std::vector<const CDanceSequence*> sequences) {
    rounds                              = PlayRounds{};
    const std::optional<uint32_t> count = PlayRoundCount(seatPlayers, rules.playerCount);
    // Both conditions matter: full seats fix the number of rounds, and each round needs its own
    // sequence, as EndRound indexes the list by round.
    if (!count || sequences.size() < *count) {
        rounds.setupError = true;
        MRV_LOG_WARNING("the seats (%u players) give no rounds; the dance ends",
                        unsigned(rules.playerCount));
        CMsg msg(MSG_PLAY_DANCE_END);
        PlayWrite<uint8_t>(msg, 1);
        PlayWrite<uint8_t>(msg, 0);
        rules.Send(msg, 1);
        // The session is told to leave in the same call, and the false result tells the caller
        // that no round was set up. setupError stays set as the record of it.
        phase = PLAY_PHASE_LEAVING;
        return false;
    }
    rounds.count      = *count;
    rounds.sequences  = std::move(sequences);
    sequence          = rounds.sequences[0];
    groupIndex        = 0;
    const auto [l, r] = PlayRoundContestants(rules.playerCount, 0);
    rounds.left       = slots[l].get();
    rounds.right      = slots[r].get();
    rounds.contestant =
        rules.dancer != nullptr && (rules.dancer == rounds.left || rules.dancer == rounds.right);
    rules.contestant = rounds.contestant;  // the judgement rules score only a contestant
    return true;
}

uint8_t CPlaySession::RoundSlotOf(const CDancer* dancer) const {
    for (uint8_t slot = 0; slot < PLAY_SEATS; ++slot) {
        // The null test keeps a missing dancer from matching an empty slot, which also holds null.
        // Callers rely on this and treat PLAY_NO_SLOT as no contestant.
        if (dancer != nullptr && slots[slot].get() == dancer) {
            return slot;
        }
    }
    return PLAY_NO_SLOT;
}

// A contestant who leaves counts as having finished a round for its side, and its pointer is
// cleared so nothing uses the dancer afterwards. A dancer who was only waiting changes no count
// here; its empty slot is counted in EndRound when its turn comes.
void CPlaySession::RoundDancerLeft(const CDancer* dancer) {
    if (dancer == nullptr) {
        return;
    }
    if (dancer == rounds.left) {
        rounds.left = nullptr;
        ++rounds.leftDone;
    }
    if (dancer == rounds.right) {
        rounds.right = nullptr;
        ++rounds.rightDone;
    }
    // The leaving dancer is excluded by itself too, so the local player stops being a contestant
    // when it is the one who goes.
    rounds.contestant = rules.dancer != nullptr && rules.dancer != dancer &&
                        (rules.dancer == rounds.left || rules.dancer == rounds.right);
    rules.contestant = rounds.contestant;
}

void CPlaySession::CheckRoundGameOver() {
    if (rounds.gameOver) {
        return;
    }
    if (const uint32_t k = DoneLimit(rules.playerCount);
        k != 0 && rounds.leftDone >= k && rounds.rightDone >= k) {
        rounds.leftDone = rounds.rightDone = uint8_t(k);
        rounds.gameOver                    = true;
    }
    if (rounds.index >= rounds.count) {
        // Past the last round the index is set back onto it, or to 0 when there are no rounds, so
        // it still names an existing round for later readers.
        rounds.index    = rounds.count == 0 ? 0 : rounds.count - 1;
        rounds.gameOver = true;
    }
    if (rounds.gameOver) {
        // Stops the charts of every round, not just the current one. The early return on gameOver
        // makes this happen a single time.
        for (uint32_t r = 0; r < rounds.count; ++r) {
            PlayCall(roundHooks.stopChart, r);
        }
        phase = PLAY_PHASE_OVER;
    }
}

void CPlaySession::CheckRoundKnockOut() {
    for (CDancer* dancer : {rounds.left, rounds.right}) {
        const uint8_t slot = RoundSlotOf(dancer);
        // The slot test also stands in for a null test, since RoundSlotOf answers PLAY_NO_SLOT for
        // a missing dancer, and so it must come before the read of life.
        if (slot == PLAY_NO_SLOT || dancer->life > DANCER_LIFE_FLOOR || rounds.knockedOut[slot]) {
            continue;
        }
        rounds.knockedOut[slot] = true;
        if (dancer == rules.dancer && !rules.spectator) {
            // Sends the same fields as a group report but with the group count and duration 0, the
            // end mark of PlayRoundReportOf, followed by the knock-out message. knockedOut was set
            // above, so the pair goes out once, and only for the player's own dancer.
            rules.groupCount = sequence != nullptr ? sequence->GetGroupCount() : 0;
            CMsg msg(rules.ReportId());
            PlayWrite<uint32_t>(msg, rules.groupCount);
            PlayWrite<float>(msg, 0.0f);
            for (uint16_t value : rules.counts) {
                PlayWrite<uint16_t>(msg, value);
            }
            PlayWrite<uint32_t>(msg, dancer->peak);
            PlayWrite<int32_t>(msg, DANCER_LIFE_FLOOR);
            PlayWrite<uint32_t>(msg, 0);
            rules.Send(msg);
            CMsg out(MSG_PLAY_KNOCKED_OUT);
            rules.Send(out);
        }
    }
}

void CPlaySession::ShowRoundResult() {
    if (rounds.resultShown) {
        return;
    }
    // Runs once per round: resultShown blocks repeats until OnNextRound clears it.
    PlayCall(roundHooks.stopChart, rounds.index);
    rounds.resultShown = true;
    const auto side    = [](const CDancer* d) {
        return d == nullptr ? PlayRoundSide{} : PlayRoundSide{true, d->score, d->life};
    };
    const auto [leftMotion, rightMotion] =
        PlayRoundResultMotions(side(rounds.left), side(rounds.right), rules.room.gameKind);
    if (const uint8_t slot = RoundSlotOf(rounds.left); slot != PLAY_NO_SLOT) {
        PlayCall(roundHooks.motion, slot, leftMotion, false);
    }
    if (const uint8_t slot = RoundSlotOf(rounds.right); slot != PLAY_NO_SLOT) {
        PlayCall(roundHooks.motion, slot, rightMotion, false);
    }
    // Cleared after the motions are started, because ReportRoundMotionsDone must see these new
    // motions end, not those of the round before.
    rounds.motionEnded = {false, false};
}

void CPlaySession::ReportRoundMotionsDone() {
    if (!rounds.resultShown) {
        return;
    }
    const auto ended = [this](CDancer* dancer, size_t side) {
        // A side whose dancer left has nothing to wait for, so it does not hold up the report.
        if (dancer == nullptr) {
            return true;
        }
        // A motion counts as ended from the first frame it is seen not playing.
        if (!rounds.motionEnded[side] &&
            !(roundHooks.motionPlaying && roundHooks.motionPlaying(*dancer))) {
            rounds.motionEnded[side] = true;
        }
        return rounds.motionEnded[side];
    };
    // Both sides are asked before the test, so each one's end is noted even while the other is
    // still moving. Joining the calls with a logical and would miss the right side's end while the
    // left plays.
    const bool leftDone  = ended(rounds.left, 0);
    const bool rightDone = ended(rounds.right, 1);
    if (leftDone && rightDone && !rounds.motionsReported) {
        CMsg msg(MSG_PLAY_ROUND_DONE);
        rules.Send(msg);
        rounds.motionsReported = true;
    }
}

void CPlaySession::EndRound() {
    if (recorder != nullptr) {
        recorder->RecordEvent(GetSongTime(), -1, 10);
    }
    PlayCall(roundHooks.stopSong);
    PlayCall(roundHooks.stopChart, rounds.index);
    // Looked up before left and right are replaced further down; the swaps and the idle motions
    // need the dancers of the round that just ended.
    const uint8_t oldLeft  = RoundSlotOf(rounds.left);
    const uint8_t oldRight = RoundSlotOf(rounds.right);
    // Past the last round the index stays on it, so nothing reads a board that is not there.
    if (rounds.gameOver || rounds.index + 1 >= rounds.count + 1) {
        CheckRoundGameOver();
        PlayCall(roundHooks.showNames);
        return;
    }
    ++rounds.index;
    rounds.switched = true;
    for (auto [done, dancer] :
         {std::pair{&rounds.leftDone, rounds.left}, std::pair{&rounds.rightDone, rounds.right}}) {
        // Raises a side's count at most to the number of rounds over. After round 0 the index is
        // 1: a side still at 0 goes to 1 and its dancer is marked out, while a side already
        // counted by OnRoundDone stays at 1.
        if (*done < rounds.index) {
            ++*done;
            if (const uint8_t slot = RoundSlotOf(dancer); slot != PLAY_NO_SLOT) {
                rounds.knockedOut[slot] = true;
            }
        }
    }
    // After the last round the index equals the count and there is no sequence to take; the check
    // that follows then ends the game and sets the index back.
    if (rounds.index < rounds.count) {
        groupIndex = 0;
        sequence   = rounds.sequences[rounds.index];
        PlayCall(roundHooks.nextRound, rounds.index);
    }
    CheckRoundGameOver();
    if (rounds.gameOver) {
        PlayCall(roundHooks.showNames);
        return;
    }
    const auto idle = [this](uint8_t slot, bool carrierToo) {
        if (slot == PLAY_NO_SLOT) {
            return;
        }
        // Flying comes before carrying, so a dancer that does both gets the flying idle.
        const uint8_t category = rounds.flying[slot]                  ? PLAY_ROUND_IDLE_FLYING
                                 : carrierToo && rounds.carrier[slot] ? PLAY_ROUND_IDLE_CARRIER
                                                                      : PLAY_ROUND_IDLE;
        PlayCall(roundHooks.motion, slot, category, true);
    };
    idle(oldLeft, true);
    idle(oldRight, false);
    rounds.swaps      = PlayRoundSwaps(rules.playerCount, rounds.index, oldLeft, oldRight);
    // StepSwapWalks measures from this moment, so the timer is set together with the swaps it
    // belongs to.
    rounds.swapTimer  = rules.Now();
    const auto [l, r] = PlayRoundContestants(rules.playerCount, rounds.index);
    rounds.left       = slots[l].get();
    rounds.right      = slots[r].get();
    for (CDancer* dancer : {rounds.left, rounds.right}) {
        if (dancer != nullptr) {
            const float here[3] = {dancer->basePosition.x, dancer->basePosition.y,
                                   dancer->basePosition.z};
            // The new contestants may still be walking from their time as waiting players. The
            // walk is ended where they stand, so that only StepSwapWalks moves them from here on.
            dancer->UpdateWalk(here);
            dancer->walking      = 0;
            dancer->stopAtTarget = 0;
        }
    }
    if (recorder != nullptr) {
        for (const PlayRoundSwap& swap : rounds.swaps) {
            if (!swap.Active()) {
                continue;
            }
            // A swap is recorded as two events, one for the dancer going out and one for the
            // dancer coming in, with the target and not the current point.
            for (auto [seat, at] :
                 {std::pair{swap.outSeat, swap.outTarget}, std::pair{swap.inSeat, swap.inTarget}}) {
                recorder->RecordEvent(GetSongTime(), seat, 2, ReplayFloatBits(at.x),
                                      ReplayFloatBits(at.y), ReplayFloatBits(at.z), -1);
            }
        }
    }
    rounds.contestant =
        rules.dancer != nullptr && (rules.dancer == rounds.left || rules.dancer == rounds.right);
    rules.contestant = rounds.contestant;
    idle(RoundSlotOf(rounds.left), true);
    idle(RoundSlotOf(rounds.right), true);
    // A new contestant who is already gone counts as finished at once. With four players in round
    // 1, a missing left dancer takes the left count from 1 to 2, its limit, which is why the
    // game-over check is made again below.
    if (rounds.left == nullptr) {
        ++rounds.leftDone;
    }
    if (rounds.right == nullptr) {
        ++rounds.rightDone;
    }
    CheckRoundGameOver();
    PlayCall(roundHooks.showNames);
}

void CPlaySession::StepSwapWalks() {
    // Until the time is up dancers glide; the first call after it puts them exactly on their
    // target.
    const bool snap = rules.Now() - rounds.swapTimer >= PLAY_ROUND_SWAP_MS;
    for (PlayRoundSwap& swap : rounds.swaps) {
        if (!swap.Active()) {
            continue;
        }
        for (auto [seat, target, facing] :
             {std::tuple{swap.outSeat, swap.outTarget, swap.outFacing},
              std::tuple{swap.inSeat, swap.inTarget, swap.inFacing}}) {
            CDancer* const dancer = DancerAtSeat(seat);
            if (dancer == nullptr) {
                continue;
            }
            Vec3& at = dancer->basePosition;
            if (snap) {
                at          = target;
                dancer->yaw = facing;
                dancer->ResetCompanionPose();
                continue;
            }
            // Covers a tenth of the remaining way per call, so the speed falls off: 100 units
            // become 90, then 81. It never quite arrives by itself, which is why the snap above is
            // needed.
            at          = {at.x * 0.9f + target.x * 0.1f, at.y * 0.9f + target.y * 0.1f,
                           at.z * 0.9f + target.z * 0.1f};
            dancer->yaw = dancer->yaw * 0.9f + facing * 0.1f;
        }
        if (snap) {
            // A default swap is not active, so later calls skip it and leave the dancer's position
            // alone.
            swap = PlayRoundSwap{};
        }
    }
}

void CPlaySession::OnRoundGroupEnd() {
    if (sequence == nullptr) {
        return;
    }
    const uint32_t groups = sequence->GetGroupCount();
    rules.groupCount      = groups;
    // Taken before the counts are cleared at the end, since the report and the next lastRatio both
    // need it.
    const float   ratio   = PlayHitRatio(rules.counts);
    const uint8_t own     = OwnSlot();
    // A player who is waiting, knocked out or without a dancer still follows the groups for the
    // others but sends no report and cannot end the phase.
    const bool    active =
        rounds.contestant && rules.dancer != nullptr && own < PLAY_SEATS && !rounds.knockedOut[own];
    if (active && !rules.spectator) {
        const PlayRoundReport report = PlayRoundReportOf(
            groupIndex, groups, sequence->GetGroupDuration(groupIndex + 2), ratio);
        CMsg msg(rules.ReportId());
        PlayWrite<uint32_t>(msg, report.group);
        PlayWrite<float>(msg, report.duration);
        for (uint16_t value : rules.counts) {
            PlayWrite<uint16_t>(msg, value);
        }
        PlayWrite<uint32_t>(msg, rules.dancer->peak);
        PlayWrite<int32_t>(msg, rules.dancer->life);
        PlayWrite<uint32_t>(msg, 0);
        rules.Send(msg);
    }
    ++groupIndex;
    if (groupIndex >= groups) {
        if (active) {
            phase = PLAY_PHASE_OVER;
        }
        return;
    }
    // Beats of the new group times the length of a beat, cut to a whole number.
    groupLength = uint32_t(float(sequence->GetGroupBeatCount(groupIndex)) * beatLength);
    // Reports run two groups ahead, so the first one, sent after group 0, is for group 2. Groups 0
    // and 1 have no reported duration and start with the plain one of the sequence.
    if (groupIndex < 2) {
        for (CDancer* dancer : {rounds.left, rounds.right}) {
            if (dancer != nullptr) {
                StartGroup(*dancer, groupIndex, sequence->GetGroupDuration(groupIndex));
            }
        }
    } else {
        for (uint8_t slot = 0; slot < PLAY_SEATS; ++slot) {
            CDancer* const dancer = slots[slot].get();
            if (dancer == nullptr) {
                continue;
            }
            if (slot == own) {
                if (active) {
                    // Uses the ratio of one group earlier, to match what was reported. The end of
                    // group 0 sent group 2's duration by group 0's ratio, and when group 2 starts,
                    // lastRatio still holds that ratio.
                    StartGroup(*dancer, groupIndex,
                               sequence->GetGroupDuration(groupIndex) *
                                   PlayDurationFactor(rules.lastRatio));
                }
                continue;
            }
            auto& queue = danceQueues[slot];
            // Entries for groups already past are dropped first. If the front is then not for this
            // group, its report has not come and the dancer is not started on it.
            while (!queue.empty() && queue.front().group < groupIndex) {
                queue.pop_front();
            }
            if (!queue.empty() && queue.front().group == groupIndex) {
                StartGroup(*dancer, groupIndex, queue.front().duration);
                queue.pop_front();
            }
        }
    }
    if (active) {
        // Must stay after the group starts above. Set earlier, the own dancer would use the ratio
        // just made and drift from the duration the others were told.
        rules.lastRatio = ratio;
        rules.counts    = {};
    }
}

bool CPlaySession::IsWaitingPlayer(uint8_t seat) const {
    const uint8_t kind = rules.room.gameKind;
    if ((kind != 1 && kind != 7) || seat >= PLAY_SEATS) {
        return false;
    }
    const CDancer* const     dancer       = slots[seat].get();
    static constexpr uint8_t kBusySteps[] = {1, 2, 4, 5, 6, 7, 8, 9};
    // Step 3 of the ending is not in the list, so waiting players may walk during it.
    const bool endBusy = std::find(std::begin(kBusySteps), std::end(kBusySteps), rounds.endStep) !=
                         std::end(kBusySteps);
    return dancer != nullptr && dancer != rounds.left && dancer != rounds.right &&
           dancer->status != 1 && dancer->status != 2 &&
           (phase == PLAY_PHASE_PLAYING || rounds.index != 0) && !endBusy;
}

void CPlaySession::ReportWalkStop(bool walkRequested) {
    CDancer* const dancer = rules.dancer;
    // A walk just asked for counts as one, so its stop goes out even before it set off.
    if (!IsWaitingPlayer(rules.room.ownSeat) || dancer == nullptr ||
        (dancer->walking == 0 && !walkRequested)) {
        return;
    }
    // Copied before UpdateWalk so the message carries the point at which the stop was asked for.
    const Vec3  at      = dancer->basePosition;
    const float here[3] = {at.x, at.y, at.z};
    dancer->UpdateWalk(here);
    CMsg msg(MSG_ROOM_WALK_REQUEST);
    PlayWrite<uint8_t>(msg, uint8_t(dancer->walkDirection));
    // Action 1 is a stop, the same value OnRoundWalk reads back; 0 would be a start.
    PlayWrite<uint8_t>(msg, 1);
    PlayWrite<float>(msg, at.x);
    PlayWrite<float>(msg, at.y);
    PlayWrite<float>(msg, at.z);
    rules.Send(msg);
}

// --- the server's round messages -------------------------------------------------------------

void CPlaySession::OnRoundDone(CMsg& msg) {
    uint8_t seat = 0;
    MsgReadByte(msg, seat);
    if (Short(msg)) {
        return;
    }
    // The message names a seat, so it is turned into a dancer slot first, and a seat out of range
    // yields no slot without touching the table.
    const uint8_t  slot   = seat < PLAY_SEATS ? seatSlot[seat] : PLAY_NO_SLOT;
    CDancer* const dancer = slot < PLAY_SEATS ? slots[slot].get() : nullptr;
    if (seat >= PLAY_SEATS || slot == PLAY_NO_SLOT) {
        // A seat past the table, or without a slot, is no side's.
        MRV_LOG_WARNING("round end for seat %u, which has no dancer slot", unsigned(seat));
    } else if (dancer == rounds.left) {
        // An empty slot matches a side whose contestant has left.
        if (dancer != nullptr) {
            rounds.knockedOut[slot] = true;
        }
        ++rounds.leftDone;
    } else if (dancer == rounds.right) {
        if (dancer != nullptr) {
            rounds.knockedOut[slot] = true;
        }
        ++rounds.rightDone;
    }
    CheckRoundGameOver();
}

void CPlaySession::OnNextRound(CMsg& msg) {
    uint32_t start = 0;
    MsgReadDword(msg, start);
    if (Short(msg)) {
        return;
    }
    // Comes first because it decides whether there is another round; the lines below depend on the
    // gameOver it leaves behind.
    EndRound();
    rounds.motionsReported = false;
    startMoment            = start;
    // When the game is over the phase set by CheckRoundGameOver has to stand. Only a real next
    // round goes back to the intro and allows a new result to be shown.
    if (!rounds.gameOver) {
        musicStarted           = false;
        phase                  = PLAY_PHASE_INTRO;
        rounds.resultShown     = false;
        rounds.timeBasePending = true;
    }
}

void CPlaySession::OnRoundPose(CMsg& msg) {
    uint8_t seat = 0, pose = 0;
    MsgReadByte(msg, seat);
    MsgReadByte(msg, pose);
    if (Short(msg) || seat >= PLAY_SEATS) {
        return;
    }
    CDancer* const dancer = slots[seat].get();
    if (dancer == nullptr || dancer->posePlaying != 0) {
        return;  // a dancer still in its pose says nothing new
    }
    if (recorder != nullptr) {
        recorder->RecordSeatEvent(GetSongTime(), seat, 5, pose, 255);
    }
    dancer->PlayPose(pose);
}

void CPlaySession::OnRoundWalk(CMsg& msg) {
    uint8_t seat = 0, direction = 0, action = 0;
    float   xyz[3] = {};
    MsgReadByte(msg, seat);
    MsgReadByte(msg, direction);
    MsgReadByte(msg, action);
    msg.ReadData(xyz, sizeof xyz);
    if (Short(msg)) {
        return;
    }
    if (!OnSomeStage(xyz[0], xyz[1], xyz[2])) {
        MRV_LOG_WARNING("walk of seat %u to a point off any stage; ignored", unsigned(seat));
        return;
    }
    // Besides keeping contestants from being moved by walk messages, this rejects a seat out of
    // range or without a dancer, so slots[seat] can be used below without another test.
    if (!IsWaitingPlayer(seat)) {
        return;
    }
    CDancer* const dancer = slots[seat].get();
    const uint32_t time   = GetSongTime();
    if (action == 0) {
        // A start sets the dancer on the sent point before it walks, so a position that has
        // drifted here is corrected each time. An action other than 0 and 1 changes nothing.
        dancer->basePosition = {xyz[0], xyz[1], xyz[2]};
        if (recorder != nullptr) {
            RecordWalk(*recorder, time, seat, 8, direction, xyz);
        }
        dancer->StartWalk(direction);
    } else if (action == 1) {
        // The facing is set before the walk is brought to the sent point, and the replay gets kind
        // 9 for a stop where a start is kind 8.
        dancer->SetFacing(direction);
        dancer->UpdateWalk(xyz);
        if (recorder != nullptr) {
            RecordWalk(*recorder, time, seat, 9, direction, xyz);
        }
    }
}
