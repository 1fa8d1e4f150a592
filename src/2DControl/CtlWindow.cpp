/*
 * Keeps windows in a tree of singly linked child lists and carries updates, drawing, input and
 * visibility down through it. A new child goes to the head of its parent's list; drawing runs from
 * the head, so the oldest sibling is painted last, and input reaches the oldest first. Positions
 * are relative to the parent, and screen coordinates come from summing them up to the root. Render
 * needs the parent's matrix and colour finished, so a window draws itself before its children. One
 * mouse capture is shared by all windows.
 */
#include "2DControl/CtlWindow.h"

#include <atomic>

#include "2DControl/UIPicFolder.h"
#include "system/UIPicMgr.h"

namespace Ctl2D {

namespace {

// The two belong together: while the flag is off the sink is just a candidate that may be
// replaced, and once it is on the sink holds the mouse.
bool           s_captureActive = false;
CCtlEventSink* s_captureSink   = nullptr;

// The picture's frame rectangle: its own rectangle, or the whole picture. One lookup per
// control with a picture: the size comes from the first frame found, as GetAnimSize takes it.
bool FindPictureRect(const char* picture, DevRect* rect) {
    if (picture == nullptr || g_pUIPicMgr == nullptr) {
        return false;
    }
    const std::string     name = InPicFolder(picture);
    std::vector<TexFrame> frames;
    g_pUIPicMgr->GetAnim(name, &frames);  // names compare without regard to letter case
    if (frames.empty()) {
        return false;
    }
    const TexFrame& frame = frames.front();
    if (frame.flag != 0) {
        *rect = {frame.left, frame.top, frame.right, frame.bottom};
    } else if (g_pTextureMgr != nullptr) {
        *rect = {0, 0, static_cast<int32_t>(g_pTextureMgr->GetImageWidth(frame.texture)),
                 static_cast<int32_t>(g_pTextureMgr->GetImageHeight(frame.texture))};
    } else {
        *rect = {0, 0, 0, 0};
    }
    return true;
}

// The cast keeps the low eight bits: 0xFF336699 with shift 8 gives 0x66.
uint8_t ColourByte(uint32_t colour, int shift) {
    return static_cast<uint8_t>(colour >> shift);
}

}  // namespace

// fetch_add returns the old value, so the first serial is 1. Relaxed order is enough because the
// numbers only have to differ.
uint64_t CCtlWindow::NextSerial() {
    static std::atomic<uint64_t> s_serials{0};  // windows are made on loader threads too
    return s_serials.fetch_add(1, std::memory_order_relaxed) + 1;
}

CCtlWindow::CCtlWindow() = default;

// Leaving the parent's list keeps the parent from walking to a deleted window.
CCtlWindow::~CCtlWindow() {
    DeleteChildren();
    RemoveFromParent();
}

void CCtlWindow::Update() {
    if (m_shown == 0) {
        return;
    }
    Tick();
    CCtlSprite::Update();
    for (CCtlWindow* child = m_firstChild; child != nullptr;) {
        // The link is read before the child runs, so a child may remove itself during its update.
        // It must not delete its next sibling, which is already held here.
        CCtlWindow* const next = child->m_nextSibling;
        child->Update();
        child = next;
    }
}

// Clipping cuts the source rectangle and shifts the drawing by the same amount, so the visible
// part stays where it was. Every cut starts from m_savedSourceRect, because m_sourceRect is
// overwritten with the cut result and would otherwise shrink from frame to frame.
void CCtlWindow::DrawSelf() {
    if (m_clip == 0) {
        DrawQuad(0, 0, m_texture, &m_sourceRect, m_colour);
        return;
    }
    const float tx = (*m_world)(3, 0);
    const float ty = (*m_world)(3, 1);
    const float w  = static_cast<float>(m_savedSourceRect.right - m_savedSourceRect.left);
    const float h  = static_cast<float>(m_savedSourceRect.bottom - m_savedSourceRect.top);
    if (tx > static_cast<float>(m_clipRect.right) || ty > static_cast<float>(m_clipRect.bottom) ||
        tx + w < static_cast<float>(m_clipRect.left) || ty + h < static_cast<float>(m_clipRect.top)) {
        return;
    }
    DevRect cut = m_savedSourceRect;
    float   ox = 0, oy = 0;
    // With the window at x 90, 50 wide, a source starting at 0 and a clip from 100 to 120, d is 10
    // and the right side loses 20. Source columns 10 to 30 are then drawn at offset 10, on screen
    // 100 to 120.
    if (static_cast<float>(m_clipRect.left) > tx) {
        const int32_t d = static_cast<int32_t>(static_cast<float>(m_clipRect.left) - tx);
        cut.left += d;
        ox = static_cast<float>(d);
    }
    if (tx + w > static_cast<float>(m_clipRect.right)) {
        cut.right -= static_cast<int32_t>(tx + w - static_cast<float>(m_clipRect.right));
    }
    if (static_cast<float>(m_clipRect.top) > ty) {
        const int32_t d = static_cast<int32_t>(static_cast<float>(m_clipRect.top) - ty);
        cut.top += d;
        oy = static_cast<float>(d);
    }
    if (ty + h > static_cast<float>(m_clipRect.bottom)) {
        cut.bottom -= static_cast<int32_t>(ty + h - static_cast<float>(m_clipRect.bottom));
    }
    m_sourceRect = cut;
    DrawQuad(ox, oy, m_texture, &cut, m_colour);
}

bool CCtlWindow::Render(CCtlSprite* parent) {
    if (m_shown == 0) {
        return false;
    }
    // The parent's matrix is multiplied into m_world in place, so the window's own transform has
    // to be set up anew first or the products would pile up.
    UpdateTransform();
    if (parent != nullptr) {
        if ((m_combine & COMBINE_MATRIX) != 0 && m_world != nullptr && parent->m_world != nullptr) {
            *m_world = *m_world * *parent->m_world;
        }
        const uint32_t pc = parent->m_colour;
        if ((m_combine & COMBINE_COLOUR) != 0) {
            // Scales one channel of the parent by the window's own factor and drops the fraction:
            // 200 at 0.5 gives 100.
            const auto mul = [](uint8_t p, float own) {
                return static_cast<uint32_t>(static_cast<uint8_t>(static_cast<float>(p) * own));
            };
            m_colour = (pc & 0xFF000000u) | mul(ColourByte(pc, 16), m_r) << 16 |
                       mul(ColourByte(pc, 8), m_g) << 8 | mul(ColourByte(pc, 0), m_b);
        }
        if ((m_combine & COMBINE_ALPHA) != 0) {
            const auto alpha =
                static_cast<uint32_t>(static_cast<uint8_t>(static_cast<float>(pc >> 24) * m_a));
            m_colour = alpha << 24 | (pc & 0x00FFFFFFu);
        }
    }
    const bool ownBlend =
        m_blendSource != BlendFactor::SrcAlpha || m_blendDest != BlendFactor::InvSrcAlpha;
    if (ownBlend && g_pRenderSys != nullptr) {
        g_pRenderSys->SetBlend(m_blendSource, m_blendDest);
    }
    DrawSelf();
    // The usual blend is put back before the children draw, since a child with default factors
    // does not set them itself.
    if (ownBlend && g_pRenderSys != nullptr) {
        g_pRenderSys->SetBlend(BlendFactor::SrcAlpha, BlendFactor::InvSrcAlpha);
    }
    for (CCtlWindow* child = m_firstChild; child != nullptr; child = child->m_nextSibling) {
        child->Render(this);
    }
    return true;
}

// Stores the ancestors' state in every window below. On hiding, each one also gives up the capture
// and its tip, as it gets no further updates in which to do so.
void CCtlWindow::SetAncestorsShown(bool shown) {
    m_ancestorsShown = shown ? 1 : 0;
    if (!shown) {
        ReleaseCapture(this);
        HideShownTip();
    }
    for (CCtlWindow* child = m_firstChild; child != nullptr; child = child->m_nextSibling) {
        child->SetAncestorsShown(shown);
    }
}

// The flag is stored the other way round: 1 means that an ancestor is disabled.
void CCtlWindow::SetAncestorsEnabled(bool enabled) {
    m_ancestorDisabled = enabled ? 0 : 1;
    if (!enabled) {
        ReleaseCapture(this);
        HideShownTip();
    }
    for (CCtlWindow* child = m_firstChild; child != nullptr; child = child->m_nextSibling) {
        child->SetAncestorsEnabled(enabled);
    }
}

// Children keep their own shown flag and are only told about their ancestors, so showing the
// parent again brings back just those that were visible before.
void CCtlWindow::Show(bool show) {
    CCtlEventSink::Show(show);
    for (CCtlWindow* child = m_firstChild; child != nullptr; child = child->m_nextSibling) {
        child->SetAncestorsShown(show);
    }
    if (!show) {
        ReleaseCapture(this);
        HideShownTip();  // a hidden control is not ticked, so its tip would stay
    }
}

void CCtlWindow::Enable(bool enable) {
    CCtlEventSink::Enable(enable);
    // Cleared on enabling as well as on disabling, so a hover wait already running does not carry
    // on across the change.
    m_hoverTiming = false;
    for (CCtlWindow* child = m_firstChild; child != nullptr; child = child->m_nextSibling) {
        child->SetAncestorsEnabled(enable);
    }
    if (!enable) {
        ReleaseCapture(this);
        HideShownTip();
    }
}

// Reaches the direct children only, unlike SetDepth, which goes down the whole subtree.
void CCtlWindow::SetEmphasis(bool on) {
    m_emphasis = on;
    for (CCtlWindow* child = m_firstChild; child != nullptr; child = child->m_nextSibling) {
        child->m_emphasis = on;
    }
}

// --- tree ------------------------------------------------------------------------------------------

CCtlWindow* CCtlWindow::AddChild(CCtlWindow* child) {
    // Adding the current first child again changes nothing. Any other child is unlinked from
    // wherever it hangs and moved to the head, so a window is never in two lists.
    if (child == nullptr || child == this || child == m_firstChild) {
        return child;
    }
    child->RemoveFromParent();
    child->m_nextSibling = m_firstChild;
    m_firstChild         = child;
    child->m_parent      = this;
    child->m_level       = m_level + 1;
    return child;
}

// Walks the links by address, so the first child is unlinked in the same way as a later one. A
// window without a parent just has its pointers cleared.
void CCtlWindow::RemoveFromParent() {
    if (m_parent != nullptr) {
        for (CCtlWindow** link = &m_parent->m_firstChild; *link != nullptr;
             link = &(*link)->m_nextSibling) {
            if (*link == this) {
                *link = m_nextSibling;
                break;
            }
        }
    }
    m_parent      = nullptr;
    m_nextSibling = nullptr;
}

// Each child is unlinked before it is deleted, so its destructor finds no parent and leaves this
// list alone. Children marked m_ownedElsewhere are only let go.
void CCtlWindow::DeleteChildren() {
    while (m_firstChild != nullptr) {
        CCtlWindow* const child = m_firstChild;
        m_firstChild            = child->m_nextSibling;
        child->m_parent         = nullptr;
        child->m_nextSibling    = nullptr;
        if (!child->m_ownedElsewhere) {
            delete child;
        }
    }
}

// Nothing is deleted here; whoever still holds the children has to free them.
void CCtlWindow::DetachChildren() {
    while (m_firstChild != nullptr) {
        CCtlWindow* const child = m_firstChild;
        m_firstChild            = child->m_nextSibling;
        child->m_parent         = nullptr;
        child->m_nextSibling    = nullptr;
    }
}

void CCtlWindow::SetDepth(int32_t depth) {
    m_depth = depth;
    for (CCtlWindow* child = m_firstChild; child != nullptr; child = child->m_nextSibling) {
        child->SetDepth(depth + 1);
    }
}

// Adds the offsets to the caller's values: starting from 0, 0 gives the window's origin, and
// starting from a local point gives that point on the screen. ScreenToLocal is the reverse. Scale
// and rotation play no part.
void CCtlWindow::GetScreenPos(float xy[2]) const {
    for (const CCtlWindow* w = this; w != nullptr; w = w->m_parent) {
        xy[0] += w->m_x;
        xy[1] += w->m_y;
    }
}

void CCtlWindow::ScreenToLocal(float xy[2]) const {
    for (const CCtlWindow* w = this; w != nullptr; w = w->m_parent) {
        xy[0] -= w->m_x;
        xy[1] -= w->m_y;
    }
}

void CCtlWindow::RectToScreen(DevRect& rect) const {
    float xy[2] = {0, 0};
    GetScreenPos(xy);
    const auto dx = static_cast<int32_t>(xy[0]);
    const auto dy = static_cast<int32_t>(xy[1]);
    rect          = {rect.left + dx, rect.top + dy, rect.right + dx, rect.bottom + dy};
}

// Right and bottom edges are outside: a window at x 100 with width 50 covers 100 to 149, so
// neighbours that touch never both match.
bool CCtlWindow::HitTest(int32_t x, int32_t y) const {
    float origin[2] = {0, 0};
    GetScreenPos(origin);
    const auto fx = static_cast<float>(x);
    const auto fy = static_cast<float>(y);
    return origin[0] <= fx && fx < origin[0] + static_cast<float>(GetWidth()) &&
           origin[1] <= fy && fy < origin[1] + static_cast<float>(GetHeight());
}

bool CCtlWindow::HitTestTree(int32_t x, int32_t y) const {
    if (m_shown == 0) {
        return false;
    }
    if (HitTest(x, y)) {
        return true;
    }
    // Children may lie outside their parent's rectangle, so a miss on the parent does not settle
    // it.
    for (const CCtlWindow* child = m_firstChild; child != nullptr; child = child->m_nextSibling) {
        if (child->HitTestTree(x, y)) {
            return true;
        }
    }
    return false;
}

// Recurses to the end of the sibling list before handling this window. Each sibling able to take
// input gets the event, even if an older one has taken it, and the result tells whether any did.
bool CCtlWindow::DispatchSiblings(const InputEvent& event) {
    // The list runs newest first; the oldest sibling is served first.
    bool taken = m_nextSibling != nullptr && m_nextSibling->DispatchSiblings(event);
    if (CanTakeInput()) {
        if (m_level != 0) {
            // OnInput stands left of the "or" so that it is called even when taken is already
            // true. A window at level 0 is passed over itself, but its children are still served.
            taken = OnInput(event) || taken;
        }
        if (m_firstChild != nullptr) {
            taken = m_firstChild->DispatchSiblings(event) || taken;
        }
    }
    return taken;
}

bool CCtlWindow::DispatchInput(const InputEvent& event) {
    return DispatchSiblings(event);
}

// --- capture -----------------------------------------------------------------------------------

bool CCtlWindow::CaptureMouse() {
    // With no capture active, the caller becomes the candidate and is let through. During a
    // capture only the capturing window and its descendants get true.
    if (!s_captureActive) {
        s_captureSink = this;
        return true;
    }
    for (const CCtlWindow* w = this; w != nullptr; w = w->m_parent) {
        if (static_cast<const CCtlEventSink*>(w) == s_captureSink) {
            return true;
        }
    }
    return false;
}

void CCtlWindow::SetCaptureCandidate(CCtlEventSink* sink) {
    if (!s_captureActive) {
        s_captureSink = sink;
    }
}

// Set the sink first, through CaptureMouse or SetCaptureCandidate: an active capture with a null
// sink makes CaptureMouse refuse every window.
void CCtlWindow::SetCaptureActive(bool active) {
    s_captureActive = active;
}

bool CCtlWindow::IsCaptureActive() {
    return s_captureActive;
}

CCtlEventSink* CCtlWindow::GetCaptureSink() {
    return s_captureSink;
}

// Only the current sink can end the capture, so windows may call this freely when they are hidden
// or disabled.
void CCtlWindow::ReleaseCapture(const CCtlEventSink* sink) {
    if (sink != nullptr && s_captureSink == sink) {
        s_captureSink   = nullptr;
        s_captureActive = false;
    }
}

// --- geometry from pictures ----------------------------------------------------------------------

bool CCtlWindow::SetPictureRect(const char* picture, const DevRect* rect) {
    DevRect    found;
    const bool known = FindPictureRect(picture, &found);
    if (rect != nullptr) {
        m_x            = static_cast<float>(rect->left);
        m_y            = static_cast<float>(rect->top);
        const int32_t w = rect->right - rect->left;
        const int32_t h = rect->bottom - rect->top;
        // A rectangle with a real size fixes the window's size, and the picture only supplies the
        // source. {10, 20, 110, 70} with a 64 by 32 frame gives a 100 by 50 window over a 64 by 32
        // source. An unknown picture is no failure here.
        if (w != 0 && h != 0) {
            m_sizeRect = {0, 0, w, h};
            if (known) {
                SetSourceRect(found.left, found.top, found.right, found.bottom);
            } else {
                SetSourceRect(0, 0, w, h);
            }
            return true;
        }
        if (picture == nullptr) {
            return false;
        }
        // A rectangle without width or height still sets the position, while the size comes from
        // the picture.
        const DevRect r = known ? found : DevRect{0, 0, w, h};
        m_sizeRect      = {0, 0, r.right - r.left, r.bottom - r.top};
        SetSourceRect(r.left, r.top, r.right, r.bottom);
        return true;
    }
    if (picture == nullptr) {
        return false;
    }
    // Without a rectangle the position stays as it was, and a picture that is not found leaves the
    // window with no size yet still returns true.
    const DevRect r = known ? found : DevRect{};
    m_sizeRect      = {0, 0, r.right - r.left, r.bottom - r.top};
    SetSourceRect(r.left, r.top, r.right, r.bottom);
    return true;
}

}  // namespace Ctl2D
