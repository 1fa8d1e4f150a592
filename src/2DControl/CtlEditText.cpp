// The engine's one rule: the display text code reads and the box draws never exceeds the limit
// and never ends inside a double-byte character, whatever fed it (typing, a paste, a committed
// composition or code). A box at its limit takes no more characters but still takes Backspace;
// the input method reaches it only while a double-byte character still fits, or a selection
// would be replaced.

#include "2DControl/CtlEditText.h"

#include <algorithm>
#include <cctype>

#include "2DControl/CtlEdit.h"
#include "2DControl/UITime.h"
#include "platform/Cipher.h"
#include "platform/Clipboard.h"
#include "platform/Gbk.h"
#include "platform/LogMgr.h"
#include "system/FontMgr.h"

namespace {

// Below 32, so HandleChar has to test for it before it refuses control characters.
constexpr uint8_t EDIT_BACKSPACE     = 8;
constexpr int32_t LINE_WIDTH_MARGIN  = 7;
constexpr int32_t LINE_HEIGHT_MARGIN = 4;

// Built on first use, so engines made during static initialisation find it ready. Its order
// matters: Tab walks it, and the front engine receives the typing when another one goes.
std::vector<CCtlEditText*>& Registry() {
    static std::vector<CCtlEditText*> s_registry;
    return s_registry;
}

CSdlClipboard& DesktopClipboard() {
    static CSdlClipboard s_clipboard;
    return s_clipboard;
}

// The box font's advance widths; 0 without a font manager.
int32_t FontWidth(uint32_t font, std::string_view text) {
    CFontD3DWin* const face = g_pFontMgr != nullptr ? g_pFontMgr->GetFontByHandle(font) : nullptr;
    if (face == nullptr) {
        return 0;
    }
    int32_t width = 0;
    for (size_t at = 0; at < text.size(); at = GbkNextPos(text, at)) {
        const auto lead = static_cast<uint8_t>(text[at]);
        uint16_t   code = lead;
        // Packs the lead byte low and the trail byte high: 0xC4 0xE3 becomes 0xE3C4. A lead byte
        // with nothing after it is measured alone.
        if (GbkIsLeadByte(text[at]) && at + 1 < text.size()) {
            code = static_cast<uint16_t>(lead | static_cast<uint8_t>(text[at + 1]) << 8);
        }
        width += face->CharWidth(code);
    }
    return width;
}

// Only one of the three case rules may be set for it to apply.
uint32_t OnlyCaseRule(uint32_t style) {
    // With one bit to a rule, x & (x - 1) clears the lowest one set and is zero for at most one
    // rule: 4 & 3 gives 0 and the rule stands, 6 & 5 gives 4 and none applies.
    const uint32_t rules = style & (EDIT_UPPERCASE | EDIT_LOWERCASE | EDIT_DIGITS);
    return (rules & (rules - 1)) == 0 ? rules : 0;
}

}  // namespace

const std::vector<CCtlEditText*>& CCtlEditText::GetRegistry() {
    return Registry();
}

// Recursive, so a thread that holds it can still create or destroy an engine. GetRegistry itself
// takes no lock.
std::recursive_mutex& CCtlEditText::GetLock() {
    static std::recursive_mutex s_lock;
    return s_lock;
}

void FocusFirstEditText() {
    const std::lock_guard guard(CCtlEditText::GetLock());
    if (Registry().empty()) {
        return;
    }
    CCtlEditText* const first = Registry().front();
    g_pFocusedTextEngine      = first;
    g_pKeyboardFocusSink      = &first->GetOwner().GetSink();
}

CCtlEditText::CCtlEditText(Ctl2D::CCtlEdit& owner) : m_owner(owner) {
    const std::lock_guard guard(GetLock());
    Registry().push_back(this);
    m_editor.SetClipboard(&DesktopClipboard());
    // Installs the font measure. Its lambda keeps this engine's address and reads m_font at each
    // call, so a font set later counts without another SetMeasure.
    SetMeasure(nullptr);
}

