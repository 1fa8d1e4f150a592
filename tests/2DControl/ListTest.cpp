/*
 * These tests drive list controls and a combo box with made-up mouse events and a clock moved by
 * hand, and read back rows, selection, scrolling and the events fired. Lists owns a layer that
 * holds the controls, and its helpers make lists of round sizes so that a pixel position names a
 * row. List tests hand input straight to the list, while ComboBoxes sends it through the layer,
 * since a press there may belong to the box, its open list or neither. A combo commits its choice
 * over several updates, so its tests step frames between a press and what they expect.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "2DControl/CtlComboBox.h"
#include "2DControl/CtlListCtrl.h"
#include "2DControl/CtlTextList.h"
#include "UITestSupport.h"
#include "dialog/ListItemFlag.h"
#include "platform/Gbk.h"

namespace {

using Ctl2D::CCtlComboBox;
using Ctl2D::CCtlEventSink;
using Ctl2D::CCtlReportList;
using Ctl2D::CCtlStatic;
using Ctl2D::CCtlTextList;
using Ctl2D::CCtlWindow;
using Ctl2D::ListLayout;

class CListLayer : public CCtlStatic {};

class Lists : public ::testing::Test {
protected:
    // An open combo list holds the mouse capture, so the capture is let go before the controls are
    // deleted; otherwise it could still point at a deleted one.
    ~Lists() override {
        CCtlWindow::ReleaseCapture(CCtlWindow::GetCaptureSink());
        m_layer.DeleteChildren();
    }
    // A report list at (0, 0), 100 x 100 pixels of rows 20 high (5 visible), with a bar.
    CCtlReportList* MakeReport(int rows) {
        // Rows are 80 pixels wide inside a control of 100, so x = 95 is on the control but on no
        // row, and y / 20 gives the row shown there while the list is not scrolled.
        auto* const list = new CCtlReportList;
        list->SetRowHeight(20);
        list->SetItemRect({0, 0, 80, 100});
        ListLayout layout;
        layout.scrollBar.emplace();
        const DevRect rect{0, 0, 100, 100};
        EXPECT_TRUE(list->Create(nullptr, &rect, &m_layer, layout));
        for (int i = 0; i < rows; ++i) {
            list->AddItem(("row" + std::to_string(i)).c_str());
        }
        return list;
    }
    // A text list whose rows are `width` pixels wide (6 pixels a byte without fonts).
    CCtlTextList* MakeText(int32_t width, int32_t height = 100) {
        // The rows take the given width and the control 20 pixels more, so a case can choose its
        // wrap width exactly; at 6 pixels a byte, 60 holds ten bytes.
        auto* const list = new CCtlTextList;
        list->SetRowHeight(16);
        list->SetItemRect({0, 0, width, height});
        const DevRect rect{0, 0, width + 20, height};
        EXPECT_TRUE(list->Create(nullptr, &rect, &m_layer, {}));
        return list;
    }
    static std::vector<std::string> Texts(const Ctl2D::CCtlListCtrl& list) {
        std::vector<std::string> out;
        for (int32_t i = 0; i < list.GetItemCount(); ++i) {
            std::string text;
            list.GetCellText(i, 0, &text);
            out.push_back(text);
        }
        return out;
    }

    CHandClock m_clock;
    CFakeUIMgr m_ui;
    CListLayer     m_layer;
};

TEST_F(Lists, SelectionScrollingAndCheckedCells) {
    CCtlReportList* const list = MakeReport(0);
    EXPECT_EQ(list->GetCurSel(), -1);
    EXPECT_EQ(list->GetScrollBar()->GetMaximum(), 0) << "fewer rows than visible: range 0..0";
    for (int i = 0; i < 10; ++i) {
        list->AddItem("r");
    }
    list->SelectItem(3);
    EXPECT_EQ(list->GetCurSel(), 3);
    EXPECT_EQ(list->GetSelCount(), 1);
    list->ScrollTo(8);
    EXPECT_EQ(list->GetFirstVisible(), 5) << "8 of 10 with 5 visible shows row 5 first";
    EXPECT_EQ(list->GetScrollBar()->GetPosition(), 5);
    list->ScrollTo(2);
    EXPECT_EQ(list->GetFirstVisible(), 2);
    list->ScrollTo(40);
    EXPECT_EQ(list->GetFirstVisible(), 5) << "past the end shows the last page";

    std::string text;
    EXPECT_FALSE(list->GetCellText(0, 1, &text)) << "a column beyond the row's cells";
    EXPECT_FALSE(list->GetCellText(0, -1, &text));
    EXPECT_FALSE(list->SetCellText(0, 7, "x"));
    EXPECT_FALSE(list->SetCellColor(99, 0, 1));
    EXPECT_FALSE(list->SetItemText(0, 0, "x")) << "a list without columns";
    EXPECT_FALSE(list->SetRowHeight(0));
    EXPECT_EQ(list->GetRowHeight(), 20);
    EXPECT_EQ(list->InsertItemAt(99, "end"), -1) << "a list without columns";
    EXPECT_EQ(list->GetItemCount(), 10);
    EXPECT_TRUE(list->DeleteItem(9));
    EXPECT_FALSE(list->DeleteItem(9));
    EXPECT_EQ(list->AddItem(nullptr), -1);
}

// Rows put at a position and taken out by index, on a list with two columns.
TEST_F(Lists, RowsGoInAtAPositionAndComeOutByIndex) {
    // Made by hand because InsertItemAt returns -1 on a list without columns, which is what
    // MakeReport gives.
    auto* const list = new CCtlReportList;
    list->SetRowHeight(20);
    list->SetItemRect({0, 0, 80, 40});  // two rows visible
    ListLayout layout;
    layout.scrollBar.emplace();
    layout.hasColumns  = true;
    layout.columnCount = 2;
    layout.columns.resize(2);
    layout.columns[0].emplace();
    layout.columns[0]->width  = 40;
    layout.columns[0]->colour = 0xFF123456;
    const DevRect rect{0, 0, 100, 40};
    ASSERT_TRUE(list->Create(nullptr, &rect, &m_layer, layout));
    // The test sets no font, so the one the column ended up with is kept here to compare with a
    // row inserted later.
    const uint32_t firstFont = list->GetColumns()[0].font;

    EXPECT_EQ(list->InsertItemAt(0, "a"), 0) << "the top of an empty list";
    EXPECT_EQ(list->InsertItemAt(5, "c"), 1) << "past the end appends";
    EXPECT_EQ(list->InsertItemAt(1, "b"), 1);
    EXPECT_EQ(list->InsertItemAt(5, "d"), 3);
    EXPECT_EQ(Texts(*list), (std::vector<std::string>{"a", "b", "c", "d"}));
    EXPECT_EQ(list->InsertItemAt(0, nullptr), -1);
    EXPECT_EQ(list->GetItemCount(), 4);
    EXPECT_EQ(list->GetScrollBar()->GetMaximum(), 2) << "four rows, two visible";

    // Row 1 gets a picture, and x is then inserted at that same index, so a new row that took over
    // the old cell's data would show texture 7.
    list->SetCellPicture(1, 0, 7, nullptr, false);
    const Ctl2D::ListCell& first = list->GetRowData(list->InsertItemAt(1, "x"))->cells[0];
    EXPECT_EQ(first.texture, 0u) << "a new row shows no picture";
    EXPECT_EQ(first.colour, 0xFF123456u);
    EXPECT_EQ(first.font, firstFont);

    // Removing 0, 1, 2 in turn takes every second of the rows held before.
    for (const int32_t row : {0, 1, 2}) {
        // From a x b c d, row 0 takes a; row 1 of x b c d takes b; row 2 of x c d takes d. Each
        // index counts in the list as it is by then.
        EXPECT_TRUE(list->RemoveItem(row));
    }
    EXPECT_EQ(Texts(*list), (std::vector<std::string>{"x", "c"}));
    EXPECT_FALSE(list->RemoveItem(2)) << "past the last row";
    EXPECT_EQ(list->GetItemCount(), 2);
    EXPECT_EQ(list->GetScrollBar()->GetMaximum(), 0);
}

TEST_F(Lists, ClicksSelectAndReportRows) {
    CCtlReportList* const list = MakeReport(10);
    std::vector<int32_t>  clicked;
    list->m_onRowClick.Add(NewDelegateFn<CCtlEventSink*, int32_t>(
        [&](CCtlEventSink*, int32_t row) { clicked.push_back(row); }));
    EXPECT_TRUE(list->OnInput(MouseEvent(INPUT_LBUTTON_DOWN, 10, 45)));
    EXPECT_EQ(clicked, std::vector<int32_t>{2});
    EXPECT_EQ(list->GetCurSel(), 2);

    list->SetMultiSelection(true);
    // y 65 is row 3, as y 45 was row 2. With multi-selection a press toggles its own row and
    // leaves the others, so row 2 stays selected from the single click before.
    list->OnInput(MouseEvent(INPUT_LBUTTON_DOWN, 10, 65));
    list->OnInput(MouseEvent(INPUT_LBUTTON_DOWN, 10, 65));
    EXPECT_FALSE(list->GetRowData(3)->selected) << "two clicks toggle back";
    EXPECT_TRUE(list->GetRowData(2)->selected);

    list->EnableItem(4, false);
    list->SetItemKey(4, "key");
    clicked.clear();
    // y 85 is row 4, now disabled: the press is not taken, though a move over it still is.
    EXPECT_FALSE(list->OnInput(MouseEvent(INPUT_LBUTTON_DOWN, 10, 85)));
    EXPECT_TRUE(clicked.empty()) << "a disabled row fires nothing";
    EXPECT_TRUE(list->OnInput(MouseEvent(INPUT_MOUSE_MOVE, 10, 85)));
    EXPECT_FALSE(list->OnInput(MouseEvent(INPUT_LBUTTON_DOWN, 95, 45))) << "outside the rows";
}

// A chat row's sender goes with the row when the rows above it go; rows without one, and rows
// past the list, have none.
TEST_F(Lists, ARowKeepsItsSenderWhileTheRowsAboveItGo) {
    CCtlReportList* const list = MakeReport(3);
    EXPECT_TRUE(list->SetItemSender(1, "Ann"));
    EXPECT_FALSE(list->SetItemSender(3, "Bob"));
    EXPECT_FALSE(list->SetItemSender(-1, "Bob"));
    EXPECT_EQ(list->GetItemSender(1), "Ann");
    EXPECT_EQ(list->GetItemSender(0), "");
    EXPECT_EQ(list->GetItemSender(-1), "");
    EXPECT_EQ(list->GetItemSender(3), "");
    ASSERT_TRUE(list->RemoveItem(0));
    EXPECT_EQ(list->GetItemSender(0), "Ann");
    EXPECT_EQ(list->GetItemSender(1), "");
}

TEST_F(Lists, DialogsMarkARowByItsIndex) {
    CCtlReportList* const list = MakeReport(3);
    EXPECT_EQ(SetListItemFlag(list, 1, 7), list->GetRowData(1));
    EXPECT_EQ(list->GetRowData(1)->flag, 7);
    EXPECT_EQ(list->GetRowData(0)->flag, 0) << "the other rows keep theirs";
    EXPECT_EQ(SetListItemFlag(list, 3, 7), nullptr);
    EXPECT_EQ(SetListItemFlag(list, -1, 7), nullptr);
}

TEST_F(Lists, StyleWordsGatherTheirBitsAndIgnoreWordsPastTheTwo) {
    CCtlReportList* const list = MakeReport(0);
    EXPECT_EQ(list->GetStyleWord(0), 0u);
    list->AddStyleBits(0, 1u);
    list->AddStyleBits(1, 4u);
    // Bits are joined and not summed: 1 given twice stays 1, where a sum would be 2.
    list->AddStyleBits(0, 1u);
    list->AddStyleBits(1, 2u);
    EXPECT_EQ(list->GetStyleWord(0), 1u);
    EXPECT_EQ(list->GetStyleWord(1), 6u);
    list->AddStyleBits(2, 8u);
    list->AddStyleBits(-1, 8u);
    EXPECT_EQ(list->GetStyleWord(2), 0u);
    EXPECT_EQ(list->GetStyleWord(-1), 0u);
    EXPECT_EQ(list->GetStyleWord(0), 1u) << "a word past the two changes neither";
    EXPECT_EQ(list->GetStyleWord(1), 6u);
}

TEST_F(Lists, TextListWrapsEveryLineWithAtLeastOneItemARow) {
    // At 6 pixels a byte, 30 pixels hold five letters, so abcdefg splits into abcde and fg; a
    // Chinese character is two bytes or 12 pixels, so two fit in 30 and a third would need 36. The
    // text ab hello needs 48 of 40 and breaks after the space, which stays on the first row. An
    // item wider than the row still gets a row to itself, as with width 4.
    const struct {
        const char*              name;
        int32_t                  width;
        std::string              text;
        std::vector<std::string> rows;
    } cases[] = {
        {"fits", 60, "hello", {"hello"}},
        {"a word moves whole", 40, "ab hello", {"ab ", "hello"}},
        {"a long word breaks before its last fitting character", 30, "abcdefg", {"abcde", "fg"}},
        {"Chinese breaks between characters", 30, Gbk("一二三"), {Gbk("一二"), Gbk("三")}},
        {"a character wider than the row", 4, "abc", {"a", "b", "c"}},
        {"an icon wider than the row", 10, "/GO/GO", {"/GO", "/GO"}},
        {"an icon at the edge moves", 30, "abc/GO", {"abc", "/GO"}},
        {"a keyword in any letter case is an icon", 10, "/go/Go", {"/go", "/Go"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CCtlTextList* const list = MakeText(c.width);
        list->SetExpressions(true);
        // The result is 0 for the first line of a list, however many rows it breaks into.
        EXPECT_EQ(list->AddLine(c.text, 0), 0);
        EXPECT_EQ(Texts(*list), c.rows);
        delete list;
    }
    CCtlTextList* const list = MakeText(200);
    list->SetExpressions(true);
    list->AddLine("a/GO", 0);
    // The row height was set to 16; a row with an icon grows to 24, so the rows of one list need
    // not share one height.
    EXPECT_EQ(list->GetRowPixelHeight(*list->GetRowData(0)), 24) << "rows with icons are 24 high";
    list->AddLine("/GO", 0, true);
    EXPECT_TRUE(list->GetRowData(1)->icons.empty()) << "a pinned line keeps its codes as text";
    EXPECT_EQ(list->AddLine("x", 0), 2);
}

// The list's text colour is the colour new lines come in; lines already there keep theirs.
// A press on a text list tells its owner, on a row or below the last.
TEST_F(Lists, TextListTakesItsTextColourForNewLinesAndReportsPresses) {
    CCtlTextList* const list = MakeText(200);
    list->AddLine("before", 0);
    list->SetTextColour(0xff373737);
    EXPECT_EQ(list->GetTextColour(), 0xff373737u);
    list->AddLine("after", 0);
    EXPECT_EQ(list->GetRowData(0)->cells[0].colour, 0xFFFFFFFFu);
    EXPECT_EQ(list->GetRowData(1)->cells[0].colour, 0xff373737u);

    int32_t presses = 0;
    list->m_onLButtonDown.Add(NewDelegateFn<CCtlEventSink*, int32_t, int32_t>(
        [&](CCtlEventSink*, int32_t, int32_t) { ++presses; }));
    const int32_t bottom = list->GetItemRect().bottom;
    list->OnInput(MouseEvent(INPUT_LBUTTON_DOWN, 10, bottom - 4));
    list->OnInput(MouseEvent(INPUT_LBUTTON_UP, 10, bottom - 4));
    list->OnInput(MouseEvent(INPUT_LBUTTON_DOWN, 10, 2));
    list->OnInput(MouseEvent(INPUT_LBUTTON_UP, 10, 2));
    EXPECT_EQ(presses, 2);
    list->OnInput(MouseEvent(INPUT_LBUTTON_DOWN, 300, 2));
    EXPECT_EQ(presses, 2) << "outside the rows";
}

TEST_F(Lists, TextListScrollsToItsEndAndShortContentSitsAtTheBottom) {
    CCtlTextList* const list = MakeText(100, 48);
    list->AddLine("one", 0);
    list->SetScrollOffset(0);
    // This list scrolls by pixels: one row of 16 in an area of 48 gives -32, a negative first
    // position that pushes the row down to the bottom edge.
    EXPECT_EQ(list->GetFirstVisible(), 16 - 48) << "rows at the bottom of the area";
    for (int i = 0; i < 5; ++i) {
        list->AddLine("more", 0);
    }
    // Six rows of 16 are 96 pixels, 48 more than the area, and the position equal to the maximum
    // shows that the added lines pulled the view to the end.
    EXPECT_EQ(list->GetScrollBar()->GetMaximum(), 6 * 16 - 48);
    EXPECT_EQ(list->GetScrollBar()->GetPosition(), 6 * 16 - 48);
    EXPECT_TRUE(list->GetScrollBar()->IsMoved());

    // The colours run round in six parts of 255 steps: red at 0, yellow at 255, cyan at 3 * 255 =
    // 765, and red again at 6 * 255 = 1530.
    EXPECT_EQ(CCtlTextList::RainbowColour(0), 0xFFFF0000u);
    EXPECT_EQ(CCtlTextList::RainbowColour(255), 0xFFFFFF00u);
    EXPECT_EQ(CCtlTextList::RainbowColour(765), 0xFF00FFFFu);
    EXPECT_EQ(CCtlTextList::RainbowColour(1530), 0xFFFF0000u);
}

class ComboBoxes : public Lists {
protected:
    // The box at (10, 300), 100 x 20; its list opens upward: 100 x 100, five rows of 20.
    CCtlComboBox* Make(int entries) {
        auto* const combo = new CCtlComboBox;
        for (int i = 0; i < entries; ++i) {
            combo->AddString(("item" + std::to_string(i)).c_str());  // before the list exists
        }
        Ctl2D::ComboListLayout layout;
        layout.width  = 100;
        layout.height = 100;
        const DevRect rect{10, 300, 110, 320};
        EXPECT_TRUE(combo->Create(nullptr, &rect, &m_layer, layout));
        combo->m_onSelChange.Add(NewDelegateFn<CCtlEventSink*, int32_t>(
            [this](CCtlEventSink*, int32_t row) { m_changes.push_back(row); }));
        return combo;
    }
    // Goes through the layer and not straight to the box, so position and mouse capture decide
    // which control gets it.
    void Press(int32_t x, int32_t y) {
        m_layer.DispatchInput(MouseEvent(INPUT_LBUTTON_DOWN, x, y));
        m_layer.DispatchInput(MouseEvent(INPUT_LBUTTON_UP, x, y));
    }
    void Frames(int count) {
        for (int i = 0; i < count; ++i) {
            m_clock.Frame(50);
            m_layer.Update();
        }
    }
    // The list ends at the box's top, so it starts at 300 - 100 = 200. The other terms put the
    // press inside the row: row 2 gives 200 + 2 + 40 + 5 = 247.
    static int32_t RowY(int32_t row) { return 200 + 2 + 20 * row + 5; }

    std::vector<int32_t> m_changes;
};

TEST_F(ComboBoxes, ACommitTakesThePressTheRowAndTheTick) {
    CCtlComboBox* const combo = Make(4);
    EXPECT_EQ(Texts(*combo->GetList()),
              (std::vector<std::string>{"item0", "item1", "item2", "item3"}))
        << "entries added before the list come in order, and no others";
    EXPECT_EQ(combo->GetList()->GetColumns().at(0).width, 84) << "16 pixels for the scroll bar";

    Press(20, 310);
    Frames(1);
    EXPECT_TRUE(combo->IsOpen());
    EXPECT_TRUE(combo->GetList()->IsShown());
    // The press only picks the row; the chosen text, the event and the hiding wait for later
    // updates, and three frames of 50 are enough for them.
    Press(20, RowY(2));
    EXPECT_EQ(combo->GetChosenText(), "") << "not before the commit delay";
    Frames(3);
    EXPECT_EQ(combo->GetChosenText(), "item2");
    EXPECT_EQ(combo->GetText(), "item2");
    EXPECT_FALSE(combo->GetList()->IsShown()) << "gone at once";
    EXPECT_EQ(m_changes, std::vector<int32_t>{2});

    Press(20, 310);
    Frames(1);
    Press(20, RowY(2));
    Frames(3);
    EXPECT_EQ(m_changes, std::vector<int32_t>{2}) << "the same row fires nothing";

    Press(20, 310);
    Frames(1);
    EXPECT_TRUE(combo->IsOpen());
    // The open list holds the capture, which is how a press at (600, 50), outside box and list,
    // still reaches it and closes the combo.
    EXPECT_EQ(CCtlWindow::GetCaptureSink(), static_cast<CCtlEventSink*>(combo->GetList()));
    Press(600, 50);  // outside both
    // The combo counts as closed at once, while the list may stay visible for some updates as it
    // scales out; eight frames run before it must be hidden.
    EXPECT_FALSE(combo->IsOpen());
    Frames(8);
    EXPECT_FALSE(combo->IsOpen());
    EXPECT_FALSE(combo->GetList()->IsShown()) << "scaled out, then hidden";
    EXPECT_EQ(combo->GetChosenText(), "item2");
}

TEST_F(ComboBoxes, AnEmptyComboOnlyCloses) {
    CCtlComboBox* const combo = Make(0);
    Press(20, 310);
    Frames(1);
    // An empty list has no selected row, so this second press closes the box without reporting a
    // change, and the chosen text stays empty.
    Press(20, 310);  // pressing the box again commits the selected row: there is none
    Frames(3);
    EXPECT_FALSE(combo->IsOpen());
    EXPECT_TRUE(m_changes.empty());
    EXPECT_EQ(combo->GetChosenText(), "");
}

}  // namespace
