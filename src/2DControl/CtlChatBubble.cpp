// Speech bubbles: their shapes, their float and trail, and the chat bubble's stack, expiry
// and typing.

#include "2DControl/CtlChatBubble.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>

#include "2DControl/CtlEdit.h"
#include "2DControl/IUIMgr.h"
#include "2DControl/UIPicFolder.h"
#include "2DControl/UITime.h"
#include "platform/Gbk.h"
#include "platform/InputKeys.h"
#include "platform/LogMgr.h"
#include "platform/MrvException.h"
#include "system/UIPicMgr.h"

namespace Ctl2D {

namespace {

// The text rectangle of each shape, relative to the bubble picture.
constexpr DevRect kStyleText[BUBBLE_STYLE_COUNT] = {
    {63, 48, 109, 64}, {59, 48, 114, 64}, {54, 48, 118, 64}, {50, 48, 122, 64},
    {45, 48, 127, 64}, {42, 48, 132, 64}, {37, 48, 137, 64}, {32, 46, 141, 62},
    {39, 41, 134, 73}, {29, 40, 144, 72}, {19, 40, 156, 72},
};
// The height of one text row. Shapes 0 to 7 are 16 pixels high and hold one row, shapes 8 to 10
// are 32 pixels high and hold two; ChooseStyle divides by this to tell them apart.
constexpr int32_t kLinePixels = 16;
// Keys that change nothing while typing.
constexpr uint32_t kIgnoredKeys[] = {KC_ESCAPE, KC_F1,   KC_F4,    KC_SYSRQ,
                                     KC_UP,     KC_LEFT, KC_RIGHT, KC_DOWN};

// The picture of a shape: its number (from 1) between the prefix and the extension.
std::string StyleName(std::string_view prefix, int32_t style, std::string_view extension) {
    std::string name(prefix);
    name += std::to_string(style + 1);
    name += extension;
    return name;
}

// Lines the text needs at the width, wrapped between characters.
int32_t LinesNeeded(uint32_t font, std::string_view text, int32_t width) {
    // Empty text needs no line at all. Otherwise the count starts at one and grows with each wrap:
    // three characters of 16 pixels at a width of 46 reach 48 on the third one, so they take two
    // lines.
    int32_t lines = text.empty() ? 0 : 1, x = 0;
    for (size_t pos = 0; pos < text.size(); pos = GbkNextPos(text, pos)) {
        const int32_t w = MeasureText(font, text.substr(pos, GbkNextPos(text, pos) - pos));
        // The x > 0 test keeps a character wider than the whole width on the line it starts, so no
        // empty line is counted before it.
        if (x > 0 && x + w > width) {
            ++lines;
            x = 0;
        }
        x += w;
    }
    return lines;
}

}  // namespace

// --- one bubble ----------------------------------------------------------------------------------

bool CCtlBubble::Create(int32_t style, const std::string& folder, const DevRect* rect,
                        CCtlWindow* parent) {
    // The clamped value indexes kStyleText and goes into the file names, so both stay within the
    // shapes that exist.
    m_style = std::clamp(style, 0, BUBBLE_STYLE_COUNT - 1);
    const CPicFolderScope scope(folder);
    const std::string     normal = StyleName("N", m_style, ".an");
    const std::string     other  = StyleName("", m_style, ".an");
    const std::string     mask   = StyleName("", m_style, ".msk");
    // Style 7, for example, uses N8.an for the normal and the focus picture, 8.an for hover,
    // pushed and disabled, and 8.msk as the hit mask.
    if (!CCtlButton::Create(normal.c_str(), other.c_str(), other.c_str(), other.c_str(),
                            normal.c_str(), rect, mask.c_str(), parent, 1)) {
        return false;
    }
    auto* const label = new CCtlLabel;
    label->SetExpressionIcons(true);
    label->SetSingleLine(false);
    label->SetFontName(m_face);
    label->SetFontHeight(m_height);
    // The label becomes a child of the bubble only when Create succeeds. Until then it belongs to
    // this method, which must delete it on failure; m_label is set last, so it never points to a
    // deleted label.
    if (!label->Create("empty.an", &kStyleText[m_style], this, -1)) {
        delete label;
        return false;
    }
    m_label = label;
    return true;
}

void CCtlBubble::SetText(const std::string& text) {
    if (m_label != nullptr) {
        m_label->SetText(text);
    }
}

void CCtlBubble::SetTextColour(uint32_t colour) {
    if (m_label != nullptr) {
        m_label->SetTextColour(colour);
    }
}

// The vertical room a bubble takes in the stack: 35% of its height, plus an extra for the two-row
// shapes that is 10 pixels for style 8, 20 for style 9 and 30 for style 10.
float CCtlBubble::GetOffset() const {
    return 0.35f * static_cast<float>(GetHeight()) + (m_style >= 8 ? 10.0f * m_style - 70 : 0.0f);
}

void CCtlBubble::Move() {
    if (m_leader != nullptr) {
        // Each call covers a third of the remaining distance, so the motion slows as it nears the
        // target: 30 pixels away it moves 10, then about 6.7. The target lies GetOffset() above
        // the leader.
        m_x += (m_leader->m_x - m_x) / 3;
        m_y += (m_leader->m_y - GetOffset() - m_y) / 3;
        return;
    }
    if (!m_stepRunning) {
        m_x += (m_anchor.x - m_x) / 3;
        m_y += (m_anchor.y - m_y) / 3;
        // Only the vertical distance counts. Tick starts a new float step only after this flag is
        // set, so a bubble still on its way to the anchor is not sent off again.
        m_arrived = std::abs(m_anchor.y - m_y) <= 1.0f;
        return;
    }
    // A float step: 1/16 of the step each tick, ending at the first tick where one more move
    // would not leave the bubble short of the step's end (from any start, not only the anchor).
    const float move = m_stepY / 16;
    m_y += move;
    // The test fits a negative step, upward on the screen. A step of -16 moves 1 pixel per call;
    // after 15 calls the bubble is at -15, left is 0 and the step ends. A positive step would pass
    // the test on its first call.
    const float left = (m_anchor.y + m_stepY) - m_y - move;
    if (left >= -0.1f) {
        // The anchor moves to where the step ended, so the bubble rests there and the next step
        // starts from there.
        m_anchor.y    = m_y;
        m_stepRunning = false;
    }
}

void CCtlBubble::Tick() {
    const uint32_t now = UINowMs();
    // Only the bubble with index 0 starts float steps, and only from rest. The unsigned
    // subtraction stays right when the millisecond counter wraps around.
    if (m_index == 0 && m_arrived && !m_stepRunning && now - m_floatTimer >= FLOAT_MS) {
        m_floatTimer  = now;
        m_stepY       = STEP_Y;
        m_stepRunning = true;
    }
    // No movement while the button is held, as DragInput sets the position then and the two would
    // pull against each other.
    if (now - m_moveTimer >= MOVE_MS && !m_pressed) {
        m_moveTimer = now;
        Move();
    }
    CCtlButton::Tick();
}

// Returns true when the bubble has used the event, which makes CCtlChatBubble::OnInput stop asking
// the older bubbles.
bool CCtlBubble::DragInput(const InputEvent& event) {
    const int32_t x   = InputPointX(event.word2);
    const int32_t y   = InputPointY(event.word2);
    // The hit test runs only for kinds in this range; for the others hit stays false, so the
    // default case lets them pass.
    const bool    hit = event.kind >= INPUT_LBUTTON_DOWN && event.kind <= INPUT_MBUTTON_DBLCLK &&
                     HitTestButton(x, y);
    switch (event.kind) {
        case INPUT_LBUTTON_DOWN:
            if (!hit) {
                return false;
            }
            m_pressed     = true;
            // Clearing both flags drops a running float step and keeps Tick from starting another
            // one. The anchor is not changed by a drag, so without a leader the bubble eases back
            // to it after the release.
            m_arrived     = false;
            m_stepRunning = false;
            // Keeps the grabbed point under the pointer: a bubble at x 100 pressed at 130 stores
            // 30, and a move to 150 puts it at 120.
            m_dragOffset  = {static_cast<float>(x) - m_x, static_cast<float>(y) - m_y};
            CaptureMouse();
            SetCaptureActive(true);
            return true;
        case INPUT_MOUSE_MOVE:
            if (m_pressed) {
                m_x = static_cast<float>(x) - m_dragOffset.x;
                m_y = static_cast<float>(y) - m_dragOffset.y;
                return true;
            }
            // The flag limits the hover event to the entry, instead of one for every move over the
            // bubble.
            if (hit && !m_hover) {
                m_hover = true;
                m_onHover.Invoke(this, 0);
            }
            return hit;
        case INPUT_LBUTTON_UP:
            if (!m_pressed) {
                return hit;
            }
            m_pressed = false;
            ReleaseCapture(this);
            // A release over the bubble counts as a click even after a drag. Away from it the
            // capture still ends, but no command is sent.
            if (hit) {
                m_onCommand.Invoke(CTL_CODE_CLICK, this, event.word2);
            }
            return true;
        default:
            return hit;
    }
}

// --- the stack -----------------------------------------------------------------------------------

CCtlChatBubble::CCtlChatBubble()
    : m_ownEdit(std::make_unique<CCtlEdit>()), m_edit(m_ownEdit.get()) {}

// The bubble pictures go with the bubble: a state that made bubbles need not unload their folder
// itself. The folder may be gone already (the state unloaded it), which costs nothing.
CCtlChatBubble::~CCtlChatBubble() {
    if (m_folder.empty() || g_pUIPicMgr == nullptr) {
        return;
    }
    // An exception leaving a destructor would end the program, so a failed unload is only logged.
    try {
        g_pUIPicMgr->UnloadPics(m_folder);
    } catch (const CMrvException& e) {
        MRV_LOG_WARNING("the chat bubble's pictures: %s", e.what());
    }
}

// Applies to the edit box and to bubbles added later; those already on show keep their colour.
void CCtlChatBubble::SetTextColor(uint32_t colour) {
    m_bubbleColour = colour;
    if (m_edit != nullptr) {
        m_edit->SetTextColor(colour);
    }
}

bool CCtlChatBubble::Setup(const DevRect* rect, CCtlWindow* parent, bool typing) {
    // m_ownEdit is empty once a call has handed the edit over to the parent, so a further call
    // stops here.
    if (rect == nullptr || m_ownEdit == nullptr) {
        return false;
    }
    m_typing = typing;
    m_edit->AddStyle(CCtlEdit::STYLE_ALWAYS_FOCUS);
    if (!m_edit->Create("empty.an", rect, parent)) {
        return false;
    }
    // Ownership is given up only after Create has succeeded; on the failure path above, m_ownEdit
    // still deletes the edit. m_edit stays as a plain pointer to it.
    m_ownEdit.release();  // the parent's child now
    m_edit->Enable(typing);
    m_edit->Show(false);
    m_edit->GetTextEngine()->SetRect(kStyleText[0]);
    m_edit->m_onChange.Add(NewDelegate(this, &CCtlChatBubble::OnTextChanged));
    if (!CCtlLabel::Create(nullptr, rect, parent, -1)) {
        return false;
    }
    // The same size moved to the origin, because the previews and the bubbles are children of this
    // control: (100, 200, 300, 320) becomes (0, 0, 200, 120).
    const DevRect whole{0, 0, rect->right - rect->left, rect->bottom - rect->top};
    const auto    makePreview = [&](const std::string& picture) -> CCtlLabel* {
        auto* const           label = new CCtlLabel;
        // The pictures come from m_folder, so the folder has to be set before Setup runs.
        const CPicFolderScope scope(m_folder);
        if (!label->Create(picture.c_str(), &whole, this, 1)) {
            delete label;
            return nullptr;
        }
        label->Show(false);
        return label;
    };
    m_addPicture = makePreview("addani.an");
    for (int32_t i = 0; i < BUBBLE_STYLE_COUNT; ++i) {
        m_previews[static_cast<size_t>(i)] = makePreview(StyleName("T", i, ".an"));
    }
    m_bubbleRect = whole;
    return m_addPicture != nullptr;
}

// Picks the first shape, in order of size, that holds the text, with each keyword replaced by an
// icon. Typing uses it for the preview and Say for the finished bubble.
int32_t CCtlChatBubble::ChooseStyle(const std::string& text) const {
    const std::vector<SChatKeyword> hits = FindChatKeywords(text);
    std::string                     plain;
    size_t                          from = 0;
    for (const SChatKeyword& hit : hits) {
        // Copies the text between two keywords. This relies on the hits coming in ascending order
        // without overlap, as start minus from would otherwise turn into a huge length.
        plain.append(text, from, static_cast<size_t>(hit.start) - from);
        from = static_cast<size_t>(hit.end);
    }
    // The limit matters when the last keyword ends at or past the end of the text, as append
    // throws on a start beyond the size.
    plain.append(text, std::min(from, text.size()));
    const uint32_t font = m_edit != nullptr ? m_edit->GetFont() : 0;
    // A keyword counts as 24 pixels. Plain text of 100 pixels with one keyword needs 124, more
    // than the widest single row of 109, so it goes to style 8 with two rows of 95.
    const int64_t need = int64_t{MeasureText(font, plain)} + 24 * static_cast<int64_t>(hits.size());
    for (int32_t style = 0; style < BUBBLE_STYLE_COUNT; ++style) {
        const DevRect& r     = kStyleText[style];
        const int32_t  lines = (r.bottom - r.top) / kLinePixels;
        // The total width alone is not enough, since wrapping leaves gaps. Fifteen characters of
        // 12 pixels need 180 of the 190 in style 8, but only seven fit in a row, which makes three
        // rows, so style 9 is taken.
        if (int64_t{r.right - r.left} * lines >= need &&
            lines >= LinesNeeded(font, plain, r.right - r.left)) {
            return style;
        }
    }
    return BUBBLE_STYLE_COUNT - 1;  // the largest shape when none holds the text
}

void CCtlChatBubble::SetMaximum(int32_t count) {
    m_maximum = std::clamp(count, 1, MAX_BUBBLES);
    // The loop ends only because m_count equals the length of the m_older chain; RemoveOldest does
    // not lower the count when the chain is empty.
    while (m_count > m_maximum) {
        RemoveOldest();
    }
}

const void* CCtlChatBubble::ListenSay(std::function<void(const std::string& line)> listener) {
    auto entry = NewDelegateFn<CCtlEventSink*, const std::string&>(
        [listener = std::move(listener)](CCtlEventSink*, const std::string& line) {
            listener(line);
        });
    // The address serves as the handle for StopListening and must be read before the entry is
    // moved into the list.
    const void* const listening = entry.get();
    m_onSay.Add(std::move(entry));
    return listening;
}

void CCtlChatBubble::StopListening(const void* listening) {
    m_onSay.RemoveEntry(static_cast<const SayListeners::Delegate*>(listening));
}

// Shows a line without invoking m_onSay, so a listener may call it without being called again.
bool CCtlChatBubble::Say(const std::string& text) {
    if (!AddBubble(ChooseStyle(text))) {
        return false;
    }
    m_newest->SetText(text);
    return true;
}

void CCtlChatBubble::RemoveOldest() {
    CCtlBubble* oldest = m_newest;
    while (oldest != nullptr && oldest->m_older != nullptr) {
        oldest = oldest->m_older;
    }
    if (oldest == nullptr) {
        return;
    }
    // The link to the oldest bubble is cut before the delete, because Relink walks the chain right
    // afterwards.
    for (CCtlBubble* b = m_newest; b != nullptr; b = b->m_older) {
        if (b->m_older == oldest) {
            b->m_older = nullptr;
        }
    }
    if (oldest == m_newest) {
        m_newest = nullptr;
    }
    delete oldest;  // leaves the window list
    --m_count;
    Relink();
}

void CCtlChatBubble::Relink() {
    m_bubbles.fill(nullptr);
    int32_t i = 0;
    for (CCtlBubble* b = m_newest; b != nullptr && i < MAX_BUBBLES; b = b->m_older, ++i) {
        m_bubbles[static_cast<size_t>(i)] = b;
        // Indexes are dealt out anew on every change, with 0 for the newest bubble, the one that
        // Tick lets float.
        b->m_index                        = static_cast<uint8_t>(i);
        b->SetName(Gbk("第 ") + std::to_string(i) + Gbk("  个泡泡"));
        b->m_leader = nullptr;
        if (b->m_older != nullptr) {
            b->m_older->m_leader = b;
        }
    }
    if (m_newest != nullptr) {
        // The newest bubble is anchored where it stands, so a bubble just added starts at rest
        // instead of easing towards an unset anchor.
        m_newest->m_anchor = {m_newest->m_x, m_newest->m_y};
    }
    ShowPreview(m_typingOpen ? m_currentStyle : -1);
}

bool CCtlChatBubble::AddBubble(int32_t style) {
    m_activity     = UINowMs();
    m_currentStyle = 0;
    // Room is made before the new bubble is linked in, so the count never rises above the maximum.
    if (m_count >= m_maximum) {
        RemoveOldest();
    }
    auto* const bubble = new CCtlBubble;
    if (!bubble->Create(style, m_folder, &m_bubbleRect, this)) {
        delete bubble;
        return false;
    }
    bubble->SetTextColour(m_bubbleColour);
    // The bubble has to be at the head of the chain before Relink runs, as that walks from
    // m_newest.
    bubble->m_older = m_newest;
    m_newest        = bubble;
    ++m_count;
    Relink();
    return true;
}

void CCtlChatBubble::Clear() {
    while (m_newest != nullptr) {
        // The next link is read first, since the delete takes it away with the bubble.
        CCtlBubble* const older = m_newest->m_older;
        delete m_newest;
        m_newest = older;
    }
    m_bubbles.fill(nullptr);
    m_count = 0;
    if (m_edit != nullptr) {
        m_edit->GetTextEngine()->SetText("");
        m_edit->Show(false);
    }
    m_currentStyle = 0;
    // With this flag off, OnKeyDown and OnTextChanged do nothing, so no key opens the edit box
    // again.
    m_typing       = false;
    m_typingOpen   = false;
    ShowPreview(-1);
}

void CCtlChatBubble::Tick() {
    CCtlLabel::Tick();
    if (m_count > 0 && UINowMs() - m_activity >= LIFETIME_MS) {
        // The timer restarts with each removal, so idle bubbles leave one at a time: three of them
        // take three lifetimes.
        m_activity = UINowMs();
        RemoveOldest();
    }
}

bool CCtlChatBubble::OnInput(const InputEvent& event) {
    // A press outside this control while its edit has the focus hands the focus back to the
    // default edit.
    if (event.kind == INPUT_LBUTTON_DOWN && m_edit != nullptr &&
        g_pFocusedTextEngine == m_edit->GetTextEngine() &&
        !HitTest(InputPointX(event.word2), InputPointY(event.word2))) {
        FocusDefaultEdit();
    }
    // Keys are handled even when m_inputMode is off; that flag only governs dragging and clicking
    // the bubbles. The key is not marked as used.
    if (event.kind == INPUT_KEY_DOWN) {
        m_onKeyDown.Invoke(event.word1, event.word2, this);
        OnKeyDown(event.word1);
    }
    if (!m_inputMode) {
        return false;
    }
    // The newest bubble is asked first and the first one to take the event ends the search. Any
    // event taken also restarts the lifetime of the stack.
    for (CCtlBubble* b = m_newest; b != nullptr; b = b->m_older) {
        if (b->DragInput(event)) {
            m_activity = UINowMs();
            return true;
        }
    }
    return false;
}

// --- typing --------------------------------------------------------------------------------------

void CCtlChatBubble::ShowPreview(int32_t style) {
    // A style below 0 hides everything; otherwise one shape is shown, so all of them are hidden
    // first.
    for (CCtlLabel* preview : m_previews) {
        if (preview != nullptr) {
            preview->Show(false);
        }
    }
    if (m_addPicture == nullptr) {
        return;
    }
    if (style < 0) {
        m_addPicture->Show(false);
    } else if (style >= 1 && style < BUBBLE_STYLE_COUNT) {
        m_previews[static_cast<size_t>(style)]->Show(true);
        m_addPicture->Show(false);
    } else if (style == 0) {
        // Shape 0 leaves the add picture as it was, which is why OpenTyping shows that picture
        // before it calls this method.
        m_previews[0]->Show(true);
    }
}

void CCtlChatBubble::RefreshPreview() {
    m_currentStyle = ChooseStyle(m_edit->GetTextEngine()->GetText());
    // The edit wraps its text in the rectangle of the chosen shape, so the typed line looks as it
    // will in the bubble.
    m_edit->GetTextEngine()->SetRect(kStyleText[m_currentStyle]);
}

void CCtlChatBubble::OpenTyping() {
    g_pKeyboardFocusSink = &m_edit->GetSink();
    m_edit->Show(true);
    if (m_newest != nullptr && m_newest->m_y > -m_newest->GetOffset()) {
        // Clearing both flags stops the floating, and the bubble then eases up to the raised
        // anchor. With a height of 100 and style 0 the anchor rises by 35.
        m_newest->m_arrived     = false;
        m_newest->m_stepRunning = false;
        m_newest->m_anchor.y -= m_newest->GetOffset();  // room for the edit box
    }
    m_typingOpen = true;
    SetEditFocus(*m_edit);
    if (m_addPicture != nullptr) {
        m_addPicture->Show(true);
    }
    ShowPreview(m_currentStyle);
}

void CCtlChatBubble::CloseTyping() {
    // The text goes first: if that change reaches OnTextChanged it may show a preview, which the
    // later ShowPreview(-1) hides again.
    m_edit->GetTextEngine()->SetText("");
    m_edit->Show(false);
    ShowPreview(-1);
    m_typingOpen = false;
}

void CCtlChatBubble::OnKeyDown(uint32_t key) {
    CCtlEdit* const shared  = g_pUIMgr != nullptr ? g_pUIMgr->GetDefaultEdit() : nullptr;
    // Typing counts as active when either this control's own edit or the shared default edit has
    // the focus, so Enter can open the box from the default edit.
    const bool      focused = g_pFocusedTextEngine == m_edit->GetTextEngine() ||
                         (shared != nullptr && g_pFocusedTextEngine == shared->GetTextEngine());
    if (!m_typing || !focused || (g_pUIMgr != nullptr && g_pUIMgr->IsDialogOpen())) {
        return;
    }
    // Brings m_currentStyle in line with the text before the Enter branch below reads it.
    RefreshPreview();
    if (std::find(std::begin(kIgnoredKeys), std::end(kIgnoredKeys), key) !=
        std::end(kIgnoredKeys)) {
        return;
    }
    if (key == KC_RETURN || key == KC_NUMPADENTER) {
        // The first Enter only opens the box; the next one sends the text, or closes the box
        // without calling m_onSay when there is none.
        if (!m_typingOpen) {
            OpenTyping();
            return;
        }
        const std::string text = m_edit->GetTextEngine()->GetText();
        if (text.empty()) {
            CloseTyping();
            if (m_newest != nullptr) {
                m_newest->m_anchor.y += m_newest->GetOffset();
            }
            return;
        }
        // Text and style are copied before CloseTyping clears the edit and the listeners run,
        // since a listener that calls Say resets m_currentStyle through AddBubble.
        const int32_t style = m_currentStyle;
        CloseTyping();
        m_onSay.Invoke(this, text);
        // The listeners hear the line either way; the speaker's own bubble appears only with
        // m_showOwnLine set.
        if (m_showOwnLine && AddBubble(style)) {
            m_newest->SetText(text);
        }
        return;
    }
    m_edit->Show(true);
    // Any other key opens the box as well, so typing can begin without pressing Enter first.
    if (!m_typingOpen) {
        OpenTyping();
        return;
    }
    ShowPreview(m_currentStyle);
}

void CCtlChatBubble::OnTextChanged(CCtlEventSink* /*edit*/) {
    if (m_typing) {
        RefreshPreview();
        ShowPreview(m_currentStyle);
    }
}

}  // namespace Ctl2D
