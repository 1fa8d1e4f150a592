/*
 * Runs the debug menu under the state manager and steers it with made-up SDL key events. The
 * fixture works in a temporary folder, requests the menu and updates until it is running. Each
 * test then sends keys frame by frame and reads the results from the menu's selection, the control
 * that holds the arrow, and the manager's current and requested state ids.
 */
#include "state/developer/StateDebugMenu.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <initializer_list>
#include <memory>

#include "CaptureDevice.h"
#include "ContentLayouts.h"
#include "MrvUIMgr.h"
#include "StateMgr.h"
#include "TestPaths.h"
#include "TestSupport.h"
#include "platform/Clock.h"
#include "platform/InputKeys.h"
#include "system/InputMgrDInput.h"
#include "system/PackFile.h"
#include "system/RenderSysD3D.h"

namespace {

// A constant tick source keeps the input manager from depending on real time.
uint32_t SdlTicks() {
    return 0;
}

// An empty state registered under id 30, so that opening the entry needs no viewer resources and a
// cast can tell that the factory built it.
class CViewerState : public IState {
public:
    void Initialize() override {}
    void Exit() override {}
    void MainStep() override {}
    void Render3D() override {}
    void RenderOverUI() override {}
};

// The menu run by the state manager, keys pressed through the input manager one frame at a
// time, and the sample data's screen of the menu as a loose file of the UI pack.
class DebugMenu : public ::testing::Test {
protected:
    // The old working directory is saved before the body changes it. The temporary folder is
    // declared earlier, so it already exists here.
    DebugMenu() : m_cwdSaved(std::filesystem::current_path()) {
        std::filesystem::current_path(m_dir.Path());
        m_input.SetSdlTicksSource(&SdlTicks);
        m_render.InitializeWithDevice(std::make_unique<CCaptureDevice>());
        m_ui.Initialize();
        InstallContentLayout(TestSourcePath("content"), CStateDebugMenu::LAYOUT, m_dir.Path());
        m_states.SetStateFactory(30, [] { return std::make_unique<CViewerState>(); });
        m_states.RequestState(STATE_DEBUG_MENU);
        // The request takes effect over later updates. The limit turns a menu that never starts
        // into a failed test instead of an endless loop.
        for (int i = 0; i < 100000 && !Running(); ++i) {
            m_states.Update();
        }
    }
    ~DebugMenu() override {
        m_states.UnregisterRouter();
        m_ui.Shutdown();
        ResetCurrentPack();
        std::error_code ec;
        // The folder is left before its member is destroyed, and the error code form keeps a
        // failure from throwing out of the destructor.
        std::filesystem::current_path(m_cwdSaved, ec);
    }

    bool Running() const {
        return m_states.GetState() != nullptr && m_states.GetState()->GetStep() == StateStep::Running;
    }
    CStateDebugMenu* Menu() const { return dynamic_cast<CStateDebugMenu*>(m_states.GetState()); }
    // One frame with these keys pressed in it.
    void Frame(std::initializer_list<SDL_Scancode> keys) {
        // The first pass sends every press. The second updates input and states once, so the menu
        // sees the keys together, and then sends the releases.
        for (const bool down : {true, false}) {
            if (!down) {
                m_input.Update();
                m_states.Update();
            }
            for (const SDL_Scancode key : keys) {
                SDL_Event event{};
                event.type                = down ? SDL_KEYDOWN : SDL_KEYUP;
                event.key.state           = down ? SDL_PRESSED : SDL_RELEASED;
                event.key.keysym.scancode = key;
                m_input.HandleSdlEvent(event);
            }
        }
        // Without this, the next frame could not count the same key as newly pressed, and repeated
        // DOWN frames rely on that. The states are not updated again, so the menu gets one step
        // per frame.
        m_input.Update();  // the releases
    }
    // The menu shows its selection by moving the arrow under the chosen entry, so the parent tells
    // which entry is marked.
    const Ctl2D::CCtlWindow* ArrowParent() const {
        const auto* const arrow = m_ui.FindControlAs<Ctl2D::CCtlWindow>("arrow");
        return arrow != nullptr ? arrow->GetParent() : nullptr;
    }

