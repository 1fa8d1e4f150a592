// Push buttons, check boxes and button groups: their input, their state pictures and their
// hit masks. The mask file: u32 bit count, u32 word count n, u32 inline word, then n u32 words;
// bit k of the mask is bit k % 32 of word k / 32, one bit per pixel of the button, row by row.

#include "2DControl/CtlButton.h"

#include <cstdio>
#include <cstring>

#include "2DControl/CtlEffect.h"
#include "2DControl/IUIMgr.h"
#include "2DControl/UIPicFolder.h"
#include "2DControl/UITime.h"
#include "platform/InputKeys.h"
#include "platform/LogMgr.h"
#include "platform/MrvException.h"
#include "sound/SoundMgr.h"
#include "system/PackFile.h"
#include "system/UIPicMgr.h"

namespace Ctl2D {

namespace {

constexpr uint32_t kMaskHeaderBytes = 12;
// Caps a mask at 4 MiB of words, enough bits for 33,554,432 pixels, so a wrong count in the file
// cannot ask for a huge allocation.
constexpr uint32_t kMaskMaxWords    = 1u << 20;

// Reads four bytes with the lowest first, whatever the machine's own byte order: 01 02 00 00 gives
// 513. The caller must have checked that at + 4 lies within the string.
uint32_t ReadU32(const std::string& bytes, size_t at) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) {
        v = v << 8 | static_cast<uint8_t>(bytes[at + static_cast<size_t>(i)]);
    }
    return v;
}

// Relies on the pointer events having consecutive numbers. For other kinds the callers take the
// hit as false and never test word2 as a position.
bool IsPointKind(uint32_t kind) {
    return kind >= INPUT_LBUTTON_DOWN && kind <= INPUT_MBUTTON_DBLCLK;
}

// Despite its name, the second argument is passed on to PlaySE: the plain button gives 1, the
// check box 0. Without a sound manager nothing happens.
void PlaySound(int32_t index, int ignored) {
    if (g_pSoundMgr != nullptr) {
        g_pSoundMgr->PlaySE(index, ignored, 0);
    }
}

void SetClickBlock() {
    if (g_pUIMgr != nullptr) {
        g_pUIMgr->SetClickBlock(1);
    }
}

}  // namespace

CCtlButton::CCtlButton()  = default;
CCtlButton::~CCtlButton() = default;

// Builds the button in a fixed order: place, state animations, mask, own handlers, then the base
// class with the normal picture. A failed picture is forgiven only when no name was given and a
// rectangle was.
bool CCtlButton::Create(const char* normal, const char* hover, const char* pushed,
                        const char* disabled, const char* focus, const DevRect* rect,
                        const char* mask, CCtlWindow* parent, int32_t repeat) {
    bool pictureless = false;
    if (!SetPictureRect(normal, rect)) {
        if (normal != nullptr || rect == nullptr) {
            return false;
        }
        // A scroll bar's arrow whose element is missing: placed without a picture or a size,
        // so it takes no clicks.
        m_x         = static_cast<float>(rect->left);
        m_y         = static_cast<float>(rect->top);
        m_sizeRect  = {0, 0, rect->right - rect->left, rect->bottom - rect->top};
        pictureless = true;
    }
    const char* const pictures[STATE_COUNT] = {hover, pushed, disabled, focus};
    try {
        for (int32_t i = 0; i < STATE_COUNT; ++i) {
            EftAnimationParams params;
            params.target                    = this;
            params.elapse                    = 50;
            params.animation                 = pictures[i] != nullptr ? pictures[i] : "";
            params.repeatTimes               = repeat;
            m_states[static_cast<size_t>(i)] = Attach<CEftAnimation>(params);
            // Made paused, so no state picture runs until ShowStatePicture resumes the one that
            // applies.
            m_states[static_cast<size_t>(i)]->Pause();
        }
    } catch (const CMrvException& e) {
        MRV_LOG_ERROR("the button's state pictures cannot be made: %s", e.what());
        return false;
    }
    if (mask != nullptr && mask[0] != '\0') {
        SetHitMask(mask);  // a mask that cannot be read leaves the whole rectangle
    }
    // The button's own sound handlers run before any listener a dialog adds later.
    m_onCommand.Add(NewDelegate(static_cast<CCtlEventSink*>(this), &CCtlEventSink::OnChildNotify));
    m_onHover.Add(NewDelegate(this, &CCtlButton::OnHover));
    // This path skips the base class's Create, so the font and the entry in the parent must be
    // dealt with here.
    if (pictureless) {
        RefreshFont();
        if (parent != nullptr) {
            parent->AddChild(this);
        }
        return true;
    }
    return CCtlLabel::Create(normal, rect, parent, repeat);
}

