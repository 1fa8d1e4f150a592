/*
 * Opens real SDL windows on the dummy video driver and checks how the window class answers events,
 * hooks and mode switches. Each test calls Initialize first, since the platform window exists only
 * from then on, and then passes hand-made events straight to HandleEvent instead of pumping SDL's
 * queue. Hooks count or record what reaches them, and a window without hooks shows the fallback.
 */
#include "system/WindowWnd.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

class MainWindow : public ::testing::Test {
protected:
    // The last argument 0 keeps a driver already chosen in the environment. It has to be set
    // before the first window starts SDL video.
    static void SetUpTestSuite() { setenv("SDL_VIDEODRIVER", "dummy", 0); }
    static void TearDownTestSuite() { SDL_QuitSubSystem(SDL_INIT_VIDEO); }

    SDL_Event WindowEvent(uint8_t kind) const {
        SDL_Event event{};
        event.type            = SDL_WINDOWEVENT;
        event.window.event    = kind;
        // Takes the id from the open window, so Initialize must have run before this helper is
        // called.
        event.window.windowID = m_window.GetPlatformWindow()->GetId();
        return event;
    }

    CWindowWnd m_window;
};

TEST_F(MainWindow, OpensAsMarivoWithAnEightHundredBySixHundredClientArea) {
    m_window.Initialize({});
    ASSERT_NE(m_window.GetPlatformWindow(), nullptr);
    EXPECT_EQ(g_pWindowWnd, &m_window);
    EXPECT_EQ(m_window.GetPlatformWindow()->GetTitle(), "MARIVO");
    int width = 0, height = 0;
    m_window.GetPlatformWindow()->GetClientSize(&width, &height);
    EXPECT_EQ(width, 800);
    EXPECT_EQ(height, 600);
    m_window.Close();
    EXPECT_EQ(m_window.GetPlatformWindow(), nullptr);
}

TEST_F(MainWindow, ActivationAndCloseGoToTheirHooks) {
    m_window.Initialize({});
    std::vector<bool> active;
    m_window.m_onActivate = [&](bool on) { active.push_back(on); };
    EXPECT_TRUE(m_window.HandleEvent(WindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED)));
    EXPECT_TRUE(m_window.HandleEvent(WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST)));
    EXPECT_EQ(active, (std::vector<bool>{true, false}));

    // The close button asks; SDL's quit event, which only a signal sends, quits without asking.
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    const struct {
        const char* name;
        SDL_Event   event;
        int         asked, quit;
    } cases[] = {
        {"the close button", WindowEvent(SDL_WINDOWEVENT_CLOSE), 1, 0},
        {"a signal", quit, 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int asked                 = 0;
        int quits                 = 0;
        m_window.m_onCloseRequest = [&] { ++asked; };
        m_window.m_onQuit         = [&] { ++quits; };
        EXPECT_TRUE(m_window.HandleEvent(c.event));
        EXPECT_EQ(asked, c.asked);
        EXPECT_EQ(quits, c.quit);
        EXPECT_FALSE(m_window.IsQuitPosted()) << "the hooks decide";

        // Without a state manager's hooks either ends the loop at once.
        CWindowWnd bare;
        // A second window with no hooks set, made afresh for each case so that a quit posted in
        // one cannot show up in the next.
        bare.Initialize({});
        SDL_Event event = c.event;
        // The close event carries the id of m_window and would be turned away as another window's,
        // so it is readdressed. The quit event belongs to no window and gets 0.
        event.window.windowID =
            event.type == SDL_WINDOWEVENT ? bare.GetPlatformWindow()->GetId() : 0;
        EXPECT_TRUE(bare.HandleEvent(event));
        EXPECT_TRUE(bare.IsQuitPosted());
    }

    SDL_Event other = WindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
    // Moves the id away from this window's own, so the event is well formed but not addressed to
    // it.
    other.window.windowID += 1000;
    EXPECT_FALSE(m_window.HandleEvent(other)) << "another window's event";
}

TEST_F(MainWindow, SwitchingToTheModeItIsInOnlySavesTheSettings) {
    m_window.Initialize({});
    int saved                 = 0;
    m_window.m_onSaveSettings = [&] { ++saved; };
    m_window.SetFullScreen(false);
    EXPECT_EQ(saved, 1);
    EXPECT_FALSE(m_window.IsFullScreen());
    m_window.SetFullScreen(true);
    m_window.SetFullScreen(true);
    // One save came from the first call, one from the real switch to full screen and one from
    // repeating it: every call saves, whether or not the mode changes.
    EXPECT_EQ(saved, 3);
    m_window.SetFullScreen(false);
    EXPECT_FALSE(m_window.IsFullScreen());
    int width = 0, height = 0;
    // Coming back from full screen must restore the client area the window had before.
    m_window.GetPlatformWindow()->GetClientSize(&width, &height);
    EXPECT_EQ(width, 800);
    EXPECT_EQ(height, 600);
}

}  // namespace
