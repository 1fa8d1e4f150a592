// The tutorial's lesson dialog on its sample layout: which lessons are open, marked and covered,
// the teachers dancing on hover, the way from a chosen lesson to the key page, and what each
// way out leaves in the settings (the lesson, the result, the keys).

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "2DControl/CtlButton.h"
#include "2DControl/CtlWindow.h"
#include "ContentLayouts.h"
#include "DialogFixture.h"
#include "TestPaths.h"
#include "dialog/teaching/TeachingDlg.h"
#include "gamedata/GameConfig.h"

namespace {

// Teachers that only say what they were told; a lesson dances until the test ends it.
class CFakeFigures : public ITeachingFigures {
public:
    // Kept apart from the fake because the dialog owns the fake. The test can read the calls and
    // end a dance through the log without reaching into the dialog.
    struct Log {
        std::vector<std::string>  calls;
        std::array<bool, 4>       dancing{};
        std::array<Ctl2D::CCtlAvtShow*, 4> views{};
    };
    // Only a reference is stored, so the log must outlive the dialog that owns this object.
    explicit CFakeFigures(Log& log) : m_log(log) {}
    void Build(const std::array<Ctl2D::CCtlAvtShow*, 4>& views) override { m_log.views = views; }
    // The lesson indexes a four-entry array without a check, so it must be 0 to 3.
    void Dance(int32_t lesson) override {
        m_log.calls.push_back("dance " + std::to_string(lesson));
        m_log.dancing[static_cast<size_t>(lesson)] = true;
    }
    void Rest(int32_t lesson) override {
        m_log.calls.push_back("rest " + std::to_string(lesson));
        m_log.dancing[static_cast<size_t>(lesson)] = false;
    }
    bool IsDancing(int32_t lesson) const override { return m_log.dancing[static_cast<size_t>(lesson)]; }

private:
    Log& m_log;
};

constexpr std::array<uint8_t, 8> PLAYER_KEYS = {16, 17, 18, 19, 75, 76, 77, 72};

// Opens the lesson dialog on its real layout with a config in a temporary folder and fake
// teachers. Open sets how far the player has come and runs the dialog until it takes input; Click
// and HoverOver then call the controls' handlers, and the tests read the controls, m_config and
// m_figures. Frames advance only when a test runs them, so the state between two steps can be
// checked.
class TeachingDlgTest : public CDialogFixture {
protected:
    TeachingDlgTest() : m_configHome("XDG_CONFIG_HOME", (m_dir.Path() / "config").string()) {
        InstallContentLayout(TestSourcePath("content"), "TeachingDlg/TeachingDlg.xml", m_dir.Path());
        // Made in the body, after m_configHome has redirected XDG_CONFIG_HOME, so the config is
        // constructed with the test's folder in place.
        m_config = std::make_unique<CGameConfig>();
        m_config->SetKeyMap(PLAYER_KEYS);
    }

    // The dialog with the furthest lesson reached, run until it takes input.
    CTeachingDlg& Open(uint8_t furthest) {
        // Byte 2 of the state bytes holds the furthest lesson; it is written before the dialog is
        // constructed.
        m_config->m_stateBytes[2] = furthest;
        m_dlg = std::make_unique<CTeachingDlg>(std::make_unique<CFakeFigures>(m_figures));
        // The limit of 40 passes turns a dialog that never opens into a failure instead of a hang.
        for (int frame = 0; frame < 40 && !m_dlg->IsOpened(); ++frame) {
            m_dlg->Run();
            Frame(50);
        }
        // EXPECT rather than ASSERT, since ASSERT cannot be used in a function that returns a
        // value.
        EXPECT_TRUE(m_dlg->IsOpened());
        return *m_dlg;
    }
    bool Shown(const std::string& name) const {
        const Ctl2D::CCtlEventSink* const control = m_ui.FindControl(name);
        EXPECT_NE(control, nullptr) << name;
        return control != nullptr && control->IsShownFlag();
    }
    bool Enabled(const std::string& name) const {
        const Ctl2D::CCtlEventSink* const control = m_ui.FindControl(name);
        EXPECT_NE(control, nullptr) << name;
        return control != nullptr && !control->IsDisabled();
    }
    // Calls the command handler directly. This helper does not look at whether the control is
    // shown or enabled, so tests check that separately.
    void Click(const std::string& name) {
        Ctl2D::CCtlEventSink* const control = m_ui.FindControl(name);
        ASSERT_NE(control, nullptr) << name;
        control->m_onCommand.Invoke(Ctl2D::CTL_CODE_CLICK, control, 0);
    }
    // Event 0 starts the teacher's dance and event 1 ends it, as the hover test below shows.
    void HoverOver(int lesson, int32_t event) {
        auto* const area = m_ui.FindControlAs<Ctl2D::CCtlButton>("Hover" + std::to_string(lesson));
        ASSERT_NE(area, nullptr);
        area->m_onHover.Invoke(area, event);
    }
    // Copies the codes into the type of PLAYER_KEYS so the two compare directly. The copy has no
    // bounds check, so there must be at most eight codes.
    std::array<uint8_t, 8> Keys() const {
        std::array<uint8_t, 8> keys{};
        const auto             codes = m_config->GetFourKeyCodes();
        std::copy(codes.begin(), codes.end(), keys.begin());
        return keys;
    }
    // Runs the dialog until it reports itself closed.
    void RunToClose() {
        for (int frame = 0; frame < 40 && !m_dlg->IsClosed(); ++frame) {
            m_dlg->Run();
            Frame(50);
        }
        EXPECT_TRUE(m_dlg->IsClosed());
    }