void CCtlButton::SetStateAnimation(const char* picture, int32_t state) {
    if (CEftAnimation* const anim = GetStateAnimation(state);
        anim != nullptr && picture != nullptr) {
        // The name is relative to the picture folder. A null name or a state without an animation
        // changes nothing.
        anim->SetAnimation(GetPicFolder() + picture);
    }
}

void CCtlButton::SetStateFrame(const TexFrame& frame, int32_t state) {
    if (CEftAnimation* const anim = GetStateAnimation(state)) {
        anim->SetFrame(frame);
    }
}

void CCtlButton::SetStateFrames(const std::vector<TexFrame>& frames, int32_t state) {
    if (CEftAnimation* const anim = GetStateAnimation(state)) {
        anim->SetFrames(frames);
    }
}

// Checks the whole file before touching the button, so a refused one leaves the earlier mask in
// force. Of the header, the word count at byte 4 is the one value used.
bool CCtlButton::LoadHitMask(const std::string& bytes, const char* label) {
    if (bytes.size() < kMaskHeaderBytes) {
        MRV_LOG_ERROR("%s: a hit mask needs %u header bytes, the file has %zu", label,
                      kMaskHeaderBytes, bytes.size());
        return false;
    }
    const uint32_t words = ReadU32(bytes, 4);
    // The cap is tested first, then the length: 3 words need 12 + 12 = 24 bytes. Extra bytes at
    // the end are accepted.
    if (words > kMaskMaxWords || bytes.size() < kMaskHeaderBytes + size_t{words} * 4) {
        MRV_LOG_ERROR("%s: the hit mask promises %u words (%zu bytes), the file has %zu", label,
                      words, kMaskHeaderBytes + size_t{words} * 4, bytes.size());
        return false;
    }
    m_mask.resize(words);
    for (uint32_t i = 0; i < words; ++i) {
        m_mask[i] = ReadU32(bytes, kMaskHeaderBytes + size_t{i} * 4);
    }
    // From here on HitTestButton asks the mask as well. With zero words no pixel is set, so the
    // button cannot be hit.
    m_wholeRect = false;
    return true;
}

// Reads the file in one piece and leaves the decoding to LoadHitMask. On failure the hit area
// stays as it was.
bool CCtlButton::SetHitMask(const char* file) {
    const std::string path = GetPicFolder() + (file != nullptr ? file : "");
    CPackFile         in;
    if (file == nullptr || !in.Open(path.c_str())) {
        MRV_LOG_ERROR("the hit mask %s cannot be opened", path.c_str());
        return false;
    }
    std::string bytes(in.GetSize(), '\0');
    if (in.Read(bytes.data(), static_cast<uint32_t>(bytes.size())) != bytes.size()) {
        MRV_LOG_ERROR("the hit mask %s cannot be read whole", path.c_str());
        return false;
    }
    return LoadHitMask(bytes, path.c_str());
}

// Takes a screen point and looks up its pixel in the mask. Rows are not padded, so the mask must
// have been made for the button's current width.
bool CCtlButton::HitsMask(int32_t x, int32_t y) const {
    float local[2] = {static_cast<float>(x), static_cast<float>(y)};
    ScreenToLocal(local);
    const auto    lx = static_cast<int64_t>(local[0]);
    const auto    ly = static_cast<int64_t>(local[1]);
    const int64_t w  = GetWidth();
    // Needed before the bit is computed: an x beyond the width would otherwise land in the next
    // row.
    if (lx < 0 || ly < 0 || lx >= w || ly >= GetHeight()) {
        return false;
    }
    // In a button 40 wide, the point 5, 2 is bit 85, which is bit 21 of word 2. A bit beyond the
    // end of the mask counts as a miss.
    const auto bit = static_cast<uint64_t>(w * ly + lx);
    return bit / 32 < m_mask.size() && (m_mask[bit / 32] >> (bit % 32) & 1u) != 0;
}