CCtlEditText::~CCtlEditText() {
    if ((m_style & EDIT_PASSWORD) != 0) {
        WipeCapacity(m_display);
    }
    const std::lock_guard guard(GetLock());
    // Leaves the registry before the front is looked up, or a dying engine could hand the typing
    // to itself.
    std::erase(Registry(), this);
    if (g_pFocusedTextEngine == this) {
        g_pFocusedTextEngine = nullptr;
    }
    // The typing falls back to the first engine (the UI manager's hidden box), whichever box
    // had it.
    if (!Registry().empty()) {
        g_pFocusedTextEngine = Registry().front();
    }
}

void CCtlEditText::SetMeasure(CEditLine::Measure measure) {
    if (!measure) {
        measure = [this](std::string_view text) { return FontWidth(m_font, text); };
    }
    m_measure = measure;
    m_editor.SetMeasure(std::move(measure));
}

int32_t CCtlEditText::Width(std::string_view text) const {
    return m_measure(text);
}

// BuildDrawPlan divides by this, so a missing font or a cell height of 0 has to give the default.
int32_t CCtlEditText::LineHeight() const {
    CFontD3DWin* const face = g_pFontMgr != nullptr ? g_pFontMgr->GetFontByHandle(m_font) : nullptr;
    return face != nullptr && face->GetCellHeight() != 0 ? static_cast<int32_t>(face->GetCellHeight())
                                                         : DEFAULT_LINE_HEIGHT;
}

// Takes the typing at once but leaves the keyboard sink alone, so TakesTyping stays false until
// that sink names this box too.
void CCtlEditText::Attach(const DevRect& rect, uint32_t style, uint32_t textColour,
                          uint32_t backColour) {
    SetStyle(style);
    m_textColour  = textColour;
    m_backColour  = backColour;
    m_caretColour = 0xffffffffu;
    SetRect(rect);
    m_topLine = 0;
    const std::lock_guard guard(GetLock());
    g_pFocusedTextEngine = this;
}

void CCtlEditText::SetLimit(uint32_t limit) {
    m_limit = limit;
    KeepSecret();
}

void CCtlEditText::SetStyle(uint32_t style) {
    m_style = style;
    KeepSecret();
}

// Reserves the most a password can need up front, because a string that grows frees its old buffer
// with the characters still in it. For the same reason the larger buffer is filled by hand and the
// old one wiped before the swap. The limit and the style both decide the outcome, so both setters
// call this.
void CCtlEditText::KeepSecret() {
    if ((m_style & EDIT_PASSWORD) == 0) {
        return;
    }
    const size_t capacity = size_t{m_limit} + MAX_COMPOSITION_BYTES + 1;
    m_editor.KeepSecret(capacity);
    if (m_display.capacity() < capacity) {
        std::string larger;
        larger.reserve(capacity);
        larger.assign(m_display);
        WipeCapacity(m_display);
        m_display.swap(larger);
    }
}

void CCtlEditText::SetRect(const DevRect& rect) {
    m_rect = rect;
    m_editor.SetWidth(std::max(0, rect.right - rect.left - TEXT_X_OFFSET));
}

bool CCtlEditText::IsFocused() const {
    return g_pFocusedTextEngine == this;
}

bool CCtlEditText::TakesTyping() const {
    return IsFocused() && m_accepting && g_pKeyboardFocusSink == &m_owner.GetSink();
}

bool CCtlEditText::CanTakeFocus() const {
    return m_accepting && (m_style & EDIT_NO_FOCUS_CYCLE) == 0 && m_owner.CanTakeInput();
}

// --- text ----------------------------------------------------------------------------------------

void CCtlEditText::SetText(const char* text) {
    if (IsFocused()) {
        m_editor.CancelComposition();
    }
    m_editor.Clear();
    // A shorter password would otherwise leave the tail of the old one in the buffer.
    if ((m_style & EDIT_PASSWORD) != 0) {
        WipeCapacity(m_display);
    }
    if (text == nullptr) {
        m_display.clear();
        return;
    }
    m_display.assign(GbkTruncate(text, m_limit));  // never half a character; into its buffer
    m_editor.InsertText(m_display);
    m_anchorCopy = m_caretCopy = m_display.size();
}

