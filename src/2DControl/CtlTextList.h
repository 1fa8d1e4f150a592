#pragma once

// The scrolling text view of chat windows and message panes. Each AddLine appends a logical
// line that the list wraps into rows no wider than its first column, drawing chat expression
// keywords as small animated pictures; the list then scrolls to its end. The scroll offset is
// in pixels: rows with pictures are 24 high, the others the row height. Pinned rows stay at
// the top. Wrapping is one pass per call, and every row takes at least one item, so a word,
// character or picture wider than the column never stalls it.

#include <cstdint>
#include <string_view>

#include "2DControl/CtlListCtrl.h"

namespace Ctl2D {

class CCtlTextList : public CCtlListCtrl {
public:
    static constexpr int32_t ICON_ROW_HEIGHT = 24;

    CCtlTextList();
    ~CCtlTextList() override;

    int32_t GetType() const override { return CTL_TEXTLIST; }
    bool    OnInput(const InputEvent& event) override;
    void    Tick() override;
    bool    Render(CCtlSprite* parent) override;
    int32_t RowFromPoint(int32_t x, int32_t y) const override;
    void    ScrollTo(int32_t offset) override { SetScrollOffset(offset); }
    void    UpdateScrollRange() override;

    // The rows area and the row height are set before; a list always has a scroll bar.
    bool Create(const char* picture, const DevRect* rect, CCtlWindow* parent,
                const ListLayout& layout);
    // Returns the index of the first row this line added.
    int32_t AddLine(std::string_view text, uint32_t font, bool pinned = false);
    int32_t AddLineWithFontId(std::string_view text, uint32_t font, bool pinned = false);
    void    SetScrollOffset(int32_t offset);
    void    SetExpressions(bool on) { m_expressions = on; }
    void    SetHoverSelects(bool on) { m_hoverSelects = on; }

    int32_t GetContentHeight() const;
    int32_t GetRowPixelHeight(const CListRow& row) const;
    // The cycling colour of rainbow cells at a millisecond.
    static uint32_t RainbowColour(uint32_t ms);

private:
    int32_t AddWrapped(std::string_view text, uint32_t firstFont, uint32_t restFont, bool pinned);
    void    ScrollToEnd();

    bool     m_hoverSelects  = false;
    int32_t  m_visibleHeight = 0;
    bool     m_expressions   = false;
    uint32_t m_defaultFont   = 0;
    bool     m_wasInside     = false;
    bool     m_isInside      = false;
};

}  // namespace Ctl2D
