/*
 * Checks the chat bubbles against a fake UI and a clock moved by hand: which shape a text gets,
 * how many bubbles are kept and when they expire, how a bubble floats, and how typing becomes a
 * spoken line. The fixture hangs one chat control on a layer and records what it reports as said.
 * Time passes in two steps that belong together: the clock moves on by a frame, then the control
 * is ticked, and counts and positions are read after that tick. Bubble 0 is the newest.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "2DControl/CtlChatBubble.h"
#include "2DControl/CtlEdit.h"
#include "UITestSupport.h"
#include "platform/Gbk.h"
#include "platform/InputKeys.h"

namespace {

using Ctl2D::CCtlBubble;
using Ctl2D::CCtlChatBubble;
using Ctl2D::CCtlEventSink;
using Ctl2D::CCtlStatic;

class CBubbleLayer : public CCtlStatic {};

class Bubbles : public ::testing::Test {
protected:
    Bubbles() {
        const DevRect rect{100, 100, 276, 180};
        EXPECT_TRUE(m_chat->Setup(&rect, &m_layer, true));
        m_chat->m_onSay.Add(NewDelegateFn<CCtlEventSink*, const std::string&>(
            [this](CCtlEventSink*, const std::string& text) { m_said.push_back(text); }));
    }
    // The chat control is the layer's child, so it goes here and not by a delete of its own. The
    // typing test focuses the edit's text engine, and without the reset these globals would point
    // into a freed control in the next test.
    ~Bubbles() override {
        m_layer.DeleteChildren();
        g_pKeyboardFocusSink = nullptr;
        g_pFocusedTextEngine = nullptr;
    }
    // Ticks of 50 ms until the bubble's float step ends; the count of ticks that moved it.
    int StepTicks(CCtlBubble& b) {
        // The loop ticks before it asks, so the count is at least 1. The limit of 100 makes a step
        // that never ends fail the test instead of hanging it.
        int ticks = 0;
        do {
            m_clock.Frame(50);
            b.Tick();
            ++ticks;
        } while (b.IsStepRunning() && ticks < 100);
        return ticks;
    }

    CHandClock               m_clock;
    CFakeUIMgr               m_ui;
    CBubbleLayer                   m_layer;
    CCtlChatBubble*          m_chat = new CCtlChatBubble;  // the layer's child after Setup
    std::vector<std::string> m_said;
};

// A plain character counts 6 pixels here: 8 of them make 48, past the 46 of shape 0, so shape 1 is
// chosen. In abcdef/GO the six letters make 36 and the picture the other 24 of the 60. The 400
// letters fit nowhere and fall back to the last shape.
TEST_F(Bubbles, TheSmallestShapeThatHoldsTheTextAndTheLargestWhenNoneDoes) {
    const struct {
        const char* name;
        std::string text;
        int32_t     style;
    } cases[] = {
        {"empty", "", 0},
        {"48 pixels pass shape 0 (46)", "abcdefgh", 1},
        {"36 pixels and a picture need 60", "abcdef/GO", 2},
        {"two lines of shape 9", std::string(36, 'a'), 9},
        {"fits no shape", std::string(400, 'a'), Ctl2D::BUBBLE_STYLE_COUNT - 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(m_chat->ChooseStyle(c.text), c.style);
    }
}

TEST_F(Bubbles, TenAreKeptNewestFirstAndTheOldestExpiresAfterTenQuietSeconds) {
    for (int i = 0; i < 11; ++i) {
        ASSERT_TRUE(m_chat->Say("line" + std::to_string(i)));
    }
    EXPECT_EQ(m_chat->GetBubbleCount(), 10);
    EXPECT_EQ(m_chat->GetBubble(0)->GetLabel()->GetText(), "line10");
    EXPECT_EQ(m_chat->GetBubble(9)->GetLabel()->GetText(), "line1") << "the first line went";
    // The name follows the place and not the age: line10 is number 0 and line7 number 3, so a new
    // line renames the bubbles already there.
    EXPECT_EQ(m_chat->GetBubble(0)->GetName(), Gbk("第 0  个泡泡"));
    EXPECT_EQ(m_chat->GetBubble(3)->GetName(), Gbk("第 3  个泡泡"));

    // Ticks after each 500 ms instead of making one long frame, so 9500 ms give the chat 19 ticks.
    const auto quiet = [&](uint32_t ms) {
        for (uint32_t t = 0; t < ms; t += 500) {
            m_clock.Frame(500);
            m_chat->Tick();
        }
    };
    quiet(9500);
    EXPECT_EQ(m_chat->GetBubbleCount(), 10);
    quiet(500);
    EXPECT_EQ(m_chat->GetBubbleCount(), 9);
    quiet(10000);
    EXPECT_EQ(m_chat->GetBubbleCount(), 8);

    // A drag restarts the count.
    m_chat->SetMode(true);
    quiet(9000);
    // The press lands 5 pixels inside the newest bubble. By then 9 seconds have passed; with the
    // 9.5 that follow, the 18.5 in all would have cost a bubble had the count not begun again.
    CCtlBubble* const newest = m_chat->GetBubble(0);
    float             at[2]  = {0, 0};
    newest->GetScreenPos(at);
    EXPECT_TRUE(m_chat->OnInput(MouseEvent(INPUT_LBUTTON_DOWN, static_cast<int32_t>(at[0]) + 5,
                                           static_cast<int32_t>(at[1]) + 5)));
    m_chat->OnInput(MouseEvent(INPUT_LBUTTON_UP, static_cast<int32_t>(at[0]) + 5,
                               static_cast<int32_t>(at[1]) + 5));
    quiet(9500);
    EXPECT_EQ(m_chat->GetBubbleCount(), 8);
}

// A tick lifts the bubble by 0.625 pixels, and both cases end at the last position less than 10
// pixels above the anchor at 100. From 100, 15 ticks rise 9.375, to 90.625. From 100.5, 16 ticks
// rise 10, to 90.5; one more would be past the 10.
TEST_F(Bubbles, AFloatStepEndsOnItsOwnFromTheAnchorOrOffIt) {
    const struct {
        const char* name;
        float       off;  // from the anchor when the step starts
        int         ticks;
        float       risen;
    } cases[] = {
        {"at the anchor", 0.0f, 15, 9.375f},
        {"half a pixel below it", 0.5f, 16, 10.0f - 0.5f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CCtlBubble    bubble;
        const DevRect rect{0, 0, 176, 80};
        ASSERT_TRUE(bubble.Create(0, "", &rect, nullptr));
        bubble.m_y = 100;
        bubble.SetAnchor({0, 100});
        m_clock.Frame(50);
        bubble.Tick();  // arrives
        ASSERT_TRUE(bubble.IsArrived());
        ASSERT_FALSE(bubble.IsStepRunning());
        bubble.m_y = 100 + c.off;
        m_clock.Frame(800);
        bubble.Tick();  // the step starts and makes its first move
        ASSERT_TRUE(bubble.IsStepRunning());
        // StepTicks counts from the second move on, so the 1 stands for the move made by the 800
        // ms tick above, which is reckoned as 0.625 pixels like the short ones.
        EXPECT_EQ(1 + StepTicks(bubble), c.ticks);
        EXPECT_FALSE(bubble.IsStepRunning());
        EXPECT_FLOAT_EQ(100 + c.off - bubble.m_y, c.ticks * 0.625f);
        EXPECT_FLOAT_EQ(bubble.GetAnchor().y, bubble.m_y) << "the anchor follows";
    }
}

TEST_F(Bubbles, EnterOpensTypingAndAnEmptyLineClosesItWithoutABubble) {
    Ctl2D::CCtlEdit* const edit = m_chat->GetEdit();
    m_chat->OnKeyDown(KC_RETURN);
    EXPECT_TRUE(m_chat->IsTypingOpen());
    EXPECT_TRUE(edit->IsShown());
    EXPECT_EQ(g_pFocusedTextEngine, edit->GetTextEngine());
    m_chat->OnKeyDown(KC_RETURN);
    EXPECT_FALSE(m_chat->IsTypingOpen());
    EXPECT_EQ(m_chat->GetBubbleCount(), 0);
    EXPECT_TRUE(m_said.empty());

    // Set so that the line sent below becomes a bubble here, besides going to m_onSay.
    m_chat->SetShowOwnLine(true);
    m_chat->OnKeyDown(KC_A);  // any other key opens typing too
    EXPECT_TRUE(m_chat->IsTypingOpen());
    edit->GetTextEngine()->HandleTextInput("abcdef/GO");
    EXPECT_EQ(m_chat->GetCurrentStyle(), 2) << "the preview follows the text";
    m_chat->OnKeyDown(KC_RETURN);
    EXPECT_EQ(m_said, std::vector<std::string>{"abcdef/GO"});
    ASSERT_EQ(m_chat->GetBubbleCount(), 1);
    EXPECT_EQ(m_chat->GetBubble(0)->GetStyle(), 2);
    EXPECT_EQ(edit->GetTextEngine()->GetText(), "");
    m_ui.dialogOpen = true;
    m_chat->OnKeyDown(KC_RETURN);
    EXPECT_FALSE(m_chat->IsTypingOpen()) << "not while a dialog is open";
}

// The shared house's bubbles: four lines at most, each bubble in its resident's colour.
TEST_F(Bubbles, AFourLineBubbleDropsTheOldestForAFifthAndThenOneEveryTenQuietSeconds) {
    const auto quiet = [&](uint32_t ms) {
        for (uint32_t t = 0; t < ms; t += 500) {
            m_clock.Frame(500);
            m_chat->Tick();
        }
    };
    m_chat->SetMaximum(4);
    // Idle time must not count against a later line: the bubbles said after these 30 seconds still
    // get their full ten.
    quiet(30000);
    EXPECT_EQ(m_chat->GetBubbleCount(), 0) << "nothing to expire";

    m_chat->SetTextColor(0xFF7C0037u);
    EXPECT_EQ(m_chat->GetEdit()->GetTextEngine()->GetTextColour(), 0xFF7C0037u);
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(m_chat->Say("line" + std::to_string(i)));
    }
    ASSERT_EQ(m_chat->GetBubbleCount(), 4);
    EXPECT_EQ(m_chat->GetBubble(3)->GetLabel()->GetText(), "line1") << "line0 went";
    EXPECT_EQ(m_chat->GetBubble(0)->GetLabel()->GetTextColour(), 0xFF7C0037u);
    // The four bubbles take 40 seconds to go. Each expiry restarts the wait for the next, so they
    // do not leave together although they were said at the same moment.
    for (int left = 3; left >= 0; --left) {
        SCOPED_TRACE(left);
        quiet(9500);
        EXPECT_EQ(m_chat->GetBubbleCount(), left + 1);
        quiet(500);
        EXPECT_EQ(m_chat->GetBubbleCount(), left);
    }
}

}  // namespace