// Differs from SetText only in selecting the whole text, so that the next character replaces it;
// neither fires m_onChange. Null just clears, with nothing selected.
void CCtlEditText::SetTextNoNotify(const char* text) {
    SetText(text);
    if (text != nullptr) {
        m_editor.SelectAll();
        m_anchorCopy = 0;
    }
}

// Rebuilds the display text with the composition at the caret: text abcd, caret 2 and composition
// XY give abXYcd.
void CCtlEditText::Sync() {
    const std::string& text  = m_editor.GetText();
    const size_t       caret = m_editor.GetCaret();
    m_display.assign(text, 0, caret);
    m_display += m_editor.GetComposition();
    m_display.append(text, caret, std::string::npos);
    if (m_display.size() > m_limit) {
        m_display.resize(GbkCutPos(m_display, m_limit));
        // With a limit of 5, abXYcd is shown as abXYc while the editor keeps abcd: only committed
        // text over the limit is cut for good, since a composition may still be cancelled.
        if (text.size() > m_limit) {
            m_editor.Truncate(m_limit);
        }
    }
    m_anchorCopy = std::min<size_t>(m_editor.GetAnchor(), m_limit);
    m_caretCopy  = std::min<size_t>(m_editor.GetCaret(), m_limit);
}

// Only the focused engine is brought up to date here; another returns what its last Sync or
// SetText left. An unfinished composition is part of the result.
std::string CCtlEditText::GetText() {
    if (IsFocused()) {
        Sync();
    }
    return m_display;
}

bool CCtlEditText::HasRoom(size_t bytes) const {
    return m_editor.GetText().size() + bytes <= m_limit;
}

void CCtlEditText::FireChange() {
    m_owner.m_onChange.Invoke(&m_owner.GetSink());
}

// --- input ---------------------------------------------------------------------------------------

void CCtlEditText::HandleKey(EditKey key, bool shift, bool ctrl) {
    if (ctrl && (m_style & (EDIT_PASSWORD | EDIT_DIGITS)) != 0) {
        return;  // no copying a password out, no pasting letters into a number
    }
    if (m_editor.GetText().size() > m_limit) {
        const std::string cut = GetText();
        m_editor.Clear();
        m_editor.InsertText(cut);
        return;
    }
    const bool changed = m_editor.OnKey(key, shift, ctrl);
    if (m_editor.GetText().size() > m_limit) {  // a paste longer than the room
        const std::string cut = GbkTruncate(m_editor.GetText(), m_limit);
        m_editor.Clear();
        m_editor.InsertText(cut);
    }
    // Fired after the cut, so listeners read text that fits.
    if (changed) {
        FireChange();
    }
}

void CCtlEditText::HandleUpDown(bool up, bool shift) {
    MoveLine(up, shift);
}

void CCtlEditText::HandleEnter() {
    m_owner.m_onEnter.Invoke(&m_owner.GetSink());
}

void CCtlEditText::HandleChar(uint8_t ch) {
    if (ch != EDIT_BACKSPACE) {
        if (ch < 32 || ch > 127) {
            return;
        }
        switch (OnlyCaseRule(m_style)) {
            case EDIT_UPPERCASE:
                ch = static_cast<uint8_t>(std::toupper(ch));
                break;
            case EDIT_LOWERCASE:
                ch = static_cast<uint8_t>(std::tolower(ch));
                break;
            case EDIT_DIGITS:
                if (ch < '0' || ch > '9') {
                    return;
                }
                break;
            default:
                break;
        }
        const size_t length = m_editor.GetText().size();
        // At a limit of 10 with 10 bytes a plain character is refused, but one that replaces a
        // selection cannot make the text longer.
        if (length > m_limit || (length == m_limit && !m_editor.HasSelection())) {
            return;  // full: only Backspace, or a character replacing a selection
        }
    }
    if (m_editor.OnChar(ch)) {
        FireChange();
    }
}

