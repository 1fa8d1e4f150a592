// The power dances of the other seats: show time's and the drums'. The server tells which groups
// a seat's power dance spans; it lasts as many whole groups as reach the power threshold, and
// begins and ends by the dance's groups.

#include "avatar/DanceSequence.h"
#include "gamedata/room/ReplayRecorder.h"
#include "net/MsgIds.h"
#include "state/gameplay/StateGameplay_Session.h"

// The length of the groups from `firstGroup` on, added to `have` until it reaches `threshold`;
// a group without beats ends the walk.
uint32_t CPlaySession::PowerLength(uint32_t firstGroup, uint32_t have, uint32_t threshold) const {
    for (uint32_t group = firstGroup; sequence != nullptr && have < threshold; ++group) {
        const uint32_t length = uint32_t(float(sequence->GetGroupBeatCount(group)) * beatLength);
        if (length == 0) {
            break;
        }
        have += length;
    }
    return have;
}

void CPlaySession::OnSeatPower(CMsg& msg, bool drum) {
    int32_t result = 0;
    msg.ReadData(&result, sizeof(result));
    if (Short(msg) || result != 0) {
        return;
    }
    uint8_t seat = 0, first = 0, span = 0, motion = 0;
    MsgReadByte(msg, seat);
    MsgReadByte(msg, first);
    MsgReadByte(msg, span);
    if (!drum) {
        MsgReadByte(msg, motion);
    }
    if (Short(msg) || seat == rules.room.ownSeat || seat >= PLAY_SEATS ||
        seatSlot[seat] >= PLAY_SEATS) {
        return;
    }
    PlaySeatPower& power = powers[seatSlot[seat]];
    if (drum) {
        const uint32_t length = PowerLength(first + 1u, power.drumDuration, PLAY_DRUM_POWER_MS);
        if (length == 0) {
            return;
        }
        power.drumStart    = first;
        power.drumEnd      = uint32_t(first) + span;
        power.drumDuration = length;
        power.drumActive   = true;
        return;
    }
    // Without a power level of its own the local player measures by the first threshold.
    const uint32_t threshold = powerThresholds[powerLevel == 1 ? 1 : 0];
    const uint32_t length    = PowerLength(first + 1u, power.duration, threshold);
    if (length == 0) {
        return;
    }
    power.startGroup = first;
    power.endGroup   = uint8_t(first + span);
    power.duration   = length;
    power.motion     = motion;
}

// A power dance: the first group of the dancer's dance of the level, for whole seconds, in its
// aura; the replay records it.
void CPlaySession::DancePower(CDancer& dancer, uint8_t seat, uint8_t level, uint32_t ms) {
    if (const CDanceSequence* dance = dancer.GetSequence(level)) {
        dancer.SetDanceGroup(dance->GetGroup(0), float(ms / 1000));
        dancer.StepDance();
    }
    dancer.ShowEffect44();
    if (recorder != nullptr) {
        recorder->RecordMotionEvent(PlayTime(), seat, REPLAY_EVENT_POWER, level,
                                    static_cast<uint8_t>(dancer.lastSequenceNumber),
                                    static_cast<int32_t>(ms));
    }
}

void CPlaySession::StepSeatPowerDances() {
    for (uint8_t seat = 0; seat < PLAY_SEATS; ++seat) {
        const uint8_t slot   = seatSlot[seat];
        CDancer*      dancer = slot < PLAY_SEATS ? slots[slot].get() : nullptr;
        if (dancer == nullptr) {
            continue;
        }
        PlaySeatPower& power = powers[slot];
        if (!power.running && groupIndex >= power.startGroup && groupIndex < power.endGroup &&
            power.motion != PLAY_NO_MOTION) {
            DancePower(*dancer, seat, power.motion, power.duration);
            power.running    = true;
            power.motion     = PLAY_NO_MOTION;
            power.startGroup = 0;
            power.duration   = 0;
        } else if (power.running && groupIndex >= power.endGroup) {
            dancer->HideEffect44();
            power.running  = false;
            power.endGroup = 0;
            if (recorder != nullptr) {
                recorder->RecordMotionEvent(PlayTime(), seat, REPLAY_EVENT_POWER_END, 0, 0, 0);
            }
        }
    }
}