    CTempDir              m_dir;
    std::filesystem::path m_cwdSaved;
    CManualClockScope     m_clock{1000};
    CInputMgrDInput       m_input;
    CRenderSysD3D         m_render;
    CMrvUIMgr             m_ui;
    CStateMgr             m_states;
};

TEST_F(DebugMenu, UpAndDownStayWithinTheFiveEntriesAndUpWinsOverDown) {
    ASSERT_NE(Menu(), nullptr);
    for (const char* control : {"game", "avatar", "scene", "sound", "effect", "arrow"}) {
        ASSERT_NE(m_ui.FindControlAs<Ctl2D::CCtlWindow>(control), nullptr)
            << "the menu's screen has no " << control;
    }
    EXPECT_EQ(ArrowParent(), m_ui.FindControlAs<Ctl2D::CCtlWindow>("game"));
    // Each row carries on from the selection the last one left. With both keys at entry 1 the
    // result is 0; DOWN winning would give 2, and both cancelling out would give 1. The first and
    // last rows push against the ends and stay put.
    const struct {
        std::initializer_list<SDL_Scancode> keys;
        int32_t                             selection;
        const char*                         entry;
    } frames[] = {
        {{SDL_SCANCODE_UP}, 0, "game"},
        {{SDL_SCANCODE_DOWN}, 1, "avatar"},
        {{SDL_SCANCODE_UP, SDL_SCANCODE_DOWN}, 0, "game"},
        {{SDL_SCANCODE_DOWN}, 1, "avatar"},
        {{SDL_SCANCODE_DOWN}, 2, "scene"},
        {{SDL_SCANCODE_DOWN}, 3, "sound"},
        {{SDL_SCANCODE_DOWN}, 4, "effect"},
        {{SDL_SCANCODE_DOWN}, 4, "effect"},
    };
    for (const auto& frame : frames) {
        SCOPED_TRACE(frame.entry);
        Frame(frame.keys);
        EXPECT_EQ(Menu()->GetSelection(), frame.selection);
        EXPECT_EQ(ArrowParent(), m_ui.FindControlAs<Ctl2D::CCtlWindow>(frame.entry));
    }
}

TEST_F(DebugMenu, EnterOpensTheEntrysState) {
    Frame({SDL_SCANCODE_DOWN});
    Frame({SDL_SCANCODE_RETURN});
    // The frame above let the menu see Enter; these updates give the manager time to change
    // states.
    for (int i = 0; i < 3; ++i) {
        m_states.Update();
    }
    EXPECT_EQ(m_states.GetCurrentId(), 30) << "the avatar viewer";
    EXPECT_NE(dynamic_cast<CViewerState*>(m_states.GetState()), nullptr);
}

TEST_F(DebugMenu, EnterOnTheSceneEntryKeepsTheMenuRunning) {
    Frame({SDL_SCANCODE_DOWN});
    Frame({SDL_SCANCODE_DOWN});
    Frame({SDL_SCANCODE_RETURN});
    m_states.Update();
    EXPECT_EQ(m_states.GetCurrentId(), STATE_DEBUG_MENU);
    // No request may be pending either, or a later update would still leave the menu.
    EXPECT_EQ(m_states.GetRequestedId(), 0);
    ASSERT_TRUE(Running()) << "the menu still takes keys";
    // Moving from entry 2 to 3 shows that the menu still responds to keys, not just that it is
    // current.
    Frame({SDL_SCANCODE_DOWN});
    EXPECT_EQ(Menu()->GetSelection(), 3);
}

TEST_F(DebugMenu, AScreenNotBuiltYetKeepsTheMenuRunningToo) {
    // With an empty factory the manager has nothing to build for this id, so choosing the entry
    // must leave the current state in place.
    m_states.SetStateFactory(31, nullptr);  // as a state with no class
    Frame({SDL_SCANCODE_DOWN});
    Frame({SDL_SCANCODE_DOWN});
    Frame({SDL_SCANCODE_DOWN});  // the chart test
    Frame({SDL_SCANCODE_RETURN});
    // One more update after Enter gives the manager a chance to act on the choice before the menu
    // is checked.
    m_states.Update();
    EXPECT_EQ(m_states.GetCurrentId(), STATE_DEBUG_MENU);
    EXPECT_TRUE(Running());
}

}  // namespace
