/*
 * Lets the user pick a value by clicking the bare track. Input only records a raw position and
 * sets a moved flag; the next Tick snaps that position to the step grid, moves the thumb and
 * notifies listeners. Create sets the geometry first, because the track ends are read from it.
 */
#include "2DControl/CtlSlider.h"

#include <algorithm>

#include "2DControl/CtlPicture.h"
#include "2DControl/UIPicFolder.h"
#include "system/UIPicMgr.h"

namespace Ctl2D {

bool CCtlSlider::Create(const char* picture, const DevRect* rect, CCtlWindow* parent,
                        const std::string* handlePicture) {
    if (!SetPictureRect(picture, rect)) {
        return false;
    }
    DevRect thumb{0, 0, 0, 0};
    if (handlePicture != nullptr && !handlePicture->empty() && g_pUIPicMgr != nullptr) {
        int32_t        w = 0, h = 0;
        const TexFrame frame = g_pUIPicMgr->GetAnimSize(GetPicFolder() + *handlePicture, &w, &h);
        thumb = frame.flag != 0 ? DevRect{frame.left, frame.top, frame.right, frame.bottom}
                                : DevRect{0, 0, w, h};
    }
    if (!CreateHandleAt(handlePicture != nullptr ? *handlePicture : std::string(), thumb)) {
        return false;
    }
    m_trackStartX = 0;
    m_trackStartY = 0;
    m_trackEndX   = GetWidth();
    m_trackEndY   = GetHeight();
    PlaceThumb(0);
    BindParts(picture, parent);
    return true;
}

// Maps the thumb's left edge to a value over the distance it can travel, which is the track less
// the thumb. With a track of 0 to 100, a thumb of 20 and values 0 to 10, a thumb at 36 gives 36 /
// 80 * 10 + 0.5 = 5. A track without length gives -1, and one the thumb fills gives the minimum.
int32_t CCtlSlider::PosToValue(int32_t thumb) const {
    const int32_t s = m_trackStartX;
    const int32_t e = m_trackEndX;
    if (s == e) {
        return -1;
    }
    const int64_t span = int64_t{e} - ThumbExtent() - s;
    if (span <= 0) {
        return m_min;
    }
    return static_cast<int32_t>(static_cast<double>(thumb - s) / static_cast<double>(span) *
                                    (static_cast<double>(m_max) - m_min) +
                                m_min + 0.5);
}

bool CCtlSlider::OnInput(const InputEvent& event) {
    if (event.kind < INPUT_LBUTTON_DOWN || event.kind > INPUT_MBUTTON_DBLCLK) {
        return false;  // no wheel
    }
    const int32_t x   = InputPointX(event.word2);
    const int32_t y   = InputPointY(event.word2);
    // The thumb is cut out of the hit area, so pressing it does not count as a jump on the track.
    const bool    hit = HitTest(x, y) && (m_handle == nullptr || !m_handle->HitTest(x, y));
    TrackHover(event, hit);
    if (!hit || !CaptureMouse()) {
        return false;
    }
    if (event.kind != INPUT_LBUTTON_DOWN) {
        return true;
    }
    float local[2] = {static_cast<float>(x), static_cast<float>(y)};
    ScreenToLocal(local);
    const int64_t span = int64_t{m_trackEndX} - ThumbExtent() - m_trackStartX;
    const double  at =
        span <= 0 ? 0.0
                   : (local[0] - static_cast<float>(m_trackStartX)) / static_cast<double>(span);
    // A click in the last thumb's width gives a fraction above 1 (90 / 80 = 1.125), so the result
    // goes through Clamp, in 64 bits, before it is stored.
    m_pos   = Clamp(static_cast<int64_t>(at * (static_cast<double>(m_max) - m_min) + m_min));
    m_moved = true;
    return true;
}

void CCtlSlider::Tick() {
    CCtlStatic::Tick();
    if (!m_moved) {
        return;
    }
    m_moved = false;
    // With one possible value the thumb rests at the start and listeners are not called.
    if (m_max == m_min) {
        PlaceThumb(m_trackStartX);
        return;
    }
    // Snap: the first grid point at or above the position, or the one below when strictly
    // nearer (a tie goes up); past the last grid point within the range nothing changes.
    const int64_t step   = std::max(1, m_page);
    const int64_t offset = std::max<int64_t>(0, int64_t{m_pos} - m_min);
    const int64_t g      = m_min + (offset + step - 1) / step * step;
    // With minimum 0, maximum 25 and step 10, position 14 becomes 10 and 15 becomes 20, while 23
    // stays because its grid point, 30, is out of range.
    if (g <= m_max) {
        m_pos = static_cast<int32_t>(step + m_pos - g < g - m_pos ? g - step : g);
    }
    PlaceThumb(ThumbFromValue());
    m_onPosition.Invoke(this, m_pos);
}

}  // namespace Ctl2D
