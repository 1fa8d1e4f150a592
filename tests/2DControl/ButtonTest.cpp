/*
 * Checks buttons by sending them input and reading back what they report, which picture they show
 * and whether they count as pressed: plain, default, repeating and two-state buttons, a group, and
 * an item of a pop-up menu. The buttons hang below one layer, which frees what is left of them at
 * the end of a test. Events go either straight to a control, even for a point outside it, or
 * through the layer, which finds the control by position. Timed behaviour needs the clock moved
 * first and the button ticked after it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "2DControl/CtlButton.h"
#include "2DControl/CtlPopMenu.h"
#include "UITestSupport.h"
#include "platform/InputKeys.h"

namespace {

using Ctl2D::CCtl3StateButton;
using Ctl2D::CCtlButton;
using Ctl2D::CCtlComboButton;
using Ctl2D::CCtlEventSink;
using Ctl2D::CCtlStatic;
using Ctl2D::CCtlWindow;

class CButtonLayer : public CCtlStatic {};

// Counts what a button reports.
struct CEvents {
    int clicks = 0, leftUps = 0, hoverEnter = 0, hoverLeave = 0, doubleClicks = 0;

    // The delegates hold this, so the counter has to live as long as the button can still raise
    // events.
    void Watch(CCtlButton& b) {
        b.m_onCommand.Add(NewDelegateFn<int32_t, CCtlEventSink*, uint32_t>(
            [this](int32_t, CCtlEventSink*, uint32_t) { ++clicks; }));
        b.m_onLeftUp.Add(
            NewDelegateFn<CCtlEventSink*, int32_t>([this](CCtlEventSink*, int32_t) { ++leftUps; }));
        b.m_onHover.Add(
            NewDelegateFn<CCtlEventSink*, int32_t>([this](CCtlEventSink*, int32_t leaving) {
                // A nonzero argument reports that the pointer left, zero that it entered.
                ++(leaving != 0 ? hoverLeave : hoverEnter);
            }));
        b.m_onDoubleClick.Add(NewDelegateFn<CCtlEventSink*, int32_t>(
            [this](CCtlEventSink*, int32_t) { ++doubleClicks; }));
    }
};

class Buttons : public ::testing::Test {
protected:
    // A test may end with a button still pressed, as the hit mask test does. The capture is given
    // up before the buttons are deleted, so that it cannot go on naming a freed one.
    ~Buttons() override {
        CCtlWindow::ReleaseCapture(CCtlWindow::GetCaptureSink());
        m_layer.DeleteChildren();
    }

    template <class T>
    T* Make(int32_t x, int32_t y, int32_t w, int32_t h) {
        auto* const   b = new T;
        // The rectangle holds edges and not a size: 10, 10, 100, 20 becomes 10..110 across and
        // 10..30 down.
        const DevRect rect{x, y, x + w, y + h};
        EXPECT_TRUE(b->Create("n.an", "h.an", "p.an", "g.an", "f.an", &rect, nullptr, &m_layer));
        return b;
    }
    static bool Send(CCtlWindow& c, uint32_t kind, int32_t x, int32_t y) {
        return c.OnInput(MouseEvent(kind, x, y));
    }

    CHandClock m_clock;
    CFakeUIMgr m_ui;
    CButtonLayer     m_layer;
};

// x 20 and 30 lie on the button (10..110), 300 lies beside it. A click takes both halves, while
// the left-up event asks just for a release on the button, so the third case counts a left-up
// without a click.
TEST_F(Buttons, AClickNeedsThePressAndTheReleaseOnTheButton) {
    const struct {
        const char* name;
        int32_t     downX, upX;
        int         clicks, leftUps;
    } cases[] = {
        {"press and release on it", 20, 30, 1, 1},
        {"release outside", 20, 300, 0, 0},
        {"press outside", 300, 20, 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CCtlButton* const b = Make<CCtlButton>(10, 10, 100, 20);
        CEvents           seen;
        seen.Watch(*b);
        Send(*b, INPUT_LBUTTON_DOWN, c.downX, 15);
        Send(*b, INPUT_LBUTTON_UP, c.upX, 15);
        EXPECT_EQ(seen.clicks, c.clicks);
        EXPECT_EQ(seen.leftUps, c.leftUps);
        EXPECT_FALSE(b->IsPressed());
        // Holds for the release at 300 too: it ends the press and the capture without becoming a
        // click.
        EXPECT_FALSE(CCtlWindow::IsCaptureActive());
        delete b;
    }
}

TEST_F(Buttons, StatePicturesFollowDisabledPressedAndHovered) {
    CCtlButton* const b     = Make<CCtlButton>(0, 0, 50, 20);
    // Ticks before it reads, so that the answer takes in the input sent just before.
    const auto        shown = [&] {
        b->Tick();
        return b->GetShownState();
    };
    EXPECT_EQ(shown(), -1) << "the normal picture";
    Send(*b, INPUT_MOUSE_MOVE, 5, 5);
    EXPECT_EQ(shown(), CCtlButton::STATE_HOVER);
    Send(*b, INPUT_LBUTTON_DOWN, 5, 5);
    EXPECT_EQ(shown(), CCtlButton::STATE_PUSHED);
    Send(*b, INPUT_LBUTTON_UP, 5, 5);
    b->Enable(false);
    EXPECT_EQ(shown(), CCtlButton::STATE_DISABLED);
    EXPECT_FALSE(b->IsHovered()) << "disabling leaves the hover state";
    b->Enable(true);
    // Disabling cleared the hover and the release ended the press, so neither competes with the
    // focus picture here.
    b->SetFocus(true);
    EXPECT_EQ(shown(), CCtlButton::STATE_FOCUS);
    // Just the shown picture's animation runs; those of the other states stay paused.
    for (int32_t s = 0; s < CCtlButton::STATE_COUNT; ++s) {
        EXPECT_EQ(b->GetStateAnimation(s)->IsPaused(), s != CCtlButton::STATE_FOCUS) << s;
    }
}

TEST_F(Buttons, TheHitMaskDecidesInsideTheRectangle) {
    CCtlButton* const b = Make<CCtlButton>(0, 0, 8, 2);
    // 16 pixels: only the right half of each row (x 4..7) is set.
    std::string file;
    // The words are written low byte first: the number of pixels, the number of mask words, a word
    // left at 0, and the bits. With rows of 8, the point (5, 1) is bit 8 + 5 = 13, which 0xF0F0
    // sets, and (1, 1) is bit 9, which it leaves clear.
    for (uint32_t word : {16u, 1u, 0u, 0xF0F0u}) {
        for (int i = 0; i < 4; ++i) {
            file += static_cast<char>(word >> (8 * i));
        }
    }
    ASSERT_TRUE(b->LoadHitMask(file, "mask"));
    CEvents seen;
    seen.Watch(*b);
    Send(*b, INPUT_MOUSE_MOVE, 1, 1);
    Send(*b, INPUT_LBUTTON_DOWN, 1, 1);
    EXPECT_FALSE(b->IsPressed());
    EXPECT_EQ(seen.hoverEnter, 0) << "a clear bit neither hovers nor presses";
    Send(*b, INPUT_LBUTTON_DOWN, 5, 1);
    EXPECT_TRUE(b->IsPressed());

    // A mask promising more words than its file holds is refused and the old mask stays.
    std::string shortFile = file.substr(0, 4);
    // The count promises 9 words, but 8 bytes follow it. The length of 4 is spelled out because a
    // plain C string would end at the first zero byte.
    shortFile += std::string("\x09\x00\x00\x00", 4) + std::string(8, '\0');
    EXPECT_FALSE(b->LoadHitMask(shortFile, "short"));
    EXPECT_FALSE(b->LoadHitMask("abc", "tiny"));
    EXPECT_TRUE(b->HitsMask(5, 1));
    // A mask smaller than the button never reads past its words.
    CCtlButton* const wide = Make<CCtlButton>(0, 10, 200, 200);
    ASSERT_TRUE(wide->LoadHitMask(file, "mask"));
    // In rows of 200 this point is pixel 30150, far beyond the 16 of the mask, and it counts as a
    // miss.
    EXPECT_FALSE(wide->HitsMask(150, 150));
}

TEST_F(Buttons, DefaultButtonClicksOnEnterAfter200MsAndSwallowsWhatComesBetween) {
    CCtlButton* const b = Make<CCtlButton>(0, 0, 50, 20);
    b->SetDefaultButton(true);
    CEvents seen;
    seen.Watch(*b);
    EXPECT_TRUE(b->OnInput({INPUT_KEY_DOWN, KC_RETURN, 0, 0}));
    b->Tick();
    EXPECT_EQ(b->GetShownState(), CCtlButton::STATE_PUSHED);
    m_clock.Frame(150);
    EXPECT_TRUE(Send(*b, INPUT_MOUSE_MOVE, 500, 500)) << "swallowed while Enter is pending";
    b->Tick();
    EXPECT_EQ(seen.clicks, 0);
    // 150 + 60 makes 210 ms, so this is the first tick past the 200.
    m_clock.Frame(60);
    b->Tick();
    EXPECT_EQ(seen.clicks, 1);
    EXPECT_FALSE(b->IsPressed());
}

TEST_F(Buttons, AutoRepeatClicksEveryTickPast100MsWhileHeld) {
    CCtlButton* const b = Make<CCtlButton>(0, 0, 50, 20);
    b->SetAutoRepeat(true);
    CEvents seen;
    seen.Watch(*b);
    Send(*b, INPUT_LBUTTON_DOWN, 5, 5);
    for (int i = 0; i < 50; ++i) {  // one second of 20 ms frames
        m_clock.Frame(20);
        b->Tick();
    }
    // A click at each 100 ms gives 10 in the second. If it needs more than 100, the 20 ms frames
    // put it at 120, which gives 8; the range admits both.
    EXPECT_GE(seen.clicks, 8);
    EXPECT_LE(seen.clicks, 10);
    const int held = seen.clicks;
    Send(*b, INPUT_LBUTTON_UP, 5, 5);
    EXPECT_EQ(seen.clicks, held + 1) << "released over it: one more click";
}

TEST_F(Buttons, CheckBoxTogglesOnThePressAndSwallowsTheFirstEventAfterShowOrEnable) {
    CCtl3StateButton* const box = Make<CCtl3StateButton>(0, 0, 20, 20);
    Send(*box, INPUT_LBUTTON_DOWN, 5, 5);
    EXPECT_TRUE(box->IsChecked()) << "toggled on the press";
    Send(*box, INPUT_MOUSE_MOVE, 300, 300);
    Send(*box, INPUT_LBUTTON_UP, 300, 300);
    EXPECT_TRUE(box->IsChecked()) << "dragging off does not undo it";
    EXPECT_TRUE(box->IsPressed()) << "a checked box shows pushed";

    const struct {
        const char* name;
        // Lambdas without captures convert to this plain function pointer.
        void (*again)(CCtl3StateButton&);
    } cases[] = {
        {"hidden and shown",
         [](CCtl3StateButton& c) {
             c.Show(false);
             c.Show(true);
         }},
        {"disabled and enabled",
         [](CCtl3StateButton& c) {
             c.Enable(false);
             c.Enable(true);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Read anew in each case, because the first case leaves the box unchecked for the second.
        const bool before = box->IsChecked();
        c.again(*box);
        EXPECT_TRUE(Send(*box, INPUT_LBUTTON_DOWN, 5, 5)) << "swallowed";
        EXPECT_EQ(box->IsChecked(), before);
        Send(*box, INPUT_LBUTTON_UP, 5, 5);
        Send(*box, INPUT_LBUTTON_DOWN, 5, 5);
        EXPECT_NE(box->IsChecked(), before) << "the next press toggles";
        Send(*box, INPUT_LBUTTON_UP, 5, 5);
    }
}

TEST_F(Buttons, GroupPlacesNamesAndReportsItsMembers) {
    auto* const group = new CCtlComboButton;
    // Name, count and spacing are set before Create, which makes the members from them. One member
    // takes 20 pixels of height and 4 of spacing, so they sit at 0, 24 and 48 inside the group.
    group->SetName("Menu");
    group->SetItemCount(3);
    group->SetSpacing(4);
    const DevRect rect{10, 10, 110, 30};
    ASSERT_TRUE(group->Create("n.an", "h.an", "p.an", "g.an", "f.an", &rect, nullptr, &m_layer));
    const auto& items = group->GetItems();
    ASSERT_EQ(items.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(items[i]->GetName(), "Menu_" + std::to_string(i));
        EXPECT_FLOAT_EQ(items[i]->m_y, 24.0f * static_cast<float>(i));
    }
    std::vector<int32_t> clicked;
    group->m_onMemberClick.Add(NewDelegateFn<CCtlEventSink*, int32_t>(
        [&](CCtlEventSink*, int32_t index) { clicked.push_back(index); }));
    // y 39 is 5 pixels into the second member, which covers 34..54 on the layer.
    m_layer.DispatchInput(MouseEvent(INPUT_LBUTTON_DOWN, 20, 10 + 24 + 5));
    m_layer.DispatchInput(MouseEvent(INPUT_LBUTTON_UP, 20, 10 + 24 + 5));
    EXPECT_EQ(clicked, std::vector<int32_t>{1});

    group->ShowItems(0);
    for (CCtlButton* item : items) {
        EXPECT_FALSE(item->IsShown());
        EXPECT_TRUE(item->IsDisabled());
    }
    // Asking for more than the 3 members there are shows those 3.
    group->ShowItems(9);
    for (CCtlButton* item : items) {
        EXPECT_TRUE(item->IsShown());
        EXPECT_FALSE(item->IsDisabled());
    }
    // Without an item count Create still succeeds and the group stays empty.
    auto* const empty = new CCtlComboButton;
    EXPECT_TRUE(
        empty->Create("n.an", nullptr, nullptr, nullptr, nullptr, &rect, nullptr, &m_layer));
    EXPECT_TRUE(empty->GetItems().empty());
}

TEST_F(Buttons, PopMenuItemsCloseTheMenuOnARealClick) {
    auto* const   menu = new Ctl2D::CCtlPopMenu;
    const DevRect rect{100, 100, 200, 200};
    ASSERT_TRUE(menu->Create(nullptr, &rect, &m_layer));
    auto* const   item = new CCtlButton;
    const DevRect itemRect{0, 0, 100, 20};
    ASSERT_TRUE(item->Create("n.an", nullptr, nullptr, nullptr, nullptr, &itemRect, nullptr, menu));
    m_layer.DispatchInput(MouseEvent(INPUT_MOUSE_MOVE, 150, 110));  // binds the items

    // Used up by the next click; the same click at the end of the test closes the menu.
    menu->KeepOpenOnce();
    m_layer.DispatchInput(MouseEvent(INPUT_LBUTTON_DOWN, 150, 110));
    m_layer.DispatchInput(MouseEvent(INPUT_LBUTTON_UP, 150, 110));
    EXPECT_TRUE(menu->IsShown()) << "kept open once";
    m_layer.DispatchInput(MouseEvent(INPUT_LBUTTON_DOWN, 150, 110));
    // Still inside the menu (100..200) but below the item, which ends at y 120.
    m_layer.DispatchInput(MouseEvent(INPUT_LBUTTON_UP, 190, 190));
    EXPECT_TRUE(menu->IsShown()) << "released off the item: no click";
    m_layer.DispatchInput(MouseEvent(INPUT_LBUTTON_DOWN, 150, 110));
    m_layer.DispatchInput(MouseEvent(INPUT_LBUTTON_UP, 150, 110));
    EXPECT_FALSE(menu->IsShown());
}

}  // namespace
