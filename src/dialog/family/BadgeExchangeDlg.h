#pragma once

// The badge dialog of the clubhouse: the five special badges and how far the player has come
// with them, and the 50 kinds of family badge with the count held of each, fifteen cells at a
// time; a kind is exchanged with the server, which decides what it costs and gives.

#include <cstdint>
#include <vector>

#include "dialog/DialogBase.h"

class CMsg;

struct BadgeCount {
    uint8_t  kind  = 0;  // 0..49
    uint16_t count = 0;
};

class CBadgeExchangeDlg : public CDialogBase {
public:
    static constexpr int32_t KINDS    = 50;
    static constexpr int32_t CELLS    = 15;
    static constexpr int32_t SPECIALS = 5;

    CBadgeExchangeDlg();
    ~CBadgeExchangeDlg() override;

    void Create() override;
    void OnMsg(CMsg* msg) override;

    void OnSpecialTabClick();
    void OnFamilyTabClick();
    void OnCellClick(int32_t cell);
    void OnExchangeClick();
    void FillBadgeCells(int32_t first);

    const std::vector<BadgeCount>& GetHeld() const { return m_held; }

private:
    void OnHeldBadges(CMsg& msg);
    void OnExchangeResult(CMsg& msg);
    void ShowSpecialGrade();
    void RequestHeld();

    std::vector<BadgeCount> m_held;
    int32_t                 m_selected = 0;
};
