#pragma once

// The free-mode bonus of the result screen: with more than one player in a free-mode room the
// experience and G-money bonus (players - 1) blink beside the own row, every grade shows the
// free-mode picture and the win and lose banners do not scale. Outside free mode it does
// nothing. The result dialog owns one and calls it from its create, row and update steps.

#include <array>
#include <cstdint>

namespace Ctl2D {
class CCtlEventSink;
}
struct StatisRoom;

class CFreeModeResult {
public:
    static constexpr int32_t  GRADE_FRAME = 8;
    static constexpr uint32_t BLINK_MS    = 300;

    // Finds eftExp, FM_Exp, eftG and FM_G; shown only when the bonus applies to the player.
    bool Build(const StatisRoom& room);
    // The own row without a grade, or a room of fewer than two players, shows no bonus.
    void HideForRow(const StatisRoom& room, uint8_t seat, bool graded);
    // The grade frame a row shows: free mode's own for every graded row.
    int32_t OverrideGrade(const StatisRoom& room, int32_t frame) const;
    // Below the match channels the win and lose banners keep still.
    void DropScaleEffects(const StatisRoom& room);
    void Update(const StatisRoom& room, uint32_t now);

    int32_t GetBlink() const { return m_blink; }

private:
    enum Control { EFT_EXP, FM_EXP, EFT_G, FM_G, CONTROLS };

    std::array<Ctl2D::CCtlEventSink*, CONTROLS> m_controls{};
    bool                                        m_stamped   = false;
    uint32_t                                    m_lastBlink = 0;
    int32_t                                     m_blink     = 0;
};
