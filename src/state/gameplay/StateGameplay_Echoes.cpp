// The server's echoes of every player's reports during play, applied to their dancers, and the
// dance group boundary that starts the next group for every dancer from those echoes.

#include <algorithm>
#include <cmath>

#include "avatar/DanceSequence.h"
#include "gamedata/room/ReplayRecorder.h"
#include "net/MsgIds.h"
#include "platform/LogMgr.h"
#include "state/gameplay/StateGameplay_Session.h"

namespace {

constexpr int32_t kSoundBubbleHit = 267;
// More bubbles than a column of the field can ever hold: a list past it is damaged.
constexpr uint32_t kMaxBubbleList = 4096;

}  // namespace

CDancer* CPlaySession::DancerAtSeat(int32_t seat) const {
    if (seat < 0 || seat >= int32_t(PLAY_SEATS)) {
        return nullptr;
    }
    const uint8_t slot = seatSlot[size_t(seat)];
    return slot < PLAY_SEATS ? slots[slot].get() : nullptr;
}

// --- echoes --------------------------------------------------------------------------------

void CPlaySession::OnEcho(CMsg& msg) {
    const uint8_t kind = rules.room.gameKind;
    if (PlayKindWithoutDancers(kind)) {
        return;
    }
    if (PlayRoundKind(kind)) {
        OnEchoOrdinary(msg, true);
    } else if (rules.room.keyMode == 3) {
        OnEchoMoveUp(msg);
    } else {
        OnEchoOrdinary(msg, false);
    }
}

void CPlaySession::RecordEchoSteps(uint8_t seat, CDancer* dancer, uint32_t group, float duration,
                                   uint32_t score, int32_t life) {
    const uint32_t groups = sequence != nullptr ? sequence->GetGroupCount() : 0;
    if (recorder == nullptr || groups < 2 || group >= groups - 2) {
        return;
    }
    const uint32_t tick  = GetSongTime();
    const uint32_t round = static_cast<uint32_t>(std::max(recorder->GetCurrentRound(), 0));
    if (group == 0) {
        recorder->RecordStep({seat, 1, tick, sequence->GetGroupDuration(1), 0,
                              dancer != nullptr ? dancer->life : 0, round});
    }
    recorder->RecordStep({seat, group + 2, tick, duration, static_cast<int32_t>(score), life, round});
}

void CPlaySession::StartGroup(CDancer& dancer, uint32_t group, float duration) const {
    dancer.SetDanceGroup(sequence->GetGroup(group), duration);
    dancer.StepDance();
}

// The echo of group G carries the length of group G + 2: queued until that group comes, or,
// when it has already begun, started at once and sought to where the group stands now.
void CPlaySession::SyncEchoDance(uint8_t slot, uint32_t group, float duration) {
    CDancer* dancer = slots[slot].get();
    if (dancer == nullptr || sequence == nullptr) {
        return;
    }
    const uint32_t due = group + 2;
    if (due == groupIndex && due < sequence->GetGroupCount()) {
        dancer->SetDanceGroup(sequence->GetGroup(due), duration);
        dancer->SeekDance(float(rules.Now() - groupTimer) * 0.001f);
        danceStates[slot] = PLAY_DANCE_SOUGHT;
    } else if (due < groupIndex) {
        // A late echo: the dancer starts the group it reached, from its beginning.
        StartGroup(*dancer, group, duration);
        danceStates[slot] = PLAY_DANCE_STARTED;
    } else if (danceQueues[slot].size() < sequence->GetGroupCount()) {
        danceQueues[slot].push_back({due, duration});
        danceStates[slot] = PLAY_DANCE_QUEUED;
    } else if (!queueFullLogged) {
        // A sender repeating groups ahead of the song cannot grow the queue past the dance.
        queueFullLogged = true;
        MRV_LOG_WARNING("seat slot %u already waits for every group of the dance", slot);
    }
}

