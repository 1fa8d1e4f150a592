/*
 * These tests drive real dialogs through opening, running and closing, and check their effects,
 * sounds and hooks. Each test starts a dialog with Run or through the state manager, then steps
 * both hand-driven clocks with Frame, whose UI update moves the effects on. Window state is read
 * back from the root control by name, while the test dialog records what the base class calls on
 * it. Dialogs are locals of a test, so they are destroyed before the UI manager that the fixture
 * owns.
 */
#include "dialog/DialogBase.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "DialogFixture.h"
#include "StateMgr.h"
#include "platform/InputKeys.h"

namespace {

using Ctl2D::CCtlEventSink;
using Ctl2D::CCtlWindow;

constexpr const char* LAYOUT = "TestDlg\\TestDlg.xml";

// A dialog of the test layout that records its sounds and hooks.
class CTestDialog : public CDialogBase {
public:
    CTestDialog(bool fade, bool scale, bool spin) { SetEffectFlags(fade, scale, spin); }
    // Removes the layout along with the dialog, so a test that builds several dialogs in a loop
    // never finds the window of the previous one under the same name.
    ~CTestDialog() override {
        if (g_pMrvUIMgr != nullptr) {
            g_pMrvUIMgr->CloseDialogLayout();
        }
    }

    void Create() override {
        LoadUILayout(LAYOUT, true);
        SetCancelControl(FindUIControl("Cancel"));
    }
    void OnOpened() override { ++opened; }
    void OnTransition() override { ++transitions; }

    using CDialogBase::m_scalePeriod;

