// The scroll bars' value model, their parts and their input.

#include "2DControl/CtlScrollBar.h"

#include <algorithm>

#include "2DControl/CtlButton.h"
#include "2DControl/CtlPicture.h"
#include "2DControl/PictureName_local.h"
#include "2DControl/UIPicFolder.h"
#include "system/UIPicMgr.h"

namespace Ctl2D {

namespace {

// The size of a picture of the current folder; 0 x 0 for none.
void PictureSize(const std::string& name, int32_t* w, int32_t* h) {
    *w = *h = 0;
    if (!name.empty() && g_pUIPicMgr != nullptr) {
        g_pUIPicMgr->GetAnimSize(GetPicFolder() + name, w, h);
    }
}

// A part without a picture: placed, without size, so it takes no clicks.
void PlaceEmptyPart(CCtlWindow* part, const DevRect& rect, CCtlWindow* parent) {
    part->m_x        = static_cast<float>(rect.left);
    part->m_y        = static_cast<float>(rect.top);
    // Callers measured the empty name as 0 x 0 with PictureSize, so this rectangle has no extent.
    part->m_sizeRect = {0, 0, rect.right - rect.left, rect.bottom - rect.top};
    parent->AddChild(part);
}

}  // namespace

CCtlScrollBar::CCtlScrollBar(bool vertical) : m_vertical(vertical) {}
CCtlScrollBar::~CCtlScrollBar() = default;

int32_t CCtlScrollBar::Clamp(int64_t value) const {
    // The maximum is applied last, so a range of 10 down to 5 gives 5, where std::clamp would have
    // no defined result. The 64-bit parameter lets callers pass sums that do not fit in 32 bits.
    return static_cast<int32_t>(std::min<int64_t>(std::max<int64_t>(value, m_min), m_max));
}

// Pulls the position into the range without raising the moved flag: the thumb stays put and no
// listener is called until something else moves the bar.
void CCtlScrollBar::SetRange(int32_t minimum, int32_t maximum) {
    m_max = maximum;
    m_min = minimum;
    m_pos = std::max(m_pos, m_min);
    m_pos = std::min(m_pos, m_max);
}

void CCtlScrollBar::SetPosition(int32_t position) {
    // The value is taken as given, so the caller keeps it within the range; Tick reports this same
    // number to the listeners.
    m_pos   = position;
    m_moved = true;
}

void CCtlScrollBar::ScrollUL() {
    // Only the end being moved toward is checked, here and in ScrollDR, which relies on a line
    // step that is not negative.
    m_pos   = static_cast<int32_t>(std::max<int64_t>(int64_t{m_pos} - m_line, m_min));
    m_moved = true;
}

void CCtlScrollBar::ScrollDR() {
    m_pos   = static_cast<int32_t>(std::min<int64_t>(int64_t{m_pos} + m_line, m_max));
    m_moved = true;
}

int32_t CCtlScrollBar::ThumbExtent() const {
    // Without a thumb the extent is 0, so the track calculations still work and use the whole
    // track.
    if (m_handle == nullptr) {
        return 0;
    }
    return m_vertical ? m_handle->GetHeight() : m_handle->GetWidth();
}

int32_t CCtlScrollBar::GetThumbPos() const {
    if (m_handle == nullptr) {
        return GetTrackStart();
    }
    return static_cast<int32_t>(m_vertical ? m_handle->m_y : m_handle->m_x);
}

void CCtlScrollBar::PlaceThumb(int32_t coordinate) {
    if (m_handle != nullptr) {
        (m_vertical ? m_handle->m_y : m_handle->m_x) = static_cast<float>(coordinate);
    }
}

int32_t CCtlScrollBar::PosToValue(int32_t thumb) const {
    const int32_t s = GetTrackStart();
    const int32_t e = GetTrackEnd();
    if (s == e) {
        // This may lie outside the range; DragHandle passes the result through Clamp before
        // storing it.
        return -1;
    }
    const int64_t span = int64_t{e} - ThumbExtent() - s;
    if (span <= 0) {
        return m_min;
    }
    // The thumb's leading edge can travel only the track less its own extent. A track of 0 to 100
    // with a thumb of 20 leaves 80, so in a range of 0 to 10 thumb 40 gives 5, while 79 gives
    // 9.875 and is cut to 9: the maximum needs the thumb at its limit.
    return static_cast<int32_t>(static_cast<double>(thumb - s) / static_cast<double>(span) *
                                    (static_cast<double>(m_max) - m_min) +
                                m_min);
}

int32_t CCtlScrollBar::ThumbFromValue() const {
    const int32_t s = GetTrackStart();
    if (m_max <= m_min) {
        return s;  // one value, or a range upside down
    }
    const int64_t span = std::max<int64_t>(0, int64_t{GetTrackEnd()} - ThumbExtent() - s);
    // Both factors may pass 2^31, so the product is taken in floating point; below 2^53 it
    // is exact and the quotient truncates as the integer one does.
    const double range = static_cast<double>(int64_t{m_max} - m_min);
    // The offset is clamped for the drawing only and m_pos is not changed, so the thumb stays on
    // the track even for a position outside the range.
    const double at    = std::clamp(static_cast<double>(int64_t{m_pos} - m_min), 0.0, range);
    // Truncation here and in PosToValue means a round trip can lose a step: with a travel of 80
    // and a range of 0 to 3, value 1 puts the thumb at 26, which reads back as 0. So m_pos is the
    // value to rely on, not the thumb.
    return static_cast<int32_t>(static_cast<double>(span) * at / range + s);
}

void CCtlScrollBar::DragHandle(int32_t x, int32_t y) {
    if (m_handle == nullptr) {
        return;
    }
    float local[2] = {static_cast<float>(x), static_cast<float>(y)};
    m_handle->ScreenToLocal(local);
    const Vec2    grab  = m_handle->GetLeftPressPoint();
    // The pointer is measured in the thumb's own coordinates, so this is the distance still to go
    // from the grabbed point. Grabbed at 5 with the pointer now at 12, the thumb moves by 7, and
    // the pointer is then over 5 again.
    const float   moved = m_vertical ? local[1] - grab.y : local[0] - grab.x;
    const int32_t s     = GetTrackStart();
    // A thumb longer than the track would put the limit before the start, and std::clamp needs its
    // bounds in order.
    const int32_t limit = std::max(s, GetTrackEnd() - ThumbExtent());
    const auto    c     = static_cast<int32_t>(static_cast<float>(GetThumbPos()) + moved);
    PlaceThumb(std::clamp(c, s, limit));
    // While dragging, the value follows the thumb. The moved flag is not raised here, because Tick
    // would then shift the thumb to the truncated value's place under the pointer; the listeners
    // are called directly instead.
    m_pos = Clamp(PosToValue(GetThumbPos()));
    m_onPosition.Invoke(this, m_pos);
}

void CCtlScrollBar::OnChildNotify(int32_t code, CCtlEventSink* sender, uint32_t data) {
    if (code == CTL_CODE_CLICK && m_up != nullptr && sender == static_cast<CCtlEventSink*>(m_up)) {
        ScrollUL();
    } else if (code == CTL_CODE_CLICK && m_down != nullptr &&
               sender == static_cast<CCtlEventSink*>(m_down)) {
        ScrollDR();
    } else if (m_handle != nullptr && sender == static_cast<CCtlEventSink*>(m_handle)) {
        if (code == CTL_CODE_DRAG_MOVE) {
            DragHandle(InputPointX(data), InputPointY(data));
        } else if (code == CTL_CODE_DRAG_END) {
            // On release the next tick snaps the thumb to its value and reports the position once
            // more. With a travel of 80 and a range of 0 to 3, a thumb dropped at 40 stands for 1
            // and goes back to 26.
            m_moved = true;
        }
    }
}

bool CCtlScrollBar::OnInput(const InputEvent& event) {
    if (m_wheel && event.kind == INPUT_WHEEL) {
        // The cast makes the distance signed, and the division drops a partial notch. A positive
        // distance lowers the position: two notches with a line step of 3 take 10 to 4.
        const int32_t notches = static_cast<int32_t>(event.word2) / INPUT_WHEEL_STEP;
        m_pos                 = Clamp(int64_t{m_pos} - int64_t{notches} * m_line);
        m_moved               = true;
    }
    if (event.kind < INPUT_LBUTTON_DOWN || event.kind > INPUT_MBUTTON_DBLCLK) {
        return false;  // the wheel is never taken
    }
    const int32_t x    = InputPointX(event.word2);
    const int32_t y    = InputPointY(event.word2);
    const auto    hits = [&](const CCtlWindow* part) {
        return part != nullptr && part->HitTest(x, y);
    };
    // The arrows are placed outside the bar's own rectangle, so they are tested separately and
    // count for hover. A hit on a part returns false below, which keeps it from also paging the
    // bar.
    const bool partHit = hits(m_up) || hits(m_down) || hits(m_handle);
    const bool barHit  = HitTest(x, y);
    TrackHover(event, barHit || partHit);
    if (partHit || !barHit || !CaptureMouse()) {
        return false;
    }
    if (event.kind != INPUT_LBUTTON_DOWN) {
        return true;
    }
    float local[2] = {static_cast<float>(x), static_cast<float>(y)};
    ScreenToLocal(local);
    const auto    c     = static_cast<int32_t>(m_vertical ? local[1] : local[0]);
    const int32_t thumb = GetThumbPos();
    // A thumb at 40 with extent 20 pages back for a press at 39 and forward for one at 61. From 40
    // to 60 nothing moves, though the press is still taken.
    if (c < thumb) {
        m_pos   = Clamp(int64_t{m_pos} - m_page);
        m_moved = true;
    } else if (c > thumb + ThumbExtent()) {
        m_pos   = Clamp(int64_t{m_pos} + m_page);
        m_moved = true;
    }
    return true;
}

void CCtlScrollBar::Tick() {
    CCtlStatic::Tick();
    if (!m_moved) {
        return;
    }
    // The flag is cleared before the listeners run, so a listener that calls SetPosition gets
    // another update on the next tick. Several moves between two ticks lead to one call with the
    // last position.
    m_moved = false;
    PlaceThumb(ThumbFromValue());
    if (m_max != m_min) {
        m_onPosition.Invoke(this, m_pos);
    }
}

// --- parts ---------------------------------------------------------------------------------------

bool CCtlScrollBar::CreateArrow(const ArrowPictures& p, bool up) {
    int32_t w = 0, h = 0;
    PictureSize(p.normal, &w, &h);
    const int32_t W = GetWidth();
    const int32_t H = GetHeight();
    DevRect       rect;
    if (m_vertical) {
        // Centres the arrow across the bar, or starts it at 0 if it is wider. In a bar of 20 x 200
        // a 16 x 16 picture gives 2, -16, 18, 0 for the upper arrow and 2, 199, 18, 215 for the
        // lower one.
        const int32_t left = std::max(0, W - w) / 2;
        rect = up ? DevRect{left, -h, left + w, 0} : DevRect{left, H - 1, left + w, H - 1 + h};
    } else {
        const int32_t top = std::max(0, H - h) / 2;
        rect              = up ? DevRect{-w, top, 0, top + h} : DevRect{W, top, W + w, top + h};
    }
    auto* const button   = new CCtlButton;
    // A state without a picture name of its own falls back to the normal picture.
    const auto  orNormal = [&](const std::string& name) {
        return OrNull(name.empty() ? p.normal : name);
    };
    if (!button->Create(OrNull(p.normal), orNormal(p.hover), orNormal(p.pushed), orNormal(p.gray),
                        orNormal(p.hover), &rect, nullptr, this, -1)) {
        delete button;
        return false;
    }
    button->SetAutoRepeat(true);
    (up ? m_up : m_down) = button;
    return true;
}

bool CCtlScrollBar::CreateHandleAt(const std::string& picture, const DevRect& rect) {
    auto* const handle = new CCtlPicture;
    // The empty thumb is still a real child, so dragging code and BindParts need no special case
    // for it.
    if (picture.empty()) {
        PlaceEmptyPart(handle, rect, this);
    } else if (!handle->Create(picture.c_str(), &rect, this)) {
        delete handle;
        return false;
    }
    m_handle = handle;
    return true;
}

// Runs last in both Create methods: it subscribes only to parts that exist by now, and the bar is
// handed its parent only after every part succeeded.
void CCtlScrollBar::BindParts(const char* picture, CCtlWindow* parent) {
    for (CCtlWindow* part : {static_cast<CCtlWindow*>(m_up), static_cast<CCtlWindow*>(m_down),
                             static_cast<CCtlWindow*>(m_handle)}) {
        if (part != nullptr) {
            part->m_onCommand.Add(
                NewDelegate(static_cast<CCtlEventSink*>(this), &CCtlEventSink::OnChildNotify));
        }
    }
    SetBackground(picture, parent);
}

bool CCtlScrollBarV::Create(const char* picture, const DevRect* rect, CCtlWindow* parent,
                            const ScrollBarParts& parts, bool arrowsInset) {
    // The order matters: the arrows are positioned from the width and height that SetPictureRect
    // settles.
    if (!SetPictureRect(picture, rect) || !CreateArrow(parts.up, true) ||
        !CreateArrow(parts.down, false)) {
        return false;
    }
    const int32_t upHeight = m_up->GetHeight();
    m_trackStartX          = 0;
    m_trackEndX            = GetWidth();
    // The upper arrow's height serves for both ends: 16 in a bar 200 high gives a track from 17 to
    // 183, or 0 to 200 without the inset.
    m_trackStartY          = arrowsInset ? upHeight + 1 : 0;
    m_trackEndY            = arrowsInset ? GetHeight() - (upHeight + 1) : GetHeight();
    int32_t w = 0, h = 0;
    PictureSize(parts.handle, &w, &h);
    const int32_t left = std::max(0, GetWidth() - w) / 2;
    if (!CreateHandleAt(parts.handle, {left, m_trackStartY, left + w, m_trackStartY + h})) {
        return false;
    }
    BindParts(picture, parent);
    return true;
}

bool CCtlScrollBarH::Create(const char* picture, const DevRect* rect, CCtlWindow* parent,
                            const ScrollBarParts& parts) {
    if (!SetPictureRect(picture, rect) || !CreateArrow(parts.up, true) ||
        !CreateArrow(parts.down, false)) {
        return false;
    }
    const int32_t leftWidth = m_up->GetWidth();
    // This bar has no choice of inset: a left arrow 16 wide in a bar 300 wide gives a track from
    // 17 to 283.
    m_trackStartX           = leftWidth + 1;
    m_trackEndX             = GetWidth() - (leftWidth + 1);
    m_trackStartY           = 0;
    m_trackEndY             = GetHeight();
    int32_t w = 0, h = 0;
    PictureSize(parts.handle, &w, &h);
    const int32_t top = std::max(0, GetHeight() - h) / 2;
    if (!CreateHandleAt(parts.handle, {m_trackStartX, top, m_trackStartX + w, top + h})) {
        return false;
    }
    BindParts(picture, parent);
    return true;
}

}  // namespace Ctl2D
