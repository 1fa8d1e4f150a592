#pragma once

// The text label. Only the number setter and the marquee restart it needs are here yet; the
// marquee's blank line is one space until fonts can measure the label's width.

#include <cstdint>
#include <string>

namespace Ctl2D {

class CCtlLabel {
public:
    static constexpr uint8_t EFFECT_NONE    = 0;
    static constexpr uint8_t EFFECT_MARQUEE = 5;

    CCtlLabel()                            = default;
    CCtlLabel(const CCtlLabel&)            = delete;
    CCtlLabel& operator=(const CCtlLabel&) = delete;

    void SetNumber(int32_t value);     // the decimal text, set directly
    void SetTextString(std::string text) { m_text = std::move(text); }  // as it stands
    void SetLayoutMode(uint8_t mode);  // the effect mode; the marquee starts with mode 5

    const std::string& GetText() const { return m_text; }
    uint8_t            GetLayoutMode() const { return m_effectMode; }
    const std::string& GetMarqueeSource() const { return m_marqueeSource; }
    int32_t            GetMarqueePos() const { return m_marqueePos; }

private:
    std::string m_text;
    std::string m_marqueeSource;
    std::string m_marqueeBlank;
    int32_t     m_marqueePad  = 0;
    int32_t     m_marqueePos  = 0;
    bool        m_marqueeHalf = false;
    uint8_t     m_effectMode  = EFFECT_NONE;
};

}  // namespace Ctl2D
