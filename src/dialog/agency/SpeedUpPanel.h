#pragma once

// The M-coin speed-up panel the agency dialogs share: a sub-window `SP` of the dialog's layout
// (its children named "SP:Close", "SP:CostList", ...) with a list of five costs. Row 0 finishes
// the countdown now at the live cost; rows 1 to 4 buy 10 minutes, 1, 6 and 24 hours and can be
// chosen only while they cost no more than finishing now. The dialog opens the panel from its
// own button, refreshes it every frame with the countdown it belongs to, and hears the chosen
// row through its listeners.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/Delegate.h"

namespace Ctl2D {
class CCtlEventSink;
}

using SpeedUpListener = CDelegate<int32_t>;  // the chosen CostList row; -1 when none

// The M coins that finish a countdown of `seconds` at once.
int32_t SpeedUpCost(uint32_t seconds);

class CSpeedUpPanel {
public:
    static constexpr const char*                    PICTURES  = "VevivStarDialog\\SpeedUpDlg\\";
    static constexpr int32_t                        COST_ROWS = 5;
    static constexpr std::array<int32_t, COST_ROWS> ROW_COSTS = {0x7FFFFFFF, 100, 600, 3575, 13997};

    CSpeedUpPanel(std::string panel, std::string owner);
    CSpeedUpPanel(const CSpeedUpPanel&)            = delete;
    CSpeedUpPanel& operator=(const CSpeedUpPanel&) = delete;

    std::string GetChildControlName(const char* child) const;  // "SP:child"
    void        CreateSpeedUpPanel();  // binds Close and SpeedUp, fills CostList
    void        UpdateSpeedUpPanel(const uint32_t* seconds);  // every frame while shown
    void        AddSpeedUpListener(std::unique_ptr<SpeedUpListener> listener);

    // From the dialog's own speed-up button: shown, the owner disabled, row 0 chosen.
    void Open();
    bool IsShown() const;

    void OnSpeedUpClose(int32_t code, Ctl2D::CCtlEventSink* sender, uint32_t position);
    void OnSpeedUpClicked(int32_t code, Ctl2D::CCtlEventSink* sender, uint32_t position);

    const std::string& GetPanelName() const { return m_panel; }
    const std::string& GetOwnerName() const { return m_owner; }

private:
    void Hide();

    std::string                                   m_panel;
    std::string                                   m_owner;
    std::vector<std::unique_ptr<SpeedUpListener>> m_listeners;
};
