/*
 * Draws a number as a row of child labels, one per digit, each showing a frame of a shared digit
 * set. Create loads the frames and builds the digits, and must come before any number is shown.
 * Both setters limit the value to what the digits hold and pass through ShowDigits, which picks a
 * frame or hides each place. RollTo only prepares a roll; Tick then steps the value towards the
 * target by the clock.
 */
#include "2DControl/CtlNumLabel.h"

#include <algorithm>
#include <cstdlib>

#include "2DControl/CtlEffect.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/UIPicFolder.h"
#include "2DControl/UITime.h"
#include "platform/LogMgr.h"
#include "system/UIPicMgr.h"

namespace Ctl2D {

CCtlNumLabel::CCtlNumLabel()  = default;
CCtlNumLabel::~CCtlNumLabel() = default;

// Ten to the number of digits, less one: three digits give 999. With 64 bits, even the ten digits
// of MAX_DIGITS don't overflow.
int64_t CCtlNumLabel::Largest() const {
    int64_t largest = 1;
    for (size_t i = 0; i < m_digits.size(); ++i) {
        largest *= 10;
    }
    return largest - 1;
}

bool CCtlNumLabel::Create(const DevRect* rect, uint32_t value, const char* digitSet,
                          uint32_t digits, CCtlWindow* parent) {
    if (digits > MAX_DIGITS) {
        MRV_LOG_ERROR("a number label of %u digits; at most %u fit a number", digits, MAX_DIGITS);
        return false;
    }
    int32_t w = 0, h = 0;
    if (g_pUIPicMgr != nullptr && digitSet != nullptr) {
        const std::string name = GetPicFolder() + digitSet;
        g_pUIPicMgr->GetAnimSize(name, &w, &h);
        g_pUIPicMgr->GetAnim(name, &m_digitFrames);
    }
    int32_t x = 0;
    // Digits stand w plus the spacing apart: with w 12 and spacing 2 they start at 0, 14 and 28.
    // The spacing is read only here, so it has to be set before Create.
    for (uint32_t i = 0; i < digits; ++i) {
        auto* const   digit = new CCtlLabel;
        const DevRect place{x, 0, x + w, h};
        if (!digit->Create(digitSet, &place, this)) {
            delete digit;
            return false;
        }
        m_digits.push_back(digit);
        m_frames.push_back(0);
        m_pops.push_back(nullptr);
        x += m_spacing + w;
    }
    // Needs the digits and their frames in place, since the limit comes from the digit count.
    SetNumber(value);
    m_target = m_shown;
    return CCtlStatic::Create(nullptr, rect, parent, -1);
}

int32_t CCtlNumLabel::GetDigitFrame(uint32_t i) const {
    return i < m_frames.size() ? m_frames[i] : -1;
}

void CCtlNumLabel::SetDigitFrame(size_t i, int32_t frame) {
    m_frames[i] = frame;
    m_digits[i]->Show(frame >= 0);
    // A frame the set doesn't have leaves the digit visible with its earlier picture, though
    // m_frames records the new number.
    if (frame >= 0 && static_cast<size_t>(frame) < m_digitFrames.size()) {
        const TexFrame& f = m_digitFrames[static_cast<size_t>(frame)];
        const DevRect   r{f.left, f.top, f.right, f.bottom};
        m_digits[i]->SetPicture(f.texture, &r, f.flag != 0);
    }
}

// Digits of the value, most significant first; leading zeros hidden when asked. The last
// hidden place is reported for the minus sign.
void CCtlNumLabel::ShowDigits(uint32_t value, int32_t* lastHidden) {
    const int64_t shown = std::min<int64_t>(value, Largest());
    int64_t       power = (Largest() + 1) / 10;
    bool          lead  = true;
    *lastHidden         = -1;
    // With four digits and 42, power runs 1000, 100, 10, 1 and gives 0, 0, 4, 2. When zeros are
    // hidden, places 0 and 1 vanish and lastHidden ends at 1. The last place is never hidden, so 0
    // still shows one digit.
    for (size_t i = 0; i < m_digits.size(); ++i, power /= 10) {
        const auto d    = static_cast<int32_t>(shown / std::max<int64_t>(power, 1) % 10);
        const bool last = i + 1 == m_digits.size();
        lead            = lead && d == 0 && !last;
        if (lead && m_hideZeros) {
            SetDigitFrame(i, -1);
            *lastHidden = static_cast<int32_t>(i);
        } else {
            SetDigitFrame(i, d);
        }
    }
}

void CCtlNumLabel::SetNumber(uint32_t value) {
    m_shown            = static_cast<int32_t>(std::min<int64_t>(value, Largest()));
    int32_t lastHidden = -1;
    ShowDigits(value, &lastHidden);
}

void CCtlNumLabel::SetSignedNumber(int32_t value) {
    // Widened first, because the magnitude of the lowest 32-bit value doesn't fit in 32 bits.
    const int64_t magnitude = std::llabs(int64_t{value});
    const auto    shown     = static_cast<uint32_t>(std::min<int64_t>(magnitude, Largest()));
    m_shown                 = static_cast<int32_t>(shown);
    int32_t lastHidden      = -1;
    ShowDigits(shown, &lastHidden);
    // -42 on four digits puts the minus at place 1, right before the 4. Without a hidden place, as
    // with -4242 or when zeros are not hidden, no sign is drawn.
    if (value < 0 && lastHidden >= 0 && static_cast<size_t>(lastHidden) + 1 < m_digits.size()) {
        SetDigitFrame(static_cast<size_t>(lastHidden), FRAME_MINUS);
    }
}

void CCtlNumLabel::RollTo(int32_t value) {
    if (!m_rolling || value == m_shown) {
        return;
    }
    m_rollValue = m_shown;
    m_target    = value;
    m_rollStart = UINowMs();
    // Set one step back so that the next Tick takes the first step at once.
    m_lastStep  = m_rollStart - ROLL_STEP_MS;
    m_idle      = false;
    // Whole-number division: 0 to 130 gives steps of 6, and 20 of them reach 120. A difference
    // below 20 gives a step of 0, so the number stands still until the time is up.
    m_increment = static_cast<int32_t>((int64_t{value} - m_shown) / ROLL_STEPS);
    for (size_t i = 0; i < m_digits.size(); ++i) {
        // The pop of an earlier roll is removed first, so two scalings don't run on one digit.
        if (m_pops[i] != nullptr) {
            m_pops[i]->Remove();
        }
        EftScaleParams p;
        p.target      = m_digits[i];
        p.centreX     = static_cast<float>(m_digits[i]->GetWidth()) / 2;
        p.centreY     = static_cast<float>(m_digits[i]->GetHeight()) / 2;
        p.endX        = 1.3f;
        p.endY        = 1.3f;
        p.period      = 500;
        p.repeatTimes = 1;
        m_pops[i]     = Attach<CEftScale>(p);
        m_pops[i]->Restart();
    }
}

void CCtlNumLabel::Tick() {
    CCtlStatic::Tick();
    if (m_shown == 0) {
        SetSignedNumber(0);
    }
    if (!m_rolling || m_idle) {
        return;
    }
    const uint32_t now = UINowMs();
    // Time ends the roll whatever was reached, which makes up for the division's remainder and for
    // slow ticks. Unsigned differences stay right when the millisecond count wraps.
    if (now - m_rollStart >= ROLL_MS) {
        SetNumber(static_cast<uint32_t>(std::max(m_target, 0)));
        m_shown = m_target;
        m_idle  = true;
    } else if (now - m_lastStep < ROLL_STEP_MS) {
        return;
    } else if (m_rollValue == m_target) {
        m_idle  = true;
        m_shown = m_target;
        SetNumber(static_cast<uint32_t>(std::max(m_target, 0)));
    } else {
        m_rollValue += m_increment;
        SetNumber(static_cast<uint32_t>(std::max(m_rollValue, 0)));
        m_lastStep = now;
    }
}

void SetControlNumber(CCtlEventSink* control, int32_t value) {
    // The two kinds take different paths: a number label limits the value to its digits, while a
    // text label receives it as it is.
    if (auto* const number = dynamic_cast<CCtlNumLabel*>(control)) {
        number->SetSignedNumber(value);
    } else if (auto* const label = dynamic_cast<CCtlLabel*>(control)) {
        label->SetNumber(value);
    }
}

}  // namespace Ctl2D
