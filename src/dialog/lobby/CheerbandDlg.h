#pragma once

// Chooses the player in the room on whom the local player's room item is used: one row per
// playing seat with a player, kept in step as players enter and leave.

#include <array>
#include <cstdint>

#include "dialog/DialogBase.h"

class CMsg;
namespace Ctl2D {
class CCtlReportList;
}

class CCheerbandDlg : public CDialogBase {
public:
    static constexpr const char* LAYOUT   = "Cheerbanddlg\\Cheerbanddlg.xml";
    static constexpr int32_t     MAX_ROWS = 6;

    explicit CCheerbandDlg(uint32_t itemCode);
    ~CCheerbandDlg() override;

    void Create() override;
    void OnMsg(CMsg* msg) override;

    void Select(int32_t row);
    void Ok();
    void AddSeat(int32_t seat);     // a player entered (3004)
    void RemoveSeat(int32_t seat);  // a player left (3007)

    int32_t GetSelected() const { return m_selected; }
    int32_t GetRowCount() const { return m_rowCount; }
    int32_t GetRowSeat(int32_t row) const {
        return row >= 0 && row < m_rowCount ? m_seats[static_cast<size_t>(row)] : -1;
    }

private:
    void Fill();
    void OnOkClick(int32_t code, Ctl2D::CCtlEventSink* sender, uint32_t position);

    Ctl2D::CCtlReportList*         m_list     = nullptr;
    uint32_t                       m_itemCode = 0;
    int32_t                        m_selected = 0;
    int32_t                        m_rowCount = 0;
    std::array<int32_t, MAX_ROWS>  m_seats{};
};
