/*
 * Owns the platform window and routes its SDL events to the hooks. Initialize creates the window,
 * HandleEvent sorts the events, and a close or quit without a hook only raises the posted flag, so
 * the window itself stays until Close or the destructor. m_settings.fullScreen follows the mode
 * really in force, not the one asked for.
 */
#include "system/WindowWnd.h"

#include <string>

#include "platform/Gbk.h"
#include "platform/LogMgr.h"
#include "platform/MrvException.h"

CWindowWnd* g_pWindowWnd = nullptr;

CWindowWnd::CWindowWnd() {
    g_pWindowWnd = this;
}

CWindowWnd::~CWindowWnd() {
    Close();
    if (g_pWindowWnd == this) {
        g_pWindowWnd = nullptr;
    }
}

void CWindowWnd::Initialize(const WindowSettings& settings) {
    m_settings = settings;
    std::string error;
    m_window = CPlatformWindow::Create(
        "MARIVO", settings.clientWidth, settings.clientHeight,
        settings.fullScreen ? WindowMode::FullScreen : WindowMode::Windowed, &error);
    if (!m_window && settings.fullScreen) {
        // The desktop cannot be taken: say so and start in a window.
        MRV_LOG_ERROR("%s", Gbk("切换分辨率失败").c_str());
        // Corrected before the retry, so that IsFullScreen tells the truth and a later
        // SetFullScreen(true) is not skipped as no change.
        m_settings.fullScreen = false;
        m_window = CPlatformWindow::Create("MARIVO", settings.clientWidth, settings.clientHeight,
                                           WindowMode::Windowed, &error);
    }
    // The text in the exception comes from the last attempt, which is the windowed one if full
    // screen failed first.
    if (!m_window) {
        MRV_THROW("Can't create window!\nError : %s", error.c_str());
    }
    m_window->Raise();
}

void CWindowWnd::SetFullScreen(bool fullScreen) {
    if (fullScreen != m_settings.fullScreen && m_window) {
        std::string error;
        // The setting changes only after the switch succeeded; on failure the hook below finds the
        // old mode still recorded.
        if (m_window->SetMode(fullScreen ? WindowMode::FullScreen : WindowMode::Windowed, &error)) {
            m_settings.fullScreen = fullScreen;
        } else {
            MRV_LOG_ERROR("%s", Gbk("切换分辨率失败").c_str());
        }
    }
    if (m_onSaveSettings) {
        m_onSaveSettings();
    }
}

void CWindowWnd::GetCursorPos(int* x, int* y) const {
    int windowX = 0, windowY = 0;
    SDL_GetMouseState(&windowX, &windowY);
    // With no window there is nothing to scale by, so the raw SDL position is handed out.
    if (!m_window) {
        *x = windowX;
        *y = windowY;
        return;
    }
    m_window->WindowToLogical(windowX, windowY, x, y);
}

void CWindowWnd::Close() {
    m_window.reset();
}

bool CWindowWnd::HandleEvent(const SDL_Event& event) {
    if (event.type == SDL_QUIT) {
        OnQuit();
        return true;
    }
    // Events carrying another window's ID, or arriving after Close, are left to other handlers.
    // The quit event is tested earlier because it belongs to no window.
    if (event.type != SDL_WINDOWEVENT || !m_window || event.window.windowID != m_window->GetId()) {
        return false;
    }
    switch (event.window.event) {
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            if (m_onActivate) {
                m_onActivate(true);
            }
            return true;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            if (m_onActivate) {
                m_onActivate(false);
            }
            return true;
        case SDL_WINDOWEVENT_CLOSE:
            OnCloseRequest();
            return true;
        default:
            return false;
    }
}

void CWindowWnd::OnCloseRequest() {
    if (m_onCloseRequest) {
        m_onCloseRequest();
    } else {
        PostDestroy();
    }
}

void CWindowWnd::OnQuit() {
    if (m_onQuit) {
        m_onQuit();
    } else {
        PostDestroy();
    }
}
