#pragma once

// Drawers that cut a texture rectangle into horizontal strips and draw each through a
// temporary sprite with an identity world matrix; the note field of the play screens uses
// them. A strip count of 0 picks one strip per two rows (DrawStrips, DrawStripsWave) or per ten
// rows (the fade drawers).

#include <cstdint>

#include "platform/MrvMath.h"
#include "platform/RenderDevice.h"

// Colours of the top-left, top-right, bottom-left and bottom-right corners.
void DrawStrips(int32_t n, float x, float y, uint32_t texture, const DevRect& rect,
                const uint32_t colours[4], const Matrix* matrix);
void DrawStripsWave(int32_t n, float x, float y, uint32_t texture, const DevRect& rect,
                    uint32_t colour, float amplitude, float phase, float period);
// Alpha fades between the screen rows limitA and limitB: 0 at B, full at A and beyond.
void DrawFadeStrips(int32_t n, float x, float y, uint32_t texture, const DevRect& rect,
                    uint32_t colour, int32_t limitA, int32_t limitB);
void DrawFadeStripsTransformed(int32_t n, float x, float y, uint32_t texture, const DevRect& rect,
                               uint32_t colour, int32_t limitA, int32_t limitB,
                               const Matrix* matrix);

// The colour at screen row y of a fade between the limits.
uint32_t FadeStripColour(uint32_t colour, float y, int32_t limitA, int32_t limitB);
// The strip count a drawer uses for a rectangle of `height` rows.
int32_t StripCount(int32_t n, int32_t height, int32_t rowsPerStrip);
