#pragma once

// Paces the main loop to the display's refresh rate where presentation does not wait for the
// display itself (Xvfb, the offscreen driver, a driver without sync). Frames fall due on a grid
// of one refresh period on the wrapping millisecond clock; the loop waits only until the next
// frame is due, never a fixed time, so a slow frame is followed at once and the play clock is
// never starved. Where presentation already waits, frames arrive when due and nothing waits.

#include <cstdint>

class CFramePacer {
public:
    // Hz; 0 or less turns pacing off.
    void SetRate(int framesPerSecond);
    // Milliseconds to wait at `nowMs` before the next frame may start; 0 when it is due.
    uint32_t TimeToNextFrame(uint32_t nowMs) const;
    // A frame starts at `nowMs`: the next falls due one period after the last one was due, or
    // one period from now when the loop fell a whole period behind (it does not race to catch
    // up).
    void FrameStarted(uint32_t nowMs);

private:
    uint32_t m_periodUs  = 0;
    uint32_t m_dueMs     = 0;
    uint32_t m_dueFracUs = 0;  // the due time's microseconds beyond m_dueMs, below 1000
    bool     m_started   = false;
};