void CPlaySession::SyncEchoCompanion(uint8_t slot, uint32_t group, float duration) {
    PlayCompanionDance& pet    = companions[slot];
    CDancer*            dancer = slots[slot].get();
    if (pet.sequence == nullptr || dancer == nullptr) {
        return;
    }
    const uint32_t count = pet.sequence->GetGroupCount();
    if (group + 3 == pet.groupStart + count) {
        dancer->SetCompanionDanceGroup(pet.sequence->GetGroup(group), duration);
        dancer->SeekCompanionDance(float(rules.Now() - groupTimer) * 0.001f);
        pet.state = PLAY_DANCE_SOUGHT;
    } else if (group + 1 < pet.groupStart) {
        dancer->SetCompanionDanceGroup(pet.sequence->GetGroup(group), duration);
        dancer->StepCompanionDance();
        pet.state = PLAY_DANCE_STARTED;
    } else if (pet.queue.size() < count) {
        pet.queue.push_back({group + 2, duration});
        pet.state = PLAY_DANCE_QUEUED;
    } else if (!queueFullLogged) {
        queueFullLogged = true;
        MRV_LOG_WARNING("the companion of seat slot %u already waits for every group of its dance",
                        slot);
    }
}

void CPlaySession::OnEchoOrdinary(CMsg& msg, bool round) {
    uint8_t                 seat  = 0;
    uint32_t                group = 0, score = 0;
    float                   duration = 0.0f;
    int32_t                 life = 0, energyBonus = 0;
    std::array<uint16_t, 4> counts{};
    MsgReadByte(msg, seat);
    MsgReadDword(msg, group);
    msg.ReadData(&duration, sizeof(duration));
    MsgReadDword(msg, score);
    msg.ReadData(&life, sizeof(life));
    for (uint16_t& count : counts) {
        MsgReadWord(msg, count);
    }
    const bool showTime = !round && rules.room.showTime == 1;
    if (showTime) {
        msg.ReadData(&energyBonus, sizeof(energyBonus));
    }
    if (Short(msg)) {
        return;
    }
    if (!std::isfinite(duration) || duration < 0.0f) {
        MRV_LOG_WARNING("echo of seat %u carries no usable duration", unsigned(seat));
        duration = 0.0f;
    }
    if (round && rules.resultOpen) {
        return;
    }
    const bool    own    = seat == rules.room.ownSeat;
    const uint8_t slot   = seat < PLAY_SEATS ? seatSlot[seat] : PLAY_NO_SLOT;
    CDancer*      dancer = slot < PLAY_SEATS ? slots[slot].get() : nullptr;
    if (own && !round) {
        for (size_t i = 0; i < 4; ++i) {
            confirmedTotals[i] += counts[i];
        }
        shownScore = score;
        PlayCall(hooks.showOwnScore, score);
        if (showTime) {
            PlayCall(hooks.showEnergy, score, energyBonus);
        }
    } else if (!round && dancer != nullptr) {
        if (life > DANCER_LIFE_FLOOR) {
            dancer->perfect += counts[PLAY_PERFECT];
            dancer->cool += counts[PLAY_COOL];
            dancer->bad += counts[PLAY_BAD];
            dancer->AddMisses(counts[PLAY_MISS]);
        } else if (seat < PLAY_SEATS) {
            huntFlags[seat] = 0;
        }
    }
    RecordEchoSteps(seat, dancer, group, duration, score, life);
    if (dancer != nullptr) {
        dancer->score = score;
    }
    RefreshRankPanel();
    const uint32_t groups = sequence != nullptr ? sequence->GetGroupCount() : 0;
    if (round && group < groups) {
        ShowTeamScores();
    }
    if (own || dancer == nullptr) {
        return;
    }
    if (showTime) {
        dancer->energy = life;
    } else {
        dancer->life = life;
        if (slot == bubbleTargetSlot && life <= DANCER_LIFE_FLOOR && rules.room.gameKind == 8) {
            PlayCall(hooks.bubbleTargetOut);
        }
    }
    // In the rounds only the other contestant dances what it reports, in the round's sequence.
    const bool     contestant = dancer == rounds.left || dancer == rounds.right;
    if (group < groups && (!round || contestant)) {
        if (rules.room.gameKind == 6) {
            SyncEchoCompanion(slot, group, duration);
        }
        SyncEchoDance(slot, group, duration);
    }
}

