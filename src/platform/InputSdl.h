#pragma once

// Thin helpers between SDL's input events and the client's clocks and screen space.

#include <SDL.h>

#include <cstdint>

// The client clock's stamp of an SDL event. SDL stamps events with its own millisecond ticks
// when it receives them; the age of the event on SDL's clock is taken off the client clock's
// present reading. An event stamped after `sdlNowMs` counts as received now.
uint32_t SdlStampToClockMs(uint32_t sdlStampMs, uint32_t sdlNowMs, uint32_t clockNowMs);

// A point of a window in the game's logical screen (e.g. 800×600), where the logical screen is
// scaled to fit the window with its aspect kept and centred (bars at the sides or at top and
// bottom). The result may lie outside the logical screen when the point is on a bar.
struct SdlLogicalPoint {
    int32_t x;
    int32_t y;
};
SdlLogicalPoint WindowPointToLogical(int32_t x, int32_t y, int32_t windowW, int32_t windowH,
                                     int32_t logicalW, int32_t logicalH);

// The same for a point of an SDL mouse event of the window `windowId`. Events of a window whose
// renderer has a logical size already come in logical units from SDL and are kept; so are those
// of no known window.
SdlLogicalPoint SdlMousePointToLogical(uint32_t windowId, int32_t x, int32_t y, int32_t logicalW,
                                       int32_t logicalH);