void CCtlEditText::HandleTab() {
    if ((m_style & EDIT_KEEP_FOCUS) != 0) {
        return;
    }
    const std::vector<CCtlEditText*>& registry = Registry();
    const auto self = std::find(registry.begin(), registry.end(), this);
    if (self == registry.end()) {
        return;
    }
    // Tries the others in registration order and wraps round: from index 2 of 4 it asks 3, 0 and
    // 1, never itself. If none can take the focus, it stays here.
    const size_t start = static_cast<size_t>(self - registry.begin());
    for (size_t step = 1; step < registry.size(); ++step) {
        CCtlEditText* const next = registry[(start + step) % registry.size()];
        if (next->CanTakeFocus()) {
            SetEditFocus(next->GetOwner());
            return;
        }
    }
}

// Splits converted text in two: single bytes go through HandleChar with its case rules, runs of
// double-byte characters are committed together. One character outside GBK drops the entire text.
void CCtlEditText::HandleTextInput(std::string_view utf8) {
    const std::optional<std::string> converted = Utf8ToGbk(utf8);
    if (!converted) {
        MRV_LOG_INFO("typed text with characters GBK cannot hold is dropped");
        m_editor.CancelComposition();
        return;
    }
    const std::string& gbk = *converted;
    size_t             at  = 0;
    while (at < gbk.size()) {
        if (!GbkIsLeadByte(gbk[at])) {
            HandleChar(static_cast<uint8_t>(gbk[at]));
            ++at;
            continue;
        }
        // A run of double-byte characters is a committed input-method result.
        size_t end = at;
        while (end < gbk.size() && GbkIsLeadByte(gbk[end])) {
            end = GbkNextPos(gbk, end);
        }
        end = std::min(end, gbk.size());
        // The finished result takes the composition's place; leaving it would show both.
        m_editor.CancelComposition();
        if ((m_style & EDIT_NO_IME) == 0 && (HasRoom(2) || m_editor.HasSelection())) {
            // Bytes that remain once the selection is replaced. With 10 bytes, caret 8, anchor 4
            // and a limit of 12, kept is 6 and room 6, so a run of four characters is cut to
            // three. The comparison before the subtraction prevents an unsigned wrap when the text
            // is over the limit.
            const size_t kept   = m_editor.GetText().size() -
                                  (std::max(m_editor.GetCaret(), m_editor.GetAnchor()) -
                                   std::min(m_editor.GetCaret(), m_editor.GetAnchor()));
            const size_t room   = m_limit > kept ? m_limit - kept : 0;
            const std::string_view result(gbk.data() + at, end - at);
            m_editor.CommitResult(result.substr(0, GbkCutPos(result, room)));
            FireChange();
        }
        // Skips the run even when it was refused, or the loop would never end.
        at = end;
    }
}

void CCtlEditText::HandleComposition(std::string_view utf8) {
    if ((m_style & EDIT_NO_IME) != 0) {
        return;
    }
    if (utf8.empty()) {
        m_editor.CancelComposition();
        return;
    }
    // Asked only when a composition starts; one already running may still be updated in a full
    // box.
    if (!HasRoom(2) && !m_editor.HasSelection() && m_editor.GetComposition().empty()) {
        return;  // not even one double-byte character would fit
    }
    const std::optional<std::string> gbk = Utf8ToGbk(utf8);
    if (!gbk) {
        return;
    }
    if (m_editor.GetComposition().empty()) {
        m_editor.StartComposition();  // the composition replaces the selection
    }
    m_editor.SetComposition(GbkTruncate(*gbk, MAX_COMPOSITION_BYTES));
}

// --- lines ---------------------------------------------------------------------------------------

