#pragma once

// The tooltip window a control's sink shows after the pointer rests on the control. Only the
// window, its text and its fade are here yet; the text label and the item labels of rich tips
// come with the labels.

#include <cstdint>
#include <string>

#include "2DControl/CtlStatic.h"

namespace Ctl2D {

class CCtlTip : public CCtlStatic {
public:
    CCtlTip();
    ~CCtlTip() override;

    bool Create(const char* picture, const DevRect* rect, CCtlWindow* parent);
    // Draws the tip at 65 % opacity.
    bool ApplyFade();

    void               SetText(const std::string& text) { m_text = text; }
    const std::string& GetText() const { return m_text; }
    void               SetTextColour(uint32_t colour) { m_textColour = colour; }
    uint32_t           GetTextColour() const { return m_textColour; }
    void               SetLabelRect(const DevRect& rect) { m_labelRect = rect; }
    const DevRect&     GetLabelRect() const { return m_labelRect; }

private:
    std::string m_text;
    uint32_t    m_textColour = 0xFF000000u;
    DevRect     m_labelRect{0, 0, 59, 14};
};

}  // namespace Ctl2D
