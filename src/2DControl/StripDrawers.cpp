/*
 * Cuts a texture rectangle into horizontal strips and hands them to a fresh sprite one by one, top
 * to bottom. The drawers settle the strip count through StripCount, then ask StripAt for a strip's
 * source rows and screen y. The two fade drawers share FadeStrips, which also works out an alpha
 * for the upper and lower edge of a strip from its screen position. Nothing is kept between calls.
 */
#include "2DControl/StripDrawers.h"

#include "2DControl/CtlSprite.h"

namespace {

// Strip i of n over the rectangle: its rows and the y it is drawn at.
struct Strip {
    DevRect rect;
    float   y;
};

// Both edges come from the same integer formula, so a strip ends on the row where the next begins.
// With 25 rows and n = 3 the strips cover rows 0-8, 8-16 and 16-25.
Strip StripAt(const DevRect& rect, float y, int32_t i, int32_t n) {
    const int32_t h     = rect.bottom - rect.top;
    Strip         strip = {rect, y + static_cast<float>(i * h / n)};
    strip.rect.top      = rect.top + i * h / n;
    strip.rect.bottom   = i + 1 == n ? rect.bottom : rect.top + (i + 1) * h / n;
    return strip;
}

void FadeStrips(int32_t n, float x, float y, uint32_t texture, const DevRect& rect, uint32_t colour,
                int32_t limitA, int32_t limitB, const Matrix* matrix) {
    n = StripCount(n, rect.bottom - rect.top, 10);
    for (int32_t i = 0; i < n; ++i) {
        const Strip    strip  = StripAt(rect, y, i, n);
        // This bottom edge is the next strip's y, so neighbouring strips agree on the colour at
        // their seam. The fade follows y before the matrix is applied.
        const float    bottom = strip.y + static_cast<float>(strip.rect.bottom - strip.rect.top);
        const uint32_t top    = FadeStripColour(colour, strip.y, limitA, limitB);
        const uint32_t low    = FadeStripColour(colour, bottom, limitA, limitB);
        const uint32_t colours[4] = {top, top, low, low};
        CHudSprite     sprite;
        if (matrix) {
            sprite.DrawTextureRectTransformed(x, strip.y, texture, &strip.rect, colours, matrix);
        } else {
            sprite.DrawTextureRect(x, strip.y, texture, &strip.rect, colours);
        }
    }
}

}  // namespace

int32_t StripCount(int32_t n, int32_t height, int32_t rowsPerStrip) {
    if (n > 0) {
        return n;
    }
    // The added one keeps the count above zero, which StripAt divides by: 25 rows at 10 per strip
    // give 3, an empty rectangle gives 1.
    return (height > 0 ? height : 0) / rowsPerStrip + 1;
}

uint32_t FadeStripColour(uint32_t colour, float y, int32_t limitA, int32_t limitB) {
    // Equal limits would divide by zero below.
    if (limitA == limitB) {
        return colour;
    }
    const auto a    = static_cast<float>(limitA);
    const auto b    = static_cast<float>(limitB);
    // With A = 100 and B = 200, y = 150 gives 0.5, a ramp byte of 127, and an opaque colour comes
    // out with alpha 127.
    float      ramp = (y - b) / (a - b);  // 0 at B, 1 at A, whichever way they lie
    if (ramp >= 1.0f) {
        return colour;
    }
    ramp                = ramp < 0.0f ? 0.0f : ramp;
    const auto rampByte = static_cast<uint32_t>(ramp * 255.0f);
    return ((colour >> 24) & rampByte) << 24 | (colour & 0x00FFFFFFu);
}

void DrawStrips(int32_t n, float x, float y, uint32_t texture, const DevRect& rect,
                const uint32_t colours[4], const Matrix* matrix) {
    n = StripCount(n, rect.bottom - rect.top, 2);
    for (int32_t i = 0; i < n; ++i) {
        const Strip strip = StripAt(rect, y, i, n);
        CHudSprite  sprite;
        sprite.DrawTextureRectTransformed(x, strip.y, texture, &strip.rect, colours, matrix);
    }
}

void DrawStripsWave(int32_t n, float x, float y, uint32_t texture, const DevRect& rect,
                    uint32_t colour, float amplitude, float phase, float period) {
    n = StripCount(n, rect.bottom - rect.top, 2);
    for (int32_t i = 0; i < n; ++i) {
        const Strip strip = StripAt(rect, y, i, n);
        CHudSprite  sprite;
        sprite.DrawWaveQuad(x, strip.y, texture, &strip.rect, colour, amplitude, phase, period);
    }
}

void DrawFadeStrips(int32_t n, float x, float y, uint32_t texture, const DevRect& rect,
                    uint32_t colour, int32_t limitA, int32_t limitB) {
    FadeStrips(n, x, y, texture, rect, colour, limitA, limitB, nullptr);
}

void DrawFadeStripsTransformed(int32_t n, float x, float y, uint32_t texture, const DevRect& rect,
                               uint32_t colour, int32_t limitA, int32_t limitB,
                               const Matrix* matrix) {
    FadeStrips(n, x, y, texture, rect, colour, limitA, limitB, matrix);
}
