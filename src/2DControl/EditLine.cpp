// Caret steps treat "\r\n" (and a lone "\r" or "\n") as one character and otherwise follow the
// GBK lead bytes, so neither the caret nor a deletion ever lands inside a character. A single-
// line box scrolls by whole characters so that the caret stays inside the box.

#include "2DControl/EditLine.h"

#include <algorithm>

#include "platform/Cipher.h"
#include "platform/Clipboard.h"
#include "platform/Gbk.h"

namespace {

// Gives a secret's string room for `bytes` without leaving a copy behind: a larger buffer
// takes the text and the old one is wiped before it is freed.
void ReserveSecret(std::string& text, size_t bytes) {
    // With enough room already, later writes stay in this buffer and nothing needs copying.
    if (bytes <= text.capacity()) {
        return;
    }
    std::string larger;
    // At least doubling keeps these copies rare: a capacity of 40 with 41 bytes wanted reserves
    // 80.
    larger.reserve(std::max(bytes, text.capacity() * 2));
    larger.assign(text);
    // The wipe has to come before the swap's end of scope, since the old buffer then belongs to
    // the local string and is freed on return.
    WipeCapacity(text);
    text.swap(larger);
}

// UTF-8 from the desktop into GBK, one character at a time; what GBK cannot hold is dropped.
std::string ClipboardToGbk(std::string_view utf8) {
    if (std::optional<std::string> whole = Utf8ToGbk(utf8)) {
        return *whole;
    }
    std::string out;
    size_t      at = 0;
    while (at < utf8.size()) {
        const auto lead   = static_cast<uint8_t>(utf8[at]);
        // The lead byte gives the length of the character, and a stray continuation byte counts as
        // one, so the loop always advances. For "a", a four-byte emoji and "b", the emoji fails to
        // convert and "ab" remains.
        const size_t size = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        if (std::optional<std::string> one = Utf8ToGbk(utf8.substr(at, size))) {
            out += *one;
        }
        at += size;
    }
    return out;
}

}  // namespace

int32_t CEditLine::Width(std::string_view text) const {
    // Without a measure each text is 0 pixels wide, so a box of zero or positive width never
    // scrolls to fit.
    return m_measure ? m_measure(text) : 0;
}

size_t CEditLine::Boundary(size_t pos) const {
    pos = std::min(pos, m_text.size());
    if (pos == m_text.size() || pos == 0) {
        return pos;
    }
    // Stepping back one character and forward again returns to pos only if pos was a boundary.
    // With a two-byte character at 0 and pos 1, the steps give 0 and then 2, so the result is 0.
    const size_t prev = GbkPrevPos(m_text, pos);
    return GbkNextPos(m_text, prev) == pos ? pos : prev;
}

size_t CEditLine::StepLeft(size_t pos) const {
    if (pos == 0) {
        return 0;
    }
    // The pair is tested before the GBK step, which would stop between the two bytes; from 2 in
    // "\r\n" the caret goes to 0.
    if (pos >= 2 && m_text[pos - 2] == '\r' && m_text[pos - 1] == '\n') {
        return pos - 2;
    }
    return GbkPrevPos(m_text, pos);
}

size_t CEditLine::StepRight(size_t pos) const {
    if (pos >= m_text.size()) {
        return m_text.size();
    }
    if (m_text[pos] == '\r' && pos + 1 < m_text.size() && m_text[pos + 1] == '\n') {
        return pos + 2;
    }
    return std::min(GbkNextPos(m_text, pos), m_text.size());
}

void CEditLine::ScrollToCaret() {
    if (m_caret < m_firstVisible) {
        m_firstVisible = m_caret;
        return;
    }
    // Characters leave on the left until the text from the first visible one to the caret fits.
    // With 10-pixel characters, a width of 50 and the caret at 7, the start moves from 0 to 2.
    while (m_firstVisible < m_caret &&
           Width(std::string_view(m_text).substr(m_firstVisible, m_caret - m_firstVisible)) >
               m_width) {
        m_firstVisible = StepRight(m_firstVisible);
    }
}

void CEditLine::SetSelection(size_t anchor, size_t caret) {
    m_anchor = Boundary(anchor);
    m_caret  = Boundary(caret);
    ScrollToCaret();
}

void CEditLine::CaretLeft() {
    m_caret = StepLeft(m_caret);
    ScrollToCaret();
}

void CEditLine::CaretRight() {
    m_caret = StepRight(m_caret);
    ScrollToCaret();
}

void CEditLine::ScrollToEnd() {
    // Measures the whole tail, not just the part before the caret, and only ever moves the start
    // to the right.
    while (m_firstVisible < m_text.size() &&
           Width(std::string_view(m_text).substr(m_firstVisible)) > m_width) {
        m_firstVisible = StepRight(m_firstVisible);
    }
}

// With no selection both ends are equal and nothing is erased, so callers may call this
// unconditionally. Delete and backspace use it by first moving the caret over one character, which
// makes that character the selection.
void CEditLine::DeleteSelection() {
    const size_t low  = std::min(m_caret, m_anchor);
    const size_t high = std::max(m_caret, m_anchor);
    m_text.erase(low, high - low);
    m_caret = m_anchor = low;
    // A scroll start behind the deletion point may now lie past the end or inside another
    // character, so it falls back to the deletion point.
    if (m_firstVisible > low) {
        m_firstVisible = low;
    }
    m_firstVisible = Boundary(m_firstVisible);
}

