/*
 * Routes SDL keyboard and text events to the edit engine held in g_pFocusedTextEngine, and keeps
 * SDL's text input switched on or off to match. EditHandleSdlEvent passes key presses on and
 * reports them as not consumed, while text and composition events count as consumed even when no
 * engine takes them. EditUpdateTextInput compares the focused engine with s_textInputOn and acts
 * on the difference. Both entry points hold the CCtlEditText lock for the whole call, and the
 * local helpers rely on that because they take no lock themselves.
 */
#include "2DControl/EditInput.h"

#include <SDL.h>

#include <string_view>

#include "2DControl/CtlEdit.h"

namespace {

// What was last asked of SDL, so that starting and stopping happen only on a change.
bool s_textInputOn = false;

CCtlEditText* TypingEngine() {
    CCtlEditText* const engine = g_pFocusedTextEngine;
    return engine != nullptr && engine->TakesTyping() ? engine : nullptr;
}

void HandleKeyDown(const SDL_KeyboardEvent& key) {
    CCtlEditText* const focused = g_pFocusedTextEngine;
    if (focused == nullptr) {
        return;
    }
    const SDL_Keycode sym = key.keysym.sym;
    // An engine that has focus but takes no typing reacts to Tab alone; other keys are dropped
    // here.
    if (!focused->TakesTyping()) {
        if (sym == SDLK_TAB) {
            g_pKeyboardFocusSink = &focused->GetOwner().GetSink();  // back to the box
        }
        return;
    }
    const bool shift = (key.keysym.mod & KMOD_SHIFT) != 0;
    const bool ctrl  = (key.keysym.mod & KMOD_CTRL) != 0;
    switch (sym) {
        case SDLK_UP:
        case SDLK_DOWN:
            focused->HandleUpDown(sym == SDLK_UP, shift);
            break;
        case SDLK_LEFT:
            focused->HandleKey(EditKey::Left, shift, ctrl);
            break;
        case SDLK_RIGHT:
            focused->HandleKey(EditKey::Right, shift, ctrl);
            break;
        case SDLK_HOME:
            focused->HandleKey(EditKey::Home, shift, ctrl);
            break;
        case SDLK_END:
            focused->HandleKey(EditKey::End, shift, ctrl);
            break;
        case SDLK_DELETE:
            focused->HandleKey(EditKey::Delete, shift, ctrl);
            break;
        case SDLK_c:
        case SDLK_v:
        case SDLK_x:
            // Without Ctrl these are ordinary letters, which arrive separately as SDL_TEXTINPUT.
            if (ctrl) {
                focused->HandleKey(sym == SDLK_c   ? EditKey::Copy
                                   : sym == SDLK_v ? EditKey::Paste
                                                   : EditKey::Cut,
                                   shift, ctrl);
            }
            break;
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            focused->HandleEnter();
            break;
        case SDLK_BACKSPACE:
            // 8 is the backspace character code; SDL delivers this key as a key press, not as text
            // input.
            focused->HandleChar(8);
            break;
        case SDLK_TAB:
            focused->HandleTab();
            break;
        default:
            break;
    }
}

}  // namespace

bool EditHandleSdlEvent(const SDL_Event& event) {
    const std::lock_guard guard(CCtlEditText::GetLock());
    if (CCtlEditText::GetRegistry().empty()) {
        // SDL allocates this text on the heap, so it must be freed even when there is no box to
        // receive it.
        if (event.type == SDL_TEXTEDITING_EXT) {
            SDL_free(event.editExt.text);
        }
        return false;
    }
    switch (event.type) {
        case SDL_KEYDOWN:
            HandleKeyDown(event.key);
            return false;
        case SDL_TEXTINPUT:
            if (CCtlEditText* const engine = TypingEngine()) {
                engine->HandleTextInput(event.text.text);
            }
            return true;
        case SDL_TEXTEDITING:
            if (CCtlEditText* const engine = TypingEngine()) {
                engine->HandleComposition(event.edit.text);
            }
            return true;
        case SDL_TEXTEDITING_EXT:
            if (CCtlEditText* const engine = TypingEngine()) {
                engine->HandleComposition(event.editExt.text != nullptr ? event.editExt.text : "");
            }
            SDL_free(event.editExt.text);  // this event's text is ours to free
            return true;
        default:
            return false;
    }
}

void EditUpdateTextInput() {
    const std::lock_guard guard(CCtlEditText::GetLock());
    CCtlEditText* const   engine = TypingEngine();
    if (engine == nullptr) {
        if (s_textInputOn) {
            // The composition may sit in an engine that has since lost focus, so every registered
            // one is cleared.
            for (CCtlEditText* const any : CCtlEditText::GetRegistry()) {
                any->GetEditor().CancelComposition();
            }
            if (SDL_WasInit(SDL_INIT_VIDEO) != 0) {
                SDL_StopTextInput();
            }
            s_textInputOn = false;
        }
        return;
    }
    // The flag stays false here, so a later call tries again once video is up.
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0) {
        return;
    }
    if (!s_textInputOn) {
        SDL_StartTextInput();
        s_textInputOn = true;
    }
    // The candidate window opens under the box, wherever its dialog has put it.
    const Ctl2D::CCtlEdit& box   = engine->GetOwner();
    float                  xy[2] = {0, 0};
    box.GetScreenPos(xy);
    // Recomputed on every call while typing, not just at the start, so the rectangle follows a box
    // that moves.
    SDL_Rect rect{static_cast<int>(xy[0]), static_cast<int>(xy[1]), box.GetWidth(),
                  box.GetHeight()};
    SDL_SetTextInputRect(&rect);
}
