#pragma once

// The waiting room's free-mode panel: the profit table for the number of players and, for a
// guest on a play seat, the level arrows (EASY, NORMAL, HARD) that choose the difficulty the
// guest keeps. The room owns the panel; its controls belong to the room's screen.

#include <array>
#include <cstdint>
#include <functional>

namespace Ctl2D {
class CCtlEventSink;
}

class CFreeModePanel {
public:
    static constexpr int32_t ROWS    = 6;  // players - 1; no player uses the first row
    static constexpr int32_t COLUMNS = 5;  // FMprofit_1..5
    using ProfitTable                = std::array<std::array<int32_t, COLUMNS>, ROWS>;

    // `showSongLevel` writes the room's song level for the room's difficulty.
    explicit CFreeModePanel(std::function<void()> showSongLevel = {});

    void Init();     // finds and binds the controls of the loaded room screen
    void Refresh();  // after the free-mode state, the seats or the mode changed
    void ShowProfits(int32_t row);
    void RefreshLevel();
    void OnInfoToggle(Ctl2D::CCtlEventSink* sender);
    void OnLevelPrev(Ctl2D::CCtlEventSink* sender);
    void OnLevelNext(Ctl2D::CCtlEventSink* sender);
    void OnInterfaceToggle();  // the room's interface hide and show buttons

    bool               IsShown() const { return m_shown; }
    const ProfitTable& GetProfits() const { return m_profits; }

private:
    void StepLevel(int32_t step);

    bool                                       m_shown = false;
    ProfitTable                                m_profits{};
    std::function<void()>                      m_showSongLevel;
    Ctl2D::CCtlEventSink*                      m_panel    = nullptr;  // FreeModePanel
    Ctl2D::CCtlEventSink*                      m_infoHide = nullptr;
    Ctl2D::CCtlEventSink*                      m_infoShow = nullptr;
    Ctl2D::CCtlEventSink*                      m_info     = nullptr;
    std::array<Ctl2D::CCtlEventSink*, COLUMNS> m_profitLabels{};
    Ctl2D::CCtlEventSink* m_percent1  = nullptr;  // their text comes from the layout
    Ctl2D::CCtlEventSink* m_percent2  = nullptr;
    Ctl2D::CCtlEventSink* m_gameLevel = nullptr;  // FMGameLevel: the guest's level chooser
    Ctl2D::CCtlEventSink* m_levelPrev = nullptr;
    Ctl2D::CCtlEventSink* m_levelNext = nullptr;
    Ctl2D::CCtlEventSink* m_levelName = nullptr;  // FMLvlChoose

    // Process-wide, as the panel's toggles outlive the room screen.
    static inline bool s_panelToggle = false;
    static inline bool s_infoToggle  = false;
};
