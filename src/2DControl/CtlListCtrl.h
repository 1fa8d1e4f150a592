#pragma once

// Rows of cells, and the multi-column report list drawn on screen with columns, a vertical
// scroll bar, row selection, a highlight picture and per-cell text, colour, font and picture.
// Rows are addressed by their index from 0; every row and cell operation checks the row and
// the column and does nothing (false or -1) for one that does not exist.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "2DControl/CtlLabel.h"
#include "2DControl/CtlScrollBar.h"

namespace Ctl2D {

struct ListCell {
    std::string                text;
    bool                       hasText = false;
    uint32_t                   font    = 0;
    uint32_t                   colour  = 0xFFFFFFFFu;
    uint32_t                   texture = 0;  // 0: no picture
    DevRect                    pictureRect;
    bool                       pictureHasRect = false;
    std::unique_ptr<CCtlLabel> control;
    std::string                controlPicture;  // the picture name the cell control shows
    bool                       rainbow = false;  // the text list cycles its colour
};

// Frees what a cell owns: its text and its cell control.
void ListCellRelease(ListCell& cell);

struct CListRow {
    int32_t                          data     = 0;
    bool                             selected = false;
    bool                             pinned   = false;
    bool                             enabled  = true;
    uint8_t                          flag     = 0;  // the dialogs' mark on a row
    std::vector<CCtlLabel::ExprIcon> icons;  // the text list's expression pictures
    std::string                      key;    // shown as the row's tooltip
    std::string                      sender;  // who wrote a chat row, empty for none
    std::vector<ListCell>            cells;

    ~CListRow();
};

struct ListColumn {
    uint32_t font   = 0;
    uint32_t colour = 0xFF000000u;
    int32_t  width  = 0;
};

// What a layout gives a list: its ScrollBar and Columns children, already read.
struct ListScrollBarLayout {
    std::string    background;
    bool           need2bt  = false;  // present: the track leaves no room for the arrows
    int32_t        offsetUL = 0;
    int32_t        offsetDR = 0;
    ScrollBarParts parts;
};
struct ListColumnLayout {
    int32_t     width  = 0;
    uint32_t    colour = 0xFF000000u;
    std::string face;
    int32_t     fontHeight = 12;
    bool        bold       = false;
    bool        italic     = false;
};
struct ListLayout {
    std::optional<ListScrollBarLayout>           scrollBar;
    bool                                         hasColumns  = false;
    uint32_t                                     columnCount = 0;
    std::vector<std::optional<ListColumnLayout>> columns;  // unset: the column keeps width 0
};

class CCtlListCtrl : public CCtlStatic {
public:
    static constexpr uint32_t MAX_COLUMNS = 64;

    CCtlListCtrl();
    ~CCtlListCtrl() override;

    int32_t GetType() const override { return CTL_LIST; }
    bool    OnInput(const InputEvent&) override { return true; }
    void    Tick() override {}

    virtual int32_t RowFromPoint(int32_t x, int32_t y) const = 0;  // screen point; -1 for none
    virtual void    ScrollTo(int32_t row) { m_firstVisible = row; }
    int32_t         GetFirstVisible() const { return m_firstVisible; }

    int32_t      AddItem(const char* text, bool pinned = false);
    // Before the row at `index` (at the end past the last); -1 for a null text or a list
    // without columns.
    int32_t      InsertItemAt(int32_t index, const char* text);
    bool         DeleteItem(int32_t row);
    bool         RemoveItem(int32_t row);  // DeleteItem, and the scroll range recomputed
    void         DeleteAllItems();
    bool         SetCellText(int32_t row, int32_t column, const char* text, uint32_t font = 0,
                             uint32_t colour = 0);
    bool         GetCellText(int32_t row, int32_t column, std::string* out) const;
    int32_t      FindItem(const char* text) const;  // first row whose column 0 is text; -1
    bool         SetCellColor(int32_t row, int32_t column, uint32_t colour);
    bool         SetCellFont(int32_t row, int32_t column, uint32_t font);
    bool         SetCellBold(int32_t row, int32_t column, bool bold);
    bool         SetCellPicture(int32_t row, int32_t column, uint32_t texture, const DevRect* rect,
                                bool hasRect);
    bool         SetCellFlag(int32_t row, int32_t column, bool rainbow);
    bool         SetItemData(int32_t row, int32_t value);
    bool         GetItemData(int32_t row, int32_t* value) const;
    bool         SetItemKey(int32_t row, const std::string& key);
    std::string  GetItemKey(int32_t row) const;  // empty past the rows
    bool         SetItemSender(int32_t row, const std::string& sender);
    // Empty for a row without a sender or past the rows.
    std::string  GetItemSender(int32_t row) const;
    bool         EnableItem(int32_t row, bool enabled);
    CListRow*    GetRowData(int32_t row) const;
    void         SelectItem(int32_t row);
    int32_t      GetCurSel() const;
    bool         GetNextSel(int32_t* row) const;
    int32_t      GetSelCount() const;
    void         ClearSelection();
    void         SelectVisibleRows(bool value);
    void         SetMultiSelection(bool on) { m_multi = on; }
    int32_t      GetItemCount() const { return static_cast<int32_t>(m_rows.size()); }
    virtual void UpdateScrollRange();

