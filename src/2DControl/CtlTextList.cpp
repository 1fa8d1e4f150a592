// The text list's wrapping, scrolling, input and drawing.

#include "2DControl/CtlTextList.h"

#include <algorithm>

#include "2DControl/UITime.h"
#include "platform/Gbk.h"
#include "system/FontMgr.h"

namespace Ctl2D {

// The font fetched here serves the continuation rows that AddLine makes; without a font manager
// its id stays as initialised, 0.
CCtlTextList::CCtlTextList() {
    m_rowHeight = 16;
    if (g_pFontMgr != nullptr) {
        m_defaultFont = g_pFontMgr->GetFont("SimSun", 0, 12, 400, 0);
    }
}

CCtlTextList::~CCtlTextList() = default;

// Order matters here. SetPictureRect runs first because the bar's rectangle needs GetWidth, and
// m_visibleHeight is stored before UpdateScrollRange, which subtracts it from the content height.
// The background picture and the parent come last, so an earlier failure returns before
// SetBackground.
bool CCtlTextList::Create(const char* picture, const DevRect* rect, CCtlWindow* parent,
                          const ListLayout& layout) {
    if (!SetPictureRect(picture, rect)) {
        return false;
    }
    const ListScrollBarLayout bar = layout.scrollBar.value_or(ListScrollBarLayout{});
    // The bar takes the strip right of the rows. With a rows area from 0 to 183 in a control 200
    // wide, it spans x 184 to 201.
    const DevRect barRect{m_rowsArea.right + 1, m_rowsArea.top, m_rowsArea.left + GetWidth() + 1,
                          m_rowsArea.bottom};
    auto* const   scroll = new CCtlScrollBarV;
    // m_scrollBar is still unset at this point, so a bar that fails to create has to be deleted
    // here; nothing else in the list would know of it.
    if (!scroll->Create(bar.background.empty() ? nullptr : bar.background.c_str(), &barRect, this,
                        bar.parts, !bar.need2bt)) {
        delete scroll;
        return false;
    }
    m_scrollBar = scroll;
    if (layout.hasColumns) {
        if (!SetColumnCount(layout.columnCount)) {
            return false;
        }
        for (size_t i = 0; i < layout.columns.size() && i < m_columns.size(); ++i) {
            // A column entry may be empty; that column then keeps the width, colour and font it
            // had after SetColumnCount.
            if (const auto& c = layout.columns[i]) {
                SetColumnWidth(static_cast<int32_t>(i), c->width);
                m_columns[i].colour = c->colour;
                m_columns[i].font =
                    g_pFontMgr != nullptr
                        ? g_pFontMgr->GetFont(c->face, 0, c->fontHeight, c->bold ? 700 : 400,
                                              c->italic ? 1 : 0)
                        : 0;
            }
        }
    }
    m_visibleHeight = m_rowsArea.bottom - m_rowsArea.top;
    // The page is at least 1, even for a rows area without height.
    m_scrollBar->SetPageSize(m_visibleHeight == 0 ? 1 : m_visibleHeight);
    m_scrollBar->SetLineStep(16);
    UpdateScrollRange();
    m_scrollBar->m_onPosition.Add(
        NewDelegate(static_cast<CCtlListCtrl*>(this), &CCtlTextList::OnScroll));
    return SetBackground(picture, parent);
}

// GetContentHeight, RowFromPoint and the scrolling part of Render take row heights from here, so a
// new kind of row with another height has to be added in this place.
int32_t CCtlTextList::GetRowPixelHeight(const CListRow& row) const {
    return row.icons.empty() ? m_rowHeight : ICON_ROW_HEIGHT;
}

// Heights add up in 64 bits and are capped at INT32_MAX, so a very long list cannot wrap to a
// negative height. Rows of 16, 24 and 16 give 56.
int32_t CCtlTextList::GetContentHeight() const {
    int64_t total = 0;
    for (const auto& row : m_rows) {
        total += GetRowPixelHeight(*row);
    }
    return static_cast<int32_t>(std::min<int64_t>(total, INT32_MAX));
}

void CCtlTextList::UpdateScrollRange() {
    if (m_scrollBar != nullptr) {
        // The maximum is the part of the content that does not fit: 500 pixels of rows in a view
        // of 200 give the range 0 to 300, and content shorter than the view gives 0 to 0.
        m_scrollBar->SetRange(0, std::max(0, GetContentHeight() - m_visibleHeight));
    }
}

// The range is refreshed first, since a row just added raises the maximum; otherwise the bar would
// stop at the old end.
void CCtlTextList::ScrollToEnd() {
    UpdateScrollRange();
    if (m_scrollBar != nullptr) {
        m_scrollBar->SetPosition(std::max(m_scrollBar->GetMaximum(), m_scrollBar->GetMinimum()));
    }
}

// Only the first row uses the given font; rows wrapped from it fall back to the default font.
// AddLineWithFontId keeps one font for all of them.
int32_t CCtlTextList::AddLine(std::string_view text, uint32_t font, bool pinned) {
    return AddWrapped(text, font, m_defaultFont, pinned);
}

int32_t CCtlTextList::AddLineWithFontId(std::string_view text, uint32_t font, bool pinned) {
    return AddWrapped(text, font, font, pinned);
}

// Cuts the text into rows in one forward walk, where start is the first byte of the current row
// and cut the first byte after it. Empty text still adds one row, because the loop tests its
// condition at the end. The returned index is taken before the first row is appended.
int32_t CCtlTextList::AddWrapped(std::string_view text, uint32_t firstFont, uint32_t restFont,
                                 bool pinned) {
    // Pinned lines are never searched for keywords, so they hold no pictures and keep the plain
    // row height that Render assumes for them.
    const std::vector<SChatKeyword> hits =
        m_expressions && !pinned ? FindChatKeywords(text) : std::vector<SChatKeyword>{};
    // Render derives its drawing width by the same choice; the two must stay alike, or rows would
    // be wrapped for one width and drawn in another.
    const int32_t limit =
        m_columns.empty() ? m_rowsArea.right - m_rowsArea.left : m_columns[0].width;
    const int32_t first = GetItemCount();
    size_t        next  = 0;  // the next hit
    size_t        start = 0;
    do {
        const uint32_t font = start == 0 ? firstFont : restFont;
        // One row: items are characters or pictures; the row closes before the item that
        // passes the width, at the start of the ASCII word it belongs to when there is one.
        size_t  pos = start, cut = text.size(), wordStart = start;
        int32_t width = 0, items = 0;
        bool    afterBlank = false, wordKnown = true;
        size_t  firstHitOfRow = next;
        while (pos < text.size()) {
            // A keyword counts as one item from its first byte to its end, so a row break never
            // falls inside it.
            const bool   icon = next < hits.size() && hits[next].start == static_cast<int32_t>(pos);
            const size_t size = icon ? static_cast<size_t>(hits[next].end - hits[next].start)
                                     : GbkNextPos(text, pos) - pos;
            const bool   wide = !icon && size == 2;
            // A blank arms afterBlank, and the next one-byte character that is not a blank becomes
            // the start of a word to which the break can go back. A picture or a two-byte
            // character clears that knowledge until another blank comes, because a row may break
            // directly beside them.
            if (!icon && !wide) {
                if (text[pos] == ' ') {
                    afterBlank = true;
                    wordKnown  = false;
                } else if (afterBlank) {
                    wordStart  = pos;
                    wordKnown  = true;
                    afterBlank = false;
                }
            } else {
                wordKnown  = false;
                afterBlank = false;
            }
            width += icon ? ICON_ROW_HEIGHT : MeasureText(font, text.substr(pos, size));
            if (width > limit && items > 0) {
                // At 10 pixels a character and a limit of 40, "ab cd" overflows at "d" (position
                // 4). The word began at 3, so the rows become "ab " and "cd". A word that began
                // with the row has no earlier break and is split at the overflowing character. A
                // blank that overflows opens the next row.
                cut = icon || wide || !wordKnown || wordStart <= start ? pos : wordStart;
                break;
            }
            next += icon ? 1 : 0;
            pos += size;
            ++items;
        }
        // Hits past the cut go to the next row.
        while (next > firstHitOfRow && static_cast<size_t>(hits[next - 1].start) >= cut) {
            --next;
        }
        // MakeRow takes a C string, so the slice is copied into a terminated one first.
        auto row           = MakeRow(std::string(text.substr(start, cut - start)).c_str(), pinned);
        row->cells[0].font = font;
        for (size_t h = firstHitOfRow; h < next; ++h) {
            CCtlLabel::ExprIcon icon;
            icon.hit       = hits[h];
            // FindChatKeywords counts from the start of the whole text, while Render slices the
            // row's own text. In a row starting at byte 10, a keyword at 12 to 15 becomes 2 to 5.
            icon.hit.start = hits[h].start - static_cast<int32_t>(start);
            icon.hit.end   = hits[h].end - static_cast<int32_t>(start);
            icon.sprite    = MakeExpressionSprite(icon.hit, ICON_ROW_HEIGHT);
            row->icons.push_back(std::move(icon));
        }
        m_rows.push_back(std::move(row));
        // m_pinned only points at rows that m_rows owns. The pointers survive growth of m_rows
        // because each row is a separate object, but a row removed there must leave m_pinned too.
        if (pinned) {
            m_pinned.push_back(m_rows.back().get());
        }
        ScrollToEnd();
        start = cut;
    } while (start < text.size());
    return first;
}

// An offset past the end is pulled back until the last row touches the bottom: with 500 pixels of
// content and a view of 200, 400 becomes 300. Content shorter than the view gives a negative
// offset, such as -100 for 100 pixels, which makes Render set the rows against the bottom. The bar
// gets the value clamped to its own range.
void CCtlTextList::SetScrollOffset(int32_t offset) {
    const int32_t total = GetContentHeight();
    m_firstVisible      = total - offset >= m_visibleHeight ? offset : total - m_visibleHeight;
    if (m_scrollBar != nullptr) {
        m_scrollBar->SetPosition(
            std::clamp(m_firstVisible, m_scrollBar->GetMinimum(),
                       std::max(m_scrollBar->GetMinimum(), m_scrollBar->GetMaximum())));
    }
}

// Turns the point into a distance from the top of the content and returns the first row whose
// running height passes it. With rows of 16, 24 and 16, offset 10 and a point 20 below the area's
// top, the target is 30 and the sums 16 and 40 pick row 1. Below the last row the result is the
// item count, which is no valid index.
int32_t CCtlTextList::RowFromPoint(int32_t x, int32_t y) const {
    float local[2] = {static_cast<float>(x), static_cast<float>(y)};
    ScreenToLocal(local);
    const int64_t target =
        int64_t{m_firstVisible} + static_cast<int32_t>(local[1]) - m_rowsArea.top;
    int64_t sum = 0;
    for (size_t i = 0; i < m_rows.size(); ++i) {
        sum += GetRowPixelHeight(*m_rows[i]);
        if (sum > target) {
            return static_cast<int32_t>(i);
        }
    }
    return GetItemCount();
}

bool CCtlTextList::OnInput(const InputEvent& event) {
    float local[2] = {static_cast<float>(InputPointX(event.word2)),
                      static_cast<float>(InputPointY(event.word2))};
    ScreenToLocal(local);
    // The range test relies on the pointer kinds being numbered in one unbroken run between these
    // two.
    const bool pointKind = event.kind >= INPUT_LBUTTON_DOWN && event.kind <= INPUT_MBUTTON_DBLCLK;
    const bool hit       = pointKind && local[0] >= static_cast<float>(m_rowsArea.left) &&
                     local[0] <= static_cast<float>(m_rowsArea.right) &&
                     local[1] >= static_cast<float>(m_rowsArea.top) &&
                     local[1] <= static_cast<float>(m_rowsArea.bottom);
    // Hover and the inside flags are brought up to date before the early return, so a move that
    // leaves the rows area is still noticed.
    TrackHover(event, hit);
    if (event.kind == INPUT_MOUSE_MOVE) {
        m_wasInside = m_isInside;
        m_isInside  = hit;
    }
    // CaptureMouse also makes this list the capture candidate, and thanks to the short circuit it
    // does so only for events over the rows.
    if (!hit || !CaptureMouse()) {
        return false;
    }
    const int32_t   row = RowFromPoint(InputPointX(event.word2), InputPointY(event.word2));
    // Below the last row there is no row to fetch, hence the null checks in the cases that follow.
    CListRow* const r   = Row(row);
    switch (event.kind) {
        case INPUT_LBUTTON_DOWN:
            // A press anywhere on the list tells its owner which pane was picked.
            m_onLButtonDown.Invoke(this, InputPointX(event.word2), InputPointY(event.word2));
            if (r != nullptr) {
                // Selecting comes before the notification, so a handler of m_onRowClick already
                // finds the new selection.
                ApplySelection(*r);
                m_onRowClick.Invoke(this, row);
            }
            return true;
        case INPUT_RBUTTON_DOWN:
            if (r != nullptr) {
                ApplySelection(*r);
                // CaptureMouse has just made this list the sink; activating the capture keeps it
                // there until ReleaseCapture.
                SetCaptureActive(true);
                m_onRowRightDown.Invoke(this, row);
            }
            return true;
        case INPUT_RBUTTON_UP:
            ReleaseCapture(this);
            return true;
        case INPUT_MOUSE_MOVE:
            m_onMouseMove.Invoke(this, InputPointX(event.word2), InputPointY(event.word2));
            if (m_hoverSelects && r != nullptr) {
                ApplySelection(*r);
            }
            return true;
        default:
            return true;
    }
}

// Advances the pictures of every row, scrolled out or not; Render only places and draws them.
void CCtlTextList::Tick() {
    for (const auto& row : m_rows) {
        for (CCtlLabel::ExprIcon& icon : row->icons) {
            if (icon.sprite != nullptr) {
                icon.sprite->Update();
            }
        }
    }
}

// The cycle lasts 1530 ms, six stretches of 255 in which one channel ramps while the others hold
// at 0 or 255. At 2000 ms, t is 470, so stretch 1 with f 215 gives red 40, green 255, blue 0:
// 0xFF28FF00.
uint32_t CCtlTextList::RainbowColour(uint32_t ms) {
    const uint32_t t = ms % 1530;
    const uint32_t f = t % 255;
    uint32_t       r = 0, g = 0, b = 0;
    switch (t / 255) {
        case 0:
            r = 255, g = f;
            break;
        case 1:
            r = 255 - f, g = 255;
            break;
        case 2:
            g = 255, b = f;
            break;
        case 3:
            g = 255 - f, b = 255;
            break;
        case 4:
            r = f, b = 255;
            break;
        default:
            r = 255, b = 255 - f;
            break;
    }
    return 0xFF000000u | r << 16 | g << 8 | b;
}

// The base class draws the background and the child controls first, so the text lies over them; it
// returns false for a hidden list, which ends the drawing.
bool CCtlTextList::Render(CCtlSprite* parent) {
    if (!CCtlWindow::Render(parent)) {
        return false;
    }
    // Sampled once per call, so all rainbow cells of a frame show the same colour.
    const uint32_t rainbow = RainbowColour(UINowMs());
    const int32_t  width =
        m_columns.empty() ? m_rowsArea.right - m_rowsArea.left : m_columns[0].width;
    const auto colour = [&](const ListCell& cell) { return cell.rainbow ? rainbow : cell.colour; };
    int32_t    top    = m_rowsArea.top;
    // Pinned rows ignore the scroll offset. Each one moves top down, and the scrolling rows then
    // begin below the last of them.
    for (CListRow* const row : m_pinned) {
        const ListCell& cell = row->cells[0];
        DrawText(cell.font, cell.text.data(), static_cast<int32_t>(cell.text.size()),
                 DevRect{m_rowsArea.left, top, m_rowsArea.left + width, top + m_rowHeight},
                 TEXT_SINGLE_LINE, colour(cell));
        top += m_rowHeight;
    }
    // The first row whose bottom lies below the offset; a row shows only when whole.
    int64_t sum = 0;
    for (const auto& owned : m_rows) {
        CListRow& row = *owned;
        if (row.pinned) {
            continue;
        }
        const int32_t h = GetRowPixelHeight(row);
        sum += h;
        if (sum <= m_firstVisible) {
            continue;
        }
        // With top 0, offset 20 and three rows of 16, the sums are 16, 32 and 48. The first row is
        // skipped above, the second would span -4 to 12 and is left out as cut off, and the third
        // is drawn from 12 to 28.
        const auto bottom = static_cast<int32_t>(top + (sum - m_firstVisible));
        if (bottom > m_rowsArea.bottom) {
            break;
        }
        if (bottom - h < top) {
            continue;  // partly scrolled out
        }
        const ListCell& cell   = row.cells[0];
        const int32_t   rowTop = bottom - h;
        // The cell's picture goes first so that the text is drawn over it.
        if (cell.texture != 0) {
            DrawQuad(static_cast<float>(m_rowsArea.left), static_cast<float>(rowTop), cell.texture,
                     cell.pictureHasRect ? &cell.pictureRect : nullptr, 0xFFFFFFFFu);
        }
        if (row.icons.empty()) {
            DrawText(cell.font, cell.text.data(), static_cast<int32_t>(cell.text.size()),
                     DevRect{m_rowsArea.left, rowTop, m_rowsArea.left + width, bottom},
                     TEXT_SINGLE_LINE, colour(cell));
            continue;
        }
        // Alternates text and pictures, with from as the first byte not yet handled. For "hi/:)ok"
        // and a keyword at 2 to 5, it draws "hi", the picture, then "ok"; the keyword's own
        // characters are never drawn.
        int32_t x = m_rowsArea.left, from = 0;
        for (CCtlLabel::ExprIcon& icon : row.icons) {
            // The floor of 0 keeps a keyword that starts before from from turning into a huge
            // unsigned length.
            const std::string_view piece(cell.text.data() + from,
                                         static_cast<size_t>(std::max(0, icon.hit.start - from)));
            const int32_t          pieceWidth = MeasureText(cell.font, piece);
            DrawText(cell.font, piece.data(), static_cast<int32_t>(piece.size()),
                     DevRect{x, rowTop, x + pieceWidth, bottom}, TEXT_SINGLE_LINE, colour(cell));
            x += pieceWidth;
            if (icon.sprite != nullptr) {
                icon.sprite->m_x = static_cast<float>(x);
                icon.sprite->m_y = static_cast<float>(rowTop);
                icon.sprite->Render(this);
            }
            // The pen moves on even when there is no sprite, matching the width AddWrapped counted
            // for the keyword.
            x += ICON_ROW_HEIGHT;
            from = icon.hit.end;
        }
        if (static_cast<size_t>(from) < cell.text.size()) {
            DrawText(cell.font, cell.text.data() + from,
                     static_cast<int32_t>(cell.text.size()) - from,
                     DevRect{x, rowTop, m_rowsArea.left + width,
                             bottom + (ICON_ROW_HEIGHT - m_rowHeight)},
                     TEXT_SINGLE_LINE, colour(cell));
        }
    }
    return true;
}

}  // namespace Ctl2D
