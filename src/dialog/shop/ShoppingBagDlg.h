#pragma once

// Buys the contents of the mall's shopping bag as the buy-all dialog buys what the try-on
// avatar wears, with a 3D preview of each row's item, the bag's bulletin and the bag discount
// the server announces: once the ticked M-coin rows reach its threshold, every ticked price is
// paid at its percent. The player always pays for the bag.

#include <cstdint>
#include <string>
#include <vector>

#include "dialog/shop/ShopBuyAllDlg.h"

class CShoppingBagDlg : public CShopBuyAllDlg {
public:
    // `packages` is the shop's extra list, emptied before the bag opens; its items come first.
    CShoppingBagDlg(uint8_t discountPercent, int32_t discountThreshold, std::string bulletin,
                    const std::vector<const CItemInfo*>& bag,
                    const std::vector<const CSetInfo*>& packages, IShopHost* shop);

    void Create() override;
    void UpdateTotals() override;

    // A double-click on a tick: a ticked one unticks every row, an unticked one ticks them all.
    void OnSelectAll(Ctl2D::CCtlEventSink* sender);

    uint8_t GetDiscountPercent() const { return m_discountPercent; }

    // Results: as the buy-all dialog's, and a bought bag empties the shop's.
    void OnBuyResult(CMsg& msg) override;

protected:
    const char* LayoutFile() const override { return "ShoppingBagDlg.xml"; }
    bool        IsBag() const override { return true; }
    void        FindBagControls() override;

private:
    uint8_t     m_discountPercent   = 0;
    int32_t     m_discountThreshold = 0;
    std::string m_bulletin;

    Ctl2D::CCtlLabel* G_discount = nullptr;
    Ctl2D::CCtlLabel* M_discount = nullptr;
};
