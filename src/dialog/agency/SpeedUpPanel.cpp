/*
 * Runs a shared sub-window that offers ways to pay for shortening a countdown. CreateSpeedUpPanel
 * binds the buttons and fills the cost list once the layout's controls can be found;
 * UpdateSpeedUpPanel then reprices it from the seconds left. Open and Hide swap which of panel and
 * owner can be used. A click on SpeedUp closes the panel and passes the selected row to the
 * listeners, which do the actual buying.
 */
#include "dialog/agency/SpeedUpPanel.h"

#include <cstdio>
#include <cstdlib>

#include "2DControl/CtlListCtrl.h"
#include "dialog/IUIHost.h"
#include "dialog/NetDialogBase.h"
#include "gamedata/agency/CountdownMgr.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "platform/Gbk.h"
#include "platform/LogMgr.h"

namespace {

// The number has to come first: UpdateSpeedUpPanel reads a row's cost back out of this text.
std::string SpeedUpCostText(int32_t cost) {
    char text[32];
    std::snprintf(text, sizeof(text), "%d", cost);
    return std::string(text) + Gbk("M币");
}

}  // namespace

// Whole minutes plus one go through a curve that flattens towards 500000. For 600 seconds x is 11,
// so 109.98 + 1 is cut to 110; at 0 seconds the cost is still 10.
int32_t SpeedUpCost(uint32_t seconds) {
    const double x = static_cast<double>(seconds / 60u) + 1.0;
    return static_cast<int32_t>(x / (x + 50000.0) * 500000.0 + 1.0);
}

CSpeedUpPanel::CSpeedUpPanel(std::string panel, std::string owner)
    : m_panel(std::move(panel)), m_owner(std::move(owner)) {}

std::string CSpeedUpPanel::GetChildControlName(const char* child) const {
    return m_panel + ":" + child;
}

void CSpeedUpPanel::CreateSpeedUpPanel() {
    if (Ctl2D::CCtlEventSink* const close = FindUIControl(GetChildControlName("Close"))) {
        close->m_onCommand.Add(NewDelegate(this, &CSpeedUpPanel::OnSpeedUpClose));
    }
    if (Ctl2D::CCtlEventSink* const speedUp = FindUIControl(GetChildControlName("SpeedUp"))) {
        speedUp->m_onCommand.Add(NewDelegate(this, &CSpeedUpPanel::OnSpeedUpClicked));
    }
    auto* const list =
        dynamic_cast<Ctl2D::CCtlReportList*>(FindUIControl(GetChildControlName("CostList")));
    if (list == nullptr) {
        MRV_LOG_WARNING("the speed-up panel %s has no cost list", m_panel.c_str());
        return;
    }
    // The picture names below are relative, so the image directory is switched for the fill and
    // must be put back afterwards.
    const std::string saved = CNetDialogBase::SwapImageDir(PICTURES);
    list->SetTextAlign(Ctl2D::TEXT_CENTRE, Ctl2D::TEXT_VCENTRE);
    list->DeleteAllItems();
    // The bound by COST_ROWS also keeps the index into ROW_COSTS in range.
    const int32_t rows = std::min(list->GetVisibleRows(), COST_ROWS);
    for (int32_t i = 0; i < rows; ++i) {
        const int32_t     row = list->InsertItemAt(i, "");
        const std::string pic = "Word" + std::to_string(i) + ".an";
        list->SetCellAnimationAt(row, 0, pic.c_str(), 36, 6);
        list->SetItemText(row, 1, SpeedUpCostText(ROW_COSTS[static_cast<size_t>(i)]).c_str());
    }
    list->SelectItem(0);
    CNetDialogBase::SwapImageDir(saved);
}

// A null pointer counts as no time left.
void CSpeedUpPanel::UpdateSpeedUpPanel(const uint32_t* seconds) {
    const uint32_t left = seconds != nullptr ? *seconds : 0;
    const int32_t  cost = SpeedUpCost(left);
    SetUILabelText(GetChildControlName("RemainingTime"), FormatCountdown(left));
    if (auto* const list =
            dynamic_cast<Ctl2D::CCtlReportList*>(FindUIControl(GetChildControlName("CostList")))) {
        list->SetItemText(0, 1, SpeedUpCostText(cost).c_str());
        const int32_t rows = std::min(list->GetVisibleRows(), list->GetItemCount());
        // Starts at 1, so finishing now is never disabled here. The 100 row stays enabled down to
        // 540 seconds, where the live cost is exactly 100; at 539 it is 90.
        for (int32_t i = 1; i < rows; ++i) {
            std::string text;
            list->GetCellText(i, 1, &text);
            // The tier's own cost, as the row shows it.
            const int32_t fixed = static_cast<int32_t>(std::strtol(text.c_str(), nullptr, 10));
            list->EnableItem(i, cost >= fixed);
        }
    }
    const CPlayerInfo* const local = LocalPlayerRecord();
    SetUILabelText(GetChildControlName("Money"),
                   std::to_string(local != nullptr ? local->mMoney : 0));
}

void CSpeedUpPanel::AddSpeedUpListener(std::unique_ptr<SpeedUpListener> listener) {
    // Null is dropped here, so OnSpeedUpClicked can invoke each entry unchecked.
    if (listener) {
        m_listeners.push_back(std::move(listener));
    }
}

void CSpeedUpPanel::Open() {
    ShowUIControl(m_panel, true);
    EnableUIControl(m_owner, false);
    if (auto* const list =
            dynamic_cast<Ctl2D::CCtlListCtrl*>(FindUIControl(GetChildControlName("CostList")))) {
        list->SelectItem(0);
    }
}

bool CSpeedUpPanel::IsShown() const {
    const Ctl2D::CCtlEventSink* const panel =
        CDialogBase::UI() != nullptr ? CDialogBase::UI()->FindControl(m_panel) : nullptr;
    return panel != nullptr && panel->IsShownFlag();
}

void CSpeedUpPanel::Hide() {
    ShowUIControl(m_panel, false);
    EnableUIControl(m_owner, true);
}

void CSpeedUpPanel::OnSpeedUpClose(int32_t, Ctl2D::CCtlEventSink*, uint32_t) {
    Hide();
}

void CSpeedUpPanel::OnSpeedUpClicked(int32_t, Ctl2D::CCtlEventSink*, uint32_t) {
    // Hiding first means the owner is enabled again before a listener runs.
    Hide();
    const auto* const list =
        dynamic_cast<const Ctl2D::CCtlListCtrl*>(FindUIControl(GetChildControlName("CostList")));
    const int32_t row = list != nullptr ? list->GetCurSel() : -1;
    for (const auto& listener : m_listeners) {
        listener->Invoke(row);
    }
}