// The rectangle is tested first, so the mask is read just for points already inside it.
bool CCtlButton::HitTestButton(int32_t x, int32_t y) const {
    return HitTest(x, y) && (m_wholeRect || HitsMask(x, y));
}

// Pauses the background along with the state pictures, so that ShowStatePicture can resume a
// single one afterwards.
void CCtlButton::StopStateAnimations() {
    for (CEftAnimation* const anim : m_states) {
        if (anim != nullptr) {
            anim->Pause();
        }
    }
    if (m_background != nullptr) {
        m_background->Pause();
    }
}

// Runs for every m_onCommand call, so clicks from Enter and from auto-repeat sound as well as
// those of the mouse.
void CCtlButton::OnChildNotify(int32_t /*code*/, CCtlEventSink* /*sender*/, uint32_t /*data*/) {
    if (m_clickSoundOn) {
        PlaySound(m_clickSound, 1);
    }
}

void CCtlButton::OnHover(CCtlEventSink* /*sender*/, int32_t leaving) {
    if (!m_hoverSoundOn) {
        return;
    }
    // The hover event carries 0 on entering and 1 on leaving.
    if (leaving == 0) {
        PlaySound(m_hoverSound, 1);
    } else if (m_stopSounds && g_pSoundMgr != nullptr) {
        g_pSoundMgr->StopSE(1);
    }
}

// Tells the listeners once per hover, however often it is called. The flag falls after the call,
// so they still see it set.
void CCtlButton::LeaveHover() {
    if (m_hover) {
        m_onHover.Invoke(this, 1);
    }
    m_hover = false;
}

// Handles Enter for a default button first, then the mouse. The result says whether the event was
// taken.
bool CCtlButton::OnInput(const InputEvent& event) {
    const uint32_t now = UINowMs();
    if (m_defaultButton) {
        if (event.kind == INPUT_KEY_DOWN &&
            (event.word1 == KC_RETURN || event.word1 == KC_NUMPADENTER)) {
            // Enter does not click yet: it shows the button pushed and notes the time. Another
            // Enter key-down before the click starts the wait again. -1 means no Enter is pending.
            m_enterPress = static_cast<int32_t>(now);
            m_pressed    = true;
            return true;
        }
        if (m_enterPress != -1) {
            // While Enter is pending, other events are swallowed, and the first one after the
            // delay sets off the click. Tick does the same when no event comes. The unsigned
            // difference stays right when the clock wraps.
            if (now - static_cast<uint32_t>(m_enterPress) > ENTER_RELEASE_MS) {
                m_onCommand.Invoke(CTL_CODE_CLICK, this, 0);
                m_pressed    = false;
                m_enterPress = -1;
            }
            return true;
        }
    }
    const int32_t x   = InputPointX(event.word2);
    const int32_t y   = InputPointY(event.word2);
    const bool    hit = IsPointKind(event.kind) && HitTestButton(x, y);
    TrackHover(event, hit);
    // Once pressed, the button holds the capture and so also gets events that miss it. That is how
    // a release outside is noticed.
    if (CaptureMouse() && (IsCaptureActive() || hit)) {
        switch (event.kind) {
            case INPUT_LBUTTON_DOWN:
                if (hit) {
                    // Starts the time from which Tick counts auto-repeat.
                    m_pressTime = now;
                    m_hover     = false;
                    m_pressed   = true;
                    SetCaptureActive(true);
                    m_onLeftDown.Invoke(this, 0);
                    SetClickBlock();
                }
                break;
            case INPUT_RBUTTON_DOWN:
                // A right click counts only if the pointer was already hovering.
                if (hit && m_hover) {
                    m_onRightDown.Invoke(this, 1);
                }
                break;
            case INPUT_LBUTTON_UP:
                // A click needs both press and release on the button: dragging off before letting
                // go cancels it. The capture is given up first, so the command's listeners run
                // without it.
                if (m_pressed) {
                    m_pressed = false;
                    ReleaseCapture(this);
                    if (hit) {
                        m_onCommand.Invoke(CTL_CODE_CLICK, this, event.word2);
                    }
                }
                if (hit) {
                    // Also reached when the press began elsewhere: the listeners hear the release,
                    // but no click is made.
                    m_onLeftUp.Invoke(this, 0);
                    m_hover = true;
                } else {
                    m_onHover.Invoke(this, 1);
                }
                break;
            case INPUT_MOUSE_MOVE:
                // Reports entering once; further moves find the flag set. While the button is
                // pressed, no hover is reported.
                if (!m_pressed && !m_hover) {
                    m_onHover.Invoke(this, 0);
                    m_hover = true;
                }
                break;
            case INPUT_LBUTTON_DBLCLK:
                if (hit) {
                    // m_pressed is not set here, so the release that follows a double click adds
                    // no further click.
                    ReleaseCapture(this);
                    m_onDoubleClick.Invoke(this, static_cast<int32_t>(event.word2));
                    m_hover = true;
                }
                break;
            default:
                break;
        }
        return true;
    }
    if (event.kind == INPUT_KEY_UP) {
        m_onKeyUp.Invoke(event.word1, event.word2, this);
    }
    // An event that neither hits the button nor falls under its capture ends both hover and press,
    // and is left for others.
    LeaveHover();
    m_pressed = false;
    return false;
}

