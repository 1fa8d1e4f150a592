/*
 * Drives scroll bars, a slider, progress bars and number labels by hand and checks the positions,
 * texts and picture cuts that come out. A fixture supplies the parent layer, the test clock and a
 * list of reported positions. Tests set a range and a value, call Tick so that the control works
 * them into what it shows, then read the result back. Input goes straight to a control's OnInput
 * and is not routed through the layer, so controls that overlap on the layer do not disturb each
 * other.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "2DControl/CtlLabel.h"
#include "2DControl/CtlNumLabel.h"
#include "2DControl/CtlPicture.h"
#include "2DControl/CtlProgressBar.h"
#include "2DControl/CtlScrollBar.h"
#include "2DControl/CtlSlider.h"
#include "UITestSupport.h"

namespace {

using Ctl2D::CCtlEventSink;
using Ctl2D::CCtlNumLabel;
using Ctl2D::CCtlProgressBar;
using Ctl2D::CCtlScrollBarH;
using Ctl2D::CCtlScrollBarV;
using Ctl2D::CCtlSlider;
using Ctl2D::CCtlStatic;
using Ctl2D::CCtlWindow;

class CBarsLayer : public CCtlStatic {};

// GoogleTest builds a new Bars for each test, so the reports and the layer start empty every time.
// Controls made on m_layer belong to it and are not deleted by the tests.
class Bars : public ::testing::Test {
protected:
    // The capture is static state that outlives a test. It has to be let go before the children
    // are deleted, or it could still name a deleted control, for instance when a test ends with
    // the button down. Deleting the children here, in the destructor's body, also means they go
    // while m_reports, m_ui and m_clock still exist; left to the members' own destruction,
    // m_reports would go before m_layer.
    ~Bars() override {
        CCtlWindow::ReleaseCapture(CCtlWindow::GetCaptureSink());
        m_layer.DeleteChildren();
    }
    // A horizontal bar at (0, 0), 200 x 20, without pictures: its track runs from 1 to 199.
    CCtlScrollBarH* MakeH(int32_t minimum, int32_t maximum, int32_t pos) {
        auto* const   bar = new CCtlScrollBarH;
        const DevRect rect{0, 0, 200, 20};
        // EXPECT rather than ASSERT, because a fatal assertion needs a function that returns void.
        EXPECT_TRUE(bar->Create(nullptr, &rect, &m_layer, {}));
        bar->SetRange(minimum, maximum);
        bar->SetPosition(pos);
        bar->Tick();
        return bar;
    }
    CCtlSlider* MakeSlider(int32_t minimum, int32_t maximum, int32_t step) {
        auto* const   slider = new CCtlSlider;
        const DevRect rect{0, 0, 110, 10};
        EXPECT_TRUE(slider->Create(nullptr, &rect, &m_layer, nullptr));
        slider->SetRange(minimum, maximum);
        slider->SetStep(step);
        return slider;
    }
    // The positions land in m_reports, in the order they are raised. The delegate keeps this, so
    // the bar must not outlive the fixture. Call it after the set-up's Tick when the initial
    // placement should stay out of the list.
    std::vector<int32_t> Watch(Ctl2D::CCtlScrollBar& bar) {
        bar.m_onPosition.Add(NewDelegateFn<CCtlEventSink*, int32_t>(
            [this](CCtlEventSink*, int32_t pos) { m_reports.push_back(pos); }));
        return {};
    }

    CHandClock           m_clock;
    CFakeUIMgr           m_ui;
    CBarsLayer               m_layer;
    std::vector<int32_t> m_reports;
};

TEST_F(Bars, RangeArrowsTrackAndWheel) {
    CCtlScrollBarH* const bar = MakeH(0, 100, 0);
    bar->SetRange(10, 20);
    EXPECT_EQ(bar->GetPosition(), 10);
    bar->SetPosition(9);
    // Both 9 and the old minimum of 10 lie above the new maximum, so the position is pulled down
    // to 5.
    bar->SetRange(0, 5);
    EXPECT_EQ(bar->GetPosition(), 5);

    bar->SetRange(0, 100);
    bar->SetPosition(0);
    bar->Tick();
    bar->ScrollUL();
    bar->ScrollUL();
    EXPECT_EQ(bar->GetPosition(), 0);
    EXPECT_TRUE(bar->IsMoved()) << "raised though nothing changed";

    bar->SetPageSize(10);
    const struct {
        const char* name;
        int32_t     x, expected;
    } clicks[] = {{"left of the thumb", 10, 25}, {"right of it", 150, 45}, {"on it", 70, 35}};
    for (const auto& c : clicks) {
        SCOPED_TRACE(c.name);
        // Each click starts from 35 again, and the Tick moves the thumb to 70 before the click is
        // compared with it.
        bar->SetPosition(35);
        bar->Tick();
        ASSERT_EQ(bar->GetThumbPos(), 70);
        EXPECT_TRUE(bar->OnInput(MouseEvent(INPUT_LBUTTON_DOWN, c.x, 5)));
        EXPECT_EQ(bar->GetPosition(), c.expected);
    }

    bar->SetPosition(50);
    bar->SetLineStep(3);
    const InputEvent wheel{INPUT_WHEEL, 0, static_cast<uint32_t>(120), 0};
    EXPECT_FALSE(bar->OnInput(wheel));
    EXPECT_EQ(bar->GetPosition(), 50) << "the wheel needs enabling";
    bar->EnableWheel(true);
    EXPECT_FALSE(bar->OnInput(wheel)) << "never taken";
    // A wheel value of 120 goes one line step towards the minimum, 50 - 3 = 47. The event is still
    // reported as not taken, so the return value does not tell whether the bar moved.
    EXPECT_EQ(bar->GetPosition(), 47);
}

TEST_F(Bars, EmptyRangesAndTracksNoLongerThanTheThumbDivideByNothing) {
    // Minimum and maximum are equal, so the share of the range would be 0 / 0; the thumb has to
    // stay at the start of the track instead.
    CCtlScrollBarH* const bar = MakeH(5, 5, 5);
    Watch(*bar);
    bar->SetPosition(5);
    bar->Tick();
    EXPECT_EQ(bar->GetThumbPos(), bar->GetTrackStart());
    EXPECT_TRUE(m_reports.empty()) << "a range of one value notifies nobody";

    // A thumb as long as the track: dragging gives the minimum, nothing divides by zero.
    CCtlScrollBarH* const full    = MakeH(0, 100, 50);
    // Without a picture the thumb would be 0 long, so its size is set by hand to the whole track
    // of 198 pixels, which leaves no room to travel. Position and Tick are repeated to place the
    // thumb with its new length.
    full->GetHandle()->m_sizeRect = {0, 0, full->GetTrackEnd() - full->GetTrackStart(), 20};
    full->SetPosition(50);
    full->Tick();
    EXPECT_EQ(full->GetThumbPos(), full->GetTrackStart());
    Ctl2D::CCtlPicture* const thumb = full->GetHandle();
    thumb->OnInput(MouseEvent(INPUT_LBUTTON_DOWN, 5, 15));
    thumb->OnInput(MouseEvent(INPUT_MOUSE_MOVE, 100, 15));
    EXPECT_EQ(full->GetPosition(), 0);
    thumb->OnInput(MouseEvent(INPUT_LBUTTON_UP, 100, 15));
}

TEST_F(Bars, DraggingPastEitherEndStopsAtTheTrackAndGivesTheLimits) {
    CCtlScrollBarH* const bar    = MakeH(0, 100, 50);
    bar->GetHandle()->m_sizeRect = {0, 0, 20, 20};
    bar->SetPosition(50);
    bar->Tick();
    Watch(*bar);
    Ctl2D::CCtlPicture* const thumb = bar->GetHandle();
    // The track of 198 less the thumb of 20 leaves 178 pixels of travel, so position 50 puts the
    // thumb at 1 + 89 = 90 and the grab at 95. The thumb must keep these 5 pixels between its edge
    // and the mouse.
    const int32_t             grab  = bar->GetThumbPos() + 5;
    thumb->OnInput(MouseEvent(INPUT_LBUTTON_DOWN, grab, 15));  // the thumb is 10 pixels down
    thumb->OnInput(MouseEvent(INPUT_MOUSE_MOVE, grab + 1000, 15));
    EXPECT_EQ(bar->GetPosition(), 100);
    // The thumb's far edge stops at the track's end, so its start stops at 199 - 20 = 179. A drag
    // moves the thumb at once; no Tick is needed before reading it.
    EXPECT_EQ(bar->GetThumbPos(), bar->GetTrackEnd() - 20);
    thumb->OnInput(MouseEvent(INPUT_MOUSE_MOVE, grab - 1000, 15));
    EXPECT_EQ(bar->GetPosition(), 0);
    EXPECT_EQ(bar->GetThumbPos(), bar->GetTrackStart());
    thumb->OnInput(MouseEvent(INPUT_LBUTTON_UP, grab - 1000, 15));
    EXPECT_TRUE(bar->IsMoved()) << "the release raises the moved flag";
    bar->Tick();
    // The two moves give 100 and 0, and the release followed by Tick gives 0 once more, so a
    // listener must cope with the same value twice.
    EXPECT_EQ(m_reports, (std::vector<int32_t>{100, 0, 0}));

    auto* const   vertical = new CCtlScrollBarV;
    const DevRect rect{300, 0, 320, 200};
    ASSERT_TRUE(vertical->Create(nullptr, &rect, &m_layer, {}, true));
    EXPECT_EQ(vertical->GetTrackStart(), 1) << "an arrow without a picture is 0 high";
    EXPECT_NE(vertical->GetUpButton(), nullptr);
}

TEST_F(Bars, SliderSnapsToItsStepAndATieGoesUp) {
    // With a step of 10, 35 is halfway between 30 and 40 and goes up. 95 would go up to 100 in the
    // same way but is held at the maximum, so a maximum off the grid can still be reached.
    const struct {
        int32_t maximum, step, pos, expected;
    } cases[] = {
        {100, 10, 34, 30}, {100, 10, 35, 40},
        {100, 10, 36, 40}, {95, 10, 95, 95},  // no grid point at or above 95 within the range
        {100, 0, 37, 37},                     // a step below 1 is 1
        {100, -5, 42, 42},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.pos << " step " << c.step);
        CCtlSlider* const slider = MakeSlider(0, c.maximum, c.step);
        slider->SetPosition(c.pos);
        slider->Tick();
        EXPECT_EQ(slider->GetPosition(), c.expected);
    }
    CCtlSlider* const slider = MakeSlider(0, 100, 10);
    EXPECT_TRUE(slider->OnInput(MouseEvent(INPUT_LBUTTON_DOWN, 0, 5)));
    slider->Tick();
    EXPECT_EQ(slider->GetPosition(), 0) << "the track's left end";
    // 109 is the last pixel inside the control and stands for 99 only. Snapping is what lets a
    // click reach the maximum of 100.
    EXPECT_TRUE(slider->OnInput(MouseEvent(INPUT_LBUTTON_DOWN, 109, 5)));
    slider->Tick();
    EXPECT_EQ(slider->GetPosition(), 100) << "99 snaps up";
    // The control is 10 high, so a click at y 105 is outside it and is not taken.
    EXPECT_FALSE(slider->OnInput(MouseEvent(INPUT_LBUTTON_DOWN, 50, 5 + 100)));
    EXPECT_FALSE(slider->OnInput({INPUT_WHEEL, 0, 120, 0}));
    EXPECT_EQ(slider->GetPosition(), 100) << "the wheel never moves a slider";
}

TEST_F(Bars, ProgressTextsModesAndGlides) {
    auto* const   bar = new CCtlProgressBar;
    const DevRect rect{0, 0, 200, 20};
    ASSERT_TRUE(bar->Create(nullptr, nullptr, &rect, &m_layer));
    bar->SetRange(0, 200);
    bar->SetPos(50);
    bar->Tick();
    EXPECT_EQ(bar->GetLabelText(), "25%");
    bar->SetPos(300);
    bar->Tick();
    EXPECT_EQ(bar->GetPos(), 200);
    EXPECT_EQ(bar->GetLabelText(), "100%");

    bar->SetText("busy");
    bar->SetPos(100);
    // The text is set again because the SetPos before it has switched the label back to
    // percentages.
    bar->SetText("busy");
    bar->Tick();
    EXPECT_EQ(bar->GetLabelText(), "busy") << "no percentage after SetText";
    bar->SetPos(100);
    bar->Tick();
    EXPECT_EQ(bar->GetLabelText(), "50%") << "SetPos brings it back";
    // The text must never serve as a printf format: %d, %s and %n would then reach for arguments
    // that were not passed.
    bar->SetStaticText("%d%s%n");
    bar->Tick();
    EXPECT_EQ(bar->GetLabelText(), "%d%s%n") << "drawn as it stands";
    bar->SetStaticText("");

    bar->SetPos(0);
    bar->SetStep(3);
    bar->GlideTo(10);
    std::vector<int32_t> glide;
    for (int i = 0; i < 5; ++i) {
        bar->Tick();
        glide.push_back(bar->GetPos());
    }
    // One step per Tick, with the clock standing still. The fourth step would give 12 and is cut
    // to the target of 10, where the bar then stays.
    EXPECT_EQ(glide, (std::vector<int32_t>{3, 6, 9, 10, 10}));
    EXPECT_TRUE(bar->IsReached());

    // Mode 0 on a frame whose rectangle starts at 40: a quarter shows 50 pixels.
    TexFrame frame;
    frame.left = 40, frame.right = 240, frame.bottom = 20, frame.flag = 1;
    bar->SetForeFrames({frame});
    bar->SetStep(0);
    bar->SetPos(50);
    bar->Tick();
    EXPECT_EQ(bar->GetForeFrames()[0].right, 90);

    // Huge ranges multiply in 64 bits.
    bar->SetRange(0, 2000000000);
    // The last Tick left the stored frame cut at 90, so the full frame of 200 pixels is handed in
    // again before the next cut.
    bar->SetForeFrames({frame});
    bar->SetPos(1500000000);
    bar->Tick();
    // 200 * 1500000000 is 300000000000, far beyond 32 bits; divided by the range it gives 150. The
    // percentage, 100 * 1500000000, needs the wide product too.
    EXPECT_EQ(bar->GetForeFrames()[0].right, 40 + 150);
    EXPECT_EQ(bar->GetLabelText(), "75%");

    // No range: nothing redrawn, no percentage, and the head effect divides by nothing.
    for (const auto& [minimum, maximum] : {std::pair{7, 7}, {0, 1}}) {
        bar->SetRange(minimum, maximum);
        bar->SetPos(minimum);
        bar->PlayHeadEffect(1, 0, 0, 0, {}, {1, 1, 1});
    }
    EXPECT_TRUE(bar->GetHeadEffect().IsCreated()) << "a range of 1 still plays";
    EXPECT_FLOAT_EQ(bar->GetHeadEffect().GetPosition().x, 6.0f * 200);
}

TEST_F(Bars, ProgressFillModesCutTheForePicture) {
    const struct {
        int32_t mode;
        bool    glide;
        // The expected cut at 25 of 100: a quarter of the width is 50, a quarter of the height is
        // 5. FILL_RIGHT keeps the first 50 pixels, FILL_RIGHT_END the last 50, and FILL_LEFT
        // slides the full width left by 150. The two vertical modes take 5 off the top or the
        // bottom.
        DevRect source;
    } cases[] = {
        {CCtlProgressBar::FILL_RIGHT, false, {0, 0, 50, 20}},
        {CCtlProgressBar::FILL_RIGHT_END, false, {150, 0, 200, 20}},
        {CCtlProgressBar::FILL_LEFT, false, {-150, 0, 50, 20}},
        {CCtlProgressBar::FILL_UP, false, {0, 5, 200, 20}},
        {CCtlProgressBar::FILL_DOWN_SHRINKING, true, {0, 0, 200, 15}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        auto* const   bar = new CCtlProgressBar;
        const DevRect rect{0, 0, 200, 20};
        ASSERT_TRUE(bar->Create(nullptr, nullptr, &rect, &m_layer));
        bar->SetRange(0, 100);
        bar->SetFillMode(c.mode);
        if (c.glide) {
            // The glide runs downwards, so it has to start above its target. A step of -100 would
            // pass 25 and is stopped there, which makes the single Tick below enough.
            bar->SetPos(100);
            bar->SetStep(-100);
            bar->GlideTo(25);
        } else {
            bar->SetPos(25);
        }
        bar->Tick();
        const DevRect& s = bar->GetForePicture()->m_sourceRect;
        EXPECT_EQ(s.left, c.source.left);
        EXPECT_EQ(s.top, c.source.top);
        EXPECT_EQ(s.right, c.source.right);
        EXPECT_EQ(s.bottom, c.source.bottom);
    }
}

TEST_F(Bars, NumberLabelDigitsSignsAndRolling) {
    const auto make = [&](uint32_t digits, bool hide) {
        auto* const   label = new CCtlNumLabel;
        const DevRect rect{0, 0, 40, 10};
        label->SetHideZeros(hide);
        EXPECT_TRUE(label->Create(&rect, 0, "digits.an", digits, &m_layer));
        return label;
    };
    // Lists the frames from the leftmost digit to the last; -1 is a hidden place.
    const auto frames = [](const CCtlNumLabel& l) {
        std::vector<int32_t> out;
        for (uint32_t i = 0; i < l.GetDigitCount(); ++i) {
            out.push_back(l.GetDigitFrame(i));
        }
        return out;
    };
    CCtlNumLabel* const four = make(4, true);
    four->SetNumber(7);
    EXPECT_EQ(frames(*four), (std::vector<int32_t>{-1, -1, -1, 7}));
    four->SetNumber(0);
    EXPECT_EQ(frames(*four), (std::vector<int32_t>{-1, -1, -1, 0}));
    four->SetSignedNumber(-25);
    // The minus takes the hidden place just before the first digit, so it needs one leading zero
    // that is hidden.
    EXPECT_EQ(frames(*four), (std::vector<int32_t>{-1, CCtlNumLabel::FRAME_MINUS, 2, 5}));
    four->SetNumber(12345);
    EXPECT_EQ(frames(*four), (std::vector<int32_t>{9, 9, 9, 9})) << "too many digits show 9999";
    // INT32_MIN has no positive counterpart in 32 bits. Its ten digits do not fit in four places,
    // and no place is left for a minus.
    four->SetSignedNumber(INT32_MIN);
    EXPECT_EQ(frames(*four), (std::vector<int32_t>{9, 9, 9, 9}));
    CCtlNumLabel* const two = make(2, true);
    two->SetSignedNumber(-25);
    EXPECT_EQ(frames(*two), (std::vector<int32_t>{2, 5})) << "no hidden place for the minus";
    CCtlNumLabel* const shown = make(5, false);
    shown->SetNumber(305);
    EXPECT_EQ(frames(*shown), (std::vector<int32_t>{0, 0, 3, 0, 5}));
    auto* const   tooMany = new CCtlNumLabel;
    const DevRect rect{0, 0, 40, 10};
    EXPECT_FALSE(tooMany->Create(&rect, 0, "digits.an", 11, nullptr));
    // Creation was refused and no parent was given, so the test still owns this label.
    delete tooMany;

    CCtlNumLabel* const roll = make(4, true);
    roll->RollTo(100);
    EXPECT_EQ(roll->GetShownValue(), 0) << "rolling is off";
    roll->SetAnimating(true);
    roll->RollTo(100);
    std::vector<int32_t> values;
    // The limit of 30 frames ends the loop if the roll never arrives. At 50 ms a frame the value
    // grows by 100 * 50 / 1000 = 5, so 100 is reached in the 20th frame.
    for (int i = 0; i < 30 && roll->GetShownValue() != 100; ++i) {
        m_clock.Frame(50);
        roll->Tick();
        values.push_back(roll->GetShownValue());
    }
    // Fatal, because the next lines index the first two values and would read past the end of a
    // shorter list.
    ASSERT_GE(values.size(), 2u);
    EXPECT_EQ(values[0], 5);
    EXPECT_EQ(values[1], 10);
    EXPECT_EQ(values.back(), 100);
    EXPECT_LE(values.size(), 20u) << "done within a second";
}

}  // namespace
