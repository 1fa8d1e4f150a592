#pragma once

// Buys a pack (an outfit set of up to six items) for the player, or lets a friend pay for it.

#include <cstdint>

#include "dialog/shop/ShopDlgBase.h"

class CShopPackDlg : public CShopDlgBase {
public:
    CShopPackDlg(const CSetInfo* pack, IShopHost* shop, int32_t section);

    void Create() override;
    void OnMsg(CMsg* msg) override;

    void Buy();
    void OnPaymentSelect(Ctl2D::CCtlEventSink* sender, int32_t row);

private:
    void FillOptions();

    [[maybe_unused]] int32_t m_section = 0;  // kept, not read again
};
