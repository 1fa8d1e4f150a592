/*
 * Checks a tree of 2D controls by building small trees under a CLayer, feeding them input, updates
 * or renders, and reading back links, flags, colours and recorded handler calls. Events enter
 * through the layer's DispatchInput and come out in delegates such as m_onMouseMove, which the
 * tests fill with lambdas that record what arrived. CFakeUIMgr and CHandClock are never handed to
 * a control, yet the controls react to them, so a test that needs one declares it before its
 * layer. The layer is then destroyed first, while the manager that its controls report to still
 * exists. Mouse capture is static state of CCtlWindow, shared by all trees.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "2DControl/CtlPicture.h"
#include "2DControl/CtlPopMenu.h"
#include "2DControl/CtlStatic.h"
#include "2DControl/CtlTip.h"
#include "UITestSupport.h"
#include "platform/InputKeys.h"

namespace {

using Ctl2D::CCtlEventSink;
using Ctl2D::CCtlStatic;
using Ctl2D::CCtlWindow;

// A panel at (x, y) of w x h under `parent` (or none), named and recording its mouse moves.
class CPanel : public CCtlStatic {
public:
    // Creates the panel already linked under `parent`, turning position and size into a rectangle
    // whose right and bottom edges lie just outside it. Tests allocate child panels with new
    // because DeleteChildren, or a delete in the test, disposes of them.
    CPanel(CCtlWindow* parent, int32_t x, int32_t y, int32_t w, int32_t h,
           std::vector<std::string>* seen = nullptr, const char* name = "") {
        SetName(name);
        const DevRect rect{x, y, x + w, y + h};
        // EXPECT rather than ASSERT, since a fatal assertion returns from the function and cannot
        // be used in a constructor.
        EXPECT_TRUE(Create(nullptr, &rect, parent));
        if (seen != nullptr) {
            // The lambda copies both pointers, not the vector or the text, so `seen` and `name`
            // must stay valid for as long as the panel can receive mouse moves. The tests pass
            // string literals as names.
            m_onMouseMove.Add(NewDelegateFn<CCtlEventSink*, int32_t, int32_t>(
                [seen, name](CCtlEventSink*, int32_t, int32_t) { seen->push_back(name); }));
        }
    }
};

// A layer root: level 0, never handles input itself.
class CLayer : public CCtlStatic {};

// The two orders are opposite: the sibling list runs C, B, A, while the same panels receive input
// as A, B, C.
TEST(ControlTree, ChildrenListNewestFirstAndInputServesTheOldestFirst) {
    CLayer                   layer;
    std::vector<std::string> seen;
    auto* a = new CPanel(&layer, 0, 0, 10, 10, &seen, "A");
    auto* b = new CPanel(&layer, 0, 0, 10, 10, &seen, "B");
    auto* c = new CPanel(&layer, 0, 0, 10, 10, &seen, "C");
    EXPECT_EQ(layer.GetFirstChild(), c);
    EXPECT_EQ(c->GetNextSibling(), b);
    EXPECT_EQ(b->GetNextSibling(), a);
    EXPECT_EQ(a->GetLevel(), 1);

    // The point (50, 50) is outside all three 10 x 10 panels, so the handlers run without a hit;
    // moves are not filtered by position.
    layer.DispatchInput(MouseEvent(INPUT_MOUSE_MOVE, 50, 50));
    EXPECT_EQ(seen, (std::vector<std::string>{"A", "B", "C"})) << "every eligible control sees it";
}

TEST(ControlTree, DeletingChildrenKeepsTheSiblingsAndLinksStayClean) {
    CLayer layer;
    auto*  first  = new CPanel(&layer, 0, 0, 10, 10);
    auto*  second = new CPanel(&layer, 0, 0, 10, 10);
    new CPanel(second, 0, 0, 5, 5);
    new CPanel(second, 0, 0, 5, 5);

    second->DeleteChildren();
    EXPECT_FALSE(second->HasChildren());
    EXPECT_EQ(second->GetNextSibling(), first) << "only the children go";

    // Moving a linked window to another parent unlinks it from the first.
    CLayer other;
    // AddChild alone does the whole move; there is no RemoveFromParent call first. `second` then
    // has no next sibling, because `first` was the only one after it.
    other.AddChild(first);
    EXPECT_EQ(second->GetNextSibling(), nullptr);
    EXPECT_EQ(first->GetParent(), &other);

    second->RemoveFromParent();
    EXPECT_EQ(layer.GetFirstChild(), nullptr);
    EXPECT_EQ(second->GetParent(), nullptr);
    // Once unlinked, `second` belongs to no parent, so DeleteChildren on the layer would no longer
    // reach it and the test must delete it itself.
    delete second;

    // A window deleted alone leaves its parent's list and its siblings.
    auto* x = new CPanel(&other, 0, 0, 1, 1);
    auto* y = new CPanel(&other, 0, 0, 1, 1);
    // The list under `other` is y, x, first at this point. Deleting x from the middle must join y
    // directly to first.
    delete x;
    EXPECT_EQ(other.GetFirstChild(), y);
    EXPECT_EQ(y->GetNextSibling(), first);
}

// Child positions are relative to the parent: 100 + 10 gives a left edge of 110 and 50 + 20 a top
// edge of 70. With a size of 30 x 40, the right edge is 140 and the bottom 110. The last point
// inside is therefore (139, 109), and x = 140 or y = 110 already misses.
TEST(ControlTree, HitTestTakesTheLeftAndTopEdgesOnly) {
    CLayer        layer;
    CPanel* const parent = new CPanel(&layer, 100, 50, 200, 100);
    CPanel* const child  = new CPanel(parent, 10, 20, 30, 40);
    const struct {
        int32_t x, y;
        bool    hit;
    } cases[] = {
        {110, 70, true},  {139, 109, true}, {140, 70, false}, {110, 110, false},
        {109, 70, false}, {110, 69, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        EXPECT_EQ(child->HitTest(c.x, c.y), c.hit);
    }
}

TEST(ControlTree, HidingAParentKeepsWhatTheChildrenWereOnTheirOwn) {
    CLayer        layer;
    CPanel* const parent = new CPanel(&layer, 0, 0, 100, 100);
    CPanel* const shown  = new CPanel(parent, 0, 0, 10, 10);
    CPanel* const hidden = new CPanel(parent, 0, 0, 10, 10);
    // Hidden by its own flag before the parent is touched, so that showing the parent again can be
    // seen not to bring it back.
    hidden->Show(false);

    parent->Show(false);
    EXPECT_FALSE(shown->CanTakeInput());
    EXPECT_TRUE(shown->IsShownFlag()) << "only the ancestors' flag changes";
    parent->Show(true);
    EXPECT_TRUE(shown->CanTakeInput());
    EXPECT_FALSE(hidden->CanTakeInput());

    parent->Enable(false);
    EXPECT_TRUE(shown->IsDisabled());
    parent->Enable(true);
    EXPECT_FALSE(shown->IsDisabled());
}

// Two marks with different reach: SetActive changes the window alone, while SetEmphasis also
// covers its direct children. `inner` is a grandchild and `other` a sibling, so they bound the
// emphasis from below and from the side.
TEST(ControlTree, AWindowsActiveMarkIsItsOwnAndItsEmphasisReachesItsItems) {
    CLayer        layer;
    CPanel* const pane  = new CPanel(&layer, 0, 0, 100, 100);
    CPanel* const first = new CPanel(pane, 0, 0, 10, 10);
    CPanel* const last  = new CPanel(pane, 10, 0, 10, 10);
    CPanel* const inner = new CPanel(first, 0, 0, 5, 5);
    CPanel* const other = new CPanel(&layer, 0, 0, 100, 100);
    EXPECT_FALSE(pane->IsActive());
    EXPECT_FALSE(pane->IsEmphasised());

    pane->SetActive(true);
    EXPECT_TRUE(pane->IsActive());
    EXPECT_FALSE(first->IsActive()) << "the mark stays on the window";
    EXPECT_FALSE(other->IsActive());

    pane->SetEmphasis(true);
    EXPECT_TRUE(pane->IsEmphasised());
    EXPECT_TRUE(first->IsEmphasised());
    EXPECT_TRUE(last->IsEmphasised());
    EXPECT_FALSE(inner->IsEmphasised()) << "only the window's own items";
    EXPECT_FALSE(other->IsEmphasised());

    pane->SetActive(false);
    pane->SetEmphasis(false);
    EXPECT_FALSE(pane->IsActive());
    EXPECT_FALSE(first->IsEmphasised());
    EXPECT_FALSE(last->IsEmphasised());
}

TEST(ControlTree, WheelKeysAndTheClickBlock) {
    CFakeUIMgr ui;
    CLayer     layer;
    auto*      panel = new CPanel(&layer, 0, 0, 100, 100);
    std::vector<int32_t> wheel;
    panel->m_onWheel.Add(NewDelegateFn<CCtlEventSink*, int32_t>(
        [&](CCtlEventSink*, int32_t notches) { wheel.push_back(notches); }));
    int downs = 0;
    panel->m_onLButtonDown.Add(NewDelegateFn<CCtlEventSink*, int32_t, int32_t>(
        [&](CCtlEventSink*, int32_t, int32_t) { ++downs; }));
    uint32_t keyUp = 0;
    panel->m_onKeyUp.Add(NewDelegateFn<uint32_t, uint32_t, CCtlEventSink*>(
        [&](uint32_t key, uint32_t, CCtlEventSink*) { keyUp = key; }));

    // Notches are the delta divided by 120 with the fraction dropped: -240 gives -2, 119 gives 0
    // and 360 gives 3. A delta of less than one notch still calls the handler, with 0. The
    // negative value travels in an unsigned field, so the receiver has to read it back as signed.
    for (const int32_t delta : {-240, 119, 360}) {
        layer.DispatchInput({INPUT_WHEEL, 0, static_cast<uint32_t>(delta), 0});
    }
    EXPECT_EQ(wheel, (std::vector<int32_t>{-2, 0, 3}));

    // The handler runs and receives the key code even though the dispatch returns false, so the
    // return value does not tell whether a key was seen.
    EXPECT_FALSE(layer.DispatchInput({INPUT_KEY_UP, KC_ESCAPE, 0, 0})) << "keys are never taken";
    EXPECT_EQ(keyUp, 1u);

    EXPECT_TRUE(layer.DispatchInput(MouseEvent(INPUT_LBUTTON_DOWN, 5, 5)));
    // With the block set, a press at the same point that was counted before no longer reaches the
    // handler, so `downs` stays at 1.
    ui.SetClickBlock(1);
    layer.DispatchInput(MouseEvent(INPUT_LBUTTON_DOWN, 5, 5));
    EXPECT_EQ(downs, 1);
    EXPECT_FALSE(layer.DispatchInput(MouseEvent(INPUT_LBUTTON_DOWN, 500, 5)));
}

// Colours are packed as alpha, red, green, blue, each float scaled by 255 and cut to a whole
// number, so 0.5 becomes 127 or 0x7F. With COMBINE_MATRIX alone the child keeps its own values.
// Adding COMBINE_COLOUR multiplies in the parent's RGB: red 1 x 0 gives 00, green stays 7F, and
// alpha is still the child's 7F.
TEST(ControlTree, CombineFlagsTakeTheParentsColour) {
    CLayer        layer;
    CPanel* const parent = new CPanel(&layer, 0, 0, 10, 10);
    CPanel* const child  = new CPanel(parent, 0, 0, 10, 10);
    parent->m_combine = CCtlWindow::COMBINE_MATRIX;  // the parent keeps its own colour
    parent->m_a       = 0.5f;
    parent->m_r       = 0.0f;
    child->m_g  = 0.5f;
    const struct {
        int32_t  flags;
        uint32_t colour;
    } cases[] = {
        {CCtlWindow::COMBINE_MATRIX, 0x7FFF7FFFu},
        {CCtlWindow::COMBINE_DEFAULT, 0x3F00FFFFu},  // alpha 127 x 0.5, parent RGB
        {CCtlWindow::COMBINE_COLOUR | CCtlWindow::COMBINE_MATRIX, 0x7F007FFFu},
        {7, 0x3F00FFFFu},  // the alpha flag replaces the colour flag's result
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flags);
        child->m_combine = c.flags;
        child->m_a       = 0.5f;
        // Rendering from the layer works out the parent's m_colour before the child's, which is
        // built from it. The null argument suffices because only the computed colour is checked.
        layer.Render(nullptr);
        EXPECT_EQ(child->m_colour, c.colour);
    }
}

TEST(ControlTree, CaptureKeepsInputWithTheCapturedControl) {
    CLayer        layer;
    CPanel* const holder = new CPanel(&layer, 0, 0, 10, 10);
    CPanel* const inner  = new CPanel(holder, 0, 0, 5, 5);
    CPanel* const other  = new CPanel(&layer, 50, 50, 10, 10);
    ASSERT_TRUE(holder->CaptureMouse());
    // Capturing takes two steps here: CaptureMouse names the holder, then SetCaptureActive
    // switches the capture on. From then on a press at (55, 55), inside `other`, is not taken.
    CCtlWindow::SetCaptureActive(true);
    EXPECT_TRUE(inner->CaptureMouse()) << "a descendant of the captured control";
    EXPECT_FALSE(other->CaptureMouse());
    EXPECT_FALSE(layer.DispatchInput(MouseEvent(INPUT_LBUTTON_DOWN, 55, 55)));

    holder->Show(false);  // hiding the captured control releases the capture
    EXPECT_FALSE(CCtlWindow::IsCaptureActive());
    EXPECT_TRUE(other->CaptureMouse());
}

TEST(ControlTree, ADyingControlTakesOnlyItsOwnNameEntry) {
    CFakeUIMgr ui;
    CLayer     layer;
    auto*      first  = new CPanel(&layer, 0, 0, 1, 1, nullptr, "Close");
    ui.RegisterControl("Close", first);
    auto* second = new CPanel(&layer, 0, 0, 1, 1, nullptr, "Close");
    // The second registration replaces the first under the same name. Deleting `first` must
    // therefore compare the stored pointer with itself before erasing, or it would remove the
    // entry of `second`.
    ui.RegisterControl("Close", second);

    delete first;
    EXPECT_EQ(ui.controls.at("Close"), second) << "the later control of the name keeps it";
    layer.DeleteChildren();
    EXPECT_EQ(ui.controls.count("Close"), 0u);
}

// --- tooltips --------------------------------------------------------------------------------------

class Tooltips : public ::testing::Test {
protected:
    Tooltips() {
        m_panel = new CPanel(&m_layer, 100, 100, 50, 50);
        auto tip = std::make_unique<Ctl2D::CCtlTip>();
        const DevRect rect{0, 0, 60, 20};
        EXPECT_TRUE(tip->Create(nullptr, &rect, nullptr));
        // The raw pointer is taken before the move, because `tip` gives up the object when it is
        // passed to the panel. The panel owns the tip; m_tip is only for comparing and reading.
        m_tip = tip.get();
        m_panel->SetTipWindow(std::move(tip));
    }

    void Hover() { m_layer.DispatchInput(MouseEvent(INPUT_MOUSE_MOVE, 110, 110)); }
    // The clock advances before Update runs, so a single Frame(501) after Hover is enough to show
    // the tip.
    void Frame(uint32_t ms) {
        m_clock.Frame(ms);
        m_layer.Update();
    }

    CHandClock      m_clock;
    CFakeUIMgr      m_ui;
    // Declared after m_ui because members are destroyed in reverse order: the layer and its
    // controls go while the manager is still there.
    CLayer          m_layer;
    CPanel*         m_panel = nullptr;
    Ctl2D::CCtlTip* m_tip   = nullptr;
};

TEST_F(Tooltips, ShowMoreThanHalfASecondAfterThePointerRests) {
    Hover();
    Frame(500);
    EXPECT_EQ(m_ui.TipShown(), nullptr) << "500 ms is not more than 500";
    Frame(1);
    EXPECT_EQ(m_ui.TipShown(), m_tip);
    // The pointer rests at y = 110 and the tip is 20 high, so its top lands at 110 - 20 = 90.
    EXPECT_FLOAT_EQ(m_tip->m_y, 90.0f) << "raised by its height above the pointer";

    m_layer.DispatchInput(MouseEvent(INPUT_MOUSE_MOVE, 300, 300));  // the pointer leaves
    Frame(1);
    EXPECT_EQ(m_ui.TipShown(), nullptr);
}

TEST_F(Tooltips, DisablingOrHidingTheControlHidesItsTipAtOnce) {
    for (const bool hide : {false, true}) {
        SCOPED_TRACE(hide ? "hide" : "disable");
        Hover();
        Frame(501);
        ASSERT_EQ(m_ui.TipShown(), m_tip);
        if (hide) {
            m_panel->Show(false);
        } else {
            m_panel->Enable(false);
        }
        // No Frame call comes in between, so the tip must vanish inside Show or Enable itself and
        // not at the next update.
        EXPECT_EQ(m_ui.TipShown(), nullptr);
        // Both flags are restored whichever was changed, so the second pass starts from a panel
        // that can take input.
        m_panel->Show(true);
        m_panel->Enable(true);
    }
}

TEST_F(Tooltips, DeletingTheControlUnderAShownTipLeavesTheLayerClean) {
    Hover();
    Frame(501);
    ASSERT_EQ(m_ui.TipShown(), m_tip);
    m_layer.DeleteChildren();  // the dialog closes under the shown tip
    EXPECT_EQ(m_ui.TipShown(), nullptr);
    // Has no expectation of its own: it runs an update after the deletion, where a pointer still
    // kept to the dead panel or tip would be used.
    Frame(1);
}

// --- picture drags and pop menus ---------------------------------------------------------------------

TEST(PictureDrag, ReportsMovesAndReleasesOfEachButton) {
    CFakeUIMgr          ui;
    CLayer              layer;
    auto* const         picture = new Ctl2D::CCtlPicture;
    const DevRect       rect{0, 0, 20, 20};
    ASSERT_TRUE(picture->Create(nullptr, &rect, &layer));
    std::vector<int32_t> codes;
    picture->m_onCommand.Add(NewDelegateFn<int32_t, CCtlEventSink*, uint32_t>(
        [&](int32_t code, CCtlEventSink*, uint32_t) { codes.push_back(code); }));

    layer.DispatchInput(MouseEvent(INPUT_LBUTTON_DOWN, 5, 5));
    layer.DispatchInput(MouseEvent(INPUT_LBUTTON_UP, 5, 5));
    EXPECT_EQ(codes, std::vector<int32_t>{33}) << "a press without movement";
    EXPECT_EQ(ui.clickBlock, 1);

    codes.clear();
    layer.DispatchInput(MouseEvent(INPUT_LBUTTON_DOWN, 5, 5));
    layer.DispatchInput(MouseEvent(INPUT_RBUTTON_DOWN, 5, 5));
    layer.DispatchInput(MouseEvent(INPUT_MOUSE_MOVE, 40, 40));  // outside, still captured
    layer.DispatchInput(MouseEvent(INPUT_LBUTTON_UP, 40, 40));
    EXPECT_TRUE(CCtlWindow::IsCaptureActive()) << "the right button still drags";
    layer.DispatchInput(MouseEvent(INPUT_MOUSE_MOVE, 41, 41));
    layer.DispatchInput(MouseEvent(INPUT_RBUTTON_UP, 41, 41));
    // Presses report nothing. The move with both buttons down gives 32 for the left and 34 for the
    // right, the left release gives 33, the next move gives 34 alone, and the right release gives
    // 35. The capture ends only with the last button.
    EXPECT_EQ(codes, (std::vector<int32_t>{32, 34, 33, 34, 35}));
    EXPECT_FALSE(CCtlWindow::IsCaptureActive());
}

class CItem : public CCtlStatic {
public:
    int32_t GetType() const override { return Ctl2D::CTL_BUTTON; }
    // Raises the command directly, without a mouse event. The test connects no handler to the
    // item, so the menu has to hear its child's command by itself.
    void    Click() { m_onCommand.Invoke(1, this, 0); }
};

TEST(PopMenu, ClosesOnItemClicksAndOutsideClicksUnlessKeptOpenOnce) {
    CFakeUIMgr    ui;
    CLayer        layer;
    auto* const   menu = new Ctl2D::CCtlPopMenu;
    const DevRect rect{100, 100, 200, 200};
    ASSERT_TRUE(menu->Create(nullptr, &rect, &layer));
    auto* const   item = new CItem;
    const DevRect itemRect{0, 0, 100, 20};
    ASSERT_TRUE(item->Create(nullptr, &itemRect, menu));
    auto* const under = new CPanel(&layer, 0, 0, 800, 600);  // added last: served after the menu

    EXPECT_TRUE(layer.DispatchInput(MouseEvent(INPUT_MOUSE_MOVE, 150, 150)));
    EXPECT_FALSE(menu->OnInput(MouseEvent(INPUT_MOUSE_MOVE, 50, 50)));

    // The request is used up by one click: the first leaves the menu shown, the second closes it.
    menu->KeepOpenOnce();
    item->Click();
    EXPECT_TRUE(menu->IsShown());
    item->Click();
    EXPECT_FALSE(menu->IsShown());

    menu->Show(true);
    menu->Enable(true);
    int underDowns = 0;
    under->m_onLButtonDown.Add(NewDelegateFn<CCtlEventSink*, int32_t, int32_t>(
        [&](CCtlEventSink*, int32_t, int32_t) { ++underDowns; }));
    // The press at (10, 10) lies outside the menu, which closes but returns false, so the event is
    // not consumed. It goes straight to OnInput to check that result apart from `under`, which
    // covers the same point.
    EXPECT_FALSE(menu->OnInput(MouseEvent(INPUT_LBUTTON_DOWN, 10, 10)));
    EXPECT_FALSE(menu->IsShown());
    layer.DispatchInput(MouseEvent(INPUT_LBUTTON_DOWN, 10, 10));
    EXPECT_EQ(underDowns, 1) << "the click still reaches what lies under the pointer";
}

}  // namespace
