#pragma once

// A horizontal value control without arrows: the thumb runs along the whole width, a click on
// the bare track jumps to the clicked spot, and after every change the value snaps to a grid
// of steps above the minimum (a tie goes up). The page size is the step, never below 1.

#include <string>

#include "2DControl/CtlScrollBar.h"

namespace Ctl2D {

class CCtlSlider : public CCtlScrollBar {
public:
    CCtlSlider() : CCtlScrollBar(false) {}

    int32_t GetType() const override { return CTL_SLIDER; }
    bool    OnInput(const InputEvent& event) override;
    void    Tick() override;

    // Without a handle element the thumb has no picture and no size.
    bool Create(const char* picture, const DevRect* rect, CCtlWindow* parent,
                const std::string* handlePicture);
    void SetStep(int32_t step) { m_page = step < 1 ? 1 : step; }

protected:
    int32_t PosToValue(int32_t thumb) const override;  // rounded to the nearest value
};

}  // namespace Ctl2D
