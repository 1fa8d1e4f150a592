/*
 * Exercises three controls: the tab and the movie through screens loaded from XML, and the tip by
 * creating it directly. The tab's boxes and pages are siblings of the tab, not its children, and
 * are tied to it by name on its first Tick, so anything asked of the tab before that frame finds
 * no tabs. After binding, a tab can change through SelectTab or through mouse events sent to the
 * screen, and both ways end in the same state of checked box and visible page.
 */
#include <gtest/gtest.h>

#include <string>

#include "2DControl/CtlButton.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/CtlMovie.h"
#include "2DControl/CtlTab.h"
#include "2DControl/CtlTip.h"
#include "LayoutFixture.h"

namespace {

using Ctl2D::CCtl3StateButton;
using Ctl2D::CCtlTab;
using Ctl2D::CCtlWindow;

using TabControl = CLayoutFixture;

// Box i covers x from i * 30 to i * 30 + 20, so box 1 spans 30 to 50 and box 3 spans 90 to 110.
// The mouse points used below depend on this spacing.
std::string Box(int i) {
    return "<CheckBox name=\"TabCheck" + std::to_string(i) + "\" x=\"" + std::to_string(i * 30) +
           "\" y=\"0\" w=\"20\" h=\"20\" bgnormal=\"c.an\"/>";
}
// The pages share one rectangle, starting at y 30 and so clear of the boxes, which end at y 20.
std::string Page(int i) {
    return "<Window name=\"TabWindow" + std::to_string(i) +
           "\" x=\"0\" y=\"30\" w=\"100\" h=\"100\"/>";
}

TEST_F(TabControl, ChecksOneTabAndShowsOnlyItsPage) {
    ASSERT_TRUE(Load("<Screen><Tab name=\"Tab\" x=\"0\" y=\"0\" w=\"200\" h=\"200\"/>" + Box(0) +
                     Box(1) + Box(2) + Box(3) + Page(0) + Page(1) + Page(3) + "</Screen>"))
        << m_reader.GetError();
    auto* const tab = FindAs<CCtlTab>("Tab");
    ASSERT_NE(tab, nullptr);
    // MAX_TABS doubles as the value for no current tab, so it must not be used as an index.
    EXPECT_EQ(tab->GetCurTab(), CCtlTab::MAX_TABS) << "nothing before the first frame";
    EXPECT_FALSE(tab->SelectTab(0));
    tab->Tick();  // binds; the box without its page is logged and left out
    // The count is 4 although only three tabs have a page: a gap keeps its index, so tab 3 is not
    // moved down to 2.
    EXPECT_EQ(tab->GetTabCount(), 4);
    EXPECT_EQ(tab->GetCurTab(), 0);
    const auto page = [&](int i) { return FindAs<CCtlWindow>("TabWindow" + std::to_string(i)); };
    EXPECT_TRUE(page(0)->IsShown());
    // A page that is not current is disabled as well as hidden.
    for (int i : {1, 3}) {
        EXPECT_FALSE(page(i)->IsShown());
        EXPECT_TRUE(page(i)->IsDisabled());
    }
    EXPECT_TRUE(tab->SelectTab(3));
    EXPECT_EQ(tab->GetCurTab(), 3);
    EXPECT_FALSE(FindAs<CCtl3StateButton>("TabCheck0")->IsChecked());
    EXPECT_TRUE(page(3)->IsShown());
    EXPECT_FALSE(page(0)->IsShown());
    // Three refusals: index 2 falls in the gap, 4 is one past the end and -1 lies before the
    // start.
    EXPECT_FALSE(tab->SelectTab(2)) << "a tab without its page";
    EXPECT_FALSE(tab->SelectTab(4));
    EXPECT_FALSE(tab->SelectTab(-1));

    // Clicking the checked tab keeps it checked.
    m_screen.DispatchInput(MouseEvent(INPUT_MOUSE_MOVE, 95, 5));
    // x 95 is in box 3, which is already checked.
    m_screen.DispatchInput(MouseEvent(INPUT_LBUTTON_DOWN, 95, 5));
    m_screen.DispatchInput(MouseEvent(INPUT_LBUTTON_UP, 95, 5));
    EXPECT_EQ(tab->GetCurTab(), 3);
    EXPECT_TRUE(page(3)->IsShown());
    // The press alone switches tabs, with no release sent: x 35 lies in box 1.
    m_screen.DispatchInput(MouseEvent(INPUT_LBUTTON_DOWN, 35, 5));
    EXPECT_EQ(tab->GetCurTab(), 1);
}

TEST_F(TabControl, MovieTakesEveryEventAndNeedsItsName) {
    ASSERT_TRUE(
        Load("<Screen><Movie name=\"M\" x=\"0\" y=\"0\" w=\"80\" h=\"60\" "
             "moviename=\"intro.avi\"/></Screen>"))
        << m_reader.GetError();
    auto* const movie = FindAs<Ctl2D::CCtlMovie>("M");
    ASSERT_NE(movie, nullptr);
    EXPECT_EQ(movie->GetMovieName(), "intro.avi");
    // The point lies far outside the 80 by 60 control, yet the event is still reported as taken.
    EXPECT_TRUE(movie->OnInput(MouseEvent(INPUT_MOUSE_MOVE, 500, 500)));
    EXPECT_NE(Error("<Screen><Movie x=\"0\" y=\"0\" w=\"8\" h=\"8\"/></Screen>")
                  .find("xml error at moviename must exist"),
              std::string::npos);
}

TEST_F(TabControl, ItemTipsShowOnlyTheirTextUntilFilled) {
    Ctl2D::CCtlTip tip(Ctl2D::CCtlTip::WITH_ITEMS);
    const DevRect  rect{0, 0, 140, 120};
    ASSERT_TRUE(tip.Create(nullptr, &rect, nullptr));
    EXPECT_TRUE(tip.GetTextLabel()->IsShown());
    for (size_t i = 0; i < Ctl2D::CCtlTip::ITEM_COUNT; ++i) {
        ASSERT_NE(tip.GetItemLabel(i), nullptr);
        EXPECT_FALSE(tip.GetItemLabel(i)->IsShown()) << i;
    }
    EXPECT_EQ(tip.GetItemLabel(3)->GetTextColour(), 0xFF55FFEDu);
    // Label 11 is the highest index checked by position, and its x of 100 still lies within the
    // tip's width of 140.
    EXPECT_FLOAT_EQ(tip.GetItemLabel(11)->m_x, 100.0f);
    tip.SetText("hello");
    EXPECT_EQ(tip.GetTextLabel()->GetText(), "hello");
    // A tip made without WITH_ITEMS returns null for an item label, so callers have to check the
    // pointer.
    Ctl2D::CCtlTip plain;
    EXPECT_EQ(plain.GetItemLabel(0), nullptr);
}

}  // namespace