std::vector<size_t> CCtlEditText::LayoutLines(std::string_view text) const {
    // Holds the start of each line plus the text's length as an end mark, so line i runs from
    // starts[i] to starts[i + 1] and the line count is one less than the size. Empty text gives
    // {0, 0}, one empty line.
    std::vector<size_t> starts{0};
    if (m_singleLine) {
        starts.push_back(text.size());
        return starts;
    }
    const int32_t maxWidth  = m_rect.right - m_rect.left - LINE_WIDTH_MARGIN;
    size_t        lineStart = 0;
    size_t        wordStart = std::string_view::npos;  // a word begun after a blank in this line
    size_t        at        = 0;
    while (at < text.size()) {
        if (text[at] == '\r' || text[at] == '\n') {
            // A CR LF pair is one break and belongs to the line it ends. Text ending in a break
            // gets an empty last line: ab plus LF gives {0, 3, 3}.
            at += text[at] == '\r' && at + 1 < text.size() && text[at + 1] == '\n' ? 2 : 1;
            starts.push_back(lineStart = at);
            wordStart = std::string_view::npos;
            continue;
        }
        const size_t next = std::min(GbkNextPos(text, at), text.size());
        // Without the first test, a box narrower than one character would break before it again
        // and again; so each wrapped line takes at least one.
        if (at > lineStart && Width(text.substr(lineStart, next - lineStart)) > maxWidth) {
            const bool inWord = !GbkIsLeadByte(text[at]) && text[at] != ' ' && text[at] != '\t';
            // Wraps a word whole if it began after a blank in this line: ab cdef with room for
            // five characters overflows at e and breaks at 3, before c. A word that fills the line
            // is split where it overflows.
            lineStart = inWord && wordStart != std::string_view::npos ? wordStart : at;
            starts.push_back(lineStart);
            wordStart = std::string_view::npos;
            at        = std::max(at, lineStart);
            continue;
        }
        if (text[at] == ' ' || text[at] == '\t') {
            wordStart = next;
        } else if (GbkIsLeadByte(text[at])) {
            // A line may break between double-byte characters, so an earlier blank no longer
            // counts.
            wordStart = std::string_view::npos;
        }
        at = next;
    }
    starts.push_back(text.size());
    return starts;
}

void CCtlEditText::MoveLine(bool up, bool extend) {
    if (m_singleLine) {
        return;
    }
    const std::string&        text   = m_editor.GetText();
    const std::vector<size_t> starts = LayoutLines(text);
    const size_t              lines  = starts.size() - 1;
    if (lines < 2) {
        return;
    }
    const size_t caret = m_editor.GetCaret();
    size_t       line  = 0;
    // Stops at the last line that starts at or before the caret, so a caret on a wrap point
    // belongs to the lower line.
    while (line + 1 < lines && starts[line + 1] <= caret) {
        ++line;
    }
    if ((up && line == 0) || (!up && line + 1 >= lines)) {
        return;
    }
    const size_t target = up ? line - 1 : line + 1;
    const size_t column = caret - starts[line];
    // The column counts bytes and is cut to the target line. For abcd, LF, xy the starts are {0,
    // 5, 7}: down from caret 4 wants 9 and gets 7. The last line has no break of its own to step
    // back over.
    size_t       end    = starts[target + 1];  // before the target line's break
    while (end > starts[target] && (text[end - 1] == '\n' || text[end - 1] == '\r') &&
           target + 1 < lines) {
        --end;
    }
    const size_t pos = std::min(starts[target] + column, end);
    m_editor.SetSelection(extend ? m_editor.GetAnchor() : pos, pos);
    if (!extend) {
        m_editor.SetSelection(m_editor.GetCaret(), m_editor.GetCaret());
    }
}

// --- drawing -------------------------------------------------------------------------------------

