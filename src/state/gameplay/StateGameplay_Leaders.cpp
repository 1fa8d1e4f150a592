// The stage's leaders: the best-scoring dancer (of each team) stands at the front, and a change
// of leader trades the two dancers' places in a one-second glide. The same frame step lets every
// dancer advance its dance.

#include "gamedata/room/ReplayRecorder.h"
#include "state/gameplay/StateGameplay_Session.h"

namespace {

// The solo front spot by stage layout and dancer count (1..6).
constexpr float kSoloFront[3][6][3] = {
    {{0, 0, 0}, {-25, 0, 0}, {0, 0, 0}, {-25, 0, 0}, {-25, 0, 0}, {-25, 0, 0}},
    {{-15, 0, -25}, {-15, 0, -25}, {-15, 0, -25}, {-15, 0, -25}, {-15, 0, -25}, {-15, 0, -25}},
    {{-5, 0, 15}, {-5, 0, 15}, {-5, 0, 15}, {-5, 0, 15}, {-5, 0, 15}, {-5, 0, 15}},
};
// A team's front spot by team layout (1..3) and the leader's team position.
constexpr float kTeamFront[3][3][3] = {
    {{-25, 0, 0}, {25, 0, 0}, {0, 0, 0}},
    {{-60, 0, 0}, {60, 0, 0}, {0, 0, 0}},
    {{-45, 0, 0}, {15, 0, 0}, {75, 0, 0}},
};
// The number of usable entries in each kTeamFront row: two for layouts 1 and 2, three for layout
// 3. UpdateTeamStage tests the leader's team position against it, so the zero third entries of the
// first two rows are filler and are not picked.
constexpr uint8_t kTeamSpots[3] = {2, 2, 3};

Vec3 SpotOf(const float (&spot)[3]) {
    return {spot[0], spot[1], spot[2]};
}

}  // namespace

// One frame of a trade of team `team`; false when no trade runs.
bool CPlaySession::TradeStep(size_t team, uint32_t now) {
    if (!leaders.trading[team]) {
        return false;
    }
    // The difference is unsigned, so it stays right when the millisecond clock wraps past zero.
    const bool done = now - leaders.tradeStamp >= PLAY_TRADE_MS;
    for (size_t i = 0; i < 2; ++i) {
        CDancer* dancer = DancerAtSeat(leaders.tradeSeats[team][i]);
        // A dancer who left during the trade is passed over; the other one still finishes its
        // glide.
        if (dancer == nullptr) {
            continue;
        }
        const Vec3& target = leaders.tradeTargets[team][i];
        Vec3&       at     = dancer->basePosition;
        // Each frame covers a tenth of the way that is left, so the glide slows as it nears the
        // target: from x = -25 to 0 it passes -22.5, then -20.25. It would not arrive by itself,
        // so the last frame sets the target exactly.
        at                 = done ? target
                                  : Vec3{0.9f * at.x + 0.1f * target.x, 0.9f * at.y + 0.1f * target.y,
                         0.9f * at.z + 0.1f * target.z};
    }
    leaders.trading[team] = !done;
    return true;
}

// The seat must hold a dancer, because its position is read without a check; both callers make
// sure of it. The old leader's seat may be empty, as it is before the first leader is chosen.
void CPlaySession::BeginTrade(size_t team, int32_t seat, const Vec3& front, uint32_t now) {
    const int32_t old          = leaders.seats[team];
    const Vec3    newPlace     = DancerAtSeat(seat)->basePosition;
    // Index 0 is the new leader on its way to the front, index 1 the old leader on its way to the
    // place the new one leaves. TradeStep pairs seats and targets by this index.
    leaders.tradeSeats[team]   = {seat, old};
    leaders.tradeTargets[team] = {front, newPlace};
    if (recorder != nullptr) {
        const uint32_t time = now - playStart;
        // The recording gets the end places, not the steps of the glide, and its time counts from
        // the start of play.
        recorder->RecordEvent(time, seat, REPLAY_EVENT_PLACE, ReplayFloatBits(front.x),
                              ReplayFloatBits(front.y), ReplayFloatBits(front.z), -1);
        if (DancerAtSeat(old) != nullptr) {
            recorder->RecordEvent(time, old, REPLAY_EVENT_PLACE, ReplayFloatBits(newPlace.x),
                                  ReplayFloatBits(newPlace.y), ReplayFloatBits(newPlace.z), -1);
        }
    }
    leaders.tradeStamp    = now;
    leaders.seats[team]   = seat;
    leaders.trading[team] = true;
}

void CPlaySession::RebuildFeatured() {
    size_t next = 0;
    // The occupied leader seats are packed to the front of the list and the rest stays
    // PLAY_NO_SEAT: with the first team's seat empty and seat 4 leading the second, entry 0 is 4.
    leaders.featured.fill(PLAY_NO_SEAT);
    for (int32_t seat : leaders.seats) {
        if (DancerAtSeat(seat) != nullptr) {
            leaders.featured[next++] = seat;
        }
    }
}

void CPlaySession::UpdateDancers(bool attachments) {
    for (const auto& dancer : slots) {
        if (dancer) {
            // A held pose stops the dance from advancing, while Update below still runs for that
            // dancer.
            if (dancer->holdPose == 0) {
                dancer->UpdateDance(rules.room.gameKind);
            }
            if (attachments) {
                dancer->Update();
            }
        }
    }
}

void CPlaySession::UpdateStage() {
    if (rules.room.gameKind == 2) {
        UpdateDancers(true);  // lover couples stand where their hearts put them
        return;
    }
    // A gift reveal sends even a team layout to the solo step, because that is the one that leaves
    // the dancers still while a reveal runs.
    if (rules.room.teamLayout != 0 && !giftRevealA && !giftRevealB) {
        UpdateTeamStage();
    } else {
        UpdateSoloStage();
    }
}

