// The play side of the engine that the play state sets up: the reset before a play, the scroll
// speed, the judgement windows and the show-time lane sets.

#include <cmath>

#include "NewNote.h"
#include "platform/Clock.h"
#include "platform/LocalTime.h"

namespace {

// The position in this table is the speed index that SetSpeed takes and GetSpeedIndex returns.
// SPEED_COUNT bounds every access, so it must change together with the entries.
constexpr float   SPEED_FACTORS[] = {1.0f, 1.5f, 2.0f, 2.5f, 3.0f, 4.0f, 5.0f, 6.0f, 8.0f};
constexpr int32_t SPEED_COUNT     = 9;

}  // namespace

void CNewNote::SetJudgeScript(std::unique_ptr<IJudgeScript> judge) {
    m_judge = std::move(judge);
}

uint32_t CNewNote::NowMs() const {
    return m_time != nullptr ? m_time->GetTime() : ClockNowMs();
}

// Carries over only the age of the event, because the play clock and the client clock need not
// share a starting point. An event stamped 1000 and handled at client time 1016 is 16 ms old, so a
// play clock at 50000 gives 49984. A stamp that is not in the past counts as age 0.
uint32_t CNewNote::PlayClockStamp(uint32_t clientStampMs) const {
    const uint32_t client = ClockNowMs();
    const uint32_t age =
        ClockIsAfter(client, clientStampMs) ? ClockElapsed(clientStampMs, client) : 0;
    return NowMs() - age;
}

// The room inputs must be set before this call, since ApplyRoomLayout derives the pad position,
// windows and judgement line from them. The level returns to 0 as well, so a level chosen earlier
// does not survive.
void CNewNote::ResetPlayState() {
    m_delayedKeySounds = 0;
    m_delayedSounds.clear();
    m_level            = 0;
    m_playPhase        = 0;
    m_laneSetFlag      = 0;
    m_itemEffect       = 0;
    m_itemEffectStart  = 0;
    m_itemStates       = {};
    m_markAStamp       = 0;
    m_drumBoost        = 0;
    m_counters         = {};
    m_shields          = 0;
    m_shieldStreak     = 0;
    m_moveUpLock       = 0;
    m_specialCounted   = 0;
    m_startMarkerState = 0;
    m_firstBackground  = 0;
    m_bubbleOver       = 0;
    m_currentMeasure   = 0;
    m_measureFraction  = 0.0f;
    m_reverseApplied   = 0;
    m_reverseWanted    = 0;
    m_fade             = 0;
    m_blink            = 0;

    m_keyDown.fill(0);
    m_laneHeldFlags.fill(0);
    m_lastGrade.fill(0);
    m_queued.fill(0);
    // Lanes start from their first sound instead of zero; ProcessWindowEdge replaces the entry in
    // keyMode 3 as notes pass.
    m_lastEvent = m_firstLaneSound;
    for (auto& pending : m_pending) {
        pending.clear();
    }
    m_longNotes.clear();
    m_paused = 0;
    m_stamps.fill(UINT32_MAX);  // -1: no flash yet

    ApplyRoomLayout();
    ResetLean();
    m_effectLayer.Reset();
}

void CNewNote::ApplyRoomLayout() {
    const bool forceLeft = m_room.showTime == 1 || m_room.teamMode == 5 || m_room.boardStyle == 2 ||
                           m_room.channelKind == 6;
    m_padPosition = forceLeft ? 0 : m_room.padPosition;
    ApplyLaneGeometry();

    // The first match wins, so the order matters: a room with keySoundByte 0 gets 25, 20, 15, 6
    // even when keyMode is 4.
    if (m_room.keySoundByte == 0) {
        SetJudgementWindows(25, 20, 15, 6);
    } else if (m_room.subKind == 2) {
        SetJudgementWindows(25, 25, 18, 6);
    } else if (m_room.keyMode == 4) {
        SetJudgementWindows(23, 19, 13, 5);
    } else {
        SetJudgementWindows(20, 16, 10, 5);
    }
    m_moveUpWindows = {0, 20, 16, 10, 5, 1};

    if (m_room.subKind == 2) {
        m_judgementLineY = 497;
    } else if (m_room.keyMode == 5) {
        m_judgementLineY = m_room.noteDirection == 2 ? 502 : 492;
    } else {
        m_judgementLineY = m_room.lineFlag != 0 ? 482 : 484;
    }
}

// Entry 0 stays 0, so the widths start at index 1. ProcessWindowEdge takes entry 1 as the outer
// limit for an unpressed note, so w1 should be the widest.
void CNewNote::SetJudgementWindows(int32_t w1, int32_t w2, int32_t w3, int32_t w4) {
    m_windows = {0, w1, w2, w3, w4};
}

// Raises the two inner windows from 13 and 5 to 19, level with the second. A press 15 off the note
// then falls inside the fourth window, where before it missed even the third.
void CNewNote::StartDrumBoost() {
    m_drumBoost = 1;
    SetJudgementWindows(23, 19, 19, 19);
    m_effectLayer.StartDrumBoostFrames();
}

