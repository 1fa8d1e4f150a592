/*
 * Gives a control its animated background, its tooltip timing and its basic input events. The
 * background is an effect owned by the sprite's effect list, and this class keeps a bare pointer
 * to it. Hovering is split in two: input events record whether the pointer is over the control and
 * when, and Tick later shows or hides the tip from that state.
 */
#include "2DControl/CtlStatic.h"

#include "2DControl/CtlEffect.h"
#include "2DControl/CtlTip.h"
#include "2DControl/IUIMgr.h"
#include "2DControl/UITime.h"
#include "platform/LogMgr.h"
#include "platform/MrvException.h"
#include "system/InputMgrDInput.h"

namespace Ctl2D {

namespace {

constexpr int32_t UI_WIDTH  = 800;
constexpr int32_t UI_HEIGHT = 600;

bool IsMouseKind(uint32_t kind) {
    return kind >= INPUT_LBUTTON_DOWN && kind <= INPUT_WHEEL;
}

}  // namespace

CCtlStatic::CCtlStatic()  = default;
CCtlStatic::~CCtlStatic() = default;

// The geometry comes first and joining the parent last, so a control whose picture fails is never
// added to the parent by this call.
bool CCtlStatic::Create(const char* picture, const DevRect* rect, CCtlWindow* parent,
                        int32_t repeat) {
    if (!SetPictureRect(picture, rect)) {
        return false;
    }
    if (m_background != nullptr) {
        // The pointer is cleared at once because the effect list deletes removed effects during a
        // later Update, after which it would dangle.
        m_background->Remove();  // a second Create replaces the picture
        m_background = nullptr;
    }
    if (picture != nullptr) {
        try {
            EftAnimationParams params;
            params.target      = this;
            // The frame time is read when the animation is made. A later SetFrameTime affects the
            // next background, while SetAnimFrameTime changes the running one.
            params.elapse      = m_frameTime == 0 ? 50 : m_frameTime;
            params.animation   = picture;
            params.repeatTimes = repeat;
            m_background       = Attach<CEftAnimation>(params);
        } catch (const CMrvException& e) {
            MRV_LOG_ERROR("the background %s cannot be made: %s", picture, e.what());
            return false;
        }
    }
    if (parent != nullptr) {
        parent->AddChild(this);
    }
    return true;
}

// Unlike Create, this leaves the geometry alone and lets an exception from making the animation
// reach the caller.
bool CCtlStatic::SetBackground(const char* picture, CCtlWindow* parent) {
    if (m_background != nullptr) {
        m_background->Remove();
        m_background = nullptr;
    }
    if (picture != nullptr) {
        EftAnimationParams params;
        params.target    = this;
        params.elapse    = m_frameTime == 0 ? 50 : m_frameTime;
        params.animation = picture;
        m_background     = Attach<CEftAnimation>(params);
    }
    if (parent != nullptr) {
        parent->AddChild(this);
    }
    return true;
}

void CCtlStatic::SetPicture(uint32_t texture, const DevRect* rect, bool hasRect) {
    TexFrame frame;
    frame.texture = texture;
    if (rect != nullptr && hasRect) {
        frame.left   = rect->left;
        frame.top    = rect->top;
        frame.right  = rect->right;
        frame.bottom = rect->bottom;
        frame.flag   = 1;
    }
    // With no background yet, an animation without a picture name is made just to hold the frame.
    if (m_background == nullptr) {
        EftAnimationParams params;
        params.target = this;
        m_background  = Attach<CEftAnimation>(params);
    }
    m_background->SetFrame(frame);
}

void CCtlStatic::SetAnimFrameTime(uint32_t ms) {
    if (m_background != nullptr) {
        m_background->SetElapse(ms);
    }
}

void CCtlStatic::MoveToCursor() {
    int32_t x = 0, y = 0;
    if (g_pInputMgr != nullptr) {
        g_pInputMgr->GetMousePos(x, y);
    }
    // The panel flips to the other side of the pointer when it would reach the screen edge: at x
    // 700 a width of 150 would end at 850, so it starts at 550.
    if (static_cast<uint32_t>(x + GetWidth()) >= static_cast<uint32_t>(UI_WIDTH)) {
        x -= GetWidth();
    }
    if (static_cast<uint32_t>(y + GetHeight()) >= static_cast<uint32_t>(UI_HEIGHT)) {
        y -= GetHeight();
    }
    m_x = static_cast<float>(x);
    m_y = static_cast<float>(y);
}

void CCtlStatic::SetDefaultPopupPos() {
    m_x = 665;
    m_y = 30;
}

void CCtlStatic::TrackHover(const InputEvent& event, bool hit) {
    // Once the tip is up, the next mouse event tracked here ends the hover, and the following Tick
    // hides the tip.
    if (m_pointerOver != 0 && m_tipShown != 0) {
        m_pointerOver = 0;
        return;
    }
    // While another control holds the mouse, this one does not count as hovered.
    if (IsCaptureActive() && !CaptureMouse()) {
        m_pointerOver = 0;
        return;
    }
    m_pointerOver = hit ? 1 : 0;
    CCtlTip* const tip = GetTipWindow();
    if (!hit || tip == nullptr) {
        return;
    }
    const auto x = static_cast<float>(InputPointX(event.word2));
    const auto y = static_cast<float>(InputPointY(event.word2));
    const auto w = static_cast<float>(tip->GetWidth());
    const auto h = static_cast<float>(tip->GetHeight());
    // The tip sits above the pointer and moves below it when there is no room: at y 20 a height of
    // 50 would start at -30, so y stays 20. On the right it flips left, as from 750 to 650 for a
    // width of 100.
    m_tipX       = x + w >= static_cast<float>(UI_WIDTH) ? x - w : x;
    m_tipY       = y - h < 0 ? y : y - h;
    m_hoverTiming = true;
    // Each tracked event over the control restarts the wait, so the delay counts from the last
    // one, not from entry.
    m_hoverStart  = UINowMs();
}

void CCtlStatic::Tick() {
    CCtlTip* const tip = GetTipWindow();
    if (tip == nullptr) {
        return;
    }
    if (IsDisabled()) {
        // Timing is dropped too, so after the control is enabled again a tip needs a new mouse
        // event first.
        m_hoverTiming = false;
        HideShownTip();
        return;
    }
    if (m_pointerOver == 0) {
        HideShownTip();
        return;
    }
    if (!m_hoverTiming || m_tipShown != 0) {
        return;
    }
    if (UINowMs() - m_hoverStart > TIP_DELAY_MS && g_pUIMgr != nullptr) {
        g_pUIMgr->ShowTooltip(m_tipX, m_tipY, tip);
        // The flag keeps later ticks from showing the same tip again.
        m_tipShown = 1;
    }
}

bool CCtlStatic::OnInput(const InputEvent& event) {
    switch (event.kind) {
    case INPUT_KEY_DOWN:
        m_onKeyDown.Invoke(event.word1, event.word2, this);
        return false;
    case INPUT_KEY_UP:
        m_onKeyUp.Invoke(event.word1, event.word2, this);
        return false;
    case INPUT_WHEEL:
        // The cast to signed comes before the division, so turning the wheel backwards gives a
        // negative number of steps.
        m_onWheel.Invoke(this, static_cast<int32_t>(event.word2) / INPUT_WHEEL_STEP);
        return false;  // the wheel carries a delta, not a point
    default:
        break;
    }
    if (!IsMouseKind(event.kind)) {
        return false;
    }
    const int32_t x = InputPointX(event.word2);
    const int32_t y = InputPointY(event.word2);
    // Listeners hear of moves before the hit test, so they also get those outside the control.
    if (event.kind == INPUT_MOUSE_MOVE) {
        m_onMouseMove.Invoke(this, x, y);
    }
    const bool hit = HitTest(x, y);
    TrackHover(event, hit);
    if (!hit) {
        return false;
    }
    if (event.kind == INPUT_LBUTTON_DOWN) {
        // A blocked click silences the button event but not the item click below. Without a
        // manager nothing is blocked.
        if (g_pUIMgr == nullptr || !g_pUIMgr->IsClickBlocked()) {
            m_onLButtonDown.Invoke(this, x, y);
        }
        if (m_itemListFlag != 0 && !m_itemList.empty()) {
            m_onItemClick.Invoke(this);
        }
    }
    return CaptureMouse();
}

}  // namespace Ctl2D