    std::vector<int32_t> sounds;
    int                  opened      = 0;
    int                  transitions = 0;

protected:
    // Records the id instead of passing it to the base class, so the order and number of sounds
    // can be compared.
    void PlaySound(int32_t id) override { sounds.push_back(id); }
};

// The turn of the window about z in degrees, 0 to 360.
float AngleOf(const CCtlWindow& window) {
    // For a turn purely about z the quaternion holds z = sin(a/2) and w = cos(a/2), so twice the
    // arctangent gives a. With z = 0.7071 and w = -0.7071 that is 2 * 135 = 270 degrees.
    float degrees = 2.0f * std::atan2(window.m_rotation.z, window.m_rotation.w) * 57.29578f;
    // The doubled arctangent lies between -360 and 360; adding two whole turns makes it positive
    // before fmod, which would otherwise keep a negative sign.
    degrees       = std::fmod(degrees + 720.0f, 360.0f);
    // A finished turn may come out just under 360, say 359.8; it is read as 0 so that comparisons
    // near zero hold.
    return degrees > 359.5f ? 0.0f : degrees;
}

class DialogBase : public CDialogFixture {
protected:
    DialogBase() {
        Write(LAYOUT,
              "<Screen><WinMainEffect name=\"WinMainEffect\" x=\"200\" y=\"150\" w=\"400\" h=\"300\">"
              "<Window name=\"Cancel\" x=\"10\" y=\"10\" w=\"50\" h=\"20\"/>"
              "</WinMainEffect></Screen>");
    }
    CCtlWindow* Root() const { return m_ui.FindControlAs<CCtlWindow>("WinMainEffect"); }
    // Frames until the dialog is open (or closed), at most a second of them.
    void FrameUntil(const CDialogBase& dialog, bool (CDialogBase::*done)() const) {
        // The bound keeps a dialog that never gets there from hanging the test. Running out is not
        // reported here, so callers check the state afterwards.
        for (int i = 0; i < 100 && !(dialog.*done)(); ++i) {
            Frame(20);
        }
    }
};

TEST_F(DialogBase, FadeWithScaleOpensOnceBothEffectsHaveEnded) {
    CTestDialog dialog(true, true, false);
    dialog.m_scalePeriod = 1200;  // the scale ends well after the fade
    dialog.Run();
    ASSERT_NE(Root(), nullptr);
    EXPECT_EQ(dialog.sounds, std::vector<int32_t>{CDialogBase::SOUND_EXTRUDE});
    EXPECT_EQ(dialog.transitions, 1);
    EXPECT_TRUE(Root()->IsDisabled());

    for (int i = 0; i < 15; ++i) {  // 300 ms: the fade is done, the scale is not
        Frame(20);
    }
    EXPECT_FLOAT_EQ(Root()->m_a, 1.0f);
    EXPECT_TRUE(Root()->IsDisabled()) << "the scale still runs";
    EXPECT_EQ(dialog.opened, 0);

    // Run is not called while waiting: the UI update alone has to carry the dialog to its opened
    // state.
    FrameUntil(dialog, &CDialogBase::IsOpened);
    EXPECT_TRUE(dialog.IsOpened());
    EXPECT_FALSE(Root()->IsDisabled());
    EXPECT_FLOAT_EQ(Root()->m_scaleX, 1.0f);
    // Further frames and Run calls on an open dialog must not fire OnOpened again.
    for (int i = 0; i < 20; ++i) {
        Frame(20);
        dialog.Run();
    }
    EXPECT_EQ(dialog.opened, 1);
}

TEST_F(DialogBase, SpinTurnsInFromThreeQuartersAndOutByAQuarter) {
    CTestDialog dialog(false, false, true);
    dialog.Run();
    ASSERT_NE(Root(), nullptr);
    EXPECT_EQ(dialog.sounds, std::vector<int32_t>{CDialogBase::SOUND_SPIN});
    EXPECT_NEAR(AngleOf(*Root()), 270.0f, 0.5f);
    Frame(100);
    // The turn goes upwards from 270 to 360, which AngleOf reads as 0, so this must be checked
    // while the spin is still under way.
    EXPECT_GT(AngleOf(*Root()), 270.0f);
    FrameUntil(dialog, &CDialogBase::IsOpened);
    ASSERT_TRUE(dialog.IsOpened());
    EXPECT_NEAR(AngleOf(*Root()), 0.0f, 0.5f) << "a whole turn";

    dialog.Close();
    EXPECT_EQ(dialog.transitions, 2);
    EXPECT_TRUE(Root()->IsDisabled());
    // Close only starts the spin; the window has not moved until the next frame.
    EXPECT_NEAR(AngleOf(*Root()), 0.0f, 0.5f);
    EXPECT_FALSE(dialog.IsClosed());
    FrameUntil(dialog, &CDialogBase::IsClosed);
    EXPECT_TRUE(dialog.IsClosed());
    EXPECT_NEAR(AngleOf(*Root()), 90.0f, 0.5f);
    EXPECT_EQ(dialog.sounds, (std::vector<int32_t>{CDialogBase::SOUND_SPIN, CDialogBase::SOUND_SPIN}));
}

TEST_F(DialogBase, CloseWhileOpeningOrWithoutAnimationEndsAtOnceWithItsSound) {
    struct Case {
        const char* name;
        bool        fade, scale, spin;
        int32_t     sound;
    };
    const Case cases[] = {
        {"fade and scale, still opening", true, true, false, CDialogBase::SOUND_EXTRUDE},
        {"spin, still opening", false, false, true, CDialogBase::SOUND_SPIN},
        {"no animation", false, false, false, CDialogBase::SOUND_EXTRUDE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CTestDialog dialog(c.fade, c.scale, c.spin);
        dialog.Run();
        // A single short frame leaves the animated cases in the middle of opening, so Close meets
        // an unfinished effect.
        Frame(20);
        dialog.Close();
        EXPECT_TRUE(dialog.IsClosed());
        // One sound comes from Run and one from Close, both the same for a given set of effects.
        EXPECT_EQ(dialog.sounds, (std::vector<int32_t>{c.sound, c.sound}));
    }
}

TEST_F(DialogBase, CloseTwiceWhileClosingStartsNothingTwiceButSoundsAgain) {
    CTestDialog dialog(true, false, false);
    dialog.Run();
    FrameUntil(dialog, &CDialogBase::IsOpened);
    dialog.Close();
    Frame(100);
    const float alpha = Root()->m_a;
    dialog.Close();
    Frame(20);
    // A restarted fade would lift the alpha back above the value stored before the second Close.
    EXPECT_LE(Root()->m_a, alpha) << "the closing fade went on, not from its start";
    // One sound for opening and one for each of the two Close calls.
    EXPECT_EQ(dialog.sounds.size(), 3u);
    FrameUntil(dialog, &CDialogBase::IsClosed);
    EXPECT_TRUE(dialog.IsClosed());
}

TEST_F(DialogBase, EscapeClicksTheCancelControlOfTheDialogOnTop) {
    Write("Screen\\Screen.xml", "<Screen><Window name=\"Back\" x=\"0\" y=\"0\" w=\"800\" h=\"600\"/></Screen>");
    m_ui.LoadScreen("Screen\\Screen.xml");  // the screen holds the Escape listener
    CTestDialog dialog(false, false, false);
    dialog.Run();
    m_ui.EnableScreen(true);
    int clicks = 0;
    FindUIControl("Cancel")->m_onCommand.Add(NewDelegateFn<int32_t, CCtlEventSink*, uint32_t>(
        [&](int32_t code, CCtlEventSink* sender, uint32_t position) {
            EXPECT_EQ(code, 0);
            EXPECT_EQ(sender, FindUIControl("Cancel"));
            EXPECT_EQ(position, 0u);
            ++clicks;
        }));
    const auto escape = [&] { m_ui.HandleInput({INPUT_KEY_UP, KC_ESCAPE, 0, 0}); };
    escape();
    EXPECT_EQ(clicks, 1);
    EXPECT_FALSE(dialog.IsClosed()) << "Cancel clicks; it does not close by itself";

    // Without a cancel control Escape has nothing to click, so the count stays at 1 and the dialog
    // stays open.
    dialog.SetCancelControl(nullptr);
    escape();
    EXPECT_EQ(clicks, 1);
    EXPECT_FALSE(dialog.IsClosed());
}

TEST_F(DialogBase, TheOwnerDeletesAClosedDialogOnlyAfterItsClosingEffects) {
    CStateMgr stateMgr;
    auto      owned = std::make_unique<CTestDialog>(true, true, false);
    // Kept because ownership moves to the state manager below. The pointer may be dereferenced
    // only while the popup slot still holds the dialog.
    CTestDialog* const dialog = owned.get();
    stateMgr.SetPopup(0, std::move(owned));
    for (int i = 0; i < 30 && !dialog->IsOpened(); ++i) {
        // Nothing here calls Run directly; the manager's update has to start the dialog.
        stateMgr.Update();
        Frame(20);
    }
    ASSERT_TRUE(dialog->IsOpened());
    dialog->Close();
    stateMgr.Update();
    Frame(20);
    ASSERT_EQ(stateMgr.GetPopup(0), dialog) << "still closing";
    for (int i = 0; i < 30 && stateMgr.GetPopup(0) != nullptr; ++i) {
        stateMgr.Update();
        Frame(20);
    }
    EXPECT_EQ(stateMgr.GetPopup(0), nullptr);
    EXPECT_EQ(m_ui.GetDialogCount(), 0u);
    EXPECT_EQ(m_ui.FindControl("WinMainEffect"), nullptr);
}

TEST_F(DialogBase, ADialogGoneBeforeItsWindowLeavesNoListenerBehind) {
    auto dialog = std::make_unique<CDialogBase>();
    // A plain dialog does not clear the layout: its window and effects outlive it.
    LoadUILayout(LAYOUT, false);
    dialog->SetEffectFlags(true, false, false);
    dialog->Run();
    // The dialog goes while its opening fade is still running on the window.
    dialog.reset();
    EXPECT_EQ(m_ui.FindControl("WinMainEffect"), nullptr) << "the name goes with the dialog";
    // These 400 ms outlast the fade, which the first test finds complete after 300 ms, so its end
    // is reached without the dialog.
    for (int i = 0; i < 20; ++i) {
        Frame(20);  // under ASan, a listener left behind would call freed memory
    }
}

}  // namespace
