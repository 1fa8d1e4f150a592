/*
 * Constructing the scope starts SDL and makes the window; destroying it undoes both in reverse
 * order. Ticks() just returns s_ticks, so time stands still until a test stores a new value.
 */
#pragma once

// SDL under its dummy video driver for the input tests, with a hidden window and SDL's tick
// clock held by hand.

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdint>

class CSdlTestScope {
public:
    explicit CSdlTestScope(int windowW = 800, int windowH = 600) {
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
        EXPECT_EQ(SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_JOYSTICK), 0)
            << SDL_GetError();
        m_window = SDL_CreateWindow("input test", 0, 0, windowW, windowH, SDL_WINDOW_HIDDEN);
        EXPECT_NE(m_window, nullptr) << SDL_GetError();
        // SDL's start-up and the new window may raise events of their own; pumping first brings
        // them into the queue, where the flush can drop them.
        SDL_PumpEvents();
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    }
    ~CSdlTestScope() {
        if (m_window != nullptr) {
            SDL_DestroyWindow(m_window);
        }
        SDL_Quit();
    }
    CSdlTestScope(const CSdlTestScope&)            = delete;
    CSdlTestScope& operator=(const CSdlTestScope&) = delete;

    SDL_Window* Window() const { return m_window; }
    uint32_t    WindowId() const { return SDL_GetWindowID(m_window); }

    // Shared by all scopes and not reset by the constructor, so a value left by one test is still
    // there in the next.
    static uint32_t s_ticks;
    static uint32_t Ticks() { return s_ticks; }

private:
    SDL_Window* m_window = nullptr;
};
