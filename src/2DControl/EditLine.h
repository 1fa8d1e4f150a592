#pragma once

// One line of edited GBK text: the committed text, the caret and the other end of the
// selection (byte offsets, always on character boundaries), the horizontal scroll of a
// single-line box and the input method's composition. Characters step by GBK rules, and a
// "\r\n" pair counts as one character. The editor knows nothing of limits or focus: the text
// engine that owns it decides what reaches it.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

class IClipboard;

// The editing keys the editor understands.
enum class EditKey { Left, Right, Home, End, Delete, Copy, Paste, Cut, Other };

class CEditLine {
public:
    // Pixel width of a GBK text in the box's font.
    using Measure = std::function<int32_t(std::string_view)>;

    CEditLine() = default;
    ~CEditLine();
    CEditLine(const CEditLine&)            = delete;
    CEditLine& operator=(const CEditLine&) = delete;

    // A password: the text and composition keep one buffer each of at least `capacity` bytes,
    // grown only by a copy that wipes the old one, and are wiped when cleared or destroyed, so
    // no copy of the secret is left in freed memory.
    void KeepSecret(size_t capacity);

    void SetMeasure(Measure measure) { m_measure = std::move(measure); }
    void SetWidth(int32_t width) { m_width = width; }  // the box width scrolling keeps to
    void SetClipboard(IClipboard* clipboard) { m_clipboard = clipboard; }

    // Returns true when the change list is to fire.
    bool OnKey(EditKey key, bool shift, bool ctrl);
    bool OnChar(uint8_t ch);

    void InsertText(std::string_view text);  // replaces the selection
    void DeleteSelection();
    void CaretLeft();
    void CaretRight();
    void ScrollToEnd();
    void Clear();
    void Truncate(size_t length);
    void SelectAll();
    void Copy();
    void Cut();
    void Paste();

    // The input method: composition start deletes the selection; the composition is shown
    // beside the text until it is committed (inserted) or cancelled (emptied).
    void StartComposition();
    void SetComposition(std::string_view gbk);
    void CommitResult(std::string_view gbk);
    void CancelComposition();

    const std::string& GetText() const { return m_text; }
    const std::string& GetComposition() const { return m_composition; }
    size_t             GetCaret() const { return m_caret; }
    size_t             GetAnchor() const { return m_anchor; }
    size_t             GetFirstVisible() const { return m_firstVisible; }
    bool               HasSelection() const { return m_caret != m_anchor; }
    // Sets both ends, each brought onto a character boundary within the text.
    void               SetSelection(size_t anchor, size_t caret);

private:
    size_t  StepLeft(size_t pos) const;
    size_t  StepRight(size_t pos) const;
    size_t  Boundary(size_t pos) const;  // the start of the character holding pos
    int32_t Width(std::string_view text) const;
    void    ScrollToCaret();

    std::string m_text;
    size_t      m_caret        = 0;
    size_t      m_anchor       = 0;
    size_t      m_firstVisible = 0;
    std::string m_composition;
    int32_t     m_width     = 0;
    Measure     m_measure;
    IClipboard* m_clipboard = nullptr;
    bool        m_secret    = false;
};
