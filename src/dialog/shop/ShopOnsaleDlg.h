#pragma once

// Buys an item on sale for the player, or lets a friend pay: the sale price beside the normal
// one.

#include <cstdint>

#include "dialog/shop/ShopDlgBase.h"

class CShopOnsaleDlg : public CShopDlgBase {
public:
    CShopOnsaleDlg(const CItemInfo* item, IShopHost* shop);

    void Create() override;
    void OnMsg(CMsg* msg) override;

    void Buy();
    void SetOnsaleFromRecommend(bool on) { m_fromRecommend = on ? 1 : 0; }

private:
    void FillOptions();

    uint8_t m_fromRecommend = 0;
};