// Picks one picture from the flags. Disabled comes before pushed and pushed before hover, but
// focus replaces all three; -1 means the plain background.
void CCtlButton::ShowStatePicture() {
    int32_t state = -1;
    if (IsDisabled()) {
        state = STATE_DISABLED;
        // Ends the hover without waiting for an event, so the listeners get their leave notice
        // when a hovered button is disabled.
        LeaveHover();
    } else if (m_pressed) {
        state = STATE_PUSHED;
    } else if (m_hover) {
        state = STATE_HOVER;
    }
    if (m_focus != 0) {
        state = STATE_FOCUS;
    }
    // Nothing to do while the right picture is running. A state animation found paused falls
    // through and is resumed; the background is not checked for that.
    if (state == m_shownState && (state == -1 || GetStateAnimation(state) == nullptr ||
                                  !GetStateAnimation(state)->IsPaused())) {
        return;
    }
    StopStateAnimations();
    m_shownState               = state;
    CEftAnimation* const shown = state == -1 ? m_background : GetStateAnimation(state);
    if (shown != nullptr) {
        shown->Resume();
    }
}

void CCtlButton::Tick() {
    if (m_fontDirty) {
        RefreshFont();
    }
    const uint32_t now = UINowMs();
    // Holding the button clicks again each time REPEAT_MS has passed, at most once a tick. The
    // first repeat comes that long after the press, and a release on the button still adds its own
    // click.
    if (m_autoRepeat && m_pressed && IsCaptureActive() && GetCaptureSink() == this &&
        now - m_pressTime > REPEAT_MS) {
        m_pressTime = now;
        m_onCommand.Invoke(CTL_CODE_CLICK, this, 0);
    }
    // The counterpart of the check in OnInput. Whichever runs first clears m_enterPress, so one
    // Enter gives one click.
    if (m_enterPress != -1 && now - static_cast<uint32_t>(m_enterPress) > ENTER_RELEASE_MS) {
        m_onCommand.Invoke(CTL_CODE_CLICK, this, 0);
        m_pressed    = false;
        m_enterPress = -1;
    }
    // Chosen before the base tick, so the picture follows the flags changed above in the same
    // frame.
    ShowStatePicture();
    CCtlStatic::Tick();
}

// --- check box -----------------------------------------------------------------------------------

