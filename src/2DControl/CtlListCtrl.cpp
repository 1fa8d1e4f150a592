// Rows, cells and selection of the list control, and the report list's input, scrolling and
// drawing.

#include "2DControl/CtlListCtrl.h"

#include <algorithm>
#include <string_view>

#include "2DControl/CtlTip.h"
#include "2DControl/UIPicFolder.h"
#include "platform/LogMgr.h"
#include "system/FontMgr.h"
#include "system/PackFile.h"
#include "system/UIPicMgr.h"

namespace Ctl2D {

namespace {

// Fills the area behind a selected row as long as SetHighlightPicture has not supplied a picture;
// see DrawRow.
constexpr uint32_t kSelectionColour = 0xFF0000C8u;

// MakeRow gives this font to the cells of a new row. Without a font manager it is 0, the value the
// labels treat as the default font.
uint32_t CellDefaultFont() {
    return g_pFontMgr != nullptr ? g_pFontMgr->GetFont("SimSun", 0, 12, 400, 0) : 0;
}

}  // namespace

// Empties the text and destroys the control the cell owns. Font, colour, texture and picture
// rectangle stay as they are.
void ListCellRelease(ListCell& cell) {
    cell.text.clear();
    cell.hasText = false;
    cell.control.reset();
    cell.controlPicture.clear();
}

CListRow::~CListRow() {
    for (ListCell& cell : cells) {
        ListCellRelease(cell);
    }
}

// --- rows ----------------------------------------------------------------------------------------

CCtlListCtrl::CCtlListCtrl()  = default;
CCtlListCtrl::~CCtlListCtrl() = default;

// Bounds-checked access behind the row methods: a negative or too large index gives null, so the
// -1 of GetCurSel or RowFromPoint may be passed on as it is. The list owns each row through its
// own heap pointer, so the result stays valid while other rows are added or deleted, until this
// row goes.
CListRow* CCtlListCtrl::Row(int32_t row) const {
    return row >= 0 && static_cast<size_t>(row) < m_rows.size()
               ? m_rows[static_cast<size_t>(row)].get()
               : nullptr;
}

// The column is checked against the cells of this row, not against m_columns, because a row keeps
// the cell count it was made with. A row of a list without columns has one cell, so column 0 works
// there and column 1 gives null.
ListCell* CCtlListCtrl::Cell(int32_t row, int32_t column) const {
    CListRow* const r = Row(row);
    if (r == nullptr || column < 0 || static_cast<size_t>(column) >= r->cells.size()) {
        return nullptr;
    }
    return &r->cells[static_cast<size_t>(column)];
}

// Builds a row without adding it to the list. The text must not be null; AddItem and InsertItemAt
// check that before they call.
std::unique_ptr<CListRow> CCtlListCtrl::MakeRow(const char* text, bool pinned) const {
    auto row    = std::make_unique<CListRow>();
    row->pinned = pinned;
    // At least one cell, since the first one is filled below: a column count of 0 gives one cell,
    // a count of 3 gives three.
    row->cells.resize(std::max<uint32_t>(1, m_columnCount));
    const uint32_t font = CellDefaultFont();
    for (ListCell& cell : row->cells) {
        cell.font = font;
    }
    ListCell& first = row->cells[0];
    first.text      = text;
    first.hasText   = true;
    first.colour    = m_textColour;
    // The first column's settings replace both the default font and the list's text colour. The
    // cells after the first keep the default font until they are set.
    if (!m_columns.empty()) {
        first.font   = m_columns[0].font;
        first.colour = m_columns[0].colour;
    }
    return row;
}

// Appends a row and returns its index, or -1 for a null text. A pinned row stands in m_rows like
// the others and is also noted in m_pinned, from which Render draws it at the top.
int32_t CCtlListCtrl::AddItem(const char* text, bool pinned) {
    if (text == nullptr) {
        return -1;
    }
    m_rows.push_back(MakeRow(text, pinned));
    if (pinned) {
        // A plain pointer is enough: when m_rows grows, it moves the owning pointers and not the
        // rows themselves.
        m_pinned.push_back(m_rows.back().get());
    }
    UpdateScrollRange();
    return static_cast<int32_t>(m_rows.size()) - 1;
}

int32_t CCtlListCtrl::InsertItemAt(int32_t index, const char* text) {
    if (text == nullptr) {
        return -1;
    }
    // The new row's first cell takes the first column's font and colour: without columns
    // there is nothing to give it.
    if (m_columns.empty()) {
        MRV_LOG_ERROR("%s: a row inserted into a list without columns", GetName().c_str());
        return -1;
    }
    // The index is clamped: in a list of 3 rows, -5 inserts at 0 and 10 inserts at 3, the end. The
    // sign is tested before the cast because a negative number would turn into a huge unsigned one
    // and land at the end instead.
    const size_t at = index < 0 ? 0 : std::min(static_cast<size_t>(index), m_rows.size());
    m_rows.insert(m_rows.begin() + static_cast<ptrdiff_t>(at), MakeRow(text, false));
    UpdateScrollRange();
    return static_cast<int32_t>(at);
}

bool CCtlListCtrl::DeleteItem(int32_t row) {
    CListRow* const r = Row(row);
    if (r == nullptr) {
        return false;
    }
    // The pinned entry has to go first: erasing from m_rows destroys the row, and Render would
    // then follow a dangling pointer.
    std::erase(m_pinned, r);
    m_rows.erase(m_rows.begin() + row);
    UpdateScrollRange();
    return true;
}

bool CCtlListCtrl::RemoveItem(int32_t row) {
    const bool removed = DeleteItem(row);
    UpdateScrollRange();  // in either case, as the callers expect
    return removed;
}

void CCtlListCtrl::DeleteAllItems() {
    // Cleared before the rows, so that no pinned pointer outlives the row it points to.
    m_pinned.clear();
    m_rows.clear();
    UpdateScrollRange();
}

// A null text leaves the cell without text, and DrawRow then skips it. A font or colour of 0 means
// "keep the cell's present one"; to store a 0, use SetCellFont or SetCellColor.
bool CCtlListCtrl::SetCellText(int32_t row, int32_t column, const char* text, uint32_t font,
                               uint32_t colour) {
    ListCell* const cell = Cell(row, column);
    if (cell == nullptr) {
        return false;
    }
    cell->text    = text != nullptr ? text : "";
    cell->hasText = text != nullptr;
    if (colour != 0) {
        cell->colour = colour;
    }
    if (font != 0) {
        cell->font = font;
    }
    return true;
}

// When there is no such cell, the output string is left untouched. A cell without text and a cell
// with an empty text both give an empty string.
bool CCtlListCtrl::GetCellText(int32_t row, int32_t column, std::string* out) const {
    const ListCell* const cell = Cell(row, column);
    if (cell == nullptr) {
        return false;
    }
    *out = cell->text;
    return true;
}

// Returns the first row whose first cell equals the text byte for byte, or -1. A null text is
// searched as an empty one, so it finds the first row with an empty first cell.
int32_t CCtlListCtrl::FindItem(const char* text) const {
    const std::string_view wanted(text != nullptr ? text : "");
    for (size_t row = 0; row < m_rows.size(); ++row) {
        const std::vector<ListCell>& cells = m_rows[row]->cells;
        if (!cells.empty() && cells[0].text == wanted) {
            return static_cast<int32_t>(row);
        }
    }
    return -1;
}

bool CCtlListCtrl::SetCellColor(int32_t row, int32_t column, uint32_t colour) {
    ListCell* const cell = Cell(row, column);
    if (cell != nullptr) {
        cell->colour = colour;
    }
    return cell != nullptr;
}

bool CCtlListCtrl::SetCellFont(int32_t row, int32_t column, uint32_t font) {
    ListCell* const cell = Cell(row, column);
    if (cell != nullptr) {
        cell->font = font;
    }
    return cell != nullptr;
}

// With bold false nothing changes, and the result just tells whether the cell exists. The bold
// font is built from the list's own height and italic setting, not from the font the cell has now.
bool CCtlListCtrl::SetCellBold(int32_t row, int32_t column, bool bold) {
    ListCell* const cell = Cell(row, column);
    if (cell == nullptr || !bold) {
        return cell != nullptr;
    }
    m_fontWeight = 700;
    cell->font   = g_pFontMgr != nullptr
                       ? g_pFontMgr->GetFont("", 0, m_fontHeight, 700, m_italic ? 1 : 0)
                       : cell->font;
    return true;
}

bool CCtlListCtrl::SetCellPicture(int32_t row, int32_t column, uint32_t texture,
                                  const DevRect* rect, bool hasRect) {
    ListCell* const cell = Cell(row, column);
    if (cell == nullptr) {
        return false;
    }
    // A cell shows either a texture or a control: setting the picture destroys the control, as
    // SetCellAnimationAt in turn zeroes the texture.
    cell->texture        = texture;
    cell->pictureRect    = rect != nullptr ? *rect : DevRect{};
    // Without a rectangle DrawRow takes a piece of the texture as large as the cell, from its top
    // left corner.
    cell->pictureHasRect = hasRect && rect != nullptr;
    cell->control.reset();
    return true;
}

bool CCtlListCtrl::SetCellFlag(int32_t row, int32_t column, bool rainbow) {
    ListCell* const cell = Cell(row, column);
    if (cell != nullptr) {
        cell->rainbow = rainbow;
    }
    return cell != nullptr;
}

bool CCtlListCtrl::SetItemData(int32_t row, int32_t value) {
    CListRow* const r = Row(row);
    if (r != nullptr) {
        r->data = value;
    }
    return r != nullptr;
}

// The value is written only when the row exists, so the caller's variable keeps its content on
// false.
bool CCtlListCtrl::GetItemData(int32_t row, int32_t* value) const {
    const CListRow* const r = Row(row);
    if (r != nullptr) {
        *value = r->data;
    }
    return r != nullptr;
}

// The report list shows this key as the tip while the pointer is over the row.
bool CCtlListCtrl::SetItemKey(int32_t row, const std::string& key) {
    CListRow* const r = Row(row);
    if (r != nullptr) {
        r->key = key;
    }
    return r != nullptr;
}

bool CCtlListCtrl::SetItemSender(int32_t row, const std::string& sender) {
    CListRow* const r = Row(row);
    if (r != nullptr) {
        r->sender = sender;
    }
    return r != nullptr;
}

// A missing row gives an empty string, the same as a row whose key was not set.
std::string CCtlListCtrl::GetItemKey(int32_t row) const {
    const CListRow* const r = Row(row);
    return r != nullptr ? r->key : std::string();
}

std::string CCtlListCtrl::GetItemSender(int32_t row) const {
    const CListRow* const r = Row(row);
    return r != nullptr ? r->sender : std::string();
}

// The flag stops presses and double clicks in the report list's OnInput. SelectItem does not look
// at it, so code can still select a disabled row.
bool CCtlListCtrl::EnableItem(int32_t row, bool enabled) {
    CListRow* const r = Row(row);
    if (r != nullptr) {
        r->enabled = enabled;
    }
    return r != nullptr;
}

CListRow* CCtlListCtrl::GetRowData(int32_t row) const {
    return Row(row);
}

// --- selection -----------------------------------------------------------------------------------

void CCtlListCtrl::ApplySelection(CListRow& row) {
    // In a multiple selection the row toggles and the others keep their state, so a second call
    // for the same row takes it out again.
    if (m_multi) {
        row.selected = !row.selected;
        return;
    }
    // In a single selection the whole list is cleared first, which leaves exactly this row
    // selected, even if it was selected before.
    for (const auto& r : m_rows) {
        r->selected = false;
    }
    row.selected = true;
}

void CCtlListCtrl::SelectItem(int32_t row) {
    if (CListRow* const r = Row(row)) {
        ApplySelection(*r);
    }
    // Runs for a missing row too; the report list's ScrollTo brings the index into range.
    ScrollTo(row);
}

// The lowest selected index, or -1. With multiple selection, GetNextSel reaches the others.
int32_t CCtlListCtrl::GetCurSel() const {
    for (size_t i = 0; i < m_rows.size(); ++i) {
        if (m_rows[i]->selected) {
            return static_cast<int32_t>(i);
        }
    }
    return -1;
}

// The argument is both the place to search after and the result, so a walk starts with -1. With
// rows 1 and 4 selected, the calls give 1, then 4, then false with the argument still 4. Anything
// below -1 counts as -1.
bool CCtlListCtrl::GetNextSel(int32_t* row) const {
    for (size_t i = static_cast<size_t>(std::max(-1, *row) + 1); i < m_rows.size(); ++i) {
        if (m_rows[i]->selected) {
            *row = static_cast<int32_t>(i);
            return true;
        }
    }
    return false;
}

int32_t CCtlListCtrl::GetSelCount() const {
    return static_cast<int32_t>(
        std::count_if(m_rows.begin(), m_rows.end(), [](const auto& r) { return r->selected; }));
}

void CCtlListCtrl::ClearSelection() {
    for (const auto& r : m_rows) {
        r->selected = false;
    }
}

// A word outside the array reads as 0, and AddStyleBits ignores it in the same way.
uint32_t CCtlListCtrl::GetStyleWord(int32_t word) const {
    return word >= 0 && word < STYLE_WORDS ? m_styleWords[word] : 0;
}

void CCtlListCtrl::AddStyleBits(int32_t word, uint32_t bits) {
    if (word >= 0 && word < STYLE_WORDS) {
        m_styleWords[word] |= bits;
    }
}

void CCtlListCtrl::SelectVisibleRows(bool value) {
    if (!m_multi) {
        return;
    }
    // The end is cut at the last row: with 12 rows, first visible 5 and room for 10, rows 5 to 11
    // are set.
    const int32_t last = std::min<int32_t>(GetItemCount(), m_firstVisible + m_visibleRows);
    for (int32_t i = std::max(0, m_firstVisible); i < last; ++i) {
        m_rows[static_cast<size_t>(i)]->selected = value;
    }
}

// --- geometry ------------------------------------------------------------------------------------

void CCtlListCtrl::UpdateScrollRange() {
    if (m_scrollBar != nullptr) {
        // The scroll position is the index of the first visible row, so the range ends where the
        // last page begins: 25 rows with room for 10 give 0 to 15. If all rows fit, it is 0 to 0.
        m_scrollBar->SetRange(0, std::max(0, GetItemCount() - m_visibleRows));
    }
}

void CCtlListCtrl::SetItemRect(const DevRect& rect) {
    m_rowsArea = rect;
    if (m_rowHeight > 0) {
        // Counts whole rows only: an area 100 pixels high with rows of 16 shows 6. Without a row
        // height the old count stays, which avoids a division by zero.
        m_visibleRows = (rect.bottom - rect.top) / m_rowHeight;
    }
}

bool CCtlListCtrl::SetRowHeight(int32_t height) {
    // The height divides here and in RowFromPoint, so 0 and negative values are refused and the
    // old height stays.
    if (height < 1) {
        MRV_LOG_ERROR("a list row of %d pixels: rows need a height", height);
        return false;
    }
    m_rowHeight   = height;
    m_visibleRows = (m_rowsArea.bottom - m_rowsArea.top) / height;
    return true;
}

// The columns can be laid out once: as soon as there are any, a further call fails. Rows made
// earlier keep their number of cells, since MakeRow reads the count when it builds a row.
bool CCtlListCtrl::SetColumnCount(uint32_t count) {
    if (!m_columns.empty() || count > MAX_COLUMNS) {
        return false;
    }
    m_columnCount = count;
    m_columns.assign(count, ListColumn{});
    return true;
}

// A width can be set while it is still 0; after that the call fails. It also resets the column's
// font and colour, so those have to be set afterwards, as DefineColumns does.
bool CCtlListCtrl::SetColumnWidth(int32_t column, int32_t width) {
    if (column < 0 || static_cast<size_t>(column) >= m_columns.size() ||
        m_columns[static_cast<size_t>(column)].width != 0) {
        return false;
    }
    ListColumn& c = m_columns[static_cast<size_t>(column)];
    c.width       = width;
    c.font        = 0;
    c.colour      = 0xFF000000u;
    return true;
}

// Reaches the columns and, through MakeRow, later rows. Cells hold their own copy of the colour,
// so existing ones do not change.
void CCtlListCtrl::SetTextColour(uint32_t colour) {
    m_textColour = colour;
    for (ListColumn& column : m_columns) {
        column.colour = colour;
    }
}

void CCtlListCtrl::OnScroll(CCtlEventSink* /*bar*/, int32_t value) {
    // Stored before the handlers run, so a handler that looks at the list finds the new position.
    m_firstVisible = value;
    m_onScroll.Invoke(this, value);
}

// --- report list ---------------------------------------------------------------------------------

CCtlReportList::CCtlReportList() {
    m_rowHeight = 16;
}
CCtlReportList::~CCtlReportList() = default;

// Builds the list in a fixed order: picture rectangle, scroll bar, columns, scroll range,
// background. It stops with false at the first of these that fails.
bool CCtlReportList::Create(const char* picture, const DevRect* rect, CCtlWindow* parent,
                            const ListLayout& layout) {
    if (!SetPictureRect(picture, rect)) {
        return false;
    }
    if (layout.scrollBar) {
        const ListScrollBarLayout& s = *layout.scrollBar;
        // The bar stands one pixel right of the rows. With a rows area of 0,0 to 180,160, a
        // control width of 200 and both offsets 5, it runs from 181,5 to 201,155.
        const DevRect              barRect{m_rowsArea.right + 1, m_rowsArea.top + s.offsetUL,
                              m_rowsArea.left + GetWidth() + 1, m_rowsArea.bottom - s.offsetDR};
        auto* const                bar = new CCtlScrollBarV;
        if (!bar->Create(s.background.empty() ? nullptr : s.background.c_str(), &barRect, this,
                         s.parts, !s.need2bt)) {
            // m_scrollBar is not assigned yet, so a bar that could not be created leaves no
            // pointer behind.
            delete bar;
            return false;
        }
        m_scrollBar = bar;
    }
    if (layout.hasColumns && !DefineColumns(layout)) {
        return false;
    }
    if (m_scrollBar != nullptr) {
        // The page is at least 1, also when no whole row fits into the area.
        m_scrollBar->SetPageSize(m_visibleRows == 0 ? 1 : m_visibleRows);
        UpdateScrollRange();
        // Attached last, so the range and page size set above cannot call OnScroll during the
        // creation.
        m_scrollBar->m_onPosition.Add(NewDelegate(this, &CCtlReportList::OnScroll));
    }
    return SetBackground(picture, parent);
}

bool CCtlReportList::DefineColumns(const ListLayout& layout) {
    if (!SetColumnCount(layout.columnCount)) {
        return false;
    }
    // Stops at the shorter of the two lists. A column without a layout entry keeps its initial
    // values.
    for (size_t i = 0; i < layout.columns.size() && i < m_columns.size(); ++i) {
        if (!layout.columns[i]) {
            continue;
        }
        const ListColumnLayout& c = *layout.columns[i];
        // Has to come before the colour and font below, because it resets both.
        SetColumnWidth(static_cast<int32_t>(i), c.width);
        // Height, weight and italic are fields of the whole list, so after the loop they hold
        // those of the last column described; SetCellBold builds its font from that height and
        // italic.
        m_fontHeight        = c.fontHeight;
        m_fontWeight        = c.bold ? 700 : 400;
        m_italic            = c.italic;
        m_columns[i].colour = c.colour;
        m_columns[i].font =
            g_pFontMgr != nullptr
                ? g_pFontMgr->GetFont(c.face, 0, m_fontHeight, m_fontWeight, m_italic ? 1 : 0)
                : 0;
    }
    return true;
}

bool CCtlReportList::SetItemText(int32_t row, int32_t column, const char* text, uint32_t font,
                                 uint32_t colour) {
    if (m_columns.empty()) {
        MRV_LOG_ERROR("%s: a cell text set on a list without columns", GetName().c_str());
        return false;
    }
    if (column < 0 || static_cast<size_t>(column) >= m_columns.size()) {
        return false;
    }
    const ListColumn& c = m_columns[static_cast<size_t>(column)];
    // A font or colour of 0 is replaced by the column's. If that is 0 as well, SetCellText keeps
    // what the cell has.
    return SetCellText(row, column, text, font != 0 ? font : c.font,
                       colour != 0 ? colour : c.colour);
}

// Puts an animated label into the cell, replacing its texture or earlier control. The label is
// placed as if its row were the first line; DrawRow moves it down for the line it is drawn on.
bool CCtlReportList::SetCellAnimationAt(int32_t row, int32_t column, const char* picture,
                                        int32_t dx, int32_t dy) {
    ListCell* const cell = Cell(row, column);
    // A list without columns still accepts column 0.
    if (cell == nullptr || static_cast<size_t>(column) >= std::max<size_t>(1, m_columns.size())) {
        return false;
    }
    // The left edge is the sum of the widths before the column: with widths 40, 60 and 100, column
    // 2 starts 100 pixels into the rows area.
    int32_t left = m_rowsArea.left;
    for (int32_t i = 0; i < column && static_cast<size_t>(i) < m_columns.size(); ++i) {
        left += m_columns[static_cast<size_t>(i)].width;
    }
    const int32_t width = m_columns.empty() ? m_rowsArea.right - m_rowsArea.left
                                            : m_columns[static_cast<size_t>(column)].width;
    const DevRect rect{left + dx, m_rowsArea.top + dy, left + dx + width,
                       m_rowsArea.top + dy + m_rowHeight};
    // The old content goes before the new label is made, so when the create fails the cell has
    // neither texture nor control.
    cell->texture = 0;
    cell->control.reset();
    cell->controlPicture.clear();
    // Has to precede Create, so that this pack is the current one when the label asks for its
    // picture.
    SetCurrentPack("Datas\\UI.bin");
    auto label = std::make_unique<CCtlLabel>();
    // The label gets no parent: the cell owns it, and DrawRow updates and renders it.
    if (!label->Create(picture, &rect, nullptr, -1)) {
        return false;
    }
    cell->control        = std::move(label);
    cell->controlPicture = picture != nullptr ? picture : "";
    return true;
}

bool CCtlReportList::SetCellAnimation(int32_t row, int32_t column, const char* picture) {
    return SetCellAnimationAt(row, column, picture, 0, 0);
}

void CCtlReportList::SetHighlightPicture(const char* picture) {
    // Without a name or a picture manager the earlier highlight stays in force.
    if (picture == nullptr || g_pUIPicMgr == nullptr) {
        return;
    }
    m_highlight    = g_pUIPicMgr->GetAnim(GetPicFolder() + picture);
    m_hasHighlight = true;
}

// Takes screen coordinates and converts them itself. Gives -1 outside the rows area and in the
// empty space below the last row.
int32_t CCtlReportList::RowFromPoint(int32_t x, int32_t y) const {
    float local[2] = {static_cast<float>(x), static_cast<float>(y)};
    ScreenToLocal(local);
    const auto lx = static_cast<int32_t>(local[0]);
    const auto ly = static_cast<int32_t>(local[1]);
    if (lx < m_rowsArea.left || lx > m_rowsArea.right || ly < m_rowsArea.top ||
        ly > m_rowsArea.bottom || m_rowHeight <= 0) {
        return -1;
    }
    // With first visible row 5, area top 20 and rows of 16, a local y of 60 gives 40 / 16 = 2, so
    // row 7.
    const int32_t row = m_firstVisible + (ly - m_rowsArea.top) / m_rowHeight;
    return row < GetItemCount() ? row : -1;
}

void CCtlReportList::ScrollTo(int32_t row) {
    const int32_t n = GetItemCount();
    const int32_t v = m_visibleRows;
    row             = std::clamp(row, 0, n);  // past the end shows the last page
    int32_t value;
    // Fewer rows than a page remain from here, so the last page is shown full. With 25 rows and
    // room for 10, row 18 scrolls to 15, while row 12 becomes the first visible row itself.
    if (n - row < v) {
        m_firstVisible = std::max(0, n - v);
        // Negative when all rows fit, for example 4 - 10 = -6; the clamp below lifts it to the
        // bar's minimum.
        value          = n - v;
    } else {
        m_firstVisible = row;
        value          = row;
    }
    if (m_scrollBar != nullptr) {
        // std::clamp needs its lower bound not above the upper one, which the inner max
        // guarantees.
        m_scrollBar->SetPosition(
            std::clamp(value, m_scrollBar->GetMinimum(),
                       std::max(m_scrollBar->GetMinimum(), m_scrollBar->GetMaximum())));
    }
}

bool CCtlReportList::OnInput(const InputEvent& event) {
    const int32_t x        = InputPointX(event.word2);
    const int32_t y        = InputPointY(event.word2);
    float         local[2] = {static_cast<float>(x), static_cast<float>(y)};
    ScreenToLocal(local);
    // Relies on the pointer events forming one unbroken range of kinds. Other events count as
    // outside and return false below.
    const bool pointKind = event.kind >= INPUT_LBUTTON_DOWN && event.kind <= INPUT_MBUTTON_DBLCLK;
    const bool inside    = pointKind && local[0] >= static_cast<float>(m_rowsArea.left) &&
                        local[0] <= static_cast<float>(m_rowsArea.right) &&
                        local[1] >= static_cast<float>(m_rowsArea.top) &&
                        local[1] <= static_cast<float>(m_rowsArea.bottom);
    // Called before the early return, so that events outside the rows reach the hover tracking
    // too.
    TrackHover(event, inside);
    if (!inside || !CaptureMouse()) {
        return false;
    }
    // Passes the screen point, not the local one, since RowFromPoint does its own conversion.
    const int32_t   row = RowFromPoint(x, y);
    CListRow* const r   = Row(row);
    switch (event.kind) {
        case INPUT_LBUTTON_DOWN:
        case INPUT_RBUTTON_DOWN:
        case INPUT_LBUTTON_DBLCLK:
            // With double clicks switched off, the event is still consumed, but it neither selects
            // nor calls a handler.
            if (event.kind == INPUT_LBUTTON_DBLCLK && !m_doubleClicks) {
                return true;
            }
            // A press below the last row is consumed and leaves the selection alone.
            if (r == nullptr) {
                return true;
            }
            if (!r->enabled) {
                return false;
            }
            // A right press calls its own handler first, while the selection is still the old one,
            // and then goes on to select the row and call the click handler as a left press does.
            if (event.kind == INPUT_RBUTTON_DOWN) {
                m_onRowRightDown.Invoke(this, row);
            }
            ApplySelection(*r);
            (event.kind == INPUT_LBUTTON_DBLCLK ? m_onRowDoubleClick : m_onRowClick)
                .Invoke(this, row);
            return true;
        case INPUT_MOUSE_MOVE:
            if (r == nullptr) {
                ShowTip(false);
                return true;
            }
            ShowTip(true);
            SetTipText(r->key);
            // In a single selection this makes the selection follow the pointer without a click.
            if (m_hoverHighlight) {
                ApplySelection(*r);
            }
            return true;
        default:
            return true;
    }
}

void CCtlReportList::DrawRow(CListRow& row, int32_t line, bool scrolled) {
    const int32_t top = m_rowsArea.top + line * m_rowHeight;
    const DevRect rowRect{m_rowsArea.left, top, m_rowsArea.right, top + m_rowHeight};
    if (row.selected) {
        if (m_hasHighlight) {
            int32_t       hx = rowRect.left, hy = top;
            const int32_t hw = m_highlight.right - m_highlight.left;
            const int32_t hh = m_highlight.bottom - m_highlight.top;
            // The alignment bits apply to scrolled rows only: 1 centres and 2 right-aligns, 4
            // centres vertically and 8 puts the picture at the bottom. A picture 180 wide in a row
            // of 200 moves 10 pixels right with bit 1. The centring bit wins if both of a pair are
            // set.
            if (scrolled) {
                hx += (m_pictureAlign & 1) != 0   ? (rowRect.right - rowRect.left - hw) / 2
                      : (m_pictureAlign & 2) != 0 ? rowRect.right - rowRect.left - hw
                                                  : 0;
                hy += (m_pictureAlign & 4) != 0   ? (m_rowHeight - hh) / 2
                      : (m_pictureAlign & 8) != 0 ? m_rowHeight - hh
                                                  : 0;
            }
            const DevRect src{m_highlight.left, m_highlight.top, m_highlight.right,
                              m_highlight.bottom};
            DrawQuad(static_cast<float>(hx), static_cast<float>(hy), m_highlight.texture,
                     m_highlight.flag != 0 ? &src : nullptr, 0xFFFFFFFFu);
        } else {
            FillRect(rowRect, kSelectionColour);
        }
    }
    int32_t x = m_rowsArea.left;
    for (size_t c = 0; c < row.cells.size(); ++c) {
        // A cell beyond the columns, as in a list without any, takes the full width of the area.
        const int32_t width =
            c < m_columns.size() ? m_columns[c].width : m_rowsArea.right - m_rowsArea.left;
        ListCell& cell = row.cells[c];
        if (cell.control != nullptr) {
            const float y = cell.control->m_y;
            if (scrolled) {
                cell.control->m_y += static_cast<float>(line * m_rowHeight);
            }
            cell.control->Update();
            cell.control->Render(scrolled ? this : nullptr);
            cell.control->m_y = y;
        }
        if (cell.texture != 0) {
            const DevRect src =
                cell.pictureHasRect ? cell.pictureRect : DevRect{0, 0, width, m_rowHeight};
            DrawQuad(static_cast<float>(x), static_cast<float>(top), cell.texture, &src,
                     0xFFFFFFFFu);
        }
        // A column of no width holds a key that is not shown; text would run past its edge.
        if (cell.hasText && !cell.text.empty() && width > 0) {
            DrawText(cell.font, cell.text.data(), static_cast<int32_t>(cell.text.size()),
                     DevRect{x, top, x + width, top + m_rowHeight}, GetTextFlags(), cell.colour);
        }
        // Advances for empty cells as well, which keeps the columns in line.
        x += width;
    }
}

// Draws the window first, then the pinned rows from the top line down, then the other rows from
// the scroll position in the lines left over.
bool CCtlReportList::Render(CCtlSprite* parent) {
    if (!CCtlWindow::Render(parent)) {
        return false;
    }
    int32_t line = 0;
    for (CListRow* const row : m_pinned) {
        if (line >= m_visibleRows) {
            break;
        }
        DrawRow(*row, line++, false);
    }
    int32_t skipped = 0;
    size_t  i       = 0;
    // Only unpinned rows count towards the scroll position. With a pinned row followed by a, b and
    // c, a position of 2 skips a and b and starts at c.
    for (; i < m_rows.size() && skipped < m_firstVisible; ++i) {
        if (!m_rows[i]->pinned) {
            ++skipped;
        }
    }
    for (; i < m_rows.size() && line < m_visibleRows; ++i, ++line) {
        if (!m_rows[i]->pinned) {
            DrawRow(*m_rows[i], line, true);
        }
    }
    return true;
}

}  // namespace Ctl2D