    CScopedEnv                    m_configHome;
    std::unique_ptr<CGameConfig>  m_config;
    CFakeFigures::Log             m_figures;
    // Declared last and so destroyed first, while the log its figures write to and the config
    // still exist.
    std::unique_ptr<CTeachingDlg> m_dlg;
};

TEST_F(TeachingDlgTest, TheFurthestLessonDecidesMarksCoversAndButtons) {
    struct Case {
        uint8_t                furthest;
        std::array<bool, 4>    pass, cover, enabled;
    };
    // With furthest lesson f, lesson i is marked passed when i < f, covered when i > f and enabled
    // when i <= f. For f = 2, lessons 0 and 1 are passed, 2 is open but unmarked, and 3 is
    // covered. A value of 255 behaves like 4.
    const Case cases[] = {
        {0, {false, false, false, false}, {false, true, true, true}, {true, false, false, false}},
        {2, {true, true, false, false}, {false, false, false, true}, {true, true, true, false}},
        {4, {true, true, true, true}, {false, false, false, false}, {true, true, true, true}},
        {255, {true, true, true, true}, {false, false, false, false}, {true, true, true, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("furthest " + std::to_string(c.furthest));
        Open(c.furthest);
        for (int i = 0; i < 4; ++i) {
            const std::string n = std::to_string(i);
            EXPECT_EQ(Shown("pass" + n), c.pass[static_cast<size_t>(i)]) << n;
            EXPECT_EQ(Shown("black" + n), c.cover[static_cast<size_t>(i)]) << n;
            EXPECT_EQ(Enabled("Button" + n), c.enabled[static_cast<size_t>(i)]) << n;
            EXPECT_NE(m_figures.views[static_cast<size_t>(i)], nullptr) << "the view Avt" << n;
        }
        EXPECT_TRUE(Shown("WinModeSelect"));
        EXPECT_FALSE(Shown("WinKeySelect"));
        // Open constructs the new dialog before its assignment destroys the old one, so without
        // this reset two dialogs would exist at once.
        m_dlg.reset();
    }
}

TEST_F(TeachingDlgTest, AnOpenLessonsTeacherDancesWhileHoveredAndAClosedOneStays) {
    Open(1);
    // Drops whatever opening the dialog recorded, leaving only the calls caused by hovering.
    m_figures.calls.clear();
    HoverOver(1, 0);
    HoverOver(1, 1);
    HoverOver(2, 0);  // not open yet
    HoverOver(3, 1);
    EXPECT_EQ(m_figures.calls, (std::vector<std::string>{"dance 1", "rest 1"}));
}

TEST_F(TeachingDlgTest, AChosenLessonDancesOnceThenTheKeyPageShows) {
    Open(1);
    // Set to another lesson first, so that the 1 expected below can only come from the click.
    m_config->m_tutorialLesson = 0;
    HoverOver(1, 0);
    Click("Button1");
    EXPECT_EQ(m_config->m_tutorialLesson, 1);
    for (int i = 0; i < 4; ++i) {
        EXPECT_FALSE(Enabled("Button" + std::to_string(i))) << i;
    }
    // The log still says lesson 1 is dancing, so this pass must not change the page.
    m_dlg->Run();
    EXPECT_FALSE(Shown("WinKeySelect")) << "the teacher is still dancing";
    m_figures.dancing[1] = false;  // the motion ends
    m_figures.calls.clear();
    m_dlg->Run();
    EXPECT_FALSE(Shown("WinModeSelect"));
    EXPECT_TRUE(Shown("WinKeySelect"));
    EXPECT_EQ(m_figures.calls, std::vector<std::string>{"rest 1"});
    // Buttons come back by the unlocking rule, not all at once: the furthest lesson is 1, so 0 and
    // 1 are enabled again.
    EXPECT_TRUE(Enabled("Button0"));
    EXPECT_TRUE(Enabled("Button1"));
    EXPECT_FALSE(Enabled("Button2")) << "a lesson not yet open stays closed";

    // "prev" goes back to the lessons and keeps the choice.
    Click("prev");
    EXPECT_TRUE(Shown("WinModeSelect"));
    EXPECT_FALSE(Shown("WinKeySelect"));
    EXPECT_EQ(m_config->m_tutorialLesson, 1);
    // Choosing a lesson leaves the keys alone; the tutorial's layout is set only on confirming
    // with "next".
    EXPECT_EQ(Keys(), PLAYER_KEYS);
}

TEST_F(TeachingDlgTest, OnlyAnOpenLessonCanBeChosen) {
    Open(0);
    m_config->m_tutorialLesson = 0;
    // Lessons 1 and 3 exist but lie beyond the furthest lesson 0, while 4 and -1 are outside the
    // range. The latter have no button, so Choose is called directly.
    for (const int32_t lesson : {1, 3, 4, -1}) {
        m_dlg->Choose(lesson);
        EXPECT_EQ(m_config->m_tutorialLesson, 0) << lesson;
        EXPECT_FALSE(m_dlg->IsLessonChosen()) << lesson;
    }
}

TEST_F(TeachingDlgTest, NextConfirmsWithTheTutorialKeysAndTheOtherWaysOutCancel) {
    struct Case {
        const char* way;
        uint8_t     result;
    };
    const Case cases[] = {{"next", 0}, {"Quit", 4}, {"Close", 4}, {"Escape", 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.way);
        // The config is shared by all rows and "next" replaces the keys, so each row starts again
        // from the player's layout and a cleared flag.
        m_config->SetKeyMap(PLAYER_KEYS);
        m_config->m_tutorialKeysSet = 0;
        Open(4);
        // The chosen lesson must survive both confirming and cancelling; only the keys and the
        // result differ.
        m_config->m_tutorialLesson = 2;
        if (std::string(c.way) == "Escape") {
            m_dlg->Cancel();
        } else {
            Click(c.way);
        }
        RunToClose();
        EXPECT_EQ(m_dlg->GetResult(), c.result);
        EXPECT_EQ(m_config->m_tutorialLesson, 2);
        if (c.result == CTeachingDlg::RESULT_CONFIRMED) {
            EXPECT_EQ(Keys(), CTeachingDlg::TUTORIAL_KEYS);
            EXPECT_EQ(m_config->m_tutorialKeysSet, 1);
            EXPECT_EQ(m_config->m_keysBeforeTutorial, PLAYER_KEYS) << "the player's own kept";
        } else {
            EXPECT_EQ(Keys(), PLAYER_KEYS);
            EXPECT_EQ(m_config->m_tutorialKeysSet, 0);
        }
        m_dlg.reset();
    }
}

// A second confirmation before the tutorial has given the keys back must not keep the
// tutorial's keys as the player's own.
TEST_F(TeachingDlgTest, ASecondConfirmationKeepsThePlayersOwnLayout) {
    for (int round = 0; round < 2; ++round) {
        // Unlike the loop above, nothing restores the config between rounds, so the second
        // confirmation starts with the tutorial's keys in the map and m_tutorialKeysSet at 1.
        Open(4);
        Click("next");
        RunToClose();
        m_dlg.reset();
    }
    EXPECT_EQ(m_config->m_keysBeforeTutorial, PLAYER_KEYS);
}

}  // namespace