// Each contestant's side shows the sum of the scores of its team's dancers.
void CPlaySession::ShowTeamScores() const {
    const std::array<const CDancer*, 2> sides{rounds.left, rounds.right};
    for (uint8_t side = 0; side < sides.size(); ++side) {
        const CDancer* const contestant = sides[side];
        if (contestant == nullptr) {
            PlayCall(hooks.teamScore, side, uint8_t{0}, 0u, false);
            continue;
        }
        uint64_t total = 0;
        for (const auto& dancer : slots) {
            if (dancer != nullptr && dancer->team == contestant->team) {
                total += dancer->score;
            }
        }
        PlayCall(hooks.teamScore, side, contestant->team,
                 static_cast<uint32_t>(std::min<uint64_t>(total, UINT32_MAX)), true);
    }
}

void CPlaySession::OnEchoMoveUp(CMsg& msg) {
    uint8_t                 seat = 0, grade = 0;
    uint32_t                segment = 0, passed = 0, score = 0, value = 0;
    std::array<uint16_t, 4> counts{};
    MsgReadByte(msg, seat);
    MsgReadDword(msg, segment);
    MsgReadDword(msg, passed);
    MsgReadDword(msg, score);
    MsgReadDword(msg, value);
    for (uint16_t& count : counts) {
        MsgReadWord(msg, count);
    }
    MsgReadByte(msg, grade);
    if (Short(msg)) {
        return;
    }
    const bool own    = seat == rules.room.ownSeat;
    CDancer*   dancer = DancerAtSeat(seat);
    if (dancer != nullptr) {
        dancer->score = score;
        if (!own) {
            dancer->segmentPass = grade >= 3 ? 1 : 0;
        }
    }
    RefreshRankPanel();
    if (own) {
        shownScore = score;
        PlayCall(hooks.showOwnScore, score);
    }
}

void CPlaySession::OnSeatRank(CMsg& msg) {
    const uint8_t kind = rules.room.gameKind;
    uint8_t       seat = 0;
    uint16_t      rank = 0;
    if (PlayKindWithoutDancers(kind) || !ReadSeatWord(msg, &seat, &rank)) {
        return;
    }
    if (recorder != nullptr) {
        recorder->RecordEvent(PlayTime(), seat, REPLAY_EVENT_RANK, 0, 0, 0, rank);
    }
    if (seat >= PLAY_SEATS) {
        return;
    }
    // The rounds keep every dancer in the slot of its seat.
    const bool    bySeat = PlayRoundKind(kind) || streaksBySeat;
    const uint8_t slot   = bySeat ? seat : seatSlot[seat];
    const bool    own    = bySeat ? seat == rules.room.ownSeat : slot == OwnSlot();
    if (!own && slot < PLAY_SEATS && slots[slot] != nullptr) {
        slots[slot]->ShowRankEffect(int32_t(rank));
    }
}

void CPlaySession::OnBubbleAttack(CMsg& msg) {
    if (rules.dancer == nullptr || rules.dancer->life <= DANCER_LIFE_FLOOR) {
        return;
    }
    uint32_t strength = 0;
    MsgReadDword(msg, strength);
    if (Short(msg)) {
        return;
    }
    PlayCall(hooks.addBubbles, strength);
    rules.Sound(kSoundBubbleHit);
    OnBubble(-1);
}

void CPlaySession::OnBubbleLists(CMsg& msg) {
    std::array<std::vector<uint8_t>, 4> lists;
    for (auto& list : lists) {
        uint32_t n = 0;
        MsgReadDword(msg, n);
        if (msg.IsBad() || n > kMaxBubbleList || (n + 3) / 4 > msg.GetRemaining()) {
            MRV_LOG_WARNING("bubble lists carry %u bubbles past their bytes; ignored", unsigned(n));
            return;
        }
        list.reserve(n);
        uint8_t packed = 0;
        for (uint32_t i = 0; i < n; ++i) {
            if (i % 4 == 0) {
                MsgReadByte(msg, packed);
            }
            list.push_back(uint8_t(((packed >> (2 * (i % 4))) & 3u) + 1));
        }
    }
    if (Short(msg)) {
        return;
    }
    PlayCall(hooks.bubbleLists, lists);
}

// --- the dance group boundary --------------------------------------------------------------

