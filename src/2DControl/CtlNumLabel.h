#pragma once

// A whole number drawn with a fixed count of digit pictures (frames 0-9 of a digit set, frame
// 10 the minus sign). Leading zeros can be hidden, a minus sign stands in the last hidden
// place, and the number can roll to a new value within a second while each digit pops. A
// value with more digits than the label holds shows the largest value it can (all nines).

#include <cstdint>
#include <vector>

#include "2DControl/CtlStatic.h"

namespace Ctl2D {

class CCtlLabel;
class CEftScale;

class CCtlNumLabel : public CCtlStatic {
public:
    static constexpr uint32_t MAX_DIGITS   = 10;  // every 32-bit value fits
    static constexpr int32_t  FRAME_MINUS  = 10;
    static constexpr uint32_t ROLL_STEP_MS = 50;
    static constexpr uint32_t ROLL_MS      = 1000;
    static constexpr int32_t  ROLL_STEPS   = 20;

    CCtlNumLabel();
    ~CCtlNumLabel() override;

    int32_t GetType() const override { return CTL_NUMLABEL; }
    void    Tick() override;

    void SetDigitSpacing(int32_t pixels) {
        m_spacing = pixels < -4096 ? -4096 : pixels > 4096 ? 4096 : pixels;
    }
    void SetHideZeros(bool hide) { m_hideZeros = hide; }
    void SetAnimating(bool on) { m_rolling = on; }
    // False for a digit count above MAX_DIGITS or a digit that cannot be made.
    bool Create(const DevRect* rect, uint32_t value, const char* digitSet, uint32_t digits,
                CCtlWindow* parent);
    void SetNumber(uint32_t value);
    void SetSignedNumber(int32_t value);
    void RollTo(int32_t value);

    int32_t  GetShownValue() const { return m_shown; }
    uint32_t GetDigitCount() const { return static_cast<uint32_t>(m_digits.size()); }
    // The frame digit i shows, or -1 while it is hidden.
    int32_t    GetDigitFrame(uint32_t i) const;
    CCtlLabel* GetDigit(uint32_t i) const { return i < m_digits.size() ? m_digits[i] : nullptr; }

private:
    void    ShowDigits(uint32_t value, int32_t* lastHidden);
    void    SetDigitFrame(size_t i, int32_t frame);
    int64_t Largest() const;

    bool                    m_hideZeros = false;
    bool                    m_rolling   = false;
    bool                    m_idle      = true;
    int32_t                 m_shown     = 0;
    int32_t                 m_target    = 0;
    int32_t                 m_increment = 0;
    int32_t                 m_rollValue = 0;
    uint32_t                m_rollStart = 0;
    uint32_t                m_lastStep  = 0;
    int32_t                 m_spacing   = 0;
    std::vector<CCtlLabel*> m_digits;  // children, left to right
    std::vector<int32_t>    m_frames;  // shown per digit, -1 hidden
    std::vector<CEftScale*> m_pops;    // in each digit's effect list
    std::vector<TexFrame>   m_digitFrames;
};

// Shows a number on a number label (signed) or as a label's decimal text; other controls and
// null are left alone.
void SetControlNumber(CCtlEventSink* control, int32_t value);

}  // namespace Ctl2D
