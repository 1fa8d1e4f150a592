#include "state/room/RoomTransformation.h"

#include <cstddef>

#include "platform/Clock.h"

void CRoomTransformation::Start(uint32_t now, uint8_t backgroundVolume) {
    m_transformed = 1;
    m_soundStage  = 1;
    m_savedVolume = backgroundVolume;
    m_stamp       = now;
}

void CRoomTransformation::Start(uint32_t now) {
    m_transformed = 1;
    m_stamp       = now;
}

CRoomTransformation::Step CRoomTransformation::Advance(uint32_t now) {
    Step           step;
    const uint32_t elapsed = ClockElapsed(m_stamp, now);
    // One stage a frame, so a long frame still plays every sound in turn.
    if (m_soundStage >= 1 && m_soundStage <= 3) {
        const size_t at = m_soundStage - 1u;
        if (elapsed >= SOUND_AT_MS[at]) {
            step.effect = SOUNDS[at];
            ++m_soundStage;
        }
    } else if (m_soundStage == 4 && elapsed >= LENGTH_MS) {
        // A volume of 0 was the player's choice or never saved: left as it stands.
        step.restoreVolume = m_savedVolume != 0;
        step.volume        = m_savedVolume;
        m_soundStage       = 0;
    }
    if (elapsed >= LENGTH_MS) {
        m_stamp = now;
        if (m_transformed != 0) {
            step.revertOutfits = true;
            m_transformed      = 0;
        }
    }
    return step;
}