void CPlaySession::OnGroupBoundary() {
    if (rules.resultOpen || sequence == nullptr) {
        return;
    }
    const uint32_t groups = sequence->GetGroupCount();
    rules.groupCount      = groups;
    const bool reporting = !rules.spectator && rules.dancer != nullptr && rules.dancer->status == 0;
    const bool drumKeys  = rules.room.keyMode == 4;
    // The drum keys' boundary has no companion dances.
    const bool petRoom   = rules.room.gameKind == 6 && rules.room.showTime == 0 && !drumKeys;
    const bool showTime  = rules.room.showTime == 1;
    if (petRoom && reporting) {
        WrapCompanions();
    }
    const float lastRatio = rules.lastRatio;
    // While the drum power holds, the others hear its length instead of the group's.
    const float twoAhead = drumKeys && drum.active ? float(drum.length) / 1000.0f
                                                   : sequence->GetGroupDuration(groupIndex + 2);
    const std::optional<float> localFactor = rules.OnGroupEnd(groupIndex, groups, twoAhead);
    ++groupIndex;
    for (PlayCompanionDance& pet : companions) {
        ++pet.groupIndex;
    }
    // A show time the player started dances from this boundary on: its power dance for the
    // period's length, in place of the groups.
    if (showTime && period.active && !showTimePeriod && reporting) {
        showTimePeriod = true;
        DancePower(*rules.dancer, rules.room.ownSeat, period.level, period.length);
    }
    if (groupIndex >= groups) {
        return;
    }
    if (petRoom) {
        StepCompanions();
    }
    groupLength       = uint32_t(float(sequence->GetGroupBeatCount(groupIndex)) * beatLength);
    const uint8_t own = OwnSlot();
    for (uint8_t slot = 0; slot < PLAY_SEATS; ++slot) {
        CDancer* dancer = slots[slot].get();
        if (dancer == nullptr || (slot == own && !rules.spectator)) {
            continue;
        }
        if (groupIndex < 2) {
            StartGroup(*dancer, groupIndex, sequence->GetGroupDuration(groupIndex));
            continue;
        }
        auto& queue = danceQueues[slot];
        while (!queue.empty() && queue.front().group < groupIndex) {
            queue.pop_front();
        }
        if (!queue.empty() && queue.front().group == groupIndex) {
            PlaySeatPower& power = powers[slot];
            if (drumKeys && power.drumStarting) {
                // The drum power starts on the group its echo names, for as long as it said.
                power.drumStarting = false;
                DanceDrumPower(*dancer, SlotSeat(slot), queue.front().duration);
            } else if (drumKeys && power.drumRunning) {
                // The drum power keeps its dance; the change is used up all the same.
            } else if (!(showTime && power.running)) {
                // A show-time power dance keeps its dance; the change is used up all the same.
                StartGroup(*dancer, groupIndex, queue.front().duration);
                danceStates[slot] = PLAY_DANCE_STARTED;
            }
            queue.pop_front();
        }
    }
    if (drumKeys && localFactor && groupIndex >= 2 && lastRatio != 1.0f) {
        // A group not danced whole shortens the drum power; one below 0.9 ends its length.
        drum.length = lastRatio < 0.9f ? 0 : uint32_t(float(drum.length) * 0.9f);
    }
    if (drumKeys && localFactor && rules.dancer != nullptr && (drum.starting || drum.running)) {
        if (drum.starting) {
            drum.starting = false;
            DanceDrumPower(*rules.dancer, rules.room.ownSeat, float(drum.length) * 0.001f);
        }
        return;
    }
    // The local show-time period dances its own power dance.
    const bool powerDance = showTime && showTimePeriod && groupIndex >= 2;
    if (localFactor && rules.dancer != nullptr && !powerDance) {
        StartGroup(*rules.dancer, groupIndex,
                   sequence->GetGroupDuration(groupIndex) * *localFactor);
        const PlayCompanionDance* pet = own < PLAY_SEATS ? &companions[own] : nullptr;
        if (petRoom && pet != nullptr && pet->sequence != nullptr &&
            pet->groupIndex < pet->sequence->GetGroupCount()) {
            rules.dancer->SetCompanionDanceGroup(pet->sequence->GetGroup(pet->groupIndex),
                                                 sequence->GetGroupDuration(groupIndex));
            rules.dancer->StepCompanionDance();
        }
    }
}

