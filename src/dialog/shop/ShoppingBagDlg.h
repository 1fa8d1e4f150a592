#pragma once

// Buys the contents of the mall's shopping bag, under the bag's own discount. Its rows are not
// built yet: each bagged item is bought with its first option, as the buy-all dialog does.

#include <cstdint>
#include <string>
#include <vector>

#include "dialog/shop/ShopBuyAllDlg.h"

class CShoppingBagDlg : public CShopBuyAllDlg {
public:
    CShoppingBagDlg(uint8_t discountPercent, int32_t discountThreshold, std::string bulletin,
                    const std::vector<const CItemInfo*>& bag,
                    const std::vector<const CSetInfo*>& packages, CStateShop* shop);

    uint8_t GetDiscountPercent() const { return m_discountPercent; }

    // Results: as the buy-all dialog's, and a bought bag empties the shop's.
    void OnBuyResult(CMsg& msg) override;

protected:
    const char* LayoutFile() const override { return "ShoppingBagDlg.xml"; }

private:
    uint8_t     m_discountPercent   = 0;
    int32_t     m_discountThreshold = 0;
    std::string m_bulletin;
};