bool CCtl3StateButton::OnInput(const InputEvent& event) {
    if (m_prevShown == 0 || m_prevDisabled == 1) {
        // The first event after the box was shown or enabled again.
        m_prevShown    = 1;
        m_prevDisabled = 0;
        // Taken without effect: a click that arrives as this first event does not toggle the box.
        return true;
    }
    const int32_t x   = InputPointX(event.word2);
    const int32_t y   = InputPointY(event.word2);
    const bool    hit = IsPointKind(event.kind) && HitTestButton(x, y);
    TrackHover(event, hit);
    if (CaptureMouse() && (IsCaptureActive() || hit)) {
        switch (event.kind) {
            case INPUT_LBUTTON_DOWN:
                if (hit) {
                    m_hover   = false;
                    m_pressed = true;
                    SetCaptureActive(true);
                    // The box acts on the press, not the release. The command leads to
                    // OnChildNotify, which flips the check and overwrites the m_pressed set just
                    // above: the first press leaves it true, the second false.
                    m_onCommand.Invoke(CTL_CODE_CLICK, this, event.word2);
                    SetClickBlock();
                }
                break;
            case INPUT_RBUTTON_DOWN:
                if (hit) {
                    m_onRightDown.Invoke(this, 1);
                }
                break;
            case INPUT_LBUTTON_UP:
                // m_pressed is left alone, as it now holds the checked state and keeps the pushed
                // picture on show.
                ReleaseCapture(this);
                if (hit) {
                    m_hover = true;
                } else {
                    m_onHover.Invoke(this, 1);
                }
                break;
            case INPUT_MOUSE_MOVE:
                // A checked box has m_pressed set, so it reports no entering while it stays
                // checked.
                if (!m_pressed && !m_hover) {
                    if (m_hoverSoundOn) {
                        PlaySound(m_hoverSound, 0);
                    }
                    m_onHover.Invoke(this, 0);
                    m_hover = true;
                }
                break;
            case INPUT_LBUTTON_DBLCLK:
                if (hit) {
                    ReleaseCapture(this);
                    m_onDoubleClick.Invoke(this, static_cast<int32_t>(event.word2));
                    m_hover = true;
                }
                break;
            default:
                break;
        }
        return true;
    }
    // Unlike the plain button, m_pressed is not cleared here, or a checked box would lose its
    // pushed picture when the pointer leaves.
    LeaveHover();
    m_pointerOver = 0;
    return false;
}

void CCtl3StateButton::OnChildNotify(int32_t code, CCtlEventSink* /*sender*/, uint32_t /*data*/) {
    // The low 16 bits hold the kind of notice. Other kinds leave the check as it is, though the
    // sound below plays for them too.
    if ((code & 0xFFFF) == CTL_CODE_CLICK) {
        m_checked = !m_checked;
        // Ties the picture to the check: ShowStatePicture shows a pressed button as pushed.
        m_pressed = m_checked;
    }
    if (m_clickSound < SOUND_TABLE_SIZE && m_clickSoundOn) {
        PlaySound(m_clickSound, 0);
    }
}

// --- button group --------------------------------------------------------------------------------