// The drum power's dance: the first group of the dancer's first random sequence.
void CPlaySession::DanceDrumPower(CDancer& dancer, uint8_t seat, float seconds) {
    if (const CDanceSequence* dance = dancer.GetSequence(0)) {
        dancer.SetDanceGroup(dance->GetGroup(0), seconds);
        dancer.StepDance();
    }
    if (recorder != nullptr) {
        recorder->RecordMotionEvent(PlayTime(), seat, REPLAY_EVENT_POWER, 0,
                                    static_cast<uint8_t>(dancer.lastSequenceNumber),
                                    static_cast<int32_t>(seconds * 1000.0f + 0.5f));
    }
}

// The companions' sequences loop: two groups before the end they begin again.
void CPlaySession::WrapCompanions() {
    for (PlayCompanionDance& pet : companions) {
        const uint32_t count = pet.sequence != nullptr ? pet.sequence->GetGroupCount() : 0;
        if (count >= 2 && pet.groupIndex >= count - 2) {
            pet.groupIndex = 0;
            ++pet.loops;
            pet.wrapped = true;
        }
    }
}

// The other slots' companions: their first two groups whole, then the queued changes; changes
// for groups gone by are dropped. After a loop the changes past the index belong to the loop
// before and are dropped too; the wrap ends once the queue is empty.
void CPlaySession::StepCompanions() {
    for (uint8_t slot = 0; slot < PLAY_SEATS; ++slot) {
        PlayCompanionDance& pet    = companions[slot];
        CDancer*            dancer = slots[slot].get();
        if (slot == OwnSlot() || dancer == nullptr || dancer->GetCompanion() == nullptr ||
            pet.sequence == nullptr) {
            continue;
        }
        if (pet.groupIndex < 2) {
            dancer->SetCompanionDanceGroup(pet.sequence->GetGroup(pet.groupIndex),
                                           sequence->GetGroupDuration(groupIndex));
            dancer->StepCompanionDance();
            continue;
        }
        auto& queue = pet.queue;
        while (!queue.empty() && (queue.front().group < pet.groupIndex ||
                                  (pet.wrapped && queue.front().group > pet.groupIndex))) {
            queue.pop_front();
        }
        if (!queue.empty() && queue.front().group == pet.groupIndex) {
            dancer->SetCompanionDanceGroup(pet.sequence->GetGroup(pet.groupIndex),
                                           queue.front().duration);
            dancer->StepCompanionDance();
            pet.state = PLAY_DANCE_STARTED;
            queue.pop_front();
        }
        if (queue.empty()) {
            pet.wrapped = false;
        }
    }
}

void CPlaySession::OnMoveUpBeat() {
    if (sequence == nullptr) {
        return;
    }
    const uint32_t now = rules.Now();
    if (!timeBaseTaken && now - groupTimer >= groupLength && !rules.spectator) {
        timeBaseTaken = true;
        if (recorder != nullptr) {
            recorder->SetTimeBase(now - playStart);
        }
    }
    const uint32_t beat  = ++groupIndex;
    const float    beatS = beatLength * 0.001f;
    uint32_t       sum   = 0;
    for (uint32_t group = 0; group < sequence->GetGroupCount(); ++group) {
        const uint32_t beats = sequence->GetGroupBeatCount(group);
        if (beats == 0) {
            break;
        }
        float seek = 0.0f, duration = 0.0f;
        if (sum + beats == beat + 1) {
            // The group's last beat: the whole group, sought to this beat.
            seek     = float(beat - sum) * beatS;
            duration = sequence->GetGroupDuration(group) + 0.1f;
        } else if (beat < sum + beats) {
            seek     = float(beat - sum) * beatS;
            duration = float(beat - sum + 1) * beatS + 0.1f;
        } else {
            sum += beats;
            continue;
        }
        for (uint8_t seat = 0; seat < PLAY_SEATS; ++seat) {
            CDancer* dancer = DancerAtSeat(seat);
            if (dancer == nullptr) {
                continue;
            }
            dancer->SetDanceGroup(sequence->GetGroup(group), duration);
            if (seek > 0.0f) {
                dancer->SeekDance(seek);
            } else {
                dancer->StepDance();
            }
            if (recorder != nullptr) {
                // The seek and the length in ms, as the replay's group events hold them.
                recorder->RecordGroupEvent(PlayTime(), seat, REPLAY_EVENT_GROUP,
                                           static_cast<int32_t>(group),
                                           static_cast<int32_t>(std::lround(seek * 1000.0f)),
                                           static_cast<int32_t>(std::lround(duration * 1000.0f)));
            }
        }
        return;
    }
}