EditDrawPlan CCtlEditText::BuildDrawPlan(uint32_t nowMs) {
    Sync();
    EditDrawPlan plan;
    const bool   focused = TakesTyping() && !m_owner.IsDisabled();
    // What is drawn: the committed text with the composition inline at the caret; a password
    // is never copied, only its length.
    const std::string shown = (m_style & EDIT_PASSWORD) != 0 ? std::string(m_display.size(), '*')
                                                             : m_display;
    const size_t compLength = std::min(m_editor.GetComposition().size(), shown.size());
    const size_t caret      = std::min(m_caretCopy, shown.size());
    const size_t anchor     = std::min(m_anchorCopy, shown.size());

    size_t offset = 0;  // of the drawn line within the text
    if (m_singleLine) {
        offset = std::min(m_editor.GetFirstVisible(), caret);
        plan.lines.push_back(shown.substr(offset));
    } else {
        const std::vector<size_t> starts = LayoutLines(shown);
        for (size_t i = 0; i + 1 < starts.size(); ++i) {
            plan.lines.push_back(shown.substr(starts[i], starts[i + 1] - starts[i]));
            if (starts[i] <= caret) {
                plan.caretLine = i;
                offset         = starts[i];
            }
        }
        const size_t visible = static_cast<size_t>(
            std::max(1, (m_rect.bottom - m_rect.top - LINE_HEIGHT_MARGIN) / LineHeight()));
        if (plan.caretLine < m_topLine) {
            m_topLine = plan.caretLine;
        } else if (plan.caretLine >= m_topLine + visible) {
            m_topLine = plan.caretLine + 1 - visible;
        }
    }
    // Turns a text position into one within the drawn line. Positions before it become 0, so a
    // selection begun on an earlier line is marked from the line's start.
    const auto local = [&](size_t pos) { return pos > offset ? pos - offset : 0; };
    if (anchor != caret) {
        plan.selFrom   = local(std::min(anchor, caret));
        plan.selTo     = local(std::max(anchor, caret));
        plan.selColour = focused ? FOCUSED_SELECTION : UNFOCUSED_SELECTION;
    }
    if (focused && compLength != 0) {
        plan.compFrom = local(caret);
        plan.compTo   = local(std::min(caret + compLength, shown.size()));
    }
    const bool blinkOn = (nowMs / CARET_BLINK_MS) % 2 == 0;
    // During a composition the caret is shown only if a selection stands as well.
    plan.caretShown    = focused && blinkOn && (compLength == 0 || anchor != caret);
    const std::string& line = plan.lines[plan.caretLine];
    plan.caretX = Width(std::string_view(line).substr(0, std::min(line.size(), local(caret + compLength))));
    return plan;
}

void CCtlEditText::Draw() {
    // An empty box without the typing focus shows nothing: no plan, so an idle screen with one
    // allocates nothing.
    Sync();
    if (m_display.empty() && !(TakesTyping() && !m_owner.IsDisabled())) {
        return;
    }
    const EditDrawPlan plan   = BuildDrawPlan(UINowMs());
    const int32_t      height = std::max(1, m_owner.GetHeight());
    const int32_t      lineHeight = m_singleLine ? height : LineHeight();
    // Read after BuildDrawPlan, which may have scrolled it.
    const size_t       first  = m_singleLine ? 0 : m_topLine;
    for (size_t i = first; i < plan.lines.size(); ++i) {
        const std::string& line = plan.lines[i];
        const int32_t      top  = static_cast<int32_t>(i - first) * lineHeight;
        if (top >= height) {
            break;
        }
        DevRect rect{TEXT_X_OFFSET, top, m_owner.GetWidth(), top + lineHeight};
        const uint32_t flags = TEXT_SINGLELINE | (m_singleLine ? TEXT_VCENTER : 0u);
        if (i == plan.caretLine) {
            const auto mark = [&](size_t from, size_t to, uint32_t colour) {
                if (from >= to) {
                    return;
                }
                const int32_t left = TEXT_X_OFFSET + Width(std::string_view(line).substr(0, from));
                const int32_t right = TEXT_X_OFFSET + Width(std::string_view(line).substr(0, to));
                m_owner.FillRect({left, top, right, top + lineHeight}, colour);
            };
            mark(plan.selFrom, plan.selTo, plan.selColour);
            mark(plan.compFrom, plan.compTo, FOCUSED_SELECTION);
        }
        m_owner.DrawText(m_font, line.c_str(), static_cast<int32_t>(line.size()), rect, flags,
                         m_textColour);
        if (i == plan.caretLine && plan.caretShown) {
            const DevRect caretRect{TEXT_X_OFFSET + plan.caretX, top, m_owner.GetWidth(),
                                    top + lineHeight};
            m_owner.DrawText(m_font, "|", 1, caretRect, flags, m_caretColour);
        }
    }
}
