#pragma once

// The text engine of an edit box: the editor (text, caret, selection, scroll, composition),
// the box's style flags and limit, the display text that code reads, the line layout of a
// multi-line box and the drawing of text, selection, caret and composition. Made and owned by
// its edit box. Every engine is in a registry in creation order; one of them is the focused
// engine, which receives typing while its box is also the keyboard-focus target.
//
// Text is GBK; limits count GBK bytes and every cut lands on a character boundary. Input from
// the desktop (SDL's UTF-8 text and compositions) reaches the focused engine through the
// bridge in EditInput.h.

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "2DControl/EditLine.h"
#include "platform/RenderDevice.h"

namespace Ctl2D {
class CCtlEdit;
}

// Style flags.
enum EditStyle : uint32_t {
    EDIT_PASSWORD       = 0x100,       // drawn as '*'; no Ctrl shortcuts
    EDIT_UPPERCASE      = 0x1000,
    EDIT_LOWERCASE      = 0x2000,
    EDIT_DIGITS         = 0x4000,      // only digits among printable characters; no shortcuts
    EDIT_NO_FOCUS_CYCLE = 0x100000,    // never focused by Tab or a click
    EDIT_KEEP_FOCUS     = 0x1000000,   // Tab and clicks do not take the focus elsewhere
    EDIT_NO_IME         = 0x10000000,  // the input method does not reach the box
};

// What a box draws this frame: the text from the first visible character (or the lines of a
// multi-line box), the selection and composition as byte ranges of that text, and the caret.
struct EditDrawPlan {
    std::vector<std::string> lines;             // one for a single-line box
    size_t                   caretLine    = 0;  // the line of the caret and of the ranges
    size_t                   selFrom = 0, selTo = 0;
    uint32_t                 selColour    = 0;
    size_t                   compFrom = 0, compTo = 0;  // the composition, drawn inline
    bool                     caretShown   = false;
    int32_t                  caretX       = 0;  // from the text's left edge
};

class CCtlEditText {
public:
    static constexpr uint32_t DEFAULT_LIMIT         = 400;
    static constexpr int32_t  TEXT_X_OFFSET         = 3;
    static constexpr uint32_t CARET_BLINK_MS        = 500;
    static constexpr size_t   MAX_COMPOSITION_BYTES = 255;
    static constexpr uint32_t FOCUSED_SELECTION     = 0xff9cbadeu;
    static constexpr uint32_t UNFOCUSED_SELECTION   = 0xffaeaea1u;
    static constexpr uint32_t SELECTED_TEXT         = 0xff000000u;
    static constexpr int32_t  DEFAULT_LINE_HEIGHT   = 12;

    explicit CCtlEditText(Ctl2D::CCtlEdit& owner);
    ~CCtlEditText();  // leaves the registry; the focus falls back to the first engine
    CCtlEditText(const CCtlEditText&)            = delete;
    CCtlEditText& operator=(const CCtlEditText&) = delete;

    // Once, by the edit box when it is created; the engine takes the focus.
    void Attach(const DevRect& rect, uint32_t style, uint32_t textColour, uint32_t backColour);
    void SetLimit(uint32_t limit);
    void SetRect(const DevRect& rect);
    void SetActive(bool accepting) { m_accepting = accepting; }
    void SetStyle(uint32_t style);
    void SetSingleLine(bool single) { m_singleLine = single; }
    void SetFont(uint32_t font) { m_font = font; }
    void SetTextColour(uint32_t colour) { m_textColour = colour; }
    uint32_t GetTextColour() const { return m_textColour; }
    void SetBackColour(uint32_t colour) { m_backColour = colour; }
    // The text cut to the limit on a character boundary; the caret after it, no list fired.
    void SetText(const char* text);
    // As SetText, with the whole text selected so that typing replaces it.
    void SetTextNoNotify(const char* text);
    // The text with a composition in progress at the caret, within the limit.
    std::string GetText();
    void        Sync();
    // Up or down one line of a multi-line box, at the same byte column where it can.
    void        MoveLine(bool up, bool extend);
    void        Draw();
    EditDrawPlan BuildDrawPlan(uint32_t nowMs);

    // Input, as the bridge hands it to the focused engine.
    void HandleKey(EditKey key, bool shift, bool ctrl);
    void HandleUpDown(bool up, bool shift);
    void HandleEnter();
    void HandleChar(uint8_t ch);            // a printable character or Backspace (8)
    void HandleTab();                       // moves the focus on, unless the box keeps it
    void HandleTextInput(std::string_view utf8);    // typed characters or a committed result
    void HandleComposition(std::string_view utf8);  // empty: the composition ended

    bool IsFocused() const;
    bool TakesTyping() const;  // focused, accepting, and its box the keyboard-focus target
    bool CanTakeFocus() const;  // accepting, cycles focus, and its box can take input
    bool IsAccepting() const { return m_accepting; }
    uint32_t GetStyle() const { return m_style; }
    uint32_t GetLimit() const { return m_limit; }
    const std::string& GetDisplayText() const { return m_display; }
    const DevRect&     GetRect() const { return m_rect; }
    CEditLine&         GetEditor() { return m_editor; }
    Ctl2D::CCtlEdit&   GetOwner() const { return m_owner; }
    // Measuring the text for scrolling and lines; the box font's advance widths by default.
    void SetMeasure(CEditLine::Measure measure);

    static const std::vector<CCtlEditText*>& GetRegistry();
    // A state's loading thread makes and drops the next screen's boxes while the main thread
    // hands each frame's typing to the focused one: the registry and the focus change, and a
    // box is used or dropped, only under this lock.
    static std::recursive_mutex& GetLock();

private:
    bool    HasRoom(size_t bytes) const;
    void    KeepSecret();  // a password's buffers hold the limit without growing
    void    FireChange();
    int32_t Width(std::string_view text) const;
    int32_t LineHeight() const;
    // Line records of the display text: byte offsets of each line's start, then the end.
    std::vector<size_t> LayoutLines(std::string_view text) const;

    Ctl2D::CCtlEdit&   m_owner;
    uint32_t           m_font       = 0;
    size_t             m_anchorCopy = 0, m_caretCopy = 0;
    size_t             m_topLine    = 0;
    bool               m_accepting  = true;
    bool               m_singleLine = true;
    uint32_t           m_textColour = 0xff000000u, m_backColour = 0;
    uint32_t           m_caretColour = 0xffffffffu;
    uint32_t           m_style      = 0;
    DevRect            m_rect{};
    uint32_t           m_limit      = 0;
    std::string        m_display;
    CEditLine          m_editor;
    CEditLine::Measure m_measure;
};

// Makes the first engine of the registry the focused one and its box the keyboard-focus
// target (dialogs do this as they come and go).
void FocusFirstEditText();
