#include <gtest/gtest.h>

#include <cstdlib>

#include "TestSupport.h"
#include "platform/Window.h"

namespace {

// No display in CI: SDL's dummy driver gives windows without one.
class PlatformWindow : public ::testing::Test {
protected:
    static void SetUpTestSuite() { setenv("SDL_VIDEODRIVER", "dummy", 0); }
    static void TearDownTestSuite() { SDL_QuitSubSystem(SDL_INIT_VIDEO); }
};

TEST_F(PlatformWindow, WindowedAndFullScreenKeepTheLogicalSize) {
    std::string error;
    auto        window = CPlatformWindow::Create("MARIVO", 800, 600, WindowMode::Windowed, &error);
    ASSERT_NE(window, nullptr) << error;
    EXPECT_EQ(window->GetTitle(), "MARIVO");
    int width = 0, height = 0;
    window->GetClientSize(&width, &height);
    EXPECT_EQ(width, 800);
    EXPECT_EQ(height, 600);
    int x = 0, y = 0;
    window->WindowToLogical(400, 300, &x, &y);
    EXPECT_EQ(x, 400);
    EXPECT_EQ(y, 300);

    if (window->SetMode(WindowMode::FullScreen, &error)) {
        EXPECT_EQ(window->GetMode(), WindowMode::FullScreen);
        EXPECT_TRUE(SDL_GetWindowFlags(window->GetSdlWindow()) & SDL_WINDOW_FULLSCREEN_DESKTOP);
        ASSERT_TRUE(window->SetMode(WindowMode::Windowed, &error)) << error;
        window->GetClientSize(&width, &height);
        EXPECT_EQ(width, 800);
        EXPECT_EQ(height, 600);
    }
}

TEST_F(PlatformWindow, LetterboxedPointsMapToTheLogicalScreen) {
    std::string error;
    auto        window = CPlatformWindow::Create("MARIVO", 800, 600, WindowMode::Windowed, &error);
    ASSERT_NE(window, nullptr) << error;
    // A 1600x900 desktop shows the 800x600 picture at 1.5x between bars 200 pixels wide.
    SDL_SetWindowSize(window->GetSdlWindow(), 1600, 900);
    int w = 0, h = 0;
    window->GetClientSize(&w, &h);
    if (w != 1600 || h != 900) {
        GTEST_SKIP() << "the video driver keeps the window size";
    }
    int x = 0, y = 0;
    window->WindowToLogical(200, 0, &x, &y);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    window->WindowToLogical(1400 - 1, 899, &x, &y);
    EXPECT_EQ(x, 799);
    EXPECT_EQ(y, 599);
}

// Without a display and without a driver asked for by name, SDL would fall back to a driver
// that shows nothing and the client would run unseen for ever.
TEST_F(PlatformWindow, NoDisplayIsRefusedUnlessADriverIsNamed) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    std::string error;
    {
        const CScopedEnv driver("SDL_VIDEODRIVER", std::nullopt);
        const CScopedEnv x11("DISPLAY", std::nullopt);
        const CScopedEnv wayland("WAYLAND_DISPLAY", std::nullopt);
        auto window = CPlatformWindow::Create("MARIVO", 800, 600, WindowMode::Windowed, &error);
        if (window != nullptr) {
            const std::string chosen = SDL_GetCurrentVideoDriver();
            window.reset();
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
            GTEST_SKIP() << "this machine shows windows without X11 or Wayland: " << chosen;
        }
        EXPECT_EQ(error.rfind("no display", 0), 0u) << error;
        EXPECT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u) << "the video subsystem is left as found";
    }
    const CScopedEnv driver("SDL_VIDEODRIVER", std::string("dummy"));
    auto window = CPlatformWindow::Create("MARIVO", 800, 600, WindowMode::Windowed, &error);
    EXPECT_NE(window, nullptr) << "a driver asked for by name is taken: " << error;
    if (window != nullptr) {
        EXPECT_GT(window->GetRefreshRate(), 0);
    }
}

}  // namespace
