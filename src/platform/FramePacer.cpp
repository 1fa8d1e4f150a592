/*
 * Holds the next due time as milliseconds plus a microsecond remainder; the loop waits
 * TimeToNextFrame, then calls FrameStarted, which moves the due time on.
 */
#include "platform/FramePacer.h"

#include "platform/Clock.h"

void CFramePacer::SetRate(int framesPerSecond) {
    m_periodUs = framesPerSecond > 0 ? 1000000u / static_cast<uint32_t>(framesPerSecond) : 0;
    m_started  = false;
}

uint32_t CFramePacer::TimeToNextFrame(uint32_t nowMs) const {
    if (m_periodUs == 0 || !m_started || !ClockIsAfter(m_dueMs, nowMs)) {
        return 0;
    }
    return ClockElapsed(nowMs, m_dueMs);
}

void CFramePacer::FrameStarted(uint32_t nowMs) {
    if (m_periodUs == 0) {
        return;
    }
    const uint32_t periodMs = m_periodUs / 1000;
    // The first frame, one a whole period late, or one started ahead of time: a new grid.
    if (!m_started || ClockIsAfter(m_dueMs, nowMs) || ClockElapsed(m_dueMs, nowMs) > periodMs) {
        m_dueMs     = nowMs;
        m_dueFracUs = 0;
        m_started   = true;
    }
    // At 60 Hz the period is 16666 us: the remainder runs 666, 332, 998, so the steps are 16, 17,
    // 16 ms.
    const uint32_t fraction = m_dueFracUs + m_periodUs % 1000;
    m_dueMs += periodMs + fraction / 1000;
    m_dueFracUs = fraction % 1000;
}
