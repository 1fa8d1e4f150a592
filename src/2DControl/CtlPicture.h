#pragma once

// A picture that reports drags: pressing it with either button and moving the pointer fires
// drag codes on its command list (32 and 33 for the left button, 34 and 35 for the right) with
// the event's point word. Scroll-bar thumbs are pictures.

#include "2DControl/CtlStatic.h"

namespace Ctl2D {

class CCtlPicture : public CCtlStatic {
public:
    int32_t GetType() const override { return CTL_WINDOW; }
    bool    OnInput(const InputEvent& event) override;
    void    Tick() override {}  // no tooltip timing

    bool IsLeftDragging() const { return m_leftDrag != 0; }
    bool IsRightDragging() const { return m_rightDrag != 0; }
    Vec2 GetLeftPressPoint() const { return m_leftPress; }
    Vec2 GetRightPressPoint() const { return m_rightPress; }

private:
    void ReleaseIfHeld();

    uint8_t m_leftDrag  = 0;
    uint8_t m_rightDrag = 0;
    Vec2    m_leftPress;
    Vec2    m_rightPress;
};

}  // namespace Ctl2D
