#pragma once

// The game's one window on SDL2: a fixed client size in windowed mode, or the whole desktop
// (fullscreen-desktop) in full-screen mode, where the game keeps its logical size and the
// picture is scaled with black bars. Main thread only.

#include <cstdint>
#include <memory>
#include <string>

#include <SDL.h>

#include "platform/RenderContextGL.h"

enum class WindowMode { Windowed, FullScreen };

class CPlatformWindow {
public:
    static constexpr int DEFAULT_REFRESH_RATE = 60;  // Hz, when the display does not say

    // Null with SDL's reason in *error when no window can be made, and with "no display ..."
    // when SDL found no display and fell back to a driver nobody asked for. Starts the SDL
    // video subsystem when it is not running (SDL_VIDEODRIVER chooses the driver).
    static std::unique_ptr<CPlatformWindow> Create(const char* title, int clientWidth,
                                                   int clientHeight, WindowMode mode,
                                                   std::string* error);
    ~CPlatformWindow();
    CPlatformWindow(const CPlatformWindow&)            = delete;
    CPlatformWindow& operator=(const CPlatformWindow&) = delete;

    SDL_Window* GetSdlWindow() const { return m_window; }
    uint32_t    GetId() const { return m_id; }
    WindowMode  GetMode() const { return m_mode; }
    // False with SDL's reason when the switch failed; the window keeps its old mode then.
    bool        SetMode(WindowMode mode, std::string* error);
    void        SetTitle(const char* title);
    std::string GetTitle() const;
    void        GetClientSize(int* width, int* height) const;
    void        Raise();
    // The refresh rate of the window's display in Hz; DEFAULT_REFRESH_RATE when unknown.
    int GetRefreshRate() const;

    // A window point in the game's logical coordinates (0..logical size, letterbox removed).
    void WindowToLogical(int x, int y, int* logicalX, int* logicalY) const;

    // An OpenGL 3.3 core context of this window, current on the calling thread, presenting
    // with vertical sync where the driver gives it. Null with the reason when the video driver
    // offers none.
    std::unique_ptr<IGLContext> CreateGLContext(std::string* error);

private:
    CPlatformWindow(SDL_Window* window, int logicalWidth, int logicalHeight, WindowMode mode);

    SDL_Window* m_window;
    uint32_t    m_id;
    int         m_logicalWidth;
    int         m_logicalHeight;
    WindowMode  m_mode;
};