    // Two style words the list's owner marks; the list keeps them and draws nothing from them.
    static constexpr int32_t STYLE_WORDS = 2;
    uint32_t GetStyleWord(int32_t word) const;  // 0 past the words
    void     AddStyleBits(int32_t word, uint32_t bits);  // nothing past the words

    void SetItemRect(const DevRect& rect);
    bool SetRowHeight(int32_t height);    // false (kept) for a height below 1
    bool SetColumnCount(uint32_t count);  // once per list
    bool SetColumnWidth(int32_t column, int32_t width);
    // The colour new rows' text takes (every column's colour); the cells already there keep
    // theirs.
    void     SetTextColour(uint32_t colour);
    uint32_t GetTextColour() const { return m_textColour; }
    const std::vector<ListColumn>& GetColumns() const { return m_columns; }
    const DevRect&                 GetItemRect() const { return m_rowsArea; }
    int32_t                        GetRowHeight() const { return m_rowHeight; }
    int32_t                        GetVisibleRows() const { return m_visibleRows; }
    CCtlScrollBarV*                GetScrollBar() const { return m_scrollBar; }

    ValueListeners m_onRowClick;        // list, row: a left or right press on a row
    ValueListeners m_onRowRightDown;    // list, row: before the row click
    ValueListeners m_onRowDoubleClick;  // list, row
    ValueListeners m_onScroll;          // list, first visible

protected:
    CListRow*                 Row(int32_t row) const;
    ListCell*                 Cell(int32_t row, int32_t column) const;
    std::unique_ptr<CListRow> MakeRow(const char* text, bool pinned) const;
    void                      ApplySelection(CListRow& row);
    void                      OnScroll(CCtlEventSink* bar, int32_t value);

    std::vector<std::unique_ptr<CListRow>> m_rows;
    std::vector<CListRow*>                 m_pinned;
    int32_t                                m_firstVisible = 0;
    uint32_t                               m_columnCount  = 1;
    bool                                   m_multi        = false;
    DevRect                                m_rowsArea;
    std::vector<ListColumn>                m_columns;
    CCtlScrollBarV*                        m_scrollBar   = nullptr;  // a child of the list
    int32_t                                m_rowHeight   = 16;
    uint32_t                               m_textColour  = 0xFFFFFFFFu;  // without columns
    int32_t                                m_visibleRows = 0;
    int32_t                                m_fontHeight  = 12;
    int32_t                                m_fontWeight  = 400;
    bool                                   m_italic      = false;
    uint32_t                               m_styleWords[STYLE_WORDS] = {};
};

class CCtlReportList : public CCtlListCtrl {
public:
    CCtlReportList();
    ~CCtlReportList() override;

    bool    OnInput(const InputEvent& event) override;
    void    Tick() override { CCtlStatic::Tick(); }
    bool    Render(CCtlSprite* parent) override;
    int32_t RowFromPoint(int32_t x, int32_t y) const override;
    void    ScrollTo(int32_t row) override;  // never past the last full page

    bool Create(const char* picture, const DevRect* rect, CCtlWindow* parent,
                const ListLayout& layout);
    bool SetItemText(int32_t row, int32_t column, const char* text, uint32_t font = 0,
                     uint32_t colour = 0);  // the column's font and colour by default
    bool SetCellAnimation(int32_t row, int32_t column, const char* picture);
    bool SetCellAnimationAt(int32_t row, int32_t column, const char* picture, int32_t dx,
                            int32_t dy);
    void SetHighlightPicture(const char* picture);
    void SetHoverHighlight(bool on) { m_hoverHighlight = on; }
    void SetTextAlign(uint32_t horizontal, uint32_t vertical) {
        m_textAlign  = horizontal;
        m_textVAlign = vertical;
    }
    void SetDoubleClicks(bool on) { m_doubleClicks = on; }

    bool     IsHoverHighlight() const { return m_hoverHighlight; }
    uint32_t GetTextFlags() const { return m_textAlign | m_textVAlign | TEXT_SINGLE_LINE; }

private:
    bool DefineColumns(const ListLayout& layout);
    void DrawRow(CListRow& row, int32_t line, bool scrolled);

    bool     m_hoverHighlight = false;
    bool     m_hasHighlight   = false;
    TexFrame m_highlight;
    uint32_t m_textAlign    = TEXT_CENTRE;
    uint32_t m_textVAlign   = TEXT_VCENTRE;
    uint32_t m_pictureAlign = 0;  // bit 0 centre, bit 1 right, bit 2 middle, bit 3 bottom
    bool     m_doubleClicks = true;
};

}  // namespace Ctl2D