void CEditLine::InsertText(std::string_view text) {
    DeleteSelection();
    // Room is made beforehand because the string's own growth inside insert would free the old
    // buffer unwiped.
    if (m_secret) {
        ReserveSecret(m_text, m_text.size() + text.size());
    }
    m_text.insert(m_caret, text);
    m_caret += text.size();
    m_anchor = m_caret;
    ScrollToCaret();
}

void CEditLine::Clear() {
    // clear() only resets the length and leaves the bytes in the buffer, so the wipe comes first.
    if (m_secret) {
        WipeCapacity(m_text);
        WipeCapacity(m_composition);
    }
    m_text.clear();
    m_composition.clear();
    m_caret = m_anchor = m_firstVisible = 0;
}

void CEditLine::Truncate(size_t length) {
    if (length >= m_text.size()) {
        return;
    }
    m_text.resize(GbkCutPos(m_text, length));
    // Offsets beyond the new end are pulled back to it; those before it keep their place.
    m_caret        = std::min(m_caret, m_text.size());
    m_anchor       = std::min(m_anchor, m_text.size());
    m_firstVisible = std::min(m_firstVisible, m_text.size());
}

void CEditLine::SelectAll() {
    m_anchor = 0;
    m_caret  = m_text.size();
    ScrollToCaret();
}

void CEditLine::Copy() {
    if (!HasSelection() || m_clipboard == nullptr) {
        return;
    }
    // The caret may be on either side of the anchor, so the range is put in order first.
    const size_t low = std::min(m_caret, m_anchor);
    m_clipboard->SetText(GbkToUtf8(m_text.substr(low, std::max(m_caret, m_anchor) - low)));
}

void CEditLine::Cut() {
    if (!HasSelection() || m_clipboard == nullptr) {
        return;
    }
    // Copying comes first because the deletion collapses the selection it reads.
    Copy();
    DeleteSelection();
}

void CEditLine::Paste() {
    if (m_clipboard == nullptr) {
        return;
    }
    // When the clipboard yields no text the selection is left alone; otherwise the pasted text
    // replaces it.
    if (const std::optional<std::string> text = m_clipboard->GetText()) {
        InsertText(ClipboardToGbk(*text));
    }
}

bool CEditLine::OnKey(EditKey key, bool shift, bool ctrl) {
    // Ctrl without Shift serves the clipboard keys only, so Ctrl with an arrow, Home, End or
    // Delete does nothing. With Shift held as well, the key is handled below, where the clipboard
    // keys have no case.
    if (ctrl && !shift) {
        switch (key) {
            case EditKey::Copy:
                Copy();
                return true;
            case EditKey::Paste:
                Paste();
                return true;
            case EditKey::Cut:
                Cut();
                return true;
            default:
                return false;
        }
    }
    switch (key) {
        case EditKey::End:
            m_caret = m_text.size();
            ScrollToEnd();
            break;
        case EditKey::Home:
            m_caret        = 0;
            m_firstVisible = 0;
            break;
        case EditKey::Left:
            CaretLeft();
            break;
        case EditKey::Right:
            CaretRight();
            break;
        case EditKey::Delete:
            if (shift) {
                return false;
            }
            // The anchor stays put while the caret steps right, so the next character becomes the
            // selection. In "\r\nx" with both at 0 the caret goes to 2, and the deletion leaves
            // "x" with the caret at 0.
            if (!HasSelection()) {
                m_caret = StepRight(m_caret);
            }
            DeleteSelection();
            return false;
        default:
            return false;
    }
    // With Shift the anchor stays, so moving right from 2 to 3 selects that one character.
    if (!shift) {
        m_anchor = m_caret;  // a plain move drops the selection
    }
    return false;
}

bool CEditLine::OnChar(uint8_t ch) {
    constexpr uint8_t BACKSPACE = 8;
    if (ch == BACKSPACE) {
        if (!HasSelection()) {
            m_caret = StepLeft(m_caret);
        }
        DeleteSelection();
    } else if (ch >= 32) {
        const char text[1] = {static_cast<char>(ch)};
        InsertText(std::string_view(text, 1));
    }
    return true;
}

void CEditLine::StartComposition() {
    DeleteSelection();
}

void CEditLine::CommitResult(std::string_view gbk) {
    // The composition is emptied before its result goes in, so the same text is not held twice.
    CancelComposition();
    InsertText(gbk);
}

void CEditLine::SetComposition(std::string_view gbk) {
    if (m_secret) {
        // A shorter composition would overwrite only the front of the old one, so the whole buffer
        // is wiped first. The reserve then lets the assignment write in place.
        WipeCapacity(m_composition);
        ReserveSecret(m_composition, gbk.size());
    }
    m_composition = gbk;
}

void CEditLine::CancelComposition() {
    if (m_secret) {
        WipeCapacity(m_composition);
    }
    m_composition.clear();
}

CEditLine::~CEditLine() {
    if (m_secret) {
        WipeCapacity(m_text);
        WipeCapacity(m_composition);
    }
}

void CEditLine::KeepSecret(size_t capacity) {
    // Nothing in this class turns the flag off again. Reserving both buffers now means that text
    // within the capacity never needs a move to a larger buffer.
    m_secret = true;
    ReserveSecret(m_text, capacity);
    ReserveSecret(m_composition, capacity);
}