// These four widths repeat the keyMode 4 branch of ApplyRoomLayout; a change to one must be made
// in the other.
void CNewNote::EndDrumBoost() {
    m_drumBoost = 0;
    SetJudgementWindows(23, 19, 13, 5);
    m_effectLayer.EndDrumBoostFrames();
}

// An index outside the table keeps the current factor, but the pixel sizes are still worked out
// again. Factor 1.5 gives 3 pixels a tick, 576 a measure and 144 a quarter. The factors are
// multiples of 0.5, so the casts cut nothing off, and a measure stays exactly 192 ticks long.
void CNewNote::SetSpeed(int32_t index) {
    if (index >= 0 && index < SPEED_COUNT) {
        m_speedFactor = SPEED_FACTORS[index];
    }
    m_pixelsPerTick    = static_cast<int32_t>(m_speedFactor * 2.0f);
    m_pixelsPerMeasure = static_cast<int32_t>(m_speedFactor * 384.0f);
    m_pixelsPerQuarter = static_cast<int32_t>(m_speedFactor * 96.0f);
}

// Compares rounded tenths, 1.5 becoming 15, so a small float error cannot hide a match.
// SPEED_COUNT means the factor is not in the table.
int32_t CNewNote::GetSpeedIndex() const {
    const auto tenths = static_cast<int32_t>(std::lround(m_speedFactor * 10.0f));
    for (int32_t i = 0; i < SPEED_COUNT; ++i) {
        if (static_cast<int32_t>(std::lround(SPEED_FACTORS[i] * 10.0f)) == tenths) {
            return i;
        }
    }
    return SPEED_COUNT;
}

// Returns the new index, or -1 with the speed unchanged at either end of the table or when the
// current factor is not in it. From index 8, a step up would be 9 and is refused.
int32_t CNewNote::StepSpeed(bool up) {
    const int32_t index = GetSpeedIndex();
    if (index >= SPEED_COUNT) {
        return -1;
    }
    const int32_t next = up ? index + 1 : index - 1;
    if (next < 0 || next >= SPEED_COUNT) {
        return -1;
    }
    SetSpeed(next);
    return next;
}

void CNewNote::ApplyLaneSet0() {
    m_laneSetFlag = 0;
    m_fade        = 0;
    m_blink       = 0;
    m_effectLayer.UseLaneSet0Frames();
}

// Bit 0 of this flag makes CNoteBoard::ProcessKeyEvents ignore the lane keys until ApplyLaneSet0
// or ResetPlayState clears it.
void CNewNote::ApplyLaneSet1() {
    m_laneSetFlag = 1;
    m_fade        = 1;
    m_blink       = 0;
    m_fadeStart   = NowMs();
    m_effectLayer.UseLaneSet1Frames();
}

// Adds the blink on top of whichever set is active; the flag and the fade stay as they were.
void CNewNote::ApplyLaneSet2() {
    m_blink = 1;
}

void CNewNote::SetKeyDown(int32_t lane, uint8_t down) {
    if (lane >= 0 && lane < NOTE_LANES) {
        m_keyDown[static_cast<size_t>(lane)] = down;
    }
}

uint8_t CNewNote::IsKeyDown(int32_t lane) const {
    return lane >= 0 && lane < NOTE_LANES ? m_keyDown[static_cast<size_t>(lane)] : 0;
}

void CNewNote::SetLaneHeldFlag(int32_t lane, int32_t held) {
    if (lane >= 0 && lane < NOTE_LANES) {
        m_laneHeldFlags[static_cast<size_t>(lane)] = held;
    }
}

int32_t CNewNote::GetLaneHeldFlag(int32_t lane) const {
    return lane >= 0 && lane < NOTE_LANES ? m_laneHeldFlags[static_cast<size_t>(lane)] : 0;
}

// The result is a reference, so a lane out of range needs an empty list that outlives the call.
// The entries change as notes are judged, so do not keep iterators into it.
const std::vector<SPendingNote>& CNewNote::GetPendingNotes(int32_t lane) const {
    static const std::vector<SPendingNote> none;
    return lane >= 0 && lane < NOTE_LANES ? m_pending[static_cast<size_t>(lane)] : none;
}

uint16_t CNewNote::GetLastGrade(int32_t lane) const {
    return lane >= 0 && lane < NOTE_LANES ? m_lastGrade[static_cast<size_t>(lane)] : 0;
}

// The bound includes NOTE_MISS_STAMP, the slot that ProcessWindowEdge stamps on a miss. UINT32_MAX
// stands both for no stamp yet and for an index out of range.
uint32_t CNewNote::GetHitStamp(int32_t lane) const {
    return lane >= 0 && lane <= NOTE_MISS_STAMP ? m_stamps[static_cast<size_t>(lane)] : UINT32_MAX;
}