void CPlaySession::UpdateSoloStage() {
    const uint32_t now = rules.Now();
    if (!TradeStep(0, now)) {
        int32_t chosen = leaders.seats[0];
        if (showTimePeriod) {
            // The local player's show time puts it at the front whatever its score.
            for (uint8_t seat = 0; seat < PLAY_SEATS; ++seat) {
                // The range test comes first so that a seat without a slot cannot match an
                // OwnSlot() that is itself out of range.
                if (seatSlot[seat] < PLAY_SEATS && seatSlot[seat] == OwnSlot()) {
                    chosen = seat;
                    break;
                }
            }
        } else {
            const CDancer* current = DancerAtSeat(chosen);
            // The search starts from the leader's own score and asks for strictly more, so a tie
            // at 5000 changes nothing. A leader who is gone or has a nonzero status counts as -1,
            // which lets even a score of 0 take the front.
            int64_t        best =
                current != nullptr && current->status == 0 ? int64_t(current->score) : -1;
            for (uint8_t seat = 0; seat < PLAY_SEATS; ++seat) {
                const CDancer* dancer = DancerAtSeat(seat);
                if (dancer != nullptr && dancer->status == 0 && int64_t(dancer->score) > best) {
                    chosen = seat;
                    best   = dancer->score;
                }
            }
        }
        if (chosen != leaders.seats[0] && DancerAtSeat(chosen) != nullptr) {
            // Values outside the table fall back to its first row or first entry. Layout 0 with
            // four dancers reads index 3, which is {-25, 0, 0}.
            const uint8_t layout = rules.room.stageLayout < 3 ? rules.room.stageLayout : 0;
            const size_t  count  = dancerCount >= 1 && dancerCount <= 6 ? dancerCount - 1 : 0;
            BeginTrade(0, chosen, SpotOf(kSoloFront[layout][count]), now);
        }
    }
    if (!giftRevealA && !giftRevealB) {
        UpdateDancers(rules.room.subKind != 2);
    }
    // The list is built again on each frame, after a possible change of leader, so a leader who
    // has left the stage drops out of it.
    RebuildFeatured();
    for (uint8_t seat = 0; seat < PLAY_SEATS; ++seat) {
        if (CDancer* dancer = DancerAtSeat(seat)) {
            PlayCall(hooks.refreshIdle, seat, *dancer);
        }
    }
}

void CPlaySession::UpdateTeamStage() {
    const uint32_t now = rules.Now();
    for (size_t team = 0; team < PLAY_TEAMS; ++team) {
        if (TradeStep(team, now)) {
            continue;
        }
        int32_t        chosen  = leaders.seats[team];
        const CDancer* current = DancerAtSeat(chosen);
        int64_t best = current != nullptr && current->status == 0 ? int64_t(current->score) : -1;
        for (uint8_t seat = 0; seat < PLAY_SEATS; ++seat) {
            const CDancer* dancer = DancerAtSeat(seat);
            // Dancers number their teams from 1, while the leader arrays count from 0.
            if (dancer != nullptr && dancer->team == team + 1 && int64_t(dancer->score) > best) {
                chosen = seat;
                best   = dancer->score;
            }
        }
        if (chosen == leaders.seats[team]) {
            continue;
        }
        const uint8_t layout = rules.room.teamLayout;
        // The chosen seat differs from the old leader's only if the loop above found a dancer
        // there, so the lookup cannot be null.
        const uint8_t spot   = DancerAtSeat(chosen)->teamIndex;
        // When the table has no spot for this layout and position, such as position 2 in layout 1,
        // the team's last front target serves again.
        Vec3          front  = leaders.tradeTargets[team][0];
        if (layout >= 1 && layout <= 3 && spot < kTeamSpots[layout - 1]) {
            front = SpotOf(kTeamFront[layout - 1][spot]);
        }
        BeginTrade(team, chosen, front, now);
    }
    UpdateDancers(true);
    RebuildFeatured();
}

void CPlaySession::StepHandTrails() {
    const uint8_t kind = rules.room.gameKind;
    if (PlayKindWithoutDancers(kind)) {
        return;
    }
    // The first call only sets the flag, so trails and effects begin with the second.
    if (!trailsStarted) {
        trailsStarted = true;
        return;
    }
    // In the rounds only the two contestants dance, so only their hands lay trails.
    if (PlayRoundKind(kind)) {
        for (const auto& dancer : slots) {
            if (!dancer) {
                continue;
            }
            if (dancer.get() == rounds.left || dancer.get() == rounds.right) {
                dancer->UpdateHandTrail();
            }
            // The effects move on for the dancers who sit this round out as well.
            dancer->UpdateEffects();
        }
        return;
    }
    // A gift reveal places the effects before the trails follow the hands.
    const bool effectsFirst = giftRevealA;
    // With the second reveal alone, neither trails nor effects advance.
    if (!giftRevealA && giftRevealB) {
        return;
    }
    // Behind the results the replay dancers are the ones on the stage.
    if (!giftRevealA && replayPlaying) {
        for (uint8_t seat = 0; seat < PLAY_SEATS; ++seat) {
            if (CDancer* const dancer = replays[seat].get(); dancer != nullptr && seatSlot[seat] != PLAY_NO_SLOT) {
                dancer->UpdateHandTrail();
                dancer->UpdateEffects();
            }
        }
        return;
    }
    for (const auto& dancer : slots) {
        if (!dancer) {
            continue;
        }
        if (effectsFirst) {
            dancer->UpdateEffects();
        }
        dancer->UpdateHandTrail();
        if (!effectsFirst) {
            dancer->UpdateEffects();
        }
    }
}
