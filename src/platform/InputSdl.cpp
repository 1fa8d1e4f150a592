#include "platform/InputSdl.h"

#include <cmath>

uint32_t SdlStampToClockMs(uint32_t sdlStampMs, uint32_t sdlNowMs, uint32_t clockNowMs) {
    const int32_t age = static_cast<int32_t>(sdlNowMs - sdlStampMs);
    return age > 0 ? clockNowMs - static_cast<uint32_t>(age) : clockNowMs;
}

SdlLogicalPoint WindowPointToLogical(int32_t x, int32_t y, int32_t windowW, int32_t windowH,
                                     int32_t logicalW, int32_t logicalH) {
    if (windowW <= 0 || windowH <= 0 || logicalW <= 0 || logicalH <= 0 ||
        (windowW == logicalW && windowH == logicalH)) {
        return {x, y};
    }
    const double scaleX = static_cast<double>(windowW) / logicalW;
    const double scaleY = static_cast<double>(windowH) / logicalH;
    const double scale  = scaleX < scaleY ? scaleX : scaleY;
    const double offX   = (windowW - logicalW * scale) / 2.0;
    const double offY   = (windowH - logicalH * scale) / 2.0;
    return {static_cast<int32_t>(std::floor((x - offX) / scale)),
            static_cast<int32_t>(std::floor((y - offY) / scale))};
}

SdlLogicalPoint SdlMousePointToLogical(uint32_t windowId, int32_t x, int32_t y, int32_t logicalW,
                                       int32_t logicalH) {
    SDL_Window* const window = windowId != 0 ? SDL_GetWindowFromID(windowId) : nullptr;
    if (window == nullptr) {
        return {x, y};
    }
    if (SDL_Renderer* const renderer = SDL_GetRenderer(window)) {
        int rendererW = 0;
        int rendererH = 0;
        SDL_RenderGetLogicalSize(renderer, &rendererW, &rendererH);
        if (rendererW > 0 && rendererH > 0) {
            return {x, y};
        }
    }
    int windowW = 0;
    int windowH = 0;
    SDL_GetWindowSize(window, &windowW, &windowH);
    return WindowPointToLogical(x, y, windowW, windowH, logicalW, logicalH);
}