bool CCtlComboButton::Create(const char* normal, const char* hover, const char* pushed,
                             const char* disabled, const char* focus, const DevRect* rect,
                             const char* mask, CCtlWindow* parent) {
    if (rect != nullptr) {
        m_x        = static_cast<float>(rect->left);
        m_y        = static_cast<float>(rect->top);
        m_sizeRect = {0, 0, rect->right - rect->left, rect->bottom - rect->top};
    }
    if (parent != nullptr) {
        parent->AddChild(this);
    }
    // The number of members must be set before Create. With none, the group is still placed and
    // succeeds.
    if (m_count == 0) {
        return true;
    }
    int32_t width = 0, height = 0;
    if (g_pUIPicMgr != nullptr && normal != nullptr) {
        g_pUIPicMgr->GetAnimSize(GetPicFolder() + normal, &width, &height);
    }
    // A member is as high as the normal picture; if that height is unknown, it takes the height of
    // the whole rectangle. The width prefers the rectangle and falls back to the picture.
    if (height == 0 && rect != nullptr) {
        height = rect->bottom - rect->top;
    }
    const int32_t w = rect != nullptr ? rect->right - rect->left : width;
    for (uint32_t i = 0; i < m_count; ++i) {
        auto item = std::make_unique<CCtlButton>();
        char name[300];
        std::snprintf(name, sizeof name, "%s_%u", GetName().c_str(), i);
        item->SetName(name);
        // Text settings are copied once, so later changes to the group do not reach the members
        // unless passed on, as SetItemsFontHeight does.
        item->SetTextColour(m_textColour);
        item->SetFontWeight(m_weight);
        item->SetFontName(m_face);
        item->SetFontHeight(m_height);
        item->SetHoverSound(229);
        item->SetHoverSoundOn(true);
        // Added before the member's own Create, so the group hears a click ahead of the member's
        // sound handler.
        item->m_onCommand.Add(NewDelegate(this, &CCtlComboButton::OnChildNotify));
        item->m_onDoubleClick.Add(NewDelegate(this, &CCtlComboButton::OnItemDoubleClick));
        item->m_onRightDown.Add(NewDelegate(this, &CCtlComboButton::OnItemRightDown));
        item->m_onHover.Add(NewDelegate(this, &CCtlComboButton::OnItemHover));
        // Members stand in one column, placed relative to the group: height 24 and spacing 4 give
        // tops of 0, 28 and 56.
        const int32_t top = static_cast<int32_t>(i) * (height + m_spacing);
        const DevRect itemRect{0, top, w, top + height};
        if (!item->Create(normal, hover, pushed, disabled, focus, &itemRect, mask, this)) {
            // The failed member is freed on return; those made before it stay in the group.
            return false;
        }
        m_items.push_back(item.release());  // the group's child now
    }
    return true;
}

// Compares addresses as event sinks, the type in which senders arrive. -1 means the sender is not
// a member, and the handlers below then drop the notice.
int32_t CCtlComboButton::IndexOf(const CCtlEventSink* sender) const {
    for (size_t i = 0; i < m_items.size(); ++i) {
        if (static_cast<const CCtlEventSink*>(m_items[i]) == sender) {
            return static_cast<int32_t>(i);
        }
    }
    return -1;
}

// Shows and enables the first count members and hides and disables the rest: 3 of 5 leaves members
// 0 to 2. A member disabled on its own is enabled again if it is among them.
void CCtlComboButton::ShowItems(uint32_t count) {
    for (size_t i = 0; i < m_items.size(); ++i) {
        m_items[i]->Show(i < count);
        m_items[i]->Enable(i < count);
    }
}

void CCtlComboButton::SetItemsFontHeight(int32_t height) {
    SetFontHeight(height);
    for (CCtlButton* item : m_items) {
        item->SetFontHeight(height);
    }
}

bool CCtlComboButton::OnInput(const InputEvent& /*event*/) {
    // The members are the group's children: the dispatch offers them every event already, and
    // a disabled member is passed over there.
    return false;
}

void CCtlComboButton::Tick() {
    // The members are the group's children: the window update ticks the shown ones.
}

// Turns a member's notice into its index, so listeners of the group need not know the buttons. The
// code is not looked at.
void CCtlComboButton::OnChildNotify(int32_t /*code*/, CCtlEventSink* sender, uint32_t /*data*/) {
    if (const int32_t index = IndexOf(sender); index >= 0) {
        m_onMemberClick.Invoke(this, index);
    }
}

void CCtlComboButton::OnItemDoubleClick(CCtlEventSink* sender, int32_t /*data*/) {
    if (const int32_t index = IndexOf(sender); index >= 0) {
        m_onMemberDoubleClick.Invoke(this, index);
    }
}

void CCtlComboButton::OnItemRightDown(CCtlEventSink* sender, int32_t /*data*/) {
    if (const int32_t index = IndexOf(sender); index >= 0) {
        m_onMemberRightDown.Invoke(this, index);
    }
}

void CCtlComboButton::OnItemHover(CCtlEventSink* sender, int32_t value) {
    if (const int32_t index = IndexOf(sender); index >= 0) {
        // Passes the hover value before the index: 0 for entering, 1 for leaving.
        m_onMemberHover.Invoke(this, value, index);
    }
}

}  // namespace Ctl2D
