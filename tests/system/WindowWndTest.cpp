#include "system/WindowWnd.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

class MainWindow : public ::testing::Test {
protected:
    static void SetUpTestSuite() { setenv("SDL_VIDEODRIVER", "dummy", 0); }
    static void TearDownTestSuite() { SDL_QuitSubSystem(SDL_INIT_VIDEO); }

    SDL_Event WindowEvent(uint8_t kind) const {
        SDL_Event event{};
        event.type            = SDL_WINDOWEVENT;
        event.window.event    = kind;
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

    // Without a state manager a close ends the loop at once.
    EXPECT_TRUE(m_window.HandleEvent(WindowEvent(SDL_WINDOWEVENT_CLOSE)));
    EXPECT_TRUE(m_window.IsQuitPosted());

    CWindowWnd second;  // with one, the close only asks it
    second.Initialize({});
    int asked               = 0;
    second.m_onCloseRequest = [&] { ++asked; };
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    EXPECT_TRUE(second.HandleEvent(quit));
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(second.IsQuitPosted());

    SDL_Event other = WindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
    other.window.windowID += 1000;
    EXPECT_FALSE(second.HandleEvent(other)) << "another window's event";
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
    EXPECT_EQ(saved, 3);
    m_window.SetFullScreen(false);
    EXPECT_FALSE(m_window.IsFullScreen());
    int width = 0, height = 0;
    m_window.GetPlatformWindow()->GetClientSize(&width, &height);
    EXPECT_EQ(width, 800);
    EXPECT_EQ(height, 600);
}

}  // namespace
