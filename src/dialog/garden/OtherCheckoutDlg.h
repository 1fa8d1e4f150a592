#pragma once

// The result of caring for another player's plant: the growth given and the charm point.

#include <cstdint>

#include "dialog/DialogBase.h"

class COtherCheckoutDlg : public CDialogBase {
public:
    static constexpr uint32_t TEXT_COLOUR = 0xff815105;

    explicit COtherCheckoutDlg(int32_t growthGiven);
    ~COtherCheckoutDlg() override;

    void Create() override;

    const int32_t m_growthGiven;
};
