#include "2DControl/CtlLabel.h"

#include <cstdio>

namespace Ctl2D {

void CCtlLabel::SetNumber(int32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "%d", value);
    m_text = text;
    if (m_effectMode == EFFECT_MARQUEE) {
        SetLayoutMode(EFFECT_MARQUEE);
    }
}

void CCtlLabel::SetLayoutMode(uint8_t mode) {
    m_effectMode = mode;
    if (mode != EFFECT_MARQUEE) {
        return;
    }
    m_marqueeSource = m_text;
    m_marqueeBlank  = " ";
    m_text          = m_marqueeBlank;
    m_marqueePos    = 0;
    m_marqueePad    = 0;
    m_marqueeHalf   = false;
}

}  // namespace Ctl2D
