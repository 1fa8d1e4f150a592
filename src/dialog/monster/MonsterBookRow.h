#pragma once

// One of the four monster rows of the monster book: three info windows (one per mode) with a
// number each, and in windows 1 and 2 six pips of the monster's tame points.

#include <array>
#include <cstdint>

namespace Ctl2D {
class CCtlEventSink;
class CCtlNumLabel;
}  // namespace Ctl2D

class CMonsterBookRow {
public:
    static constexpr int32_t MODES = 3;
    static constexpr int32_t PIPS  = 6;

    // Finds row `row`'s controls in the open layout; missing ones are skipped.
    void Bind(int32_t row);

    // Lights the first pips of windows 1 and 2: at least one, all six at the maximum or above.
    void ShowTamePips(uint16_t value, uint16_t maximum);
    void SetMonsterNumber(int32_t number);

    // How many pips a value lights: the value in steps of maximum / 6, rounded up, at least one
    // and at most six. A maximum below 6 has no step: the step is then 1.
    static int32_t LitPips(uint16_t value, uint16_t maximum);

private:
    std::array<Ctl2D::CCtlNumLabel*, MODES>                     m_numbers{};
    std::array<std::array<Ctl2D::CCtlEventSink*, PIPS>, 2>       m_pips{};  // windows 1 and 2
};
