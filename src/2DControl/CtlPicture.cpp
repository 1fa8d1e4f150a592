/*
 * Turns button presses on the control into drags that go on outside its rectangle. A press that
 * hits stores its point in local coordinates and makes the capture active; without an active
 * capture, a pointer outside is ignored. Moves and releases then fire codes on the command list,
 * and the capture is given back only when neither button is still dragging.
 */
#include "2DControl/CtlPicture.h"

#include "2DControl/IUIMgr.h"

namespace Ctl2D {

void CCtlPicture::ReleaseIfHeld() {
    // The sink check keeps this picture from ending a capture that belongs to another control.
    if (IsCaptureActive() && GetCaptureSink() == this) {
        ReleaseCapture(this);
    }
}

bool CCtlPicture::OnInput(const InputEvent& event) {
    const int32_t x   = InputPointX(event.word2);
    const int32_t y   = InputPointY(event.word2);
    const bool    hit = HitTest(x, y);
    if (!CaptureMouse() || (!IsCaptureActive() && !hit)) {
        return false;
    }
    float local[2] = {static_cast<float>(x), static_cast<float>(y)};
    switch (event.kind) {
    case INPUT_LBUTTON_DOWN:
        if (hit) {
            m_leftDrag = 1;
            ScreenToLocal(local);
            m_leftPress = {local[0], local[1]};
            SetCaptureActive(true);
            if (g_pUIMgr != nullptr) {
                g_pUIMgr->SetClickBlock(1);
            }
        }
        break;
    case INPUT_RBUTTON_DOWN:
        if (hit) {
            m_rightDrag = 1;
            ScreenToLocal(local);
            m_rightPress = {local[0], local[1]};
            SetCaptureActive(true);
        }
        break;
    case INPUT_LBUTTON_UP:
        // The end code goes out before the flag is cleared, so a listener that asks IsLeftDragging
        // still gets true.
        if (m_leftDrag != 0) {
            m_onCommand.Invoke(CTL_CODE_DRAG_END, this, event.word2);
        }
        m_leftDrag = 0;
        if (m_rightDrag == 0) {
            ReleaseIfHeld();
        }
        break;
    case INPUT_RBUTTON_UP:
        if (m_rightDrag != 0) {
            m_onCommand.Invoke(CTL_CODE_RIGHT_DRAG_END, this, event.word2);
        }
        m_rightDrag = 0;
        if (m_leftDrag == 0) {
            ReleaseIfHeld();
        }
        break;
    case INPUT_MOUSE_MOVE:
        if (m_leftDrag != 0) {
            m_onCommand.Invoke(CTL_CODE_DRAG_MOVE, this, event.word2);
        }
        if (m_rightDrag != 0) {
            m_onCommand.Invoke(CTL_CODE_RIGHT_DRAG_MOVE, this, event.word2);
        }
        if (m_leftDrag == 0 && m_rightDrag == 0) {
            SetCaptureCandidate(this);
        }
        break;
    default:
        break;
    }
    return true;
}

}  // namespace Ctl2D
