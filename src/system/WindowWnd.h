#pragma once

// The main window: the frame titled "MARIVO" with the game's 800x600 client area, or the
// whole desktop in full-screen mode with the same logical size. It turns the window's events
// into the game's: activation goes to the system root, a click on the close button to the
// state manager, which may ask the player first, and SDL's quit event, which comes from a
// signal and never from the window, to the system root's quit, which asks nobody.

#include <functional>
#include <memory>

#include <SDL.h>

#include "platform/Window.h"

// What the window reads of the settings record.
struct WindowSettings {
    bool fullScreen   = false;
    int  clientWidth  = 800;
    int  clientHeight = 600;
};

class CWindowWnd {
public:
    CWindowWnd();
    virtual ~CWindowWnd();
    CWindowWnd(const CWindowWnd&)            = delete;
    CWindowWnd& operator=(const CWindowWnd&) = delete;

    // Makes the window; a failure throws.
    void Initialize(const WindowSettings& settings);
    // Switches at run time and saves the settings (through the save hook) either way.
    void SetFullScreen(bool fullScreen);
    bool IsFullScreen() const { return m_settings.fullScreen; }
    // The cursor in the client area's logical coordinates.
    void GetCursorPos(int* x, int* y) const;
    void Close();

    // The window's part of the event loop: true when the event was the window's.
    virtual bool HandleEvent(const SDL_Event& event);
    // What the frame window's destruction did: the message loop ends once it is posted.
    void PostDestroy() { m_quitPosted = true; }
    bool IsQuitPosted() const { return m_quitPosted; }

    CPlatformWindow* GetPlatformWindow() const { return m_window.get(); }
    int              GetClientWidth() const { return m_settings.clientWidth; }
    int              GetClientHeight() const { return m_settings.clientHeight; }

    // Hooks the system root sets: activation (CSysRoot::SetActive), the close request (the
    // state manager's quit-or-ask step), the quit (ending without asking) and the settings save
    // ("config.dat"). Without the close or the quit hook the window posts its destruction.
    std::function<void(bool)> m_onActivate;
    std::function<void()>     m_onCloseRequest;
    std::function<void()>     m_onQuit;
    std::function<void()>     m_onSaveSettings;

private:
    void OnCloseRequest();
    void OnQuit();

    std::unique_ptr<CPlatformWindow> m_window;
    WindowSettings                   m_settings;
    bool                             m_quitPosted = false;
};

extern CWindowWnd* g_pWindowWnd;
