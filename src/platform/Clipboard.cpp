#include "platform/Clipboard.h"

#include <SDL.h>

std::optional<std::string> CSdlClipboard::GetText() {
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0 || SDL_HasClipboardText() != SDL_TRUE) {
        return std::nullopt;
    }
    char* const text = SDL_GetClipboardText();
    if (text == nullptr) {
        return std::nullopt;
    }
    std::string result = text;
    SDL_free(text);
    return result;
}

bool CSdlClipboard::SetText(const std::string& utf8) {
    return SDL_WasInit(SDL_INIT_VIDEO) != 0 && SDL_SetClipboardText(utf8.c_str()) == 0;
}
