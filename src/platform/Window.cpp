/*
 * Wraps one SDL window and the OpenGL context that draws into it. Create brings up SDL video,
 * rejects a driver that shows nothing unless it was asked for, sets the context attributes and
 * then makes the window; CreateGLContext later builds the context from those attributes. The size
 * given to Create is kept as the logical size: SetMode returns to it when full screen ends, and
 * WindowToLogical maps points to it. Failures come back as null or false with a text in *error.
 */
#include "platform/Window.h"

#include "platform/InputSdl.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

// Owns the context but only borrows the window, so it has to be destroyed before the
// CPlatformWindow that made it.
class CSdlGLContext : public IGLContext {
public:
    CSdlGLContext(SDL_Window* window, SDL_GLContext context)
        : m_window(window), m_context(context) {}
    ~CSdlGLContext() override { SDL_GL_DeleteContext(m_context); }

    bool MakeCurrent() override { return SDL_GL_MakeCurrent(m_window, m_context) == 0; }
    void SwapWindow() override { SDL_GL_SwapWindow(m_window); }
    void GetDrawableSize(int* width, int* height) override {
        SDL_GL_GetDrawableSize(m_window, width, height);
    }

private:
    SDL_Window*   m_window;
    SDL_GLContext m_context;
};

}  // namespace

std::unique_ptr<CPlatformWindow> CPlatformWindow::Create(const char* title, int clientWidth,
                                                         int clientHeight, WindowMode mode,
                                                         std::string* error) {
    // A video subsystem that already runs is used as it is. Which driver SDL picked is known only
    // once it is up, so the display check has to follow.
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0 && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        *error = SDL_GetError();
        return nullptr;
    }
    // Without a display SDL falls back to a driver that shows nothing; a client nobody can
    // see would run forever. Such a driver is taken only when asked for by name.
    const char* const chosen  = std::getenv("SDL_VIDEODRIVER");
    const char* const current = SDL_GetCurrentVideoDriver();
    if ((chosen == nullptr || *chosen == '\0') && current != nullptr &&
        (std::strcmp(current, "offscreen") == 0 || std::strcmp(current, "dummy") == 0)) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        *error =
            "no display: DISPLAY and WAYLAND_DISPLAY are not set (run under xvfb-run, or "
            "set SDL_VIDEODRIVER=offscreen to run without one)";
        return nullptr;
    }
    // Closing the window is a request the game answers (it may ask first), not a quit.
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    // SDL uses these attributes when it creates the window as well as the context, so they have to
    // be set before SDL_CreateWindow.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);  // the device draws into its own buffers
    uint32_t flags = SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN;
    if (mode == WindowMode::FullScreen) {
        flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    }
    SDL_Window* window = SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                          clientWidth, clientHeight, flags);
    if (!window) {
        // Video drivers without OpenGL (the dummy driver) still give a window.
        flags &= ~static_cast<uint32_t>(SDL_WINDOW_OPENGL);
        window = SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                  clientWidth, clientHeight, flags);
    }
    if (!window) {
        *error = SDL_GetError();
        return nullptr;
    }
    return std::unique_ptr<CPlatformWindow>(
        new CPlatformWindow(window, clientWidth, clientHeight, mode));
}

CPlatformWindow::CPlatformWindow(SDL_Window* window, int logicalWidth, int logicalHeight,
                                 WindowMode mode)
    : m_window(window),
      m_id(SDL_GetWindowID(window)),
      m_logicalWidth(logicalWidth),
      m_logicalHeight(logicalHeight),
      m_mode(mode) {}

CPlatformWindow::~CPlatformWindow() {
    SDL_DestroyWindow(m_window);
}

// m_mode changes only after SDL has accepted the switch, so a failed call can be tried again;
// asking for the current mode does nothing and succeeds.
bool CPlatformWindow::SetMode(WindowMode mode, std::string* error) {
    if (mode == m_mode) {
        return true;
    }
    const uint32_t flags = mode == WindowMode::FullScreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0;
    if (SDL_SetWindowFullscreen(m_window, flags) != 0) {
        *error = SDL_GetError();
        return false;
    }
    if (mode == WindowMode::Windowed) {
        SDL_SetWindowSize(m_window, m_logicalWidth, m_logicalHeight);
        SDL_SetWindowPosition(m_window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
    }
    m_mode = mode;
    return true;
}

void CPlatformWindow::SetTitle(const char* title) {
    SDL_SetWindowTitle(m_window, title);
}

std::string CPlatformWindow::GetTitle() const {
    return SDL_GetWindowTitle(m_window);
}

void CPlatformWindow::GetClientSize(int* width, int* height) const {
    SDL_GetWindowSize(m_window, width, height);
}

int CPlatformWindow::GetRefreshRate() const {
    SDL_DisplayMode mode{};
    // A rate of 0 means SDL does not know it, so it counts as a failure and the next source is
    // asked: the window's full-screen mode, then the display's current mode, then the constant.
    // The result is therefore above zero and can be divided by.
    if (SDL_GetWindowDisplayMode(m_window, &mode) == 0 && mode.refresh_rate > 0) {
        return mode.refresh_rate;
    }
    const int display = SDL_GetWindowDisplayIndex(m_window);
    if (display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0 && mode.refresh_rate > 0) {
        return mode.refresh_rate;
    }
    return DEFAULT_REFRESH_RATE;
}

void CPlatformWindow::Raise() {
    SDL_RaiseWindow(m_window);
}

void CPlatformWindow::WindowToLogical(int x, int y, int* logicalX, int* logicalY) const {
    int width = 0, height = 0;
    // The size is read at each call because it differs between the modes: full screen has the
    // desktop's size, not the logical one.
    SDL_GetWindowSize(m_window, &width, &height);
    const SdlLogicalPoint point =
        WindowPointToLogical(x, y, width, height, m_logicalWidth, m_logicalHeight);
    *logicalX = point.x;
    *logicalY = point.y;
}

std::unique_ptr<IGLContext> CPlatformWindow::CreateGLContext(std::string* error) {
    // Create may have fallen back to a window without the OpenGL flag; this is where that shows.
    if (!(SDL_GetWindowFlags(m_window) & SDL_WINDOW_OPENGL)) {
        *error = "the video driver offers no OpenGL";
        return nullptr;
    }
    SDL_GLContext context = SDL_GL_CreateContext(m_window);
    if (!context) {
        *error = SDL_GetError();
        return nullptr;
    }
    // Ownership passes to the wrapper at once, so the return after a failed MakeCurrent also
    // deletes the context. The error text is copied before that happens.
    auto result = std::make_unique<CSdlGLContext>(m_window, context);
    if (!result->MakeCurrent()) {
        *error = SDL_GetError();
        return nullptr;
    }
    // Presentation waits for the display, as a Direct3D 9 device's default presentation does:
    // adaptive sync where offered (a late frame is shown at once), else plain sync.
    if (SDL_GL_SetSwapInterval(-1) != 0) {
        SDL_GL_SetSwapInterval(1);
    }
    return result;
}
