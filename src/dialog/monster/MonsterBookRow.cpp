/*
 * Finds one book cell's number labels and taming pips by name, then sets them all alike, so
 * whichever info row the panel shows is already up to date.
 */
#include "dialog/monster/MonsterBookRow.h"

#include <algorithm>
#include <string>

#include "2DControl/CtlNumLabel.h"
#include "dialog/DialogBase.h"
#include "dialog/IUIHost.h"

namespace {

std::string Name(const char* stem, int32_t a, int32_t b, int32_t c = -1) {
    std::string name = stem + std::to_string(a) + std::to_string(b);
    return c >= 0 ? name + std::to_string(c) : name;
}

}  // namespace

void CMonsterBookRow::Bind(int32_t row) {
    if (CDialogBase::UI() == nullptr) {
        return;
    }
    for (int32_t mode = 0; mode < MODES; ++mode) {
        m_numbers[static_cast<size_t>(mode)] =
            CDialogBase::UI()->FindControlAs<Ctl2D::CCtlNumLabel>(Name("numlbl_num", row, mode));
    }
    // The control names count these windows from 1, the array from 0.
    for (int32_t window = 1; window <= 2; ++window) {
        for (int32_t pip = 0; pip < PIPS; ++pip) {
            m_pips[static_cast<size_t>(window - 1)][static_cast<size_t>(pip)] =
                CDialogBase::UI()->FindControl(Name("lbl_tamept_seq", row, window, pip));
        }
    }
}

int32_t CMonsterBookRow::LitPips(uint16_t value, uint16_t maximum) {
    // The step is at least 1, so a maximum below PIPS cannot cause a division by zero. A begun
    // step lights its pip: with a step of 4, a value of 9 gives 2 and a remainder, so 3. The clamp
    // lights one pip even at 0 and stops at PIPS when the rounded-down step would give more.
    const int32_t step = std::max(maximum / PIPS, 1);
    const int32_t lit  = value / step + (value % step != 0 ? 1 : 0);
    return std::clamp(lit, 1, PIPS);
}

void CMonsterBookRow::ShowTamePips(uint16_t value, uint16_t maximum) {
    const int32_t lit = LitPips(value, maximum);
    for (auto& window : m_pips) {
        for (int32_t pip = 0; pip < PIPS; ++pip) {
            if (Ctl2D::CCtlEventSink* const control = window[static_cast<size_t>(pip)]) {
                control->Show(pip < lit);
            }
        }
    }
}

void CMonsterBookRow::SetMonsterNumber(int32_t number) {
    for (Ctl2D::CCtlNumLabel* const label : m_numbers) {
        if (label != nullptr) {
            label->SetSignedNumber(number);
        }
    }
}
