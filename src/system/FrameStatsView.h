#pragma once

// The frame statistics for the player's eyes and the log: F11 shows or hides them over the
// frame, Ctrl+F11 writes one line of them to the log. While neither is asked for, the device's
// timing and queries stay off and the view costs nothing.

#include <cstdint>

#include "platform/RenderDevice.h"

class CFrameStatsView {
public:
    // The frame's keys, before it is drawn: `toggle` F11, `logLine` Ctrl+F11.
    void OnKeys(bool toggle, bool logLine, CRenderDevice* device);
    // The last thing drawn in a frame: the overlay, and the line once a requested one is ready.
    void Draw(CRenderDevice* device);
    bool IsShown() const { return m_shown; }

private:
    bool     m_shown    = false;
    uint32_t m_logAfter = 0;  // frames until the asked-for line has the GL's results; 0 none
    char     m_line[1024] = {};
};
